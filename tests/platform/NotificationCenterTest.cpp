#include <gtest/gtest.h>

#include "platform/core/NotificationCenter.h"

namespace {

TEST(NotificationCenter, DeliversSynchronouslyInSubscriptionOrderUntilTheTokenEnds)
{
    auto& center = plat::NotificationCenter::defaultCenter();
    QStringList calls;
    plat::ObservationToken first = center.addObserver("ping", [&](const plat::Notification& n) {
        calls << "first:" + n.object.toString();
    });
    {
        plat::ObservationToken second = center.addObserver("ping", [&](const plat::Notification&) { calls << "second"; });
        plat::ObservationToken other = center.addObserver("pong", [&](const plat::Notification&) { calls << "other"; });
        center.post("ping", QStringLiteral("a"));
        EXPECT_EQ(calls, (QStringList{"first:a", "second"}));
    }
    calls.clear();
    center.post("ping", QStringLiteral("b"));
    EXPECT_EQ(calls, QStringList{"first:b"});
}

TEST(NotificationCenter, AnObserverRemovedDuringADeliveryIsNotCalledAfterwards)
{
    auto& center = plat::NotificationCenter::defaultCenter();
    int secondCalls = 0;
    plat::ObservationToken second;
    plat::ObservationToken first = center.addObserver("drop", [&](const plat::Notification&) { second.reset(); });
    second = center.addObserver("drop", [&](const plat::Notification&) { ++secondCalls; });
    center.post("drop");
    EXPECT_EQ(secondCalls, 0);
}

} // namespace
