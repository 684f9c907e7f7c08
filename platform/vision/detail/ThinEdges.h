#pragma once

// Internal to platform/vision: the edge map's thin edges at more than one pair of thresholds, from
// one pass over the gradient.

#include <vector>

#include <opencv2/core.hpp>

namespace plat::vision_detail {

// The steps of a picture's gradient that are the largest across their own direction: what Canny's
// edges are made of, found once, so that the edges at several pairs of thresholds cost a pass over
// the picture each, not a whole edge detection each.
class ThinSteps {
public:
    // The gradient as the library's Canny takes it (CV_16S each): the L1 magnitude |dx| + |dy| a
    // pixel, compared with its two neighbours across the step (the nearest of the four directions,
    // 0 outside the picture). Steps up to `least` are left out: no edges are asked for below it.
    ThinSteps(const cv::Mat& dx, const cv::Mat& dy, double least);

    // The edges at thresholds `low` <= `high` (both at least `least`), the same bytes as
    // cv::Canny(dx, dy, out, low, high): 255 on every step above `low` joined through such steps
    // (eight-connected) to one above `high`, 0 elsewhere.
    void edges(double low, double high, cv::Mat& out) const;

private:
    struct Peak {
        int x, y, magnitude;
    };
    int rows_ = 0, cols_ = 0;
    std::vector<Peak> peaks_; // the steps above `least` that are the largest across, row by row
};

} // namespace plat::vision_detail
