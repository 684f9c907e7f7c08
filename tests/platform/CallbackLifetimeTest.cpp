/*
 * Checks that every kind of stored callback in the platform is skipped once its owner object is
 * gone. kinds() pairs each name with a set-up function that registers a counting callback for the
 * given owner on a holder and returns a function that triggers it. The list goes to
 * testenv::expectCallbacksEndWithTheirOwner. Holders keeps the storing objects alive for the whole
 * test, so afterwards the test can check that the button dropped its pair and that the context
 * callback became empty.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/ContextCallback.h"
#include "platform/core/NotificationCenter.h"
#include "platform/net/Reachability.h"
#include "platform/system/UrlOpener.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "support/CallbackLifetime.h"
#include "support/FakeReachabilitySource.h"
#include "support/TestEnvironment.h"

namespace {

// What each kind keeps alive beyond the owner: the object that stores the callback.
struct Holders {
    plat::Button button;
    plat::NotificationCenter center;
    testenv::FakeReachabilitySource* source = nullptr;
    std::unique_ptr<plat::Reachability> monitor;
    std::unique_ptr<plat::BarButtonItem> item;
    // The navigation controller is made up front with no root, because the pop gate is set on an
    // existing controller.
    std::unique_ptr<plat::NavigationController> navigation = std::make_unique<plat::NavigationController>(nullptr);
    plat::ContextCallback<void()> callback;
};

std::vector<testenv::CallbackKind> kinds(Holders& h)
{
    // Every lambda captures h by reference, so the holders must outlive each returned trigger. The
    // test keeps them on its stack for that reason.
    return {
        {"button target-action",
         [&h](QObject* owner, int* calls) -> std::function<void()> {
             h.button.addTarget(owner, "tap", [calls](plat::Button*) { ++*calls; });
             return [&h] { h.button.sendActionsForControlEvents(plat::ControlEvent::TouchUpInside); };
         }},
        {"notification observer",
         [&h](QObject* owner, int* calls) -> std::function<void()> {
             h.center.addObserver(owner, "ping", [calls](const plat::Notification&) { ++*calls; });
             return [&h] { h.center.post("ping"); };
         }},
        {"reachability block",
         [&h](QObject* owner, int* calls) -> std::function<void()> {
             auto source = std::make_unique<testenv::FakeReachabilitySource>();
             // The fake source is moved into the monitor, and h.source keeps a raw pointer to it
             // so a status can be pushed later.
             h.source = source.get();
             h.monitor = std::make_unique<plat::Reachability>(std::move(source));
             h.monitor->setStatusChangeBlock(owner, [calls](int) { ++*calls; });
             h.monitor->startMonitoring();
             return [&h] {
                 h.source->push(plat::Reachability::ReachableViaWiFi);
                 // Draining the queue lets the status change be delivered before the call count is
                 // read.
                 testenv::drainMainQueue();
             };
         }},
        {"bar button item action",
         [&h](QObject* owner, int* calls) -> std::function<void()> {
             h.item = std::make_unique<plat::BarButtonItem>(QStringLiteral("OK"), owner, [calls] { ++*calls; });
             return [&h] { h.item->trigger(); };
         }},
        {"interactive pop gate",
         [&h](QObject* owner, int* calls) -> std::function<void()> {
             h.navigation->setInteractivePopGate(owner, [calls] {
                 ++*calls;
                 return true;
             });
             return [&h] { h.navigation->interactivePopShouldBegin(); };
         }},
        {"URL opener handler",
         [](QObject* owner, int* calls) -> std::function<void()> {
             plat::UrlOpener::setHandler(owner, [calls](const QUrl&) {
                 ++*calls;
                 return true;
             });
             // Once the owner is gone the system is asked, which the offscreen platform declines.
             return [] { plat::UrlOpener::openURL(QUrl(QStringLiteral("http://127.0.0.1:1/"))); };
         }},
        {"context callback",
         [&h](QObject* owner, int* calls) -> std::function<void()> {
             // Assigns an owner and function pair. Once the owner is gone, the test expects the
             // callback to convert to false.
             h.callback = {owner, [calls] { ++*calls; }};
             return [&h] { h.callback(); };
         }},
    };
}

TEST(StoredCallbacks, ACallbackWhoseOwnerIsGoneIsNotCalled)
{
    Holders holders;
    testenv::expectCallbacksEndWithTheirOwner(kinds(holders));
    // The button's pair must be removed along with its owner, not merely skipped.
    EXPECT_EQ(holders.button.targetActionCount(), 0) << "the pair ended with its target";
    EXPECT_FALSE(holders.callback);
}

} // namespace
