/*
 * Checks sign-in against the shared demo server. A good sign-in returns the account and a new
 * 64-hex-digit session each time. Refused sign-ins get code 1003 for credentials that do not
 * match, or 1001 for missing ones. Credentials in the query string are ignored, and neither the
 * password, its digest nor the session reaches the server log. Passwords are sent as the
 * upper-case MD5 digest from md5Upper.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "DemoServerFixture.h"
#include "support/TestEnvironment.h"

namespace servertest {
namespace {

class SignInTest : public DemoServerTest {};

TEST_F(SignInTest, DemoWorkerSignsInWithAccountAndFreshSession)
{
    const Reply first = client().signIn(kDemoWorker, kDemoPassword);
    expectSuccess(first);
    const QJsonObject account = first.data().toObject();
    EXPECT_EQ(account.value(QStringLiteral("username")).toString(), kDemoWorker);
    EXPECT_EQ(account.value(QStringLiteral("realname")).toString(), QStringLiteral("张伟"));
    EXPECT_GT(account.value(QStringLiteral("userid")).toInteger(), 0);
    const QString session = account.value(QStringLiteral("sessionid")).toString();
    // A session must be exactly 64 lower-case hex characters, e.g. the size of a 256-bit value
    // printed in hex.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(session).hasMatch()) << session.toStdString();

    const Reply second = client().signIn(kDemoWorker, kDemoPassword);
    expectSuccess(second);
    // Signing in again gives a new session for the same user id, rather than reusing the first
    // one.
    EXPECT_NE(second.data().toObject().value(QStringLiteral("sessionid")).toString(), session);
    EXPECT_EQ(second.data().toObject().value(QStringLiteral("userid")), account.value(QStringLiteral("userid")));
}

TEST_F(SignInTest, RefusedSignInsGetAClearMessage)
{
    struct Case {
        const char* name;
        Fields fields;
        int errorCode;
    };
    const QString good = md5Upper(kDemoPassword);
    // The plain password, a lower-case digest and SQL-looking strings all count as wrong
    // credentials (1003). An absent or empty field gets 1001 instead.
    const std::vector<Case> cases{
        {"wrong password", {{"username", kDemoWorker}, {"password", md5Upper(QStringLiteral("654321"))}}, 1003},
        {"unknown work number", {{"username", "9999"}, {"password", good}}, 1003},
        {"password in clear", {{"username", kDemoWorker}, {"password", kDemoPassword}}, 1003},
        {"lower-case digest", {{"username", kDemoWorker}, {"password", good.toLower()}}, 1003},
        {"work number as injection", {{"username", "' OR 1=1 --"}, {"password", good}}, 1003},
        {"password as injection", {{"username", kDemoWorker}, {"password", "' OR '1'='1"}}, 1003},
        {"missing password", {{"username", kDemoWorker}}, 1001},
        {"empty password", {{"username", kDemoWorker}, {"password", ""}}, 1001},
        {"missing work number", {{"password", good}}, 1001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply reply = client().postForm(kLoginPath, c.fields);
        expectApiError(reply);
        EXPECT_EQ(reply.errorCode(), c.errorCode);
        // Only the 1003 cases check the message. A wrong password and an unknown work number get
        // the same text, so the reply does not reveal which one was wrong.
        if (c.errorCode == 1003) {
            EXPECT_EQ(reply.errorMsg(), QStringLiteral("工号或密码错误"));
        }
    }
}

TEST_F(SignInTest, CredentialsInTheUrlAreNotTaken)
{
    const QString query = QStringLiteral("?username=%1&password=%2").arg(kDemoWorker, md5Upper(kDemoPassword));
    // With the credentials only in the URL the server reports them missing, which shows the query
    // string is not read.
    const Reply urlOnly = client().postForm(kLoginPath + query, {});
    expectApiError(urlOnly);
    EXPECT_EQ(urlOnly.errorCode(), 1001);

    // Good credentials in the URL and a wrong password in the body give 1003, so only the body
    // counts.
    const Reply wrongInBody = client().postForm(kLoginPath + query,
                                                {{"username", kDemoWorker}, {"password", md5Upper(QStringLiteral("654321"))}});
    expectApiError(wrongInBody);
    EXPECT_EQ(wrongInBody.errorCode(), 1003);
}

TEST_F(SignInTest, LogHoldsNoPasswordOrSession)
{
    const Reply reply = client().signIn(kDemoWorker, kDemoPassword);
    expectSuccess(reply);
    client().signIn(kDemoWorker, QStringLiteral("wrong-password"));
    const QString session = reply.data().toObject().value(QStringLiteral("sessionid")).toString();
    ASSERT_FALSE(session.isEmpty());

    // The log lines of the two requests have arrived once the process log names them.
    ASSERT_TRUE(testenv::waitUntil([] { return server().log().count(QStringLiteral("POST /4s/login_in4mob.json")) >= 2; }));
    const QString log = server().log();
    EXPECT_FALSE(log.contains(session));
    // Case-insensitive, so the digest is caught in either case.
    EXPECT_FALSE(log.contains(md5Upper(kDemoPassword), Qt::CaseInsensitive));
    EXPECT_FALSE(log.contains(md5Upper(QStringLiteral("wrong-password")), Qt::CaseInsensitive));
    EXPECT_FALSE(log.contains(kDemoPassword));
}

} // namespace
} // namespace servertest
