#pragma once

// Internal to platform/vision: the last step of the page outline search on the reduced picture.

#include <array>

#include <opencv2/core.hpp>

namespace plat::vision_detail {

// What a side is polished against: the edge map with its gradient, and the paper's colour, which
// must lie just inside the side.
struct SideEvidence {
    const cv::Mat& edges;
    const cv::Mat& dx;
    const cv::Mat& dy;
    const cv::Mat& bgr;
    cv::Vec3f paper;
};

// Moves each side's two ends across the side, a few pixels each way, to where the side lies best
// on edges with paper just inside; sides on the frame's edge stay. The corners where the moved
// sides meet; the quad as it was when they would move too far.
std::array<cv::Point2f, 4> polishSides(const std::array<cv::Point2f, 4>& q, const std::array<bool, 4>& onBorder,
                                       const SideEvidence& evidence);

} // namespace plat::vision_detail
