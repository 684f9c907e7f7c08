#include "Tools/HlUDIDTools.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <mutex>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include "Tools/PageStorePaths.h"
#include "platform/core/AtomicFile.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/ScreenProfile.h"

namespace app {

namespace {

using pagestore::ItemKind;

// The size cap of a stored picture, in kilobytes of 1000 bytes.
constexpr double kPictureLimitKBytes = 800;

// The page's file when the order id and the page name are accepted and the order folder exists.
std::optional<QString> existingPageFile(const QString& group, const QString& name, const char* suffix)
{
    if (!pagestore::isPageName(name))
        return std::nullopt;
    const std::optional<QString> folder = pagestore::orderFolder(group, false);
    if (!folder)
        return std::nullopt;
    return pagestore::pageFile(*folder, name, suffix);
}

// One of a page's two files decoded, or nothing when it is missing or unreadable.
std::optional<plat::Image> readPageImage(const QString& group, const QString& name, const char* suffix)
{
    const std::optional<QString> path = existingPageFile(group, name, suffix);
    if (!path)
        return std::nullopt;
    const std::optional<QByteArray> data = pagestore::readRegularFile(*path);
    if (!data)
        return std::nullopt;
    QImage pixels = plat::ImageCodec::decode(*data).pixels();
    if (pixels.isNull())
        return std::nullopt;
    return plat::Image(std::move(pixels));
}

} // namespace

std::optional<plat::Image> HlUDIDTools::getSamllImageFrompath(const QString& group, const QString& name)
{
    return readPageImage(group, name, pagestore::kThumbnailSuffix);
}

std::optional<plat::Image> HlUDIDTools::getBigmageFrompath(const QString& group, const QString& name)
{
    return readPageImage(group, name, pagestore::kPictureSuffix);
}

bool HlUDIDTools::SaveImageBigAndSmal(const plat::Image& image, const QString& group, const QString& name)
{
    if (image.isNull() || !pagestore::isPageName(name) || !pagestore::orderFolderName(group))
        return false;
    const QByteArray thumbnail = plat::ImageCodec::encodePng(getThumbnailWithTargetSize(image, pagestore::kThumbnailSize));
    const QByteArray picture = compressOriginalImage(image.uprightPixels(), kPictureLimitKBytes);
    if (thumbnail.isEmpty() || picture.isEmpty())
        return false;

    const std::optional<QString> folder = pagestore::orderFolder(group, true);
    if (!folder)
        return false;
    const QString thumbnailFile = pagestore::pageFile(*folder, name, pagestore::kThumbnailSuffix);
    const QString pictureFile = pagestore::pageFile(*folder, name, pagestore::kPictureSuffix);
    // The picture goes first: a page is listed by its thumbnail, so a listed page always has its
    // picture, whenever the process stops.
    if (!plat::writeFileAtomically(pictureFile, picture))
        return false;
    if (!plat::writeFileAtomically(thumbnailFile, thumbnail)) {
        // A new page that did not get its thumbnail is not listed: drop its picture too. A page
        // that was there before keeps its thumbnail and now shows the new picture.
        if (pagestore::itemKind(thumbnailFile) != ItemKind::File)
            QFile::remove(pictureFile);
        return false;
    }
    return true;
}

plat::Image HlUDIDTools::getThumbnailWithTargetSize(const plat::Image& image, const QSizeF& tsize)
{
    if (tsize.width() == 0 && tsize.height() == 0)
        return image;
    const QSizeF size = image.size();
    if (image.isNull() || size.isEmpty())
        return image;
    if (tsize.width() > size.width() && tsize.height() > size.height())
        return image; // smaller in both dimensions: never enlarged
    const qreal k = std::max(tsize.width() / size.width(), tsize.height() / size.height());
    plat::ImageContext context(tsize, false, plat::ScreenProfile::current().scale);
    context.clipToRect(QRectF(QPointF(0, 0), tsize));
    const QSizeF drawn = size * k;
    context.drawImage(image, QRectF(QPointF((tsize.width() - drawn.width()) / 2, (tsize.height() - drawn.height()) / 2), drawn));
    return context.image();
}

void HlUDIDTools::deleteSmallABigimg(const QString& group, const QString& name)
{
    if (!pagestore::isPageName(name))
        return;
    const std::optional<QString> folder = pagestore::orderFolder(group, false);
    if (!folder)
        return;
    // The thumbnail first: the page stops being listed before its picture goes.
    QFile::remove(pagestore::pageFile(*folder, name, pagestore::kThumbnailSuffix));
    QFile::remove(pagestore::pageFile(*folder, name, pagestore::kPictureSuffix));
}

void HlUDIDTools::deleteALLWithGrop(const QString& group)
{
    const std::optional<QString> name = pagestore::orderFolderName(group);
    if (!name)
        return;
    const QString root = pagestore::storeRoot();
    if (pagestore::itemKind(root) != ItemKind::Folder)
        return;
    // Whatever is at the order's place goes; a link goes by itself, its target stays.
    pagestore::removeItem(root + QLatin1Char('/') + *name);
}

void HlUDIDTools::deleteDocumentImages()
{
    const QString root = pagestore::storeRoot();
    if (pagestore::itemKind(root) != ItemKind::Missing)
        pagestore::removeItem(root);
}

float HlUDIDTools::folderSizeAtPath()
{
    const QString root = pagestore::storeRoot();
    if (pagestore::itemKind(root) != ItemKind::Folder)
        return 0;
    qint64 bytes = 0;
    // Links are counted as themselves and not followed.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        bytes += fileSizeAtPath(it.next());
    return float(double(bytes) / double(1 << 20));
}

qint64 HlUDIDTools::fileSizeAtPath(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return qint64(st.st_size);
}

QStringList HlUDIDTools::ImagenameFromGrop(const QString& group)
{
    const std::optional<QString> folder = pagestore::orderFolder(group, false);
    if (!folder)
        return {};
    static const QRegularExpression thumbnailName(QStringLiteral("^([0-9]{1,64})_small\\.png$"));
    QStringList names;
    // Only regular files directly in the folder: no links, no subfolders, no temporary files of
    // a write in progress, nothing else that happens to have "small" in its name.
    const QStringList files = QDir(*folder).entryList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::NoSort);
    for (const QString& file : files) {
        const QRegularExpressionMatch match = thumbnailName.match(file);
        if (match.hasMatch())
            names.append(match.captured(1));
    }
    std::sort(names.begin(), names.end(), pagestore::pageNameLess);
    return names;
}

QString HlUDIDTools::newPageName(const QString& group)
{
    static std::mutex mutex;
    static std::map<QString, qint64> lastHandedOut; // per order id
    const std::optional<QString> folder = pagestore::orderFolder(group, false);

    std::lock_guard lock(mutex);
    qint64 candidate = QDateTime::currentMSecsSinceEpoch();
    if (const auto it = lastHandedOut.find(group); it != lastHandedOut.end())
        candidate = std::max(candidate, it->second + 1);
    // A page already on disk under that name (from an earlier run) keeps it as well.
    while (folder
           && (pagestore::itemKind(pagestore::pageFile(*folder, QString::number(candidate), pagestore::kThumbnailSuffix)) != ItemKind::Missing
               || pagestore::itemKind(pagestore::pageFile(*folder, QString::number(candidate), pagestore::kPictureSuffix)) != ItemKind::Missing))
        ++candidate;
    lastHandedOut[group] = candidate;
    return QString::number(candidate);
}

std::optional<QString> HlUDIDTools::orderFolderPath(const QString& group)
{
    const std::optional<QString> name = pagestore::orderFolderName(group);
    if (!name)
        return std::nullopt;
    return pagestore::storeRoot() + QLatin1Char('/') + *name;
}

} // namespace app
