/*
 * Checks the order list endpoint of the demo workshop server through form POSTs: the shape and
 * order of its rows, how paging splits them, what each filter field selects and which parameters
 * it refuses. The tests use the DemoServerTest fixture's client and orders() helpers. Filters are
 * checked by computing the expected rows locally from the full list and comparing id sequences, so
 * order and membership must both match. idsOf reduces rows to ids for those comparisons, and
 * pageOf posts one page and expects a success envelope.
 */
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>

#include "DemoServerFixture.h"

namespace servertest {
namespace {

class OrderListTest : public DemoServerTest {};

// Two overloads because orders() yields a list of QJsonObject while a page's results arrive as a
// QJsonArray; a row without an id counts as 0.
QList<qint64> idsOf(const QList<QJsonObject>& rows)
{
    QList<qint64> ids;
    for (const QJsonObject& row : rows)
        ids.append(row.value(QStringLiteral("id")).toInteger());
    return ids;
}

QList<qint64> idsOf(const QJsonArray& rows)
{
    QList<qint64> ids;
    for (const QJsonValue& row : rows)
        ids.append(row.toObject().value(QStringLiteral("id")).toInteger());
    return ids;
}

QJsonObject pageOf(const Fields& fields)
{
    // A reply without an envelope gives an undefined data(), which turns into an empty object
    // whose fields read as 0 or empty.
    const Reply reply = DemoServerTest::client().postForm(kOrderListPath, fields);
    expectSuccess(reply);
    return reply.data().toObject();
}

TEST_F(OrderListTest, DemoWorkshopListsOrdersOfEveryStatusNewestFirst)
{
    // A page size of 100 gets the whole demo list in one page; the totalCount check below confirms
    // that nothing was cut off.
    const Reply reply = client().postForm(kOrderListPath, {{"pageSize", "100"}});
    expectSuccess(reply);
    const QJsonObject data = reply.data().toObject();
    const QJsonArray results = data.value(QStringLiteral("results")).toArray();
    ASSERT_GE(results.size(), 24);
    EXPECT_EQ(data.value(QStringLiteral("totalCount")).toInteger(), results.size());

    // One CJK character, an upper-case letter, the middle dot, then five or six upper-case letters
    // or digits, as in 粤B·12345.
    const QRegularExpression plate(QStringLiteral("^[\\x{4e00}-\\x{9fff}][A-Z]·[A-Z0-9]{5,6}$"));
    std::set<int> statuses;
    std::set<QString> advisers;
    std::set<qint64> ids;
    QDateTime previous;
    for (const QJsonValue& value : results) {
        const QJsonObject row = value.toObject();
        SCOPED_TRACE(QJsonDocument(row).toJson(QJsonDocument::Compact).toStdString());
        EXPECT_TRUE(row.value(QStringLiteral("id")).isDouble());
        // set::insert gives false in .second for an id already seen, so each repeated id fails
        // here.
        EXPECT_TRUE(ids.insert(row.value(QStringLiteral("id")).toInteger()).second);
        EXPECT_TRUE(plate.match(row.value(QStringLiteral("car_number")).toString()).hasMatch());
        EXPECT_FALSE(row.value(QStringLiteral("workordernum")).toString().isEmpty());
        // An adviser's name, or null for the one order that has none.
        const QJsonValue adviser = row.value(QStringLiteral("realname"));
        EXPECT_TRUE(adviser.isNull() || !adviser.toString().isEmpty());
        // The time has minute precision, so rows in the same minute compare equal and pass
        // EXPECT_LE; no row may be dated in the future.
        const QDateTime entered = QDateTime::fromString(row.value(QStringLiteral("fmtcar_jcdatetime")).toString(),
                                                        QStringLiteral("yyyy-MM-dd HH:mm"));
        ASSERT_TRUE(entered.isValid());
        EXPECT_LE(entered, QDateTime::currentDateTime());
        if (previous.isValid()) {
            EXPECT_LE(entered, previous) << "not newest first";
        }
        previous = entered;
        statuses.insert(row.value(QStringLiteral("status")).toInt());
        // The null realname converts to an empty QString, so the order without an adviser adds one
        // entry of its own to the set, and the at-least-three check below may count it.
        advisers.insert(row.value(QStringLiteral("realname")).toString());
    }
    // Every status from 0 to 6 must occur at least once.
    for (int status = 0; status <= 6; ++status)
        EXPECT_TRUE(statuses.count(status)) << "no order in status " << status;
    EXPECT_GE(advisers.size(), 3u);
}

TEST_F(OrderListTest, PagesSplitTheListWithoutGapsOrRepeats)
{
    // The pages of 7, joined in order, must equal the unpaged list, so a row dropped or repeated
    // at a page boundary shows as a mismatch.
    const QList<qint64> all = idsOf(orders());
    // More than 14 rows means at least three pages, so the walk crosses at least two boundaries.
    ASSERT_GT(all.size(), 14);

    QList<qint64> paged;
    for (int pageNo = 1;; ++pageNo) {
        // Stops the loop after 20 pages if the server never returns an empty page.
        ASSERT_LE(pageNo, 20);
        const QJsonObject page = pageOf({{"pageNo", QString::number(pageNo)}, {"pageSize", "7"}});
        const QJsonArray results = page.value(QStringLiteral("results")).toArray();
        EXPECT_LE(results.size(), 7);
        EXPECT_EQ(page.value(QStringLiteral("pageNo")).toInteger(), pageNo);
        if (results.isEmpty())
            break;
        paged += idsOf(results);
    }
    EXPECT_EQ(paged, all);

    // Without paging fields: page 1 of 20.
    const QJsonObject defaults = pageOf({});
    EXPECT_EQ(defaults.value(QStringLiteral("pageNo")).toInteger(), 1);
    EXPECT_EQ(defaults.value(QStringLiteral("pageSize")).toInteger(), 20);
    EXPECT_EQ(idsOf(defaults.value(QStringLiteral("results")).toArray()), all.mid(0, 20));

    // A huge page is cut to the cap; a page far past the end is empty.
    const QJsonObject huge = pageOf({{"pageSize", "100000"}});
    EXPECT_EQ(huge.value(QStringLiteral("pageSize")).toInteger(), 100);
    const QJsonObject beyond = pageOf({{"pageNo", "999"}, {"pageSize", "20"}});
    EXPECT_TRUE(beyond.value(QStringLiteral("results")).toArray().isEmpty());
    // totalCount counts the whole list even when the page itself is empty.
    EXPECT_EQ(beyond.value(QStringLiteral("totalCount")).toInteger(), all.size());
}

TEST_F(OrderListTest, FiltersSelectTheMatchingOrders)
{
    // Each case pairs form fields with a predicate over this full list. The expected rows keep the
    // list's order, so the comparison also checks that filtering keeps the listing's order.
    const QList<QJsonObject> all = orders();
    ASSERT_GE(all.size(), 10);
    const QString userid = demoUserId();
    const QString samplePlate = all[4].value(QStringLiteral("car_number")).toString(); // e.g. 粤B·12345
    // For a plate 粤B·12345, tail is 2345, afterDot is 123 and cityAndDigits is B123.
    const QString tail = samplePlate.right(4);
    const QString afterDot = samplePlate.mid(samplePlate.indexOf(QStringLiteral("·")) + 1, 3);
    const QString cityAndDigits = samplePlate.mid(1, 1) + afterDot; // "B123": typed without the dot

    // Both sides drop the middle dot and blanks and are compared in lower case, so b123 and B·12
    // both find 粤B·12345 (normalised to 粤b12345).
    auto plateContains = [](const QString& needle) {
        auto normal = [](QString text) { return text.remove(QStringLiteral("·")).remove(QLatin1Char(' ')).toLower(); };
        return [=](const QJsonObject& row) {
            return normal(row.value(QStringLiteral("car_number")).toString()).contains(normal(needle));
        };
    };
    auto statusIs = [](int status) {
        return [=](const QJsonObject& row) { return row.value(QStringLiteral("status")).toInt() == status; };
    };
    // Compares the row's numeric userid with the demo user id as text, so the number 7 matches the
    // text 7.
    auto mine = [&](const QJsonObject& row) {
        return QString::number(row.value(QStringLiteral("userid")).toInteger()) == userid;
    };

    // What the demo data lets a case show: a proper subset, the whole list, or possibly nothing.
    enum class Shows { Subset, All, MaybeNothing };
    struct Case {
        std::string name;
        Fields fields;
        std::function<bool(const QJsonObject&)> expected;
        Shows shows = Shows::Subset;
    };
    std::vector<Case> cases{
        {"plate tail", {{"car_number", tail}}, plateContains(tail)},
        {"plate in lower case", {{"car_number", samplePlate.mid(1, 3).toLower()}}, plateContains(samplePlate.mid(1, 3))},
        {"plate typed without the dot", {{"car_number", cityAndDigits}}, plateContains(cityAndDigits)},
        {"injection-looking plate",
         {{"car_number", "' OR 1=1 --"}},
         [](const QJsonObject&) { return false; },
         Shows::MaybeNothing},
        {"percent sign is no wildcard", {{"car_number", "%"}}, [](const QJsonObject&) { return false; }, Shows::MaybeNothing},
        {"all statuses", {{"status", ""}, {"car_number", ""}}, [](const QJsonObject&) { return true; }, Shows::All},
        {"at most status 6",
         {{"ltandeqstatus", "6"}},
         [](const QJsonObject& row) { return row.value(QStringLiteral("status")).toInt() <= 6; }},
        {"at most status 2",
         {{"ltandeqstatus", "2"}},
         [](const QJsonObject& row) { return row.value(QStringLiteral("status")).toInt() <= 2; }},
        {"my orders", {{"userid", userid}}, mine},
        {"the app's first request",
         {{"car_number", ""}, {"status", ""}, {"ltandeqstatus", "6"}, {"userid", userid}},
         [&](const QJsonObject& row) { return mine(row) && row.value(QStringLiteral("status")).toInt() <= 6; }},
        {"my unprocessed orders",
         {{"status", "0"}, {"ltandeqstatus", "6"}, {"userid", userid}},
         [&](const QJsonObject& row) { return mine(row) && statusIs(0)(row); }},
    };
    // One more case for each status from 0 to 6, each a proper subset by the check below.
    for (int status = 0; status <= 6; ++status)
        cases.push_back({"status " + std::to_string(status), {{"status", QString::number(status)}}, statusIs(status)});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<QJsonObject> expected;
        for (const QJsonObject& row : all)
            if (c.expected(row))
                expected.append(row);
        // A Subset case must select some rows but not all of them; otherwise the demo data could
        // not tell a working filter from one the server ignores.
        if (c.shows == Shows::Subset) {
            ASSERT_FALSE(expected.isEmpty()) << "the demo data cannot show this filter";
            ASSERT_LT(expected.size(), all.size()) << "the demo data cannot show this filter";
        }
        EXPECT_EQ(idsOf(orders(c.fields)), idsOf(expected));
    }
}

TEST_F(OrderListTest, BadParametersAreRefused)
{
    // Each field alone must give an API error envelope. The blanks, overflow and 20x cases need
    // the whole field to parse as an in-range number, and userid 99999 must name an existing user.
    const std::vector<std::pair<std::string, Fields>> cases{
        {"page number not a number", {{"pageNo", "abc"}}},
        {"page number zero", {{"pageNo", "0"}}},
        {"negative page number", {{"pageNo", "-1"}}},
        {"page number with blanks", {{"pageNo", " 1"}}},
        {"page number overflowing", {{"pageNo", "99999999999999999999999"}}},
        {"page size zero", {{"pageSize", "0"}}},
        {"page size not a number", {{"pageSize", "20x"}}},
        {"unknown status", {{"status", "9"}}},
        {"status not a number", {{"status", "已处理"}}},
        {"ltandeqstatus not a number", {{"ltandeqstatus", "six"}}},
        {"user id not a number", {{"userid", "1 OR 1=1"}}},
        {"unknown user", {{"userid", "99999"}}},
    };
    for (const auto& [name, fields] : cases) {
        SCOPED_TRACE(name);
        expectApiError(client().postForm(kOrderListPath, fields));
    }
}

} // namespace
} // namespace servertest
