#pragma once

#include <optional>

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include "Capture/zQuadrilateral.h"
#include "platform/capture/SampleBuffer.h"
#include "platform/graphics/Image.h"
#include "platform/vision/RectangleDetector.h"

namespace plat {
class ImageView;
}

namespace app {

// The image arithmetic of document capture: choosing the page among detected rectangles, the
// contrast step before every search, perspective correction, turning a camera still into an upright
// picture, cutting the A4 guide frame out of a still, and mapping quads between a picture's Core
// Image space (pixels, origin bottom-left) and a view's space (points, origin top-left).
//
// The unrendered pictures of the filters are QImages holding a picture's stored pixel grid: the
// first scan line is the top row, and Core Image y runs upwards from the bottom row. A null QImage
// is no picture.
//
// No state: every function may be called on any thread, except that the two image-view mappings
// read the view and so belong on the main thread.
class zRectangleDetectHelper {
public:
    zRectangleDetectHelper() = delete;

    // The feature with the largest |TL − TR| + |TL − BL| (the bottom-right corner takes no part),
    // by the rule of zQuadrilateral::biggestQuadrilateralInQuads(): the first of equals wins;
    // nothing for no features or when none scores above 0.
    static std::optional<plat::RectangleFeature> biggestRectangleFeatureInFeatures(const QList<plat::RectangleFeature>& features);

    // The picture with contrast 1.1 (brightness and saturation unchanged); same size, so rectangles
    // found on it hold for the unfiltered picture.
    static QImage imageFilteredUsingContrastOnImage(const QImage& image);

    // The part of the picture inside the feature (corners in the picture's Core Image space),
    // straightened; a null picture when the corners make no convex quad.
    static QImage correctPerspectiveForImage(const QImage& image, const plat::RectangleFeature& feature);
    // The same for a quad in the picture's Core Image space.
    static QImage imagePerspectiveCorrecttedFromImage(const QImage& image, const zQuadrilateral& quad);

    // The A4 guide frame's part of a still, for capture without automatic cropping: the still
    // decoded upright (its orientation tag applied), and a band of it as wide, relative to the
    // picture, as the guide frame is relative to the screen, with the guide frame's aspect ratio,
    // centred horizontally and starting at the top. Only the frame's size counts (points), not its
    // place. Nothing for an invalid buffer or undecodable data, a frame whose width or height is
    // not a finite positive number, or a band of no pixels or too many.
    static std::optional<plat::Image> getCropImageFromKuangWithBuffer(const plat::SampleBuffer& buffer, const QRectF& kuangframe);

    // The still's stored pixel grid (stillimgoutput true) or the frame's pixel buffer (false),
    // cropped to the feature's bounding box and perspective-corrected to the feature; scale 1,
    // orientation up. Nothing for an invalid buffer, a buffer of the other kind, undecodable data
    // or a feature that gives no picture (outside the picture, not a convex quad).
    static std::optional<plat::Image> perspectiveImageFromSampleBuffer(const plat::SampleBuffer& buffer,
                                                                       const plat::RectangleFeature& feature,
                                                                       bool stillimgoutput);

    // The still as an upright picture, for capture with automatic cropping: the stored pixel grid,
    // perspective-corrected to the feature when one is given (found on this same grid; then only
    // the part of the still the correction reads is decoded), then
    // turned upright as the still's orientation tag says (a phone's landscape still, tagged to be
    // turned a quarter clockwise, comes out as the corrected grid's height × width; a still
    // without a tag stays as it is); scale 1. Nothing for an invalid buffer, undecodable data or
    // a feature that gives no picture.
    static std::optional<plat::Image> otherPerspectiveImageFromSampleBuffer(const plat::SampleBuffer& buffer,
                                                                            const std::optional<plat::RectangleFeature>& feature);

    // The Euclidean distance.
    static double distanceFromPoint(const QPointF& point, const QPointF& toPoint);

    // A new quad in the image view's space for a quad in the picture's Core Image space, with the
    // picture shown in the view by the view's content mode. Nothing unless the quad, the picture
    // (not null) and the view (not null) are all given, or when the picture or the view's bounds
    // have no size.
    static std::optional<zQuadrilateral> UIQuadFromCIQuad(const std::optional<zQuadrilateral>& quad, const plat::Image& image,
                                                          const plat::ImageView* imageView);
    // The inverse: a quad in the image view's space to the picture's Core Image space.
    static std::optional<zQuadrilateral> CIQuadFromUIQuad(const std::optional<zQuadrilateral>& quad, const plat::Image& image,
                                                          const plat::ImageView* imageView);
    // A new quad in the space of a view showing a picture of imgSize in aspect fill; nothing when
    // either size is not finite and positive.
    static std::optional<zQuadrilateral> UIQuadTransformWithCIQuad(const zQuadrilateral& quad, const QSizeF& imgSize,
                                                                   const QSizeF& viewSize);
};

} // namespace app
