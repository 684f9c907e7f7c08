#include "platform/vision/detail/OutlineAppearance.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <opencv2/imgproc.hpp>

namespace plat::vision_detail {

namespace {

constexpr int kDarkerSidesAllowed = 1; // sides where the outside may look lighter (uneven light)
constexpr float kLeastOutsideReach = 1.5f; // pixels; nearer the side, the smoothing mixes both sides
constexpr float kStep = 12; // the least colour difference seen as a step across a side
// White paper, at or near where the exposure clips it, shows less of its step to a light surface
// than it has: a smaller step to it counts.
constexpr float kClippedPaper = 244;
constexpr float kClippedStep = 8;
// The brightness of paper in full light. The paper's step to what it lies on is a difference in how
// much of the light each sends back, and under dimmer light (grey paper, a table lit unevenly, a
// shadow) the same difference shows as fewer levels.
constexpr float kFullLight = 220;
// Below this brightness a surface is darker than paper under any light a page is photographed in
// (wood, a dark cloth): its own grain and weave step by as many levels as in full light, so it is
// asked the full step.
constexpr float kDimmestPaper = 128;
// Paper in dim light keeps the near-grey of white or pastel paper: a surface darker than lit paper
// (kDimmestPaper) and more coloured than this (wood, a dyed cloth) is no paper.
constexpr float kMostSaturatedDimPaper = 0.14f;
constexpr float kSameBelowStep = 2; // a difference this far below a step is the same surface
constexpr float kNotPaper = 24; // a colour this far from the paper's is something else
constexpr float kMuchLighter = 1.35f; // times the paper's brightness
constexpr int kMostLighterShare = 12; // per cent of the inside
// Samples in a row along a side that show a stretch of the surface inside it: a finger over a side
// covers fewer.
constexpr int kSurfaceRun = 6;
// Of the score, for an outline holding a wedge of the surface by a corner (surfaceWedgeAlong): the
// page inside it, if there is one, outscores it; if there is none, the wedge is the best outline
// the search has and the full picture's sides may still be found on the page's edges.
constexpr double kWedgeOfSurface = 0.8;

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

// How far from p, up to `reach`, one can go the way `dir` (a unit vector) and stay inside a w × h
// picture.
float reachWithin(cv::Point2f p, cv::Point2f dir, int w, int h, float reach)
{
    const float lo[2] = {0, 0}, hi[2] = {float(w - 1), float(h - 1)};
    const float at[2] = {p.x, p.y}, step[2] = {dir.x, dir.y};
    for (int k = 0; k < 2; ++k) {
        if (step[k] > 1e-6f)
            reach = std::min(reach, (hi[k] - at[k]) / step[k]);
        else if (step[k] < -1e-6f)
            reach = std::min(reach, (lo[k] - at[k]) / step[k]);
    }
    return reach;
}

// The spread over the channels, which does not count dark greys as coloured.
float spread(const cv::Vec3f& v)
{
    return std::max({v[0], v[1], v[2]}) - std::min({v[0], v[1], v[2]});
}

// A paper colour with the values the colour tests compare against worked out once: a candidate's
// paper is compared with a few hundred colours.
struct PaperValues {
    explicit PaperValues(const cv::Vec3f& paper)
        : colour(paper)
        , luminance(vision_detail::luminance(paper))
        , spread(vision_detail::spread(paper))
    {
        const float sum = paper[0] + paper[1] + paper[2] + 30;
        for (int ch = 0; ch < 3; ++ch)
            share[size_t(ch)] = paper[ch] / sum;
        // As saturation() works it out, from the shares just taken.
        saturation = std::max({std::abs(share[0] - 1.0f / 3), std::abs(share[1] - 1.0f / 3), std::abs(share[2] - 1.0f / 3)});
    }
    cv::Vec3f colour;
    float luminance, spread, saturation = 0;
    std::array<float, 3> share{}; // of each channel in the sum, as sameChromaticity takes it
};

// How many times darker than the paper's colour the paper is where it has colour `c`, up to twice:
// the paper's step to the table beside it in a shadow is dimmed with the light falling on both, and
// times this is the step it makes in the paper's own light.
float dimmedBy(const cv::Vec3f& c, const PaperValues& paper)
{
    constexpr float kDeepestShadow = 2;
    return std::clamp(paper.luminance / std::max(1.0f, luminance(c)), 1.0f, kDeepestShadow);
}

// Whether two colours differ in brightness alone (as the same paper does under other light).
bool sameChromaticity(const cv::Vec3f& c, const PaperValues& paper)
{
    const float sc = c[0] + c[1] + c[2] + 30;
    for (int ch = 0; ch < 3; ++ch)
        if (std::abs(c[ch] / sc - paper.share[size_t(ch)]) > 0.04f)
            return false;
    return true;
}

bool paperLike(const cv::Vec3f& c, const PaperValues& paper, float darkest = 0.5f)
{
    const float lc = luminance(c), lp = std::max(1.0f, paper.luminance);
    if (lc < darkest * lp || lc > 1.6f * lp)
        return false;
    return sameChromaticity(c, paper);
}

bool inkOn(const cv::Vec3f& c, const PaperValues& paper)
{
    return luminance(c) < paper.luminance && saturation(c) <= paper.saturation + 0.02f && paperLike(c, paper, 0.0f);
}

// Whether a colour can be dark print on the paper: darker, and no more coloured.
bool greyPrint(const cv::Vec3f& c, const PaperValues& paper)
{
    return luminance(c) < paper.luminance && spread(c) <= paper.spread + 12;
}

// Whether a colour is much lighter than the paper and of another hue: not the same paper in
// brighter light.
bool muchLighter(const cv::Vec3f& c, const PaperValues& paper)
{
    return luminance(c) > kMuchLighter * paper.luminance + 12 && !sameChromaticity(c, paper);
}

// Whether a colour is close to one seen just outside a side (the pairs hold inside and outside),
// leaving out side `except` when one is given.
bool looksLikeOutside(const cv::Vec3f& c, const std::array<std::vector<std::pair<cv::Vec3f, cv::Vec3f>>, 4>& pairs,
                      int except = -1)
{
    for (int s = 0; s < 4; ++s)
        if (s != except)
            for (const auto& [in, out] : pairs[size_t(s)])
                if (difference(c, out) < 16)
                    return true;
    return false;
}

// Whether the picture round p is of one even colour c: a stretch of a surface. Print dark and grey
// enough to pass for the desk beyond the sides is made of strokes and lines, and changes within a
// few pixels.
bool evenAround(const cv::Mat& bgr, cv::Point2f p, const cv::Vec3f& c)
{
    constexpr float kAround = 2; // pixels
    constexpr float kEven = 12;
    for (const cv::Point2f d :
         {cv::Point2f(kAround, 0), cv::Point2f(-kAround, 0), cv::Point2f(0, kAround), cv::Point2f(0, -kAround)}) {
        const cv::Point2f q = p + d;
        if (!inPicture(q, bgr) || difference(colourAt(bgr, q), c) >= kEven)
            return false;
    }
    return true;
}

// The colours a few pixels outside the quad's sides, where that lies within the picture.
std::vector<cv::Vec3f> coloursJustOutside(const std::array<cv::Point2f, 4>& q, const cv::Mat& bgr)
{
    constexpr int samples = 8;
    constexpr float away = 3;
    const cv::Point2f centre = centreOf(q);
    std::vector<cv::Vec3f> colours;
    for (size_t s = 0; s < 4; ++s) {
        const cv::Point2f a = q[s], b = q[(s + 1) % 4];
        const cv::Point2f n = outwardNormal(a, b, centre);
        for (int i = 0; i < samples; ++i) {
            const cv::Point2f p = a + (b - a) * ((float(i) + 0.5f) / samples) + n * away;
            if (p.x >= 0 && p.y >= 0 && p.x <= float(bgr.cols - 1) && p.y <= float(bgr.rows - 1))
                colours.push_back(colourAt(bgr, p));
        }
    }
    return colours;
}

bool nearAny(const cv::Vec3f& c, const std::vector<cv::Vec3f>& colours)
{
    return std::any_of(colours.begin(), colours.end(), [&](const cv::Vec3f& o) { return difference(c, o) < 16; });
}

// What lies a little further out beyond the sides (past a rim or a line along them), each with the
// paper just inside at the same place.
using FarSamples = std::array<std::vector<std::pair<cv::Vec3f, cv::Vec3f>>, 4>; // inside, far outside

// Whether the surroundings a little way out from the sides are clearly lighter than the inside on
// nearly every side: a shadow cast on a light table, whose darker rim steps up towards its inside
// as a page's edge does; a page is lighter than what it lies on.
bool lighterBeyondRim(const FarSamples& far, int realSides)
{
    constexpr float kLighter = 20; // luminance
    int lighterSides = 0;
    for (const auto& side : far) {
        int lighter = 0;
        for (const auto& [in, out] : side)
            lighter += luminance(out) > luminance(in) + kLighter ? 1 : 0;
        lighterSides += !side.empty() && lighter * 2 > int(side.size()) ? 1 : 0;
    }
    return lighterSides > kDarkerSidesAllowed && lighterSides >= realSides - kDarkerSidesAllowed;
}

// The least colour difference between the paper just inside a side and what lies outside that is
// seen as a step: less where the paper is less lit than in full light, in proportion, but never less
// than at clipped paper; the full step for a surface too dark to be lit paper.
float stepNeeded(const cv::Vec3f& paper)
{
    if (std::min({paper[0], paper[1], paper[2]}) >= kClippedPaper)
        return kClippedStep;
    if (luminance(paper) < kDimmestPaper)
        return kStep;
    return std::clamp(kStep * luminance(paper) / kFullLight, kClippedStep, kStep);
}

// Whether a side steps from the paper to what lies outside on at least half its length, where the
// paper just inside it is hidden by print: the paper's colour seen round the outline stands in
// where print or paper lies just inside and the outside is darker.
bool stepsFromPaper(const std::vector<std::pair<cv::Vec3f, cv::Vec3f>>& side, const cv::Vec3f& paper)
{
    const PaperValues values(paper);
    int seen = 0;
    for (const auto& [in, out] : side)
        seen += (paperLike(in, values) || inkOn(in, values)) && luminance(out) < luminance(paper) &&
                difference(paper, out) >= stepNeeded(paper)
            ? 1
            : 0;
    return seen * 2 >= int(side.size());
}

// The colour of samples (with their luminance) at two thirds of the way from the darkest to the
// lightest: print covers less of a page than the paper does, but print close to the sides darkens
// many of the samples just inside them, and more of them on a coarse picture, where it blurs into
// them; their median then falls short of the paper's colour.
cv::Vec3f lighterPart(std::vector<std::pair<float, cv::Vec3f>>& lit)
{
    const auto lighter = lit.begin() + long(lit.size() * 2 / 3);
    std::nth_element(lit.begin(), lighter, lit.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    return lighter->second;
}

// lighterPart of the samples just inside all the sides.
cv::Vec3f lighterInside(const std::array<std::vector<cv::Vec3f>, 4>& inside)
{
    thread_local std::vector<std::pair<float, cv::Vec3f>> lit;
    lit.clear();
    for (const auto& side : inside)
        for (const auto& in : side)
            lit.emplace_back(luminance(in), in);
    return lighterPart(lit);
}

// lighterPart of the samples just inside one side.
cv::Vec3f lighterAlong(const std::vector<cv::Vec3f>& inside)
{
    thread_local std::vector<std::pair<float, cv::Vec3f>> lit;
    lit.clear();
    for (const auto& in : inside)
        lit.emplace_back(luminance(in), in);
    return lighterPart(lit);
}

// Whether, along a side with the paper just inside for a good part of it, a stretch of the inside
// is one even colour that is no paper: the desk seen beyond another side, or a paper of another
// hue as light as this one. The side then joins two slips (or a slip and a shadow's edge) lying
// apart; a page's paper goes on all along each side. `isPaper` marks which of `inside` look like
// the paper (paperLike), `paperCount` how many do.
bool otherSurfaceAlong(const std::vector<cv::Vec3f>& inside, const std::vector<char>& isPaper, int paperCount, int s,
                       const std::array<std::vector<std::pair<cv::Vec3f, cv::Vec3f>>, 4>& pairs, const PaperValues& paper)
{
    constexpr float kEven = 16;
    const int n = int(inside.size());
    if (paperCount < kSurfaceRun)
        return false;
    for (int start = 0; start + kSurfaceRun <= n; ++start) {
        if (std::any_of(isPaper.begin() + start, isPaper.begin() + start + kSurfaceRun, [](char b) { return b != 0; }))
            continue;
        const cv::Vec3f first = inside[size_t(start)];
        bool even = true;
        for (int i = start + 1; i < start + kSurfaceRun && even; ++i)
            even = difference(inside[size_t(i)], first) < kEven;
        if (!even)
            continue;
        if (looksLikeOutside(first, pairs, s) || (!sameChromaticity(first, paper) && luminance(first) >= 0.85f * paper.luminance))
            return true;
    }
    return false;
}

// Whether the inside of a side, from one of its corners for a stretch, is no paper: of a colour
// far from the paper's, changing little from sample to sample, and seen also beyond another side.
// The side then lies on the edge of something else crossing the page's end at an angle (a box's
// rim, another sheet's edge), and the outline takes in a wedge of what the page lies on between
// that edge and the page's end. A grey or tinted table passes paperLike beside pale paper, and so
// does paper in shade: the stretch is told from the paper by its hue, which paper under less light
// keeps (the paper along the rest of the same side stands for it: under coloured light a shade's
// hue drifts from the lit paper's), or, for a table of the paper's hue, by being the very colour
// seen just beyond the side that meets this one at that corner.
bool surfaceWedgeAlong(const std::vector<cv::Vec3f>& inside, const std::vector<char>& isPaper, int s,
                       const std::array<std::vector<std::pair<cv::Vec3f, cv::Vec3f>>, 4>& pairs, const PaperValues& paper)
{
    constexpr int kLeastPaper = 2; // samples of paper along the rest of the side
    constexpr int kLead = 2; // samples by the corner that may be of another thing lying there
    constexpr int kNearCorner = 3; // samples beyond the side beside, from the corner
    constexpr float kSameColour = 6;
    constexpr float kEven = 16; // between neighbouring samples: a table's light changes slowly
    constexpr float kSameHue = 0.012f; // most difference of a channel's share of the three
    const int n = int(inside.size());
    const auto shares = [](const cv::Vec3f& c) { return c / std::max(1.0f, c[0] + c[1] + c[2]); };
    const auto far = [&](int i) { return difference(inside[size_t(i)], paper.colour) >= kNotPaper; };
    for (const int dir : {1, -1}) {
        const int end = dir > 0 ? 0 : n - 1;
        if (!far(end) && !far(end + dir) && !far(end + 2 * dir))
            continue;
        for (int lead = 0; lead <= kLead; ++lead) {
            const int first = end + dir * lead;
            int run = 0;
            for (int i = first; i >= 0 && i < n && far(i); i += dir, ++run)
                if (run > 0 && difference(inside[size_t(i)], inside[size_t(i - dir)]) >= kEven)
                    break;
            if (run < kSurfaceRun)
                continue;
            int paperSeen = 0;
            cv::Vec3f lightest;
            for (int k = lead + run; k < n; ++k) {
                const size_t i = size_t(end + dir * k);
                if (!isPaper[i])
                    continue;
                if (paperSeen++ == 0 || luminance(inside[i]) > luminance(lightest))
                    lightest = inside[i];
            }
            if (paperSeen < kLeastPaper)
                continue;
            const cv::Vec3f& corner = inside[size_t(first)];
            const cv::Vec3f apart = shares(corner) - shares(lightest);
            bool surface = std::max({std::abs(apart[0]), std::abs(apart[1]), std::abs(apart[2])}) > kSameHue;
            // Of the paper's hue (a grey table beside white paper): the very colour seen just
            // beyond the side that meets this one at the corner, near that corner.
            const auto& beside = pairs[size_t(dir > 0 ? (s + 3) % 4 : (s + 1) % 4)];
            const int m = int(beside.size());
            for (int k = 0; k < std::min(kNearCorner, m) && !surface; ++k)
                surface = difference(corner, beside[size_t(dir > 0 ? m - 1 - k : k)].second) < kSameColour;
            if (surface && looksLikeOutside(corner, pairs, s))
                return true;
        }
    }
    return false;
}

// Whether a side runs, for a stretch, with no step at all between the inside and the outside, over
// one even colour that is also seen beyond another side: the side is taken on past the paper's end
// over the surface it lies on (a slip's side carried on to an edge beyond the slip). A page's side
// steps all along; a finger over it covers less, and is not the surface round the page.
bool runsOverSurface(const std::array<std::vector<std::pair<cv::Vec3f, cv::Vec3f>>, 4>& pairs, int s)
{
    constexpr int kRun = 5; // samples
    constexpr float kNoStep = 4;
    constexpr float kEven = 16;
    const auto& side = pairs[size_t(s)];
    const int n = int(side.size());
    for (int start = 0; start + kRun <= n; ++start) {
        const cv::Vec3f first = side[size_t(start)].first;
        bool flat = true;
        for (int i = start; i < start + kRun && flat; ++i)
            flat = difference(side[size_t(i)].first, side[size_t(i)].second) < kNoStep &&
                difference(side[size_t(i)].first, first) < kEven;
        if (flat && looksLikeOutside(first, pairs, s))
            return true;
    }
    return false;
}

// Whether, along most of a side, what lies just outside is much lighter than the candidate's paper
// and of another hue: a lighter sheet lying on the surface the candidate is a stretch of, its edge
// closing that stretch. A page is lighter than what it lies on.
bool lighterSheetBeyond(const std::vector<std::pair<cv::Vec3f, cv::Vec3f>>& side, const PaperValues& paper)
{
    const auto lighter = std::count_if(side.begin(), side.end(),
                                       [&](const auto& inOut) { return muchLighter(inOut.second, paper); });
    return lighter * 2 > long(side.size());
}

} // namespace

// Whether a colour can be the paper's colour under other light: its brightness within a wide
// range of the paper's (shadows and uneven light scale it), its chromaticity close.
bool paperLike(const cv::Vec3f& c, const cv::Vec3f& paper, float darkest)
{
    return paperLike(c, PaperValues(paper), darkest);
}

// Whether a colour can be print on the paper: darker, of the paper's hue, no more saturated (ink
// mixed in greys the paper; a darker pattern cell under a light stripe is the more saturated one).
bool inkOn(const cv::Vec3f& c, const cv::Vec3f& paper)
{
    return inkOn(c, PaperValues(paper));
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
    const cv::Point2f centre = centreOf(corners);
    const float reach = std::max(2.5f, 0.012f * float(std::max(bgr.cols, bgr.rows)));
    constexpr int samples = 16;
    // A search judges a hundred candidates: the samples' lists keep their room from one to the next.
    thread_local std::array<std::vector<cv::Vec3f>, 4> inside;
    thread_local std::array<std::vector<std::pair<cv::Vec3f, cv::Vec3f>>, 4> pairs; // inside, outside
    thread_local std::array<std::vector<cv::Vec3f>, 4> pairedInside; // the inside each pair's paper was taken from
    thread_local std::array<std::vector<cv::Point2f>, 4> outsideAt; // where each pair's outside was read
    thread_local FarSamples far;
    for (int s = 0; s < 4; ++s) {
        inside[size_t(s)].clear();
        pairs[size_t(s)].clear();
        pairedInside[size_t(s)].clear();
        outsideAt[size_t(s)].clear();
        far[size_t(s)].clear();
    }
    int realSides = 0, lighterSides = 0, deepSamples = 0, deepPaper = 0;
    std::array<bool, 4> printHidden{};
    double contrastSum = 0;
    for (int s = 0; s < 4; ++s) {
        const cv::Point2f a = corners[s], b = corners[(s + 1) % 4];
        const cv::Point2f n = -outwardNormal(a, b, centre); // inwards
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
            const PaperValues inPaper(in);
            deepPaper += paperLike(deep, inPaper, 0.8f) || inkOn(deep, inPaper) ? 1 : 0;
            // Outside, as far as the inside sample lies in, or up to the frame's edge where that is
            // nearer: a side close to the frame's edge is still judged by what lies beyond it.
            if (border)
                continue;
            const float farReach = reachWithin(p, -n, bgr.cols, bgr.rows, 3 * reach);
            const float outReach = std::min(reach, farReach);
            if (outReach < kLeastOutsideReach)
                continue;
            const cv::Vec3f out = colourAt(bgr, p - n * outReach);
            // Against the outside, the paper is also taken at the nearer depth where that steps
            // more: print near the edge of a small page, blurred, can match a light table.
            const cv::Vec3f& paperIn = difference(inNearer, out) > difference(in, out) ? inNearer : in;
            pairs[size_t(s)].emplace_back(paperIn, out);
            pairedInside[size_t(s)].push_back(in);
            outsideAt[size_t(s)].push_back(p - n * outReach);
            if (farReach >= 2 * reach)
                far[size_t(s)].emplace_back(in, colourAt(bgr, p - n * farReach));
            ++compared;
            // Where the side steps, the paper is the lighter side of the step.
            const bool step = difference(paperIn, out) >= stepNeeded(paperIn);
            stepped += step ? 1 : 0;
            // A rule printed just inside the side, blurred into the strip of paper beyond it, is
            // darker than a light surface: the paper a little deeper in shows the side's way up.
            const float lightest = std::max(
                {luminance(paperIn), luminance(colourAt(bgr, p + n * (1.6f * reach))), luminance(deep)});
            lighter += step && lightest >= luminance(out) - 6 ? 1 : 0;
        }
        if (border)
            continue;
        ++realSides;
        if (compared < samples / 2)
            return 0;
        // Print close to the side can hide the paper just inside it: such a side is judged again
        // once the paper's colour is known.
        printHidden[size_t(s)] = stepped * 2 < compared;
        contrastSum += double(stepped) / compared;
        lighterSides += lighter * 2 >= stepped ? 1 : 0;
    }
    if (lighterSides < realSides - kDarkerSidesAllowed || lighterBeyondRim(far, realSides))
        return 0;
    if (deepPaper * 2 < deepSamples)
        return 0;
    for (int ch = 0; ch < 3; ++ch) {
        std::array<float, 4 * samples> v;
        size_t count = 0;
        for (const auto& side : inside)
            for (const auto& in : side)
                v[count++] = in[ch];
        std::nth_element(v.begin(), v.begin() + long(count / 2), v.begin() + long(count));
        paper[ch] = v[count / 2];
    }
    const PaperValues paperValues(paper);
    // Paper darker than lit paper is rare, a surface as dark common (wood, cloth): such "paper" must
    // be near grey, go on inwards from more of the sides, and less of the inside may look like the
    // surface beyond them.
    const bool dimPaper = paperValues.luminance < kDimmestPaper;
    if (dimPaper && (paperValues.saturation > kMostSaturatedDimPaper || deepPaper * 10 < deepSamples * 6))
        return 0;
    // A side hidden by print is judged against the lighter part of what lies inside (see
    // lighterInside): the print that hides it darkens the median too. On a table lit unevenly the
    // paper along one side can be lighter than the paper seen all round, and the table beside it
    // lighter too: such a side is judged against the lighter part of the paper along it as well.
    cv::Vec3f hiddenPaper = paper;
    if (std::any_of(printHidden.begin(), printHidden.end(), [](bool hidden) { return hidden; })) {
        hiddenPaper = lighterInside(inside);
        for (int s = 0; s < 4; ++s)
            if (printHidden[size_t(s)] && !stepsFromPaper(pairs[size_t(s)], hiddenPaper)) {
                const cv::Vec3f sidePaper = lighterAlong(inside[size_t(s)]);
                if (luminance(sidePaper) <= luminance(hiddenPaper) || !stepsFromPaper(pairs[size_t(s)], sidePaper))
                    return 0;
            }
    }
    // A side with the same paper on both sides of it lies inside the page (a rule, a heading, a
    // line of text). A side that for a stretch has the same surface, not the paper, on both sides
    // joins things lying apart on a desk (two slips, a slip and a shadow's edge): a page's side is
    // a step all along, and only something small, a finger, covers it here and there. The surface
    // inside is looked for at both depths the paper was: a line of its own pattern running along the
    // side (the seam between two planks) darkens the nearer one.
    // Along a side hidden by print, the print blurred into the samples just inside can match an
    // even surface outside of about its grey (a light table) on a coarse picture: the same paper
    // lies on both sides there only where the outside also matches the lighter paper the side was
    // judged against, or is no even surface (paper with print on it).
    const auto surfaceOnBothSides = [&](const cv::Vec3f& in, const cv::Vec3f& out, bool likePaper) {
        return difference(in, out) < kStep && difference(in, paper) >= kNotPaper && !likePaper;
    };
    for (int s = 0; s < 4; ++s) {
        int same = 0, surface = 0;
        for (size_t i = 0; i < pairs[size_t(s)].size(); ++i) {
            const auto& [in, out] = pairs[size_t(s)][i];
            const bool likePaper = paperLike(in, paperValues);
            const auto sameAs = [&](const cv::Vec3f& paperSeen) {
                return difference(paperSeen, out) * dimmedBy(paperSeen, paperValues) < stepNeeded(paperSeen) - kSameBelowStep;
            };
            same += likePaper && sameAs(in) &&
                    (!printHidden[size_t(s)] || sameAs(hiddenPaper) || !evenAround(bgr, outsideAt[size_t(s)][i], out))
                ? 1
                : 0;
            const cv::Vec3f& deeper = pairedInside[size_t(s)][i];
            surface += surfaceOnBothSides(in, out, likePaper) ||
                    (deeper != in && surfaceOnBothSides(deeper, out, paperLike(deeper, paperValues)))
                ? 1
                : 0;
        }
        const int compared = int(pairs[size_t(s)].size());
        if (compared > 0 && (same * 10 >= compared * 4 || surface * 3 >= compared))
            return 0;
    }
    int even = 0, total = 0;
    bool wedge = false;
    thread_local std::vector<char> isPaper;
    for (int s = 0; s < 4; ++s) {
        int sideEven = 0;
        isPaper.clear();
        for (const auto& in : inside[size_t(s)]) {
            isPaper.push_back(paperLike(in, paperValues) ? 1 : 0);
            sideEven += isPaper.back();
        }
        // Along the frame's edge the page itself must go on.
        if (sideOnFrame[size_t(s)] && sideEven * 10 < int(inside[size_t(s)].size()) * 7)
            return 0;
        if (!sideOnFrame[size_t(s)] &&
            (otherSurfaceAlong(inside[size_t(s)], isPaper, sideEven, s, pairs, paperValues) ||
             lighterSheetBeyond(pairs[size_t(s)], paperValues) || runsOverSurface(pairs, s)))
            return 0;
        wedge = wedge || (!sideOnFrame[size_t(s)] && surfaceWedgeAlong(inside[size_t(s)], isPaper, s, pairs, paperValues));
        even += sideEven;
        total += int(inside[size_t(s)].size());
    }
    const double evenShare = double(even) / total;
    if (evenShare < 0.5)
        return 0;
    int paperInside = 0, surfaceInside = 0, lighterInside = 0;
    constexpr int grid = 8;
    for (int j = 0; j < grid; ++j)
        for (int i = 0; i < grid; ++i) {
            const cv::Point2f p = gridPoint(corners, 0.1f + 0.8f * (float(i) + 0.5f) / grid,
                                            0.1f + 0.8f * (float(j) + 0.5f) / grid);
            const cv::Vec3f c = colourAt(bgr, p);
            if (paperLike(c, paperValues))
                ++paperInside;
            // Grey print passes for no surface, unless it is a stretch of one even colour of
            // another hue than the paper's (the paper in shade keeps its hue).
            else if (!greyPrint(c, paperValues) || (!sameChromaticity(c, paperValues) && evenAround(bgr, p, c)))
                surfaceInside += looksLikeOutside(c, pairs) ? 1 : 0;
            lighterInside += muchLighter(c, paperValues) ? 1 : 0;
        }
    if (paperInside * 100 < 45 * grid * grid)
        return 0;
    // Much of what is neither paper nor print looks like what lies outside: the candidate is a
    // part of a pattern (the light bands of a checked cloth round its dark squares), not a page.
    if (surfaceInside * 100 > (dimPaper ? 12 : 20) * grid * grid)
        return 0;
    // Paper is the lightest thing on the page: a candidate holding a good part of something much
    // lighter than its own "paper" is a stretch of the surface round a page lying on it (planks
    // round a sheet, a shadow over part of one).
    if (lighterInside * 100 > kMostLighterShare * grid * grid)
        return 0;
    return (0.4 + 0.6 * evenShare) * (contrastSum / std::max(1, realSides)) * (wedge ? kWedgeOfSurface : 1.0);
}

// The colours at a grid of points over `outer` that lie a pixel or more clear of `inner` (a quad
// within it), so that the inner outline's own edge does not count.
constexpr int kBetweenGrid = 16;
std::vector<cv::Vec3f> coloursBetween(const std::array<cv::Point2f, 4>& outer, const std::array<cv::Point2f, 4>& inner,
                                      const cv::Mat& bgr, int grid = kBetweenGrid)
{
    const std::vector<cv::Point2f> innerContour(inner.begin(), inner.end());
    std::vector<cv::Vec3f> colours;
    for (int j = 0; j < grid; ++j)
        for (int i = 0; i < grid; ++i) {
            const cv::Point2f p = gridPoint(outer, (float(i) + 0.5f) / float(grid), (float(j) + 0.5f) / float(grid));
            if (cv::pointPolygonTest(innerContour, p, true) <= -1.0)
                colours.push_back(colourAt(bgr, p));
        }
    return colours;
}

double paperShareBetween(const std::array<cv::Point2f, 4>& outer, const std::array<cv::Point2f, 4>& inner, const cv::Mat& bgr,
                         const cv::Vec3f& paper, bool endToFrame)
{
    // The same paper, not merely a light surface of much its colour: the paper's edge is a visible
    // step, so what lies beyond it differs by more than this.
    constexpr float kSamePaper = 24;
    constexpr double kPaperAmongPrint = 0.15;
    const std::vector<cv::Vec3f> beyondOuter = coloursJustOutside(outer, bgr);
    const PaperValues paperValues(paper);
    constexpr int kFineGrid = 4 * kBetweenGrid;
    std::vector<cv::Vec3f> colours = coloursBetween(outer, inner, bgr);
    if (int(colours.size()) < kBetweenGrid)
        colours = coloursBetween(outer, inner, bgr, kFineGrid);
    const int between = int(colours.size());
    int paperBetween = 0, printBetween = 0, printLikeSurface = 0;
    for (const cv::Vec3f& c : colours) {
        // Between a page's end and the frame's edge, the surface seen beyond the page's sides is no
        // paper however light it is: the page's end, close to the frame, was the right one.
        if (endToFrame && nearAny(c, beyondOuter)) {
            printLikeSurface += difference(c, paper) >= kSamePaper && inkOn(c, paperValues) ? 1 : 0;
            continue;
        }
        if (difference(c, paper) < kSamePaper)
            ++paperBetween;
        else
            printBetween += inkOn(c, paperValues) && !nearAny(c, beyondOuter) ? 1 : 0;
    }
    if (between < kBetweenGrid)
        return -1;
    // Dense print (lines of text, blurred together on the reduced picture) covers much of the
    // paper; it counts with the paper where the paper itself still shows between it and it does not
    // look like the surface just outside the outer quad (a darker table of the paper's hue). Between
    // a page's end and the frame's edge the page's own sides bound the strip, and a table there
    // would be the surface seen beyond them: print counts however little paper shows, and where
    // the paper does show, even print blurred to the grey of the surface beyond the sides does.
    const double paperShare = double(paperBetween) / between;
    if (endToFrame)
        return double(paperBetween + printBetween + (paperShare >= kPaperAmongPrint ? printLikeSurface : 0)) / between;
    return paperShare >= kPaperAmongPrint ? double(paperBetween + printBetween) / between : paperShare;
}

bool shadedPaperBetween(const std::array<cv::Point2f, 4>& outer, const std::array<cv::Point2f, 4>& inner, const cv::Mat& bgr,
                        const cv::Vec3f& paper)
{
    constexpr float kShaded = 0.9f; // of the paper's brightness, at most
    constexpr double kShadedShare = 0.8;
    constexpr float kPrint = 20; // luminance below the shaded paper's
    constexpr double kLeastPrint = 0.15, kMostPrint = 0.6;
    // A shadow dims the paper's channels alike: its chromaticity stays much closer to the paper's
    // than that of a surface of a similar grey.
    constexpr float kSameHue = 0.012f;
    constexpr double kSameHueShare = 0.6; // of what lies between and is no print
    const PaperValues paperValues(paper);
    const std::vector<cv::Vec3f> colours = coloursBetween(outer, inner, bgr);
    const int n = int(colours.size());
    if (n < kBetweenGrid)
        return false;
    std::vector<float> levels;
    int shaded = 0;
    for (const cv::Vec3f& c : colours) {
        levels.push_back(luminance(c));
        shaded += levels.back() < kShaded * paperValues.luminance && (paperLike(c, paperValues) || inkOn(c, paperValues)) ? 1 : 0;
    }
    if (shaded < kShadedShare * n)
        return false;
    // The shaded paper's own brightness: the lighter part of what lies between.
    std::vector<float> sorted = levels;
    std::nth_element(sorted.begin(), sorted.begin() + long(3 * sorted.size() / 4), sorted.end());
    const float shadedPaper = sorted[3 * sorted.size() / 4];
    int print = 0, sameHue = 0;
    for (size_t i = 0; i < colours.size(); ++i) {
        if (levels[i] < shadedPaper - kPrint) {
            ++print;
            continue;
        }
        const cv::Vec3f& c = colours[i];
        const float sum = c[0] + c[1] + c[2] + 30;
        bool same = true;
        for (int ch = 0; ch < 3; ++ch)
            same = same && std::abs(c[ch] / sum - paperValues.share[size_t(ch)]) <= kSameHue;
        sameHue += same ? 1 : 0;
    }
    return sameHue >= kSameHueShare * (n - print) && print >= kLeastPrint * n && print <= kMostPrint * n;
}

bool printedBandBetween(const std::array<cv::Point2f, 4>& outer, const std::array<cv::Point2f, 4>& inner, const cv::Mat& bgr,
                        const cv::Vec3f& paper)
{
    constexpr float kSameColour = 24;
    constexpr double kBanded = 0.7; // share of the space between that is paper or the band
    constexpr double kSurfaceLike = 0.35; // share of the colours beyond `outer` the band may be near
    const std::vector<cv::Point2f> innerContour(inner.begin(), inner.end());
    const std::vector<cv::Vec3f> colours = coloursBetween(outer, inner, bgr);
    const int between = int(colours.size());
    int paperBetween = 0;
    std::array<std::vector<float>, 3> channels;
    std::vector<cv::Vec3f> others;
    for (const cv::Vec3f& c : colours) {
        if (difference(c, paper) < kSameColour) {
            ++paperBetween;
            continue;
        }
        others.push_back(c);
        for (int k = 0; k < 3; ++k)
            channels[size_t(k)].push_back(c[k]);
    }
    if (between < kBetweenGrid || others.size() < size_t(kBetweenGrid / 2))
        return false;
    const cv::Vec3f band(median(channels[0]), median(channels[1]), median(channels[2]));
    const long inBand = std::count_if(others.begin(), others.end(),
                                      [&](const cv::Vec3f& c) { return difference(c, band) < kSameColour; });
    if (double(paperBetween + inBand) < kBanded * between)
        return false;
    // Not a stretch of the surface the page lies on: that shows just outside `outer` alongside
    // the band, where a printed band has the surface beyond it.
    long surfaceLike = 0, beyond = 0;
    const cv::Point2f centre = centreOf(outer);
    for (size_t s = 0; s < 4; ++s) {
        const cv::Point2f a = outer[s], b = outer[(s + 1) % 4];
        const cv::Point2f n = outwardNormal(a, b, centre);
        constexpr int samples = 16;
        for (int i = 0; i < samples; ++i) {
            const cv::Point2f q = a + (b - a) * ((float(i) + 0.5f) / samples);
            const cv::Point2f p = q + n * 3.0f;
            if (cv::pointPolygonTest(innerContour, q - n * 2.0f, true) > -1.0 || !inPicture(p, bgr))
                continue;
            ++beyond;
            surfaceLike += difference(colourAt(bgr, p), band) < kSameColour ? 1 : 0;
        }
    }
    return beyond > 0 && double(surfaceLike) <= kSurfaceLike * double(beyond);
}

} // namespace plat::vision_detail
