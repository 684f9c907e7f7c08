#pragma once

#include <optional>

#include <QSizeF>

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ContentMode.h"

namespace app {

// Maps points between a picture's Core Image space (pixels, origin bottom-left) and the space of a
// view that shows the picture (points, origin top-left) in a show mode. Each function takes the
// show mode either as the view's content mode or as a number (0 scale to fill, 1 aspect fit,
// 2 aspect fill; any other value does not scale), which it turns into the content mode first.
//
// Every size must have a finite, positive width and height; with any other size the factories
// and the class methods give nothing, so that no mapping ever produces NaN or infinite corners.
class zBorderTransformParam {
public:
    // From the image's upright size, with the orientation correction of its orientation.
    static std::optional<zBorderTransformParam> initWithImage(const plat::Image& image, const QSizeF& viewSize,
                                                              unsigned showMode);
    static std::optional<zBorderTransformParam> initWithImage(const plat::Image& image, const QSizeF& viewSize,
                                                              plat::ContentMode showMode);
    // From a picture size; the orientation correction is the identity.
    static std::optional<zBorderTransformParam> initWithImageSized(const QSizeF& imageSize, const QSizeF& viewSize,
                                                                   unsigned showMode);
    static std::optional<zBorderTransformParam> initWithImageSized(const QSizeF& imageSize, const QSizeF& viewSize,
                                                                   plat::ContentMode showMode);

    // Orientation, coordinate flip, scale and centre alignment, applied to a point in that order.
    plat::AffineTransform transformFromCIToUI() const;
    // The inverse of transformFromCIToUI().
    plat::AffineTransform transformFromUIToCI() const;

    plat::AffineTransform orientationTransform() const { return orientationTransform_; }
    void setOrientationTransform(const plat::AffineTransform& t) { orientationTransform_ = t; }
    plat::AffineTransform coordinateTransform() const { return coordinateTransform_; }
    void setCoordinateTransform(const plat::AffineTransform& t) { coordinateTransform_ = t; }
    plat::AffineTransform scaleTransform() const { return scaleTransform_; }
    void setScaleTransform(const plat::AffineTransform& t) { scaleTransform_ = t; }
    plat::AffineTransform centerAlignTransform() const { return centerAlignTransform_; }
    void setCenterAlignTransform(const plat::AffineTransform& t) { centerAlignTransform_ = t; }

    // (x, y) → (x, h − y).
    static std::optional<plat::AffineTransform> coordinateTransformForImgSized(const QSizeF& imageSize);
    // The factors (sx, sy) from picture units to view points.
    static std::optional<QSizeF> scaleSizeForImgSized(const QSizeF& imageSize, const QSizeF& viewSize, unsigned showMode);
    static std::optional<QSizeF> scaleSizeForImgSized(const QSizeF& imageSize, const QSizeF& viewSize,
                                                      plat::ContentMode showMode);
    // The translation that centres the scaled picture in the view (negative on a cropped axis).
    static std::optional<plat::AffineTransform> centerAlignTransformForImgSized(const QSizeF& imageSize, const QSizeF& viewSize,
                                                                                unsigned showMode);
    static std::optional<plat::AffineTransform> centerAlignTransformForImgSized(const QSizeF& imageSize, const QSizeF& viewSize,
                                                                                plat::ContentMode showMode);

    // The content mode a show mode number stands for: 0, 1 and 2 the scaling ones, any other
    // number Center (no scaling).
    static plat::ContentMode contentModeForShowMode(unsigned showMode);

private:
    zBorderTransformParam() = default;

    plat::AffineTransform orientationTransform_;
    plat::AffineTransform coordinateTransform_;
    plat::AffineTransform scaleTransform_;
    plat::AffineTransform centerAlignTransform_;
};

} // namespace app
