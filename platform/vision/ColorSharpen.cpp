#include "platform/vision/ColorSharpen.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "platform/graphics/PixelBufferPool.h"
#include "platform/vision/FilterWorkers.h"
#include "platform/vision/detail/ColorLine.h"
#include "platform/vision/detail/ImageMat.h"

namespace plat {

namespace {

// Rows a strip writes; the rows read around it come on top.
constexpr int kStripRows = 64;

// A worker's strip buffers, kept for its next strip and its next run.
struct StripBuffers {
    cv::Mat colour; // 8-bit, the colour-controlled rows
    cv::Mat source; // the same as floats
    cv::Mat blurred;
    cv::Mat difference; // then the sharpened rows
};

StripBuffers& stripBuffers()
{
    thread_local StripBuffers buffers;
    return buffers;
}

bool isPowerOfTwo(double value)
{
    int exponent = 0;
    return std::abs(std::frexp(value, &exponent)) == 0.5;
}

// Rows the mask's blur reaches on each side: OpenCV's Gaussian kernel for floats spans
// round(8·sigma + 1) | 1 taps, so at most 4·sigma + 1 rows each way.
int reachRows(double radius)
{
    return int(std::ceil(radius * 4)) + 2;
}

} // namespace

QImage ColorSharpen::apply(const QImage& image, int threads) const
{
    if (image.isNull() || !std::isfinite(controls.saturation) || !std::isfinite(controls.brightness) ||
        !std::isfinite(controls.contrast) || !std::isfinite(sharpen.radius) || !std::isfinite(sharpen.intensity))
        return {};
    if (sharpen.radius <= 0 || sharpen.intensity == 0 || !isPowerOfTwo(sharpen.intensity))
        return sharpen.apply(controls.apply(image));

    const QImage::Format format = image.format() == QImage::Format_RGB32 ? QImage::Format_RGB32 : QImage::Format_ARGB32;
    // Pictures with a colour table are converted whole; others a strip at a time, as the whole
    // picture would be.
    const QImage input = image.colorCount() > 0 ? vision_detail::toFilterFormat(image) : image;
    const int width = input.width();
    const int height = input.height();
    QImage out = pooledImage(input.size(), format);
    if (out.isNull())
        return {};
    out.setDotsPerMeterX(input.dotsPerMeterX());
    out.setDotsPerMeterY(input.dotsPerMeterY());

    // Taken once here: every strip writes its own rows of it.
    const cv::Mat outMat = vision_detail::matOver(out);
    const vision_detail::ColorLine line(controls, format);
    const int reach = reachRows(sharpen.radius);
    const int strips = (height + kStripRows - 1) / kStripRows;
    runStrips(strips, threads, [&](int strip) {
        const int top = strip * kStripRows;
        const int rows = std::min(kStripRows, height - top);
        const int from = std::max(0, top - reach);
        const int to = std::min(height, top + rows + reach);
        StripBuffers& b = stripBuffers();
        b.colour.create(to - from, width, CV_8UC4);
        const QImage lines = input.format() == format
            ? QImage(input.constScanLine(from), width, to - from, input.bytesPerLine(), format)
            : QImage(input.constScanLine(from), width, to - from, input.bytesPerLine(), input.format()).convertToFormat(format);
        for (int y = 0; y < to - from; ++y)
            line.map(lines.constScanLine(y), b.colour.ptr(y), width);

        // The mask's steps as UnsharpMask takes them, on this strip's rows.
        b.colour.convertTo(b.source, CV_32FC4);
        cv::GaussianBlur(b.source, b.blurred, cv::Size(0, 0), sharpen.radius, sharpen.radius, cv::BORDER_REPLICATE);
        const cv::Range own(top - from, top - from + rows);
        cv::addWeighted(b.source.rowRange(own), sharpen.intensity, b.blurred.rowRange(own), -sharpen.intensity, 0, b.difference);
        cv::add(b.source.rowRange(own), b.difference, b.difference);
        cv::Mat target = outMat.rowRange(top, top + rows);
        b.difference.convertTo(target, CV_8UC4); // rounds and clamps to 0..255
        const cv::Mat colour = b.colour.rowRange(own);
        const int alpha[] = {3, 3};
        cv::mixChannels(&colour, 1, &target, 1, alpha, 1);
    });
    return out;
}

} // namespace plat
