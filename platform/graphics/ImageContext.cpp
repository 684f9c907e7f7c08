#include "platform/graphics/ImageContext.h"

#include <cmath>

namespace plat {

namespace {

// Pixels for a length in points: rounded up, but a product that misses a whole number only by
// floating-point noise (100.1 × 3) stays that number.
int pixelsFor(qreal points, qreal scale)
{
    const qreal pixels = points * scale;
    if (!std::isfinite(pixels) || pixels <= 0)
        return 0;
    const qreal nearest = std::round(pixels);
    if (std::abs(pixels - nearest) < 1e-6)
        return int(nearest);
    return int(std::ceil(pixels));
}

} // namespace

ImageContext::ImageContext(const QSizeF& size, bool opaque, qreal scale)
    : scale_(std::isfinite(scale) && scale > 0 ? scale : 1.0)
    , painter_(std::make_unique<QPainter>())
{
    const QSize pixels = pixelSize(size, scale_);
    if (pixels.isEmpty())
        return;
    canvas_ = QImage(pixels, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (canvas_.isNull())
        return; // too large to allocate: the context stays empty
    canvas_.fill(opaque ? Qt::black : Qt::transparent);
    painter_->begin(&canvas_);
    painter_->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter_->scale(scale_, scale_);
}

QSize ImageContext::pixelSize(const QSizeF& size, qreal scale)
{
    const int width = pixelsFor(size.width(), scale);
    const int height = pixelsFor(size.height(), scale);
    if (width <= 0 || height <= 0)
        return {};
    return QSize(width, height);
}

ImageContext::~ImageContext()
{
    if (painter_->isActive())
        painter_->end();
}

void ImageContext::clipToRect(const QRectF& rect)
{
    if (!painter_->isActive())
        return;
    painter_->setClipRect(rect, painter_->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void ImageContext::drawImage(const Image& image, const QRectF& rect)
{
    if (!painter_->isActive() || image.isNull() || rect.isEmpty())
        return;
    painter_->drawImage(rect, image.uprightPixels());
}

QPainter& ImageContext::painter()
{
    return *painter_;
}

Image ImageContext::image()
{
    if (canvas_.isNull())
        return {};
    // The painter keeps drawing into the canvas, so the picture gets its own pixels.
    return Image(canvas_.copy(), scale_);
}

} // namespace plat
