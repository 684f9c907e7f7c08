#include "platform/vision/ColorControls.h"

#include <algorithm>
#include <cmath>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/vision/detail/ColorLine.h"
#include "platform/vision/detail/ImageMat.h"

namespace plat {

namespace {

// lround(clamp(v, 0, 1) · 255) for a finite v, in a form the compiler can vectorise: the fraction
// of a value in 0..255 is exact, so comparing it with one half rounds halves away from zero as
// lround does.
inline int toByte(double v)
{
    const double scaled = std::min(std::max(v, 0.0), 1.0) * 255.0;
    const int whole = static_cast<int>(scaled);
    return whole + (scaled - whole >= 0.5 ? 1 : 0);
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

// The fixed-point form on 16 bits, where a value's byte lands in the high half of its 16-bit lane
// and one high-half multiply scales it: (c · 256 · scale) >> 16 = c · contrast · 128, then the
// offset added or taken away with saturation, 7 fraction bits dropped and capped at 255. Half the
// lane width of the 32-bit form, so twice the bytes a vector instruction.
inline uchar narrowByte(uchar c, quint16 scale, quint16 add, quint16 sub)
{
    const auto high = static_cast<quint16>((quint32(quint16(c << 8)) * scale) >> 16);
    const auto up = static_cast<quint16>(std::min(high, static_cast<quint16>(0xffff - add)) + add);
    const auto down = static_cast<quint16>(up > sub ? up - sub : 0);
    return static_cast<uchar>(std::min(static_cast<quint16>(down >> 7), static_cast<quint16>(255)));
}

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void mapNarrow(const uchar* from, uchar* to, int count, quint16 scale, quint16 add, quint16 sub)
{
    for (int i = 0; i < count; ++i)
        to[i] = narrowByte(from[i], scale, add, sub);
}

#if defined(__GNUC__) && defined(__x86_64__)
// The 16-bit form written out for the vector units, as the compiler does not find it on its own:
// each byte unpacked into the high half of a 16-bit lane, one high-half multiply, an add and a
// take-away that saturate, the fraction bits dropped, and the lanes packed back with the cap at 255
// (a lane holds at most 511 by then). A dozen instructions for 32 or 64 bytes, a third of what the
// compiler makes of the loop above. With KeepAlpha every fourth byte (a pixel's alpha) is taken
// over as it was. Both return how many bytes they did (whole vectors only).
template <bool KeepAlpha>
__attribute__((target("avx2"))) int mapNarrowAvx2(const uchar* from, uchar* to, int count, quint16 scale, quint16 add,
                                                  quint16 sub)
{
    const __m256i zero = _mm256_setzero_si256(), s = _mm256_set1_epi16(short(scale));
    const __m256i a = _mm256_set1_epi16(short(add)), b = _mm256_set1_epi16(short(sub));
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    int i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
        const __m256i lo = _mm256_unpacklo_epi8(zero, x), hi = _mm256_unpackhi_epi8(zero, x);
        const __m256i l = _mm256_srli_epi16(_mm256_subs_epu16(_mm256_adds_epu16(_mm256_mulhi_epu16(lo, s), a), b), 7);
        const __m256i h = _mm256_srli_epi16(_mm256_subs_epu16(_mm256_adds_epu16(_mm256_mulhi_epu16(hi, s), a), b), 7);
        const __m256i mapped = _mm256_packus_epi16(l, h);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), KeepAlpha ? _mm256_blendv_epi8(mapped, x, alpha) : mapped);
    }
    return i;
}

template <bool KeepAlpha>
__attribute__((target("avx512bw"))) int mapNarrowAvx512(const uchar* from, uchar* to, int count, quint16 scale, quint16 add,
                                                        quint16 sub)
{
    const __m512i zero = _mm512_setzero_si512(), s = _mm512_set1_epi16(short(scale));
    const __m512i a = _mm512_set1_epi16(short(add)), b = _mm512_set1_epi16(short(sub));
    constexpr __mmask64 alpha = 0x8888888888888888ull;
    int i = 0;
    for (; i + 64 <= count; i += 64) {
        const __m512i x = _mm512_loadu_si512(from + i);
        const __m512i lo = _mm512_unpacklo_epi8(zero, x), hi = _mm512_unpackhi_epi8(zero, x);
        const __m512i l = _mm512_srli_epi16(_mm512_subs_epu16(_mm512_adds_epu16(_mm512_mulhi_epu16(lo, s), a), b), 7);
        const __m512i h = _mm512_srli_epi16(_mm512_subs_epu16(_mm512_adds_epu16(_mm512_mulhi_epu16(hi, s), a), b), 7);
        const __m512i mapped = _mm512_packus_epi16(l, h);
        _mm512_storeu_si512(to + i, KeepAlpha ? _mm512_mask_blend_epi8(alpha, mapped, x) : mapped);
    }
    return i;
}
#endif

// The bytes of a vector the processor's widest vector form takes; 0 where it has none.
int narrowVectorBytes()
{
#if defined(__GNUC__) && defined(__x86_64__)
    static const int bytes = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512bw") ? 64 : __builtin_cpu_supports("avx2") ? 32 : 0;
    }();
    return bytes;
#else
    return 0;
#endif
}

// The 16-bit form on the whole vectors of `count` bytes, with the widest vectors the processor has;
// how many bytes it did.
template <bool KeepAlpha>
int mapNarrowVectors([[maybe_unused]] const uchar* from, [[maybe_unused]] uchar* to, [[maybe_unused]] int count,
                     [[maybe_unused]] quint16 scale, [[maybe_unused]] quint16 add, [[maybe_unused]] quint16 sub)
{
#if defined(__GNUC__) && defined(__x86_64__)
    if (narrowVectorBytes() == 64)
        return mapNarrowAvx512<KeepAlpha>(from, to, count, scale, add, sub);
    if (narrowVectorBytes() == 32)
        return mapNarrowAvx2<KeepAlpha>(from, to, count, scale, add, sub);
#endif
    return 0;
}

// The 16-bit form with the widest vectors the processor has, the rest byte by byte.
void mapNarrowFastest(const uchar* from, uchar* to, int count, quint16 scale, quint16 add, quint16 sub)
{
    const int done = mapNarrowVectors<false>(from, to, count, scale, add, sub);
    mapNarrow(from + done, to + done, count - done, scale, add, sub);
}

// Saturation, brightness and contrast per pixel, in the order and double arithmetic the header
// gives (no fused multiply-adds: the vector build only widens the same operations).
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void mapPerPixel(const QRgb* from, QRgb* to, int count, double s, double brightness, double contrast)
{
    for (int x = 0; x < count; ++x) {
        const QRgb p = from[x];
        const double r = qRed(p) / 255.0;
        const double g = qGreen(p) / 255.0;
        const double b = qBlue(p) / 255.0;
        const double l = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        const int red = toByte(((l + s * (r - l)) + brightness - 0.5) * contrast + 0.5);
        const int green = toByte(((l + s * (g - l)) + brightness - 0.5) * contrast + 0.5);
        const int blue = toByte(((l + s * (b - l)) + brightness - 0.5) * contrast + 0.5);
        to[x] = (p & 0xff000000u) | (quint32(red) << 16) | (quint32(green) << 8) | quint32(blue);
    }
}

} // namespace

namespace vision_detail {

ColorLine::ColorLine(const ColorControls& controls, QImage::Format format)
    : controls_(controls)
{
    if (controls.saturation != 1.0)
        return;
    // With saturation 1 each channel depends on itself alone: one table per channel, each already
    // shifted into place.
    kind_ = Kind::Tables;
    for (int c = 0; c < 256; ++c) {
        const auto v = static_cast<quint32>(toByte((c / 255.0 + controls.brightness - 0.5) * controls.contrast + 0.5));
        blue_[static_cast<size_t>(c)] = v;
        green_[static_cast<size_t>(c)] = v << 8;
        red_[static_cast<size_t>(c)] = v << 16;
    }
    // On ARGB32 pictures the alpha is taken over as it is, which only the vector forms of the
    // fixed-point mapping do.
    const bool keepAlpha = format == QImage::Format_ARGB32 && narrowVectorBytes() > 0;
    if (!keepAlpha && (format != QImage::Format_RGB32 || red_[255] != (255u << 16)))
        return;
    // The mapping is linear and clamped, so where a fixed-point form of it gives the same byte for
    // every value, every byte (the fixed 255 alpha of RGB32 included) goes through it in a loop
    // the compiler vectorises.
    const double a = controls.contrast, b = 255.0 * ((controls.brightness - 0.5) * controls.contrast + 0.5);
    if (!(std::abs(a) < 256 && std::abs(b) < 65536))
        return;
    const auto scale = static_cast<qint32>(std::lround(a * 65536.0));
    const auto offset = static_cast<qint32>(std::lround(b * 65536.0)) + 32768;
    for (int c = 0; c < 256; ++c)
        if (static_cast<quint32>(std::clamp((c * scale + offset) >> 16, 0, 255)) != blue_[static_cast<size_t>(c)])
            return;
    if (!keepAlpha) {
        kind_ = Kind::Linear;
        scale_ = scale;
        offset_ = offset;
    }
    // The 16-bit form where it too gives the same byte for every value (a contrast from 0 up to 2).
    if (!(a >= 0 && a * 32768.0 < 65535.5 && std::abs(b) < 256))
        return;
    const auto narrowScale = static_cast<quint16>(std::lround(a * 32768.0));
    const long narrowOffset = std::lround(b * 128.0) + 64;
    const auto add = static_cast<quint16>(std::max(narrowOffset, 0L));
    const auto sub = static_cast<quint16>(std::max(-narrowOffset, 0L));
    for (int c = 0; c < 256; ++c)
        if (narrowByte(static_cast<uchar>(c), narrowScale, add, sub) != blue_[static_cast<size_t>(c)])
            return;
    kind_ = keepAlpha ? Kind::NarrowKeepingAlpha : Kind::Narrow;
    narrowScale_ = narrowScale;
    narrowAdd_ = add;
    narrowSub_ = sub;
}

void ColorLine::mapWithTables(const uchar* from, uchar* to, int count) const
{
    const auto* in = reinterpret_cast<const quint32*>(from);
    auto* out = reinterpret_cast<quint32*>(to);
    for (int x = 0; x < count; ++x) {
        const quint32 p = in[x];
        out[x] = (p & 0xff000000u) | red_[(p >> 16) & 0xffu] | green_[(p >> 8) & 0xffu] | blue_[p & 0xffu];
    }
}

void ColorLine::map(const uchar* from, uchar* to, int count) const
{
    switch (kind_) {
    case Kind::Narrow:
        mapNarrowFastest(from, to, 4 * count, narrowScale_, narrowAdd_, narrowSub_);
        return;
    case Kind::NarrowKeepingAlpha: {
        // Whole vectors hold whole pixels; the pixels left over go through the tables.
        const int done = mapNarrowVectors<true>(from, to, 4 * count, narrowScale_, narrowAdd_, narrowSub_);
        mapWithTables(from + done, to + done, count - done / 4);
        return;
    }
    case Kind::Linear:
        mapLinear(from, to, 4 * count, scale_, offset_);
        return;
    case Kind::Tables:
        mapWithTables(from, to, count);
        return;
    case Kind::PerPixel:
        mapPerPixel(reinterpret_cast<const QRgb*>(from), reinterpret_cast<QRgb*>(to), count, controls_.saturation,
                    controls_.brightness, controls_.contrast);
        return;
    }
}

} // namespace vision_detail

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
    const vision_detail::ColorLine line(*this, in.format());
    for (int y = 0; y < out.height(); ++y)
        line.map(in.constScanLine(y), out.scanLine(y), out.width());
    return out;
}

} // namespace plat
