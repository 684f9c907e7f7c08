#pragma once

#include <QRectF>
#include <QSize>
#include <QString>

#include "platform/ui/PagingZoomView.h"

namespace app {

// What one page of the page pager does with its picture. The pager's paging zoom viewer draws
// the pages, zooms them and tells taps apart; a page of it is laid out and filled here.
class DwoPreviweCell {
public:
    DwoPreviweCell() = delete;

    // Where a picture of that size lies on a page of that size at zoom 1.0.
    struct Fit {
        QRectF container; // the picture's frame on the page
        QSizeF contentSize; // what scrolls within the page
        bool verticalBounce = false;
    };
    // The picture fills the page's width. One relatively taller than the page starts at the top
    // and scrolls down (its height rounded down to whole points, and the page's height when it is
    // at most one point taller); a wider one, or no picture, is centred vertically, a missing
    // picture taking the whole page.
    static Fit resizeSubviews(const QSizeF& picture, const QSizeF& cell);

    // The viewer's loader for the pages of an order: the page's picture from the page store,
    // decoded no larger than maxPixels. Runs on worker threads.
    static plat::PagingZoomView::PageLoader loaderForGroup(const QString& group);
    // The viewer's fitting: the container size of resizeSubviews.
    static QSizeF containerSize(const QSizeF& picture, const QSizeF& cell);
};

} // namespace app
