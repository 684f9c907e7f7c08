#include "Capture/zRectangleDetectHelper.h"

#include <algorithm>
#include <cmath>

#include "Capture/zBorderTransformParam.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/PixelBufferPool.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/vision/ColorControls.h"
#include "platform/vision/PerspectiveCorrection.h"
#include "platform/vision/PerspectiveTransformWithExtent.h"

namespace app {

namespace {

// The contrast of the step before every rectangle search.
constexpr double kSearchContrast = 1.1;

bool isPositive(double value)
{
    return std::isfinite(value) && value > 0;
}

// A size whose whole-pixel picture (sides rounded up) the app may make.
bool isRenderable(const QSizeF& size)
{
    return isPositive(size.width()) && isPositive(size.height()) && size.width() <= double(plat::kMaxPictureSide) &&
        size.height() <= double(plat::kMaxPictureSide) &&
        plat::pictureSizeAllowed(qint64(std::ceil(size.width())), qint64(std::ceil(size.height())));
}

// The picture cropped to the whole pixels that cover a rectangle of its Core Image space, and where
// the crop's bottom-left corner was in that space; a null picture when they do not overlap.
QImage croppedToExtent(const QImage& image, const QRectF& extent, QPointF* origin)
{
    const double left = std::max(0.0, std::floor(extent.x()));
    const double bottom = std::max(0.0, std::floor(extent.y()));
    const double right = std::min(double(image.width()), std::ceil(extent.x() + extent.width()));
    const double top = std::min(double(image.height()), std::ceil(extent.y() + extent.height()));
    if (!(right > left && top > bottom))
        return {};
    *origin = QPointF(left, bottom);
    // Core Image y runs upwards from the bottom row; scan lines run down from the top one.
    return image.copy(int(left), int(image.height() - top), int(right - left), int(top - bottom));
}

// The pixels (stored grid, origin top-left) that correcting a picture of the size to the feature
// reads: the corners' bounding box with two pixels more on each side, for the bilinear samples
// of the outermost result pixels and their rounding, cut to the picture. Samples beyond the
// picture repeat its border pixels, which the region then holds too. Empty when the corners are
// not finite or the box misses the picture.
QRect correctionReadRegion(const plat::RectangleFeature& feature, QSize size)
{
    const QPointF corners[] = {feature.topLeft, feature.topRight, feature.bottomLeft, feature.bottomRight};
    double left = corners[0].x(), right = left, bottom = corners[0].y(), top = bottom;
    for (const QPointF& p : corners) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return {};
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        bottom = std::min(bottom, p.y());
        top = std::max(top, p.y());
    }
    constexpr double kMargin = 2;
    const double x0 = std::max(0.0, std::floor(left) - kMargin);
    const double x1 = std::min(double(size.width()), std::ceil(right) + kMargin);
    // Core Image y runs upwards from the bottom row; rows run down from the top one.
    const double y0 = std::max(0.0, std::floor(size.height() - top) - kMargin);
    const double y1 = std::min(double(size.height()), std::ceil(size.height() - bottom) + kMargin);
    if (!(x1 > x0 && y1 > y0))
        return {};
    return QRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
}

} // namespace

std::optional<plat::RectangleFeature> zRectangleDetectHelper::biggestRectangleFeatureInFeatures(
    const QList<plat::RectangleFeature>& features)
{
    QList<zQuadrilateral> quads;
    quads.reserve(features.size());
    for (const plat::RectangleFeature& feature : features)
        quads.append(*zQuadrilateral::qudrilateralFromRectangleFeature(feature));
    const std::optional<qsizetype> index = zQuadrilateral::indexOfBiggestQuadrilateral(quads);
    if (!index)
        return std::nullopt;
    return features.at(*index);
}

QImage zRectangleDetectHelper::imageFilteredUsingContrastOnImage(const QImage& image)
{
    plat::ColorControls controls;
    controls.contrast = kSearchContrast;
    return controls.apply(image);
}

QImage zRectangleDetectHelper::correctPerspectiveForImage(const QImage& image, const plat::RectangleFeature& feature)
{
    return imagePerspectiveCorrecttedFromImage(image, *zQuadrilateral::qudrilateralFromRectangleFeature(feature));
}

QImage zRectangleDetectHelper::imagePerspectiveCorrecttedFromImage(const QImage& image, const zQuadrilateral& quad)
{
    const plat::PerspectiveCorrection correction{quad.topLeft(), quad.topRight(), quad.bottomLeft(), quad.bottomRight()};
    return correction.apply(image);
}

std::optional<plat::Image> zRectangleDetectHelper::getCropImageFromKuangWithBuffer(const plat::SampleBuffer& buffer,
                                                                                   const QRectF& kuangframe)
{
    if (!buffer.isValid())
        return std::nullopt;
    const double guideWidth = kuangframe.width();
    const double guideHeight = kuangframe.height();
    const double screenWidth = plat::ScreenProfile::current().size.width();
    if (!isPositive(guideWidth) || !isPositive(guideHeight) || !isPositive(screenWidth))
        return std::nullopt;

    // Upright: this path honours the still's orientation tag. A JPEG still's size and tag come from
    // its headers, and only the band's part of it is decoded; other data is decoded whole.
    const QByteArray data = plat::SampleBuffer::jpegStillImageNSDataRepresentation(buffer);
    const std::optional<plat::ImageCodec::JpegInfo> info = plat::ImageCodec::probeJpeg(data);
    plat::Image whole;
    QSize picture;
    if (info) {
        picture = plat::uprightSize(info->pixelSize, info->orientation);
    } else {
        whole = plat::ImageCodec::decode(data);
        if (whole.isNull())
            return std::nullopt;
        picture = whole.uprightPixels().size();
    }
    const double pictureWidth = picture.width();

    const double ratio = screenWidth / guideWidth;
    const double cropWidth = std::trunc(pictureWidth) / ratio;
    const double cropHeight = (guideHeight / guideWidth) * std::trunc(cropWidth);
    const QSizeF cropSize(cropWidth, cropHeight);
    if (!isRenderable(cropSize))
        return std::nullopt;
    // Whole pixels, halved in integer arithmetic (towards zero).
    const long long offsetX = static_cast<long long>(std::trunc(pictureWidth - cropWidth)) / 2;

    // The band's pixels are the picture's, moved left by the offset; where the picture does not
    // reach, they are transparent (premultiplied, as a drawing canvas holds them).
    const QSize bandSize = plat::ImageContext::pixelSize(cropSize, 1.0);
    if (bandSize.isEmpty())
        return std::nullopt;
    const QRect inPicture = QRect(QPoint(int(offsetX), 0), bandSize) & QRect(QPoint(), picture);
    QImage piece;
    if (!inPicture.isEmpty()) {
        piece = info ? plat::Image(plat::ImageCodec::decodeStoredPixelsIn(
                                       data, plat::storedRect(inPicture, info->pixelSize, info->orientation)),
                                   1.0, info->orientation)
                           .uprightPixels()
                     : whole.uprightPixels().copy(inPicture);
        if (piece.isNull())
            return std::nullopt;
        piece = std::move(piece).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (piece.size() == bandSize)
            return plat::Image(std::move(piece), 1.0);
    }
    QImage band = plat::pooledImage(bandSize, QImage::Format_ARGB32_Premultiplied);
    if (band.isNull())
        return std::nullopt;
    band.fill(Qt::transparent);
    const int left = inPicture.x() - int(offsetX);
    for (int y = 0; y < piece.height(); ++y)
        std::copy_n(piece.constScanLine(y), 4 * piece.width(), band.scanLine(y) + 4 * left);
    return plat::Image(std::move(band), 1.0);
}

std::optional<plat::Image> zRectangleDetectHelper::perspectiveImageFromSampleBuffer(const plat::SampleBuffer& buffer,
                                                                                    const plat::RectangleFeature& feature,
                                                                                    bool stillimgoutput)
{
    if (!buffer.isValid())
        return std::nullopt;
    const QImage image = stillimgoutput ? buffer.stillPixels() : buffer.imageBuffer();
    if (image.isNull())
        return std::nullopt;

    const plat::PerspectiveTransformWithExtent transform{QRectF(0, 0, image.width(), image.height()), feature.topLeft,
                                                         feature.topRight, feature.bottomLeft, feature.bottomRight};
    const QRectF extent = transform.outputExtent();
    if (extent.isNull())
        return std::nullopt;

    QPointF origin;
    const QImage cropped = croppedToExtent(image, extent, &origin);
    if (cropped.isNull())
        return std::nullopt;
    // The crop starts its own Core Image space at its bottom-left corner.
    zQuadrilateral quad = *zQuadrilateral::qudrilateralFromRectangleFeature(feature);
    quad.applyTransform(plat::AffineTransform::makeTranslation(-origin.x(), -origin.y()));
    const QImage corrected = imagePerspectiveCorrecttedFromImage(cropped, quad);
    if (corrected.isNull())
        return std::nullopt;
    return plat::Image(corrected, 1.0, plat::ImageOrientation::Up);
}

std::optional<plat::Image> zRectangleDetectHelper::otherPerspectiveImageFromSampleBuffer(
    const plat::SampleBuffer& buffer, const std::optional<plat::RectangleFeature>& feature)
{
    if (!buffer.isValid())
        return std::nullopt;
    const QByteArray jpeg = plat::SampleBuffer::jpegStillImageNSDataRepresentation(buffer);
    const std::optional<plat::ImageCodec::JpegInfo> info = plat::ImageCodec::probeJpeg(jpeg);
    QImage image;
    if (feature) {
        // Only the part of the still the correction reads is decoded, and the feature moves with it.
        std::optional<plat::RectangleFeature> local = feature;
        if (info) {
            const QRect region = correctionReadRegion(*feature, info->pixelSize);
            if (!region.isEmpty())
                image = plat::ImageCodec::decodeStoredPixelsIn(jpeg, region);
            if (!image.isNull()) {
                const QPointF shift(-region.x(), -(info->pixelSize.height() - region.y() - region.height()));
                for (QPointF* corner : {&local->topLeft, &local->topRight, &local->bottomLeft, &local->bottomRight})
                    *corner += shift;
            }
        }
        if (image.isNull()) {
            image = buffer.stillPixels();
            local = feature;
        }
        if (image.isNull())
            return std::nullopt;
        image = correctPerspectiveForImage(image, *local);
    } else {
        image = buffer.stillPixels();
    }
    if (image.isNull())
        return std::nullopt;

    // The grid turned upright as the camera's orientation tag says: a phone's landscape grid a
    // quarter clockwise, a webcam's upright grid not at all.
    // The pixels as a transparent canvas would hold them with the upright picture drawn on it:
    // premultiplied, turned by whole quarters without resampling.
    const plat::Image stored(std::move(image), 1.0, info ? info->orientation : plat::ImageOrientation::Up);
    QImage upright = stored.uprightPixels().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (upright.isNull())
        return std::nullopt;
    return plat::Image(std::move(upright), 1.0);
}

double zRectangleDetectHelper::distanceFromPoint(const QPointF& point, const QPointF& toPoint)
{
    const double dx = point.x() - toPoint.x();
    const double dy = point.y() - toPoint.y();
    return std::sqrt(dx * dx + dy * dy);
}

namespace {

// The quad mapped by the transform between the image's Core Image space and the image view's
// space (towards the view, or back); nothing when an argument is missing or a size is unusable.
std::optional<zQuadrilateral> mapForImageView(const std::optional<zQuadrilateral>& quad, const plat::Image& image,
                                              const plat::ImageView* imageView, bool towardsView)
{
    if (!quad || image.isNull() || !imageView)
        return std::nullopt;
    const std::optional<zBorderTransformParam> param = zBorderTransformParam::initWithImage(image, imageView->bounds().size(),
                                                                                            imageView->contentMode());
    if (!param)
        return std::nullopt;
    zQuadrilateral mapped = quad->copy();
    mapped.applyTransform(towardsView ? param->transformFromCIToUI() : param->transformFromUIToCI());
    return mapped;
}

} // namespace

std::optional<zQuadrilateral> zRectangleDetectHelper::UIQuadFromCIQuad(const std::optional<zQuadrilateral>& quad,
                                                                       const plat::Image& image, const plat::ImageView* imageView)
{
    return mapForImageView(quad, image, imageView, true);
}

std::optional<zQuadrilateral> zRectangleDetectHelper::CIQuadFromUIQuad(const std::optional<zQuadrilateral>& quad,
                                                                       const plat::Image& image, const plat::ImageView* imageView)
{
    return mapForImageView(quad, image, imageView, false);
}

std::optional<zQuadrilateral> zRectangleDetectHelper::UIQuadTransformWithCIQuad(const zQuadrilateral& quad, const QSizeF& imgSize,
                                                                                const QSizeF& viewSize)
{
    // Show mode 2: aspect fill, as the live camera view shows its frames.
    const std::optional<zBorderTransformParam> param = zBorderTransformParam::initWithImageSized(imgSize, viewSize, 2);
    if (!param)
        return std::nullopt;
    zQuadrilateral mapped = quad.copy();
    mapped.applyTransform(param->transformFromCIToUI());
    return mapped;
}

} // namespace app
