#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>

namespace plat {

// What the perspective transform with extent gives.
//   extent:    the bounding box, in Core Image space, of the given extent after the transform.
//              Since the transform sends the extent's corners to the four corners and the quad is
//              convex, this is the bounding box of the four corners. Null when the input is invalid.
//   imageRect: the whole-pixel rectangle, in Core Image space, that the image covers: extent
//              widened outwards to whole pixels (floor of left and bottom, ceil of right and top).
//   image:     the transformed picture over imageRect, ARGB32, its first scan line the top of
//              imageRect. Where no pixel of the picture lands it is transparent (0, 0, 0, 0).
// Rectangles in Core Image space use x, y for the left and bottom edges, y upwards.
struct PerspectiveTransformResult {
    QImage image;
    QRectF extent;
    QRect imageRect;
};

// The projective transform that maps the rectangle `extent` (Core Image space: pixels, origin at
// the picture's bottom-left corner, x/y the rectangle's left/bottom) onto the quad: the extent's
// top-left corner (x, y + height) onto topLeft, (x + width, y + height) onto topRight, (x, y) onto
// bottomLeft and (x + width, y) onto bottomRight. It is applied to the whole picture, which sits at
// (0, 0, width, height) in that space; sampling is bilinear.
//
// An extent that is not finite or has no area, a corner that is not finite, or a quad that is not
// convex gives an empty result (null extent, null image). A valid transform whose image would pass
// 32767 pixels a side or 2^28 pixels in all gives the extent without the image.
struct PerspectiveTransformWithExtent {
    QRectF extent;
    QPointF topLeft;
    QPointF topRight;
    QPointF bottomLeft;
    QPointF bottomRight;

    // The extent of the result alone, without rendering any pixel; null when invalid.
    QRectF outputExtent() const;
    PerspectiveTransformResult apply(const QImage& image) const;
};

} // namespace plat
