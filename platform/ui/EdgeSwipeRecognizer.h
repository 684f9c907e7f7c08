#pragma once

#include <deque>
#include <functional>
#include <utility>

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

class QMouseEvent;

namespace plat {

// Recognises a swipe from the left edge of an area: a press within the edge width of the area's
// left side, then a drag to the right. It watches the mouse events of the area and of every widget
// inside it, which keep their own handling until a swipe begins; then the widget that took the
// press is given a release far outside itself (so it lets go without acting) and the drag belongs
// to the swipe. A drag decides once it has travelled kSlop points: to the right it begins a swipe,
// if the owner allows; vertical or to the left it is left to the widgets.
//
// The hooks are asked synchronously and may capture only the object that owns the recogniser,
// which destroys it before itself. Main thread only.
class EdgeSwipeRecognizer : public QObject {
    Q_OBJECT
public:
    static constexpr qreal kSlop = 8; // points of travel before a drag decides

    EdgeSwipeRecognizer(QWidget* area, qreal edgeWidth);
    ~EdgeSwipeRecognizer() override;

    // Asked at a press near the edge: whether to follow it at all. Without a hook it always does.
    void setShouldReceivePress(std::function<bool()> hook) { shouldReceivePress_ = std::move(hook); }
    // Asked when a drag to the right has passed the slop: whether the swipe begins. Without a
    // hook it always does.
    void setShouldBegin(std::function<bool()> hook) { shouldBegin_ = std::move(hook); }

    // Forgets the press or swipe under way; nothing more is signalled for it.
    void reset() { swipe_ = Swipe(); }

signals:
    // A swipe has begun; the widget that had the press has let go of it.
    void began();
    // The finger moved during the swipe: how far it is right of the press, in points.
    void changed(qreal translation);
    // The finger lifted: how far right of the press, and how fast it moved to the right over the
    // last moments (points per second).
    void ended(qreal translation, qreal velocity);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Swipe {
        bool tracking = false; // a press near the edge, not yet decided
        bool active = false; // the swipe has begun
        QPointF start;
        QPointF startGlobal;
        quint64 startTimestamp = 0;
        QPointer<QWidget> pressTarget;
        std::deque<std::pair<quint64, qreal>> samples; // timestamp (ms), x
    };

    bool pressed(QWidget* target, QMouseEvent* me, const QPointF& pos);
    bool moved(QMouseEvent* me, const QPointF& pos);
    bool released(QMouseEvent* me, const QPointF& pos);
    void recordSample(quint64 timestamp, qreal x);
    qreal velocity() const;
    void cancelPress();

    QPointer<QWidget> area_;
    qreal edgeWidth_;
    std::function<bool()> shouldReceivePress_;
    std::function<bool()> shouldBegin_;
    Swipe swipe_;
    bool synthesizing_ = false;
};

} // namespace plat
