/*
 * Keeps the process-wide picture library in a function-local slot: shared() lazily fills it with
 * the desktop library and setShared() swaps it. The selection rule and file decoding here are
 * shared by the concrete libraries.
 */
#include "platform/photos/PhotoLibrary.h"

#include <mutex>

#include <QFile>

#include "platform/graphics/ImageCodec.h"
#include "platform/photos/DesktopPhotoLibrary.h"

namespace plat {

namespace {

std::unique_ptr<PhotoLibrary>& sharedSlot()
{
    static std::unique_ptr<PhotoLibrary> library;
    return library;
}

} // namespace

PhotoLibrary::~PhotoLibrary() = default;

PhotoLibrary& PhotoLibrary::shared()
{
    std::unique_ptr<PhotoLibrary>& slot = sharedSlot();
    // The slot also empties when setShared() is given null, so the next call builds a fresh
    // desktop library.
    if (!slot)
        slot = std::make_unique<DesktopPhotoLibrary>();
    return *slot;
}

void PhotoLibrary::setShared(std::unique_ptr<PhotoLibrary> library)
{
    sharedSlot() = std::move(library);
}

std::optional<QString> refusalForSelection(const ContextCallback<std::optional<QString>(int)>& gate, int count)
{
    if (!gate)
        return std::nullopt;
    // The gate is asked with 0, 1, … count-1 and stops at the first refusal. A count of zero or
    // less never calls it and refuses nothing.
    for (int selected = 0; selected < count; ++selected) {
        if (std::optional<QString> refusal = gate(selected))
            return refusal;
    }
    return std::nullopt;
}

QImage PhotoLibrary::loadPictureFile(const QString& path, qint64 maxPixels)
{
    QFile file(path);
    // An unopenable file yields a null QImage, which is how the handler learns the picture could
    // not be read.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    // Decoding applies the orientation tag, and a big picture is reduced while it is read.
    return ImageCodec::decodeScaled(data, {QSize(), maxPixels}).image.uprightPixels();
}

} // namespace plat
