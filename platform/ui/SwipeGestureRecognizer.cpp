/*
 * Detects a horizontal swipe in one direction by filtering every application event and keeping
 * those aimed at the view or one of its descendants. A press or touch begin calls began(), which
 * records the start point and starts the clock. Moves, releases and touch ends call moved(), which
 * emits recognized() once the stroke is long enough and sideways enough within the time limit.
 * tracking_ is cleared on recognition, on timeout and on release, so one stroke fires at most
 * once, and the filter never consumes an event.
 */
#include "platform/ui/SwipeGestureRecognizer.h"

#include <cmath>

#include <QApplication>
#include <QMouseEvent>
#include <QTouchEvent>
#include <QWidget>

namespace plat {

SwipeGestureRecognizer::SwipeGestureRecognizer(QWidget* view, SwipeDirection direction)
    : QObject(view)
    , view_(view)
    , direction_(direction)
{
    // Watched application-wide, so that a stroke is seen whichever subview takes it.
    qApp->installEventFilter(this);
}

SwipeGestureRecognizer::~SwipeGestureRecognizer()
{
    qApp->removeEventFilter(this);
}

bool SwipeGestureRecognizer::concerns(QObject* watched) const
{
    auto* w = qobject_cast<QWidget*>(watched);
    return view_ && w && (w == view_ || view_->isAncestorOf(w));
}

void SwipeGestureRecognizer::began(const QPointF& globalPos)
{
    // A disabled recogniser still records the start point but does not track the stroke.
    tracking_ = enabled_;
    start_ = globalPos;
    clock_.start();
}

void SwipeGestureRecognizer::moved(const QPointF& globalPos)
{
    if (!tracking_)
        return;
    if (clock_.elapsed() > kMaximumDurationMs) {
        tracking_ = false;
        return;
    }
    const QPointF d = globalPos - start_;
    // along is positive for travel in the wanted direction; for Left, a move from x 200 to x 140
    // gives along 60.
    const qreal along = direction_ == SwipeDirection::Right ? d.x() : -d.x();
    // The vertical travel must be smaller than the sideways travel: 60 across and 59 down fires,
    // while 60 across and 60 down does not.
    if (along >= kMinimumDistance && std::abs(d.y()) < along) {
        tracking_ = false;
        emit recognized();
    }
}

bool SwipeGestureRecognizer::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        // Mouse events synthesised from touches are judged from the touches themselves.
        if (me->source() != Qt::MouseEventNotSynthesized || !concerns(watched))
            break;
        if (event->type() == QEvent::MouseButtonPress) {
            // The same press may travel up to the parents of the widget that ignored it.
            if (!tracking_ || me->globalPosition() != start_)
                if (me->button() == Qt::LeftButton)
                    began(me->globalPosition());
        } else {
            // A release is still judged as a final move, so a quick stroke whose last point
            // arrives only with the release is still recognized.
            moved(me->globalPosition());
            if (event->type() == QEvent::MouseButtonRelease)
                tracking_ = false;
        }
        break;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto* te = static_cast<QTouchEvent*>(event);
        // Touches with more than one finger are ignored.
        if (te->points().size() != 1 || !concerns(watched))
            break;
        const QPointF pos = te->points().first().globalPosition();
        if (event->type() == QEvent::TouchBegin) {
            began(pos);
        } else {
            moved(pos);
            if (event->type() == QEvent::TouchEnd)
                tracking_ = false;
        }
        break;
    }
    default:
        break;
    }
    // The base filter lets the event go on, so the views under the stroke still receive it.
    return QObject::eventFilter(watched, event);
}

} // namespace plat
