/*
 * Paints an image into its bounds according to the content mode, sizing the image in points from
 * its pixels and device pixel ratio.
 */
#include "platform/ui/ImageView.h"

#include <QPainter>

namespace plat {

ImageView::ImageView(QWidget* parent)
    : View(parent)
{
    setUserInteractionEnabled(false);
}

ImageView::ImageView(const QImage& image, QWidget* parent)
    : ImageView(parent)
{
    image_ = image;
    sizeToFit();
}

void ImageView::setImage(const QImage& image)
{
    if (image.cacheKey() == image_.cacheKey())
        return; // the same pixels: nothing to redraw
    image_ = image;
    update();
}

void ImageView::setContentMode(ContentMode mode)
{
    mode_ = mode;
    update();
}

QSizeF ImageView::sizeThatFits(const QSizeF&) const
{
    if (image_.isNull())
        return {0, 0};
    // A 200x100 pixel image at ratio 2 is 100x50 points.
    return QSizeF(image_.size()) / image_.devicePixelRatio();
}

QRectF ImageView::imageRect() const
{
    const QRectF area = bounds();
    const QSizeF s = sizeThatFits({});
    if (s.isEmpty())
        return {};
    switch (mode_) {
    case ContentMode::ScaleToFill:
        return area;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        const qreal sx = area.width() / s.width();
        const qreal sy = area.height() / s.height();
        // Fit takes the smaller scale and fill the larger: a 50x25 image in 100x100 has sx 2 and
        // sy 4, giving 100x50 for fit and 200x100 for fill, both centred.
        const qreal k = mode_ == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        QRectF r(QPointF(), s * k);
        r.moveCenter(area.center());
        return r;
    }
    case ContentMode::Center: {
        QRectF r(QPointF(), s);
        r.moveCenter(area.center());
        return r;
    }
    }
    return area;
}

void ImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintBackground(painter);
    if (image_.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Fill and Center may reach past the bounds, and the clip keeps the drawing inside the view.
    painter.setClipRect(rect());
    painter.drawImage(imageRect(), image_);
}

} // namespace plat
