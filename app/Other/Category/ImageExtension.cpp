/*
 * Draws new pictures from bundle images, widgets and existing pictures through an ImageContext.
 * Each routine opens a context of the target size and scale, draws or clips through its painter,
 * and returns the context's image. Most contexts use the current screen scale, but
 * scaling-and-cropping uses 1.0. Bundle pictures keep their own device-pixel ratio.
 */
#include "Other/Category/ImageExtension.h"

#include <QPainterPath>

#include "Capture/ImageOrientationExtension.h"
#include "platform/core/Bundle.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/Snapshot.h"

namespace app {

namespace {
qreal screenScale()
{
    return plat::ScreenProfile::current().scale;
}
} // namespace

plat::Image ImageExtension::imageWithName(const QString& name)
{
    const QImage pixels = plat::Bundle::imageNamed(name);
    if (pixels.isNull())
        return {};
    // The device-pixel ratio goes with the pixels, so the picture keeps the scale it was drawn
    // for.
    return plat::Image(pixels, pixels.devicePixelRatio());
}

StretchableImage ImageExtension::resizedImage(const QString& name, double left, double top)
{
    StretchableImage out;
    out.image = imageWithName(name);
    const QSizeF size = out.image.size();
    // int() truncates: a width of 25 with left 0.5 gives a cap of 12.
    out.leftCapWidth = int(size.width() * left);
    out.topCapHeight = int(size.height() * top);
    return out;
}

plat::Image ImageExtension::clipImage(const plat::Image& image)
{
    const QSizeF size = image.size();
    plat::ImageContext context(size, false, screenScale());
    QPainterPath oval;
    oval.addEllipse(QRectF(QPointF(), size));
    context.painter().setClipPath(oval);
    context.drawImage(image, QRectF(QPointF(), size));
    return context.image();
}

plat::Image ImageExtension::imageByScalingAndCroppingForSize(const plat::Image& image, const QSizeF& target)
{
    const QSizeF size = image.size();
    QRectF rect(QPointF(), target);
    // Equal sizes or an empty source skip scaling and draw into the whole target rectangle.
    if (size != target && !size.isEmpty()) {
        const qreal widthFactor = target.width() / size.width();
        const qreal heightFactor = target.height() / size.height();
        // Example: 200×100 into 100×100 gives factors 0.5 and 1.0, so factor 1. The rect stays
        // 200×100 and moves left by 50, cutting 50 off each side.
        const qreal factor = std::max(widthFactor, heightFactor);
        rect.setSize(size * factor);
        if (widthFactor > heightFactor)
            rect.moveTop((target.height() - rect.height()) / 2);
        else if (heightFactor > widthFactor)
            rect.moveLeft((target.width() - rect.width()) / 2);
    }
    plat::ImageContext context(target, false, 1.0);
    context.drawImage(image, rect);
    return context.image();
}

plat::Image ImageExtension::renderView(QWidget* view)
{
    // The same scale is used to take the snapshot and to label the result, so its point size
    // matches the widget.
    const qreal scale = screenScale();
    const QImage pixels = plat::snapshotOfView(view, scale);
    return pixels.isNull() ? plat::Image() : plat::Image(pixels, scale);
}

plat::Image ImageExtension::clipWithImageName(const QString& name, double border, const QColor& borderColor)
{
    const plat::Image image = imageWithName(name);
    const QSizeF size = image.size();
    const qreal W = size.width() + 2 * border;
    const qreal H = size.height() + 2 * border;
    plat::ImageContext context(QSizeF(W, H), false, screenScale());
    QPainter& painter = context.painter();
    const QPointF centre(W / 2, H / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(borderColor);
    // Both radii come from W, so the ring is a circle W across even when H differs.
    painter.drawEllipse(centre, W / 2, W / 2);
    QPainterPath inner;
    inner.addEllipse(centre, W / 2 - border, W / 2 - border);
    // Clipping to the inner circle keeps the picture off the border ring drawn just before.
    painter.setClipPath(inner);
    context.drawImage(image, QRectF(border, border, size.width(), size.height()));
    return context.image();
}

plat::Image ImageExtension::imagetosize(const plat::Image& image, const QSizeF& size)
{
    plat::ImageContext context(size, false, screenScale());
    context.drawImage(image, QRectF(QPointF(), size));
    return context.image();
}

plat::Image ImageExtension::fixOrientation(const plat::Image& image)
{
    return ImageOrientationExtension::fixOrientation(image);
}

} // namespace app
