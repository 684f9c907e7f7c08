/*
 * Straightens the region inside a quad into an upright rectangle. It converts the four Core Image
 * corners into OpenCV's pixel-centre space and rejects a quad that is not convex. It sizes the
 * output from the longer of each pair of opposite edges, then warps a pooled picture with the
 * perspective transform that takes the corners onto the output's outer pixel corners.
 */
#include "platform/vision/PerspectiveCorrection.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "platform/graphics/Image.h"
#include "platform/graphics/PixelBufferPool.h"
#include "platform/vision/detail/ImageMat.h"

namespace plat {

QImage PerspectiveCorrection::apply(const QImage& image) const
{
    if (image.isNull())
        return {};
    const double h = image.height();
    // Core Image space to OpenCV's pixel-centre space (origin at the top-left pixel's centre).
    const auto cvPoint = [h](QPointF p) { return cv::Point2d(p.x() - 0.5, h - p.y() - 0.5); };
    // In a picture 100 pixels high, Core Image point (0, 100), the top-left corner of the picture,
    // becomes (−0.5, −0.5), the outer corner of its top-left pixel.
    const cv::Point2d quad[4] = {cvPoint(topLeft), cvPoint(topRight), cvPoint(bottomRight), cvPoint(bottomLeft)};
    if (!vision_detail::isConvexQuad(quad))
        return {};

    const double width = std::max(cv::norm(quad[1] - quad[0]), cv::norm(quad[2] - quad[3]));
    const double height = std::max(cv::norm(quad[3] - quad[0]), cv::norm(quad[2] - quad[1]));
    // Written as a negation so that a NaN width or height, which fails every comparison, is
    // rejected too; it also keeps llround's input far inside qint64's range.
    if (!(width < 1e9 && height < 1e9))
        return {};
    const qint64 outW = std::llround(width);
    const qint64 outH = std::llround(height);
    if (!pictureSizeAllowed(outW, outH))
        return {};

    const cv::Point2f src[4] = {quad[0], quad[1], quad[2], quad[3]};
    const float right = static_cast<float>(outW) - 0.5f;
    const float bottom = static_cast<float>(outH) - 0.5f;
    // The −0.5 offsets put the corners on the outer pixel corners, matching the source side. For
    // outW = 200, right = 199.5, the right edge of pixel 199.
    const cv::Point2f dst[4] = {{-0.5f, -0.5f}, {right, -0.5f}, {right, bottom}, {-0.5f, bottom}};
    const cv::Mat transform = cv::getPerspectiveTransform(src, dst);
    if (!cv::checkRange(transform))
        return {};

    const QImage input = vision_detail::toFilterFormat(image);
    QImage out = pooledImage(QSize(static_cast<int>(outW), static_cast<int>(outH)), input.format());
    if (out.isNull())
        return {};
    cv::Mat outMat = vision_detail::matOver(out);
    cv::warpPerspective(vision_detail::matOver(input), outMat, transform, outMat.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return out;
}

} // namespace plat
