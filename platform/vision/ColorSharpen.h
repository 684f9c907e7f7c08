#pragma once

#include <QImage>

#include "platform/vision/ColorControls.h"
#include "platform/vision/UnsharpMask.h"

namespace plat {

// Colour controls, then an unsharp mask, in one pass over strips of rows: byte for byte what
// sharpen.apply(controls.apply(image)) gives, without the two filters' full-size intermediates
// (the colour-controlled picture and the mask's floating-point copies, each fresh memory). Each
// strip is worked out with enough rows around it that its blur is the whole picture's; the strips
// are shared out to `threads` filter workers (0: one a core; see FilterWorkers.h), and each worker
// keeps its strip buffers for the next run.
//
// When the mask's intensity is not a power of two (the app uses 0.5), the two filters run one
// after the other instead, so the result is the same in every case. The result is a pooled
// picture (PixelBufferPool.h) of the format the two filters give. Any thread.
struct ColorSharpen {
    ColorControls controls;
    UnsharpMask sharpen;

    QImage apply(const QImage& image, int threads = 0) const;
};

} // namespace plat
