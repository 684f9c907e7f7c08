#pragma once

// Internal to platform/vision: the edge map of the search picture and the colour gradient it is
// made from.

#include <opencv2/core.hpp>

namespace plat::vision_detail {

// Values in the edge map: a clear edge, and a faint one (a weak but sharp step on a smooth surface,
// such as paper on a table of almost its own brightness).
constexpr unsigned char kClearEdge = 255;
constexpr unsigned char kFaintEdge = 128;

// The colour gradient: per pixel, the Sobel gradient of the channel that changes most (CV_16S).
void colourGradient(const cv::Mat& bgr, cv::Mat& dx, cv::Mat& dy);

// The edge map (kClearEdge, kFaintEdge or 0 a pixel) of a smoothed picture with its colour gradient.
void edgeMap(const cv::Mat& bgr, const cv::Mat& dx, const cv::Mat& dy, cv::Mat& edges);

} // namespace plat::vision_detail
