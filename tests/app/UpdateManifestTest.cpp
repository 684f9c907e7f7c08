/*
 * Tests the manifest reading behind the update check, which needs no network. leadingInteger turns
 * text into a qint32 that saturates at its limits, and integerValue extends this to JSON numbers
 * and texts. offerFrom uses a parsed reply and the running build to decide whether there is an
 * offer and fills in its fields. updateManifestURL reads the setting and falls back to a default.
 * reply parses bodies the way the session hands them over, so offerFrom receives an object, an
 * array or nothing.
 */
#include <gtest/gtest.h>

#include <limits>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Network/UpdateManifest.h"
#include "platform/core/UserDefaults.h"

namespace {

using app::UpdateManifest::integerValue;
using app::UpdateManifest::leadingInteger;
using app::UpdateManifest::offerFrom;

// The limits that out-of-range values saturate to.
constexpr qint32 kMax = std::numeric_limits<qint32>::max();
constexpr qint32 kMin = std::numeric_limits<qint32>::min();

// A reply read the way the session reads a body; nothing when the body is not JSON.
std::optional<QJsonValue> reply(const char* body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject())
        return QJsonValue(document.object());
    // Arrays are kept as values too, so offerFrom sees a top-level array and has to reject it.
    if (document.isArray())
        return QJsonValue(document.array());
    return std::nullopt;
}

TEST(UpdateManifest, ATextIsReadByItsLeadingInteger)
{
    // Leading whitespace and one sign are skipped, and digits are read up to the first other
    // character. No digits gives 0, and overflow clamps to the qint32 limits; " - 4" gives 0
    // because the sign must touch the digits.
    const std::vector<std::pair<const char*, qint32>> cases = {
        {"7", 7},
        {"  12", 12},
        {"\t\n3", 3},
        {"+8", 8},
        {"-5", -5},
        {"10abc", 10},
        {"3.9", 3},
        {"007", 7},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {" - 4", 0},
        {"v9", 0},
        {"2147483647", kMax},
        {"2147483648", kMax},
        {"99999999999999999999", kMax},
        {"-2147483649", kMin},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(leadingInteger(QString::fromUtf8(text)), expected);
    }
}

TEST(UpdateManifest, OnlyNumbersAndTextsHaveAnIntegerValue)
{
    // Numbers are truncated toward zero, so -2.5 gives -2, and clamped, so 1e20 gives kMax; texts
    // go through leadingInteger. Null, undefined, booleans, arrays and objects give no value.
    const std::vector<std::pair<QJsonValue, std::optional<qint32>>> cases = {
        {QJsonValue(8), 8},
        {QJsonValue(8.9), 8},
        {QJsonValue(-2.5), -2},
        {QJsonValue(1e20), kMax},
        {QJsonValue(-1e20), kMin},
        {QJsonValue(QStringLiteral(" 9 ")), 9},
        {QJsonValue(QStringLiteral("x")), 0},
        {QJsonValue(QJsonValue::Null), std::nullopt},
        {QJsonValue(QJsonValue::Undefined), std::nullopt},
        {QJsonValue(true), std::nullopt},
        {QJsonValue(QJsonArray{8}), std::nullopt},
        {QJsonValue(QJsonObject{{QStringLiteral("v"), 8}}), std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        // A lone value is wrapped in an array so the trace can print it as JSON.
        SCOPED_TRACE(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString());
        EXPECT_EQ(integerValue(value), expected);
    }
}

TEST(UpdateManifest, OnlyABuildAboveTheRunningOneIsOffered)
{
    struct Case {
        const char* running;
        const char* code; // the JSON of "iosversionCode"
        bool offered;
    };
    // An offer needs a code strictly above the running build's leading integer. 7.9 truncates to
    // 7, which is not above 7; 1e30 saturates to kMax, which is above 2147483646 but only equal to
    // kMax.
    const std::vector<Case> cases = {
        {"7", "8", true},
        {"7", "7", false},
        {"7", "\"7\"", false},
        {"7", "\"8\"", true},
        {"9", "10", true}, // numbers, not texts: "10" sorts before "9"
        {"9", "\"10\"", true},
        {"10", "9", false},
        {"7", "7.9", false}, // the integer part
        {"7", "8.0", true},
        {"7", "\" 8 beta\"", true},
        {"7", "\"beta\"", false}, // no leading integer: 0
        {"0", "\"beta\"", false},
        {"", "1", true}, // a running build without a number counts as 0
        {"1", "-3", false},
        {"2147483646", "1e30", true},
        {"2147483647", "1e30", false}, // both saturate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.running) + " against " + c.code);
        const std::string body = std::string(R"({"debug":{"iosversionCode":)") + c.code + "}}";
        EXPECT_EQ(offerFrom(reply(body.c_str()), QString::fromUtf8(c.running)).has_value(), c.offered);
    }
}

TEST(UpdateManifest, ManifestsThatAreNotOffersGiveNothing)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"not JSON", "<html>update</html>"},
        {"empty body", ""},
        {"an array", R"([{"debug":{"iosversionCode":99}}])"},
        {"no debug", R"({"release":{"iosversionCode":99}})"},
        {"debug is null", R"({"debug":null})"},
        {"debug is a text", R"({"debug":"99"})"},
        {"debug is an array", R"({"debug":[{"iosversionCode":99}]})"},
        {"no version", R"({"debug":{"iosversionName":"2.0"}})"},
        {"version null", R"({"debug":{"iosversionCode":null}})"},
        {"version a boolean", R"({"debug":{"iosversionCode":true}})"},
        {"version an object", R"({"debug":{"iosversionCode":{"n":99}}})"},
        {"version an array", R"({"debug":{"iosversionCode":[99]}})"},
    };
    for (const auto& [name, body] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(offerFrom(reply(body), QStringLiteral("1")));
    }
    // A body that did not parse reaches offerFrom as nullopt.
    EXPECT_FALSE(offerFrom(std::nullopt, QStringLiteral("1"))) << "no reply at all";
}

TEST(UpdateManifest, AnOfferCarriesTheTextsAndForcesOnlyWithOne)
{
    struct Case {
        const char* forced; // the JSON of "iosForced", or null to leave it out
        bool expected;
    };
    // forced is true only when its integer value is 1: 1.5 truncates to 1 and " 1x" reads as 1. 2,
    // -1, an empty text (which reads as 0), null, true, an array and a missing key all give false.
    const std::vector<Case> cases = {
        {"1", true},   {"\"1\"", true}, {"1.5", true},   {"\" 1x\"", true}, {"0", false},   {"2", false},
        {"-1", false}, {"\"\"", false}, {"null", false}, {"true", false},   {"[1]", false}, {nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.forced ? c.forced : "(none)");
        std::string body = R"({"debug":{"iosversionCode":"8","iosversionName":"2.1.0","iosversionNote":"a；b",)"
                           R"("iosUrl":"https://dl.example.org/app")";
        if (c.forced)
            body += std::string(R"(,"iosForced":)") + c.forced;
        body += "}}";
        const std::optional<app::UpdateOffer> offer = offerFrom(reply(body.c_str()), QStringLiteral("7"));
        ASSERT_TRUE(offer);
        EXPECT_EQ(offer->forced, c.expected);
        EXPECT_EQ(offer->versionName, QStringLiteral("2.1.0"));
        EXPECT_EQ(offer->note, QStringLiteral("a；b"));
        EXPECT_EQ(offer->url, QStringLiteral("https://dl.example.org/app"));
    }
}

TEST(UpdateManifest, TextsThatAreNotTextsAreLeftOut)
{
    // A valid code with wrongly typed texts still gives an offer; each non-text field is left
    // empty and forced is false.
    const auto offer = offerFrom(
        reply(R"({"debug":{"iosversionCode":8,"iosversionName":2,"iosversionNote":null,"iosUrl":["http://a"]}})"),
        QStringLiteral("7"));
    ASSERT_TRUE(offer);
    EXPECT_FALSE(offer->versionName);
    EXPECT_FALSE(offer->note);
    EXPECT_FALSE(offer->url);
    EXPECT_FALSE(offer->forced);
}

TEST(UpdateManifest, TheManifestURLIsASettingWithADefault)
{
    plat::UserDefaults& defaults = plat::UserDefaults::standard();
    const QVariant saved = defaults.objectForKey(app::kUpdateManifestURLKey);
    defaults.removeObjectForKey(app::kUpdateManifestURLKey);
    // Both an absent setting and an empty one give the default URL; any other text is returned as
    // it was set.
    EXPECT_EQ(app::updateManifestURL(), app::kDefaultUpdateManifestURL);
    defaults.setObject(QString(), app::kUpdateManifestURLKey);
    EXPECT_EQ(app::updateManifestURL(), app::kDefaultUpdateManifestURL) << "an empty setting";
    defaults.setObject(QStringLiteral("http://127.0.0.1:9/m.json"), app::kUpdateManifestURLKey);
    EXPECT_EQ(app::updateManifestURL(), QStringLiteral("http://127.0.0.1:9/m.json"));
    // The earlier setting is restored for the other tests.
    defaults.setObject(saved, app::kUpdateManifestURLKey);
}

} // namespace
