#pragma once

#include <QImage>
#include <QRect>
#include <QSizeF>

namespace plat {

// How the stored pixels are turned to be seen upright (the eight orientations of a camera
// picture; "Up" means the pixels are upright already). With the EXIF orientation numbers:
// Up 1; UpMirrored 2 (flipped left-right); Down 3 (half a turn); DownMirrored 4 (flipped top-bottom);
// LeftMirrored 5 (transposed: the stored rows are the upright columns); Right 6 (the stored pixels
// are turned a quarter clockwise to be upright); RightMirrored 7 (transversed); Left 8 (turned a
// quarter counter-clockwise).
enum class ImageOrientation { Up, Down, Left, Right, UpMirrored, DownMirrored, LeftMirrored, RightMirrored };

// The largest picture the app makes: 32767 pixels a side and 2^28 pixels in all. Beyond it a
// filter or a still path gives no picture instead of trying to allocate one.
constexpr qint64 kMaxPictureSide = 32767;
constexpr qint64 kMaxPicturePixels = qint64(1) << 28;

inline bool pictureSizeAllowed(qint64 width, qint64 height)
{
    return width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
        width * height <= kMaxPicturePixels;
}

// The size of a picture stored as `stored` seen upright in the orientation.
QSize uprightSize(QSize stored, ImageOrientation orientation);

// The rectangle of a stored pixel grid of the size that holds the pixels of the rectangle of the
// upright picture, with the pixels seen in the orientation; empty for an empty one.
QRect storedRect(const QRect& upright, QSize stored, ImageOrientation orientation);

// A picture: pixels, the orientation in which they are seen, and a scale (pixels per point).
// Cheap to copy (the pixels are shared). A scale that is not a positive number counts as 1.
class Image {
public:
    Image() = default;
    explicit Image(QImage pixels, qreal scale = 1.0, ImageOrientation orientation = ImageOrientation::Up);

    bool isNull() const { return pixels_.isNull(); }
    // The pixels as stored, not turned.
    const QImage& pixels() const { return pixels_; }
    qreal scale() const { return scale_; }
    ImageOrientation orientation() const { return orientation_; }
    // The size in points as the picture is seen: turned by the orientation, divided by the scale.
    QSizeF size() const;
    // The pixels turned upright (32-bit pixels into a pooled picture, see PixelBufferPool.h).
    QImage uprightPixels() const;

private:
    QImage pixels_;
    qreal scale_ = 1.0;
    ImageOrientation orientation_ = ImageOrientation::Up;
};

} // namespace plat
