#pragma once

#include <functional>

#include <QObject>
#include <QString>
#include <QStringList>

namespace plat {
class AlertView;
}

namespace app {

// The block alert: an alert whose button taps call plain callbacks instead of a delegate.
//
// Its two callbacks live in two process-wide slots, not with the alert: each call copies its
// cancel callback and then its dismiss callback into the slots, replacing what was there, and
// they stay after the alert is gone, as long as their context (the object they belong to) lives.
// Only one block alert can be pending: when a second one is shown before the first is dismissed,
// the first one's buttons call the second one's callbacks. Main thread only.
struct AlertViewExtension {
    // Shows an alert with the title, the message, the cancel button (none when its title is
    // empty) and one button per other title, in order; returns it, already shown. A tap on an
    // other button calls onDismiss with the button's index minus one (its position among the
    // other titles when there is a cancel button); a tap on the cancel button calls onCancel.
    static plat::AlertView* showAlertViewWithTitle(const QString& title, const QString& message, const QString& cancelButtonTitle,
                                                   const QStringList& otherButtonTitles, QObject* context,
                                                   std::function<void(int)> onDismiss, std::function<void()> onCancel);

    // The delegate callback of every block alert, answered by the class: an index other than the
    // alert's cancel button index calls the dismiss slot with index - 1; the cancel button calls
    // the cancel slot. An empty slot is not called.
    static void alertViewDidDismissWithButtonIndex(plat::AlertView* alertView, int buttonIndex);
};

} // namespace app
