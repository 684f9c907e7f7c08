#include "platform/vision/ColorControls.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/vision/detail/ImageMat.h"

namespace plat {

namespace {

int toByte(double v)
{
    return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

// to[i] = clamp((from[i] · scale + offset) >> 16, 0, 255): a loop the compiler vectorises, built
// for the wider vector units too where the processor has them.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void mapLinear(const uchar* from, uchar* to, int count, qint32 scale, qint32 offset)
{
    for (int i = 0; i < count; ++i)
        to[i] = static_cast<uchar>(std::clamp((from[i] * scale + offset) >> 16, 0, 255));
}

} // namespace

QImage ColorControls::apply(const QImage& image) const
{
    if (image.isNull() || !std::isfinite(saturation) || !std::isfinite(brightness) || !std::isfinite(contrast))
        return {};
    const QImage in = vision_detail::toFilterFormat(image);
    QImage out(in.size(), in.format());
    if (out.isNull())
        return {};
    out.setDotsPerMeterX(in.dotsPerMeterX());
    out.setDotsPerMeterY(in.dotsPerMeterY());
    const int w = out.width();
    const int h = out.height();

    if (saturation == 1.0) {
        // One table per channel, each already shifted into place.
        std::array<quint32, 256> blue{}, green{}, red{};
        for (int c = 0; c < 256; ++c) {
            const auto v = static_cast<quint32>(toByte((c / 255.0 + brightness - 0.5) * contrast + 0.5));
            blue[static_cast<size_t>(c)] = v;
            green[static_cast<size_t>(c)] = v << 8;
            red[static_cast<size_t>(c)] = v << 16;
        }
        if (in.format() == QImage::Format_RGB32 && red[255] == (255u << 16)) {
            // The mapping is linear and clamped, so where a fixed-point form of it gives the same
            // byte for every value, every byte (the fixed 255 alpha included) goes through it in a
            // loop the compiler vectorises.
            const double a = contrast, b = 255.0 * ((brightness - 0.5) * contrast + 0.5);
            if (std::abs(a) < 256 && std::abs(b) < 65536) {
                const auto scale = static_cast<qint32>(std::lround(a * 65536.0));
                const auto offset = static_cast<qint32>(std::lround(b * 65536.0)) + 32768;
                bool exact = true;
                for (int c = 0; c < 256 && exact; ++c)
                    exact = static_cast<quint32>(std::clamp((c * scale + offset) >> 16, 0, 255)) == blue[static_cast<size_t>(c)];
                if (exact) {
                    for (int y = 0; y < h; ++y)
                        mapLinear(in.constScanLine(y), out.scanLine(y), 4 * w, scale, offset);
                    return out;
                }
            }
        }
        for (int y = 0; y < h; ++y) {
            const quint32* from = reinterpret_cast<const quint32*>(in.constScanLine(y));
            quint32* to = reinterpret_cast<quint32*>(out.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const quint32 p = from[x];
                to[x] = (p & 0xff000000u) | red[(p >> 16) & 0xffu] | green[(p >> 8) & 0xffu] | blue[p & 0xffu];
            }
        }
        return out;
    }

    const double s = saturation;
    const auto channel = [&](double c, double l) { return toByte(((l + s * (c - l)) + brightness - 0.5) * contrast + 0.5); };
    for (int y = 0; y < h; ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(in.constScanLine(y));
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb p = from[x];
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
