#pragma once

// Internal to platform/vision: straight lines for the page outline search, with the edge support
// along them.

#include <optional>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/vision/detail/EdgeMap.h"

namespace plat::vision_detail {

// A straight line n·p = rho (n a unit normal), with the edge support along it: which whole steps t
// along the direction d = (−n.y, n.x), from t0, lie on an edge running the line's way, counted
// separately for both directions of the brightness step.
struct Line {
    cv::Point2f n;
    float rho = 0;
    cv::Point2f d;
    bool border = false;
    bool stripEnd = false; // found between a narrow page's long sides (see StripEnds.h)
    bool weak = false; // too few votes for a line of its own, kept for a stretch on edges (see findLines)
    bool join = false; // through where two facing sides stop (see SideEnds.h)
    int t0 = 0;
    std::vector<int> rising; // prefix counts
    std::vector<int> falling;
    std::vector<int> clear; // prefix counts of the steps on clear edges, either way up
    // Prefix counts of the steps on no edge running the line's way but on one running across it:
    // where a rule or a line of print meets or crosses the line, its own edge is lost in theirs.
    std::vector<int> crossed;
    // A join's own steps of each direction, on edges running its way as any line's are (its rising
    // and falling count edges either way up, running any way).
    std::vector<int> ownRising, ownFalling;
    // Prefix counts of the steps on some edge: of either way up, a join's included, or running
    // across (see brokenOnlyBriefly). Filled by the table of lines once the counts above are final.
    std::vector<int> onSomeEdge;

    cv::Point2f at(float t) const { return n * rho + d * t; }

    // Supported length between t1 < t2: the larger of the two step directions.
    float support(float t1, float t2) const
    {
        const auto [a, b] = stepsBetween(rising, t1, t2);
        if (rising.size() != falling.size() || b <= a)
            return std::max(stepSupport(t1, t2, true), stepSupport(t1, t2, false));
        return std::max(float(rising[size_t(b)] - rising[size_t(a)]), float(falling[size_t(b)] - falling[size_t(a)]));
    }
    // stepSupport(t1, t2, true) + stepSupport(t1, t2, false), with the steps' range worked out once.
    float bothStepsSupport(float t1, float t2) const
    {
        const auto [a, b] = stepsBetween(rising, t1, t2);
        if (rising.size() != falling.size() || b <= a)
            return stepSupport(t1, t2, true) + stepSupport(t1, t2, false);
        return float(rising[size_t(b)] - rising[size_t(a)]) + float(falling[size_t(b)] - falling[size_t(a)]);
    }
    // Supported length between t1 < t2 by steps of one direction: brighter towards +n (rising)
    // or towards −n.
    float stepSupport(float t1, float t2, bool risingSteps) const { return between(risingSteps ? rising : falling, t1, t2); }
    // Supported length between t1 < t2 by steps of one direction on edges running the line's way:
    // for a join its own, for any other line its support.
    float ownStepSupport(float t1, float t2, bool risingSteps) const
    {
        return between(join ? (risingSteps ? ownRising : ownFalling) : (risingSteps ? rising : falling), t1, t2);
    }
    // Supported length between t1 < t2 by clear edges alone.
    float clearSupport(float t1, float t2) const { return between(clear, t1, t2); }
    // Length between t1 < t2 hidden by edges running across the line (see `crossed`).
    float crossedLength(float t1, float t2) const { return between(crossed, t1, t2); }

private:
    // int(std::ceil(t)) and int(std::floor(t)) for |t| < 2^31 (a float from 2^24 on is whole):
    // without the library's rounding calls, which the support's tens of thousands of look-ups a
    // search would otherwise spend most of their time in.
    static int ceilToInt(float t)
    {
        const int i = int(t);
        return float(i) < t ? i + 1 : i;
    }
    static int floorToInt(float t)
    {
        const int i = int(t);
        return float(i) > t ? i - 1 : i;
    }

    // The prefix counts a..b (a < b) of the whole steps between t1 and t2; b <= a where there are
    // none, or no counts (the frame's sides, lines not measured).
    std::pair<int, int> stepsBetween(const std::vector<int>& counts, float t1, float t2) const
    {
        if (border || counts.empty())
            return {0, 0};
        const int last = int(counts.size()) - 1;
        return {std::clamp(ceilToInt(t1) - t0, 0, last), std::clamp(floorToInt(t2) - t0 + 1, 0, last)};
    }

    float between(const std::vector<int>& counts, float t1, float t2) const
    {
        const auto [a, b] = stepsBetween(counts, t1, t2);
        return b <= a ? 0 : float(counts[size_t(b)] - counts[size_t(a)]);
    }
};

Line makeLine(float rho, float theta);

// Whether a line repeats one of `lines`: the same step (the same way up) close by, within a few
// degrees and pixels.
bool nearAnyOf(const Line& l, const std::vector<Line>& lines);

// Two lines facing each other across a band: a's stretch lo..hi and b's stretch, both along their
// own line, seen from a: how far each lies in front of the other (measured at the middle of its
// stretch) and where b's stretch lies along a (bLo <= bHi).
struct Facing {
    float widthA = 0, widthB = 0;
    float bLo = 0, bHi = 0;
};
// Nothing where their normals are not opposite within about 14 degrees or either lies less than
// 4 px in front of the other.
std::optional<Facing> facingAcross(const Line& a, float aLo, float aHi, const Line& b, float bLo, float bHi);

// Strong straight lines of an edge map, strongest first, then weaker ones held up by a stretch of
// edges, without near-duplicates and with at most a few of one direction (see the .cpp); the
// strong ones' edge support is not measured yet.
std::vector<Line> findLines(const cv::Mat& edges, const cv::Mat& dx, const cv::Mat& dy, int minVotes);

// Fills the line's support counts from the edge map and its gradient.
void measureSupport(Line& l, const cv::Mat& edges, const cv::Mat& dx, const cv::Mat& dy);

// l.support(t1, t2) as it would be once measureSupport has filled l's counts, measuring only the
// steps between t1 and t2: for a line that is only compared with others there.
float measuredSupport(const Line& l, float t1, float t2, const cv::Mat& edges, const cv::Mat& dx, const cv::Mat& dy);

// Where two lines cross; false when they are (nearly) parallel.
bool intersect(const Line& a, const Line& b, cv::Point2f& out);

} // namespace plat::vision_detail
