#include "platform/vision/PageOutlineSearch.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "platform/vision/ImageMat.h"

namespace plat::vision_detail {

namespace {

constexpr int kMaxLines = 60;
constexpr int kDirectionBins = 30;      // of 6 degrees
constexpr int kLinesPerDirection = 14;
constexpr double kMinAreaShare = 0.06;  // of the frame
constexpr double kMaxAreaShare = 0.97;
constexpr float kMinSideSupport = 0.5f; // share of a side on edges
constexpr int kDarkerSidesAllowed = 1;  // sides where the outside may look lighter (uneven light)
constexpr int kJudged = 100;            // candidates judged by appearance

// A straight line n·p = rho (n a unit normal), with the edge support along it: which whole steps t
// along the direction d = (−n.y, n.x), from t0, lie on an edge running the line's way, counted
// separately for both directions of the brightness step.
struct Line {
    cv::Point2f n;
    float rho = 0;
    cv::Point2f d;
    bool border = false;
    int t0 = 0;
    std::vector<int> rising;  // prefix counts
    std::vector<int> falling;

    cv::Point2f at(float t) const { return n * rho + d * t; }

    // Supported length between t1 < t2: the larger of the two step directions.
    float support(float t1, float t2) const { return std::max(stepSupport(t1, t2, true), stepSupport(t1, t2, false)); }
    // Supported length between t1 < t2 by steps of one direction: brighter towards +n (rising)
    // or towards −n.
    float stepSupport(float t1, float t2, bool risingSteps) const {
        if (border || rising.empty())
            return 0;
        const int last = int(rising.size()) - 1;
        const int a = std::clamp(int(std::ceil(t1)) - t0, 0, last);
        const int b = std::clamp(int(std::floor(t2)) - t0 + 1, 0, last);
        if (b <= a)
            return 0;
        const auto& counts = risingSteps ? rising : falling;
        return float(counts[size_t(b)] - counts[size_t(a)]);
    }
};

Line makeLine(float rho, float theta) {
    Line l;
    l.n = cv::Point2f(std::cos(theta), std::sin(theta));
    l.rho = rho;
    l.d = cv::Point2f(-l.n.y, l.n.x);
    return l;
}

// The range of t for which the line lies inside the w × h picture; false when it misses it.
bool clipToFrame(const Line& l, int w, int h, float& tMin, float& tMax) {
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

// Fills the line's support counts: a step supports the line where an edge pixel lies within one
// pixel across it and its gradient points within about 25 degrees of the line's normal.
void measureSupport(Line& l, const cv::Mat& edges, const cv::Mat& dx, const cv::Mat& dy) {
    float tMin, tMax;
    if (!clipToFrame(l, edges.cols, edges.rows, tMin, tMax))
        return;
    l.t0 = int(std::ceil(tMin));
    const int count = int(std::floor(tMax)) - l.t0 + 1;
    l.rising.assign(size_t(count) + 1, 0);
    l.falling.assign(size_t(count) + 1, 0);
    constexpr float cosLimit = 0.9f;
    for (int i = 0; i < count; ++i) {
        const cv::Point2f p = l.at(float(l.t0 + i));
        int sign = 0;
        for (int k = -1; k <= 1 && sign == 0; ++k) {
            const int x = cvRound(p.x + l.n.x * float(k)), y = cvRound(p.y + l.n.y * float(k));
            if (x < 0 || y < 0 || x >= edges.cols || y >= edges.rows || !edges.at<uchar>(y, x))
                continue;
            const float gx = dx.at<short>(y, x), gy = dy.at<short>(y, x);
            const float along = gx * l.n.x + gy * l.n.y;
            if (along * along >= cosLimit * cosLimit * (gx * gx + gy * gy))
                sign = along > 0 ? 1 : -1;
        }
        l.rising[size_t(i) + 1] = l.rising[size_t(i)] + (sign > 0 ? 1 : 0);
        l.falling[size_t(i) + 1] = l.falling[size_t(i)] + (sign < 0 ? 1 : 0);
    }
}

// The colour gradient: per pixel, the Sobel gradient of the channel that changes most.
void colourGradient(const cv::Mat& bgr, cv::Mat& dx, cv::Mat& dy) {
    cv::Mat gx, gy;
    cv::Sobel(bgr, gx, CV_16S, 1, 0, 3);
    cv::Sobel(bgr, gy, CV_16S, 0, 1, 3);
    dx.create(bgr.size(), CV_16S);
    dy.create(bgr.size(), CV_16S);
    for (int y = 0; y < bgr.rows; ++y) {
        const short* ix = gx.ptr<short>(y);
        const short* iy = gy.ptr<short>(y);
        short* ox = dx.ptr<short>(y);
        short* oy = dy.ptr<short>(y);
        for (int x = 0; x < bgr.cols; ++x) {
            int best = 0, bestMag = -1;
            for (int c = 0; c < 3; ++c) {
                const int m = ix[3 * x + c] * ix[3 * x + c] + iy[3 * x + c] * iy[3 * x + c];
                if (m > bestMag) {
                    bestMag = m;
                    best = c;
                }
            }
            ox[x] = ix[3 * x + best];
            oy[x] = iy[3 * x + best];
        }
    }
}

// Straight lines by a Hough transform in which an edge pixel votes only for lines running across
// its gradient (within 5 bins of 1 degree): the edges of a texture then do not add up
// to lines in other directions. Peaks, strongest first, without near-duplicates; at most a few of
// one direction, since a pattern (planks, stripes) gives many strong parallel lines and a page's
// shorter sides must still make the list.
std::vector<Line> findLines(const cv::Mat& edges, const cv::Mat& dx, const cv::Mat& dy, int minVotes) {
    constexpr int thetas = 180, spread = 5;
    const int maxRho = int(std::ceil(std::hypot(edges.cols, edges.rows)));
    const int rhos = 2 * maxRho + 1;
    std::array<float, thetas> cosT, sinT;
    for (int t = 0; t < thetas; ++t) {
        cosT[size_t(t)] = std::cos(float(t) * float(CV_PI) / thetas);
        sinT[size_t(t)] = std::sin(float(t) * float(CV_PI) / thetas);
    }
    std::vector<int> votes(size_t(thetas * rhos), 0);
    for (int y = 0; y < edges.rows; ++y) {
        const uchar* e = edges.ptr<uchar>(y);
        const short* gx = dx.ptr<short>(y);
        const short* gy = dy.ptr<short>(y);
        for (int x = 0; x < edges.cols; ++x) {
            if (!e[x])
                continue;
            float phi = std::atan2(float(gy[x]), float(gx[x]));
            if (phi < 0)
                phi += float(CV_PI);
            const int centre = int(phi / float(CV_PI) * thetas + 0.5f);
            for (int k = centre - spread; k <= centre + spread; ++k) {
                const int t = ((k % thetas) + thetas) % thetas;
                // Non-negative once shifted by maxRho, so truncation rounds down.
                const int r = int(float(x) * cosT[size_t(t)] + float(y) * sinT[size_t(t)] + float(maxRho) + 0.5f);
                ++votes[size_t(t * rhos + r)];
            }
        }
    }
    struct Peak {
        int votes, t, r;
    };
    std::vector<Peak> peaks;
    for (int t = 0; t < thetas; ++t)
        for (int r = 1; r < rhos - 1; ++r) {
            const int v = votes[size_t(t * rhos + r)];
            if (v < minVotes)
                continue;
            bool peak = true;
            for (int dt = -1; dt <= 1 && peak; ++dt) {
                const int tt = t + dt;
                if (tt < 0 || tt >= thetas)
                    continue;
                for (int dr = -1; dr <= 1 && peak; ++dr)
                    if ((dt || dr) && votes[size_t(tt * rhos + r + dr)] > v)
                        peak = false;
            }
            if (peak)
                peaks.push_back({v, t, r - maxRho});
        }
    std::sort(peaks.begin(), peaks.end(), [](const Peak& a, const Peak& b) { return a.votes > b.votes; });

    std::vector<Line> lines;
    std::array<int, kDirectionBins> perBin{};
    for (const auto& peak : peaks) {
        const Line candidate = makeLine(float(peak.r), float(peak.t) * float(CV_PI) / thetas);
        bool duplicate = false;
        for (const auto& kept : lines) {
            const float cosAngle = candidate.n.dot(kept.n);
            const float sameRho = cosAngle > 0 ? kept.rho : -kept.rho;
            if (std::abs(cosAngle) > std::cos(3.5f * float(CV_PI) / 180) && std::abs(candidate.rho - sameRho) < 5) {
                duplicate = true;
                break;
            }
        }
        if (duplicate)
            continue;
        const int bin = peak.t * kDirectionBins / thetas;
        if (perBin[size_t(bin)] >= kLinesPerDirection)
            continue;
        ++perBin[size_t(bin)];
        lines.push_back(candidate);
        if (int(lines.size()) >= kMaxLines)
            break;
    }
    return lines;
}

bool intersect(const Line& a, const Line& b, cv::Point2f& out) {
    const float det = a.n.x * b.n.y - a.n.y * b.n.x;
    if (std::abs(det) < 1e-4f)
        return false;
    out = cv::Point2f((a.rho * b.n.y - b.rho * a.n.y) / det, (a.n.x * b.rho - b.n.x * a.rho) / det);
    return true;
}

// The quad's corner angles all lie in a range a photographed page can have (about 53..127 degrees).
bool plausibleAngles(const std::array<cv::Point2f, 4>& q) {
    for (int i = 0; i < 4; ++i) {
        const cv::Point2f a = q[(i + 3) % 4] - q[i];
        const cv::Point2f b = q[(i + 1) % 4] - q[i];
        const float na = std::hypot(a.x, a.y), nb = std::hypot(b.x, b.y);
        if (na < 1e-3f || nb < 1e-3f || std::abs(a.dot(b) / (na * nb)) > 0.6f)
            return false;
    }
    return true;
}

double area(const std::array<cv::Point2f, 4>& q) {
    double a = 0;
    for (int i = 0; i < 4; ++i)
        a += double(q[i].x) * q[(i + 1) % 4].y - double(q[(i + 1) % 4].x) * q[i].y;
    return std::abs(a) / 2;
}

struct Candidate {
    std::array<cv::Point2f, 4> corners; // round the outline
    std::array<int, 4> lines;           // side i lies on lines[i], from corner i to corner i + 1
    double edgeScore = 0;
    double score = 0;
    cv::Vec3f paper;                    // the colour just inside the sides
};

// The colour at a point of a smoothed picture (the nearest pixel, clamped to the picture).
cv::Vec3f colourAt(const cv::Mat& smooth, cv::Point2f p) {
    const int x = std::clamp(cvRound(p.x), 0, smooth.cols - 1), y = std::clamp(cvRound(p.y), 0, smooth.rows - 1);
    const auto& c = smooth.at<cv::Vec3b>(y, x);
    return cv::Vec3f(c[0], c[1], c[2]);
}

float luminance(const cv::Vec3f& c) { return 0.114f * c[0] + 0.587f * c[1] + 0.299f * c[2]; }
float difference(const cv::Vec3f& a, const cv::Vec3f& b) {
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

// Whether a colour can be the paper's colour under other light: its brightness within a wide
// range of the paper's (shadows and uneven light scale it), its chromaticity close.
bool paperLike(const cv::Vec3f& c, const cv::Vec3f& paper, float darkest = 0.5f) {
    const float lc = luminance(c), lp = std::max(1.0f, luminance(paper));
    if (lc < darkest * lp || lc > 1.6f * lp)
        return false;
    const float sc = c[0] + c[1] + c[2] + 30, sp = paper[0] + paper[1] + paper[2] + 30;
    for (int ch = 0; ch < 3; ++ch)
        if (std::abs(c[ch] / sc - paper[ch] / sp) > 0.04f)
            return false;
    return true;
}

// How far a colour's chromaticity lies from grey.
float saturation(const cv::Vec3f& c) {
    const float sum = c[0] + c[1] + c[2] + 30;
    return std::max({std::abs(c[0] / sum - 1.0f / 3), std::abs(c[1] / sum - 1.0f / 3), std::abs(c[2] / sum - 1.0f / 3)});
}

// Whether a colour can be print on the paper: darker, of the paper's hue, no more saturated (ink
// mixed in greys the paper; a darker pattern cell under a light stripe is the more saturated one).
bool inkOn(const cv::Vec3f& c, const cv::Vec3f& paper) {
    return luminance(c) < luminance(paper) && saturation(c) <= saturation(paper) + 0.02f && paperLike(c, paper, 0.0f);
}

float median(std::vector<float> v) {
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The colour at (u, v) of the quad's bilinear grid: (0, 0) corner 0, (1, 0) corner 1, (1, 1) corner 2.
cv::Point2f gridPoint(const std::array<cv::Point2f, 4>& q, float u, float v) {
    return (q[0] * (1 - u) + q[1] * u) * (1 - v) + (q[3] * (1 - u) + q[2] * u) * v;
}

// Judges a candidate by what lies along and inside its sides. A page's outline has, on every side
// not on the frame's edge, a visible step between the paper just inside and what lies just
// outside, on most sides towards a darker outside; the paper just inside is of one colour all
// round; and most of the inside has that colour (ink covers less). Returns a factor for the edge
// score, or 0 when the candidate is no page.

double appearance(const Candidate& c, const std::vector<Line>& lines, const cv::Mat& bgr, cv::Vec3f& paper) {
    const cv::Point2f centre = (c.corners[0] + c.corners[1] + c.corners[2] + c.corners[3]) * 0.25f;
    const float reach = std::max(2.5f, 0.012f * float(std::max(bgr.cols, bgr.rows)));
    constexpr int samples = 16;
    std::array<std::vector<cv::Vec3f>, 4> inside;
    std::array<std::vector<std::pair<cv::Vec3f, cv::Vec3f>>, 4> pairs; // inside, outside
    int realSides = 0, lighterSides = 0, deepSamples = 0, deepPaper = 0;
    double contrastSum = 0;
    for (int s = 0; s < 4; ++s) {
        const cv::Point2f a = c.corners[s], b = c.corners[(s + 1) % 4];
        cv::Point2f n(-(b - a).y, (b - a).x);
        n /= std::hypot(n.x, n.y);
        if (n.dot(centre - (a + b) * 0.5f) < 0)
            n = -n;
        const bool border = lines[size_t(c.lines[s])].border;
        int compared = 0, stepped = 0, lighter = 0;
        for (int i = 0; i < samples; ++i) {
            const cv::Point2f p = a + (b - a) * (0.1f + 0.8f * (float(i) + 0.5f) / samples);
            const cv::Vec3f in = colourAt(bgr, p + n * reach);
            inside[size_t(s)].push_back(in);
            // Paper goes on inwards (a stripe of a pattern soon ends), under much the same light.
            ++deepSamples;
            const cv::Vec3f deep = colourAt(bgr, p + n * (2.5f * reach));
            deepPaper += paperLike(deep, in, 0.8f) || inkOn(deep, in) ? 1 : 0;
            const cv::Point2f q = p - n * reach;
            if (border || q.x < 0 || q.y < 0 || q.x > float(bgr.cols - 1) || q.y > float(bgr.rows - 1))
                continue;
            const cv::Vec3f out = colourAt(bgr, q);
            pairs[size_t(s)].emplace_back(in, out);
            ++compared;
            stepped += difference(in, out) >= 12 ? 1 : 0;
            lighter += luminance(in) >= luminance(out) - 6 ? 1 : 0;
        }
        if (border)
            continue;
        ++realSides;
        if (compared < samples / 2 || stepped * 2 < compared)
            return 0;
        contrastSum += double(stepped) / compared;
        lighterSides += lighter * 2 >= compared ? 1 : 0;
    }
    if (lighterSides < realSides - kDarkerSidesAllowed)
        return 0;
    if (deepPaper * 2 < deepSamples)
        return 0;
    for (int ch = 0; ch < 3; ++ch) {
        std::vector<float> v;
        for (const auto& side : inside)
            for (const auto& in : side)
                v.push_back(in[ch]);
        paper[ch] = median(v);
    }
    // A side with the same paper on both sides of it lies inside the page (a rule, a heading, a
    // line of text).
    for (int s = 0; s < 4; ++s) {
        int same = 0;
        for (const auto& [in, out] : pairs[size_t(s)])
            same += paperLike(in, paper) && difference(in, out) < 10 ? 1 : 0;
        if (same * 10 >= int(pairs[size_t(s)].size()) * 4 && !pairs[size_t(s)].empty())
            return 0;
    }
    int even = 0, total = 0;
    for (int s = 0; s < 4; ++s) {
        int sideEven = 0;
        for (const auto& in : inside[size_t(s)])
            sideEven += paperLike(in, paper) ? 1 : 0;
        // Along the frame's edge the page itself must go on.
        if (lines[size_t(c.lines[s])].border && sideEven * 10 < int(inside[size_t(s)].size()) * 7)
            return 0;
        even += sideEven;
        total += int(inside[size_t(s)].size());
    }
    const double evenShare = double(even) / total;
    if (evenShare < 0.5)
        return 0;
    int paperInside = 0;
    constexpr int grid = 8;
    for (int j = 0; j < grid; ++j)
        for (int i = 0; i < grid; ++i) {
            const cv::Point2f p = gridPoint(c.corners, 0.1f + 0.8f * (float(i) + 0.5f) / grid, 0.1f + 0.8f * (float(j) + 0.5f) / grid);
            paperInside += paperLike(colourAt(bgr, p), paper) ? 1 : 0;
        }
    if (paperInside * 100 < 45 * grid * grid)
        return 0;
    return (0.4 + 0.6 * evenShare) * (contrastSum / std::max(1, realSides));
}

// What a side is polished against: the edge map with its gradient, and the paper's colour, which
// must lie just inside the side.
struct SideEvidence {
    const cv::Mat& edges;
    const cv::Mat& dx;
    const cv::Mat& dy;
    const cv::Mat& bgr;
    cv::Vec3f paper;
};

// Edge pixels along the segment a→b (dilated by one pixel across it) whose gradient runs across it
// and with paper two pixels further in (towards `inward`).
int segmentSupport(const SideEvidence& e, cv::Point2f a, cv::Point2f b, cv::Point2f inward) {
    const cv::Mat& edges = e.edges;
    const cv::Mat& dx = e.dx;
    const cv::Mat& dy = e.dy;
    const cv::Point2f d = b - a;
    const float length = std::hypot(d.x, d.y);
    if (length < 2)
        return 0;
    const cv::Point2f n(-d.y / length, d.x / length);
    const int samples = std::max(2, int(length / 2));
    int hits = 0;
    for (int i = 0; i < samples; ++i) {
        const cv::Point2f p = a + d * (0.05f + 0.9f * (float(i) + 0.5f) / float(samples));
        const cv::Point2f in = p + inward * 2.0f;
        const int ix = std::clamp(cvRound(in.x), 0, edges.cols - 1), iy = std::clamp(cvRound(in.y), 0, edges.rows - 1);
        const auto& c = e.bgr.at<cv::Vec3b>(iy, ix);
        if (!paperLike(cv::Vec3f(c[0], c[1], c[2]), e.paper))
            continue;
        for (int k = -1; k <= 1; ++k) {
            const int x = cvRound(p.x + n.x * float(k)), y = cvRound(p.y + n.y * float(k));
            if (x < 0 || y < 0 || x >= edges.cols || y >= edges.rows || !edges.at<uchar>(y, x))
                continue;
            const float gx = dx.at<short>(y, x), gy = dy.at<short>(y, x);
            const float along = gx * n.x + gy * n.y;
            if (along * along >= 0.81f * (gx * gx + gy * gy)) {
                ++hits;
                break;
            }
        }
    }
    return hits;
}

// Moves each side's two ends across the side, a few pixels each way, to where the side lies best
// on edges: a line found by voting can be off by a few degrees where a texture lent it votes.
// Sides on the frame's edge stay. The corners are then where the moved sides meet.
std::array<cv::Point2f, 4> polishSides(const std::array<cv::Point2f, 4>& q, const std::array<bool, 4>& onBorder,
                                       const SideEvidence& evidence) {
    const cv::Point2f centre = (q[0] + q[1] + q[2] + q[3]) * 0.25f;
    std::array<std::pair<cv::Point2f, cv::Point2f>, 4> sides;
    for (int s = 0; s < 4; ++s) {
        const cv::Point2f a = q[size_t(s)], b = q[size_t((s + 1) % 4)];
        sides[size_t(s)] = {a, b};
        if (onBorder[size_t(s)])
            continue;
        const cv::Point2f d = b - a;
        const float length = std::hypot(d.x, d.y);
        const cv::Point2f n(-d.y / length, d.x / length);
        const cv::Point2f inward = n.dot(centre - (a + b) * 0.5f) > 0 ? n : -n;
        const int reach = std::clamp(int(0.08f * length), 3, 6);
        // Coarse (every second pixel), then fine around the best.
        int best = -1, bestShift = 0, bestA = 0, bestB = 0;
        auto tryShift = [&](int oa, int ob) {
            const int support = segmentSupport(evidence, a + n * float(oa), b + n * float(ob), inward);
            const int shift = std::abs(oa) + std::abs(ob);
            if (support > best || (support == best && shift < bestShift)) {
                best = support;
                bestShift = shift;
                bestA = oa;
                bestB = ob;
            }
        };
        for (int oa = -reach; oa <= reach; oa += 2)
            for (int ob = -reach; ob <= reach; ob += 2)
                tryShift(oa, ob);
        const int coarseA = bestA, coarseB = bestB;
        for (int oa = coarseA - 1; oa <= coarseA + 1; ++oa)
            for (int ob = coarseB - 1; ob <= coarseB + 1; ++ob)
                if (oa != coarseA || ob != coarseB)
                    tryShift(oa, ob);
        sides[size_t(s)] = {a + n * float(bestA), b + n * float(bestB)};
    }
    std::array<cv::Point2f, 4> polished;
    for (int i = 0; i < 4; ++i) {
        // Corner i is where side i − 1 meets side i.
        const auto& [a1, b1] = sides[size_t((i + 3) % 4)];
        const auto& [a2, b2] = sides[size_t(i)];
        const cv::Point2f d1 = b1 - a1, d2 = b2 - a2;
        const float det = d1.x * d2.y - d1.y * d2.x;
        if (std::abs(det) < 1e-4f)
            return q;
        const float t = ((a2.x - a1.x) * d2.y - (a2.y - a1.y) * d2.x) / det;
        polished[size_t(i)] = a1 + d1 * t;
        if (std::hypot(polished[size_t(i)].x - q[size_t(i)].x, polished[size_t(i)].y - q[size_t(i)].y) >
            0.2f * float(std::max(evidence.edges.cols, evidence.edges.rows)))
            return q;
    }
    return polished;
}

} // namespace

Quad orderedCorners(const std::array<cv::Point2f, 4>& pts) {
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

std::optional<PageOutline> searchPageOutline(const cv::Mat& input) {
    const int w = input.cols, h = input.rows;
    if (w < 16 || h < 16)
        return std::nullopt;
    cv::Mat bgr;
    cv::GaussianBlur(input, bgr, cv::Size(3, 3), 0);
    cv::Mat dx, dy, edges;
    colourGradient(bgr, dx, dy);
    cv::Canny(dx, dy, edges, 40, 90, false);

    std::vector<Line> lines = findLines(edges, dx, dy, std::max(12, std::min(w, h) / 8));
    for (auto& l : lines)
        measureSupport(l, edges, dx, dy);
    // The frame's sides, for a page that goes on beyond the picture.
    const int firstBorder = int(lines.size());
    for (auto [rho, theta] : {std::pair{0.0f, 0.0f}, std::pair{float(w - 1), 0.0f}, std::pair{0.0f, float(CV_PI / 2)},
                              std::pair{float(h - 1), float(CV_PI / 2)}}) {
        Line l = makeLine(rho, theta);
        l.border = true;
        lines.push_back(l);
    }
    const int n = int(lines.size());

    std::vector<cv::Point2f> crossing(size_t(n * n));
    std::vector<char> crosses(size_t(n * n), 0);
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            cv::Point2f p;
            if (intersect(lines[size_t(i)], lines[size_t(j)], p)) {
                crossing[size_t(i * n + j)] = crossing[size_t(j * n + i)] = p;
                crosses[size_t(i * n + j)] = crosses[size_t(j * n + i)] = 1;
            }
        }
    std::vector<float> cosines(size_t(n * n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            cosines[size_t(i * n + j)] = std::abs(lines[size_t(i)].n.dot(lines[size_t(j)].n));
    auto cosAngle = [&](int i, int j) { return cosines[size_t(i * n + j)]; };
    // Whether line k, between where lines i and j cross it, lies on edges for at least the least
    // share a side needs (the frame's sides always do).
    // Where line j crosses line k, as a position along line k.
    std::vector<float> along(size_t(n * n), 0.0f);
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            if (crosses[size_t(k * n + j)])
                along[size_t(k * n + j)] = crossing[size_t(k * n + j)].dot(lines[size_t(k)].d);
    auto connects = [&](int k, int i, int j) {
        const Line& l = lines[size_t(k)];
        if (l.border)
            return true;
        float t1 = along[size_t(k * n + i)], t2 = along[size_t(k * n + j)];
        if (t1 > t2)
            std::swap(t1, t2);
        const float inset = 0.04f * (t2 - t1);
        return l.support(t1 + inset, t2 - inset) >= kMinSideSupport * (t2 - t1 - 2 * inset);
    };

    const double frameArea = double(w) * h;
    const float margin = 0.1f * float(std::max(w, h));
    std::vector<Candidate> candidates;
    std::vector<int> across;
    // Every quad is made once, from the pair of opposite sides that holds its lowest line index:
    // a pair (a, b) of roughly parallel lines, and two lines c, e crossing both that are joined
    // by edges between them.
    for (int a = 0; a < n; ++a) {
        for (int b = a + 1; b < n; ++b) {
            if (cosAngle(a, b) <= 0.866f || (lines[size_t(a)].border && lines[size_t(b)].border))
                continue;
            across.clear();
            for (int k = a + 1; k < n; ++k)
                if (k != b && cosAngle(a, k) <= 0.5f && cosAngle(b, k) <= 0.5f && crosses[size_t(a * n + k)] &&
                    crosses[size_t(b * n + k)] && connects(k, a, b))
                    across.push_back(k);
            for (size_t ci = 0; ci < across.size(); ++ci) {
                for (size_t ei = ci + 1; ei < across.size(); ++ei) {
            const int c = across[ci], e = across[ei];
            if (cosAngle(c, e) <= 0.866f)
                continue;
            const int borders = int(lines[size_t(a)].border) + int(lines[size_t(b)].border) +
                                int(lines[size_t(c)].border) + int(lines[size_t(e)].border);
            // Lines a and b must be joined by edges between c and e too (c and e are between a
            // and b already).
            if (borders > 1 || !connects(a, c, e) || !connects(b, c, e))
                continue;
            Candidate cand;
            cand.corners = {crossing[size_t(a * n + c)], crossing[size_t(a * n + e)], crossing[size_t(b * n + e)], crossing[size_t(b * n + c)]};
            cand.lines = {a, e, b, c};
            bool inFrame = true;
            for (const auto& pt : cand.corners)
                inFrame = inFrame && pt.x >= -margin && pt.y >= -margin && pt.x <= float(w - 1) + margin && pt.y <= float(h - 1) + margin;
            if (!inFrame)
                continue;
            // Not a strip: the shorter pair of sides is at least a fifth of the longer one.
            const float across = float(std::min(cv::norm(cand.corners[0] - cand.corners[1]), cv::norm(cand.corners[2] - cand.corners[3])));
            const float along = float(std::min(cv::norm(cand.corners[1] - cand.corners[2]), cv::norm(cand.corners[3] - cand.corners[0])));
            if (std::min(across, along) < 0.2f * std::max(across, along))
                continue;
            const double quadArea = area(cand.corners);
            if (quadArea < kMinAreaShare * frameArea || quadArea > kMaxAreaShare * frameArea)
                continue;
            const cv::Point2d corners[4] = {cand.corners[0], cand.corners[1], cand.corners[2], cand.corners[3]};
            if (!isConvexQuad(corners) || !plausibleAngles(cand.corners))
                continue;
            double score = 0;
            bool supported = true;
            int runsOn = 0;
            const cv::Point2f centre = (cand.corners[0] + cand.corners[1] + cand.corners[2] + cand.corners[3]) * 0.25f;
            for (int s = 0; s < 4 && supported; ++s) {
                const Line& l = lines[size_t(cand.lines[s])];
                float t1 = cand.corners[s].dot(l.d), t2 = cand.corners[(s + 1) % 4].dot(l.d);
                if (t1 > t2)
                    std::swap(t1, t2);
                const float length = t2 - t1;
                if (l.border)
                    continue;
                const float inset = 0.04f * length;
                // Paper is lighter than what it lies on: only steps up towards the inside count.
                const bool insideTowardsNormal = l.n.dot(centre) > l.rho;
                const float on = l.stepSupport(t1 + inset, t2 - inset, insideTowardsNormal);
                const float span = length - 2 * inset;
                supported = on >= kMinSideSupport * span;
                score += on - (span - on);
                // A page's side ends at its corners; a line that runs on with edges beyond both
                // ends is a pattern of the surface (stripes, planks, a table's rules).
                const float reachOut = 0.15f * length;
                const float before = l.support(t1 - reachOut, t1 - 0.5f * inset), after = l.support(t2 + 0.5f * inset, t2 + reachOut);
                score -= before + after;
                const float farOut = 0.4f * length;
                runsOn += l.support(t1 - farOut, t1 - inset) > 0.35f * farOut && l.support(t2 + inset, t2 + farOut) > 0.35f * farOut ? 1 : 0;
            }
            if (!supported || score <= 0 || runsOn >= 2)
                continue;
            cand.edgeScore = score;
            candidates.push_back(cand);
                }
            }
        }
    }
    if (candidates.empty())
        return std::nullopt;
    const size_t judged = std::min<size_t>(kJudged, candidates.size());
    std::partial_sort(candidates.begin(), candidates.begin() + long(judged), candidates.end(),
                      [](const Candidate& x, const Candidate& y) { return x.edgeScore > y.edgeScore; });
    // Whether a line of edges crosses the candidate from side to side, parallel to two of its
    // sides: a pattern (stripes, planks, tiles), not a page, whose rules and text lines stop
    // short of its edges.
    auto cutAcross = [&](const Candidate& cand) {
        for (int k = 0; k < firstBorder; ++k) {
            if (std::find(cand.lines.begin(), cand.lines.end(), k) != cand.lines.end())
                continue;
            for (int s = 0; s < 2; ++s) {
                // Parallel to sides s and s + 2, running from side s + 1 to side s + 3.
                if (cosAngle(k, cand.lines[size_t(s)]) < 0.995f || cosAngle(k, cand.lines[size_t(s + 2)]) < 0.995f)
                    continue;
                const int from = cand.lines[size_t(s + 1)], to = cand.lines[size_t((s + 3) % 4)];
                if (!crosses[size_t(k * n + from)] || !crosses[size_t(k * n + to)])
                    continue;
                const cv::Point2f p1 = crossing[size_t(k * n + from)], p2 = crossing[size_t(k * n + to)];
                // Both crossings must lie on the candidate's sides, between their corners.
                auto between = [](cv::Point2f p, cv::Point2f a, cv::Point2f b) {
                    const cv::Point2f ab = b - a;
                    const float t = (p - a).dot(ab) / ab.dot(ab);
                    return t > 0.02f && t < 0.98f;
                };
                if (!between(p1, cand.corners[size_t(s + 1)], cand.corners[size_t((s + 2) % 4)]) ||
                    !between(p2, cand.corners[size_t((s + 3) % 4)], cand.corners[size_t(s)]))
                    continue;
                const Line& l = lines[size_t(k)];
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
                // ... and runs on outside it at both ends (an end beyond the frame counts).
                const float out = 0.15f * (t2 - t1);
                auto runsOn = [&](float from, float to) {
                    const float inFrame = std::min(to, float(l.t0 + int(l.rising.size()) - 1)) - std::max(from, float(l.t0));
                    return inFrame < 0.3f * out || l.support(from, to) >= 0.5f * inFrame;
                };
                if (runsOn(t1 - out, t1 - inset) && runsOn(t2 + inset, t2 + out))
                    return true;
            }
        }
        return false;
    };
    // What lies along and inside the candidates is read from a smoothed copy.
    cv::Mat smooth;
    cv::blur(bgr, smooth, cv::Size(3, 3));
    const Candidate* best = nullptr;
    for (size_t i = 0; i < judged; ++i) {
        Candidate& cand = candidates[i];
        if (cutAcross(cand))
            continue;
        cand.score = cand.edgeScore * appearance(cand, lines, smooth, cand.paper);
        if (cand.score > 0 && (!best || cand.score > best->score))
            best = &cand;
    }
    if (!best)
        return std::nullopt;

    std::array<bool, 4> bestOnBorder;
    for (int s = 0; s < 4; ++s)
        bestOnBorder[size_t(s)] = lines[size_t(best->lines[size_t(s)])].border;
    PageOutline outline;
    outline.quad = orderedCorners(polishSides(best->corners, bestOnBorder, SideEvidence{edges, dx, dy, smooth, best->paper}));
    outline.score = best->score;
    // Which sides of the ordered quad lie on the frame's sides.
    for (int s = 0; s < 4; ++s) {
        const cv::Point2f mid = (outline.quad[size_t(s)] + outline.quad[size_t((s + 1) % 4)]) * 0.5f;
        for (int k = firstBorder; k < n; ++k)
            if (std::abs(lines[size_t(k)].n.dot(mid) - lines[size_t(k)].rho) < 1.0f &&
                std::abs(lines[size_t(k)].n.dot(outline.quad[size_t(s)]) - lines[size_t(k)].rho) < 1.0f)
                outline.sideOnBorder[size_t(s)] = true;
    }
    return outline;
}

} // namespace plat::vision_detail
