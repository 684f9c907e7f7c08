#include "platform/vision/detail/EdgeCandidates.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "platform/vision/detail/ImageMat.h"
#include "platform/vision/detail/OutlineAppearance.h"
#include "platform/vision/detail/OutlineLines.h"
#include "platform/vision/detail/SideEnds.h"

namespace plat::vision_detail {

namespace {

constexpr double kMaxAreaShare = 0.97;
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
// The longest the ends of a narrow strip are, as a share of its sides.
constexpr float kNarrowStrip = 0.4f;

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
    // Two lines converging more than a page's opposite sides do are the short ends of a narrow strip,
    // both seen (a receipt at a slant), or no outline's sides at all.
    const bool abEnds = table.cosAngle(a, b) <= kParallelPair, ceEnds = table.cosAngle(c, e) <= kParallelPair;
    if (abEnds || ceEnds) {
        if (abEnds && ceEnds)
            return std::nullopt;
        const int end1 = abEnds ? a : c, end2 = abEnds ? b : e;
        // The ends are sides 0 and 2 (on a and b) or sides 3 and 1 (on c and e).
        const size_t first = abEnds ? 0 : 1;
        const float endLength = float(std::max(cv::norm(cand.corners[first] - cand.corners[(first + 1) % 4]),
                                               cv::norm(cand.corners[first + 2] - cand.corners[(first + 3) % 4])));
        if (table.line(end1).border || table.line(end2).border || endLength >= kNarrowStrip * (abEnds ? height : width))
            return std::nullopt;
    }

    const cv::Point2f centre = centreOf(cand.corners);
    const std::array<float, 4> darkerPaperWeight = darkerPaperWeights(table, cand, centre, width, height);
    // Sides 1 and 3 (on e and c, between a and b) first: they are known from earlier quads. Those
    // known are read where the caches keep them (which none of the look-ups here moves).
    std::array<const SideTerms*, 4> sides{};
    std::array<SideTerms, 4> workedOut;
    for (const int s : {1, 3, 0, 2}) {
        const Line& l = table.line(cand.lines[size_t(s)]);
        if (l.border)
            continue;
        const bool insideTowardsNormal = l.n.dot(centre) > l.rho;
        if (s % 2 == 1 && darkerPaperWeight[size_t(s)] == kDarkerPaperWeight) {
            sides[size_t(s)] = &sidesAcross.side(s == 1 ? ei : ci, insideTowardsNormal);
        } else if (s == 0 && darkerPaperWeight[0] == kDarkerPaperWeight) {
            sides[0] = &sidesAlong.side(c, e, insideTowardsNormal);
        } else {
            const auto [t1, t2] = sideSpan(cand, l, s);
            workedOut[size_t(s)] = sideTerms(l, t1, t2, insideTowardsNormal, darkerPaperWeight[size_t(s)]);
            sides[size_t(s)] = &workedOut[size_t(s)];
        }
        if (sides[size_t(s)]->fails)
            return std::nullopt;
    }
    double score = 0;
    int runsOn = 0, realSides = 0, clearSides = 0, wholeSides = 0;
    float upAll = 0, spanAll = 0; // the steps up towards the inside along the sides, and their length
    for (int s = 0; s < 4; ++s) {
        if (table.line(cand.lines[size_t(s)]).border)
            continue;
        const SideTerms& side = *sides[size_t(s)];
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

} // namespace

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
            const int abPair = table.parallelPair(a, b);
            if (abPair < 0 || (table.line(a).border && table.line(b).border))
                continue;
            crossingBoth.clear();
            crossingAt.forEachCrossingBoth(a, b, [&](int k) {
                if (table.connectsPair(k, abPair, a, b))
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
                    // Lines a and b must be joined by edges between c and e too (c < e: the lines
                    // across rise).
                    const int cePair = table.parallelPair(c, e);
                    if (cePair < 0 || !table.connectsPair(a, cePair, c, e) || !table.connectsPair(b, cePair, c, e))
                        continue;
                    if (auto cand = edgeCandidate(table, a, b, crossingBoth, ci, ei, sidesAcross, sidesAlong, w, h))
                        candidates.push_back(*cand);
                }
            }
        }
    }
    return candidates;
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

} // namespace plat::vision_detail
