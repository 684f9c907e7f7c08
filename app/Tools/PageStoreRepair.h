#pragma once

namespace app::pagestore {

// What repairAfterInterruption() found and put right.
struct RepairReport {
    int setAsideRemoved = 0; // folders of an interrupted order or store removal
    int temporaryFilesRemoved = 0; // temporary files of interrupted page writes
    int thumbnailsMade = 0; // pictures whose thumbnail was missing: listed again
    int thumbnailsRemoved = 0; // thumbnails whose picture is missing: no longer listed
};

// Finishes in the page store what a process stopped part-way left: it removes folders set aside
// for removal (in the store and beside it), removes the temporary files of page writes, makes
// the thumbnail of every picture that has none (the process stopped between the two writes of a
// save), so that the page is listed again and nothing taken is lost, and removes thumbnails
// whose picture is gone, which could never be composed. Pictures that cannot be read are left as
// they are. Runs at start-up, before any page operation: a write in progress would lose its
// temporary file.
RepairReport repairAfterInterruption();

} // namespace app::pagestore
