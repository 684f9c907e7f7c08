#include "platform/vision/detail/SideEnds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace plat::vision_detail {

namespace {

constexpr int kMaxPairs = 6; // the strongest pairs of facing sides joined
constexpr float kShift = 2; // pixels a join may move to where its edges lie
constexpr int kDense = 5; // steps of which most must be on edges where a side's edges start or stop
constexpr float kMoved = 2; // steps the ends of edges either way up must lie beyond those of rising ones
constexpr float kFrameMargin = 3; // pixels from the picture's edge within which a side runs out of it

// Where the line's rising steps (brighter towards its normal) start and stop: the first and last
// place where most of a few steps in a row lie on edges, so that a speck of another edge the line
// passes does not count as its end.
struct Ends {
    float lo = 0, hi = 0;
    int count = 0;
    float reachLo = 0, reachHi = 0; // how far edges of either way up go on from there (see reachEitherWay)
};

// Whether most of the kDense steps from i on lie on edges of either way up.
bool denseEitherWay(const Line& l, int i)
{
    const int steps = int(l.rising.size()) - 1;
    if (i < 0 || i + kDense > steps)
        return false;
    const size_t a = size_t(i), b = size_t(i + kDense);
    return l.rising[b] - l.rising[a] + l.falling[b] - l.falling[a] >= kDense / 2 + 1;
}

// How far the line's edges go on without a break past its rising run [first, last), whichever
// way up: a page's side runs on past a dark band printed across the paper's end (a letterhead's)
// with the step turned round where the surface beyond is lighter than the band, to where the
// paper itself ends.
void reachEitherWay(const Line& l, int first, int last, Ends& ends)
{
    // Where the band meets the paper, the edges break for a few steps round the corner of print.
    constexpr int kBridged = 6;
    auto further = [&](int from, int way) {
        for (int k = 1; k <= kBridged; ++k)
            if (denseEitherWay(l, from + way * k))
                return from + way * k;
        return from;
    };
    int lo = first, hi = last - kDense;
    for (int next = further(lo, -1); next != lo; next = further(lo, -1))
        lo = next;
    for (int next = further(hi, 1); next != hi; next = further(hi, 1))
        hi = next;
    ends.reachLo = float(l.t0 + lo);
    ends.reachHi = float(l.t0 + hi + kDense - 1);
}

bool risingEnds(const Line& l, Ends& ends)
{
    const int steps = int(l.rising.size()) - 1;
    if (l.border || steps < kDense)
        return false;
    const int need = kDense / 2 + 1;
    int first = -1, last = -1;
    for (int i = 0; i + kDense <= steps; ++i)
        if (l.rising[size_t(i + kDense)] - l.rising[size_t(i)] >= need) {
            if (first < 0)
                first = i;
            last = i + kDense;
        }
    if (first < 0)
        return false;
    ends = {float(l.t0 + first), float(l.t0 + last - 1), l.rising[size_t(last)] - l.rising[size_t(first)]};
    reachEitherWay(l, first, last, ends);
    return true;
}

// Where b (facing a, running the other way) ends across from where a ends at `at`: the end of b's
// rising run, or of its edges either way up with `reach`, nearer to that place along a.
cv::Point2f endAcross(const Line& a, float at, const Line& b, const Ends& eb, bool reach)
{
    const cv::Point2f bLo = b.at(reach ? eb.reachLo : eb.lo), bHi = b.at(reach ? eb.reachHi : eb.hi);
    return std::abs(a.d.dot(bLo) - at) < std::abs(a.d.dot(bHi) - at) ? bLo : bHi;
}

struct Pair {
    int a = 0, b = 0;
    int strength = 0;
};

// The line through two points, its normal turned towards `inside`.
Line through(cv::Point2f p, cv::Point2f q, cv::Point2f inside)
{
    const cv::Point2f d = q - p;
    cv::Point2f n(-d.y, d.x);
    n *= 1.0f / std::hypot(n.x, n.y);
    if (n.dot(inside - p) < 0)
        n = -n;
    return makeLine(n.dot(p), std::atan2(n.y, n.x));
}

bool nearFrameEdge(cv::Point2f p, cv::Size size)
{
    return p.x < kFrameMargin || p.y < kFrameMargin || p.x > float(size.width - 1) - kFrameMargin ||
        p.y > float(size.height - 1) - kFrameMargin;
}

// A join's support: the steps with an edge within a pixel across, whichever way the edge runs, for
// either way up. Where print meets the paper's edge, the edges there run every which way; the ends
// of rules meeting it at short intervals mark it as much as the short pieces of the edge between them.
void measureEdgesAlong(Line& l, const cv::Mat& edges)
{
    const int count = int(l.rising.size()) - 1;
    for (int i = 0; i < count; ++i) {
        const cv::Point2f p = l.at(float(l.t0 + i));
        bool on = false;
        for (int k = -1; k <= 1 && !on; ++k) {
            const int x = cvRound(p.x + l.n.x * float(k)), y = cvRound(p.y + l.n.y * float(k));
            on = x >= 0 && y >= 0 && x < edges.cols && y < edges.rows && edges.at<uchar>(y, x);
        }
        l.rising[size_t(i) + 1] = l.rising[size_t(i)] + (on ? 1 : 0);
    }
    l.falling = l.rising;
}

// The run ends place the join only to a pixel or two: of the lines parallel to it close by, the
// one on most of the paper edge's own pieces (edges running its way) between p and q.
Line bestSupported(const Line& l, cv::Point2f p, cv::Point2f q, const cv::Mat& edges, const cv::Mat& dx, const cv::Mat& dy)
{
    float t1 = l.d.dot(p), t2 = l.d.dot(q);
    if (t1 > t2)
        std::swap(t1, t2);
    const float theta = std::atan2(l.n.y, l.n.x);
    float bestShift = -kShift, bestSupport = -1;
    for (float shift = -kShift; shift <= kShift; shift += 1.0f) {
        const float on = measuredSupport(makeLine(l.rho + shift, theta), t1, t2, edges, dx, dy);
        if (on > bestSupport) {
            bestSupport = on;
            bestShift = shift;
        }
    }
    Line best = makeLine(l.rho + bestShift, theta);
    measureSupport(best, edges, dx, dy);
    return best;
}

// The join from p to q across a side running along `along` (the inside towards `inside`), when it
// is a new line with enough edges between them to be a side.
std::optional<Line> joinBetween(cv::Point2f p, cv::Point2f q, cv::Point2f along, cv::Point2f inside,
                                const std::vector<Line>& lines, const std::vector<Line>& joins, const cv::Mat& edges,
                                const cv::Mat& dx, const cv::Mat& dy)
{
    // A side stopping at the picture's edge runs out of it: no end of the page there.
    if (nearFrameEdge(p, edges.size()) || nearFrameEdge(q, edges.size()))
        return std::nullopt;
    Line l = through(p, q, inside);
    if (std::abs(l.d.dot(along)) > 0.5f || nearAnyOf(l, lines) || nearAnyOf(l, joins))
        return std::nullopt;
    l = bestSupported(l, p, q, edges, dx, dy);
    l.ownRising = l.rising;
    l.ownFalling = l.falling;
    measureEdgesAlong(l, edges);
    // One too bare between the corners it would join cannot be a side: left out of the search.
    float t1 = l.d.dot(p), t2 = l.d.dot(q);
    if (t1 > t2)
        std::swap(t1, t2);
    if (l.support(t1, t2) < kMinJoinSupport * (t2 - t1))
        return std::nullopt;
    l.join = true;
    return l;
}

} // namespace

std::vector<Line> sideEndLines(const std::vector<Line>& lines, const cv::Mat& edges, const cv::Mat& dx, const cv::Mat& dy,
                               int minLength, float minArea)
{
    std::vector<Ends> ends(lines.size());
    std::vector<char> long_(lines.size(), 0);
    for (size_t i = 0; i < lines.size(); ++i)
        long_[i] = risingEnds(lines[i], ends[i]) && ends[i].count >= minLength &&
            float(ends[i].count) >= 0.6f * (ends[i].hi - ends[i].lo);
    std::vector<Pair> pairs;
    for (size_t i = 0; i < lines.size(); ++i) {
        for (size_t j = i + 1; j < lines.size() && long_[i]; ++j) {
            const Line& a = lines[i];
            const Line& b = lines[j];
            const auto f = long_[j] ? facingAcross(a, ends[i].lo, ends[i].hi, b, ends[j].lo, ends[j].hi) : std::nullopt;
            if (!f)
                continue;
            const float overlap = std::min(ends[i].hi, f->bHi) - std::max(ends[i].lo, f->bLo);
            const float span = std::max(ends[i].hi, f->bHi) - std::min(ends[i].lo, f->bLo);
            if (overlap < 0.6f * span || 0.5f * (f->widthA + f->widthB) * span < minArea)
                continue;
            // Lines that run out of the picture at both ends (a surface's stripes) close nothing:
            // they would only crowd out the pairs that do.
            bool endsInside = false;
            for (const float at : {ends[i].lo, ends[i].hi, ends[i].reachLo, ends[i].reachHi})
                endsInside = endsInside ||
                    (!nearFrameEdge(a.at(at), edges.size()) &&
                     !nearFrameEdge(endAcross(a, at, b, ends[j], at == ends[i].reachLo || at == ends[i].reachHi), edges.size()));
            if (!endsInside)
                continue;
            pairs.push_back({int(i), int(j), std::min(ends[i].count, ends[j].count)});
        }
    }
    std::sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) { return x.strength > y.strength; });
    if (pairs.size() > size_t(kMaxPairs))
        pairs.resize(size_t(kMaxPairs));

    std::vector<Line> joins;
    const std::vector<Line> noLines;
    for (const Pair& pair : pairs) {
        const Line& a = lines[size_t(pair.a)];
        const Line& b = lines[size_t(pair.b)];
        const Ends& ea = ends[size_t(pair.a)];
        const Ends& eb = ends[size_t(pair.b)];
        const cv::Point2f inside = (a.at(0.5f * (ea.lo + ea.hi)) + b.at(0.5f * (eb.lo + eb.hi))) * 0.5f;
        // b runs the other way: its end nearer to where a starts is the one across from it. The
        // ends of the rising runs are tried first, then those of the edges either way up.
        for (const bool reach : {false, true}) {
            for (const float at : reach ? std::array{ea.reachLo, ea.reachHi} : std::array{ea.lo, ea.hi}) {
                const float rising = at == ea.reachLo ? ea.lo : ea.hi;
                const cv::Point2f p = a.at(at), q = endAcross(a, at, b, eb, reach);
                if (reach && std::abs(at - rising) < kMoved && cv::norm(q - endAcross(a, rising, b, eb, false)) < kMoved)
                    continue;
                // Where the sides run on past their rising steps, a line of print along the band
                // they run past may lie close by, yet the paper's end is beyond it.
                if (auto l = joinBetween(p, q, a.d, inside, reach ? noLines : lines, joins, edges, dx, dy))
                    joins.push_back(std::move(*l));
            }
        }
    }
    return joins;
}

} // namespace plat::vision_detail
