#pragma once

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
// loop, never while its own code runs) and then emits didDismissWithButtonIndex with the alert
// and the button's index; the alert is still valid during that emission. Main thread only.
class AlertView : public AlertCard {
    Q_OBJECT
public:
    // An empty cancel title means no cancel button.
    AlertView(const QString& title, const QString& message, const QString& cancelButtonTitle = QString(),
              QWidget* parent = nullptr);
    ~AlertView() override;

    // Adds a button after the existing ones; returns its index.
    int addButtonWithTitle(const QString& title);

    // Showing the alert (show(), setVisible(true)) presents it over the key window; without a key
    // window nothing is shown. Showing it again, or after its dismissal, does nothing.
    void setVisible(bool visible) override;
    // Hides and releases the alert as a tap on the button of that index does, then emits
    // didDismissWithButtonIndex. Only the first dismissal counts.
    void dismissWithClickedButtonIndex(int buttonIndex);

    // The alerts on screen, oldest first.
    static QList<AlertView*> visibleAlerts();

signals:
    void didDismissWithButtonIndex(plat::AlertView* alertView, int buttonIndex);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A plain widget pointer: its events still arrive while it is torn down, when it is no longer
    // a Window.
    QPointer<QWidget> host_;
    bool shown_ = false;
    bool dismissed_ = false;
};

} // namespace plat
