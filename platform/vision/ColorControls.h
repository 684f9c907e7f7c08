#pragma once

#include <QImage>

namespace plat {

// Colour controls: saturation, brightness and contrast of a picture, each channel taken as a value
// c in 0..1 (the 8-bit value / 255). Per pixel, in this order:
//   saturation:  L = 0.2126·R + 0.7152·G + 0.0722·B (Rec. 709);  c' = L + saturation·(c − L)
//   brightness:  c' = c + brightness
//   contrast:    c' = (c − 0.5)·contrast + 0.5
// then clamped to 0..1 once, at the end, and rounded to the nearest 8-bit value. Alpha is kept
// as it is. The defaults (saturation 1, brightness 0, contrast 1) leave the picture unchanged.
// With saturation 1 each channel depends on itself alone and one 256-entry table does the work;
// on RGB32 pictures (and on ARGB32 ones where the processor has the vector units for it) a
// fixed-point form of the same mapping is used where it gives the same bytes.
//
// The result has the picture's format when that is RGB32 or ARGB32, ARGB32 otherwise. A null
// picture or a non-finite parameter gives a null picture.
struct ColorControls {
    double saturation = 1.0;
    double brightness = 0.0;
    double contrast = 1.0;

    QImage apply(const QImage& image) const;
};

} // namespace plat
