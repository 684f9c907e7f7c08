#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QPointer>

class QWidget;

namespace plat {

enum class SwipeDirection { Left, Right };

// Recognises a swipe in one direction on a view (including touches that land on its subviews),
// from the mouse or a finger: a stroke of at least kMinimumDistance points in the direction,
// mostly sideways, within kMaximumDuration. It only watches; the touches still reach the views.
// The recogniser lives as long as its view (it is the view's child). Main thread only.
class SwipeGestureRecognizer : public QObject {
    Q_OBJECT
public:
    static constexpr qreal kMinimumDistance = 50;
    static constexpr int kMaximumDurationMs = 800;

    SwipeGestureRecognizer(QWidget* view, SwipeDirection direction);
    ~SwipeGestureRecognizer() override;

    SwipeDirection direction() const { return direction_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

signals:
    void recognized();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool concerns(QObject* watched) const;
    void began(const QPointF& globalPos);
    void moved(const QPointF& globalPos);

    QPointer<QWidget> view_;
    SwipeDirection direction_;
    bool enabled_ = true;
    bool tracking_ = false;
    QPointF start_;
    QElapsedTimer clock_;
};

} // namespace plat
