#include "platform/vision/detail/SmallBlurs.h"

#include <vector>

namespace plat::vision_detail {

namespace {

// Down the three rows first, every byte weighted 1, `centre`, 1; then along the row between bytes
// a pixel apart, with the row's first and last pixels' mirrored neighbours added at its ends.
template <int Centre, typename Round>
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void
blur3x3(const cv::Mat& bgr, cv::Mat& out, Round round)
{
    const int h = bgr.rows, n = 3 * bgr.cols;
    out.create(bgr.size(), CV_8UC3);
    std::vector<short> columns(size_t(n + 6));
    for (int y = 0; y < h; ++y) {
        const auto [above, below] = rowsAround(bgr, y);
        const uchar* here = bgr.ptr<uchar>(y);
        short* c = columns.data() + 3;
        for (int i = 0; i < n; ++i)
            c[i] = short(above[i] + Centre * here[i] + below[i]);
        mirrorRowEnds(c, n);
        uchar* o = out.ptr<uchar>(y);
        for (int i = 0; i < n; ++i)
            o[i] = round(c[i - 3] + Centre * c[i] + c[i + 3]);
    }
}

} // namespace

// Both built for the wider vector units too where the processor has them.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void gaussianBlur3x3(const cv::Mat& bgr, cv::Mat& out)
{
    blur3x3<2>(bgr, out, [](int sum) { return uchar((sum + 8) >> 4); });
}

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void boxBlur3x3(const cv::Mat& bgr, cv::Mat& out)
{
    // (sum + 4) / 9 as a 16-bit high multiply the vector units have: 7282 / 65536 lies so little
    // above a ninth that it gives the same whole number for every sum up to 9 · 255.
    blur3x3<1>(bgr, out, [](int sum) { return uchar((unsigned(static_cast<unsigned short>(sum + 4)) * 7282u) >> 16); });
}

} // namespace plat::vision_detail
