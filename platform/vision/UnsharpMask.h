#pragma once

#include <QImage>

namespace plat {

// Unsharp mask: out = in + intensity·(in − blur(in)) on each colour channel, clamped to 0..255 and
// rounded; blur is a Gaussian with standard deviation `radius` pixels, computed in floating point,
// with the picture's border pixels repeated outwards. Alpha is kept as it is. A flat area stays
// exactly as it was; an edge gets steeper.
//
// radius ≤ 0 or intensity 0 returns the picture unchanged (in the filter format). The result has the
// picture's format when that is RGB32 or ARGB32, ARGB32 otherwise. A null picture or a non-finite
// parameter gives a null picture.
struct UnsharpMask {
    double radius = 2.5;
    double intensity = 0.5;

    QImage apply(const QImage& image) const;
};

} // namespace plat
