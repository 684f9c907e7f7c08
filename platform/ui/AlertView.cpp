#include "platform/ui/AlertView.h"

#include <QEvent>
#include <QTimer>

#include "platform/core/Release.h"
#include "platform/ui/Window.h"

namespace plat {

namespace {
QList<AlertView*>& shownAlerts()
{
    static QList<AlertView*> alerts;
    return alerts;
}
} // namespace

AlertView::AlertView(const QString& title, const QString& message, const QString& cancelButtonTitle, QWidget* parent)
    : AlertCard(title, message, parent)
{
    if (!cancelButtonTitle.isEmpty())
        addButton(cancelButtonTitle, ButtonStyle::Cancel);
    connect(this, &AlertCard::buttonTapped, this, &AlertView::dismissWithClickedButtonIndex);
}

AlertView::~AlertView()
{
    shownAlerts().removeAll(this);
}

int AlertView::addButtonWithTitle(const QString& title)
{
    return addButton(title, ButtonStyle::Default);
}

void AlertView::setVisible(bool visible)
{
    if (visible && dismissed_)
        return;
    // Once presented it shows and hides as any view; the window adds it with show() as well.
    if (!visible || shown_) {
        AlertCard::setVisible(visible);
        return;
    }
    Window* window = Window::keyWindow();
    if (!window) {
        qWarning("AlertView: no key window to show the alert on");
        return;
    }
    host_ = window;
    shown_ = true;
    window->addSubview(this);
    setFrame(window->bounds());
    layoutSubviews();
    AlertCard::setVisible(true);
    raise();
    window->installEventFilter(this);
    shownAlerts().append(this);
    // Keys go to the alert, not to a text field beneath it.
    setFocus(Qt::OtherFocusReason);
}

void AlertView::dismissWithClickedButtonIndex(int buttonIndex)
{
    if (dismissed_)
        return;
    dismissed_ = true;
    shownAlerts().removeAll(this);
    if (host_)
        host_->removeEventFilter(this);
    // Let go of the keys without handing them to a view beneath.
    if (hasFocus())
        clearFocus();
    if (shown_)
        removeFromSuperview(); // hidden now, deleted once control returns to the event loop
    else
        release(this, Release::Later);
    emit didDismissWithButtonIndex(this, buttonIndex);
}

QList<AlertView*> AlertView::visibleAlerts()
{
    return shownAlerts();
}

bool AlertView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == host_ && !dismissed_) {
        if (event->type() == QEvent::Resize) {
            if (auto* window = qobject_cast<Window*>(host_.data()))
                setFrame(window->bounds());
        } else if (event->type() == QEvent::ChildAdded) {
            // A view added to the window after the alert (a new screen) must not cover it; a
            // later alert stays above this one.
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child != this && child->isWidgetType() && !qobject_cast<AlertView*>(child))
                QTimer::singleShot(0, this, [this] {
                    if (!dismissed_)
                        raise();
                });
        }
    }
    return AlertCard::eventFilter(watched, event);
}

} // namespace plat
