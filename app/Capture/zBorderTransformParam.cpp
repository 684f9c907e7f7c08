/*
 * Builds and combines the four affine transforms that map a picture's points into the view that
 * shows it. The factories first get the scale factors from scaleSizeForImgSized, which rejects
 * unusable sizes and degenerate factors; only then are the flip, scale and centring transforms
 * made from the same two sizes, and initWithImage adds the image's orientation correction.
 * transformFromCIToUI chains the four stored parts and transformFromUIToCI inverts that chain, so
 * a part replaced through a setter changes both directions.
 */
#include "Capture/zBorderTransformParam.h"

#include <cmath>

#include "Capture/ImageOrientationExtension.h"

namespace app {

namespace {

// Rejects NaN, infinite, zero and negative sides.
bool isUsable(const QSizeF& size)
{
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 0 && size.height() > 0;
}

} // namespace

// For example, 7 gives Center.
plat::ContentMode zBorderTransformParam::contentModeForShowMode(unsigned showMode)
{
    switch (showMode) {
    case 0:
        return plat::ContentMode::ScaleToFill;
    case 1:
        return plat::ContentMode::ScaleAspectFit;
    case 2:
        return plat::ContentMode::ScaleAspectFill;
    default:
        return plat::ContentMode::Center;
    }
}

std::optional<zBorderTransformParam> zBorderTransformParam::initWithImage(const plat::Image& image, const QSizeF& viewSize,
                                                                          unsigned showMode)
{
    return initWithImage(image, viewSize, contentModeForShowMode(showMode));
}

std::optional<zBorderTransformParam> zBorderTransformParam::initWithImage(const plat::Image& image, const QSizeF& viewSize,
                                                                          plat::ContentMode showMode)
{
    if (image.isNull())
        return std::nullopt;
    std::optional<zBorderTransformParam> param = initWithImageSized(image.size(), viewSize, showMode);
    // The orientation correction replaces the identity only once the sizes have passed.
    if (param)
        param->orientationTransform_ = ImageOrientationExtension::zCIOrientationCorrectTransform(image);
    return param;
}

std::optional<zBorderTransformParam> zBorderTransformParam::initWithImageSized(const QSizeF& imageSize, const QSizeF& viewSize,
                                                                               unsigned showMode)
{
    return initWithImageSized(imageSize, viewSize, contentModeForShowMode(showMode));
}

std::optional<zBorderTransformParam> zBorderTransformParam::initWithImageSized(const QSizeF& imageSize, const QSizeF& viewSize,
                                                                               plat::ContentMode showMode)
{
    const std::optional<QSizeF> factors = scaleSizeForImgSized(imageSize, viewSize, showMode);
    if (!factors)
        return std::nullopt;
    zBorderTransformParam param;
    param.orientationTransform_ = plat::AffineTransform::identity();
    // Both are dereferenced unchecked: the factors above passed with these same sizes, so neither
    // helper can give nothing.
    param.coordinateTransform_ = *coordinateTransformForImgSized(imageSize);
    param.scaleTransform_ = plat::AffineTransform::makeScale(factors->width(), factors->height());
    param.centerAlignTransform_ = *centerAlignTransformForImgSized(imageSize, viewSize, showMode);
    return param;
}

plat::AffineTransform zBorderTransformParam::transformFromCIToUI() const
{
    return plat::AffineTransform::identity()
        .concatenated(orientationTransform_)
        .concatenated(coordinateTransform_)
        .concatenated(scaleTransform_)
        .concatenated(centerAlignTransform_);
}

plat::AffineTransform zBorderTransformParam::transformFromUIToCI() const
{
    // The scale part can be inverted, since both factors are checked finite and non-zero.
    return transformFromCIToUI().inverted();
}

std::optional<plat::AffineTransform> zBorderTransformParam::coordinateTransformForImgSized(const QSizeF& imageSize)
{
    // With h = 100 the point (10, 0) becomes (10, −100) and then (10, 100), so the picture's
    // bottom edge lands at the bottom.
    if (!isUsable(imageSize))
        return std::nullopt;
    // The translation by (0, −h) happens first, then the flip.
    return plat::AffineTransform::makeScale(1, -1).translated(0, -imageSize.height());
}

std::optional<QSizeF> zBorderTransformParam::scaleSizeForImgSized(const QSizeF& imageSize, const QSizeF& viewSize,
                                                                  unsigned showMode)
{
    return scaleSizeForImgSized(imageSize, viewSize, contentModeForShowMode(showMode));
}

std::optional<QSizeF> zBorderTransformParam::scaleSizeForImgSized(const QSizeF& imageSize, const QSizeF& viewSize,
                                                                  plat::ContentMode showMode)
{
    if (!isUsable(imageSize) || !isUsable(viewSize))
        return std::nullopt;
    // For a 2000×1000 picture in a 400×400 view, sx = 0.2 and sy = 0.4.
    const double sx = viewSize.width() / imageSize.width();
    // Either quotient can overflow to infinity or underflow to zero even with usable sizes, which
    // the check below turns away.
    const double sy = viewSize.height() / imageSize.height();
    // A picture too small for its factors to be numbers (a subnormal side) is no picture either.
    if (!std::isfinite(sx) || !std::isfinite(sy) || sx == 0 || sy == 0)
        return std::nullopt;
    switch (showMode) {
    case plat::ContentMode::ScaleToFill:
        return QSizeF(sx, sy);
    case plat::ContentMode::ScaleAspectFit: {
        // Aspect fit takes the smaller factor, 0.2 in the example, so the whole picture fits.
        const double k = sx < sy ? sx : sy;
        return QSizeF(k, k);
    }
    case plat::ContentMode::ScaleAspectFill: {
        // Aspect fill takes the larger, 0.4, so the view is covered and the other axis overflows.
        const double k = sx < sy ? sy : sx;
        return QSizeF(k, k);
    }
    case plat::ContentMode::Center:
        break;
    }
    // Center and any value outside the switch keep picture units as view points.
    return QSizeF(1.0, 1.0);
}

std::optional<plat::AffineTransform> zBorderTransformParam::centerAlignTransformForImgSized(const QSizeF& imageSize,
                                                                                            const QSizeF& viewSize,
                                                                                            unsigned showMode)
{
    return centerAlignTransformForImgSized(imageSize, viewSize, contentModeForShowMode(showMode));
}

std::optional<plat::AffineTransform> zBorderTransformParam::centerAlignTransformForImgSized(const QSizeF& imageSize,
                                                                                            const QSizeF& viewSize,
                                                                                            plat::ContentMode showMode)
{
    const std::optional<QSizeF> factors = scaleSizeForImgSized(imageSize, viewSize, showMode);
    if (!factors)
        return std::nullopt;
    // The translation is half the leftover room on each axis: fit gives a 400×200 picture and (0,
    // 100); fill gives 800×400 and (−200, 0); Center gives (−800, −300).
    return plat::AffineTransform::makeTranslation((viewSize.width() - imageSize.width() * factors->width()) * 0.5,
                                                  (viewSize.height() - imageSize.height() * factors->height()) * 0.5);
}

} // namespace app
