/*
 * Shows a horizontal row of pages, each one frame wide, that can each be zoomed and panned.
 * offsetX_ is the scroll across the row; states_ holds a zoom and pan per page index, made on
 * demand and dropped once a page leaves the view or the layout changes. Pictures come from the
 * cache, requested for the nearest page and its neighbours whenever the offset moves. Drags pan
 * inside a zoomed page before they move the row, and releases settle on a page; taps, double taps,
 * the wheel, arrow keys and pinch gestures drive zooming and paging through one paging animation
 * and one zoom animation.
 */
#include "platform/ui/PagingZoomView.h"

#include <algorithm>
#include <cmath>

#include <QDateTime>
#include <QGestureEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QStyleHints>
#include <QVariantAnimation>
#include <QWheelEvent>

#include "platform/ui/ScreenProfile.h"
#include "platform/ui/detail/PageImageCache.h"

namespace plat {

namespace {
constexpr qreal kDragStartDistance = 6; // points
constexpr qreal kDoubleTapDistance = 24; // points between the two taps of a double tap
constexpr qreal kFlickVelocity = 0.3; // points per millisecond
constexpr int kWheelStep = 120; // one notch
// Ctrl plus one wheel notch of 120 units scales the zoom by 1.0015^120, about 1.2.
constexpr qreal kWheelZoomPerUnit = 1.0015; // per eighth of a degree

// Scales the picture to the page width with its aspect kept: a 1000×1500 picture on a 400×800 page
// gives 400×600; with no picture size the page size is used.
QSizeF fitToWidth(const QSizeF& picture, const QSizeF& page)
{
    if (picture.isEmpty())
        return page;
    return {page.width(), picture.height() * page.width() / picture.width()};
}
} // namespace

PagingZoomView::PagingZoomView(QWidget* parent)
    : View(parent)
    , fitting_(fitToWidth)
    , cache_(std::make_unique<PageImageCache>(kCachedPages))
{
    setBackgroundColor(QColor(Qt::black));
    setClipsToBounds(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::PinchGesture);
    // A single tap is reported only once the double-click interval passes without a second tap.
    singleTapTimer_.setSingleShot(true);
    connect(&singleTapTimer_, &QTimer::timeout, this, &PagingZoomView::singleTapped);
}

PagingZoomView::~PagingZoomView() = default;

void PagingZoomView::setPageLoader(PageLoader loader)
{
    // The new loader empties the cache, so the visible pictures are requested again.
    cache_->setLoader(std::move(loader));
    requestVisiblePictures();
    update();
}

void PagingZoomView::setFitting(Fitting fitting)
{
    // Container sizes depend on the fitting, so the stored zooms and pans are dropped.
    fitting_ = fitting ? std::move(fitting) : Fitting(fitToWidth);
    states_.clear();
    update();
}

void PagingZoomView::setPages(const QStringList& pages)
{
    // Running animations refer to page indices of the old list, so they stop first.
    stopAnimations();
    pages_ = pages;
    states_.clear();
    const qreal clamped = std::clamp(offsetX_, 0.0, maxOffset());
    const bool moved = clamped != offsetX_;
    offsetX_ = clamped;
    requestVisiblePictures();
    update();
    if (moved)
        emit didScroll();
}

qreal PagingZoomView::maxOffset() const
{
    // The left edge of the last page: width 400 and 5 pages give 1600; no pages give 0.
    return std::max(0.0, frame().width() * (count() - 1));
}

void PagingZoomView::setContentOffset(const QPointF& offset)
{
    // Only the paging animation stops; a zoom under way goes on.
    if (pagingAnimation_)
        pagingAnimation_->stop();
    const qreal x = std::clamp(offset.x(), 0.0, maxOffset());
    if (x == offsetX_)
        return;
    offsetX_ = x;
    requestVisiblePictures();
    update();
    emit didScroll();
}

int PagingZoomView::nearestPage() const
{
    const qreal w = frame().width();
    if (count() == 0 || w <= 0)
        return 0;
    // The page whose slot holds the view's centre: width 400, offset 250 gives floor(450 / 400) =
    // 1, offset 150 gives 0.
    return std::clamp(int(std::floor((offsetX_ + w / 2) / w)), 0, count() - 1);
}

int PagingZoomView::destinationPage() const
{
    const qreal w = frame().width();
    if (!pagingAnimation_ || w <= 0)
        return nearestPage();
    // While a paging animation runs, the page it is heading for, so two quick right-arrow presses
    // move two pages rather than one.
    return std::clamp(int(std::lround(pagingAnimation_->endValue().toReal() / w)), 0, std::max(0, count() - 1));
}

void PagingZoomView::scrollToPage(int page, bool animated)
{
    if (count() == 0)
        return;
    const qreal to = std::clamp(page, 0, count() - 1) * frame().width();
    if (animated)
        animatePaging(to);
    else
        setContentOffset(QPointF(to, 0));
}

PagingZoomView::PageState& PagingZoomView::state(int page)
{
    // operator[] adds a default state the first time a page is asked for.
    return states_[page];
}

QSizeF PagingZoomView::containerSizeAtOne(int page) const
{
    const QSizeF pageSize = frame().size();
    const ZoomPagePicture* picture = page >= 0 && page < count() ? cache_->peek(pages_.at(page)) : nullptr;
    if (!picture || picture->pixels.isNull())
        return fitting_(QSizeF(), pageSize);
    // pictureSize, when set, wins over the pixel size of the image.
    const QSizeF pictureSize = picture->pictureSize.isEmpty() ? QSizeF(picture->pixels.size()) : picture->pictureSize;
    return fitting_(pictureSize, pageSize);
}

QRectF PagingZoomView::containerFrame(int page, const PageState& s) const
{
    const QSizeF size = containerSizeAtOne(page) * s.zoom;
    const QSizeF view = frame().size();
    // Smaller than the page: centred; larger: from the scroll offset.
    const qreal x = size.width() < view.width() ? (view.width() - size.width()) / 2 : -s.offset.x();
    const qreal y = size.height() < view.height() ? (view.height() - size.height()) / 2 : -s.offset.y();
    return {QPointF(x, y), size};
}

// Each axis ranges from 0 to how far the zoomed container exceeds the view, and is pinned at 0
// when it is smaller.
QPointF PagingZoomView::clampedPageOffset(int page, qreal zoom, const QPointF& offset) const
{
    const QSizeF size = containerSizeAtOne(page) * zoom;
    return {std::clamp(offset.x(), 0.0, std::max(0.0, size.width() - frame().width())),
            std::clamp(offset.y(), 0.0, std::max(0.0, size.height() - frame().height()))};
}

qreal PagingZoomView::zoomScale() const
{
    // These readers look up the nearest page without creating a state, and fall back to defaults.
    const auto it = states_.find(nearestPage());
    return it == states_.end() ? 1.0 : it->second.zoom;
}

QRectF PagingZoomView::containerFrame() const
{
    const auto it = states_.find(nearestPage());
    return containerFrame(nearestPage(), it == states_.end() ? PageState() : it->second);
}

QPointF PagingZoomView::pageOffset() const
{
    const auto it = states_.find(nearestPage());
    return it == states_.end() ? QPointF() : it->second.offset;
}

void PagingZoomView::setZoomScale(qreal scale, bool animated)
{
    if (count() == 0)
        return;
    const int page = nearestPage();
    const qreal zoom = std::clamp(scale, kMinimumZoom, kMaximumZoom);
    const QPointF centre(frame().width() / 2, frame().height() / 2);
    if (!animated) {
        zoomAbout(page, zoom, centre);
        return;
    }
    // The same target as zoomAbout keeping the view centre fixed, computed without touching the
    // current state so the animation can start from it.
    const PageState from = state(page);
    const QRectF container = containerFrame(page, from);
    const QPointF inContainer = (centre - container.topLeft()) / from.zoom;
    const QSizeF size = containerSizeAtOne(page) * zoom;
    const qreal cx = size.width() < frame().width() ? (frame().width() - size.width()) / 2 : 0;
    const qreal cy = size.height() < frame().height() ? (frame().height() - size.height()) / 2 : 0;
    // The point under the centre, in zoom-1 container coordinates, scaled to the new zoom;
    // subtracting the centre gives the offset that puts it back under the centre.
    PageState to{zoom, clampedPageOffset(page, zoom, inContainer * zoom + QPointF(cx, cy) - centre)};
    animatePage(page, to);
}

void PagingZoomView::zoomToRect(const QRectF& rect, bool animated)
{
    if (count() == 0 || rect.isEmpty())
        return;
    const int page = nearestPage();
    const QSizeF view = frame().size();
    // rect is in zoom-1 container coordinates; a 100×100 rect in a 400×800 view gives min(4, 8) =
    // 4 before clamping.
    const qreal zoom = std::clamp(std::min(view.width() / rect.width(), view.height() / rect.height()), kMinimumZoom,
                                  kMaximumZoom);
    const QSizeF size = containerSizeAtOne(page) * zoom;
    const qreal cx = size.width() < view.width() ? (view.width() - size.width()) / 2 : 0;
    const qreal cy = size.height() < view.height() ? (view.height() - size.height()) / 2 : 0;
    // The rectangle's centre comes to the middle of the page, as far as the content allows.
    const QPointF offset = rect.center() * zoom - QPointF(view.width() / 2 - cx, view.height() / 2 - cy);
    const PageState to{zoom, clampedPageOffset(page, zoom, offset)};
    if (animated) {
        animatePage(page, to);
    } else {
        state(page) = to;
        update();
    }
}

void PagingZoomView::zoomAbout(int page, qreal zoom, const QPointF& viewPoint)
{
    // Keeps the content point under viewPoint fixed, as far as the pan limits allow.
    zoom = std::clamp(zoom, kMinimumZoom, kMaximumZoom);
    PageState& s = state(page);
    const QRectF container = containerFrame(page, s);
    const QPointF inContainer = (viewPoint - container.topLeft()) / s.zoom;
    const QSizeF size = containerSizeAtOne(page) * zoom;
    const qreal cx = size.width() < frame().width() ? (frame().width() - size.width()) / 2 : 0;
    const qreal cy = size.height() < frame().height() ? (frame().height() - size.height()) / 2 : 0;
    s.zoom = zoom;
    s.offset = clampedPageOffset(page, zoom, inContainer * zoom + QPointF(cx, cy) - viewPoint);
    update();
}

void PagingZoomView::animatePage(int page, const PageState& to)
{
    // Only one zoom animation runs; stopping it leaves the state where it got to, and that becomes
    // the new start.
    if (zoomAnimation_)
        zoomAnimation_->stop();
    const PageState from = state(page);
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(kAnimationMs);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    const QString key = pages_.value(page);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, page, key, from, to](const QVariant& value) {
        // If the page list changed under the animation, the index no longer names the same page
        // and the step is skipped.
        if (pages_.value(page) != key)
            return;
        const qreal t = value.toReal();
        PageState& s = state(page);
        s.zoom = from.zoom + (to.zoom - from.zoom) * t;
        s.offset = from.offset + (to.offset - from.offset) * t;
        update();
    });
    zoomAnimation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void PagingZoomView::animatePaging(qreal to)
{
    stopAnimations();
    to = std::clamp(to, 0.0, maxOffset());
    // Already there: no animation, but pages out of view still lose their zoom.
    if (to == offsetX_) {
        forgetStatesOutOfView();
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(kAnimationMs);
    animation->setStartValue(offsetX_);
    animation->setEndValue(to);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    // Each step moves the row like a drag, loading pictures and emitting didScroll.
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal x = value.toReal();
        if (x == offsetX_)
            return;
        offsetX_ = x;
        requestVisiblePictures();
        update();
        emit didScroll();
    });
    // Once the slide has finished, pages scrolled away return to their default zoom next time.
    connect(animation, &QVariantAnimation::finished, this, [this] { forgetStatesOutOfView(); });
    pagingAnimation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void PagingZoomView::stopAnimations()
{
    if (pagingAnimation_)
        pagingAnimation_->stop();
    if (zoomAnimation_)
        zoomAnimation_->stop();
}

void PagingZoomView::forgetStatesOutOfView()
{
    const qreal w = frame().width();
    for (auto it = states_.begin(); it != states_.end();) {
        const qreal left = it->first * w;
        // Keeps pages overlapping the view. With width 400 at offset 400 only page 1 is kept; page
        // 0 ends exactly at the left edge and is dropped.
        const bool inView = left < offsetX_ + w && left + w > offsetX_;
        it = inView ? std::next(it) : states_.erase(it);
    }
    update();
}

void PagingZoomView::dragBy(const QPointF& delta)
{
    if (count() == 0)
        return;
    const qreal w = frame().width();
    const int page = nearestPage();
    const qreal aligned = page * w;
    // delta is the pointer movement, so moving right scrolls towards earlier pages.
    qreal dx = -delta.x(); // > 0 moves towards later pages
    PageState& s = state(page);

    // While the pages are between two positions, the drag moves them back into line first.
    if (offsetX_ != aligned) {
        const qreal before = offsetX_ - aligned;
        const qreal after = before + dx;
        // Example with aligned 400: offset 450 dragged by −30 stays between (offset 420); dragged
        // by −80 it crosses, so the row stops at 400 and the −30 left over pans the page.
        if (before * after > 0 || after == 0) {
            dx = 0;
            offsetX_ = std::clamp(aligned + after, 0.0, maxOffset());
        } else {
            dx = after;
            offsetX_ = aligned;
        }
    }
    if (dx != 0) {
        const QPointF wanted(s.offset.x() + dx, s.offset.y());
        const QPointF clamped = clampedPageOffset(page, s.zoom, wanted);
        // Pan beyond the page's limits spills into the row, so a drag at the edge of a zoomed page
        // carries on into paging.
        const qreal leftOver = wanted.x() - clamped.x();
        s.offset.setX(clamped.x());
        offsetX_ = std::clamp(offsetX_ + leftOver, 0.0, maxOffset());
    }
    // Vertical movement only ever pans the page.
    s.offset = clampedPageOffset(page, s.zoom, QPointF(s.offset.x(), s.offset.y() - delta.y()));
    requestVisiblePictures();
    update();
    emit didScroll();
}

void PagingZoomView::settle(qreal velocity)
{
    const qreal w = frame().width();
    if (count() == 0 || w <= 0)
        return;
    const qreal position = offsetX_ / w;
    // velocity is the pointer's in points per millisecond. At position 1.3, a slow release rounds
    // to page 1; a leftward flick (−0.5) goes to page 2; a rightward flick goes to page 1.
    qreal target = std::round(position);
    if (velocity < -kFlickVelocity)
        target = std::ceil(position);
    else if (velocity > kFlickVelocity)
        target = std::floor(position);
    animatePaging(target * w);
}

void PagingZoomView::doubleTap(const QPointF& viewPoint)
{
    if (count() == 0)
        return;
    const int page = nearestPage();
    // A double tap on a zoomed page zooms out; otherwise it zooms in on the tapped point.
    if (zoomScale() > kMinimumZoom) {
        setZoomScale(kMinimumZoom, true);
        return;
    }
    const QRectF container = containerFrame(page, state(page));
    const QPointF p = (viewPoint - container.topLeft()) / state(page).zoom;
    // A rect of the frame size divided by kMaximumZoom makes zoomToRect choose exactly
    // kMaximumZoom.
    const qreal zw = frame().width() / kMaximumZoom;
    const qreal zh = frame().height() / kMaximumZoom;
    zoomToRect(QRectF(p.x() - zw / 2, p.y() - zh / 2, zw, zh), true);
}

void PagingZoomView::requestVisiblePictures()
{
    if (count() == 0 || frame().isEmpty())
        return;
    const qreal scale = ScreenProfile::current().scale;
    // Pictures are asked for at device pixels: a 400×800 frame at scale 2 asks for at most
    // 800×1600.
    const QSize maxPixels(int(std::ceil(frame().width() * scale)), int(std::ceil(frame().height() * scale)));
    const int page = nearestPage();
    for (const int i : {page, page + 1, page - 1}) {
        if (i < 0 || i >= count())
            continue;
        const QString& key = pages_.at(i);
        // find marks each of the three pages as recent, so they are the last to be evicted.
        cache_->find(key);
        cache_->request(key, maxPixels, this, [this](const QString& arrived) { pictureArrived(arrived); });
    }
}

void PagingZoomView::pictureArrived(const QString& page)
{
    // A picture for a page no longer listed is ignored; with duplicate names the first index wins.
    const int index = int(pages_.indexOf(page));
    if (index < 0)
        return;
    update();
    emit pageLoaded(index);
}

bool PagingZoomView::isPageLoaded(int page) const
{
    return page >= 0 && page < count() && cache_->peek(pages_.at(page)) != nullptr;
}

QImage PagingZoomView::pagePixels(int page) const
{
    const ZoomPagePicture* picture = page >= 0 && page < count() ? cache_->peek(pages_.at(page)) : nullptr;
    return picture ? picture->pixels : QImage();
}

int PagingZoomView::cachedPictureCount() const
{
    return cache_->size();
}

void PagingZoomView::layoutSubviews()
{
    // A new size: the pages stay where they were by number.
    const int page = nearestPage();
    // Zoom states are dropped and the offset is rebuilt so the same page index stays in view at
    // the new width.
    states_.clear();
    offsetX_ = std::clamp(page * frame().width(), 0.0, maxOffset());
    requestVisiblePictures();
    update();
}

void PagingZoomView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintBackground(painter);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal w = frame().width();
    if (w <= 0)
        return;
    // At most the pages overlapping the view: offset 600 with width 400 draws pages 1 and 2.
    const int first = std::max(0, int(std::floor(offsetX_ / w)));
    for (int page = first; page < count() && page * w < offsetX_ + w; ++page) {
        const ZoomPagePicture* picture = cache_->peek(pages_.at(page));
        if (!picture)
            continue; // still loading
        const auto it = states_.find(page);
        const QPointF left(page * w - offsetX_, 0);
        const QRectF container = containerFrame(page, it == states_.end() ? PageState() : it->second).translated(left);
        painter.save();
        // Each page is clipped to its own slot, so a zoomed picture never covers its neighbour.
        painter.setClipRect(QRectF(left, frame().size()));
        // The translucent fill shows the container even when the picture has no pixels.
        painter.fillRect(container, QColor(255, 255, 255, 128));
        if (!picture->pixels.isNull())
            painter.drawImage(container, picture->pixels);
        painter.restore();
    }
}

void PagingZoomView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Pressing during a slide freezes the row where it is; a drag starts only after
    // kDragStartDistance.
    stopAnimations();
    pressed_ = true;
    dragging_ = false;
    pressPos_ = lastPos_ = event->position();
    lastMoveMs_ = QDateTime::currentMSecsSinceEpoch();
    velocityX_ = 0;
}

void PagingZoomView::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed_)
        return;
    const QPointF pos = event->position();
    if (!dragging_) {
        if (QLineF(pos, pressPos_).length() < kDragStartDistance)
            return;
        dragging_ = true;
        // Once the press turns into a drag, a pending single tap is cancelled.
        singleTapTimer_.stop();
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // At least 1 ms, so two moves in the same millisecond cannot divide by zero.
    const qint64 elapsed = std::max<qint64>(1, now - lastMoveMs_);
    velocityX_ = (pos.x() - lastPos_.x()) / qreal(elapsed);
    dragBy(pos - lastPos_);
    lastPos_ = pos;
    lastMoveMs_ = now;
}

void PagingZoomView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pressed_ || event->button() != Qt::LeftButton)
        return;
    pressed_ = false;
    if (dragging_) {
        dragging_ = false;
        // A pause before letting go is no flick.
        const bool stale = QDateTime::currentMSecsSinceEpoch() - lastMoveMs_ > 100;
        settle(stale ? 0 : velocityX_);
        return;
    }
    const QPointF pos = event->position();
    // A second tap within the interval and within kDoubleTapDistance of the first zooms at the
    // first tap's position; otherwise this tap starts a new wait.
    if (singleTapTimer_.isActive() && QLineF(pos, firstTapPos_).length() <= kDoubleTapDistance) {
        singleTapTimer_.stop();
        doubleTap(firstTapPos_);
        return;
    }
    firstTapPos_ = pos;
    singleTapTimer_.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

void PagingZoomView::wheelEvent(QWheelEvent* event)
{
    // Accepted always, so wheel events are never passed on to parent widgets.
    event->accept();
    if (count() == 0)
        return;
    const QPoint angle = event->angleDelta();
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        zoomAbout(nearestPage(), zoomScale() * std::pow(kWheelZoomPerUnit, angle.y()), event->position());
        return;
    }
    // Horizontal scrolling takes precedence over vertical.
    const int step = angle.x() != 0 ? angle.x() : angle.y();
    wheelAccumulated_ += step;
    // Small deltas add up: three trackpad events of 40 reach one notch and turn one page; the
    // remainder is dropped.
    if (std::abs(wheelAccumulated_) < kWheelStep)
        return;
    const int direction = wheelAccumulated_ < 0 ? 1 : -1; // down or right: the next page
    wheelAccumulated_ = 0;
    scrollToPage(destinationPage() + direction, true);
}

void PagingZoomView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        scrollToPage(destinationPage() - 1, true);
        break;
    case Qt::Key_Right:
        scrollToPage(destinationPage() + 1, true);
        break;
    default:
        View::keyPressEvent(event);
    }
}

bool PagingZoomView::event(QEvent* event)
{
    if (event->type() == QEvent::Gesture && count() > 0) {
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            // The pinch scales the zoom from where the gesture began by its total factor, so steps
            // do not compound.
            if (pinch->state() == Qt::GestureStarted)
                pinchStartZoom_ = zoomScale();
            const QPointF centre = mapFromGlobal(pinch->centerPoint());
            zoomAbout(nearestPage(), pinchStartZoom_ * pinch->totalScaleFactor(), centre);
            gestures->accept(pinch);
            return true;
        }
    }
    if (event->type() == QEvent::NativeGesture && count() > 0) {
        auto* native = static_cast<QNativeGestureEvent*>(event);
        if (native->gestureType() == Qt::ZoomNativeGesture) {
            // The native zoom value is a change since the last event, applied to the current zoom.
            zoomAbout(nearestPage(), zoomScale() * (1.0 + native->value()), native->position());
            return true;
        }
    }
    return View::event(event);
}

} // namespace plat
