/*
 * Filters the mouse events of a single view, which it makes take mouse events, and emits
 * recognized() when a left press is followed by a left release inside that view.
 */
#include "platform/ui/TapGestureRecognizer.h"

#include <QMouseEvent>
#include <QWidget>

namespace plat {

TapGestureRecognizer::TapGestureRecognizer(QWidget* view)
    : QObject(view)
    , view_(view)
{
    view->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    view->installEventFilter(this);
}

bool TapGestureRecognizer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != view_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        pressed_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        // Left presses are consumed, so the view itself never handles them; presses of other
        // buttons pass on.
        return pressed_;
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        // A release outside the view's rectangle ends the press without a tap and is passed on.
        const bool tap = pressed_ && me->button() == Qt::LeftButton && view_->rect().contains(me->position().toPoint());
        pressed_ = false;
        if (tap)
            emit recognized();
        return tap;
    }
    default:
        return false;
    }
}

} // namespace plat
