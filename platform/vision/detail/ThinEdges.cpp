#include "platform/vision/detail/ThinEdges.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace plat::vision_detail {

namespace {

// tan(22.5°) in 15-bit fixed point: a step within 22.5° of a picture axis is compared along that
// axis, any other along the diagonal it points nearest to.
constexpr int kShift = 15;
constexpr std::int64_t kTan22 = 13573; // round(0.41421356 · 2^15)

// Map values while joining: no edge, an edge not yet reached, an edge.
constexpr uchar kNone = 1, kCandidate = 0, kEdge = 2;

} // namespace

ThinSteps::ThinSteps(const cv::Mat& dx, const cv::Mat& dy, double least)
    : rows_(dx.rows)
    , cols_(dx.cols)
{
    // The magnitudes are whole numbers: above `least` is above its floor.
    const int floor = int(std::floor(least));
    // Three rows of magnitudes with a zero at each end, and zero rows above the first and below
    // the last.
    const int w = cols_;
    std::vector<int> buffer(3 * size_t(w + 2), 0);
    int* above = buffer.data() + 1;
    int* here = above + (w + 2);
    int* below = here + (w + 2);
    auto magnitudes = [&](int y, int* row) {
        if (y >= rows_) {
            std::fill(row, row + w, 0);
            return;
        }
        const short* gx = dx.ptr<short>(y);
        const short* gy = dy.ptr<short>(y);
        for (int x = 0; x < w; ++x)
            row[x] = std::abs(int(gx[x])) + std::abs(int(gy[x]));
    };
    magnitudes(0, here);
    for (int y = 0; y < rows_; ++y) {
        magnitudes(y + 1, below);
        const short* gx = dx.ptr<short>(y);
        const short* gy = dy.ptr<short>(y);
        for (int x = 0; x < w; ++x) {
            const int m = here[x];
            if (m <= floor)
                continue;
            const std::int64_t across = std::abs(int(gx[x])), along = std::int64_t(std::abs(int(gy[x]))) << kShift;
            const std::int64_t tan22 = across * kTan22;
            bool largest;
            if (along < tan22) {
                largest = m > here[x - 1] && m >= here[x + 1];
            } else if (along > tan22 + (across << (kShift + 1))) {
                largest = m > above[x] && m >= below[x];
            } else {
                const int s = (gx[x] ^ gy[x]) < 0 ? -1 : 1;
                largest = m > above[x - s] && m > below[x + s];
            }
            if (largest)
                peaks_.push_back({x, y, m});
        }
        std::swap(above, here);
        std::swap(here, below);
    }
}

void ThinSteps::edges(double low, double high, cv::Mat& out) const
{
    if (low > high)
        std::swap(low, high);
    const int lo = int(std::floor(low)), hi = int(std::floor(high));
    // The picture with a border of a pixel all round, so that a step's eight neighbours are there.
    const int step = cols_ + 2;
    std::vector<uchar> map(size_t(rows_ + 2) * size_t(step), kNone);
    auto onMap = [&](const Peak& p) { return map.data() + (p.y + 1) * step + p.x + 1; };
    out.create(rows_, cols_, CV_8U);
    out.setTo(0);
    std::vector<uchar*> weak, open;
    for (const Peak& p : peaks_) {
        if (p.magnitude <= lo)
            continue;
        uchar* m = onMap(p);
        if (p.magnitude > hi) {
            *m = kEdge;
            out.ptr<uchar>(p.y)[p.x] = 255;
        } else {
            *m = kCandidate;
            weak.push_back(m);
        }
    }
    // Joined: every step above `lo` next to an edge is one. Followed from the weaker steps, far
    // fewer than the edges: one next to an edge becomes one, and so do the weaker steps joined to it.
    const std::ptrdiff_t around[8] = {-step - 1, -step, -step + 1, -1, 1, step - 1, step, step + 1};
    auto join = [&](uchar* m) {
        *m = kEdge;
        const std::ptrdiff_t at = m - map.data();
        out.ptr<uchar>(int(at / step) - 1)[at % step - 1] = 255;
        open.push_back(m);
    };
    for (uchar* w : weak) {
        if (*w != kCandidate ||
            std::none_of(std::begin(around), std::end(around), [w](std::ptrdiff_t d) { return w[d] == kEdge; }))
            continue;
        join(w);
        while (!open.empty()) {
            uchar* m = open.back();
            open.pop_back();
            for (const std::ptrdiff_t d : around)
                if (m[d] == kCandidate)
                    join(m + d);
        }
    }
}

} // namespace plat::vision_detail
