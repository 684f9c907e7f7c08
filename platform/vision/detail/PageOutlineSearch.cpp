#include "platform/vision/detail/PageOutlineSearch.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "platform/vision/detail/EdgeCandidates.h"
#include "platform/vision/detail/EdgeMap.h"
#include "platform/vision/detail/ImageMat.h"
#include "platform/vision/detail/OutermostPaper.h"
#include "platform/vision/detail/OutlineAppearance.h"
#include "platform/vision/detail/OutlineCandidates.h"
#include "platform/vision/detail/OutlineLines.h"
#include "platform/vision/detail/OutlinePolish.h"
#include "platform/vision/detail/PatternRunsOn.h"
#include "platform/vision/detail/PrintMargins.h"
#include "platform/vision/detail/SharpSides.h"
#include "platform/vision/detail/SideEnds.h"
#include "platform/vision/detail/SmallBlurs.h"
#include "platform/vision/detail/StripEnds.h"

namespace plat::vision_detail {

namespace {

constexpr int kJudged = 100; // candidates judged by appearance at a time
constexpr int kJudgedBatches = 3; // at most, while every one judged is turned down

// The mean colour on both sides of line l (two pixels off it) between t1 and t2, within the picture.
cv::Vec3f colourBeside(const Line& l, float t1, float t2, const cv::Mat& smooth)
{
    cv::Vec3f sum(0, 0, 0);
    int count = 0;
    constexpr int samples = 12;
    for (int i = 0; i < samples; ++i) {
        const cv::Point2f p = l.at(t1 + (t2 - t1) * (float(i) + 0.5f) / samples);
        for (const float off : {-2.0f, 2.0f}) {
            const cv::Point2f q = p + l.n * off;
            if (!inPicture(q, smooth))
                continue;
            sum += colourAt(smooth, q);
            ++count;
        }
    }
    return count > 0 ? sum / float(count) : sum;
}

// Whether line l looks the same beside it inside the candidate as beside it outside: a pattern
// that runs on under the candidate. Print on a page that lines up with a stripe of the table
// beyond it has the paper beside it inside, and the table outside.
bool sameBesideInAndOut(const Line& l, float t1, float t2, float out, const cv::Mat& smooth)
{
    constexpr float kOtherSurface = 24;
    const float lo = std::max(t1 - out, float(l.t0)), hi = std::min(t2 + out, float(l.t0 + int(l.rising.size()) - 1));
    const cv::Vec3f inside = colourBeside(l, t1 + 0.1f * (t2 - t1), t2 - 0.1f * (t2 - t1), smooth);
    const float before = t1 - lo, after = hi - t2;
    if (before < 2 && after < 2)
        return true;
    const cv::Vec3f outside = before >= after ? colourBeside(l, lo, t1, smooth) : colourBeside(l, t2, hi, smooth);
    return difference(inside, outside) < kOtherSurface;
}

// Whether a line of edges crosses the candidate from side to side, parallel to two of its sides,
// right up to them and running on outside (for at least `minReach`, so that the print of a narrow
// page does not count for it): a pattern (stripes, planks, tiles), not a page, whose rules and text
// lines stop short of its edges.
bool cutAcross(const LineTable& table, const Candidate& cand, float minReach, const cv::Mat& smooth)
{
    auto between = [](cv::Point2f p, cv::Point2f a, cv::Point2f b) {
        const cv::Point2f ab = b - a;
        const float t = (p - a).dot(ab) / ab.dot(ab);
        return t > 0.02f && t < 0.98f;
    };
    for (int k = 0; k < table.firstBorder(); ++k) {
        if (std::find(cand.lines.begin(), cand.lines.end(), k) != cand.lines.end())
            continue;
        for (int s = 0; s < 2; ++s) {
            // Parallel to sides s and s + 2, running from side s + 1 to side s + 3.
            if (table.cosAngle(k, cand.lines[size_t(s)]) < 0.995f || table.cosAngle(k, cand.lines[size_t(s + 2)]) < 0.995f)
                continue;
            const int from = cand.lines[size_t(s + 1)], to = cand.lines[size_t((s + 3) % 4)];
            if (!table.crosses(k, from) || !table.crosses(k, to))
                continue;
            const cv::Point2f p1 = table.crossing(k, from), p2 = table.crossing(k, to);
            // Both crossings must lie on the candidate's sides, between their corners.
            if (!between(p1, cand.corners[size_t(s + 1)], cand.corners[size_t((s + 2) % 4)]) ||
                !between(p2, cand.corners[size_t((s + 3) % 4)], cand.corners[size_t(s)]))
                continue;
            const Line& l = table.line(k);
            float t1 = p1.dot(l.d), t2 = p2.dot(l.d);
            if (t1 > t2)
                std::swap(t1, t2);
            const float inset = 0.05f * (t2 - t1);
            if (l.support(t1 + inset, t2 - inset) < 0.6f * (t2 - t1 - 2 * inset))
                continue;
            // ... right up to the sides (a page's rules stop at its margins) ...
            const float endZone = 0.08f * (t2 - t1);
            if (l.support(t1 + inset, t1 + inset + endZone) < 0.4f * endZone ||
                l.support(t2 - inset - endZone, t2 - inset) < 0.4f * endZone)
                continue;
            // ... and runs on outside it at both ends (an end beyond the frame counts; a few pixels
            // still in the frame, as beside a page reaching almost to the picture's edge, show
            // whether it goes on). A pattern's line goes on as a line; a ruled page's rule, reaching
            // its edges, meets only the scattered edges of a grained or striped surface there, which
            // on a larger picture fall within a pixel of it for a good part of the way.
            const float out = std::max(0.15f * (t2 - t1), minReach);
            auto runsOn = [&](float outFrom, float outTo) {
                const float inFrame = std::min(outTo, float(l.t0 + int(l.rising.size()) - 1)) - std::max(outFrom, float(l.t0));
                return inFrame < std::min(0.3f * out, kSeenRunningOn) || l.support(outFrom, outTo) >= 0.7f * inFrame;
            };
            if (runsOn(t1 - out, t1 - inset) && runsOn(t2 + inset, t2 + out) && sameBesideInAndOut(l, t1, t2, out, smooth))
                return true;
        }
    }
    return false;
}

// Scores the best kJudged candidates by edges from `first` on by their appearance; with
// `onlyStopping`, of those whose sides stop at their corners alone (sidesStop). Returns the end of
// those judged so far.
size_t judgeNext(const LineTable& table, std::vector<Candidate>& candidates, size_t first, const cv::Mat& smooth,
                 bool onlyStopping)
{
    const auto rest = onlyStopping ? std::partition(candidates.begin() + long(first), candidates.end(),
                                                    [&](const Candidate& c) { return sidesStop(table, c); })
                                   : candidates.end();
    const size_t end = std::min(first + size_t(kJudged), size_t(rest - candidates.begin()));
    std::partial_sort(candidates.begin() + long(first), candidates.begin() + long(end), rest,
                      [](const Candidate& x, const Candidate& y) { return x.edgeScore > y.edgeScore; });
    const int w = smooth.cols, h = smooth.rows;
    for (size_t i = first; i < end; ++i) {
        Candidate& cand = candidates[i];
        if (cutAcross(table, cand, 0.04f * float(std::max(w, h)), smooth))
            continue;
        cand.score = cand.edgeScore * judgeAppearance(cand.corners, table.sidesOnFrame(cand), smooth, cand.paper);
    }
    return end;
}

// Whether a candidate is a piece of a repeating pattern, or else rejected by the caller's check.
bool rejectedLast(const LineTable& table, const Candidate& cand, const cv::Mat& smooth, const OutlineCheck& rejects)
{
    const std::array<bool, 4> onFrame = table.sidesOnFrame(cand);
    return patternRunsOn(cand.corners, onFrame, smooth) || (rejects && rejects(cand.corners, onFrame));
}

// The best scoring of the judged candidates that is not rejected last (rejectedLast); those that
// are have their score taken away.
const Candidate* bestNotRejected(const LineTable& table, std::vector<Candidate>& candidates, size_t judged, const cv::Mat& smooth,
                                 const OutlineCheck& rejects)
{
    for (;;) {
        Candidate* best = nullptr;
        for (size_t i = 0; i < judged; ++i)
            if (candidates[i].score > 0 && (!best || candidates[i].score > best->score))
                best = &candidates[i];
        if (!best || !rejectedLast(table, *best, smooth, rejects))
            return best;
        best->score = 0;
    }
}

// Of the best candidate's score: the least a contender scores for the full picture to decide
// between the two.
constexpr double kCloseContender = 0.85;

// Reads on the full picture how much of each side of a candidate lies on one straight step from the
// candidate's paper to something else (see SideStepShare), each side once.
class SideShares {
public:
    SideShares(const Candidate& cand, const cv::Vec3f& paper, const SideStepShare& stepShare)
        : cand_(cand)
        , paper_(paper)
        , stepShare_(stepShare)
    {
        shares_.fill(kUnread);
    }
    const Candidate& candidate() const { return cand_; }
    float operator()(size_t s)
    {
        if (shares_[s] == kUnread) {
            const cv::Point2f centre = (cand_.corners[0] + cand_.corners[1] + cand_.corners[2] + cand_.corners[3]) * 0.25f;
            shares_[s] = stepShare_(cand_.corners[s], cand_.corners[(s + 1) % 4], centre, paper_);
        }
        return shares_[s];
    }

private:
    static constexpr float kUnread = -2;
    const Candidate& cand_;
    cv::Vec3f paper_;
    const SideStepShare& stepShare_;
    std::array<float, 4> shares_{};
};

// The mean share (see SideShares) of the sides of `own` that lie neither on the frame's edge nor on
// a line of `other`; -1 when there are none to read.
float sharesOfOwnSides(const LineTable& table, SideShares& own, const Candidate& other)
{
    const Candidate& c = own.candidate();
    const std::array<bool, 4> onFrame = table.sidesOnFrame(c);
    float sum = 0;
    int count = 0;
    for (size_t s = 0; s < 4; ++s) {
        if (onFrame[s] || std::find(other.lines.begin(), other.lines.end(), c.lines[s]) != other.lines.end())
            continue;
        if (const float v = own(s); v >= 0) {
            sum += v;
            ++count;
        }
    }
    return count > 0 ? sum / float(count) : -1;
}

// Whether the sides `challenger` has of its own lie on clean steps from the paper where those of
// `held` it does not share do not: a sheet's edge is one straight step all along, while the ends of
// rows of print, a shadow's ramp or a join across where a shadow crosses a side step here and there.
bool cleanerSides(const LineTable& table, SideShares& challenger, SideShares& held)
{
    return cleanerShares(sharesOfOwnSides(table, held, challenger.candidate()),
                         [&] { return sharesOfOwnSides(table, challenger, held.candidate()); });
}

// The best scoring of the judged candidates that scores within kCloseContender of `best`, holds at
// least as much and has cleaner sides (cleanerSides), and is not rejected last; `best` when none is.
// On the small picture rows of print blur into blocks whose ends make edges as strong as a page's
// sides, and which of two close outlines scores more changes with the reduction; the full picture
// is the same at every reduction.
const Candidate* cleanerContender(const LineTable& table, const std::vector<Candidate>& candidates, size_t judged,
                                  const Candidate* best, const cv::Mat& smooth, const OutlineCheck& rejects,
                                  const SideStepShare& stepShare)
{
    if (!stepShare)
        return best;
    const double bestArea = area(best->corners);
    std::vector<const Candidate*> close;
    for (size_t i = 0; i < judged; ++i) {
        const Candidate& c = candidates[i];
        if (&c != best && c.score >= kCloseContender * best->score && area(c.corners) >= bestArea)
            close.push_back(&c);
    }
    std::sort(close.begin(), close.end(), [](const Candidate* x, const Candidate* y) { return x->score > y->score; });
    SideShares bestShares(*best, best->paper, stepShare);
    for (const Candidate* c : close) {
        SideShares own(*c, c->paper, stepShare);
        if (cleanerSides(table, own, bestShares) && !rejectedLast(table, *c, smooth, rejects))
            return c;
    }
    return best;
}

// The outline the search settles on from a best candidate: taken in to where its sides end, out to
// the outermost paper round it and over bands printed across its ends.
struct Settled {
    Candidate outline;
    const Candidate* inner = nullptr; // the candidate before any step outwards
    bool overBand = false; // the last step outwards crossed a band
    std::array<bool, 4> held{}; // sides not to be polished
    std::array<bool, 4> overBandSides{};
};

// The sides of `inner`'s outline moved out over a band to make `outer`: those on lines of their own.
std::array<bool, 4> sidesOverBand(const Candidate& outer, const Candidate& inner)
{
    std::array<bool, 4> moved{};
    for (size_t s = 0; s < 4; ++s)
        moved[s] = std::find(inner.lines.begin(), inner.lines.end(), outer.lines[s]) == inner.lines.end();
    return moved;
}

// Flags of the sides of quad `q` carried over to the same sides of `ordered` (its corners in
// another order): side i runs from corner i to corner i + 1 of either.
std::array<bool, 4> sidesAsOrdered(const Quad& q, const Quad& ordered, const std::array<bool, 4>& flags)
{
    auto indexIn = [&](cv::Point2f p) { return size_t(std::find(q.begin(), q.end(), p) - q.begin()) % 4; };
    std::array<bool, 4> out{};
    for (size_t s = 0; s < 4; ++s) {
        const size_t from = indexIn(ordered[s]), to = indexIn(ordered[(s + 1) % 4]);
        out[s] = flags[to == (from + 1) % 4 ? from : to];
    }
    return out;
}

// Orders four points as seen: top-left, top-right, bottom-right, bottom-left.
Quad orderedCorners(const std::array<cv::Point2f, 4>& pts)
{
    cv::Point2f c(0, 0);
    for (const auto& p : pts)
        c += p;
    c *= 0.25f;
    std::array<cv::Point2f, 4> sorted = pts;
    std::sort(sorted.begin(), sorted.end(), [&](const cv::Point2f& a, const cv::Point2f& b) {
        return std::atan2(a.y - c.y, a.x - c.x) < std::atan2(b.y - c.y, b.x - c.x);
    });
    // Sorted clockwise as seen (the angle grows clockwise with y down); start at the top-left one.
    int start = 0;
    for (int i = 1; i < 4; ++i)
        if (sorted[i].x + sorted[i].y < sorted[start].x + sorted[start].y)
            start = i;
    Quad q;
    for (int i = 0; i < 4; ++i)
        q[i] = sorted[(start + i) % 4];
    return q;
}

Settled settledOutline(const LineTable& table, const std::vector<Candidate>& candidates, size_t judged, const Candidate* best,
                       const cv::Mat& smooth, const OutlineCheck& rejects)
{
    // An edge beyond the page's end that the page's sides are taken on to can outscore that end.
    if (const Candidate* end = endWhereSidesEnd(table, candidates, judged, best, smooth);
        end != best && !rejectedLast(table, *end, smooth, rejects))
        best = end;
    bool overBand = false;
    const Candidate* inner = best;
    best = outermostPaper(table, candidates, judged, inner, smooth, overBand);
    if (best != inner && rejectedLast(table, *best, smooth, rejects)) {
        best = inner;
        overBand = false;
    }
    std::array<bool, 4> held = table.sidesOnFrame(*best);
    std::array<bool, 4> overBandSides = overBand ? sidesOverBand(*best, *inner) : std::array<bool, 4>{};
    const std::optional<Candidate> overBands = acrossBandsAtEnds(table, *best, smooth, held);
    if (overBands) {
        best = &*overBands;
        for (size_t s = 0; s < 4; ++s)
            overBandSides[s] = overBandSides[s] || (held[s] && !table.line(best->lines[s]).border);
    }
    return Settled{*best, inner, overBand, held, overBandSides};
}

// The outline settled on, its sides polished, as the search gives it.
PageOutline placedOutline(const LineTable& table, const Settled& settled, const SideEvidence& evidence)
{
    // Polishing moves each side to edges with paper just inside: beyond a band printed up to the
    // paper's end, that is the band's inner edge. The full picture places those sides; sides moved
    // out over a band here are held where they are.
    PageOutline outline;
    const Quad placed = settled.overBand ? settled.outline.corners : polishSides(settled.outline.corners, settled.held, evidence);
    outline.quad = orderedCorners(placed);
    outline.sideOverBand = sidesAsOrdered(placed, outline.quad, settled.overBandSides);
    // The paper's colour as seen inside the outline judged best, before any step outwards: an outline
    // moved out over a band has the band just inside it.
    outline.paper = settled.inner->paper;
    // Which sides of the ordered quad lie on the frame's sides.
    for (int s = 0; s < 4; ++s) {
        const cv::Point2f mid = (outline.quad[size_t(s)] + outline.quad[size_t((s + 1) % 4)]) * 0.5f;
        for (int k = table.firstBorder(); k < table.size(); ++k) {
            const Line& l = table.line(k);
            if (std::abs(l.n.dot(mid) - l.rho) < 1.0f && std::abs(l.n.dot(outline.quad[size_t(s)]) - l.rho) < 1.0f)
                outline.sideOnBorder[size_t(s)] = true;
        }
    }
    return outline;
}

} // namespace

std::optional<PageOutline> searchPageOutline(const cv::Mat& input, const OutlineCheck& rejects, const SideStepShare& stepShare,
                                             std::optional<PageOutline>* alternative)
{
    const int w = input.cols, h = input.rows;
    if (w < 16 || h < 16)
        return std::nullopt;
    cv::Mat bgr;
    gaussianBlur3x3(input, bgr);
    cv::Mat dx, dy, edges;
    colourGradient(bgr, dx, dy);
    edgeMap(bgr, dx, dy, edges);

    const int minVotes = std::max(12, std::min(w, h) / 8);
    std::vector<Line> found = findLines(edges, dx, dy, minVotes);
    for (auto& l : found)
        measureSupport(l, edges, dx, dy);
    addPrintMargins(found, input, edges, dx, dy, minVotes);
    const std::vector<Line> ends = stripEndLines(found, edges, dx, dy, minVotes, float(kMinAreaShare * w * h));
    found.insert(found.end(), ends.begin(), ends.end());
    const std::vector<Line> joins = sideEndLines(found, edges, dx, dy, 2 * minVotes, float(kMinAreaShare * w * h));
    found.insert(found.end(), joins.begin(), joins.end());
    const LineTable table(std::move(found), w, h);

    std::vector<Candidate> candidates = edgeCandidates(table, w, h);
    // What lies along and inside the candidates is read from a smoothed copy.
    cv::Mat smooth;
    boxBlur3x3(bgr, smooth);
    size_t judged = judgeNext(table, candidates, 0, smooth, false);
    // A piece of a repeating pattern, or an outline the caller's check rejects, can look like a page
    // by all of the above. That is asked last, and only of the best, in turn, and of the outline
    // found round it.
    const Candidate* best = bestNotRejected(table, candidates, judged, smooth, rejects);
    // A surface's pattern (planks, stripes) makes many long quads that outscore a page on edges and
    // are all turned down: the page lies among the next ones, whose sides stop at its corners where
    // the pattern's run on.
    for (int batch = 1; !best && batch < kJudgedBatches && judged < candidates.size(); ++batch) {
        judged = judgeNext(table, candidates, judged, smooth, true);
        best = bestNotRejected(table, candidates, judged, smooth, rejects);
    }
    if (!best)
        return std::nullopt;
    const Settled settled = settledOutline(table, candidates, judged, best, smooth, rejects);
    // A close contender with cleaner sides is settled too; when its settled outline still has the
    // cleaner sides, the caller judges the two again on the full picture.
    if (alternative) {
        if (const Candidate* contender = cleanerContender(table, candidates, judged, best, smooth, rejects, stepShare);
            contender != best) {
            const Settled other = settledOutline(table, candidates, judged, contender, smooth, rejects);
            SideShares challenger(other.outline, other.inner->paper, stepShare);
            SideShares held(settled.outline, settled.inner->paper, stepShare);
            if (cleanerSides(table, challenger, held))
                *alternative = placedOutline(table, other, SideEvidence{edges, dx, dy, smooth, other.outline.paper});
        }
    }
    return placedOutline(table, settled, SideEvidence{edges, dx, dy, smooth, settled.outline.paper});
}

} // namespace plat::vision_detail
