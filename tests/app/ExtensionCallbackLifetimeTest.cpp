/*
 * Checks, for five kinds of extension callback, that a callback bound to an owner object stops
 * firing once that owner is gone. Each kind is a factory that takes the owner and a call counter,
 * installs a callback that bumps the counter, and returns a trigger that fires it. The two
 * block-alert kinds share one setup and differ only in the button index they dismiss with. The
 * button and item pointers outlive every factory call and are shared by the kinds' triggers.
 * testenv::expectCallbacksEndWithTheirOwner receives the whole list.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Other/Category/AlertViewExtension.h"
#include "Other/Category/BarButtonItemExtension.h"
#include "Other/Category/ButtonExtension.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "support/CallbackLifetime.h"
#include "support/TestEnvironment.h"

namespace {

using app::AlertViewExtension;
using app::BarButtonItemExtension;
using app::ButtonExtension;

TEST(ExtensionCallbacks, ACallbackWhoseOwnerIsGoneIsNotCalled)
{
    // The triggers capture these by reference, so they reach whichever control the latest factory
    // made; each new kind replaces and deletes the previous one.
    std::unique_ptr<plat::Button> button;
    std::unique_ptr<plat::BarButtonItem> item;
    // Touch-up-inside is the event that fires the button callbacks under test.
    const auto tap = [](plat::Button* b) { b->sendActionsForControlEvents(plat::ControlEvent::TouchUpInside); };
    // The block alert's slots are filled once; each firing dismisses a further alert that reports
    // to the same class callback, as a first alert still on screen would. There is no key window
    // here: the alerts are not shown, but their dismissal still reports.
    const auto alertSlot = [](int buttonIndex, QObject* owner, int* calls) -> std::function<void()> {
        // The alert is deleted at once, so any later count can only come from what the extension
        // kept for owner, never from this alert itself.
        delete AlertViewExtension::showAlertViewWithTitle(
            QStringLiteral("提示"), QString(), QStringLiteral("取消"), {QStringLiteral("确定")}, owner,
            [calls](int) { ++*calls; }, [calls] { ++*calls; });
        // Each trigger builds a new alert with one extra button; the cases use index 0 for the
        // cancel slot and 1 for the dismiss slot.
        return [buttonIndex] {
            auto* alert = new plat::AlertView(QStringLiteral("提示"), QString(), QStringLiteral("取消"));
            alert->addButtonWithTitle(QStringLiteral("确定"));
            // The alert reports only to the class-level handler, with no owner attached, so
            // reaching the owner's counter is left entirely to the extension.
            QObject::connect(alert, &plat::AlertView::didDismissWithButtonIndex,
                             &AlertViewExtension::alertViewDidDismissWithButtonIndex);
            alert->dismissWithClickedButtonIndex(buttonIndex);
        };
    };
    const std::vector<testenv::CallbackKind> kinds = {
        {"standard button action",
         [&](QObject* owner, int* calls) -> std::function<void()> {
             button.reset(ButtonExtension::buttonWithTitle(QStringLiteral("登录"), QString(), owner,
                                                           [calls](plat::Button*) { ++*calls; }));
             return [&] { tap(button.get()); };
         }},
        {"button action block",
         [&](QObject* owner, int* calls) -> std::function<void()> {
             button = std::make_unique<plat::Button>();
             ButtonExtension::addActionBlock(button.get(), owner, [calls](plat::Button*) { ++*calls; });
             return [&] { tap(button.get()); };
         }},
        {"bar item with image",
         [&](QObject* owner, int* calls) -> std::function<void()> {
             item.reset(
                 BarButtonItemExtension::itemWithImage(QStringLiteral("a"), QStringLiteral("b"), owner, [calls] { ++*calls; }));
             // This assumes the image item's custom view is a Button, and taps it like the other
             // kinds.
             return [&] { tap(static_cast<plat::Button*>(item->customView())); };
         }},
        {"block alert dismiss slot", [&](QObject* owner, int* calls) { return alertSlot(1, owner, calls); }},
        {"block alert cancel slot", [&](QObject* owner, int* calls) { return alertSlot(0, owner, calls); }},
    };
    testenv::expectCallbacksEndWithTheirOwner(kinds);
    testenv::drainMainQueue(); // the dismissed alerts go
}

} // namespace
