#pragma once

// Internal to platform/vision: a page side that may bow a little, as a curve across a straight
// line, and the lines it runs along where it ends.

#include <optional>
#include <vector>

#include <opencv2/core.hpp>

namespace plat::vision_detail {

// A position found on a side: how far along the line from its start to its end (0..1) and how far
// across it (pixels, along the line's normal).
struct SidePosition {
    float along = 0;
    float across = 0;
};

// The side's curve across the line: across = c0 + c1·t + c2·t² for t along it.
struct SideCurve {
    double c0 = 0, c1 = 0, c2 = 0;
};

// The curve through the positions, fitted by least squares with weights that play down the few far
// off (edges of something else taken up along the way), when the side clearly bows: its middle at
// least a pixel off the chord, and three quarters of the positions within a pixel of the curve and
// no further than the same share of them lies from the straight line they were also fitted to
// (`offStraight`: each position's distance from it). Nothing otherwise: a straight side is better
// fitted by the straight line, and positions strewn about are no curved edge.
std::optional<SideCurve> bowedSideCurve(const std::vector<SidePosition>& positions, const std::vector<float>& offStraight);

// The lines (as cv::fitLine gives them: direction, then a point) along which the curve leaves its
// start (t = 0) and reaches its end (t = 1), for the side from a to b whose normal is n.
cv::Vec4f lineAtStart(const SideCurve& curve, cv::Point2f a, cv::Point2f b, cv::Point2f n);
cv::Vec4f lineAtEnd(const SideCurve& curve, cv::Point2f a, cv::Point2f b, cv::Point2f n);

} // namespace plat::vision_detail
