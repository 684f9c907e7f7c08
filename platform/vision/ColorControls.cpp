#include "platform/vision/ColorControls.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/vision/ImageMat.h"

namespace plat {

namespace {

int toByte(double v)
{
    return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

} // namespace

QImage ColorControls::apply(const QImage& image) const
{
    if (image.isNull() || !std::isfinite(saturation) || !std::isfinite(brightness) || !std::isfinite(contrast))
        return {};
    QImage out = vision_detail::toFilterFormat(image).copy();
    if (out.isNull())
        return {};
    const int w = out.width();
    const int h = out.height();

    if (saturation == 1.0) {
        std::array<uchar, 256> table{};
        for (int c = 0; c < 256; ++c)
            table[static_cast<size_t>(c)] =
                static_cast<uchar>(toByte((c / 255.0 + brightness - 0.5) * contrast + 0.5));
        for (int y = 0; y < h; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const QRgb p = line[x];
                line[x] = qRgba(table[qRed(p)], table[qGreen(p)], table[qBlue(p)], qAlpha(p));
            }
        }
        return out;
    }

    const double s = saturation;
    const auto channel = [&](double c, double l) { return toByte(((l + s * (c - l)) + brightness - 0.5) * contrast + 0.5); };
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb p = line[x];
            const double r = qRed(p) / 255.0;
            const double g = qGreen(p) / 255.0;
            const double b = qBlue(p) / 255.0;
            const double l = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            line[x] = qRgba(channel(r, l), channel(g, l), channel(b, l), qAlpha(p));
        }
    }
    return out;
}

} // namespace plat
