// The demo workshop is rich enough to show the order list's paging and every filter.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "DemoServerFixture.h"

namespace {

using servertest::DemoServerTest;

class DemoWorkshopDataTest : public DemoServerTest {};

TEST_F(DemoWorkshopDataTest, EveryStatusSeveralOrdersPerWorkerSharedPlatePrefixesAndAnUnassignedOrder)
{
    const QList<QJsonObject> all = orders();
    EXPECT_GE(all.size(), 45);
    std::set<int> statuses;
    std::map<qint64, int> perWorker;
    int unassigned = 0;
    int sharedPrefix = 0;
    for (const QJsonObject& order : all) {
        statuses.insert(order.value(QStringLiteral("status")).toInt());
        if (order.value(QStringLiteral("userid")).isNull()) {
            ++unassigned;
            EXPECT_TRUE(order.value(QStringLiteral("realname")).isNull()) << "the unassigned order has no adviser either";
        } else
            ++perWorker[order.value(QStringLiteral("userid")).toInteger()];
        if (order.value(QStringLiteral("car_number")).toString().startsWith(QStringLiteral("粤B·88")))
            ++sharedPrefix;
    }
    EXPECT_EQ(statuses, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(unassigned, 1);
    EXPECT_GE(sharedPrefix, 3);
    ASSERT_EQ(perWorker.size(), 4u);
    for (const auto& [worker, count] : perWorker)
        EXPECT_GE(count, 5) << "worker " << worker;

    // The first worker's listed orders (archived ones left out) fill more than one page of 20.
    const QList<QJsonObject> mine = orders(
        {{QStringLiteral("userid"), demoUserId()}, {QStringLiteral("ltandeqstatus"), QStringLiteral("6")}});
    EXPECT_GT(mine.size(), 20);
    EXPECT_LT(mine.size(), 40);
}

TEST_F(DemoWorkshopDataTest, TheDemoSeedIsTheSameEveryTime)
{
    QTemporaryDir otherDir;
    ASSERT_TRUE(otherDir.isValid());
    testenv::ServerProcess other(servertest::kServerExecutable);
    ASSERT_TRUE(other.start(otherDir.path(), {QStringLiteral("--demo")})) << other.failure().toStdString();
    servertest::ServerClient otherClient(other.baseUrl());
    const servertest::Reply reply = otherClient.postForm(servertest::kOrderListPath,
                                                         {{QStringLiteral("pageSize"), QStringLiteral("100")}});
    // Plates and their order; the times follow the day the server starts.
    QStringList first, second;
    for (const QJsonValue& row : reply.data().toObject().value(QStringLiteral("results")).toArray())
        second << row.toObject().value(QStringLiteral("car_number")).toString();
    for (const QJsonObject& row : orders())
        first << row.value(QStringLiteral("car_number")).toString();
    EXPECT_EQ(first, second);
    other.stop();
}

} // namespace
