#include "platform/vision/detail/PrintMargins.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace plat::vision_detail {

namespace {

constexpr int kMarginStep = 10; // grey levels the band stands above the print, and the surface in full light
// The grey of paper in full light. The paper's step to what it lies on is a difference in how much
// of the light each sends back: under dimmer light the same difference shows as fewer levels.
constexpr int kFullLight = 220;
// White paper where the exposure clips it shows less of its step to a light surface than it has:
// a band that light needs to stand this far above the surface only, and no band less.
constexpr int kClippedMargin = 244;
constexpr int kClippedMarginStep = 8;
constexpr int kWidestMargin = 2; // pixels from the print's step to the band's lightest pixel
constexpr float kSeenAlong = 0.6f; // least share of the print's steps with the band beside them

// Grey level (the mean of B, G, R) at p, or -1 outside the picture.
int greyAt(const cv::Mat& picture, cv::Point2f p)
{
    const int x = cvRound(p.x), y = cvRound(p.y);
    if (x < 0 || y < 0 || x >= picture.cols || y >= picture.rows)
        return -1;
    const cv::Vec3b& c = picture.at<cv::Vec3b>(y, x);
    return (c[0] + c[1] + c[2]) / 3;
}

// The least step from a band of grey `light` down to the surface beyond it: less where the band is
// less lit than paper in full light, in proportion, but never less than at clipped paper.
int stepToSurface(int light)
{
    if (light >= kClippedMargin)
        return kClippedMarginStep;
    return std::clamp(kMarginStep * light / kFullLight, kClippedMarginStep, kMarginStep);
}

// How far from p, towards `out`, the light band beside print ends: the print darker just behind
// p, then the band's lightest pixel within kWidestMargin, then a drop to something darker for two
// pixels. Negative where no such band lies there (or the picture ends first).
float bandEnd(const cv::Mat& picture, cv::Point2f p, cv::Point2f out)
{
    const auto at = [&](int k) { return greyAt(picture, p + out * float(k)); };
    const int behindNear = at(-1), behindFar = at(-2);
    if (behindNear < 0 || behindFar < 0)
        return -1;
    int peak = 0, light = at(0);
    for (int k = 1; k <= kWidestMargin; ++k)
        if (const int v = at(k); v > light) {
            peak = k;
            light = v;
        }
    if (light < 0 || light - std::min(behindNear, behindFar) < kMarginStep)
        return -1;
    // The band's end: the largest drop within two pixels after its lightest pixel.
    int beyond[4]; // at(peak + 1 + j)
    for (int j = 0; j < 4; ++j)
        if ((beyond[j] = at(peak + 1 + j)) < 0)
            return -1;
    int end = 0, drop = light - beyond[0];
    for (int j = 1; j <= 2; ++j)
        if (beyond[j - 1] - beyond[j] > drop) {
            end = j;
            drop = beyond[j - 1] - beyond[j];
        }
    const int step = stepToSurface(light);
    if (light - beyond[end] < step || light - beyond[end + 1] < step)
        return -1;
    return float(peak + end) + 0.5f;
}

// The ends of the light band beside the steps of `print` on the side they are lighter towards
// (`risingSteps`), where the band is seen beside most of them; each with whether the print's step
// there is on a clear edge.
struct BandEnds {
    cv::Point2f inwards; // from the band towards the print
    std::vector<cv::Point2f> points;
    std::vector<char> clear;
    float offset = 0; // the median distance from the print's line
};

bool bandBeside(const Line& print, bool risingSteps, const cv::Mat& picture, int minVotes, BandEnds& band)
{
    const std::vector<int>& steps = risingSteps ? print.rising : print.falling;
    if (steps.empty() || steps.back() < 2 * minVotes)
        return false;
    const cv::Point2f out = risingSteps ? print.n : -print.n;
    std::vector<float> offsets;
    // Once more steps lack the band than may, the rest need not be looked at.
    const int mayLack = steps.back() - int(std::ceil(kSeenAlong * float(steps.back())));
    int lacking = 0;
    for (size_t i = 0; i + 1 < steps.size() && lacking <= mayLack; ++i) {
        if (steps[i + 1] == steps[i])
            continue;
        const cv::Point2f p = print.at(float(print.t0) + float(i));
        const float end = bandEnd(picture, p, out);
        if (end < 0) {
            ++lacking;
            continue;
        }
        band.points.push_back(p + out * end);
        band.clear.push_back(print.clear[i + 1] > print.clear[i] ? 1 : 0);
        offsets.push_back(end);
    }
    if (int(offsets.size()) < 2 * minVotes || float(offsets.size()) < kSeenAlong * float(steps.back()))
        return false;
    std::nth_element(offsets.begin(), offsets.begin() + long(offsets.size() / 2), offsets.end());
    band.offset = offsets[offsets.size() / 2];
    band.inwards = -out;
    return true;
}

// Counts the band's ends within a pixel of line l as its steps up towards the print where it has
// no step of its own there, if at least `least` lie that close; how many do.
int addBandSteps(Line& l, const BandEnds& band, int least)
{
    if (l.rising.empty())
        return 0;
    auto nearLine = [&](cv::Point2f p) { return std::abs(l.n.dot(p) - l.rho) <= 1; };
    const int near = int(std::count_if(band.points.begin(), band.points.end(), nearLine));
    if (near < least)
        return near;
    const size_t count = l.rising.size() - 1;
    std::vector<char> atBand(count, 0); // 1: a band's end, 2: one beside a step on a clear edge
    for (size_t k = 0; k < band.points.size(); ++k) {
        const cv::Point2f& p = band.points[k];
        if (!nearLine(p))
            continue;
        const long i = std::lround(p.dot(l.d)) - l.t0;
        if (i >= 0 && size_t(i) < count)
            atBand[size_t(i)] = char(std::max<int>(atBand[size_t(i)], 1 + band.clear[k]));
    }
    const std::vector<int> rising = l.rising, falling = l.falling, clear = l.clear;
    for (size_t j = 0; j < count; ++j) {
        const bool ownRising = rising[j + 1] > rising[j], ownFalling = falling[j + 1] > falling[j];
        const bool ownClear = clear[j + 1] > clear[j];
        const bool added = atBand[j] > 0 && !ownRising && !ownFalling;
        l.rising[j + 1] = l.rising[j] + (ownRising || added ? 1 : 0);
        l.clear[j + 1] = l.clear[j] + (ownClear || (added && atBand[j] > 1) ? 1 : 0);
    }
    return near;
}

} // namespace

void addPrintMargins(std::vector<Line>& lines, const cv::Mat& picture, const cv::Mat& edges, const cv::Mat& dx, const cv::Mat& dy,
                     int minVotes)
{
    // The bands beside the lines as found, before any line gets steps from them.
    std::vector<std::pair<size_t, BandEnds>> bands;
    for (size_t p = 0; p < lines.size(); ++p)
        for (const bool risingSteps : {true, false}) {
            BandEnds band;
            if (!lines[p].border && bandBeside(lines[p], risingSteps, picture, minVotes, band))
                bands.emplace_back(p, std::move(band));
        }
    const float sameWay = std::cos(6.0f * float(CV_PI) / 180);
    for (const auto& [p, band] : bands) {
        // A line the paper's edge was found on already gets the band's ends as steps.
        bool onLine = false;
        for (size_t k = 0; k < lines.size(); ++k)
            if (k != p && !lines[k].border && lines[k].n.dot(band.inwards) > sameWay)
                onLine = addBandSteps(lines[k], band, 2 * minVotes) >= 2 * minVotes || onLine;
        if (onLine)
            continue;
        const Line& print = lines[p];
        Line margin = makeLine(band.inwards.dot(print.n * print.rho) - band.offset, std::atan2(band.inwards.y, band.inwards.x));
        measureSupport(margin, edges, dx, dy);
        if (addBandSteps(margin, band, 2 * minVotes) >= 2 * minVotes)
            lines.push_back(std::move(margin));
    }
}

} // namespace plat::vision_detail
