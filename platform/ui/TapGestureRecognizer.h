#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace plat {

// Recognises a tap on a view: a press and a release of the left button (or a finger) inside it.
// The view takes touches while the recogniser is on it. The recogniser is the view's child and
// lives as long as it. Main thread only.
class TapGestureRecognizer : public QObject {
    Q_OBJECT
public:
    explicit TapGestureRecognizer(QWidget* view);

signals:
    void recognized();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> view_;
    bool pressed_ = false;
};

} // namespace plat
