#include "platform/vision/detail/EdgeMap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "platform/vision/detail/SmallBlurs.h"
#include "platform/vision/detail/ThinEdges.h"

namespace plat::vision_detail {

namespace {

// The thresholds of the edge map's clear edges.
constexpr double kClearLow = 40, kClearHigh = 90;

// The edge map's thresholds, from how much the picture typically changes from pixel to pixel (the
// median gradient): on a smooth surface a faint step may be a page's side against a table of
// almost its brightness and must count; on a grained or woven one such steps are the texture, and
// it takes a stronger one to start an edge.
std::pair<double, double> edgeThresholds(const cv::Mat& dx, const cv::Mat& dy)
{
    std::array<int, 256> histogram{};
    int count = 0;
    for (int y = 0; y < dx.rows; y += 2) {
        const short* gx = dx.ptr<short>(y);
        const short* gy = dy.ptr<short>(y);
        for (int x = 0; x < dx.cols; x += 2, ++count)
            ++histogram[size_t(std::min(255, std::abs(gx[x]) + std::abs(gy[x])))];
    }
    int typical = 0, seen = histogram[0];
    while (typical < 255 && seen * 2 < count)
        seen += histogram[size_t(++typical)];
    const double low = std::clamp(20.0 + typical, 25.0, kClearLow);
    const double high = std::clamp(56.0 + 2.5 * std::max(0, typical - 5), 56.0, 100.0);
    return {low, std::max(high, 2.25 * low)};
}

// Whether the step at (x, y) is sharp: the gradient there carries most of the whole change across
// it, as at a paper's cut edge, not a little of a wide ramp, as at a shadow's or a reflection's soft
// border.
bool sharpStep(const cv::Mat& bgr, const cv::Mat& dx, const cv::Mat& dy, int x, int y)
{
    const float gx = dx.at<short>(y, x), gy = dy.at<short>(y, x);
    const float g = std::hypot(gx, gy);
    if (g <= 0)
        return false;
    constexpr float reach = 3;
    auto at = [&](float side) {
        const int px = std::clamp(cvRound(float(x) + side * reach * gx / g), 0, bgr.cols - 1);
        const int py = std::clamp(cvRound(float(y) + side * reach * gy / g), 0, bgr.rows - 1);
        return bgr.at<cv::Vec3b>(py, px);
    };
    const cv::Vec3b a = at(-1), b = at(1);
    const int change = std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
    // A sharp step of height c gives a gradient of about 3c here (Sobel after a 3 × 3 blur).
    return g >= 2.0f * float(change);
}

// Adds to the edges the long straight chains of steps down to three quarters of `low` that no step
// above the upper threshold starts: a paper's side in a shadow, where the light falling on paper
// and table alike is dimmed and their whole difference with it, is a long, even, faint step all
// along, which noise seldom makes. A chain
// takes in neighbouring steps that point the way its steps so far point on the whole, so that it
// ends at a corner, and a page's two sides meeting there make two straight chains, not one bent one.
void addLongChains(const ThinSteps& thin, const cv::Mat& dx, const cv::Mat& dy, double low, cv::Mat& edges)
{
    cv::Mat steps;
    thin.edges(0.75 * low, 0.75 * low, steps);
    // The steps already on edges are not followed again.
    steps.setTo(0, edges);
    const int w = steps.cols, h = steps.rows;
    const int longChain = std::min(w, h) / 4;
    const float sameWay = std::cos(25.0f * float(CV_PI) / 180);
    const float sameWay2 = sameWay * sameWay;
    std::vector<cv::Point> chain, open;
    for (int y0 = 0; y0 < h; ++y0) {
        const uchar* row = steps.ptr<uchar>(y0);
        // The row's steps not yet followed, found in turn by the library's byte search, which passes
        // over the many pixels between them several bytes at a time.
        for (const uchar* next = static_cast<const uchar*>(std::memchr(row, 255, size_t(w))); next;
             next = static_cast<const uchar*>(std::memchr(next + 1, 255, size_t(row + w - next - 1)))) {
            const int x0 = int(next - row);
            // Marks the pixels taken into a chain with 1, so that each is followed once.
            chain.clear();
            open.assign(1, cv::Point(x0, y0));
            steps.at<uchar>(y0, x0) = 1;
            int left = x0, right = x0, top = y0, bottom = y0;
            float wayX = 0, wayY = 0; // the sum of the chain's gradients
            while (!open.empty()) {
                const cv::Point at = open.back();
                open.pop_back();
                chain.push_back(at);
                const int x = at.x, y = at.y;
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
                wayX += dx.at<short>(y, x);
                wayY += dy.at<short>(y, x);
                const float way2 = wayX * wayX + wayY * wayY;
                for (int ny = std::max(0, y - 1); ny <= std::min(h - 1, y + 1); ++ny) {
                    uchar* stepRow = steps.ptr<uchar>(ny);
                    const short* gx = dx.ptr<short>(ny);
                    const short* gy = dy.ptr<short>(ny);
                    for (int nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1); ++nx) {
                        if (stepRow[nx] != 255)
                            continue;
                        const float hx = gx[nx], hy = gy[nx];
                        const float dot = wayX * hx + wayY * hy;
                        if (dot <= 0 || dot * dot < sameWay2 * way2 * (hx * hx + hy * hy))
                            continue;
                        stepRow[nx] = 1;
                        open.emplace_back(nx, ny);
                    }
                }
            }
            const int pixels = int(chain.size());
            const int extent = std::max(right - left, bottom - top) + 1;
            if (pixels < longChain || 10 * extent < 7 * pixels)
                continue;
            for (const cv::Point& at : chain)
                edges.at<uchar>(at.y, at.x) = 255;
        }
    }
}

} // namespace

// The edge map: Canny edges at thresholds suited to the picture's texture. Where they lie below
// the clear edges' thresholds, the edges only they find, and long straight chains of fainter steps,
// are kept as faint ones where the step is sharp.
void edgeMap(const cv::Mat& bgr, const cv::Mat& dx, const cv::Mat& dy, cv::Mat& edges)
{
    const auto [low, high] = edgeThresholds(dx, dy);
    // The faintest edges asked for are the long chains' (see addLongChains).
    const ThinSteps thin(dx, dy, 0.75 * low);
    thin.edges(low, high, edges);
    if (low >= kClearLow && high >= kClearHigh)
        return;
    addLongChains(thin, dx, dy, low, edges);
    cv::Mat clear;
    thin.edges(kClearLow, kClearHigh, clear);
    for (int y = 0; y < edges.rows; ++y) {
        uchar* e = edges.ptr<uchar>(y);
        const uchar* c = clear.ptr<uchar>(y);
        // The edges are 255 here, found in turn as in addLongChains.
        for (uchar* next = static_cast<uchar*>(std::memchr(e, 255, size_t(edges.cols))); next;
             next = static_cast<uchar*>(std::memchr(next + 1, 255, size_t(e + edges.cols - next - 1)))) {
            const int x = int(next - e);
            if (!c[x])
                e[x] = sharpStep(bgr, dx, dy, x, y) ? kFaintEdge : 0;
        }
    }
}

// The colour gradient: per pixel, the 3 × 3 Sobel gradient of the channel that changes most (the
// first of equals), with the picture's edges mirrored about their outermost pixels as the
// library's filters do. Worked out row by row in one pass, in loops the compiler vectorises: down
// the three rows first (the smoothed sum, above + 2 · here + below, and the difference, below −
// above, for every byte), then along the row between bytes one pixel apart; only the choice of the
// channel goes pixel by pixel. Built for the wider vector units too where the processor has them.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void colourGradient(const cv::Mat& bgr, cv::Mat& dx, cv::Mat& dy)
{
    const int w = bgr.cols, h = bgr.rows, n = 3 * w;
    dx.create(bgr.size(), CV_16S);
    dy.create(bgr.size(), CV_16S);
    // Down the rows, with a pixel more at each end: the mirrored neighbour of the row's first and
    // last pixels.
    std::vector<short> sum(size_t(n + 6)), diff(size_t(n + 6));
    std::vector<short> gx(static_cast<size_t>(n)), gy(static_cast<size_t>(n));
    std::vector<int> magnitude(static_cast<size_t>(n));
    for (int y = 0; y < h; ++y) {
        const auto [above, below] = rowsAround(bgr, y);
        const uchar* here = bgr.ptr<uchar>(y);
        short* s = sum.data() + 3;
        short* d = diff.data() + 3;
        for (int i = 0; i < n; ++i) {
            s[i] = short(above[i] + 2 * here[i] + below[i]);
            d[i] = short(below[i] - above[i]);
        }
        mirrorRowEnds(s, n);
        mirrorRowEnds(d, n);
        for (int i = 0; i < n; ++i) {
            gx[size_t(i)] = short(s[i + 3] - s[i - 3]);
            gy[size_t(i)] = short(d[i - 3] + 2 * d[i] + d[i + 3]);
            magnitude[size_t(i)] = gx[size_t(i)] * gx[size_t(i)] + gy[size_t(i)] * gy[size_t(i)];
        }
        short* ox = dx.ptr<short>(y);
        short* oy = dy.ptr<short>(y);
        // The choice written as selections between the three channels' values rather than an index
        // into them, which the compiler vectorises.
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(3 * x);
            const int m0 = magnitude[i], m1 = magnitude[i + 1], m2 = magnitude[i + 2];
            const bool first = !(m1 > m0); // channel 0 leads channel 1
            const bool third = m2 > (first ? m0 : m1);
            ox[x] = third ? gx[i + 2] : first ? gx[i] : gx[i + 1];
            oy[x] = third ? gy[i + 2] : first ? gy[i] : gy[i + 1];
        }
    }
}

} // namespace plat::vision_detail
