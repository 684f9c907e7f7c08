/*
 * Turns pictures that carry an orientation tag into upright copies, and gives the affine
 * transforms between the stored pixel space and the upright space. Both redraw functions paint the
 * picture through an image context at its point size. fixOrientation also fixes one pixel per
 * point and converts the result back to a format derived from the source's pixels. The UI-space
 * transform is simply the inverse of the Core Image-space one.
 */
#include "Capture/ImageOrientationExtension.h"

#include <cmath>
#include <numbers>

#include "platform/graphics/ImageContext.h"

namespace app {

namespace {

using plat::AffineTransform;
using plat::ImageOrientation;

// The format of the upright copy: the stored pixels' own, unless a drawing cannot be kept in it.
QImage::Format canvasFormat(QImage::Format stored)
{
    // Mono, indexed and invalid formats become 32-bit premultiplied ARGB. Every other stored
    // format is kept as it is.
    switch (stored) {
    case QImage::Format_Invalid:
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
        return QImage::Format_ARGB32_Premultiplied;
    default:
        return stored;
    }
}

} // namespace

QImage ImageOrientationExtension::zCIImageFromUIImage(const plat::Image& image)
{
    return image.pixels();
}

AffineTransform ImageOrientationExtension::zCIOrientationCorrectTransform(const plat::Image& image)
{
    const QSizeF size = image.size();
    const double w = size.width();
    const double h = size.height();
    switch (image.orientation()) {
    case ImageOrientation::Down:
        return AffineTransform::makeRotation(std::numbers::pi).concatenated(AffineTransform::makeTranslation(w, h));
    case ImageOrientation::Left:
        return AffineTransform::makeRotation(std::numbers::pi / 2).concatenated(AffineTransform::makeTranslation(w, 0));
    case ImageOrientation::Right:
        return AffineTransform::makeRotation(-std::numbers::pi / 2).concatenated(AffineTransform::makeTranslation(0, h));
    default:
        return AffineTransform::identity();
    }
}

AffineTransform ImageOrientationExtension::zUIOrientationCorrectTransform(const plat::Image& image)
{
    return zCIOrientationCorrectTransform(image).inverted();
}

plat::Image ImageOrientationExtension::fixOrientation(const plat::Image& image)
{
    // An upright or null picture is returned unchanged, and nothing is drawn.
    if (image.orientation() == ImageOrientation::Up || image.isNull())
        return image;
    // One pixel per point: the upright picture stretched over its point size in a bitmap of that
    // size truncated to whole pixels.
    const QSizeF size = image.size();
    // For example, a 1000.7 × 750.9 point picture gets a 1000 × 750 pixel bitmap, while the
    // picture is drawn over the full 1000.7 × 750.9 rectangle.
    const QSizeF pixels(std::trunc(size.width()), std::trunc(size.height()));
    // A picture under one point on either side truncates to an empty size, so the result is null
    // rather than a context with no pixels.
    if (pixels.isEmpty())
        return {};
    plat::ImageContext context(pixels, false, 1.0);
    context.drawImage(image, QRectF(QPointF(), size));
    const plat::Image drawn = context.image();
    if (drawn.isNull())
        return {};
    // The drawn pixels are converted to the canvas format of the source's own format and tagged up
    // at scale 1.
    return plat::Image(drawn.pixels().convertToFormat(canvasFormat(image.pixels().format())), 1.0, ImageOrientation::Up);
}

plat::Image ImageOrientationExtension::normalizedImage(const plat::Image& image)
{
    if (image.orientation() == ImageOrientation::Up || image.isNull())
        return image;
    // Unlike fixOrientation, this keeps the source's point size and scale and does no format
    // conversion.
    plat::ImageContext context(image.size(), false, image.scale());
    context.drawImage(image, QRectF(QPointF(), image.size()));
    return context.image();
}

} // namespace app
