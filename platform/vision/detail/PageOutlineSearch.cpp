#include "platform/vision/detail/PageOutlineSearch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "platform/vision/detail/ImageMat.h"
#include "platform/vision/detail/OutermostPaper.h"
#include "platform/vision/detail/OutlineAppearance.h"
#include "platform/vision/detail/OutlineCandidates.h"
#include "platform/vision/detail/OutlineLines.h"
#include "platform/vision/detail/OutlinePolish.h"
#include "platform/vision/detail/PatternRunsOn.h"
#include "platform/vision/detail/PrintMargins.h"
#include "platform/vision/detail/SideEnds.h"
#include "platform/vision/detail/SmallBlurs.h"
#include "platform/vision/detail/StripEnds.h"

namespace plat::vision_detail {

namespace {

constexpr double kMinAreaShare = 0.06; // of the frame
constexpr double kMaxAreaShare = 0.97;
constexpr int kJudged = 100; // candidates judged by appearance at a time
constexpr int kJudgedBatches = 3; // at most, while every one judged is turned down
constexpr int kMinClearSides = 2; // sides on clear edges (the others may be on faint ones)
// The least share of each of its four sides on edges of a page that stands out on none clearly.
constexpr float kFaintOutlineSupport = 0.85f;
// The least share of the whole outline on steps up towards the inside of a page that stands out on
// none of its sides clearly and not on all of them nearly all along.
constexpr float kFaintOutlineShare = 0.8f;
// The weight of steps down towards the inside in a side's support (see edgeCandidate).
constexpr float kDarkerPaperWeight = 0.5f;
// The weight of the edge score of a candidate whose sides stop short of the frame's edge where it
// takes a side on the frame (see reachesFrame): a page of its own only if nothing better is found.
constexpr double kCutOffShort = 0.5;

// The quad's corner angles all lie in a range a photographed page can have (about 53..127 degrees).
bool plausibleAngles(const std::array<cv::Point2f, 4>& q)
{
    for (int i = 0; i < 4; ++i) {
        const cv::Point2f a = q[(i + 3) % 4] - q[i];
        const cv::Point2f b = q[(i + 1) % 4] - q[i];
        const float na = std::hypot(a.x, a.y), nb = std::hypot(b.x, b.y);
        if (na < 1e-3f || nb < 1e-3f || std::abs(a.dot(b) / (na * nb)) > 0.6f)
            return false;
    }
    return true;
}

// Whether each side of the candidate that meets a side on the frame's edge lies on edges right up
// to the frame: a page running out of the picture does, while the sides of a page whose far side
// was missed, taken on to the frame's edge instead, end at that far side.
bool reachesFrame(const LineTable& table, const Candidate& cand)
{
    constexpr float kEndStretch = 0.15f; // of the side's length
    for (int s = 0; s < 4; ++s) {
        if (!table.line(cand.lines[size_t(s)]).border)
            continue;
        // Side s − 1 ends at corner s on the frame; side s + 1 starts at corner s + 1 there.
        for (const auto& [side, frameCorner] : {std::pair{(s + 3) % 4, s}, std::pair{(s + 1) % 4, (s + 1) % 4}}) {
            const Line& l = table.line(cand.lines[size_t(side)]);
            if (l.border)
                continue;
            const float atFrame = cand.corners[size_t(frameCorner)].dot(l.d);
            const int otherCorner = frameCorner == side ? (side + 1) % 4 : side;
            const float atOther = cand.corners[size_t(otherCorner)].dot(l.d);
            const float stretch = kEndStretch * std::abs(atOther - atFrame);
            const float inwards = atOther > atFrame ? 1.0f : -1.0f;
            const float t1 = std::min(atFrame, atFrame + inwards * stretch), t2 = std::max(atFrame, atFrame + inwards * stretch);
            if (eitherWaySupport(l, t1, t2) < kMinSideSupport * stretch)
                return false;
        }
    }
    return true;
}

// Where side s of the candidate lies along its line: t1 < t2.
std::pair<float, float> sideSpan(const Candidate& cand, const Line& l, int s)
{
    const float t1 = cand.corners[size_t(s)].dot(l.d), t2 = cand.corners[size_t((s + 1) % 4)].dot(l.d);
    return {std::min(t1, t2), std::max(t1, t2)};
}

// Whether the line's edges, of either way up, stop at both ends of the side from t1 to t2 (beyond
// the frame's edge counts as stopping): a slip's side does, the border of a stripe of the surface
// goes on.
bool stopsAtBothEnds(const Line& l, float t1, float t2)
{
    const float out = 0.15f * (t2 - t1), near = 0.02f * (t2 - t1);
    return eitherWaySupport(l, t1 - out, t1 - near) < 0.35f * out && eitherWaySupport(l, t2 + near, t2 + out) < 0.35f * out;
}

// The weight of each side's steps down towards the inside in its support. Half (kDarkerPaperWeight)
// but along a long side of a narrow strip seen whole whose other long side is a side by its steps
// up towards the inside alone, both stopping at the corners: a slip lying across a table lit
// unevenly is lighter than the table along one long side and darker along the other, and the dark
// side's steps are its edge all along.
std::array<float, 4> darkerPaperWeights(const LineTable& table, const Candidate& cand, cv::Point2f centre, float width,
                                        float height)
{
    constexpr float kNarrow = 0.5f; // the strip's width, at most, as a share of its length
    std::array<float, 4> weights{kDarkerPaperWeight, kDarkerPaperWeight, kDarkerPaperWeight, kDarkerPaperWeight};
    if (std::min(width, height) > kNarrow * std::max(width, height))
        return weights;
    for (const int line : cand.lines)
        if (table.line(line).border)
            return weights;
    // Sides 1 and 3 join corners 1, 2 and 3, 0: the long ones where `height` is the longer.
    const int firstLong = height > width ? 1 : 0;
    for (const int s : {firstLong, firstLong + 2}) {
        const int o = (s + 2) % 4;
        const Line& dark = table.line(cand.lines[size_t(s)]);
        const Line& other = table.line(cand.lines[size_t(o)]);
        if (other.join)
            continue;
        const auto [t1, t2] = sideSpan(cand, other, o);
        const float inset = 0.04f * (t2 - t1);
        const bool insideTowardsNormal = other.n.dot(centre) > other.rho;
        const auto [d1, d2] = sideSpan(cand, dark, s);
        if (other.stepSupport(t1 + inset, t2 - inset, insideTowardsNormal) >= kMinSideSupport * (t2 - t1 - 2 * inset) &&
            stopsAtBothEnds(other, t1, t2) && stopsAtBothEnds(dark, d1, d2))
            weights[size_t(s)] = 1.0f;
    }
    return weights;
}

// What one side of a candidate, on line l from t1 to t2 > t1 along it, adds to the candidate's
// tests and edge score (see edgeCandidate), with its steps down towards the inside weighed by
// `darkerPaperWeight`.
struct SideTerms {
    bool fails = false; // too little of it on edges for a side
    bool clear = false; // on clear edges
    bool whole = false; // on edges nearly all along
    bool runsOn = false; // the same step goes on beyond both of its ends
    float up = 0; // on steps up towards the inside
    float span = 0;
    float gain = 0; // on edges, less the length off them
    float beyond = 0; // on edges beyond its ends
};

SideTerms sideTerms(const Line& l, float t1, float t2, bool insideTowardsNormal, float darkerPaperWeight)
{
    SideTerms side;
    const float length = t2 - t1;
    const float inset = 0.04f * length;
    // Paper is mostly lighter than what it lies on: steps up towards the inside count in full.
    // On a light table a stretch of a side may step down instead (the table lit more brightly
    // there); those steps count at half weight, so that a side stepping the other way all
    // along must lie on edges nearly everywhere to count. A join counts either way up already.
    const float on = l.stepSupport(t1 + inset, t2 - inset, insideTowardsNormal) +
        (l.join ? 0.0f : darkerPaperWeight * l.stepSupport(t1 + inset, t2 - inset, !insideTowardsNormal));
    const float span = length - 2 * inset;
    // Where rules or lines of print meet the side, its own edge is lost in theirs: those
    // stretches are not held against it, as long as it is broken only briefly.
    if (on < minSupport(l) * span &&
        (on + l.crossedLength(t1 + inset, t2 - inset) < minSupport(l) * span || !brokenOnlyBriefly(l, t1 + inset, t2 - inset))) {
        side.fails = true;
        return side;
    }
    side.clear = !l.weak && !l.join && l.clearSupport(t1 + inset, t2 - inset) >= kMinSideSupport * span;
    // A join lying on its own steps up towards the inside nearly all along is as whole a side
    // as a line of its own: the parallel lines of print beside a page's end can take up the
    // room for lines of that direction before the end gets in.
    side.whole = !l.weak && on >= kFaintOutlineSupport * span &&
        (!l.join || l.ownStepSupport(t1 + inset, t2 - inset, insideTowardsNormal) >= kFaintOutlineSupport * span);
    // A join's steps count either way up: none of them is taken for a step up here.
    side.up = l.join ? 0.0f : l.stepSupport(t1 + inset, t2 - inset, insideTowardsNormal);
    side.span = span;
    side.gain = on - (span - on);
    // A page's side ends at its corners; a line that runs on beyond both ends with the same
    // step is a pattern of the surface (stripes, planks, a table's rules). The grain of a
    // table lying nearly along a page's side lends it edges of either step, not this one.
    const float reachOut = 0.15f * length;
    side.beyond = l.support(t1 - reachOut, t1 - 0.5f * inset) + l.support(t2 + 0.5f * inset, t2 + reachOut);
    const float farOut = 0.4f * length;
    side.runsOn = l.stepSupport(t1 - farOut, t1 - inset, insideTowardsNormal) > 0.35f * farOut &&
        l.stepSupport(t2 + inset, t2 + farOut, insideTowardsNormal) > 0.35f * farOut;
    return side;
}

// The sides on the lines crossing both of a pair (a, b), between the two, for either way the inside
// lies, with steps down towards the inside at kDarkerPaperWeight: the enumeration makes many quads
// with the same pair and the same line across it. Each is worked out when first asked.
class SidesAcross {
public:
    SidesAcross(const LineTable& table, const std::vector<int>& across)
        : table_(table)
        , across_(across)
    {
    }

    // Forgets the sides known, for the pair (a, b) and the lines now across it.
    void reset(int a, int b)
    {
        a_ = a;
        b_ = b;
        known_.assign(2 * across_.size(), 0);
        terms_.resize(2 * across_.size());
    }

    // The side on line across[i].
    const SideTerms& side(size_t i, bool insideTowardsNormal)
    {
        const size_t slot = 2 * i + (insideTowardsNormal ? 1 : 0);
        if (!known_[slot]) {
            const int k = across_[i];
            const Line& l = table_.line(k);
            const float t1 = table_.crossing(a_, k).dot(l.d), t2 = table_.crossing(b_, k).dot(l.d);
            terms_[slot] = sideTerms(l, std::min(t1, t2), std::max(t1, t2), insideTowardsNormal, kDarkerPaperWeight);
            known_[slot] = 1;
        }
        return terms_[slot];
    }

private:
    const LineTable& table_;
    const std::vector<int>& across_;
    int a_ = 0, b_ = 0;
    std::vector<char> known_;
    std::vector<SideTerms> terms_;
};

// The sides on the first line of the pairs, a, between two lines c < e across it, for either way
// the inside lies, with steps down towards the inside at kDarkerPaperWeight: the same two lines
// cross a and each of the lines parallel to it. Each is worked out when first asked for a.
class SidesAlong {
public:
    explicit SidesAlong(const LineTable& table)
        : table_(table)
        , n_(size_t(table.size()))
        , asked_(2 * n_ * n_)
    {
    }

    // Forgets the sides known, for the pairs with line a first.
    void reset(int a)
    {
        a_ = a;
        terms_.clear();
    }

    const SideTerms& side(int c, int e, bool insideTowardsNormal)
    {
        Asked& asked = asked_[2 * (size_t(c) * n_ + size_t(e)) + (insideTowardsNormal ? 1 : 0)];
        if (asked.by != a_) {
            const Line& l = table_.line(a_);
            const float t1 = table_.crossing(a_, c).dot(l.d), t2 = table_.crossing(a_, e).dot(l.d);
            asked = {a_, int(terms_.size())};
            terms_.push_back(sideTerms(l, std::min(t1, t2), std::max(t1, t2), insideTowardsNormal, kDarkerPaperWeight));
        }
        return terms_[size_t(asked.slot)];
    }

private:
    struct Asked {
        int by = -1; // the line a the side was worked out for
        int slot = 0;
    };
    const LineTable& table_;
    size_t n_;
    int a_ = 0;
    std::vector<Asked> asked_;
    std::vector<SideTerms> terms_;
};

// The quad on lines a and b (roughly parallel) and c = across[ci] and e = across[ei] (crossing
// both), scored by its edges; nothing when it cannot be a page's outline in a w × h picture.
std::optional<Candidate> edgeCandidate(const LineTable& table, int a, int b, const std::vector<int>& across, size_t ci, size_t ei,
                                       SidesAcross& sidesAcross, SidesAlong& sidesAlong, int w, int h)
{
    const int c = across[ci], e = across[ei];
    Candidate cand;
    cand.corners = {table.crossing(a, c), table.crossing(a, e), table.crossing(b, e), table.crossing(b, c)};
    cand.lines = {a, e, b, c};
    const float margin = 0.1f * float(std::max(w, h));
    for (const auto& pt : cand.corners)
        if (pt.x < -margin || pt.y < -margin || pt.x > float(w - 1) + margin || pt.y > float(h - 1) + margin)
            return std::nullopt;
    // The cheaper test first: most quads fail one of these two.
    const double frameArea = double(w) * h;
    const double quadArea = area(cand.corners);
    if (quadArea < kMinAreaShare * frameArea || quadArea > kMaxAreaShare * frameArea)
        return std::nullopt;
    // Not a strip: the shorter pair of sides is at least a fifth of the longer one.
    const float width = float(std::min(cv::norm(cand.corners[0] - cand.corners[1]), cv::norm(cand.corners[2] - cand.corners[3])));
    const float height = float(
        std::min(cv::norm(cand.corners[1] - cand.corners[2]), cv::norm(cand.corners[3] - cand.corners[0])));
    if (std::min(width, height) < 0.2f * std::max(width, height))
        return std::nullopt;

    const cv::Point2f centre = centreOf(cand.corners);
    const std::array<float, 4> darkerPaperWeight = darkerPaperWeights(table, cand, centre, width, height);
    // Sides 1 and 3 (on e and c, between a and b) first: they are known from earlier quads.
    std::array<SideTerms, 4> sides;
    for (const int s : {1, 3, 0, 2}) {
        const Line& l = table.line(cand.lines[size_t(s)]);
        if (l.border)
            continue;
        const bool insideTowardsNormal = l.n.dot(centre) > l.rho;
        if (s % 2 == 1 && darkerPaperWeight[size_t(s)] == kDarkerPaperWeight) {
            sides[size_t(s)] = sidesAcross.side(s == 1 ? ei : ci, insideTowardsNormal);
        } else if (s == 0 && darkerPaperWeight[0] == kDarkerPaperWeight) {
            sides[0] = sidesAlong.side(c, e, insideTowardsNormal);
        } else {
            const auto [t1, t2] = sideSpan(cand, l, s);
            sides[size_t(s)] = sideTerms(l, t1, t2, insideTowardsNormal, darkerPaperWeight[size_t(s)]);
        }
        if (sides[size_t(s)].fails)
            return std::nullopt;
    }
    double score = 0;
    int runsOn = 0, realSides = 0, clearSides = 0, wholeSides = 0;
    float upAll = 0, spanAll = 0; // the steps up towards the inside along the sides, and their length
    for (int s = 0; s < 4; ++s) {
        if (table.line(cand.lines[size_t(s)]).border)
            continue;
        const SideTerms& side = sides[size_t(s)];
        ++realSides;
        clearSides += side.clear ? 1 : 0;
        wholeSides += side.whole ? 1 : 0;
        upAll += side.up;
        spanAll += side.span;
        score += side.gain;
        score -= side.beyond;
        runsOn += side.runsOn ? 1 : 0;
    }
    // Faint edges may make up a side that hardly stands out from a table of the paper's
    // brightness, but a page stands out clearly on at least two sides, or else has all four and
    // lies on edges nearly all along each, or lies on steps up towards its inside for most of its
    // outline: a grey page on a grey table lit unevenly, which it matches in brightness for a
    // stretch of a side or two, is lighter than the table everywhere else round it.
    if (clearSides < std::min(realSides, kMinClearSides) && wholeSides < 4 &&
        (realSides < 4 || upAll < kFaintOutlineShare * spanAll))
        return std::nullopt;
    if (score <= 0 || runsOn >= 2)
        return std::nullopt;
    // The shape last: it takes the most work and hardly ever fails once the sides lie on edges.
    const cv::Point2d corners[4] = {cand.corners[0], cand.corners[1], cand.corners[2], cand.corners[3]};
    if (!isConvexQuad(corners) || !plausibleAngles(cand.corners))
        return std::nullopt;
    cand.edgeScore = reachesFrame(table, cand) ? score : kCutOffShort * score;
    return cand;
}

// For each line, the lines crossing it at a corner's angle (60 degrees or more), as bits: the
// candidates' enumeration asks for the lines crossing both of a pair many times over.
class CrossingSets {
public:
    explicit CrossingSets(const LineTable& table)
        : words_((table.size() + 63) / 64)
        , bits_(size_t(table.size()) * size_t(words_), 0)
    {
        for (int i = 0; i < table.size(); ++i)
            for (int k = 0; k < table.size(); ++k)
                if (table.cosAngle(i, k) <= 0.5f && table.crosses(i, k))
                    bits_[size_t(i * words_ + k / 64)] |= std::uint64_t(1) << (k % 64);
    }

    // Calls f(k), k rising, for each line k > a other than b that crosses both a and b so.
    template <typename F>
    void forEachCrossingBoth(int a, int b, F f) const
    {
        for (int word = (a + 1) / 64; word < words_; ++word) {
            std::uint64_t both = bits_[size_t(a * words_ + word)] & bits_[size_t(b * words_ + word)];
            if (word == (a + 1) / 64)
                both &= ~std::uint64_t(0) << ((a + 1) % 64);
            if (word == b / 64)
                both &= ~(std::uint64_t(1) << (b % 64));
            for (; both != 0; both &= both - 1)
                f(word * 64 + std::countr_zero(both));
        }
    }

private:
    int words_;
    std::vector<std::uint64_t> bits_;
};

// Every quad from two roughly parallel pairs of lines whose sides lie on edges, each made once:
// from the pair of opposite sides that holds its lowest line index, (a, b), and two lines c, e
// crossing both that are joined by edges between them.
std::vector<Candidate> edgeCandidates(const LineTable& table, int w, int h)
{
    const int n = table.size();
    const CrossingSets crossingAt(table);
    std::vector<Candidate> candidates;
    std::vector<int> crossingBoth;
    SidesAcross sidesAcross(table, crossingBoth);
    SidesAlong sidesAlong(table);
    for (int a = 0; a < n; ++a) {
        sidesAlong.reset(a);
        for (int b = a + 1; b < n; ++b) {
            if (table.cosAngle(a, b) <= kParallelPair || (table.line(a).border && table.line(b).border))
                continue;
            crossingBoth.clear();
            crossingAt.forEachCrossingBoth(a, b, [&](int k) {
                if (table.connects(k, a, b))
                    crossingBoth.push_back(k);
            });
            sidesAcross.reset(a, b);
            // A quad takes at most one side on the frame's edge. An end found between a strip's
            // sides, or a side through where two facing sides stop, closes it only with its other
            // end seen: a strip running out of the picture is as likely a stripe or a glare. Nor
            // does a side too faint to be a line of its own close a page that runs out of the
            // picture: a faint stripe of the surface, or a shadow's, is likelier. What a and b
            // and then c add to this is counted once for all the quads made with them.
            const int abBorders = table.onFrame(a) + table.onFrame(b);
            const bool abClosedOnly = table.closesOnlyInside(a) || table.closesOnlyInside(b);
            for (size_t ci = 0; ci < crossingBoth.size(); ++ci) {
                const int c = crossingBoth[ci];
                const int abcBorders = abBorders + table.onFrame(c);
                if (abcBorders > 1)
                    continue;
                const bool abcClosedOnly = abClosedOnly || table.closesOnlyInside(c);
                for (size_t ei = ci + 1; ei < crossingBoth.size(); ++ei) {
                    const int e = crossingBoth[ei];
                    const int borders = abcBorders + table.onFrame(e);
                    if (borders > 1 || (borders > 0 && (abcClosedOnly || table.closesOnlyInside(e))))
                        continue;
                    // Lines a and b must be joined by edges between c and e too.
                    if (table.cosAngle(c, e) <= kParallelPair || !table.connects(a, c, e) || !table.connects(b, c, e))
                        continue;
                    if (auto cand = edgeCandidate(table, a, b, crossingBoth, ci, ei, sidesAcross, sidesAlong, w, h))
                        candidates.push_back(*cand);
                }
            }
        }
    }
    return candidates;
}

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

// Whether at least two sides of the candidate lie on edges nearly all along and stop at both of
// their corners (see stopsAtBothEnds): a page lying along a pattern's lines (planks, stripes) has
// the sides along them run on, but its other sides are whole edges ending at its corners, while the
// sides of a piece of a checked pattern run on along its stripes or cross them on scattered edges.
bool sidesStop(const LineTable& table, const Candidate& cand)
{
    int stopping = 0;
    for (int s = 0; s < 4; ++s) {
        const Line& l = table.line(cand.lines[size_t(s)]);
        if (l.border)
            continue;
        const auto [t1, t2] = sideSpan(cand, l, s);
        const float inset = 0.04f * (t2 - t1);
        stopping += stopsAtBothEnds(l, t1, t2) &&
                eitherWaySupport(l, t1 + inset, t2 - inset) >= kFaintOutlineSupport * (t2 - t1 - 2 * inset)
            ? 1
            : 0;
    }
    return stopping >= 2;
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

} // namespace

std::optional<PageOutline> searchPageOutline(const cv::Mat& input, const OutlineCheck& rejects)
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

    // Polishing moves each side to edges with paper just inside: beyond a band printed up to the
    // paper's end, that is the band's inner edge. The full picture places those sides; sides moved
    // out over a band here are held where they are.
    PageOutline outline;
    const Quad placed = overBand ? best->corners
                                 : polishSides(best->corners, held, SideEvidence{edges, dx, dy, smooth, best->paper});
    outline.quad = orderedCorners(placed);
    outline.sideOverBand = sidesAsOrdered(placed, outline.quad, overBandSides);
    // The paper's colour as seen inside the outline judged best, before any step outwards: an outline
    // moved out over a band has the band just inside it.
    outline.paper = inner->paper;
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

} // namespace plat::vision_detail
