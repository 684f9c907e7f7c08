#include "platform/vision/detail/OutlineLines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "platform/vision/detail/HoughPeaks.h"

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

// The whole steps of the line inside the w × h picture: the first and how many there are (none
// where the line misses the picture). Its support counts, once measured, cover these steps.
struct FrameSteps {
    int first = 0;
    int count = 0;
};

FrameSteps stepsInFrame(const Line& l, int w, int h)
{
    float tMin, tMax;
    if (!clipToFrame(l, w, h, tMin, tMax))
        return {};
    const int first = int(std::ceil(tMin));
    return {first, int(std::floor(tMax)) - first + 1};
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
    const FrameSteps inFrame = stepsInFrame(l, edges.cols, edges.rows);
    if (inFrame.count == 0)
        return;
    l.t0 = inFrame.first;
    const int count = inFrame.count;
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
    const FrameSteps inFrame = stepsInFrame(l, edges.cols, edges.rows);
    if (inFrame.count == 0)
        return 0;
    // The steps measureSupport would count between t1 and t2: those from t0 + a to t0 + b − 1.
    const int t0 = inFrame.first;
    const int last = inFrame.count;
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
    std::vector<HoughPeak> peaks = houghPeaks(edges, dx, dy, maxRho, weakVotes);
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
        if (weakKept >= kMaxWeakLines || !directionHasRoom(t) ||
            stepsInFrame(candidate, edges.cols, edges.rows).count < stretch || nearAnyOf(candidate, lines))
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
        if (stoppingKept >= kMaxStoppingLines || stepsInFrame(candidate, edges.cols, edges.rows).count <= 2 * stretch ||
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
