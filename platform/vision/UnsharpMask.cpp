/*
 * Sharpens in floating point. The input, in filter format, is converted to four float channels and
 * blurred with a Gaussian. The difference from the blur, scaled by intensity, is added back, and
 * the sum is converted to bytes.
 */
#include "platform/vision/UnsharpMask.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "platform/vision/detail/ImageMat.h"

namespace plat {

QImage UnsharpMask::apply(const QImage& image) const
{
    if (image.isNull() || !std::isfinite(radius) || !std::isfinite(intensity))
        return {};
    const QImage input = vision_detail::toFilterFormat(image);
    if (radius <= 0 || intensity == 0)
        return input.copy();

    const cv::Mat in = vision_detail::matOver(input);
    cv::Mat source;
    in.convertTo(source, CV_32FC4);
    cv::Mat blurred;
    cv::GaussianBlur(source, blurred, cv::Size(0, 0), radius, radius, cv::BORDER_REPLICATE);

    QImage out(input.size(), input.format());
    if (out.isNull())
        return {};
    cv::Mat outMat = vision_detail::matOver(out);
    cv::Mat sharpened = source + (source - blurred) * intensity;
    sharpened.convertTo(outMat, CV_8UC4); // rounds and clamps to 0..255
    const int alpha[] = {3, 3};
    // Copies channel 3 of the input over channel 3 of the output, so alpha keeps its original
    // bytes and the sharpening reaches only the colour channels.
    cv::mixChannels(&in, 1, &outMat, 1, alpha, 1);
    return out;
}

} // namespace plat
