#pragma once

// Internal to platform/vision: whether a candidate outline is a piece of a repeating pattern (a
// checked cloth, tiles) cut out by its own stripes' edges, told by the pattern going on past its
// sides.

#include <array>

#include <opencv2/core.hpp>

namespace plat::vision_detail {

// Whether, across at least two of the candidate's sides (corners round it; side i from corner i to
// i + 1, on the frame's edge where sideOnFrame[i]), what lies inside repeats with a period and what
// lies just outside continues that repeat: the same colours at the same places of the period. A
// page's print can repeat (rules, lines of text), but the surface beyond its edge does not carry
// the print's repeat on. Judged on a smoothed picture.
bool patternRunsOn(const std::array<cv::Point2f, 4>& corners, const std::array<bool, 4>& sideOnFrame, const cv::Mat& smooth);

} // namespace plat::vision_detail
