/*
 * Tests Reachability, which turns a QNetworkInformation reachability and transport medium into an
 * int status and delivers changes from a replaceable source to a callback. FakeReachabilitySource
 * is started and stopped by the monitor and can push statuses from any thread. Posted reports
 * arrive only when the main queue is drained. The tests check the mapping table, that reports
 * arrive in order on the main thread and never inside startMonitoring, and that undelivered
 * reports are dropped when the source is stopped or replaced.
 */
#include <gtest/gtest.h>

#include <thread>

#include <QCoreApplication>
#include <QThread>

#include "platform/net/Reachability.h"
#include "support/FakeReachabilitySource.h"
#include "support/TestEnvironment.h"

namespace {

using plat::Reachability;
using R = QNetworkInformation::Reachability;
using M = QNetworkInformation::TransportMedium;

using FakeSource = testenv::FakeReachabilitySource;

TEST(Reachability, SystemStatesMapToTheFourConnectivityStates)
{
    struct Case {
        R reachability;
        M medium;
        int status;
    };
    // Unknown reachability gives −1 whatever the medium, and Disconnected gives 0. Online or Site
    // over Cellular gives 1. The other reachable cases listed give 2, including Local, and Online
    // with an unknown medium.
    const std::vector<Case> cases = {
        {R::Unknown, M::Unknown, -1},      {R::Unknown, M::WiFi, -1},   {R::Disconnected, M::Unknown, 0},
        {R::Disconnected, M::Cellular, 0}, {R::Online, M::Cellular, 1}, {R::Site, M::Cellular, 1},
        {R::Online, M::WiFi, 2},           {R::Online, M::Ethernet, 2}, {R::Online, M::Bluetooth, 2},
        {R::Online, M::Unknown, 2},        {R::Local, M::Ethernet, 2},  {R::Site, M::WiFi, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.reachability) << "/" << int(c.medium));
        EXPECT_EQ(Reachability::statusFor(c.reachability, c.medium), c.status);
    }
}

TEST(Reachability, ReportsArriveOnTheMainThreadInOrderAndNeverInsideStart)
{
    // The number is the status this source reports once it starts. Here it is 2, which is the
    // first value expected below.
    auto owned = std::make_unique<FakeSource>(2);
    FakeSource* source = owned.get();
    Reachability monitor(std::move(owned));
    std::vector<int> seen;
    bool allOnMain = true;
    monitor.setStatusChangeBlock(&monitor, [&](int status) {
        seen.push_back(status);
        // The check keeps any earlier false, so a single report off the main thread fails the
        // test.
        allOnMain = allOnMain && QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    EXPECT_EQ(monitor.status(), Reachability::NotDetermined);

    monitor.startMonitoring();
    monitor.startMonitoring(); // already running: nothing new
    EXPECT_EQ(source->starts, 1);
    // The status stays NotDetermined until the posted first report is delivered by the drain.
    EXPECT_TRUE(seen.empty()) << "the first report ran inside startMonitoring";
    EXPECT_EQ(monitor.status(), Reachability::NotDetermined);
    testenv::drainMainQueue();
    EXPECT_EQ(seen, std::vector<int>{2});
    EXPECT_EQ(monitor.status(), 2);

    // Pushes from another thread are queued onto the main thread and delivered in the order they
    // were made.
    std::thread worker([source] {
        source->push(0);
        source->push(1);
    });
    worker.join();
    testenv::drainMainQueue();
    EXPECT_EQ(seen, (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(monitor.status(), 1);
    EXPECT_TRUE(allOnMain);
}

TEST(Reachability, StoppingOrReplacingTheSourceDropsItsUndeliveredReports)
{
    auto first = std::make_unique<FakeSource>();
    FakeSource* firstSource = first.get();
    Reachability monitor(std::move(first));
    std::vector<int> seen;
    monitor.setStatusChangeBlock(&monitor, [&](int status) { seen.push_back(status); });
    monitor.startMonitoring();

    // This report is only queued. Replacing the source below drops it, so only the new source's
    // starting value 1 arrives.
    firstSource->push(0); // posted, not yet delivered
    // The first source is destroyed here.
    auto second = std::make_unique<FakeSource>(1);
    FakeSource* secondSource = second.get();
    monitor.setSource(std::move(second));
    EXPECT_TRUE(secondSource->running());
    testenv::drainMainQueue();
    EXPECT_EQ(seen, std::vector<int>{1});

    secondSource->push(2);
    // Stopping drops the pushed 2 before it is delivered, so the status remains 1.
    monitor.stopMonitoring();
    EXPECT_FALSE(secondSource->running());
    testenv::drainMainQueue();
    EXPECT_EQ(seen, std::vector<int>{1});
    EXPECT_EQ(monitor.status(), 1);
}

TEST(Reachability, TheSystemSourceReportsAStateSoonAfterTheStart)
{
    Reachability monitor;
    std::optional<int> first;
    monitor.setStatusChangeBlock(&monitor, [&](int status) {
        if (!first)
            first = status;
    });
    monitor.startMonitoring();
    // Whatever this machine offers: a back end's state, or "not determined" when none can run.
    ASSERT_TRUE(testenv::waitUntil([&] { return first.has_value(); }));
    // Any answer within the −1 to 2 range is accepted, since it depends on what this machine
    // offers.
    EXPECT_GE(*first, -1);
    EXPECT_LE(*first, 2);
    monitor.stopMonitoring();
}

} // namespace
