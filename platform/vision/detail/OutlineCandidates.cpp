#include "platform/vision/detail/OutlineCandidates.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace plat::vision_detail {

namespace {

// The prefix counts of the line's steps on some edge (see Line::onSomeEdge): the sum of its counts
// of steps of either way up and of those crossed, which count no step twice but a join's.
std::vector<int> stepsOnSomeEdge(const Line& l)
{
    const size_t count = std::max({l.rising.size(), l.falling.size(), l.crossed.size()});
    std::vector<int> sum(count, 0);
    for (const std::vector<int>* counts : {&l.rising, &l.falling, &l.crossed}) {
        if (counts->empty())
            continue;
        const size_t n = counts->size();
        const int* c = counts->data();
        int* s = sum.data();
        for (size_t i = 0; i < n; ++i)
            s[i] += c[i];
        for (size_t i = n; i < count; ++i)
            s[i] += c[n - 1];
    }
    return sum;
}

} // namespace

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
    for (Line& l : lines_) {
        l.onSomeEdge = stepsOnSomeEdge(l);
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

bool brokenOnlyBriefly(const Line& l, float t1, float t2)
{
    constexpr float kLongestBreak = 0.15f; // of the length
    const float longest = kLongestBreak * (t2 - t1);
    // Steps on some edge before step i (from the line's t0); none outside the steps measured.
    const std::vector<int>& counts = l.onSomeEdge;
    const auto before = [&](long i) { return counts[size_t(std::clamp(i, 0L, long(counts.size()) - 1))]; };
    // The steps from `from` on, bare until one on some edge (the frame's sides have none). Rather
    // than step by step, each look spans the longest break allowed and goes on after the last step
    // on some edge within it: the breaks before that one are shorter.
    long from = long(std::ceil(t1)) - l.t0;
    const long last = long(std::floor(t2)) - l.t0;
    const long reach = long(std::floor(longest));
    if (!l.border && !counts.empty())
        while (from <= last) {
            const long end = std::min(from + reach, last);
            const int upToEnd = before(end + 1);
            if (before(from) == upToEnd)
                return end == last && t2 - float(from + l.t0) <= longest;
            // The last step on some edge up to `end`: the first count from `from` + 1 on that has
            // all of them, less one.
            long lo = from + 1, hi = end + 1;
            while (lo < hi) {
                const long mid = lo + (hi - lo) / 2;
                if (before(mid) == upToEnd)
                    hi = mid;
                else
                    lo = mid + 1;
            }
            from = lo;
        }
    return t2 - float(from + l.t0) <= longest;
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
