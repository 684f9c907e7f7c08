#pragma once

// Internal to platform/vision: the colour controls one scan line at a time, for ColorControls and
// for the filters that run it strip by strip. Not for app/.

#include <array>

#include <QImage>

#include "platform/vision/ColorControls.h"

namespace plat::vision_detail {

// The colour controls prepared for pictures of one filter format (RGB32 or ARGB32): the tables
// or fixed-point factors worked out once, then applied to any number of lines. Gives exactly the
// bytes of ColorControls::apply. The parameters must be finite. Read-only once made: any thread.
class ColorLine {
public:
    ColorLine(const ColorControls& controls, QImage::Format format);
    // `count` pixels from `from` to `to` (the same memory or apart).
    void map(const uchar* from, uchar* to, int count) const;

private:
    enum class Kind { Narrow, NarrowKeepingAlpha, Linear, Tables, PerPixel };
    void mapWithTables(const uchar* from, uchar* to, int count) const;

    Kind kind_ = Kind::PerPixel;
    ColorControls controls_;
    qint32 scale_ = 0;
    qint32 offset_ = 0;
    quint16 narrowScale_ = 0, narrowAdd_ = 0, narrowSub_ = 0;
    std::array<quint32, 256> blue_{}, green_{}, red_{};
};

} // namespace plat::vision_detail
