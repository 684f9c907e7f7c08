#pragma once

// Internal to platform/vision: the search for a page's outline on a reduced picture.

#include <array>
#include <functional>
#include <optional>

#include <opencv2/core.hpp>

namespace plat::vision_detail {

// Corners as seen: top-left, top-right, bottom-right, bottom-left (pixels, y downwards).
using Quad = std::array<cv::Point2f, 4>;

struct PageOutline {
    Quad quad;
    // Side i runs from corner i to corner i + 1; true where that side is the picture's edge (the
    // page goes on beyond the frame there).
    std::array<bool, 4> sideOnBorder{};
    // True where the side was moved out over a band printed across the page's end: the paper may
    // still go on beyond it by a strip too narrow to show on the reduced picture.
    std::array<bool, 4> sideOverBand{};
    cv::Vec3f paper; // the paper's colour (B, G, R) just inside the sides of the outline judged best
};

// Finds the most page-like quadrilateral in a small colour picture (CV_8UC3, a few hundred pixels
// a side): straight lines from a colour edge map, every combination of two roughly parallel
// pairs of them scored by how much of each side lies on edges stepping up towards the inside,
// the best of them then judged by what lies along and inside them (an even, light paper inside; a
// step to something else across every side not on the frame's edge; no pattern crossing it).
// Nothing when no candidate passes. `rejects`, when given, is asked last of the best candidates in
// turn (corners round it, and which of its sides lie on the frame's edge), as the pattern check is.
using OutlineCheck = std::function<bool(const Quad& corners, const std::array<bool, 4>& sideOnFrame)>;
// `stepShare`, when given, tells how much of the side a→b (`inside` lying inside the outline) lies on
// one straight step from the paper (its colour, B, G, R) to something else, as read on the full
// picture (0..1; negative when it cannot tell). With it, a close contender of the best candidate
// that holds at least as much and has cleaner sides where the two differ is settled as well, and,
// where its settled outline still has the cleaner sides, put in `alternative` for the caller to
// judge the two again on the full picture.
using SideStepShare = std::function<float(cv::Point2f a, cv::Point2f b, cv::Point2f inside, const cv::Vec3f& paper)>;
std::optional<PageOutline> searchPageOutline(const cv::Mat& bgr, const OutlineCheck& rejects = {},
                                             const SideStepShare& stepShare = {},
                                             std::optional<PageOutline>* alternative = nullptr);

} // namespace plat::vision_detail
