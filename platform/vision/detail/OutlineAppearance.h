#pragma once

// Internal to platform/vision: how the page outline search judges colours, and a candidate outline
// by what lies along and inside it.

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <opencv2/core.hpp>

namespace plat::vision_detail {

// The colour at a point of a smoothed picture (the nearest pixel, clamped to the picture). This and
// the two below are inline: the search calls them tens of thousands of times a frame.
inline cv::Vec3f colourAt(const cv::Mat& smooth, cv::Point2f p)
{
    const int x = std::clamp(cvRound(p.x), 0, smooth.cols - 1), y = std::clamp(cvRound(p.y), 0, smooth.rows - 1);
    const auto& c = smooth.at<cv::Vec3b>(y, x);
    return cv::Vec3f(c[0], c[1], c[2]);
}

inline float luminance(const cv::Vec3f& c)
{
    return 0.114f * c[0] + 0.587f * c[1] + 0.299f * c[2];
}

// The largest difference over the three channels.
inline float difference(const cv::Vec3f& a, const cv::Vec3f& b)
{
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

// The mean of a quad's corners: a point inside it.
inline cv::Point2f centreOf(const std::array<cv::Point2f, 4>& q)
{
    return (q[0] + q[1] + q[2] + q[3]) * 0.25f;
}

// Whether a point lies within the picture.
inline bool inPicture(cv::Point2f p, const cv::Mat& picture)
{
    return p.x >= 0 && p.y >= 0 && p.x <= float(picture.cols - 1) && p.y <= float(picture.rows - 1);
}

// The unit normal of side a→b pointing away from `centre` (a point inside the quad).
inline cv::Point2f outwardNormal(cv::Point2f a, cv::Point2f b, cv::Point2f centre)
{
    cv::Point2f n(-(b - a).y, (b - a).x);
    n /= std::max(1e-3f, std::hypot(n.x, n.y));
    return n.dot(centre - (a + b) * 0.5f) > 0 ? -n : n;
}

// Whether a colour can be the paper's colour under other light: its brightness from `darkest` to
// 1.6 times the paper's, its chromaticity close.
bool paperLike(const cv::Vec3f& c, const cv::Vec3f& paper, float darkest = 0.5f);
// Whether a colour can be print on the paper: darker, of the paper's hue, no more saturated.
bool inkOn(const cv::Vec3f& c, const cv::Vec3f& paper);
float median(std::vector<float> v);

// Judges a candidate outline (corners round it; side i from corner i to i + 1, on the frame's edge
// where sideOnFrame[i]) on a smoothed picture. A factor for its edge score, or 0 when it is no
// page; `paper` receives the colour just inside its sides.
double judgeAppearance(const std::array<cv::Point2f, 4>& corners, const std::array<bool, 4>& sideOnFrame, const cv::Mat& bgr,
                       cv::Vec3f& paper);

// The share of what lies inside `outer` but outside `inner` (a quad within it) that looks like
// the paper or print on it; -1 when too little of it lies outside `inner` to tell. `endToFrame`:
// `outer` is `inner` with one end taken on to the frame's edge, so that what lies between may be a
// strip of a few pixels (sampled finely then) and print counts however little paper shows.
// `evenStrip`: `outer` is `inner` with one side moved out over a strip of about even width, which
// on a coarse picture may be a few pixels wide too (sampled finely then).
double paperShareBetween(const std::array<cv::Point2f, 4>& outer, const std::array<cv::Point2f, 4>& inner, const cv::Mat& bgr,
                         const cv::Vec3f& paper, bool endToFrame = false, bool evenStrip = false);

// Whether what lies inside `outer` but outside `inner` is the paper and one even band of another
// colour, unlike what lies just beyond `outer`: a band printed across the page's end (a
// letterhead's, a table's heading row) that reaches the paper's edge.
bool printedBandBetween(const std::array<cv::Point2f, 4>& outer, const std::array<cv::Point2f, 4>& inner, const cv::Mat& bgr,
                        const cv::Vec3f& paper);

} // namespace plat::vision_detail
