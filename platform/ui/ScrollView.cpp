/*
 * Feeds a plain offset, size and inset model through QScroller. The constructor grabs the
 * left-button gesture and maps the scroller's state changes to the user* calls. The scroller reads
 * the range from ScrollPrepare events answered in event(), and its Scroll events become
 * userScrolledTo. dragging_ holds while the finger is down; tracking_ also covers the flick after
 * it. Programmatic moves emit only didScroll.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>

#include <QScrollEvent>
#include <QScrollPrepareEvent>
#include <QScroller>
#include <QScrollerProperties>

namespace plat {

namespace {

void configure(QScroller* scroller)
{
    QScrollerProperties p = scroller->scrollerProperties();
    // Vertical lists: a sideways drag is not a scroll, so it stays free for swipes.
    p.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, QScrollerProperties::OvershootAlwaysOff);
    // Only vertical overshoot, so the content bounces past its top and bottom ends.
    p.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, QScrollerProperties::OvershootAlwaysOn);
    p.setScrollMetric(QScrollerProperties::OvershootDragResistanceFactor, 0.5);
    p.setScrollMetric(QScrollerProperties::OvershootDragDistanceFactor, 0.35);
    p.setScrollMetric(QScrollerProperties::OvershootScrollDistanceFactor, 0.1);
    p.setScrollMetric(QScrollerProperties::OvershootScrollTime, 0.3);
    p.setScrollMetric(QScrollerProperties::DecelerationFactor, 0.2);
    p.setScrollMetric(QScrollerProperties::MaximumVelocity, 4.0);
    // QScroller measures this in metres, so a very short movement already starts a drag.
    p.setScrollMetric(QScrollerProperties::DragStartDistance, 0.003);
    // Presses reach child widgets without delay.
    p.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0.0);
    p.setScrollMetric(QScrollerProperties::AxisLockThreshold, 0.6);
    scroller->setScrollerProperties(p);
}

} // namespace

ScrollView::ScrollView(QWidget* parent)
    : View(parent)
{
    setClipsToBounds(true);
    QScroller::grabGesture(this, QScroller::LeftMouseButtonGesture);
    QScroller* scroller = QScroller::scroller(this);
    configure(scroller);
    // Dragging starts a drag; Scrolling, the flick after release, ends it. Inactive ends a drag
    // released without a flick, then ends the scroll, so didEndDragging always comes before
    // didEndScrolling.
    connect(scroller, &QScroller::stateChanged, this, [this](QScroller::State state) {
        switch (state) {
        case QScroller::Dragging:
            userDragBegan();
            break;
        case QScroller::Scrolling:
            if (dragging_)
                userDragEnded();
            break;
        case QScroller::Inactive:
            if (dragging_)
                userDragEnded();
            userScrollEnded();
            break;
        case QScroller::Pressed:
            break;
        }
    });
}

ScrollView::~ScrollView()
{
    // Releases the gesture grabbed in the constructor.
    QScroller::ungrabGesture(this);
}

void ScrollView::setContentOffset(const QPointF& offset)
{
    // The scroller keeps running during the user's drag or flick, so its next Scroll event
    // replaces this offset.
    if (QScroller::hasScroller(this) && !tracking_)
        QScroller::scroller(this)->stop();
    applyOffset(offset);
}

void ScrollView::applyOffset(const QPointF& offset)
{
    // An unchanged offset emits nothing and skips layout.
    if (offset == offset_)
        return;
    offset_ = offset;
    layoutContent();
    emit didScroll();
}

void ScrollView::setContentSize(const QSizeF& size)
{
    if (size == contentSize_)
        return;
    contentSize_ = size;
    // Tells the scroller the new range before the content is laid out again.
    rangeChanged();
    layoutContent();
}

void ScrollView::setContentInset(const EdgeInsets& inset)
{
    if (inset == inset_)
        return;
    inset_ = inset;
    rangeChanged();
}

void ScrollView::setScrollEnabled(bool enabled)
{
    if (enabled == scrollEnabled_)
        return;
    scrollEnabled_ = enabled;
    // Stops a running flick; new drags are refused in event().
    if (!enabled)
        QScroller::scroller(this)->stop();
}

qreal ScrollView::minimumOffsetY() const
{
    return -inset_.top();
}

qreal ScrollView::maximumOffsetY() const
{
    // Example: content 1000 tall, bottom inset 0, frame 600 gives 400; content 300 gives -300,
    // raised to the minimum.
    return std::max(minimumOffsetY(), contentSize_.height() + inset_.bottom() - frame().height());
}

void ScrollView::userDragBegan()
{
    dragging_ = true;
    tracking_ = true;
    emit willBeginDragging();
}

void ScrollView::userScrolledTo(const QPointF& offset)
{
    if (offset == offset_)
        return;
    offset_ = offset;
    layoutContent();
    emit didScroll();
    emit userDidScroll();
}

void ScrollView::userDragEnded()
{
    dragging_ = false;
    emit didEndDragging();
}

void ScrollView::userScrollEnded()
{
    // didEndScrolling comes only once per gesture, and only after a drag began.
    if (!tracking_)
        return;
    tracking_ = false;
    emit didEndScrolling();
}

void ScrollView::layoutSubviews()
{
    // The frame may have changed, so the scroller's range is sent again.
    rangeChanged();
    layoutContent();
}

void ScrollView::rangeChanged()
{
    // Only a running gesture needs the new range; an idle scroller asks for it on its next
    // ScrollPrepare.
    if (QScroller::hasScroller(this) && QScroller::scroller(this)->state() != QScroller::Inactive)
        QScroller::scroller(this)->resendPrepareEvent();
}

bool ScrollView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ScrollPrepare: {
        auto* prepare = static_cast<QScrollPrepareEvent*>(event);
        if (!scrollEnabled_) {
            // Refused, so the scroller does not start; returning true ends the handling here.
            prepare->ignore();
            return true;
        }
        prepare->setViewportSize(frame().size());
        // A zero width keeps x at 0; y runs from the minimum to the maximum offset.
        prepare->setContentPosRange(QRectF(0, minimumOffsetY(), 0, maximumOffsetY() - minimumOffsetY()));
        prepare->setContentPos(QPointF(0, std::clamp(offset_.y(), minimumOffsetY(), maximumOffsetY())));
        prepare->accept();
        return true;
    }
    case QEvent::Scroll: {
        auto* scroll = static_cast<QScrollEvent*>(event);
        // Adding the overshoot moves the offset past the ends while bouncing: contentPos y 0 with
        // overshoot -30 gives -30, which a refresh header reads as a 30-point pull.
        userScrolledTo(scroll->contentPos() + scroll->overshootDistance());
        return true;
    }
    default:
        return View::event(event);
    }
}

} // namespace plat
