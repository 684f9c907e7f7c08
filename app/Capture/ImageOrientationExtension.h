#pragma once

#include <QImage>

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Image.h"

namespace app {

// Orientation operations on pictures for the capture code.
struct ImageOrientationExtension {
    // The pixels the picture's searches run on: its stored pixel grid, not turned.
    static QImage zCIImageFromUIImage(const plat::Image& image);
    // Maps the stored pixel grid's Core Image space (origin bottom-left) onto the upright picture's,
    // with (w, h) the picture's upright size: down turns by π then moves by (w, h), left by +π/2
    // then (w, 0), right by −π/2 then (0, h); up and the four mirrored orientations give the
    // identity.
    static plat::AffineTransform zCIOrientationCorrectTransform(const plat::Image& image);
    // The inverse of zCIOrientationCorrectTransform().
    static plat::AffineTransform zUIOrientationCorrectTransform(const plat::Image& image);
    // An upright copy of trunc(w) × trunc(h) pixels (w, h: the size in points), scale 1, in the
    // stored pixels' format; the image itself when it is up already; a null picture when the
    // copy would have no pixels.
    static plat::Image fixOrientation(const plat::Image& image);
    // An upright copy of the same size in points at the image's scale; the image itself when it
    // is up already.
    static plat::Image normalizedImage(const plat::Image& image);
};

} // namespace app
