#include "Capture/ImageOrientationExtension.h"

#include <cmath>
#include <numbers>

#include <QPainter>
#include <QTransform>

#include "platform/graphics/ImageContext.h"

namespace app {

namespace {

using plat::AffineTransform;
using plat::ImageOrientation;

bool isQuarterTurned(ImageOrientation orientation)
{
    return orientation == ImageOrientation::Left || orientation == ImageOrientation::LeftMirrored
        || orientation == ImageOrientation::Right || orientation == ImageOrientation::RightMirrored;
}

// The transform of an upright redraw in a y-up bitmap of the upright size (w, h), in which the
// stored pixels are drawn into (0, 0, w, h), or (0, 0, h, w) when they are turned a quarter.
AffineTransform uprightDrawingTransform(ImageOrientation orientation, double w, double h)
{
    AffineTransform t = AffineTransform::identity();
    switch (orientation) {
    case ImageOrientation::Down:
    case ImageOrientation::DownMirrored:
        t = t.translated(w, h).rotated(std::numbers::pi);
        break;
    case ImageOrientation::Left:
    case ImageOrientation::LeftMirrored:
        t = t.translated(w, 0).rotated(std::numbers::pi / 2);
        break;
    case ImageOrientation::Right:
    case ImageOrientation::RightMirrored:
        t = t.translated(0, h).rotated(-std::numbers::pi / 2);
        break;
    case ImageOrientation::Up:
    case ImageOrientation::UpMirrored:
        break;
    }
    switch (orientation) {
    case ImageOrientation::UpMirrored:
    case ImageOrientation::DownMirrored:
        t = t.translated(w, 0).scaled(-1, 1);
        break;
    case ImageOrientation::LeftMirrored:
    case ImageOrientation::RightMirrored:
        t = t.translated(h, 0).scaled(-1, 1);
        break;
    default:
        break;
    }
    return t;
}

QTransform toQTransform(const AffineTransform& t)
{
    return QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty);
}

// The bitmap format of the redraw: the stored pixels' own, unless the painter cannot draw on it.
QImage::Format canvasFormat(QImage::Format stored)
{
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
    if (image.orientation() == ImageOrientation::Up || image.isNull())
        return image;
    const QSizeF size = image.size();
    const double w = size.width();
    const double h = size.height();
    const int width = static_cast<int>(std::trunc(w));
    const int height = static_cast<int>(std::trunc(h));
    if (width <= 0 || height <= 0)
        return {};

    QImage canvas(width, height, canvasFormat(image.pixels().format()));
    if (canvas.isNull())
        return {};
    canvas.fill(Qt::transparent);

    const bool quarter = isQuarterTurned(image.orientation());
    const QRectF drawn = quarter ? QRectF(0, 0, h, w) : QRectF(0, 0, w, h);
    // The redraw is described in y-up coordinates: the painter draws the stored pixels the right way
    // up into the rectangle (y down), flips them into y-up, applies the transform, and flips the
    // bitmap's y-up space back into the canvas rows.
    const QTransform intoYUp(1, 0, 0, -1, 0, drawn.height());
    const QTransform outOfYUp(1, 0, 0, -1, 0, height);
    QPainter painter(&canvas);
    // Smoothing only when the redraw changes the pixel size; a turn or mirror alone copies pixels.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, drawn.size() != QSizeF(image.pixels().size()));
    painter.setWorldTransform(intoYUp * toQTransform(uprightDrawingTransform(image.orientation(), w, h)) * outOfYUp);
    painter.drawImage(drawn, image.pixels());
    painter.end();
    return plat::Image(canvas, 1.0, ImageOrientation::Up);
}

plat::Image ImageOrientationExtension::normalizedImage(const plat::Image& image)
{
    if (image.orientation() == ImageOrientation::Up || image.isNull())
        return image;
    plat::ImageContext context(image.size(), false, image.scale());
    context.drawImage(image, QRectF(QPointF(), image.size()));
    return context.image();
}

} // namespace app
