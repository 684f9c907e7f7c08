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

// Whether a contender's own sides, `own()` of them on one straight step from the paper to something
// else (straightStepShare, their mean), are cleaner than the `replaced` of the sides of the other
// outline they replace: by a quarter, and at least 0.65. `own()` is read only when `replaced`
// leaves room for that. A contender whose own sides all lie on the frame's edge (`own()` negative)
// replaces ragged sides with the frame's edge, the page running on beyond it.
template <typename OwnShare>
bool cleanerShares(float replaced, OwnShare own)
{
    constexpr float kCleanerBy = 0.25f;
    constexpr float kCleanSides = 0.65f;
    constexpr float kRaggedSides = 0.5f; // the most for sides replaced by the frame's edge
    if (replaced < 0 || replaced > 1 - kCleanerBy)
        return false;
    const float mine = own();
    if (mine < 0)
        return replaced <= kRaggedSides;
    return mine >= kCleanSides && mine - replaced >= kCleanerBy;
}

// The share of profiles across the side a→b (`inside` lying inside the outline) whose strongest
// step, from the paper's grey level `paper` inside to something else outside, lies on one straight
// line nearly along the side, most of the step made within a few pixels and the levels beside it
// held: a sheet's edge does so all along, while the ends of rows of print, a shadow's ramp or a
// line joining the ends of print step here and there or not at all. -1 when the side is too short
// to tell.
float straightStepShare(const PixelReader& pixels, cv::Point2f a, cv::Point2f b, cv::Point2f inside, float paper,
                        int pictureSize);

// Whether the sides of outline `challenger` (corners round it, on the frame's edge where marked; its
// paper's grey level) that do not lie along sides of outline `held` step more cleanly from the paper
// (straightStepShare) than the sides of `held` it replaces (cleanerShares).
bool cleanerOutline(const PixelReader& pixels, const std::array<cv::Point2f, 4>& challenger,
                    const std::array<bool, 4>& challengerOnFrame, float challengerPaper, const std::array<cv::Point2f, 4>& held,
                    const std::array<bool, 4>& heldOnFrame, float heldPaper, int pictureSize);

// Whether a side of the outline q (corners round it; side i from corner i to i + 1, on the frame's
// edge where sideOnFrame[i]) ramps from one level to the other rather than stepping.
bool rampingSide(const PixelReader& pixels, const std::array<cv::Point2f, 4>& q, const std::array<bool, 4>& sideOnFrame,
                 float reach, int pictureSize);

} // namespace plat::vision_detail
