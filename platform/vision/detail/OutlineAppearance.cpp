#include "platform/vision/detail/OutlineAppearance.h"

#include <algorithm>
#include <cmath>

namespace plat::vision_detail {

namespace {

constexpr int kDarkerSidesAllowed = 1; // sides where the outside may look lighter (uneven light)

// How far a colour's chromaticity lies from grey.
float saturation(const cv::Vec3f& c)
{
    const float sum = c[0] + c[1] + c[2] + 30;
    return std::max({std::abs(c[0] / sum - 1.0f / 3), std::abs(c[1] / sum - 1.0f / 3), std::abs(c[2] / sum - 1.0f / 3)});
}

// The point at (u, v) of the quad's bilinear grid: (0, 0) corner 0, (1, 0) corner 1, (1, 1) corner 2.
cv::Point2f gridPoint(const std::array<cv::Point2f, 4>& q, float u, float v)
{
    return (q[0] * (1 - u) + q[1] * u) * (1 - v) + (q[3] * (1 - u) + q[2] * u) * v;
}

} // namespace

// The colour at a point of a smoothed picture (the nearest pixel, clamped to the picture).
cv::Vec3f colourAt(const cv::Mat& smooth, cv::Point2f p)
{
    const int x = std::clamp(cvRound(p.x), 0, smooth.cols - 1), y = std::clamp(cvRound(p.y), 0, smooth.rows - 1);
    const auto& c = smooth.at<cv::Vec3b>(y, x);
    return cv::Vec3f(c[0], c[1], c[2]);
}

float luminance(const cv::Vec3f& c)
{
    return 0.114f * c[0] + 0.587f * c[1] + 0.299f * c[2];
}
float difference(const cv::Vec3f& a, const cv::Vec3f& b)
{
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

// Whether a colour can be the paper's colour under other light: its brightness within a wide
// range of the paper's (shadows and uneven light scale it), its chromaticity close.
bool paperLike(const cv::Vec3f& c, const cv::Vec3f& paper, float darkest)
{
    const float lc = luminance(c), lp = std::max(1.0f, luminance(paper));
    if (lc < darkest * lp || lc > 1.6f * lp)
        return false;
    const float sc = c[0] + c[1] + c[2] + 30, sp = paper[0] + paper[1] + paper[2] + 30;
    for (int ch = 0; ch < 3; ++ch)
        if (std::abs(c[ch] / sc - paper[ch] / sp) > 0.04f)
            return false;
    return true;
}

// Whether a colour can be print on the paper: darker, of the paper's hue, no more saturated (ink
// mixed in greys the paper; a darker pattern cell under a light stripe is the more saturated one).
bool inkOn(const cv::Vec3f& c, const cv::Vec3f& paper)
{
    return luminance(c) < luminance(paper) && saturation(c) <= saturation(paper) + 0.02f && paperLike(c, paper, 0.0f);
}

float median(std::vector<float> v)
{
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Judges a candidate by what lies along and inside its sides. A page's outline has, on every side
// not on the frame's edge, a visible step between the paper just inside and what lies just
// outside, on most sides towards a darker outside; the paper just inside is of one colour all
// round; and most of the inside has that colour (ink covers less). Returns a factor for the edge
// score, or 0 when the candidate is no page.
double judgeAppearance(const std::array<cv::Point2f, 4>& corners, const std::array<bool, 4>& sideOnFrame, const cv::Mat& bgr,
                       cv::Vec3f& paper)
{
    const cv::Point2f centre = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f;
    const float reach = std::max(2.5f, 0.012f * float(std::max(bgr.cols, bgr.rows)));
    constexpr int samples = 16;
    std::array<std::vector<cv::Vec3f>, 4> inside;
    std::array<std::vector<std::pair<cv::Vec3f, cv::Vec3f>>, 4> pairs; // inside, outside
    int realSides = 0, lighterSides = 0, deepSamples = 0, deepPaper = 0;
    double contrastSum = 0;
    for (int s = 0; s < 4; ++s) {
        const cv::Point2f a = corners[s], b = corners[(s + 1) % 4];
        cv::Point2f n(-(b - a).y, (b - a).x);
        n /= std::hypot(n.x, n.y);
        if (n.dot(centre - (a + b) * 0.5f) < 0)
            n = -n;
        const bool border = sideOnFrame[size_t(s)];
        int compared = 0, stepped = 0, lighter = 0;
        for (int i = 0; i < samples; ++i) {
            const cv::Point2f p = a + (b - a) * (0.1f + 0.8f * (float(i) + 0.5f) / samples);
            // Paper is lighter than print: where print comes close to the side, the lighter of
            // two depths is the paper.
            const cv::Vec3f inDeeper = colourAt(bgr, p + n * reach), inNearer = colourAt(bgr, p + n * (0.6f * reach));
            const cv::Vec3f in = luminance(inNearer) > luminance(inDeeper) + 12 ? inNearer : inDeeper;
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
            // Where the side steps, the paper is the lighter side of the step.
            const bool step = difference(in, out) >= 12;
            stepped += step ? 1 : 0;
            lighter += step && luminance(in) >= luminance(out) - 6 ? 1 : 0;
        }
        if (border)
            continue;
        ++realSides;
        if (compared < samples / 2 || stepped * 2 < compared)
            return 0;
        contrastSum += double(stepped) / compared;
        lighterSides += lighter * 2 >= stepped ? 1 : 0;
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
        if (sideOnFrame[size_t(s)] && sideEven * 10 < int(inside[size_t(s)].size()) * 7)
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
            const cv::Point2f p = gridPoint(corners, 0.1f + 0.8f * (float(i) + 0.5f) / grid,
                                            0.1f + 0.8f * (float(j) + 0.5f) / grid);
            paperInside += paperLike(colourAt(bgr, p), paper) ? 1 : 0;
        }
    if (paperInside * 100 < 45 * grid * grid)
        return 0;
    return (0.4 + 0.6 * evenShare) * (contrastSum / std::max(1, realSides));
}

} // namespace plat::vision_detail
