#pragma once

#include <memory>

#include <QPainter>
#include <QRectF>
#include <QSizeF>

#include "platform/graphics/Image.h"

namespace plat {

// A bitmap drawing context of a size in points at a scale (pixels per point): drawing uses point
// coordinates, origin top-left. The canvas has the size times the scale in pixels (rounded up);
// a scale that is not a positive number counts as 1. Not opaque contexts start transparent
// (premultiplied ARGB), opaque ones black with no alpha channel. Drawing is antialiased and
// pictures are stretched smoothly. A context of no pixels (an empty size) draws nothing and gives
// a null picture. One thread at a time; any thread.
class ImageContext {
public:
    ImageContext(const QSizeF& size, bool opaque, qreal scale);
    // The canvas's pixels for a context of that size and scale: the size times the scale, each side
    // rounded up (a product off a whole number only by floating-point noise stays that number);
    // empty when a side has no pixels.
    static QSize pixelSize(const QSizeF& size, qreal scale);
    ~ImageContext();
    ImageContext(const ImageContext&) = delete;
    ImageContext& operator=(const ImageContext&) = delete;

    // Limits later drawing to the rectangle (points), within any clip set before.
    void clipToRect(const QRectF& rect);
    // Draws the picture upright, stretched over the rectangle (points).
    void drawImage(const Image& image, const QRectF& rect);
    QPainter& painter();
    // What has been drawn so far, at the context's scale, orientation Up. A copy: later drawing
    // does not change it.
    Image image();

private:
    QImage canvas_;
    qreal scale_;
    std::unique_ptr<QPainter> painter_;
};

} // namespace plat
