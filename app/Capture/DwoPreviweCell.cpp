/*
 * Lays out one pager page's picture at the page's full width and hands the pager a page loader and
 * a fitting function. containerSize reuses resizeSubviews, and the loader decodes each page
 * through HlUDIDTools and passes on the upright pixels with the full size.
 */
#include "Capture/DwoPreviweCell.h"

#include <algorithm>
#include <cmath>

#include "Tools/HlUDIDTools.h"

namespace app {

DwoPreviweCell::Fit DwoPreviweCell::resizeSubviews(const QSizeF& picture, const QSizeF& cell)
{
    const qreal w = cell.width();
    const qreal h = cell.height();
    const qreal pw = picture.width();
    const qreal ph = picture.height();
    Fit fit;
    qreal height = 0;
    qreal top = 0;
    // Compares the two aspect ratios. A 300×600 picture on a 375×500 page has 2.0 > 1.33, so its
    // height is floor(600 / 0.8) = 750, its top stays at 0, and it scrolls.
    if (pw > 0 && ph > 0 && ph / pw > h / w) {
        height = std::floor(ph / (pw / w));
    } else {
        qreal t = (pw > 0 && ph > 0) ? ph / pw * w : h;
        // A ratio under one point, or NaN, falls back to the page height, so the picture fills the
        // page.
        if (t < 1 || std::isnan(t))
            t = h;
        height = std::floor(t);
        top = h / 2 - height / 2;
    }
    // Only a sliver of at most one point is snapped back to the page, so a picture that is only
    // just taller does not bounce.
    if (height > h && height - h <= 1) {
        height = h;
        top = 0;
    }
    fit.container = QRectF(0, top, w, height);
    fit.contentSize = QSizeF(w, std::max(height, h));
    fit.verticalBounce = height > h;
    return fit;
}

QSizeF DwoPreviweCell::containerSize(const QSizeF& picture, const QSizeF& cell)
{
    return resizeSubviews(picture, cell).container.size();
}

plat::PagingZoomView::PageLoader DwoPreviweCell::loaderForGroup(const QString& group)
{
    return [group](const QString& name, const QSize& maxPixels) -> plat::ZoomPagePicture {
        const std::optional<plat::ImageCodec::DecodedPicture> picture = HlUDIDTools::getBigImageScaled(group, name, maxPixels);
        if (!picture)
            return {};
        return {picture->image.uprightPixels(), QSizeF(picture->fullSize)};
    };
}

} // namespace app
