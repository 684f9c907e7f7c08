#include "platform/graphics/Image.h"

#include <cmath>

#include <utility>

#include <QTransform>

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

} // namespace plat
