#include "Other/Category/AlertViewExtension.h"

#include "platform/core/ContextCallback.h"
#include "platform/core/Dispatch.h"
#include "platform/ui/AlertView.h"

namespace app {

namespace {
// The block alert's two slots; written and read on the main thread only.
plat::ContextCallback<void(int)>& dismissSlot()
{
    static plat::ContextCallback<void(int)> slot;
    return slot;
}

plat::ContextCallback<void()>& cancelSlot()
{
    static plat::ContextCallback<void()> slot;
    return slot;
}
} // namespace

plat::AlertView* AlertViewExtension::showAlertViewWithTitle(const QString& title, const QString& message,
                                                            const QString& cancelButtonTitle,
                                                            const QStringList& otherButtonTitles, QObject* context,
                                                            std::function<void(int)> onDismiss, std::function<void()> onCancel)
{
    Q_ASSERT(plat::isMainThread());
    cancelSlot() = {context, std::move(onCancel)};
    dismissSlot() = {context, std::move(onDismiss)};
    auto* alert = new plat::AlertView(title, message, cancelButtonTitle);
    QObject::connect(alert, &plat::AlertView::didDismissWithButtonIndex, &AlertViewExtension::alertViewDidDismissWithButtonIndex);
    for (const QString& other : otherButtonTitles)
        alert->addButtonWithTitle(other);
    alert->show();
    return alert;
}

void AlertViewExtension::alertViewDidDismissWithButtonIndex(plat::AlertView* alertView, int buttonIndex)
{
    // Called through copies: a callback that shows the next block alert replaces the slots
    // while it is still running.
    if (buttonIndex != alertView->cancelButtonIndex()) {
        if (const auto dismiss = dismissSlot())
            dismiss(buttonIndex - 1);
    } else {
        if (const auto cancel = cancelSlot())
            cancel();
    }
}

} // namespace app
