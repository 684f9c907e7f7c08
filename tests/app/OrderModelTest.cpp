/*
 * Checks, case by case, how OrderModel::fromJson reads five text fields from a JSON object.
 * Strings are kept as they are, and integers and decimals become their decimal text. Null, missing
 * or other kinds of value leave the field empty, and only the id key feeds orderid. A second test
 * checks that a non-object element yields no record, and how displayText prints missing and empty
 * text.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "Order/OrderModel.h"

namespace {

using Text = app::OrderModel::Text;

// Expected text for each field; none means the field is left empty.
struct MappingCase {
    const char* name;
    const char* json;
    Text orderid, car_number, workordernum, realname, fmtcar_jcdatetime;
};

const Text none = std::nullopt;
// Decodes from UTF-8 so the non-ASCII plates and names in the literals compare equal to the parsed
// text.
Text t(const char* s)
{
    return QString::fromUtf8(s);
}

TEST(OrderModel, MapsEachKeyOfAReplyElement)
{
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so that case passes only
    // if integers are read without going through floating point, up to the int64 maximum.
    const MappingCase cases[] = {
        {"texts as they are",
         R"({"id":"A7","car_number":"粤B·12345","workordernum":"WX1","realname":"陈静","fmtcar_jcdatetime":"2024-06-01 08:30"})",
         t("A7"), t("粤B·12345"), t("WX1"), t("陈静"), t("2024-06-01 08:30")},
        {"a number id as its decimal text", R"({"id":123})", t("123"), none, none, none, none},
        {"numbers in other fields too", R"({"id":-5,"workordernum":2024,"car_number":12.5})", t("-5"), t("12.5"), t("2024"), none,
         none},
        {"ids beyond 2^53 keep every digit", R"({"id":9007199254740993})", t("9007199254740993"), none, none, none, none},
        {"the largest 64-bit id", R"({"id":9223372036854775807})", t("9223372036854775807"), none, none, none, none},
        {"null and missing keys leave nothing", R"({"id":1,"realname":null})", t("1"), none, none, none, none},
        {"only id feeds orderid", R"({"orderid":"77","car_number":"X"})", none, t("X"), none, none, none},
        {"other kinds leave nothing", R"({"id":true,"car_number":[1],"realname":{"a":1}})", none, none, none, none, none},
        {"unnamed keys are ignored", R"({"id":"9","status":3,"userid":4})", t("9"), none, none, none, none},
        {"markup stays text", R"({"car_number":"<b>粤A</b>"})", none, t("<b>粤A</b>"), none, none, none},
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every input is an object, so each case must produce a record.
        const std::optional<app::OrderModel> order = app::OrderModel::fromJson(
            QJsonDocument::fromJson(QByteArray(c.json)).object());
        ASSERT_TRUE(order.has_value());
        EXPECT_EQ(order->orderid(), c.orderid);
        EXPECT_EQ(order->car_number(), c.car_number);
        EXPECT_EQ(order->workordernum(), c.workordernum);
        EXPECT_EQ(order->realname(), c.realname);
        EXPECT_EQ(order->fmtcar_jcdatetime(), c.fmtcar_jcdatetime);
    }
}

TEST(OrderModel, AnElementThatIsNotAnObjectGivesNoRecordAndAMissingValuePrintsAsNull)
{
    EXPECT_FALSE(app::OrderModel::fromJson(QJsonValue(3)).has_value());
    EXPECT_FALSE(app::OrderModel::fromJson(QJsonValue(QStringLiteral("x"))).has_value());
    // A missing text prints as (null) while an empty one stays empty, so the two can be told apart
    // on screen.
    EXPECT_EQ(app::displayText(std::nullopt), QStringLiteral("(null)"));
    EXPECT_EQ(app::displayText(QStringLiteral("")), QStringLiteral(""));
}

} // namespace
