#pragma once

// Internal to platform/vision: the candidates for a page's outline on the search picture, and the
// table of lines they are made of.

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/vision/detail/OutlineLines.h"
#include "platform/vision/detail/SideEnds.h"

namespace plat::vision_detail {

inline constexpr float kMinSideSupport = 0.5f; // share of a side on edges
inline constexpr float kSeenRunningOn = 2.0f; // pixels of a line beyond a candidate that show whether it runs on
// The least |cos| of the angle between two lines taken for a page's opposite sides.
inline constexpr float kParallelPair = 0.866f;
// The least |cos| of the angle between the short ends of a narrow strip (see edgeCandidates): seen
// at a slant, the ends of a long strip lie far apart for their length and converge more than a
// page's sides do.
inline constexpr float kParallelStripEnds = 0.83f;

// The least share of a side on edges; a side through where two others stop needs less: print
// meeting the paper's edge breaks it up.
inline float minSupport(const Line& l)
{
    return l.join ? kMinJoinSupport : kMinSideSupport;
}

// The quad's area.
inline double area(const std::array<cv::Point2f, 4>& q)
{
    double a = 0;
    for (int i = 0; i < 4; ++i)
        a += double(q[i].x) * q[(i + 1) % 4].y - double(q[(i + 1) % 4].x) * q[i].y;
    return std::abs(a) / 2;
}

// Supported length of the line between t1 < t2 by steps of either way up: along a page's side
// the paper may be lighter than what it lies on in one stretch and darker in another (a shadow's
// border crossing the side, a light table lit more brightly at one end).
// A join counts edges of either way up already, in both of its step counts.
inline float eitherWaySupport(const Line& l, float t1, float t2)
{
    if (l.join)
        return l.support(t1, t2);
    return l.bothStepsSupport(t1, t2);
}

// Whether the line lies on edges between t1 < t2, or on edges running across it, with no stretch
// of neither longer than a small share of that: rules meeting a page's side break it up here and
// there, while a line only passing pieces of edges leaves whole stretches bare.
bool brokenOnlyBriefly(const Line& l, float t1, float t2);

struct Candidate {
    std::array<cv::Point2f, 4> corners; // round the outline
    std::array<int, 4> lines; // side i lies on lines[i], from corner i to corner i + 1
    double edgeScore = 0;
    double score = 0;
    cv::Vec3f paper; // the colour just inside the sides
};

// The lines found, the frame's four sides after them, and what is asked of every pair of them.
class LineTable {
public:
    LineTable(std::vector<Line> found, int w, int h);

    int size() const { return n_; }
    // 1 for the frame's sides, 0 for the lines found.
    int onFrame(int i) const { return frameSide_[size_t(i)]; }
    // Whether the line closes a quad only where none of its sides lies on the frame's edge (see
    // edgeCandidates).
    bool closesOnlyInside(int i) const { return closesOnlyInside_[size_t(i)] != 0; }
    // The frame's sides are the lines from here on.
    int firstBorder() const { return firstBorder_; }
    const Line& line(int i) const { return lines_[size_t(i)]; }
    // |cos| of the angle between two lines.
    float cosAngle(int i, int j) const { return cosines_[index(i, j)]; }
    bool crosses(int i, int j) const { return crosses_[index(i, j)] != 0; }
    cv::Point2f crossing(int i, int j) const { return crossing_[index(i, j)]; }
    // Whether line k, between where lines i and j cross it, lies on edges for at least the least
    // share a side needs (the frame's sides always do). The enumeration of candidates asks this of
    // the same three lines many times over, always with i and j roughly parallel (see
    // kParallelPair): each of those answers is worked out once.
    bool connects(int k, int i, int j) const
    {
        const int pair = parallelPair(std::min(i, j), std::max(i, j));
        return pair < 0 ? onEdgesBetween(k, i, j) : connectsPair(k, pair, i, j);
    }
    // The number of lines i < j as a roughly parallel pair (see kParallelPair, and kParallelStripEnds
    // for a strip's ends); -1 where they are not.
    int parallelPair(int i, int j) const { return parallelPair_[index(i, j)]; }
    // connects(k, i, j) for lines i and j numbered `pair` by parallelPair.
    bool connectsPair(int k, int pair, int i, int j) const
    {
        signed char& known = connected_[size_t(k) * size_t(pairs_) + size_t(pair)];
        if (known < 0)
            known = onEdgesBetween(k, i, j) ? 1 : 0;
        return known != 0;
    }
    // Which of the candidate's sides lie on the frame's edge.
    std::array<bool, 4> sidesOnFrame(const Candidate& c) const;

private:
    size_t index(int i, int j) const { return size_t(i * n_ + j); }

    bool onEdgesBetween(int k, int i, int j) const;

    std::vector<Line> lines_;
    std::vector<int> frameSide_;
    std::vector<char> closesOnlyInside_;
    int firstBorder_ = 0;
    int n_ = 0;
    std::vector<cv::Point2f> crossing_;
    std::vector<char> crosses_;
    std::vector<float> cosines_;
    std::vector<float> along_; // where line j crosses line i, as a position along line i
    std::vector<int> parallelPair_; // by i < j: the pair's number where they are roughly parallel, else -1
    int pairs_ = 0;
    mutable std::vector<signed char> connected_; // connects(k, i, j) by k, then the pair i, j; -1 until asked
};

} // namespace plat::vision_detail
