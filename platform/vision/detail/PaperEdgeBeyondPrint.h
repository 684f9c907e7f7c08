#pragma once

// Internal to platform/vision: where a page's edge lies when print runs along it just inside.

#include <optional>

#include <QImage>

#include <opencv2/core.hpp>

namespace plat::vision_detail {

// A side moved out to the paper's edge, and how far inwards of that edge the paper stays clear of
// print (a step further in belongs to the print, not to the edge).
struct PaperEdge {
    cv::Point2f a, b;
    float clearInside = 0;
};

// Looks across the side a→b of an outline on the full picture (32-bit pixels; the inside towards
// `centre`), from a little inside it to a fifth of `across` (the page's size across the side)
// beyond it; where that finds no edge on a page so narrow that a fifth of it is less than the
// search may move a side, that much further out. A printed frame, a dark band or a table rule
// along the paper's edge has paper on both of its sides; the page's edge is where the paper ends
// for good, which may lie further out than the side. The paper's colour is read inside the side,
// or is `paper` (B, G, R) when given and what lies inside is no paper: where the side lies on a
// band's outer edge the band fills the inside, and a strip of paper beyond it may end short of
// the side, which then moves inwards by up to `reach`. An edge inwards of the side at one end and
// nowhere beyond it shows the side itself out of place: the side is taken onto that edge where it
// crosses the side, is straight and agreed on by most profiles, and lies within `reach` of it.
// Nothing when the profiles do not agree on one straight edge, or the side is out of place in any
// other way.
std::optional<PaperEdge> paperEdgeBeyondPrint(const QImage& image, cv::Point2f a, cv::Point2f b, cv::Point2f centre, float reach,
                                              float across, const cv::Vec3f* paper = nullptr);

} // namespace plat::vision_detail
