/*
 * Follows an application-wide mouse event filter through press, move and release, restricted to
 * the watched area and its descendants. A left press inside the edge strip starts tracking without
 * consuming the event. The first decisive move either drops the press or activates the swipe,
 * after which every move and the release are consumed. Activation sends the pressed widget a
 * synthetic far-away release. x samples from the last moments feed the release velocity.
 */
#include "platform/ui/EdgeSwipeRecognizer.h"

#include <cmath>

#include <QCoreApplication>
#include <QMouseEvent>

namespace plat {

namespace {

// Samples older than this, measured back from the newest, no longer count towards the velocity.
constexpr qint64 kVelocityWindowMs = 100;

} // namespace

EdgeSwipeRecognizer::EdgeSwipeRecognizer(QWidget* area, qreal edgeWidth)
    : area_(area)
    , edgeWidth_(edgeWidth)
{
    // Filtering the whole application is what lets the recogniser see events aimed at widgets
    // inside the area.
    qApp->installEventFilter(this);
}

EdgeSwipeRecognizer::~EdgeSwipeRecognizer()
{
    if (auto* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool EdgeSwipeRecognizer::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        break;
    default:
        return false;
    }
    // Lets cancelPress's own synthetic release reach its target untouched.
    if (synthesizing_ || !area_)
        return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || !(w == area_ || area_->isAncestorOf(w)))
        return false;
    auto* me = static_cast<QMouseEvent*>(event);
    // Events arrive in the coordinates of whichever child was hit, so all positions are taken from
    // the global point into the area's coordinates.
    const QPointF pos = area_->mapFromGlobal(me->globalPosition());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return pressed(w, me, pos);
    case QEvent::MouseMove:
        return moved(me, pos);
    case QEvent::MouseButtonRelease:
        return released(me, pos);
    default:
        return false;
    }
}

bool EdgeSwipeRecognizer::pressed(QWidget* target, QMouseEvent* me, const QPointF& pos)
{
    if (me->button() != Qt::LeftButton)
        return false;
    // The same press on its way up to the parents of the widget that ignored it.
    if (swipe_.tracking && me->timestamp() == swipe_.startTimestamp && me->globalPosition() == swipe_.startGlobal)
        return false;
    // Every other left press discards whatever was being tracked.
    swipe_ = Swipe();
    if (!area_->isVisible() || pos.x() < 0 || pos.x() >= edgeWidth_ || (shouldReceivePress_ && !shouldReceivePress_()))
        return false;
    swipe_.tracking = true;
    swipe_.start = pos;
    swipe_.startGlobal = me->globalPosition();
    swipe_.startTimestamp = me->timestamp();
    swipe_.pressTarget = target;
    swipe_.samples.emplace_back(me->timestamp(), pos.x());
    // Not consumed: the widget under the finger still gets the press.
    return false;
}

bool EdgeSwipeRecognizer::moved(QMouseEvent* me, const QPointF& pos)
{
    if (!swipe_.tracking)
        return false;
    const qreal dx = pos.x() - swipe_.start.x();
    const qreal dy = pos.y() - swipe_.start.y();
    if (!swipe_.active) {
        // Decided once travel passes kSlop (8): dy 10 with dx 5 drops the press, as does dx -9,
        // while dx 6 with dy 3 is still undecided.
        if ((std::abs(dy) > kSlop && std::abs(dy) > dx) || dx < -kSlop) {
            swipe_.tracking = false; // a vertical or leftward drag is not a swipe
            return false;
        }
        if (dx < kSlop)
            return false;
        if (shouldBegin_ && !shouldBegin_()) {
            swipe_.tracking = false;
            return false;
        }
        swipe_.active = true;
        cancelPress();
        emit began();
        // A slot of began may have called reset().
        if (!swipe_.active)
            return true; // the owner has let it go
    }
    recordSample(me->timestamp(), pos.x());
    emit changed(dx);
    return true;
}

bool EdgeSwipeRecognizer::released(QMouseEvent* me, const QPointF& pos)
{
    if (!swipe_.tracking || me->button() != Qt::LeftButton)
        return false;
    const bool active = swipe_.active;
    // Cleared before anything is emitted, so this release can never be handled twice.
    swipe_.tracking = false;
    swipe_.active = false;
    if (!active)
        return false;
    recordSample(me->timestamp(), pos.x());
    const qreal dx = pos.x() - swipe_.start.x();
    const qreal speed = velocity();
    // Reset before ended so that a slot may start afresh.
    swipe_ = Swipe();
    emit ended(dx, speed);
    return true;
}

void EdgeSwipeRecognizer::recordSample(quint64 timestamp, qreal x)
{
    swipe_.samples.emplace_back(timestamp, x);
    // Keeps at least two samples, so velocity still has a pair even after a pause longer than the
    // window.
    while (swipe_.samples.size() > 2 && swipe_.samples.front().first + kVelocityWindowMs < timestamp)
        swipe_.samples.pop_front();
}

// Points per second to the right over the last moments of the drag.
qreal EdgeSwipeRecognizer::velocity() const
{
    if (swipe_.samples.size() < 2)
        return 0;
    const auto& last = swipe_.samples.back();
    for (const auto& s : swipe_.samples) {
        // Uses the oldest sample within the window that is older than the last: samples at 60 ms
        // (x 40) and 120 ms (x 100) give 60 * 1000 / 60 = 1000 points per second.
        if (s.first + kVelocityWindowMs >= last.first && s.first < last.first)
            return (last.second - s.second) * 1000.0 / qreal(last.first - s.first);
    }
    return 0;
}

// The widget that took the press lets go of it without acting: the swipe has the finger now.
void EdgeSwipeRecognizer::cancelPress()
{
    QWidget* target = swipe_.pressTarget;
    if (!target)
        return;
    // A point far outside the widget, so that a button taking the release does not click.
    const QPointF far(-1e5, -1e5);
    QMouseEvent release(QEvent::MouseButtonRelease, far, target->mapToGlobal(far), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    synthesizing_ = true;
    QCoreApplication::sendEvent(target, &release);
    synthesizing_ = false;
}

} // namespace plat
