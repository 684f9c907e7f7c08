#pragma once

// Internal to platform/vision: whether the sides of an outline are sharp steps on the full picture.
// A sheet's edge steps as sharply as the lens draws everything else in the picture; the edge of a
// shadow, or of a window's reflection on a glossy desk, ramps over many pixels. Such edges can
// outline a stretch of the desk as clearly as a page's sides outline a page.

#include <array>

#include <opencv2/core.hpp>

#include "platform/vision/detail/ImageMat.h"

namespace plat::vision_detail {

// The share of the step across the side a→b (its steepest point within `reach` of the side) that
// is made within a few pixels of its steepest point, the median over profiles along the side; -1
// when too few of them show a step to tell.
float sharpShare(const PixelReader& pixels, cv::Point2f a, cv::Point2f b, float reach, int pictureSize);

// Whether a side of the outline q (corners round it; side i from corner i to i + 1, on the frame's
// edge where sideOnFrame[i]) ramps from one level to the other rather than stepping.
bool rampingSide(const PixelReader& pixels, const std::array<cv::Point2f, 4>& q, const std::array<bool, 4>& sideOnFrame,
                 float reach, int pictureSize);

} // namespace plat::vision_detail
