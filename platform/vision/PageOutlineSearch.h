#pragma once

// Internal to platform/vision: the search for a page's outline on a reduced picture.

#include <array>
#include <optional>

#include <opencv2/core.hpp>

namespace plat::vision_detail {

// Corners as seen: top-left, top-right, bottom-right, bottom-left (pixels, y downwards).
using Quad = std::array<cv::Point2f, 4>;

struct PageOutline {
    Quad quad;
    // Side i runs from corner i to corner i + 1; true where that side is the picture's edge (the
    // page goes on beyond the frame there).
    std::array<bool, 4> sideOnBorder{};
    double score = 0;
};

// Finds the most page-like quadrilateral in a small colour picture (CV_8UC3, a few hundred pixels
// a side): straight lines from a colour edge map, every combination of two roughly parallel
// pairs of them scored by how much of each side lies on edges with the side's direction, the
// best few then judged by what lies just inside and just outside their sides (an even, light
// paper inside; a visible step across at least three sides). Nothing when no candidate passes.
std::optional<PageOutline> searchPageOutline(const cv::Mat& bgr);

// Orders four points as seen: top-left, top-right, bottom-right, bottom-left.
Quad orderedCorners(const std::array<cv::Point2f, 4>& points);

} // namespace plat::vision_detail
