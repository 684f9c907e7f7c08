#pragma once

// Internal to platform/vision: the two 3 × 3 smoothings of the page outline search's reduced
// picture (8-bit B, G, R), with the picture's edges mirrored about their outermost pixels: the
// same bytes as the library's Gaussian blur of that size and its box blur, in loops the compiler
// vectorises and without the library's dispatch, which costs more than the work on so small a
// picture. The picture must be at least 2 × 2.

#include <opencv2/core.hpp>

namespace plat::vision_detail {

// Weights 1, 2, 1 each way (sixteenths), rounded to the nearest value.
void gaussianBlur3x3(const cv::Mat& bgr, cv::Mat& out);

// The mean of the 3 × 3 block, rounded to the nearest value.
void boxBlur3x3(const cv::Mat& bgr, cv::Mat& out);

} // namespace plat::vision_detail
