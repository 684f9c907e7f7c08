#pragma once

// Internal to platform/vision: the candidates for a page's outline made from the lines found on the
// search picture, each quad scored by how much of its sides lies on edges.

#include <vector>

#include "platform/vision/detail/OutlineCandidates.h"

namespace plat::vision_detail {

inline constexpr double kMinAreaShare = 0.06; // of the frame, the least a page's outline covers

// Every quad from two roughly parallel pairs of lines whose sides lie on edges, each made once, with
// its edge score; in no particular order.
std::vector<Candidate> edgeCandidates(const LineTable& table, int w, int h);

// Whether at least two sides of the candidate lie on edges nearly all along and stop at both of
// their corners: a page lying along a pattern's lines (planks, stripes) has the sides along them run
// on, but its other sides are whole edges ending at its corners, while the sides of a piece of a
// checked pattern run on along its stripes or cross them on scattered edges.
bool sidesStop(const LineTable& table, const Candidate& cand);

} // namespace plat::vision_detail
