#pragma once

// Internal to platform/vision: the short ends of a long, narrow page (a receipt), looked for
// between its long sides.

#include <vector>

#include <opencv2/core.hpp>

#include "platform/vision/detail/OutlineLines.h"

namespace plat::vision_detail {

// Lines across the band between two long, roughly parallel lines with paper between them (each
// stepping up towards the other): where the band's paper ends. Such an end is only as long as the
// strip is wide, often too short for the vote minimum the whole picture's lines need, and on a
// striped surface its direction may be taken up by the stripes; here its votes are counted in the
// band alone, against a minimum after the band's width. Bands smaller than `minArea` (the least
// area a page has) are left out. `lines` have their support measured; the
// lines returned are new ones (not near a line already there), with their support measured.
std::vector<Line> stripEndLines(const std::vector<Line>& lines, const cv::Mat& edges, const cv::Mat& dx, const cv::Mat& dy,
                                int minVotes, float minArea);

} // namespace plat::vision_detail
