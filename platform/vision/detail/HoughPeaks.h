#pragma once

// Internal to platform/vision: the Hough transform of the page outline search's edge map, in which
// an edge pixel votes only for lines running across its gradient.

#include <vector>

#include <opencv2/core.hpp>

namespace plat::vision_detail {

// The Hough transform's directions, over the full turn, and how many bins either side of its
// gradient's direction an edge pixel votes in.
constexpr int kThetas = 360, kSpread = 5;

// A cell of the table: its votes, its direction bin (of kThetas) and its distance from the origin.
struct HoughPeak {
    int votes, t, r;
};

// The votes of the edge pixels, each for the lines across its gradient (the kSpread bins either
// side of its direction), and the cells of at least `least` votes that none of their eight
// neighbours beats, direction by direction and by distance within one. `maxRho` is at least the
// picture's diagonal.
std::vector<HoughPeak> houghPeaks(const cv::Mat& edges, const cv::Mat& dx, const cv::Mat& dy, int maxRho, int least);

} // namespace plat::vision_detail
