#include "platform/vision/detail/SharpSides.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace plat::vision_detail {

namespace {

constexpr int kProfiles = 16; // along a side
constexpr int kAlong = 4; // pixels either way along the side averaged into each point of a profile
constexpr float kAcross = 0.03f; // of the picture's larger side: how far a profile reaches either way
constexpr float kSharpWithin = 0.0025f; // of the picture's larger side, either way of the steepest point
constexpr int kPatience = 5; // points a level may go without a new extreme before the step has ended
constexpr float kLeastRise = 12; // grey levels; a smaller step is too faint to tell
// A sheet's edge makes most of its step within kSharpWithin of its steepest point, blurred or not;
// a shadow's edge or a reflection's makes less than half of it there.
constexpr float kLeastSharpShare = 0.5f;
// Of the picture's larger side: how far either way of a side its step is looked for (a side found
// on a coarse picture lies a few pixels off the edge, and may be tilted by a degree or two).
constexpr float kStepReach = 0.012f;

// The grey levels across a side at one place, a pixel apart, each the mean of a few pixels along
// the side: read where they are asked for, as most of a profile is never needed.
class Profile {
public:
    Profile(const PixelReader& pixels, cv::Point2f at, cv::Point2f along, cv::Point2f across, int half)
        : pixels_(pixels)
        , at_(at)
        , along_(along)
        , across_(across)
        , half_(half)
        , levels_(size_t(2 * half + 1), kUnread)
    {
    }
    int size() const { return int(levels_.size()); }
    float operator[](int k)
    {
        float& level = levels_[size_t(k)];
        if (level == kUnread) {
            int sum = 0;
            const cv::Point2f p = at_ + across_ * float(k - half_);
            for (int j = -kAlong; j <= kAlong; ++j) {
                const cv::Point2f q = p + along_ * float(j);
                sum += pixels_.grey(cvRound(q.x), cvRound(q.y));
            }
            level = float(sum) / (2 * kAlong + 1);
        }
        return level;
    }

private:
    static constexpr float kUnread = -1;
    const PixelReader& pixels_;
    cv::Point2f at_, along_, across_;
    int half_;
    std::vector<float> levels_;
};

// From index `from`, the way `dir` (+1 or −1), where the profile stops moving the way `sign` (+1
// up, −1 down): its extreme before `kPatience` points pass without a new one.
int stepEnd(Profile& p, int from, int dir, float sign)
{
    int extreme = from;
    for (int k = from + dir; k >= 0 && k < p.size() && std::abs(k - extreme) <= kPatience; k += dir)
        if (sign * (p[k] - p[extreme]) > 0)
            extreme = k;
    return extreme;
}

// The share of the step in profile p (its steepest point within `near` of index `centre`) made
// within `within` of that point; -1 when the profile shows no step.
float profileSharpShare(Profile& p, int centre, int near, int within)
{
    const int last = p.size() - 1;
    int steepest = -1;
    float most = 0;
    for (int k = std::max(2, centre - near); k <= std::min(last - 2, centre + near); ++k) {
        const float g = std::abs(p[k + 2] - p[k - 2]);
        if (g > most) {
            most = g;
            steepest = k;
        }
    }
    if (steepest < 0)
        return -1;
    const float up = p[steepest + 2] > p[steepest - 2] ? 1.0f : -1.0f;
    // The whole step: on from the steepest point as long as the level goes on falling one way
    // and rising the other.
    const float lo = p[stepEnd(p, steepest, -int(up), -1)], hi = p[stepEnd(p, steepest, int(up), 1)];
    if (hi - lo < kLeastRise)
        return -1;
    // The most it rises within `within` of the steepest point: print close to the paper's edge (a
    // rule, a frame's line) may darken the paper again a few pixels in.
    float highest = p[steepest], lowest = highest;
    for (int k = std::max(0, steepest - within); k <= std::min(last, steepest + within); ++k) {
        const float side = float(k - steepest) * up;
        if (side > 0)
            highest = std::max(highest, p[k]);
        else if (side < 0)
            lowest = std::min(lowest, p[k]);
    }
    return std::min(1.0f, (highest - lowest) / (hi - lo));
}

} // namespace

float sharpShare(const PixelReader& pixels, cv::Point2f a, cv::Point2f b, float reach, int pictureSize)
{
    cv::Point2f d = b - a;
    const float length = std::hypot(d.x, d.y);
    if (length < 4 * kAlong)
        return -1;
    d /= length;
    const cv::Point2f n(-d.y, d.x);
    const int near = int(std::ceil(reach));
    const int half = std::max(near + kPatience, int(kAcross * float(pictureSize)));
    const int within = std::max(3, int(std::lround(kSharpWithin * float(pictureSize))));
    std::vector<float> shares;
    for (int i = 0; i < kProfiles; ++i) {
        Profile profile(pixels, a + (b - a) * (0.1f + 0.8f * (float(i) + 0.5f) / kProfiles), d, n, half);
        const float share = profileSharpShare(profile, half, near, within);
        if (share >= 0)
            shares.push_back(share);
    }
    if (shares.size() * 2 < size_t(kProfiles))
        return -1;
    std::nth_element(shares.begin(), shares.begin() + long(shares.size() / 2), shares.end());
    return shares[shares.size() / 2];
}

float straightStepShare(const PixelReader& pixels, cv::Point2f a, cv::Point2f b, cv::Point2f inside, float paper, int pictureSize)
{
    constexpr int kSteps = 16; // profiles along the side
    constexpr int kNear = 3, kFar = 6; // pixels either way of a step between which the levels beside it are read
    constexpr float kLeastStep = 10; // grey levels, over four pixels and between the levels beside it
    constexpr float kPaperSlack = 16; // grey levels the level inside may lie further from the paper's than outside
    constexpr float kOnLine = 1.5f; // pixels
    constexpr float kMostSlope = 0.08f; // of the line through the steps, against the side
    cv::Point2f d = b - a;
    const float length = std::hypot(d.x, d.y);
    if (length < 24)
        return -1;
    d /= length;
    cv::Point2f n(-d.y, d.x);
    if (n.dot(inside - (a + b) * 0.5f) < 0)
        n = -n;
    const int half = std::max(6, int(std::lround(kStepReach * float(pictureSize))));
    std::array<float, kSteps> offset{};
    std::array<float, kSteps> along{};
    std::array<bool, kSteps> stepped{};
    std::vector<float> level(size_t(2 * (half + kFar) + 1));
    for (int i = 0; i < kSteps; ++i) {
        const float t = 0.1f + 0.8f * (float(i) + 0.5f) / kSteps;
        const cv::Point2f p = a + (b - a) * t;
        for (int k = -half - kFar; k <= half + kFar; ++k) {
            const cv::Point2f q = p + n * float(k);
            int sum = 0;
            for (int j = -1; j <= 1; ++j)
                sum += pixels.grey(cvRound(q.x + d.x * float(j)), cvRound(q.y + d.y * float(j)));
            level[size_t(k + half + kFar)] = float(sum) / 3;
        }
        auto at = [&](int k) { return level[size_t(k + half + kFar)]; };
        // The strongest step from one level to another (not a line of print, back to the level it
        // left within a few pixels) with the paper's level on the inside rather than the outside.
        float most = 0;
        int where = 0;
        for (int k = -half; k <= half; ++k) {
            const float g = at(k + 2) - at(k - 2);
            float in = 0, out = 0;
            for (int j = kNear; j <= kFar; ++j) {
                in += at(k + j);
                out += at(k - j);
            }
            in /= float(kFar - kNear + 1);
            out /= float(kFar - kNear + 1);
            const float across = in - out;
            const bool paperInside = std::abs(in - paper) < std::abs(out - paper) + kPaperSlack;
            const float step = paperInside && g * across > 0 ? std::min(std::abs(g), std::abs(across)) : 0.0f;
            if (step > most) {
                most = step;
                where = k;
            }
        }
        along[size_t(i)] = t * length;
        offset[size_t(i)] = float(where);
        stepped[size_t(i)] = most >= kLeastStep;
    }
    // The most steps on one line, nearly along the side: through every two of them in turn.
    int onOneLine = 0;
    for (int i = 0; i < kSteps; ++i) {
        if (!stepped[size_t(i)])
            continue;
        for (int j = i + 1; j < kSteps; ++j) {
            if (!stepped[size_t(j)])
                continue;
            const float slope = (offset[size_t(j)] - offset[size_t(i)]) / (along[size_t(j)] - along[size_t(i)]);
            if (std::abs(slope) > kMostSlope)
                continue;
            int count = 0;
            for (int k = 0; k < kSteps; ++k)
                count += stepped[size_t(k)] &&
                        std::abs(offset[size_t(k)] - offset[size_t(i)] - slope * (along[size_t(k)] - along[size_t(i)])) <= kOnLine
                    ? 1
                    : 0;
            onOneLine = std::max(onOneLine, count);
        }
    }
    return float(onOneLine) / kSteps;
}

namespace {

// The mean straightStepShare of the sides of quad q (not on the frame's edge) that do not lie along
// a side of `other`; -1 when there are none to read.
float sharesOfOwnSides(const PixelReader& pixels, const std::array<cv::Point2f, 4>& q, const std::array<bool, 4>& onFrame,
                       float paper, const std::array<cv::Point2f, 4>& other, int pictureSize)
{
    constexpr float kSameSide = 4; // pixels: a side of both outlines, located again on each
    auto along = [&](cv::Point2f a, cv::Point2f b, size_t s) {
        const cv::Point2f c = other[s], d = other[(s + 1) % 4];
        cv::Point2f n(c.y - d.y, d.x - c.x);
        const float len = std::hypot(n.x, n.y);
        if (len < 1)
            return false;
        n /= len;
        return std::abs((a - c).dot(n)) < kSameSide && std::abs((b - c).dot(n)) < kSameSide;
    };
    const cv::Point2f centre = (q[0] + q[1] + q[2] + q[3]) * 0.25f;
    float sum = 0;
    int count = 0;
    for (size_t s = 0; s < 4; ++s) {
        const cv::Point2f a = q[s], b = q[(s + 1) % 4];
        if (onFrame[s] || along(a, b, 0) || along(a, b, 1) || along(a, b, 2) || along(a, b, 3))
            continue;
        if (const float v = straightStepShare(pixels, a, b, centre, paper, pictureSize); v >= 0) {
            sum += v;
            ++count;
        }
    }
    return count > 0 ? sum / float(count) : -1;
}

} // namespace

bool cleanerOutline(const PixelReader& pixels, const std::array<cv::Point2f, 4>& challenger,
                    const std::array<bool, 4>& challengerOnFrame, float challengerPaper, const std::array<cv::Point2f, 4>& held,
                    const std::array<bool, 4>& heldOnFrame, float heldPaper, int pictureSize)
{
    return cleanerShares(sharesOfOwnSides(pixels, held, heldOnFrame, heldPaper, challenger, pictureSize), [&] {
        return sharesOfOwnSides(pixels, challenger, challengerOnFrame, challengerPaper, held, pictureSize);
    });
}

bool rampingSide(const PixelReader& pixels, const std::array<cv::Point2f, 4>& q, const std::array<bool, 4>& sideOnFrame,
                 float reach, int pictureSize)
{
    for (size_t s = 0; s < 4; ++s) {
        if (sideOnFrame[s])
            continue;
        const float share = sharpShare(pixels, q[s], q[(s + 1) % 4], reach, pictureSize);
        if (share >= 0 && share < kLeastSharpShare)
            return true;
    }
    return false;
}

} // namespace plat::vision_detail
