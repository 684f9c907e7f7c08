/*
 * Maps a rectangle in Core Image space onto a convex quad and renders the whole picture through
 * that map. outputExtent checks the inputs and returns the quad's bounding box. apply widens that
 * box to whole pixels and builds the extent-to-quad transform. It then inverts the transform and
 * composes it with the flips between output pixels, Core Image space and source pixels. Finally it
 * samples each output pixel from the source, leaving it transparent where no source pixel lands.
 */
#include "platform/vision/PerspectiveTransformWithExtent.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "platform/graphics/Image.h"
#include "platform/vision/detail/ImageMat.h"

namespace plat {

namespace {

// Keeps Core Image coordinates as they are (y upwards); the flips to scan-line order are made in
// apply.
cv::Point2d toCv(QPointF p)
{
    return {p.x(), p.y()};
}

// A rectangle with negative width or height is refused rather than normalised.
bool extentValid(const QRectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height()) &&
        r.width() > 0 && r.height() > 0;
}

// 3×3 matrix of an affine map x' = sx·x + tx, y' = sy·y + ty.
cv::Matx33d axisMap(double sx, double tx, double sy, double ty)
{
    // Matx33d takes its entries row by row, so the translations sit in the third column.
    return {sx, 0, tx, 0, sy, ty, 0, 0, 1};
}

} // namespace

QRectF PerspectiveTransformWithExtent::outputExtent() const
{
    // Corners in order round the outline.
    const cv::Point2d quad[4] = {toCv(topLeft), toCv(topRight), toCv(bottomRight), toCv(bottomLeft)};
    if (!extentValid(extent) || !vision_detail::isConvexQuad(quad))
        return {};
    // Since y points upwards, `bottom` tracks the smallest y and `top` the largest. Corners (10,
    // 20), (50, 25), (45, −5), (5, 0) give left 5, right 50, bottom −5, top 25, and so QRectF(5,
    // −5, 45, 30).
    double left = quad[0].x, right = quad[0].x, bottom = quad[0].y, top = quad[0].y;
    for (const auto& p : quad) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        bottom = std::min(bottom, p.y);
        top = std::max(top, p.y);
    }
    return QRectF(left, bottom, right - left, top - bottom);
}

PerspectiveTransformResult PerspectiveTransformWithExtent::apply(const QImage& image) const
{
    PerspectiveTransformResult result;
    if (image.isNull())
        return result;
    result.extent = outputExtent();
    // Invalid input yields a default, null QRectF. A convex quad with area has a box of positive
    // width and height, so it passes.
    if (result.extent.isNull())
        return result;

    // Example: left 5.3 and width 10 give left 5 and right ceil(15.3) = 16, so w = 11.
    const double left = std::floor(result.extent.left());
    const double bottom = std::floor(result.extent.top()); // QRectF's top() is our bottom edge
    const double right = std::ceil(result.extent.left() + result.extent.width());
    const double top = std::ceil(result.extent.top() + result.extent.height());
    if (!(std::abs(left) < 1e9 && std::abs(bottom) < 1e9 && std::abs(right) < 1e9 && std::abs(top) < 1e9))
        return result;
    const qint64 w = static_cast<qint64>(right - left);
    const qint64 h = static_cast<qint64>(top - bottom);
    // imageRect is filled before the size check, so a result too large to render still reports it
    // along with extent.
    result.imageRect = QRect(static_cast<int>(left), static_cast<int>(bottom), static_cast<int>(w), static_cast<int>(h));
    if (!pictureSizeAllowed(w, h))
        return result;

    // The transform in Core Image space: extent corners onto the quad.
    const double ex = extent.x(), ey = extent.y(), ew = extent.width(), eh = extent.height();
    // The extent's corners in the same order as `to`: top-left (x, y + height) first, then
    // clockwise.
    const cv::Point2f from[4] = {
        {float(ex), float(ey + eh)}, {float(ex + ew), float(ey + eh)}, {float(ex + ew), float(ey)}, {float(ex), float(ey)}};
    const cv::Point2f to[4] = {cv::Point2f(toCv(topLeft)), cv::Point2f(toCv(topRight)), cv::Point2f(toCv(bottomRight)),
                               cv::Point2f(toCv(bottomLeft))};
    const cv::Matx33d forward(cv::getPerspectiveTransform(from, to, cv::DECOMP_SVD));
    bool invertible = false;
    // Goes from points of the quad back to the extent's space, which is also the source picture's
    // Core Image space, since the picture sits at (0, 0, width, height).
    const cv::Matx33d backward = forward.inv(cv::DECOMP_LU, &invertible);
    if (!invertible)
        return result;

    // Output pixel (i, j), j counted from the top, has its centre at Core Image point
    // (left + i + 0.5, top − j − 0.5); Core Image point (u, v) is source pixel (u − 0.5, H − v − 0.5).
    const double srcH = image.height();
    // With left 5 and top 30, output pixel (0, 0) has its centre at Core Image point (5.5, 29.5).
    // In a source 100 pixels high, Core Image point (10.5, 99.5) is source pixel (10, 0).
    const cv::Matx33d outToCi = axisMap(1, left + 0.5, -1, top - 0.5);
    const cv::Matx33d ciToSrc = axisMap(1, -0.5, -1, srcH - 0.5);
    // The rightmost map is applied first: output pixel to Core Image point, back through the
    // transform, then to source pixel.
    const cv::Matx33d outToSrc = ciToSrc * backward * outToCi;
    if (!cv::checkRange(cv::Mat(outToSrc)))
        return result;

    const QImage input = vision_detail::toFilterFormat(image);
    QImage out(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32);
    if (out.isNull())
        return result;
    cv::Mat outMat = vision_detail::matOver(out);
    // WARP_INVERSE_MAP because outToSrc already runs from output to source. BORDER_CONSTANT with
    // all zeros leaves transparent every output pixel whose sample falls outside the source.
    cv::warpPerspective(vision_detail::matOver(input), outMat, cv::Mat(outToSrc), outMat.size(),
                        cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0, 0));
    result.image = out;
    return result;
}

} // namespace plat
