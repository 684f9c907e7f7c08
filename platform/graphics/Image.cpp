#include "platform/graphics/Image.h"

#include <algorithm>
#include <cmath>

#include <utility>

#include <QTransform>

#include "platform/graphics/PixelBufferPool.h"

namespace plat {

namespace {

bool isQuarterTurned(ImageOrientation orientation)
{
    switch (orientation) {
    case ImageOrientation::Left:
    case ImageOrientation::Right:
    case ImageOrientation::LeftMirrored:
    case ImageOrientation::RightMirrored:
        return true;
    default:
        return false;
    }
}

// A turn by a multiple of a quarter: Qt copies the pixels exactly for these.
QImage turned(const QImage& pixels, int degreesClockwise)
{
    return pixels.transformed(QTransform().rotate(degreesClockwise));
}

// Where the upright pixel (x, y) of a picture stored as `stored` in the orientation lies in the
// stored grid: x' = ax + by + c, y' = dx + ey + f, exact for the eight orientations.
struct StoredPixel {
    int a, b, c, d, e, f;
    QPoint operator()(QPoint p) const { return {a * p.x() + b * p.y() + c, d * p.x() + e * p.y() + f}; }
};

StoredPixel storedPixelOf(ImageOrientation orientation, QSize stored)
{
    const int w = stored.width() - 1;
    const int h = stored.height() - 1;
    switch (orientation) {
    case ImageOrientation::Up:
        return {1, 0, 0, 0, 1, 0};
    case ImageOrientation::UpMirrored:
        return {-1, 0, w, 0, 1, 0};
    case ImageOrientation::Down:
        return {-1, 0, w, 0, -1, h};
    case ImageOrientation::DownMirrored:
        return {1, 0, 0, 0, -1, h};
    case ImageOrientation::Right: // turned a quarter clockwise to be upright
        return {0, 1, 0, -1, 0, h};
    case ImageOrientation::Left:
        return {0, -1, w, 1, 0, 0};
    case ImageOrientation::LeftMirrored: // transposed
        return {0, 1, 0, 1, 0, 0};
    case ImageOrientation::RightMirrored: // transversed
        return {0, -1, w, -1, 0, h};
    }
    return {1, 0, 0, 0, 1, 0};
}

// A 32-bit picture's pixels turned upright into a pooled picture of the same format, a square
// tile at a time so that reads down the stored columns stay in cache.
QImage uprightCopy(const QImage& stored, ImageOrientation orientation)
{
    const QSize size = uprightSize(stored.size(), orientation);
    QImage upright = pooledImage(size, stored.format());
    if (upright.isNull())
        return {};
    upright.setDotsPerMeterX(isQuarterTurned(orientation) ? stored.dotsPerMeterY() : stored.dotsPerMeterX());
    upright.setDotsPerMeterY(isQuarterTurned(orientation) ? stored.dotsPerMeterX() : stored.dotsPerMeterY());
    upright.setDevicePixelRatio(stored.devicePixelRatio());
    const StoredPixel map = storedPixelOf(orientation, stored.size());
    const auto* from = reinterpret_cast<const quint32*>(stored.constBits());
    const qsizetype line = stored.bytesPerLine() / 4;
    // Steps through the stored pixels for one upright pixel right and one down.
    const qsizetype right = map.a + map.d * line;
    const qsizetype down = map.b + map.e * line;
    const qsizetype origin = map.c + map.f * line;
    auto* to = upright.bits();
    constexpr int kTile = 64;
    for (int y0 = 0; y0 < size.height(); y0 += kTile) {
        for (int x0 = 0; x0 < size.width(); x0 += kTile) {
            const int x1 = std::min(x0 + kTile, size.width());
            const int y1 = std::min(y0 + kTile, size.height());
            for (int y = y0; y < y1; ++y) {
                auto* target = reinterpret_cast<quint32*>(to + qsizetype(y) * upright.bytesPerLine());
                qsizetype at = origin + x0 * right + y * down;
                for (int x = x0; x < x1; ++x, at += right)
                    target[x] = from[at];
            }
        }
    }
    return upright;
}

} // namespace

Image::Image(QImage pixels, qreal scale, ImageOrientation orientation)
    : pixels_(std::move(pixels))
    , scale_(std::isfinite(scale) && scale > 0 ? scale : 1.0)
    , orientation_(orientation)
{
}

QSizeF Image::size() const
{
    if (pixels_.isNull())
        return {0, 0};
    QSizeF size(pixels_.width(), pixels_.height());
    if (isQuarterTurned(orientation_))
        size.transpose();
    return size / scale_;
}

QImage Image::uprightPixels() const
{
    if (pixels_.isNull())
        return {};
    if (orientation_ == ImageOrientation::Up)
        return pixels_;
    if (pixels_.depth() == 32)
        return uprightCopy(pixels_, orientation_);
    switch (orientation_) {
    case ImageOrientation::Up:
        return pixels_;
    case ImageOrientation::Down:
        return turned(pixels_, 180);
    case ImageOrientation::Left:
        return turned(pixels_, 270);
    case ImageOrientation::Right:
        return turned(pixels_, 90);
    case ImageOrientation::UpMirrored:
        return pixels_.mirrored(true, false);
    case ImageOrientation::DownMirrored:
        return pixels_.mirrored(false, true);
    case ImageOrientation::LeftMirrored:
        // Transposed: a quarter clockwise, then flipped left-right.
        return turned(pixels_, 90).mirrored(true, false);
    case ImageOrientation::RightMirrored:
        // Transversed: a quarter clockwise, then flipped top-bottom.
        return turned(pixels_, 90).mirrored(false, true);
    }
    return pixels_;
}

QSize uprightSize(QSize stored, ImageOrientation orientation)
{
    return isQuarterTurned(orientation) ? stored.transposed() : stored;
}

QRect storedRect(const QRect& upright, QSize stored, ImageOrientation orientation)
{
    if (upright.isEmpty())
        return {};
    const StoredPixel map = storedPixelOf(orientation, stored);
    const QPoint a = map(upright.topLeft());
    const QPoint b = map(upright.bottomRight());
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())), QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

} // namespace plat
