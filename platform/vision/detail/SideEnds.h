#pragma once

// Internal to platform/vision: a page's side found from where the two sides meeting it stop.

#include <vector>

#include <opencv2/core.hpp>

#include "platform/vision/detail/OutlineLines.h"

namespace plat::vision_detail {

// The least share on edges (of any direction: see the .cpp) of a side joining where two others
// stop (below).
constexpr float kMinJoinSupport = 0.3f;

// Lines joining where the edges of two facing lines stop (two long, roughly parallel lines, each
// stepping up towards the other, along the same stretch, the band between them at least `minArea`
// large): a page's side between two of its sides. Print that meets the paper's edge at short
// intervals (a table's rules, a form's grid) or runs along it leaves too little of that edge on
// edges for a line of its own, while the sides it joins end clearly at its corners. `lines` have
// their support measured and must be at least `minLength` long on edges; the lines returned are
// new ones (not near a line already there), with their support measured and marked as joins.
std::vector<Line> sideEndLines(const std::vector<Line>& lines, const cv::Mat& edges, const cv::Mat& dx, const cv::Mat& dy,
                               int minLength, float minArea);

} // namespace plat::vision_detail
