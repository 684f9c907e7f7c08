#include "platform/vision/detail/OutlineCandidates.h"

#include <cmath>
#include <utility>
#include <vector>

namespace plat::vision_detail {

LineTable::LineTable(std::vector<Line> found, int w, int h)
    : lines_(std::move(found))
    , firstBorder_(int(lines_.size()))
{
    for (auto [rho, theta] : {std::pair{0.0f, 0.0f}, std::pair{float(w - 1), 0.0f}, std::pair{0.0f, float(CV_PI / 2)},
                              std::pair{float(h - 1), float(CV_PI / 2)}}) {
        Line l = makeLine(rho, theta);
        l.border = true;
        lines_.push_back(l);
    }
    n_ = int(lines_.size());
    for (const Line& l : lines_) {
        frameSide_.push_back(l.border ? 1 : 0);
        closesOnlyInside_.push_back(l.stripEnd || l.join || l.weak ? 1 : 0);
    }
    crossing_.resize(size_t(n_ * n_));
    crosses_.assign(size_t(n_ * n_), 0);
    cosines_.resize(size_t(n_ * n_));
    along_.assign(size_t(n_ * n_), 0.0f);
    for (int i = 0; i < n_; ++i)
        for (int j = 0; j < n_; ++j)
            cosines_[index(i, j)] = std::abs(lines_[size_t(i)].n.dot(lines_[size_t(j)].n));
    parallelPair_.assign(size_t(n_ * n_), -1);
    for (int i = 0; i < n_; ++i)
        for (int j = i + 1; j < n_; ++j)
            if (cosines_[index(i, j)] > kParallelStripEnds)
                parallelPair_[index(i, j)] = pairs_++;
    connected_.assign(size_t(n_) * size_t(pairs_), -1);
    for (int i = 0; i < n_; ++i)
        for (int j = i + 1; j < n_; ++j) {
            cv::Point2f p;
            if (!intersect(lines_[size_t(i)], lines_[size_t(j)], p))
                continue;
            crossing_[index(i, j)] = crossing_[index(j, i)] = p;
            crosses_[index(i, j)] = crosses_[index(j, i)] = 1;
            along_[index(i, j)] = p.dot(lines_[size_t(i)].d);
            along_[index(j, i)] = p.dot(lines_[size_t(j)].d);
        }
}

namespace {

// Whether the whole step i (from the line's t0) is counted in `counts` (prefix counts; none
// outside the steps measured).
bool stepCounted(const std::vector<int>& counts, long i)
{
    return i >= 0 && i + 1 < long(counts.size()) && counts[size_t(i) + 1] > counts[size_t(i)];
}

} // namespace

bool brokenOnlyBriefly(const Line& l, float t1, float t2)
{
    constexpr float kLongestBreak = 0.15f; // of the length
    const float longest = kLongestBreak * (t2 - t1);
    float bareFrom = std::ceil(t1);
    // The whole step at t on edges of either way up, a join's included, or on edges running
    // across; the frame's sides have none of either.
    const auto onSomeEdge = [&](float t) {
        const long i = long(t) - l.t0;
        return !l.border && (stepCounted(l.rising, i) || stepCounted(l.falling, i) || stepCounted(l.crossed, i));
    };
    for (float t = bareFrom; t <= t2; t += 1.0f)
        if (onSomeEdge(t)) {
            if (t - bareFrom > longest)
                return false;
            bareFrom = t + 1.0f;
        }
    return t2 - bareFrom <= longest;
}

std::array<bool, 4> LineTable::sidesOnFrame(const Candidate& c) const
{
    std::array<bool, 4> onFrame{};
    for (int s = 0; s < 4; ++s)
        onFrame[size_t(s)] = line(c.lines[size_t(s)]).border;
    return onFrame;
}

bool LineTable::onEdgesBetween(int k, int i, int j) const
{
    const Line& l = line(k);
    if (l.border)
        return true;
    float t1 = along_[index(k, i)], t2 = along_[index(k, j)];
    if (t1 > t2)
        std::swap(t1, t2);
    const float inset = 0.04f * (t2 - t1);
    return eitherWaySupport(l, t1 + inset, t2 - inset) >= minSupport(l) * (t2 - t1 - 2 * inset);
}

} // namespace plat::vision_detail
