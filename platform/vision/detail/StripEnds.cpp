#include "platform/vision/detail/StripEnds.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace plat::vision_detail {

namespace {

constexpr float kFacing = 0.97f; // least |cos| between the normals of two facing sides (about 14 degrees)
constexpr int kMaxStrips = 4; // the strongest pairs of facing sides searched
constexpr int kReach = 30; // degrees an end may turn from square to its sides
constexpr int kSpread = 5; // degrees either side of its gradient an edge pixel votes for
constexpr float kEndZone = 0.2f; // of the strip's length, either side of where its sides' steps stop
constexpr int kPerEnd = 3; // lines kept at each end: the scoring picks among them
constexpr float kClear = 1.5f; // pixels inside the sides where the band's edges start

// Where the line's rising steps (brighter towards its normal) lie along it, leaving out a
// twentieth of them at either end (specks of other edges the line passes).
struct Run {
    float lo = 0, hi = 0;
    int count = 0;
};

bool risingRun(const Line& l, Run& run)
{
    if (l.border || l.rising.empty() || l.rising.back() == 0)
        return false;
    const int total = l.rising.back();
    const int skip = total / 20;
    // rising[k] counts the steps before step k.
    const auto first = std::upper_bound(l.rising.begin(), l.rising.end(), skip) - l.rising.begin();
    const auto last = std::lower_bound(l.rising.begin(), l.rising.end(), total - skip) - l.rising.begin();
    run = {float(l.t0 + int(first) - 1), float(l.t0 + int(last) - 1), total};
    return true;
}

// Two facing sides: a and b, the band between them `width` wide, their steps from lo to hi along a.
// Where b steps up away from a (`bTurned`: the paper darker than the surface beyond that side), b
// is taken turned round, facing a.
struct Strip {
    int a = 0, b = 0;
    bool bTurned = false;
    float width = 0, lo = 0, hi = 0;
    int strength = 0;
};

// The line turned round: the same points, its normal (and so its direction along) the other way.
// Only where it lies: positions along it change sign, and its support is left out.
Line turned(const Line& l)
{
    Line t = makeLine(-l.rho, std::atan2(-l.n.y, -l.n.x));
    t.weak = l.weak;
    return t;
}

// Side b of the strip, facing a.
Line sideB(const std::vector<Line>& lines, const Strip& strip)
{
    const Line& b = lines[size_t(strip.b)];
    return strip.bTurned ? turned(b) : b;
}

// Whether a line parallel to a and b runs between them along most of lo..hi (positions along a):
// the band is a stretch of a pattern (a check, planks), not a strip of paper.
bool lineWithin(const std::vector<Line>& lines, const Line& a, const Line& b, float lo, float hi)
{
    const cv::Point2f mid = a.at(0.5f * (lo + hi));
    const float width = b.n.dot(mid) - b.rho;
    const Line across = makeLine(a.d.dot(mid), std::atan2(a.d.y, a.d.x));
    for (const Line& k : lines) {
        if (&k == &a || &k == &b || std::abs(k.n.dot(a.n)) < kFacing)
            continue;
        cv::Point2f onK;
        if (!intersect(across, k, onK))
            continue;
        // A side found twice (it bows, or a shadow runs along it) lies close to it.
        const float fromA = a.n.dot(onK) - a.rho, fromB = b.n.dot(onK) - b.rho;
        if (fromA < 2 || fromB < 2 || fromA < 0.3f * width || fromB < 0.3f * width)
            continue;
        float t1 = k.d.dot(a.at(lo)), t2 = k.d.dot(a.at(hi));
        if (t1 > t2)
            std::swap(t1, t2);
        if (k.support(t1, t2) >= 0.5f * (t2 - t1))
            return true;
    }
    return false;
}

// Pairs of long lines, roughly parallel, each stepping up towards the other and both along the
// same stretch, longer than the band between them is wide, the band at least `minArea` large:
// the strongest few.
std::vector<Strip> facingSides(const std::vector<Line>& lines, int minLength, float minArea)
{
    std::vector<Run> runs(lines.size());
    std::vector<char> long_(lines.size(), 0);
    for (size_t i = 0; i < lines.size(); ++i)
        long_[i] = risingRun(lines[i], runs[i]) && runs[i].count >= minLength &&
            float(runs[i].count) >= 0.5f * (runs[i].hi - runs[i].lo);
    // The long lines turned round, for the pairs that take one so (below).
    std::vector<Line> turnedLines(lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        if (long_[i])
            turnedLines[i] = turned(lines[i]);
    std::vector<Strip> strips;
    auto tryPair = [&](size_t i, size_t j, bool bTurned) {
        const Line& a = lines[i];
        const Line& b = bTurned ? turnedLines[j] : lines[j];
        // Positions along a turned line change sign.
        const float bLo = bTurned ? -runs[j].hi : runs[j].lo, bHi = bTurned ? -runs[j].lo : runs[j].hi;
        const auto f = facingAcross(a, runs[i].lo, runs[i].hi, b, bLo, bHi);
        if (!f)
            return;
        const float b1 = f->bLo, b2 = f->bHi;
        const float overlap = std::min(runs[i].hi, b2) - std::max(runs[i].lo, b1);
        const float width = 0.5f * (f->widthA + f->widthB);
        if (overlap < 0.6f * std::max(runs[i].hi - runs[i].lo, b2 - b1) || overlap < 1.5f * width ||
            width * (std::max(runs[i].hi, b2) - std::min(runs[i].lo, b1)) < minArea)
            return;
        if (lineWithin(lines, a, b, std::max(runs[i].lo, b1), std::min(runs[i].hi, b2)))
            return;
        strips.push_back({int(i), int(j), bTurned, width, std::min(runs[i].lo, b1), std::max(runs[i].hi, b2),
                          std::min(runs[i].count, runs[j].count)});
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        for (size_t j = i + 1; j < lines.size() && long_[i]; ++j) {
            if (!long_[j])
                continue;
            tryPair(i, j, false);
            // A slip on a surface lighter than it beyond one long side: that side steps up away
            // from the other, the same way as it.
            if (lines[i].n.dot(lines[j].n) >= kFacing) {
                tryPair(i, j, true);
                tryPair(j, i, true);
            }
        }
    }
    // Pairs facing each other first: the paper lighter than the surface on both long sides is
    // the likelier strip.
    std::sort(strips.begin(), strips.end(),
              [](const Strip& x, const Strip& y) { return x.bTurned != y.bTurned ? !x.bTurned : x.strength > y.strength; });
    if (strips.size() > size_t(kMaxStrips))
        strips.resize(size_t(kMaxStrips));
    return strips;
}

struct Vote {
    int bin, rho;
};

// The edge pixels of the band near one end of the strip (`farEnd`: at hi) whose gradient runs
// along the strip, stepping up towards its middle, vote for lines through them within kSpread of
// square to their gradient; the directions are bins of one degree around the strip's own.
std::vector<Vote> endVotes(const Line& a, const Line& b, const Strip& strip, bool farEnd, const cv::Mat& edges, const cv::Mat& dx,
                           const cv::Mat& dy, float psi)
{
    const float length = strip.hi - strip.lo;
    const float at = farEnd ? strip.hi : strip.lo;
    const float from = at - kEndZone * length, to = at + kEndZone * length;
    // The zone's corners: on a, and on b where it crosses the same positions along a.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    const float across = a.d.dot(b.d);
    for (float s : {from, to})
        for (const cv::Point2f& p : {a.at(s), b.at((s - a.d.dot(b.n) * b.rho) / across)}) {
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
    const int left = std::max(0, int(std::floor(x0))), top = std::max(0, int(std::floor(y0)));
    const int right = std::min(edges.cols - 1, int(std::ceil(x1))), bottom = std::min(edges.rows - 1, int(std::ceil(y1)));
    std::array<float, 2 * kReach + 1> cosT, sinT;
    for (int k = -kReach; k <= kReach; ++k) {
        cosT[size_t(k + kReach)] = std::cos(psi + float(k) * float(CV_PI) / 180);
        sinT[size_t(k + kReach)] = std::sin(psi + float(k) * float(CV_PI) / 180);
    }
    std::vector<Vote> votes;
    for (int y = top; y <= bottom; ++y) {
        const uchar* e = edges.ptr<uchar>(y);
        for (int x = left; x <= right; ++x) {
            if (!e[x])
                continue;
            const cv::Point2f p{float(x), float(y)};
            const float s = a.d.dot(p);
            if (s < from || s > to || a.n.dot(p) - a.rho < kClear || b.n.dot(p) - b.rho < kClear)
                continue;
            float delta = std::atan2(float(dy.at<short>(y, x)), float(dx.at<short>(y, x))) - psi;
            delta = std::remainder(delta, 2 * float(CV_PI)) * 180 / float(CV_PI);
            const int centre = int(std::lround(delta));
            for (int k = std::max(-kReach, centre - kSpread); k <= std::min(kReach, centre + kSpread); ++k) {
                const size_t bin = size_t(k + kReach);
                votes.push_back({k + kReach, int(std::lround(p.x * cosT[bin] + p.y * sinT[bin]))});
            }
        }
    }
    return votes;
}

// The strongest lines the votes make, at least `minVotes` strong and not near one of `lines` or
// `ends` already there, appended to `out`.
void endPeaks(const std::vector<Vote>& votes, float psi, int minVotes, const std::vector<Line>& lines,
              const std::vector<Line>& ends, std::vector<Line>& out)
{
    if (votes.empty())
        return;
    const auto [lo, hi] = std::minmax_element(votes.begin(), votes.end(),
                                              [](const Vote& x, const Vote& y) { return x.rho < y.rho; });
    const int rMin = lo->rho - 1, rhos = hi->rho - rMin + 2;
    constexpr int bins = 2 * kReach + 1;
    std::vector<int> acc(size_t(bins * rhos), 0);
    for (const Vote& v : votes)
        ++acc[size_t(v.bin * rhos + v.rho - rMin)];
    struct Peak {
        int votes, bin, r;
    };
    std::vector<Peak> peaks;
    for (int t = 0; t < bins; ++t)
        for (int r = 1; r < rhos - 1; ++r) {
            const int v = acc[size_t(t * rhos + r)];
            bool peak = v >= minVotes;
            for (int dt = -1; dt <= 1 && peak; ++dt)
                for (int dr = -1; dr <= 1 && peak; ++dr)
                    if ((dt || dr) && t + dt >= 0 && t + dt < bins && acc[size_t((t + dt) * rhos + r + dr)] > v)
                        peak = false;
            if (peak)
                peaks.push_back({v, t, r + rMin});
        }
    std::sort(peaks.begin(), peaks.end(), [](const Peak& x, const Peak& y) { return x.votes > y.votes; });
    int kept = 0;
    for (const Peak& peak : peaks) {
        const Line l = makeLine(float(peak.r), psi + float(peak.bin - kReach) * float(CV_PI) / 180);
        if (nearAnyOf(l, lines) || nearAnyOf(l, ends) || nearAnyOf(l, out))
            continue;
        out.push_back(l);
        if (++kept >= kPerEnd)
            break;
    }
}

// Whether line l, crossing the strip's sides a and b, stops at them, as a page's end does (a
// surface's stripe or a table's rule runs on beyond them).
bool stopsAtSides(const Line& l, const Line& a, const Line& b, float width)
{
    cv::Point2f pa, pb;
    if (!intersect(l, a, pa) || !intersect(l, b, pb))
        return false;
    float ta = pa.dot(l.d), tb = pb.dot(l.d);
    if (ta > tb)
        std::swap(ta, tb);
    const float out = std::max(3.0f, 0.5f * width);
    return l.support(ta - out, ta - 1) <= 0.5f * out && l.support(tb + 1, tb + out) <= 0.5f * out;
}

} // namespace

std::vector<Line> stripEndLines(const std::vector<Line>& lines, const cv::Mat& edges, const cv::Mat& dx, const cv::Mat& dy,
                                int minVotes, float minArea)
{
    std::vector<Line> ends;
    for (const Strip& strip : facingSides(lines, 2 * minVotes + minVotes / 2, minArea)) {
        const Line& a = lines[size_t(strip.a)];
        const Line b = sideB(lines, strip);
        // The end's votes are held to what its own length, the band's width, can give: three
        // tenths of it, since along a short end in a shadow, or against a surface near the paper's
        // brightness, the edge pixels' directions scatter their votes over neighbouring lines.
        const int endMin = std::max(6, int(std::lround(0.3f * strip.width)));
        for (bool farEnd : {false, true}) {
            // Paper lies towards the strip's middle: the end steps up that way.
            const cv::Point2f up = farEnd ? -a.d : a.d;
            const float psi = std::atan2(up.y, up.x);
            std::vector<Line> found;
            endPeaks(endVotes(a, b, strip, farEnd, edges, dx, dy, psi), psi, endMin, lines, ends, found);
            for (Line& l : found) {
                measureSupport(l, edges, dx, dy);
                l.stripEnd = true;
                if (stopsAtSides(l, a, b, strip.width))
                    ends.push_back(std::move(l));
            }
        }
    }
    return ends;
}

} // namespace plat::vision_detail
