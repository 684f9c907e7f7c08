#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include "platform/ui/View.h"

class QVariantAnimation;

namespace plat {

class PageImageCache;

// A page's picture as a loader delivers it: the pixels to draw (often smaller than the picture)
// and the size of the picture itself, which decides where it lies on the page.
struct ZoomPagePicture {
    QImage pixels;
    QSizeF pictureSize;
};

// A full-screen viewer of pictures side by side, one page per width of the view.
//
// - Paging: a drag moves the pages and, let go, they settle on a page (the nearest, or the next
//   one in the direction of a quick flick); the wheel and the Left and Right keys move one page.
// - Zoom: each page zooms from 1.0 to 2.5 (pinch, Ctrl+wheel), keeping the point under the
//   fingers or the pointer in place. A double tap on a page at 1.0 zooms to 2.5 around the tapped
//   point; on a zoomed page it goes back to 1.0. A zoomed page, or one taller than the view, is
//   dragged within its bounds first; what the drag has left over moves the pages.
// - Taps: a single tap is reported once a second tap can no longer follow (the platform's
//   double-click interval); a double tap is never reported as a single one.
// - Pictures: the loader runs on worker threads, never on the main thread, and is asked for
//   pictures no larger than a page on the screen; the last few pictures stay cached, and the
//   neighbours of the page on screen are loaded ahead.
//
// At 1.0 the picture lies in a container whose size the fitting gives; when the container is
// smaller than the page it is centred, otherwise it starts at the page's top-left. A page whose
// picture has not arrived (or has none) shows its container as half-transparent white. Main
// thread only, except the loader.
class PagingZoomView : public View {
    Q_OBJECT
public:
    static constexpr qreal kMinimumZoom = 1.0;
    static constexpr qreal kMaximumZoom = 2.5;
    static constexpr int kCachedPages = 5;
    static constexpr int kAnimationMs = 250;

    // Runs on worker threads, several at once: it must reference nothing that may go away. Gives
    // the page's picture no larger than maxPixels, or a null picture when there is none.
    using PageLoader = std::function<ZoomPagePicture(const QString& page, const QSize& maxPixels)>;
    // The container's size at zoom 1.0 for a picture of that size on a page of that size.
    using Fitting = std::function<QSizeF(const QSizeF& picture, const QSizeF& page)>;

    explicit PagingZoomView(QWidget* parent = nullptr);
    ~PagingZoomView() override;

    void setPageLoader(PageLoader loader);
    void setFitting(Fitting fitting);

    // The pages by name. Pictures of names still there stay cached; every page returns to 1.0.
    QStringList pages() const { return pages_; }
    void setPages(const QStringList& pages);
    int count() const { return int(pages_.size()); }

    // The paging offset: x is the left edge of what shows, in page widths times the view width.
    QPointF contentOffset() const { return {offsetX_, 0}; }
    void setContentOffset(const QPointF& offset);
    QSizeF contentSize() const { return {frame().width() * count(), frame().height()}; }
    // The page whose left edge is nearest to the offset, within 0..count - 1 (0 without pages).
    int nearestPage() const;
    // Moves to the page (clamped), animated or at once.
    void scrollToPage(int page, bool animated);

    // The zoom of the page nearest to the offset and where its container shows, in the view's
    // coordinates of that page (origin at the page's left edge).
    qreal zoomScale() const;
    void setZoomScale(qreal scale, bool animated);
    // Zooms the nearest page so that the rectangle (in its container's coordinates at 1.0) fills
    // the page as far as the zoom allows, centred on it.
    void zoomToRect(const QRectF& rect, bool animated);
    QRectF containerFrame() const;
    // The scroll offset within the nearest page.
    QPointF pageOffset() const;

    // Whether the picture of the page has arrived (a page with no picture counts once its load ended).
    bool isPageLoaded(int page) const;
    QImage pagePixels(int page) const;
    int cachedPictureCount() const;

signals:
    // Every change of the paging offset.
    void didScroll();
    void singleTapped();
    // A page's picture arrived.
    void pageLoaded(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void layoutSubviews() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct PageState {
        qreal zoom = 1.0;
        QPointF offset;
    };

    QSizeF containerSizeAtOne(int page) const;
    QRectF containerFrame(int page, const PageState& state) const;
    QPointF clampedPageOffset(int page, qreal zoom, const QPointF& offset) const;
    PageState& state(int page);
    // Zooms the page about a point of the view, keeping what lies under it in place.
    void zoomAbout(int page, qreal zoom, const QPointF& viewPoint);
    void animatePage(int page, const PageState& to);
    void animatePaging(qreal to);
    void stopAnimations();
    void settle(qreal velocity);
    void dragBy(const QPointF& delta);
    void doubleTap(const QPointF& viewPoint);
    void requestVisiblePictures();
    void pictureArrived(const QString& page);
    void forgetStatesOutOfView();
    qreal maxOffset() const;
    // The page a running move goes to, else the nearest page.
    int destinationPage() const;

    QStringList pages_;
    Fitting fitting_;
    std::unique_ptr<PageImageCache> cache_;
    qreal offsetX_ = 0;
    std::map<int, PageState> states_;
    QPointer<QVariantAnimation> pagingAnimation_;
    QPointer<QVariantAnimation> zoomAnimation_;

    // Input.
    bool pressed_ = false;
    bool dragging_ = false;
    QPointF pressPos_;
    QPointF lastPos_;
    qint64 lastMoveMs_ = 0;
    qreal velocityX_ = 0;
    QTimer singleTapTimer_;
    QPointF firstTapPos_;
    int wheelAccumulated_ = 0;
    qreal pinchStartZoom_ = 1.0;
};

} // namespace plat
