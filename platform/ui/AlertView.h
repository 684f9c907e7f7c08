#pragma once

#include <functional>

#include <QList>
#include <QPointer>
#include <QString>

#include "platform/ui/AlertCard.h"

namespace plat {

class Window;

// An alert in the platform's older style: the alert card (AlertCard) shown in the middle of the
// key window, over a dimmed cover that blocks every touch on the views beneath. Button indices:
// the cancel button is 0 when it has a title; the buttons added with addButtonWithTitle follow in
// the order they were added.
//
// A tap on a button hides the alert, releases it (deleted once control returns to the event
// loop, never while its own code runs) and then calls didDismissWithButtonIndex with the alert
// and the button's index; the alert is still valid during that call. Main thread only.
class AlertView : public AlertCard {
    Q_OBJECT
public:
    // An empty cancel title means no cancel button.
    AlertView(const QString& title, const QString& message, const QString& cancelButtonTitle = QString(),
              QWidget* parent = nullptr);
    ~AlertView() override;

    // Adds a button after the existing ones; returns its index.
    int addButtonWithTitle(const QString& title);

    // Presents the alert over the key window; without a key window nothing is shown.
    void show();
    // Hides and releases the alert as a tap on the button of that index does, then tells the
    // delegate callback. Only the first dismissal counts.
    void dismissWithClickedButtonIndex(int buttonIndex);

    std::function<void(AlertView* alertView, int buttonIndex)> didDismissWithButtonIndex;

    // The alerts on screen, oldest first.
    static QList<AlertView*> visibleAlerts();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<Window> host_;
    bool shown_ = false;
    bool dismissed_ = false;
};

} // namespace plat
