/*
 * Repairs the page store at start-up, after an interrupted run. It walks the documents folder and
 * the store root to remove folders that were set aside for removal, then goes through each real
 * order folder. In each order it pairs every picture with its thumbnail by page name. A missing
 * thumbnail is rebuilt from the picture, while a thumbnail whose picture is gone is removed. Every
 * action is counted in the RepairReport.
 */
#include "Tools/PageStoreRepair.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "Tools/HlUDIDTools.h"
#include "Tools/PageStorePaths.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Paths.h"
#include "platform/graphics/ImageCodec.h"

namespace app::pagestore {

namespace {

// The entries directly in the folder, hidden ones included, links not followed.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
}

// Only names that match the set-aside pattern are removed, and each one is counted whether or not
// removal succeeds.
void removeSetAside(const QString& folder, RepairReport& report)
{
    for (const QString& name : entriesOf(folder)) {
        if (isSetAsideName(name)) {
            removeItem(folder + QLatin1Char('/') + name);
            ++report.setAsideRemoved;
        }
    }
}

// Builds the thumbnail the way a save does: decode the picture, fit it to kThumbnailSize, encode
// as PNG and write atomically. A picture that cannot be read or decoded gets no thumbnail.
bool makeThumbnail(const QString& pictureFile, const QString& thumbnailFile)
{
    const std::optional<QByteArray> stored = readRegularFile(pictureFile);
    if (!stored)
        return false;
    const plat::Image picture = plat::ImageCodec::decode(*stored);
    if (picture.isNull())
        return false;
    const QByteArray thumbnail = plat::ImageCodec::encodePng(HlUDIDTools::getThumbnailWithTargetSize(picture, kThumbnailSize));
    return !thumbnail.isEmpty() && plat::writeFileAtomically(thumbnailFile, thumbnail);
}

void repairOrder(const QString& folder, RepairReport& report)
{
    // Leftovers go first, so the listing below never meets a half-written page file.
    report.temporaryFilesRemoved += plat::removeAtomicWriteLeftovers(folder);
    static const QRegularExpression pageFileName(QStringLiteral("^([0-9]{1,64})(_big\\.png|_small\\.png)$"));
    for (const QString& file : entriesOf(folder)) {
        const QRegularExpressionMatch match = pageFileName.match(file);
        // A match that is a link or a folder is ignored.
        if (!match.hasMatch() || itemKind(folder + QLatin1Char('/') + file) != ItemKind::File)
            continue;
        const QString name = match.captured(1);
        const QString picture = pageFile(folder, name, kPictureSuffix);
        const QString thumbnail = pageFile(folder, name, kThumbnailSuffix);
        if (match.captured(2) == QLatin1String(kPictureSuffix)) {
            if (itemKind(thumbnail) == ItemKind::Missing && makeThumbnail(picture, thumbnail))
                ++report.thumbnailsMade;
        } else if (itemKind(picture) == ItemKind::Missing && QFile::remove(thumbnail)) {
            ++report.thumbnailsRemoved;
        }
    }
}

} // namespace

RepairReport repairAfterInterruption()
{
    RepairReport report;
    // A cleared store is set aside beside the store, a removed order inside it.
    removeSetAside(plat::documentsDirectory(), report);
    const QString root = storeRoot();
    if (itemKind(root) != ItemKind::Folder)
        return report;
    removeSetAside(root, report);
    for (const QString& name : entriesOf(root)) {
        const QString folder = root + QLatin1Char('/') + name;
        // Set-aside folders were already removed above, so only order folders remain to repair.
        if (itemKind(folder) == ItemKind::Folder)
            repairOrder(folder, report);
    }
    return report;
}

} // namespace app::pagestore
