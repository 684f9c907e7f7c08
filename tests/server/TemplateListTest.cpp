/*
 * Checks the template list on the demo server. The app's request returns every template with a
 * positive id and a non-empty name, and the same list comes back without a user id. Paging returns
 * slices of that list, and bad parameters are refused. namesOf reduces rows to their names so that
 * pages can be compared with the full list.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "DemoServerFixture.h"

namespace servertest {
namespace {

class TemplateListTest : public DemoServerTest {};

QStringList namesOf(const QJsonArray& rows)
{
    QStringList names;
    for (const QJsonValue& row : rows)
        names.append(row.toObject().value(QStringLiteral("templatename")).toString());
    return names;
}

TEST_F(TemplateListTest, AppsRequestListsEveryTemplateWithIdAndName)
{
    // What the template chooser sends: pageNo "1", pageSize "500" and the user's id.
    const Reply reply = client().postForm(kTemplatesPath, {{"pageNo", "1"}, {"pageSize", "500"}, {"userid", demoUserId()}});
    expectSuccess(reply);
    ASSERT_TRUE(reply.data().isArray());
    const QJsonArray rows = reply.data().toArray();
    // At least four templates are needed, so that page 2 of size 2 below is full.
    ASSERT_GE(rows.size(), 4);
    for (const QJsonValue& row : rows) {
        EXPECT_GT(row.toObject().value(QStringLiteral("templateid")).toInteger(), 0);
        EXPECT_FALSE(row.toObject().value(QStringLiteral("templatename")).toString().isEmpty());
    }
    const QStringList names = namesOf(rows);
    for (const char* expected : {"维修委托书", "结算单", "交车检查表"})
        EXPECT_TRUE(names.contains(QString::fromUtf8(expected))) << expected;

    // Without a user id (an account without one sends only the paging fields): the same list.
    const Reply anonymous = client().postForm(kTemplatesPath, {{"pageNo", "1"}, {"pageSize", "500"}});
    expectSuccess(anonymous);
    EXPECT_EQ(anonymous.data(), reply.data());

    // Paging: the second page of two is the third and fourth template.
    const Reply second = client().postForm(kTemplatesPath, {{"pageNo", "2"}, {"pageSize", "2"}});
    expectSuccess(second);
    // Page 2 of size 2 must be the names at index 2 and 3 of the full list, so pages keep the full
    // list's order.
    EXPECT_EQ(namesOf(second.data().toArray()), names.mid(2, 2));
}

TEST_F(TemplateListTest, BadParametersAreRefused)
{
    const std::vector<std::pair<std::string, Fields>> cases{
        {"unknown user", {{"pageNo", "1"}, {"pageSize", "500"}, {"userid", "424242"}}},
        {"user id not a number", {{"pageNo", "1"}, {"pageSize", "500"}, {"userid", "' OR 1=1 --"}}},
        {"page size not a number", {{"pageNo", "1"}, {"pageSize", "all"}}},
        {"page number zero", {{"pageNo", "0"}, {"pageSize", "500"}}},
    };
    for (const auto& [name, fields] : cases) {
        SCOPED_TRACE(name);
        // Only checks that each case is refused, not which code it gets.
        expectApiError(client().postForm(kTemplatesPath, fields));
    }
}

} // namespace
} // namespace servertest
