/*
 * Checks that the notification center calls observers synchronously, in the order they subscribed
 * and only for the posted name. It also checks that an observer stops being called once it is
 * removed or its QObject is destroyed, even in the middle of a delivery.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/NotificationCenter.h"

namespace {

TEST(NotificationCenter, DeliversSynchronouslyInSubscriptionOrderUntilTheObserverGoes)
{
    // The shared default center outlives this test, so first is removed explicitly at the end and
    // the center is left with no entry pointing at this frame's locals.
    auto& center = plat::NotificationCenter::defaultCenter();
    QStringList calls;
    QObject first;
    // The notification's object carries the value given to post, so posting "ping" with "a"
    // records "first:a".
    center.addObserver(&first, "ping", [&](const plat::Notification& n) { calls << "first:" + n.object.toString(); });
    {
        QObject second;
        center.addObserver(&second, "ping", [&](const plat::Notification&) { calls << "second"; });
        center.addObserver(&second, "pong", [&](const plat::Notification&) { calls << "other"; });
        center.post("ping", QStringLiteral("a"));
        EXPECT_EQ(calls, (QStringList{"first:a", "second"}));
    }
    // second was destroyed at the closing brace, so from here only first hears "ping", and "pong",
    // whose only observer was second, reaches no one.
    calls.clear();
    center.post("ping", QStringLiteral("b"));
    center.post("pong");
    EXPECT_EQ(calls, QStringList{"first:b"});
    center.removeObserver(&first);
}

TEST(NotificationCenter, RemovingAnObserverEndsOneNameOrAll)
{
    // A private center, so nothing subscribed by other tests can add calls.
    plat::NotificationCenter center;
    QObject observer;
    QStringList calls;
    // name is captured by value; it points at a string literal, which lives for the whole program.
    for (const char* name : {"a", "b", "c"})
        center.addObserver(&observer, name, [&calls, name](const plat::Notification&) { calls << name; });
    // Naming a notification removes only that subscription, leaving "a" and "c".
    center.removeObserver(&observer, "b");
    for (const char* name : {"a", "b", "c"})
        center.post(name);
    EXPECT_EQ(calls, (QStringList{"a", "c"}));
    // Without a name, every subscription of the observer goes.
    center.removeObserver(&observer);
    calls.clear();
    for (const char* name : {"a", "b", "c"})
        center.post(name);
    EXPECT_TRUE(calls.isEmpty());
}

TEST(NotificationCenter, AnObserverRemovedOrDestroyedDuringADeliveryIsNotCalledAfterwards)
{
    struct Case {
        const char* what;
        std::function<void(plat::NotificationCenter&, std::unique_ptr<QObject>&)> end;
    };
    const std::vector<Case> cases = {
        {"removed", [](plat::NotificationCenter& c, std::unique_ptr<QObject>& o) { c.removeObserver(o.get()); }},
        {"destroyed", [](plat::NotificationCenter&, std::unique_ptr<QObject>& o) { o.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::NotificationCenter center;
        QObject first;
        auto second = std::make_unique<QObject>();
        int secondCalls = 0;
        // first's callback ends second during the same post, and second runs after it in
        // subscription order. Zero calls for second therefore shows that each observer is checked
        // again just before it is called.
        center.addObserver(&first, "drop", [&](const plat::Notification&) { c.end(center, second); });
        center.addObserver(second.get(), "drop", [&](const plat::Notification&) { ++secondCalls; });
        center.post("drop");
        EXPECT_EQ(secondCalls, 0);
    }
}

} // namespace
