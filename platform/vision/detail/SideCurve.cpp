/*
 * Fits a quadratic across a side's chord by iteratively reweighted least squares, keeping it only
 * when it bows clearly and hugs the positions more closely than the straight fit did. Each of the
 * six rounds refits with Huber weights taken from the previous round's curve; lineAtStart and
 * lineAtEnd turn a kept curve into lines tangent to it at the side's two ends.
 */
#include "platform/vision/detail/SideCurve.h"

#include <algorithm>
#include <cmath>

namespace plat::vision_detail {

namespace {

constexpr double kHuber = 1.0; // pixels: positions further off than this weigh less
constexpr int kRounds = 6;
constexpr double kMinBow = 1.0; // pixels at the middle
constexpr float kCloseTo = 1.0f; // pixels

double across(const SideCurve& c, double t)
{
    return c.c0 + c.c1 * t + c.c2 * t * t;
}

// The distance within which three quarters of the values lie.
float thirdQuartile(std::vector<float> v)
{
    // For 8 values this is index 6, the 7th smallest; nth_element reorders the copy taken by
    // value.
    std::nth_element(v.begin(), v.begin() + long(v.size() * 3 / 4), v.end());
    return v[v.size() * 3 / 4];
}

// The weighted least-squares curve; nothing when the positions do not fix one.
std::optional<SideCurve> weightedFit(const std::vector<SidePosition>& positions, const std::vector<double>& weights)
{
    // Normal equations in the basis 1, t, t²; the Cholesky solve fails when they are not positive
    // definite, as when fewer than three distinct `along` values carry weight.
    cv::Matx33d m = cv::Matx33d::zeros();
    cv::Vec3d r(0, 0, 0);
    for (size_t i = 0; i < positions.size(); ++i) {
        const double t = positions[i].along, w = weights[i];
        const cv::Vec3d basis(1, t, t * t);
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 3; ++k)
                m(j, k) += w * basis[j] * basis[k];
            r[j] += w * basis[j] * positions[i].across;
        }
    }
    cv::Vec3d c;
    if (!cv::solve(m, r, c, cv::DECOMP_CHOLESKY))
        return std::nullopt;
    return SideCurve{c[0], c[1], c[2]};
}

cv::Vec4f lineThrough(cv::Point2f p, cv::Point2f direction)
{
    direction /= std::hypot(direction.x, direction.y);
    return {direction.x, direction.y, p.x, p.y};
}

} // namespace

std::optional<SideCurve> bowedSideCurve(const std::vector<SidePosition>& positions, const std::vector<float>& offStraight)
{
    if (positions.size() < 6 || offStraight.size() != positions.size())
        return std::nullopt;
    std::vector<double> weights(positions.size(), 1.0);
    std::optional<SideCurve> curve;
    for (int round = 0; round < kRounds; ++round) {
        curve = weightedFit(positions, weights);
        if (!curve)
            return std::nullopt;
        for (size_t i = 0; i < positions.size(); ++i) {
            const double off = std::abs(positions[i].across - across(*curve, positions[i].along));
            // Huber weights: a position 4 pixels off the curve counts a quarter in the next round.
            weights[i] = off <= kHuber ? 1.0 : kHuber / off;
        }
    }
    // The curve minus the chord through its ends (c0 + (c1 + c2)·t) is −c2/4 at t = 0.5, so c2 = 4
    // gives exactly a 1-pixel bow.
    if (std::abs(curve->c2) / 4 < kMinBow)
        return std::nullopt;
    std::vector<float> offCurve;
    for (const auto& p : positions)
        offCurve.push_back(float(std::abs(p.across - across(*curve, p.along))));
    const float curveSpread = thirdQuartile(offCurve);
    if (curveSpread > kCloseTo || curveSpread > thirdQuartile(offStraight))
        return std::nullopt;
    return curve;
}

cv::Vec4f lineAtStart(const SideCurve& curve, cv::Point2f a, cv::Point2f b, cv::Point2f n)
{
    // Tangent at t = 0 of a + (b − a)·t + n·across(t) is (b − a) + n·c1; at t = 1, as in
    // lineAtEnd, it is (b − a) + n·(c1 + 2·c2).
    return lineThrough(a + n * float(curve.c0), (b - a) + n * float(curve.c1));
}

cv::Vec4f lineAtEnd(const SideCurve& curve, cv::Point2f a, cv::Point2f b, cv::Point2f n)
{
    return lineThrough(b + n * float(curve.c0 + curve.c1 + curve.c2), (b - a) + n * float(curve.c1 + 2 * curve.c2));
}

} // namespace plat::vision_detail
