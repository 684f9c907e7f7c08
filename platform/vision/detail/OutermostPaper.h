#pragma once

// Internal to platform/vision: the page's outline taken further out than the best candidate,
// where print within the page outlines an inner rectangle with a stronger edge than the paper's.

#include <array>
#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/vision/detail/OutlineCandidates.h"

namespace plat::vision_detail {

// The candidate inside `best` among the first `judged` (scored by appearance) that ends where the
// sides of `best` stop: one that scores nearly as well, shares three of its lines, and leaves
// between its fourth side and that of `best` a stretch of the surface round the page that those
// sides do not run on across. An edge of something beyond a page's end (a box, a tray) can
// outscore the paper's own end on a small picture; the page's sides do not run on to it.
const Candidate* endWhereSidesEnd(const LineTable& table, const std::vector<Candidate>& candidates, size_t judged,
                                  const Candidate* best, const cv::Mat& smooth);

// The page round `best` among the first `judged` candidates (scored by appearance): a candidate
// scoring nearly as well (somewhat lower where the same paper goes on just beyond the sides of
// `best` it moves out) that holds it with mostly the same paper, or one even printed band, or
// print across an end with the paper beyond it, or the paper in a shadow cast across the page,
// between the two; repeated outwards while one is found. `overBand` tells whether the last step
// outwards crossed a band.
const Candidate* outermostPaper(const LineTable& table, const std::vector<Candidate>& candidates, size_t judged,
                                const Candidate* best, const cv::Mat& smooth, bool& overBand);

// The page moved out over bands printed up to the paper's edge across any of its ends, when there
// are any; `held` marks the sides moved.
std::optional<Candidate> acrossBandsAtEnds(const LineTable& table, const Candidate& best, const cv::Mat& smooth,
                                           std::array<bool, 4>& held);

} // namespace plat::vision_detail
