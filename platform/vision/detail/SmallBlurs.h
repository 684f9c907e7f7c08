#pragma once

// Internal to platform/vision: the two 3 × 3 smoothings of the page outline search's reduced
// picture (8-bit B, G, R), with the picture's edges mirrored about their outermost pixels: the
// same bytes as the library's Gaussian blur of that size and its box blur, in loops the compiler
// vectorises and without the library's dispatch, which costs more than the work on so small a
// picture. The picture must be at least 2 × 2.

#include <opencv2/core.hpp>

namespace plat::vision_detail {

// The rows above and below row y of a picture at least two rows high, mirrored about its first and
// last rows as the library's filters do.
struct RowsAround {
    const uchar* above;
    const uchar* below;
};
inline RowsAround rowsAround(const cv::Mat& m, int y)
{
    return {m.ptr<uchar>(y > 0 ? y - 1 : 1), m.ptr<uchar>(y < m.rows - 1 ? y + 1 : m.rows - 2)};
}

// Sets the mirrored neighbours of the first and last pixels (three channels each) of a row of `n`
// values: row[-3..-1] and row[n..n + 2], which the row's buffer must have room for.
template <typename T>
void mirrorRowEnds(T* row, int n)
{
    for (int c = 0; c < 3; ++c) {
        row[c - 3] = row[3 + c];
        row[n + c] = row[n - 6 + c];
    }
}

// Weights 1, 2, 1 each way (sixteenths), rounded to the nearest value.
void gaussianBlur3x3(const cv::Mat& bgr, cv::Mat& out);

// The mean of the 3 × 3 block, rounded to the nearest value.
void boxBlur3x3(const cv::Mat& bgr, cv::Mat& out);

} // namespace plat::vision_detail
