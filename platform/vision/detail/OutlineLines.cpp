#include "platform/vision/detail/OutlineLines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <opencv2/imgproc.hpp>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat::vision_detail {

namespace {

constexpr int kMaxLines = 60;
constexpr int kDirectionBins = 30; // of 6 degrees
constexpr int kLinesPerDirection = 14;
constexpr int kMaxWeakTried = 60; // weak peaks whose edges are looked at
constexpr int kMaxWeakLines = 8;
constexpr int kMaxStoppingLines = 4; // lines kept beyond a full direction's cap where they stop inside
// kMaxLines and kLinesPerDirection hold for a picture up to this size (its longer side). A larger one resolves
// more print (a table's rules, lines of text) and more of a surface's pattern as lines of their own,
// and the caps grow with it, so that a page's sides still make the list.
constexpr double kCapsHoldUpTo = 213;

// The range of t for which the line lies inside the w × h picture; false when it misses it.
bool clipToFrame(const Line& l, int w, int h, float& tMin, float& tMax)
{
    tMin = -1e9f;
    tMax = 1e9f;
    const cv::Point2f o = l.n * l.rho;
    const float lo[2] = {0, 0}, hi[2] = {float(w - 1), float(h - 1)};
    const float origin[2] = {o.x, o.y}, dir[2] = {l.d.x, l.d.y};
    for (int k = 0; k < 2; ++k) {
        if (std::abs(dir[k]) < 1e-6f) {
            if (origin[k] < lo[k] || origin[k] > hi[k])
                return false;
            continue;
        }
        float a = (lo[k] - origin[k]) / dir[k], b = (hi[k] - origin[k]) / dir[k];
        if (a > b)
            std::swap(a, b);
        tMin = std::max(tMin, a);
        tMax = std::min(tMax, b);
    }
    return tMax - tMin >= 2;
}

// How many whole steps of the line lie inside the w × h picture: the length of its support counts
// once measured (0 where it misses the picture).
int stepsInFrame(const Line& l, int w, int h)
{
    float tMin, tMax;
    if (!clipToFrame(l, w, h, tMin, tMax))
        return 0;
    return int(std::floor(tMax)) - int(std::ceil(tMin)) + 1;
}

// Whether some stretch of `length` steps along the line lies on edges of one way up for at least
// `share` of it.
bool holdsStretch(const Line& l, int length, float share)
{
    const int steps = int(l.rising.size()) - 1;
    const int need = int(std::ceil(share * float(length)));
    for (int i = 0; i + length <= steps; ++i)
        if (l.rising[size_t(i + length)] - l.rising[size_t(i)] >= need ||
            l.falling[size_t(i + length)] - l.falling[size_t(i)] >= need)
            return true;
    return false;
}

// Whether the line's edges of one way up hold a stretch of `length` steps for most of it and stop
// there: beyond that stretch the line is on edges for little of its run across the picture. A
// page's side lying along a pattern of the surface (planks, stripes) has too few votes to get in
// among the pattern's lines, which run on across the whole picture.
bool stopsInside(const Line& l, int length)
{
    constexpr float kHeld = 0.7f, kBeyond = 0.25f;
    const int steps = int(l.rising.size()) - 1;
    if (steps <= 2 * length)
        return false;
    int bestHeld = 0;
    bool bestRising = true;
    for (int i = 0; i + length <= steps; ++i)
        for (const bool rising : {true, false}) {
            const std::vector<int>& counts = rising ? l.rising : l.falling;
            const int held = counts[size_t(i + length)] - counts[size_t(i)];
            if (held > bestHeld) {
                bestHeld = held;
                bestRising = rising;
            }
        }
    if (float(bestHeld) < kHeld * float(length))
        return false;
    const std::vector<int>& counts = bestRising ? l.rising : l.falling;
    const int beyond = counts[size_t(steps)] - bestHeld;
    return float(beyond) <= kBeyond * float(steps - length);
}

// The Hough transform's directions, over the full turn, and how many bins either side of its
// gradient's direction an edge pixel votes in.
constexpr int kThetas = 360, kSpread = 5;

struct HoughPeak {
    int votes, t, r;
};

// The direction bin of the full turn a gradient points into: the nearest of kThetas (kThetas at
// the very end of the turn), from the library's atan2.
int exactDirectionBin(float gx, float gy)
{
    float phi = std::atan2(gy, gx);
    if (phi < 0)
        phi += 2 * float(CV_PI);
    return int(phi / (2 * float(CV_PI)) * kThetas + 0.5f);
}

// exactDirectionBin, without the library's atan2 wherever the bin is certain: the angle from a
// polynomial within 2e-8 of the arc tangent on 0..1 (reflected into the other octants), worked out
// in floats to within about 1e-6 of it, which is a ten-thousandth of a bin; where that lands within a
// thousandth of a bin of the next, the exact form decides. Every edge pixel's direction is asked for.
int directionBin(float gx, float gy)
{
    constexpr float kUnsure = 1e-3f; // of a bin, either side of a bin's border
    const float ax = std::abs(gx), ay = std::abs(gy);
    const float larger = std::max(ax, ay);
    if (larger == 0)
        return exactDirectionBin(gx, gy);
    // Odd powers 1, 3, ..., 15 of the arc tangent's polynomial, summed from the highest down.
    constexpr std::array<float, 8> kArcTangent = {0.9999993329f, -0.3332985605f, 0.1994653599f, -0.1390853351f,
                                                  0.0964200441f, -0.0559098861f, 0.0218612288f, -0.0040540580f};
    const float a = std::min(ax, ay) / larger, a2 = a * a;
    float sum = kArcTangent[7];
    for (size_t k = 7; k-- > 0;)
        sum = kArcTangent[k] + a2 * sum;
    float angle = a * sum;
    if (ay > ax)
        angle = 0.5f * float(CV_PI) - angle;
    if (gx < 0)
        angle = float(CV_PI) - angle;
    if (gy < 0)
        angle = 2 * float(CV_PI) - angle;
    const float bins = angle * float(kThetas / (2 * CV_PI)) + 0.5f;
    const int bin = int(bins);
    const float within = bins - float(bin);
    return within < kUnsure || within > 1 - kUnsure ? exactDirectionBin(gx, gy) : bin;
}

// The votes of the edge pixels, each for the lines across its gradient (see findLines), and the
// cells of at least `least` votes that none of their eight neighbours beats. `Count` holds a cell's
// votes: its voters lie on a strip a pixel wide, at most two in any row or column, so fewer than
// 2 · maxRho; 16 bits where that fits, half the table to clear and pass over.
template <typename Count>
std::vector<HoughPeak> houghPeaks(const cv::Mat& edges, const cv::Mat& dx, const cv::Mat& dy, int maxRho, int least)
{
    const int rhos = 2 * maxRho + 1;
    // Per direction bin round the full turn, from kSpread bins before the first to kSpread after
    // the last (an edge pixel's own bin is 0..kThetas): its cosine, sine and row of the table,
    // so that the bins an edge pixel votes in are in a row without wrapping round.
    constexpr int kBins = kThetas + 2 * kSpread + 1;
    constexpr size_t kVoted = 2 * kSpread + 1; // bins an edge pixel votes in
    static_assert(kVoted % 4 == 3, "the distances are worked out four at a time, the last four reading one bin on");
    // With a bin more at the end, read (not used) when the last bin is voted in.
    std::array<float, kBins + 1> cosT{}, sinT{};
    std::array<size_t, kBins> rowT;
    for (int k = -kSpread; k < kThetas + kSpread + 1; ++k) {
        const int t = k < 0 ? k + kThetas : k >= kThetas ? k - kThetas : k;
        cosT[size_t(k + kSpread)] = std::cos(float(t) * 2 * float(CV_PI) / kThetas);
        sinT[size_t(k + kSpread)] = std::sin(float(t) * 2 * float(CV_PI) / kThetas);
        rowT[size_t(k + kSpread)] = size_t(t * rhos);
    }
    std::vector<Count> votes(size_t(kThetas * rhos), 0);
    // Per run of kGroup cells of the table, whether a count in it has reached `least`: marked as
    // the votes come in, so that the search for peaks passes over only those runs, not the whole
    // table, almost all of whose cells get a few votes or none.
    constexpr size_t kGroup = 16;
    std::vector<uchar> reached((votes.size() + kGroup - 1) / kGroup, 0);
    for (int y = 0; y < edges.rows; ++y) {
        const uchar* e = edges.ptr<uchar>(y);
        const short* gx = dx.ptr<short>(y);
        const short* gy = dy.ptr<short>(y);
        for (int x = 0; x < edges.cols; ++x) {
            if (!e[x])
                continue;
            const size_t centre = size_t(directionBin(float(gx[x]), float(gy[x])));
            // Bins centre − kSpread .. centre + kSpread, at centre .. centre + 2 · kSpread here:
            // their distances first, all at once in the vector units, then the votes one by one.
            // Non-negative once shifted by maxRho, so truncation rounds down.
            std::array<int, kVoted + 1> r;
#if defined(__SSE2__)
            const __m128 px = _mm_set1_ps(float(x)), py = _mm_set1_ps(float(y));
            const __m128 shift = _mm_set1_ps(float(maxRho)), half = _mm_set1_ps(0.5f);
            for (size_t k = 0; k < kVoted; k += 4) {
                const __m128 along = _mm_add_ps(_mm_mul_ps(px, _mm_loadu_ps(&cosT[centre + k])),
                                                _mm_mul_ps(py, _mm_loadu_ps(&sinT[centre + k])));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(&r[k]), _mm_cvttps_epi32(_mm_add_ps(_mm_add_ps(along, shift), half)));
            }
#else
            for (size_t k = 0; k < kVoted; ++k)
                r[k] = int(float(x) * cosT[centre + k] + float(y) * sinT[centre + k] + float(maxRho) + 0.5f);
#endif
            for (size_t k = 0; k < kVoted; ++k) {
                const size_t cell = rowT[centre + k] + size_t(r[k]);
                if (++votes[cell] == least)
                    reached[cell / kGroup] = 1;
            }
        }
    }
    std::vector<HoughPeak> peaks;
    constexpr int kBlock = int(kGroup); // cells of a row looked at once: they lie in at most two runs
    for (int t = 0; t < kThetas; ++t)
        for (int block = 1; block < rhos - 1; block += kBlock) {
            const int end = std::min(block + kBlock, rhos - 1);
            if (!reached[size_t(t * rhos + block) / kGroup] && !reached[size_t(t * rhos + end - 1) / kGroup])
                continue;
            for (int r = block; r < end; ++r) {
                const int v = votes[size_t(t * rhos + r)];
                if (v < least)
                    continue;
                bool peak = true;
                for (int dt = -1; dt <= 1 && peak; ++dt) {
                    const int tt = t + dt;
                    if (tt < 0 || tt >= kThetas)
                        continue;
                    for (int dr = -1; dr <= 1 && peak; ++dr)
                        if ((dt || dr) && int(votes[size_t(tt * rhos + r + dr)]) > v)
                            peak = false;
                }
                if (peak)
                    peaks.push_back({v, t, r - maxRho});
            }
        }
    return peaks;
}

} // namespace

Line makeLine(float rho, float theta)
{
    Line l;
    l.n = cv::Point2f(std::cos(theta), std::sin(theta));
    l.rho = rho;
    l.d = cv::Point2f(-l.n.y, l.n.x);
    return l;
}

namespace {

// What supports one step of a line (see measureSupport).
struct StepSupport {
    int sign = 0; // the way up of the edges supporting it: 1 rising, -1 falling, 0 none
    bool clear = false; // a clear edge among those that support the step
    bool across = false; // an edge running across the line
};

// Reads the support of a line's steps, with what every step needs taken out of the line and the
// pictures once.
class StepReader {
public:
    StepReader(const Line& l, const cv::Mat& edges, const cv::Mat& dx, const cv::Mat& dy)
        : origin_(l.n * l.rho)
        , n_(l.n)
        , d_(l.d)
        , cols_(edges.cols)
        , rows_(edges.rows)
        , edges_(edges.data)
        , dx_(dx.data)
        , dy_(dy.data)
        , edgeStep_(edges.step[0])
        , dxStep_(dx.step[0])
        , dyStep_(dy.step[0])
    {
    }

    // The support of the step at t (a whole number) along the line.
    StepSupport at(int t) const
    {
        constexpr float cosLimit = 0.9f;
        // The line's point at t, as Line::at gives it.
        const cv::Point2f p = origin_ + d_ * float(t);
        StepSupport s;
        for (int k = -1; k <= 1 && !s.clear; ++k) {
            const int x = cvRound(p.x + n_.x * float(k)), y = cvRound(p.y + n_.y * float(k));
            if (unsigned(x) >= unsigned(cols_) || unsigned(y) >= unsigned(rows_))
                continue;
            const uchar edge = edges_[size_t(y) * edgeStep_ + size_t(x)];
            if (!edge)
                continue;
            const float gx = reinterpret_cast<const short*>(dx_ + size_t(y) * dxStep_)[x];
            const float gy = reinterpret_cast<const short*>(dy_ + size_t(y) * dyStep_)[x];
            const float along = gx * n_.x + gy * n_.y;
            const float magnitude = cosLimit * cosLimit * (gx * gx + gy * gy);
            if (along * along < magnitude) {
                const float lengthways = gx * d_.x + gy * d_.y;
                s.across = s.across || lengthways * lengthways >= magnitude;
                continue;
            }
            if (s.sign != 0 && (along > 0) != (s.sign > 0))
                continue;
            s.sign = along > 0 ? 1 : -1;
            s.clear = edge == kClearEdge;
        }
        return s;
    }

private:
    cv::Point2f origin_, n_, d_;
    int cols_, rows_;
    // The rows of the edge map (8-bit) and of the gradient (16-bit), and their lengths in bytes.
    const uchar* edges_;
    const uchar* dx_;
    const uchar* dy_;
    size_t edgeStep_, dxStep_, dyStep_;
};

} // namespace

// Fills the line's support counts: a step supports the line where an edge pixel lies within one
// pixel across it and its gradient points within about 25 degrees of the line's normal; it counts
// as clear when a clear edge pixel does, and as crossed when no edge supports it but one there runs
// across the line.
void measureSupport(Line& l, const cv::Mat& edges, const cv::Mat& dx, const cv::Mat& dy)
{
    float tMin, tMax;
    if (!clipToFrame(l, edges.cols, edges.rows, tMin, tMax))
        return;
    l.t0 = int(std::ceil(tMin));
    const int count = int(std::floor(tMax)) - l.t0 + 1;
    l.rising.resize(size_t(count) + 1);
    l.falling.resize(size_t(count) + 1);
    l.clear.resize(size_t(count) + 1);
    l.crossed.resize(size_t(count) + 1);
    int* rising = l.rising.data();
    int* falling = l.falling.data();
    int* clear = l.clear.data();
    int* crossed = l.crossed.data();
    rising[0] = falling[0] = clear[0] = crossed[0] = 0;
    const StepReader steps(l, edges, dx, dy);
    for (int i = 0; i < count; ++i) {
        const StepSupport s = steps.at(l.t0 + i);
        rising[i + 1] = rising[i] + (s.sign > 0 ? 1 : 0);
        falling[i + 1] = falling[i] + (s.sign < 0 ? 1 : 0);
        clear[i + 1] = clear[i] + (s.clear ? 1 : 0);
        crossed[i + 1] = crossed[i] + (s.sign == 0 && s.across ? 1 : 0);
    }
}

float measuredSupport(const Line& l, float t1, float t2, const cv::Mat& edges, const cv::Mat& dx, const cv::Mat& dy)
{
    float tMin, tMax;
    if (!clipToFrame(l, edges.cols, edges.rows, tMin, tMax))
        return 0;
    // The steps measureSupport would count between t1 and t2: those from t0 + a to t0 + b − 1.
    const int t0 = int(std::ceil(tMin));
    const int last = int(std::floor(tMax)) - t0 + 1;
    const int a = std::clamp(int(std::ceil(t1)) - t0, 0, last), b = std::clamp(int(std::floor(t2)) - t0 + 1, 0, last);
    const StepReader steps(l, edges, dx, dy);
    int rising = 0, falling = 0;
    for (int i = a; i < b; ++i) {
        const int sign = steps.at(t0 + i).sign;
        rising += sign > 0 ? 1 : 0;
        falling += sign < 0 ? 1 : 0;
    }
    return float(std::max(rising, falling));
}

// Straight lines by a Hough transform in which an edge pixel votes only for lines running across
// its gradient (within 5 bins of 1 degree): the edges of a texture then do not add up
// to lines in other directions. Peaks, strongest first, without near-duplicates; at most a few of
// one direction, since a pattern (planks, stripes) gives many strong parallel lines and a page's
// shorter sides must still make the list.
// A peak of at least half the votes a line needs is kept too when its edges, measured with the wider
// direction tolerance of a side's support, make up most of a stretch as long as a small page's side:
// a page's side that a printed rule runs close along, or that rules meet at short intervals, gets
// edge pixels pointing every which way on a reduced picture, and too few of them vote for it.
std::vector<Line> findLines(const cv::Mat& edges, const cv::Mat& dx, const cv::Mat& dy, int minVotes)
{
    // Directions over the full turn: the gradient's own direction, so that a step up and a step
    // down side by side (a rule next to the paper's edge) are two lines.
    const int maxRho = int(std::ceil(std::hypot(edges.cols, edges.rows)));
    const int weakVotes = minVotes / 2;
    std::vector<HoughPeak> peaks = 2 * maxRho + 1 <= std::numeric_limits<std::uint16_t>::max()
        ? houghPeaks<std::uint16_t>(edges, dx, dy, maxRho, weakVotes)
        : houghPeaks<int>(edges, dx, dy, maxRho, weakVotes);
    std::sort(peaks.begin(), peaks.end(), [](const HoughPeak& a, const HoughPeak& b) { return a.votes > b.votes; });

    std::vector<Line> lines;
    std::array<int, kDirectionBins> perBin{};
    const double larger = std::max(1.0, double(std::max(edges.cols, edges.rows)) / kCapsHoldUpTo);
    const int perDirection = int(std::lround(kLinesPerDirection * larger));
    const int maxLines = int(std::lround(kMaxLines * larger));
    // At most a few lines of one direction, strong or weak.
    auto directionBinOf = [](int t) { return size_t((t % (kThetas / 2)) * kDirectionBins / (kThetas / 2)); };
    auto directionHasRoom = [&](int t) { return perBin[directionBinOf(t)] < perDirection; };
    auto roomInDirection = [&](int t) {
        if (!directionHasRoom(t))
            return false;
        ++perBin[directionBinOf(t)];
        return true;
    };
    std::vector<std::pair<Line, int>> weak; // with its direction
    std::vector<Line> crowdedOut; // strong enough, but their direction was full

    for (const auto& peak : peaks) {
        const Line candidate = makeLine(float(peak.r), float(peak.t) * 2 * float(CV_PI) / kThetas);
        if (peak.votes < minVotes) {
            if (int(weak.size()) < kMaxWeakTried)
                weak.push_back({candidate, peak.t});
            continue;
        }
        if (nearAnyOf(candidate, lines))
            continue;
        if (!roomInDirection(peak.t)) {
            if (int(crowdedOut.size()) < kMaxWeakTried)
                crowdedOut.push_back(candidate);
            continue;
        }
        lines.push_back(candidate);
        if (int(lines.size()) >= maxLines)
            break;
    }
    // A line is measured only where what it is measured for can hold: it runs across the picture
    // for long enough, and a weak one has room left in its direction.
    const int stretch = 3 * minVotes;
    int weakKept = 0;
    for (auto& [candidate, t] : weak) {
        if (weakKept >= kMaxWeakLines || !directionHasRoom(t) || stepsInFrame(candidate, edges.cols, edges.rows) < stretch ||
            nearAnyOf(candidate, lines))
            continue;
        measureSupport(candidate, edges, dx, dy);
        if (!holdsStretch(candidate, stretch, 0.6f) || !roomInDirection(t))
            continue;
        candidate.weak = true;
        lines.push_back(candidate);
        ++weakKept;
    }
    // A few of the lines a full direction left out, where they stop inside the picture.
    int stoppingKept = 0;
    for (auto& candidate : crowdedOut) {
        if (stoppingKept >= kMaxStoppingLines || stepsInFrame(candidate, edges.cols, edges.rows) <= 2 * stretch ||
            nearAnyOf(candidate, lines))
            continue;
        measureSupport(candidate, edges, dx, dy);
        if (!stopsInside(candidate, stretch))
            continue;
        lines.push_back(candidate);
        ++stoppingKept;
    }
    return lines;
}

bool nearAnyOf(const Line& l, const std::vector<Line>& lines)
{
    const float sameWay = std::cos(3.5f * float(CV_PI) / 180);
    return std::any_of(lines.begin(), lines.end(),
                       [&](const Line& k) { return l.n.dot(k.n) > sameWay && std::abs(l.rho - k.rho) < 5; });
}

std::optional<Facing> facingAcross(const Line& a, float aLo, float aHi, const Line& b, float bLo, float bHi)
{
    constexpr float kFacing = 0.97f; // least |cos| between the normals of two facing sides
    if (a.n.dot(b.n) > -kFacing)
        return std::nullopt;
    const cv::Point2f midA = a.at(0.5f * (aLo + aHi)), midB = b.at(0.5f * (bLo + bHi));
    Facing f;
    f.widthA = b.n.dot(midA) - b.rho;
    f.widthB = a.n.dot(midB) - a.rho;
    if (f.widthA < 4 || f.widthB < 4)
        return std::nullopt;
    f.bLo = a.d.dot(b.at(bLo));
    f.bHi = a.d.dot(b.at(bHi));
    if (f.bLo > f.bHi)
        std::swap(f.bLo, f.bHi);
    return f;
}

bool intersect(const Line& a, const Line& b, cv::Point2f& out)
{
    const float det = a.n.x * b.n.y - a.n.y * b.n.x;
    if (std::abs(det) < 1e-4f)
        return false;
    out = cv::Point2f((a.rho * b.n.y - b.rho * a.n.y) / det, (a.n.x * b.rho - b.n.x * a.rho) / det);
    return true;
}

} // namespace plat::vision_detail
