#pragma once

#include <QImage>
#include <QPointF>

namespace plat {

// Perspective correction: the part of a picture inside a quadrilateral, straightened into an
// upright rectangle. The corners are in the picture's Core Image space (pixels, origin at the
// bottom-left corner of the picture, y upwards), named as the picture is seen; topLeft lands on
// the result's top-left corner, and so on.
//
// Output size: width = the longer of the top edge (topLeft–topRight) and the bottom edge
// (bottomLeft–bottomRight), height = the longer of the left edge (topLeft–bottomLeft) and the
// right edge (topRight–bottomRight), each rounded to the nearest whole pixel. The quad's corners
// map onto the result's outer pixel corners. Pixels are sampled bilinearly; samples outside the
// picture repeat its border pixels. Alpha is carried along. The format is the picture's when it is
// RGB32 or ARGB32, ARGB32 otherwise; the result is a pooled picture (PixelBufferPool.h). Any thread.
//
// A null picture, a corner that is not finite, a quad that is not convex (crossing edges, three
// corners on a line, zero area), a size below one pixel or above 32767 pixels a side or 2^28
// pixels in all gives a null picture.
struct PerspectiveCorrection {
    QPointF topLeft;
    QPointF topRight;
    QPointF bottomLeft;
    QPointF bottomRight;

    QImage apply(const QImage& image) const;
};

} // namespace plat
