/*
 * Blurs a 32-bit picture with OpenCV's box filter, converting other formats to ARGB32 first and
 * returning a plain copy when the kernel comes to 1.
 */
#include "platform/vision/BoxBlur.h"

#include <opencv2/imgproc.hpp>

#include "platform/vision/detail/ImageMat.h"

namespace plat {

QImage boxBlur(const QImage& image, int kernel)
{
    if (image.isNull())
        return {};
    // An even kernel drops to the odd one below it, and anything under 1 becomes 1: 4 gives 3, and
    // 0 gives 1.
    const int size = std::max(1, kernel % 2 == 0 ? kernel - 1 : kernel);
    QImage source = image;
    switch (source.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    default:
        source = source.convertToFormat(QImage::Format_ARGB32);
    }
    if (size == 1)
        return source.copy();
    QImage out(source.size(), source.format());
    out.setDevicePixelRatio(source.devicePixelRatio());
    cv::Mat dst = vision_detail::matOver(out);
    cv::blur(vision_detail::matOver(source), dst, cv::Size(size, size), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    return out;
}

} // namespace plat
