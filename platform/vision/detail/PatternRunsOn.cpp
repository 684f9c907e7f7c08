#include "platform/vision/detail/PatternRunsOn.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/vision/detail/OutlineAppearance.h"

namespace plat::vision_detail {

namespace {

constexpr int kProfiles = 5; // across each side
constexpr float kLeastPeriod = 3; // pixels; below this a shift hardly moves off a smooth stretch
constexpr float kMostPeriod = 0.25f; // of the picture's larger side
constexpr float kLeastSwing = 15; // colour difference between the pattern's parts
constexpr float kRepeats = 0.45f; // a shift repeats the pattern with this share of the swing left
constexpr float kSameColours = 10; // outside matches the inside this closely at the same phase

// Colours along a ray from `from` the way `dir` (a unit vector), a pixel apart, `count` of them.
std::vector<cv::Vec3f> profile(cv::Point2f from, cv::Point2f dir, int count, const cv::Mat& smooth)
{
    std::vector<cv::Vec3f> colours;
    colours.reserve(size_t(std::max(0, count)));
    for (int i = 0; i < count; ++i)
        colours.push_back(colourAt(smooth, from + dir * float(i)));
    return colours;
}

// A profile's colours channel by channel, as whole numbers: they are 8-bit values read off the
// picture, so the differences between them, and a profile's worth of those added up, are whole
// numbers a float holds exactly. Added up as integers they give the float sums bit for bit, in a
// loop the compiler vectorises.
struct ProfileChannels {
    explicit ProfileChannels(const std::vector<cv::Vec3f>& p)
    {
        for (auto& channel : values)
            channel.reserve(p.size());
        for (const cv::Vec3f& c : p)
            for (int k = 0; k < 3; ++k)
                values[size_t(k)].push_back(short(c[k]));
    }
    std::array<std::vector<short>, 3> values;
    int size() const { return int(values[0].size()); }
};

// The mean difference between the colours of `p` and those `shift` further on: built for the wider
// vector units too where the processor has them (whole numbers, so the same sum either way).
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
float shiftedDifference(const ProfileChannels& p, int shift)
{
    const int n = p.size() - shift;
    if (n <= 0)
        return 0;
    const short *b = p.values[0].data(), *g = p.values[1].data(), *r = p.values[2].data();
    int sum = 0;
    for (int i = 0; i < n; ++i)
        sum += std::max({std::abs(b[i] - b[i + shift]), std::abs(g[i] - g[i + shift]), std::abs(r[i] - r[i + shift])});
    return float(sum) / float(n);
}

struct Period {
    int length = 0; // 0: no repeat seen
    float swing = 0; // the largest mean difference at a shorter shift
};

// The shortest shift, from `least` up to `most` and to half the profile (two repeats seen), after
// which the colours repeat: the difference falls to a small share of what it rose to at shorter
// shifts (a smooth change of light does not fall again), then to the local least from there.
Period periodOf(const std::vector<cv::Vec3f>& colours, int least, int most)
{
    most = std::min(most, int(colours.size()) / 2);
    Period found;
    if (most < 1)
        return found;
    const ProfileChannels channels(colours);
    float swing = 0;
    for (int shift = 1; shift <= most; ++shift) {
        const float d = shiftedDifference(channels, shift);
        if (shift >= least && swing >= kLeastSwing && d <= kRepeats * swing) {
            found.length = shift;
            found.swing = swing;
            float best = d;
            for (int next = shift + 1; next <= most; ++next) {
                const float dn = shiftedDifference(channels, next);
                if (dn >= best)
                    break;
                best = dn;
                found.length = next;
            }
            return found;
        }
        swing = std::max(swing, d);
    }
    return found;
}

enum class Across { Unknown, RunsOn, Stops };

// Whether the brightness of the first `count` colours spans at least `least`.
bool swingsWithin(const std::vector<cv::Vec3f>& colours, int count, float least)
{
    float lightest = 0, darkest = 255;
    for (size_t i = 0; i < std::min(colours.size(), size_t(std::max(0, count))); ++i) {
        lightest = std::max(lightest, luminance(colours[i]));
        darkest = std::min(darkest, luminance(colours[i]));
    }
    return lightest - darkest >= least;
}

// How many pixels from `from` the way `dir` (a unit vector), up to `most`, stay within the picture.
int roomWithin(cv::Point2f from, cv::Point2f dir, int most, const cv::Mat& smooth)
{
    int room = 0;
    while (room < most) {
        const cv::Point2f p = from + dir * float(room + 1);
        if (!inPicture(p, smooth))
            break;
        ++room;
    }
    return room;
}

// Whether the pattern inside, across the side at `at` the way `inwards`, for `depth` pixels, goes
// on outside. The period is seen inside, or where the candidate is too narrow for two of them,
// outside; either way what decides is whether the colours outside are those inside at the same
// place of the next repeat.
Across acrossSide(cv::Point2f at, cv::Point2f inwards, float depth, const cv::Mat& smooth)
{
    const int least = int(std::ceil(kLeastPeriod));
    const int most = int(kMostPeriod * float(std::max(smooth.cols, smooth.rows)));
    const int across = int(std::min(depth, float(smooth.cols + smooth.rows)));
    const std::vector<cv::Vec3f> inside = profile(at + inwards, inwards, across - 1, smooth);
    const std::vector<cv::Vec3f> outside = profile(at - inwards, -inwards, roomWithin(at, -inwards, 2 * most, smooth), smooth);
    // A plain surface just beyond the side cannot go on with a pattern: the cheap test first.
    if (!swingsWithin(outside, most, 0.5f * kLeastSwing))
        return Across::Stops;
    Period period = periodOf(inside, least, most);
    if (period.length == 0)
        period = periodOf(outside, least, most);
    if (period.length == 0 || int(inside.size()) < period.length - 1)
        return Across::Unknown;
    // Half a period or more beyond the side, within the picture.
    const int count = std::min(period.length - 1, int(outside.size()));
    if (count < std::max(2, period.length / 2))
        return Across::Unknown;
    // Outside at u pixels matches inside at period − u: the same place in the next repeat.
    float sum = 0, lightest = 0, darkest = 255;
    for (int u = 1; u <= count; ++u) {
        const cv::Vec3f& out = outside[size_t(u - 1)];
        sum += difference(out, inside[size_t(period.length - u - 1)]);
        lightest = std::max(lightest, luminance(out));
        darkest = std::min(darkest, luminance(out));
    }
    const float mismatch = sum / float(count);
    // The stretch outside shows the pattern's swing itself: a plain surface beyond does not go on
    // with the print's repeat.
    return mismatch <= kSameColours && lightest - darkest >= 0.5f * period.swing ? Across::RunsOn : Across::Stops;
}

} // namespace

bool patternRunsOn(const std::array<cv::Point2f, 4>& corners, const std::array<bool, 4>& sideOnFrame, const cv::Mat& smooth)
{
    const cv::Point2f centre = centreOf(corners);
    int sidesRunOn = 0;
    for (size_t s = 0; s < 4; ++s) {
        if (sideOnFrame[s])
            continue;
        const cv::Point2f a = corners[s], b = corners[(s + 1) % 4];
        const cv::Point2f inwards = -outwardNormal(a, b, centre);
        // The far side's line, which the profiles run up to.
        const cv::Point2f c = corners[(s + 2) % 4], d = corners[(s + 3) % 4];
        const cv::Point2f m(-(d - c).y, (d - c).x);
        const float facing = m.dot(inwards);
        if (std::abs(facing) < 1e-3f)
            continue;
        int runOn = 0, seen = 0;
        for (int i = 0; i < kProfiles; ++i) {
            const cv::Point2f at = a + (b - a) * (0.2f + 0.6f * float(i) / (kProfiles - 1));
            const float depth = m.dot(c - at) / facing;
            const Across across = acrossSide(at, inwards, depth, smooth);
            seen += across != Across::Unknown ? 1 : 0;
            runOn += across == Across::RunsOn ? 1 : 0;
        }
        sidesRunOn += runOn * 2 > seen ? 1 : 0;
        if (sidesRunOn >= 2)
            return true;
    }
    return false;
}

} // namespace plat::vision_detail
