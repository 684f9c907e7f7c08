#pragma once

// Internal to platform/vision: how the filters see a QImage as an OpenCV matrix. Not for app/.

#include <algorithm>
#include <cmath>

#include <QImage>

#include <opencv2/core.hpp>

namespace plat::vision_detail {

// The picture as 32-bit pixels with straight (not premultiplied) alpha: RGB32 and ARGB32 stay as
// they are, every other format becomes ARGB32. In memory each pixel is B, G, R, A.
inline QImage toFilterFormat(const QImage& image)
{
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32)
        return image;
    return image.convertToFormat(QImage::Format_ARGB32);
}

// A matrix over the picture's pixels (no copy): CV_8UC4, rows as the picture's scan lines.
inline cv::Mat matOver(const QImage& image)
{
    return cv::Mat(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                   static_cast<size_t>(image.bytesPerLine()));
}

inline cv::Mat matOver(QImage& image)
{
    return cv::Mat(image.height(), image.width(), CV_8UC4, image.bits(), static_cast<size_t>(image.bytesPerLine()));
}

// The red, green and blue levels weighted for a grey level: 256 times it.
template <typename T>
constexpr T greyWeighted(T red, T green, T blue)
{
    return red * 77 + green * 150 + blue * 29;
}

// Reads pixels of a 32-bit picture (B, G, R, A in memory) at positions clamped to the picture,
// straight from its memory: for code that reads many single pixels.
class PixelReader {
public:
    explicit PixelReader(const QImage& image)
        : bits_(image.constBits())
        , bytesPerLine_(image.bytesPerLine())
        , right_(image.width() - 1)
        , bottom_(image.height() - 1)
    {
    }
    QRgb at(int x, int y) const
    {
        x = std::clamp(x, 0, right_);
        y = std::clamp(y, 0, bottom_);
        return reinterpret_cast<const QRgb*>(bits_ + qsizetype(y) * bytesPerLine_)[x];
    }
    // The grey level (0..255) of the pixel.
    int grey(int x, int y) const
    {
        const QRgb c = at(x, y);
        return greyWeighted(qRed(c), qGreen(c), qBlue(c)) >> 8;
    }

private:
    const uchar* bits_;
    qsizetype bytesPerLine_;
    int right_, bottom_;
};

// True when the four points, taken in this order round the outline, are finite and make a convex
// quadrilateral of non-zero area (no three corners on one line, no crossing edges).
inline bool isConvexQuad(const cv::Point2d (&q)[4])
{
    for (const auto& p : q)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
    double scale = 0;
    for (int i = 0; i < 4; ++i)
        scale = std::max(scale, cv::norm(q[(i + 1) % 4] - q[i]));
    if (!(scale > 0))
        return false;
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const cv::Point2d a = q[(i + 1) % 4] - q[i];
        const cv::Point2d b = q[(i + 2) % 4] - q[(i + 1) % 4];
        const double cross = a.x * b.y - a.y * b.x;
        if (std::abs(cross) <= 1e-9 * scale * scale)
            return false;
        const int s = cross > 0 ? 1 : -1;
        if (sign != 0 && s != sign)
            return false;
        sign = s;
    }
    return true;
}

} // namespace plat::vision_detail
