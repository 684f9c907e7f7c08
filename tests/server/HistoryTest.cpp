#include <gtest/gtest.h>

#include <QDateTime>

#include "DemoServerFixture.h"

namespace servertest {
namespace {

class HistoryTest : public DemoServerTest {};

TEST_F(HistoryTest, DemoOrdersOfTheDemoWorkerHavePastUploadsNewestFirst)
{
    const QString userid = demoUserId();
    int ordersWithUploads = 0;
    for (const QJsonObject& order : orders({{"userid", userid}, {"ltandeqstatus", "6"}})) {
        const Reply reply = client().postForm(
            kOrderFilesPath,
            {{"userid", userid}, {"workorder_id", QString::number(order.value(QStringLiteral("id")).toInteger())}});
        expectSuccess(reply);
        ASSERT_TRUE(reply.data().isArray());
        const QJsonArray rows = reply.data().toArray();
        if (!rows.isEmpty())
            ++ordersWithUploads;
        QString previous;
        for (const QJsonValue& value : rows) {
            const QJsonObject row = value.toObject();
            EXPECT_FALSE(row.value(QStringLiteral("templatename")).toString().isEmpty());
            EXPECT_FALSE(row.value(QStringLiteral("realname")).toString().isEmpty());
            const QString when = row.value(QStringLiteral("upload_datetime")).toString();
            EXPECT_TRUE(QDateTime::fromString(when, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid()) << when.toStdString();
            if (!previous.isEmpty()) {
                EXPECT_LE(when, previous) << "not newest first";
            }
            previous = when;
        }
    }
    EXPECT_GE(ordersWithUploads, 2);
}

TEST_F(HistoryTest, BadParametersAreRefused)
{
    const QString userid = demoUserId();
    const std::vector<std::pair<std::string, Fields>> cases{
        {"missing order", {{"userid", userid}}},
        {"empty order", {{"userid", userid}, {"workorder_id", ""}}},
        {"unknown order", {{"userid", userid}, {"workorder_id", "999999"}}},
        {"order id not a number", {{"userid", userid}, {"workorder_id", "1'; DROP TABLE uploads; --"}}},
        {"unknown user", {{"userid", "999999"}, {"workorder_id", "1"}}},
    };
    for (const auto& [name, fields] : cases) {
        SCOPED_TRACE(name);
        expectApiError(client().postForm(kOrderFilesPath, fields));
    }
    // Nothing above touched the stored uploads.
    int total = 0;
    for (const QJsonObject& order : orders())
        total += client()
                     .postForm(kOrderFilesPath,
                               {{"workorder_id", QString::number(order.value(QStringLiteral("id")).toInteger())}})
                     .data()
                     .toArray()
                     .size();
    EXPECT_GE(total, 6);
}

} // namespace
} // namespace servertest
