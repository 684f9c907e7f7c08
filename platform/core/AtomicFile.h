#pragma once

#include <optional>

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace plat {

// Replaces the file at the path with the data so that the path always holds either the old bytes
// or the complete new ones, also when the process is killed or the disk fills up: the data goes
// to a temporary file in the same folder, is flushed to the disk, then renamed over the path.
// An item at the path that is a link is replaced, never written through. The new file gets the
// given permissions; without them it keeps those of the file it replaces, or gets the usual ones
// for a new file (0666 less the umask). False when the file could not be written completely; the
// old file then stays as it was and the temporary file is gone. Any thread.
bool writeFileAtomically(const QString& path, const QByteArray& data,
                         std::optional<QFileDevice::Permissions> permissions = std::nullopt);

// Whether the file name is that of a temporary file of writeFileAtomically(): a hidden name that
// no file of the app's own has.
bool isAtomicWriteLeftover(const QString& fileName);
// Removes the temporary files that interrupted writes left directly in the folder (regular files
// only, nothing else). Meant for start-up, when no write can be running: a write in progress
// loses its temporary file and fails. Returns how many were removed.
int removeAtomicWriteLeftovers(const QString& folder);

} // namespace plat
