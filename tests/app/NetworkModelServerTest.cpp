// The server client against the stand-in workshop server, over real HTTP on 127.0.0.1.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>

#include "DemoWorkshopTest.h"
#include "Network/NetworkModel.h"
#include "platform/net/HttpSession.h"
#include "platform/ui/ProgressOverlay.h"
#include "support/TestEnvironment.h"

namespace {

using app::NetworkModel;

using testenv::kDemoPassword;
using testenv::kDemoWorker;

// Hashes the UTF-8 bytes of text with MD5 and returns the 32 hex digits in upper case. Both login
// calls below send the password in this form.
QString md5Upper(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex()).toUpper();
}

// What one request through the client ended with.
struct Reply {
    // Set by the finished callback. post waits until this or failed turns true.
    bool finished = false;
    bool failed = false;
    // Filled by whichever callback ran. Callers dereference it once finished is true.
    std::optional<QJsonObject> data;
    // Only the failure callback sets code and msg. After a success they stay 0 and empty.
    qint64 code = 0;
    std::optional<QString> msg;
};

// Builds on DemoWorkshopTest, whose server_ supplies the base URL of every request here.
class NetworkModelServerTest : public apptest::DemoWorkshopTest {
protected:
    void SetUp() override
    {
        DemoWorkshopTest::SetUp();
        // The shared client is reset only when a server is there to answer.
        if (!serverReady())
            return;
        // The model is shared across tests. Each test starts from NotDetermined, which lets
        // requests through the gate, and a fresh session.
        NetworkModel::sharedNetworkModel().setNetworkStats(NetworkModel::NotDetermined);
        NetworkModel::sharedNetworkModel().setHttpsession(NetworkModel::makeHttpSession());
    }

    void TearDown() override
    {
        // Dropping the session keeps this test's requests from answering into the next. The
        // overlay a failure may have left is then removed and queued main-thread work runs.
        NetworkModel::sharedNetworkModel().setHttpsession(nullptr);
        plat::ProgressOverlay::dismiss();
        testenv::drainMainQueue();
    }

    // A form request as the app's callers send it (type 1, controlHud off).
    static Reply post(const QString& path, const app::RequestParams& params, bool isShow = false)
    {
        // The callbacks write into this local by reference, and post waits for one of them before
        // returning it.
        Reply reply;
        // Type 1 is the form POST. controlHud is false, and isShow defaults to off, so no overlay
        // appears.
        const bool sent = NetworkModel::sharedNetworkModel().NexhttpRequest(
            1, params, server_->baseUrl() + path, false, isShow,
            [&](const std::optional<QJsonValue>&, const std::optional<QJsonObject>& data) {
                reply.finished = true;
                reply.data = data;
            },
            [&](qint64 code, const std::optional<QString>& msg, const std::optional<QJsonObject>& data) {
                reply.failed = true;
                reply.code = code;
                reply.msg = msg;
                reply.data = data;
            });
        // EXPECT, not ASSERT, because ASSERT cannot be used in a function returning a value. A
        // failed send or a timeout returns a Reply with both flags false, which the callers'
        // ASSERT_TRUE(finished) then catches.
        EXPECT_TRUE(sent);
        EXPECT_TRUE(testenv::waitUntil([&] { return reply.finished || reply.failed; }, std::chrono::seconds(15)));
        return reply;
    }

    static Reply signIn(const QString& password)
    {
        // Sends the demo worker's name and the upper-case MD5 of password to the login path.
        return post(app::kLoginPath,
                    {{QStringLiteral("username"), kDemoWorker}, {QStringLiteral("password"), md5Upper(password)}});
    }
};

TEST_F(NetworkModelServerTest, TheDemoWorkerSignsInAndListsTheirOpenOrders)
{
    const Reply login = signIn(kDemoPassword);
    // On failure, the output shows the code and message the failure callback received.
    ASSERT_TRUE(login.finished) << login.code << " " << login.msg.value_or(QString()).toStdString();
    ASSERT_TRUE(login.data);
    // The account sits under responseData in the login envelope.
    const QJsonObject account = login.data->value(QStringLiteral("responseData")).toObject();
    EXPECT_EQ(account.value(QStringLiteral("username")).toString(), kDemoWorker);
    const QJsonValue userid = account.value(QStringLiteral("userid"));
    ASSERT_FALSE(userid.isUndefined());
    // userid may come back as a JSON string or a number. Both become text, so it can be sent as a
    // form field and compared with each order's owner below.
    const QString useridText = userid.isString() ? userid.toString() : QString::number(userid.toInteger());

    // The order list's first refresh: page 1 of 20, no plate or status filter, statuses up to 6,
    // the worker's own orders.
    const Reply list = post(app::kWorkOrderListPath,
                            {
                                {QStringLiteral("pageNo"), 1},
                                {QStringLiteral("pageSize"), 20},
                                {QStringLiteral("car_number"), QString()},
                                {QStringLiteral("status"), QString()},
                                {QStringLiteral("ltandeqstatus"), QStringLiteral("6")},
                                {QStringLiteral("userid"), useridText},
                            });
    ASSERT_TRUE(list.finished) << list.code << " " << list.msg.value_or(QString()).toStdString();
    const QJsonArray rows =
        list.data->value(QStringLiteral("responseData")).toObject().value(QStringLiteral("results")).toArray();
    // An empty page would let the loop below check nothing, so the demo data must hold at least
    // one order for this worker.
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_LE(rows.size(), 20);
    for (const QJsonValue& row : rows) {
        const QJsonObject order = row.toObject();
        EXPECT_FALSE(order.value(QStringLiteral("workordernum")).toString().isEmpty());
        // Matches the ltandeqstatus filter of 6 sent above.
        EXPECT_LE(order.value(QStringLiteral("status")).toInt(), 6);
        const QJsonValue owner = order.value(QStringLiteral("userid"));
        EXPECT_EQ(owner.isString() ? owner.toString() : QString::number(owner.toInteger()), useridText);
    }
}

TEST_F(NetworkModelServerTest, AWrongPasswordComesBackAsTheServersMessage)
{
    // Starts with no overlay, so the Error mode checked at the end comes from this request.
    plat::ProgressOverlay::dismiss();
    // Shows a window and requires it to be exposed before sending with isShow on.
    testenv::ShownWindow window;
    ASSERT_TRUE(window.exposed());
    Reply reply;
    // The same login as signIn, but with another password's hash and isShow true, so the client
    // puts the server's message up itself.
    ASSERT_TRUE(NetworkModel::sharedNetworkModel().NexhttpRequest(
        1,
        app::RequestParams{{QStringLiteral("username"), kDemoWorker},
                           {QStringLiteral("password"), md5Upper(QStringLiteral("654321"))}},
        server_->baseUrl() + app::kLoginPath, false, true, [&](const auto&, const auto&) { reply.finished = true; },
        [&](qint64 code, const std::optional<QString>& msg, const std::optional<QJsonObject>& data) {
            reply.failed = true;
            reply.code = code;
            reply.msg = msg;
            reply.data = data;
        }));
    ASSERT_TRUE(testenv::waitUntil([&] { return reply.finished || reply.failed; }, std::chrono::seconds(15)));
    ASSERT_TRUE(reply.failed);
    EXPECT_NE(reply.code, 0);
    EXPECT_NE(reply.code, 3); // the server's own code, not a transport failure
    ASSERT_TRUE(reply.msg);
    EXPECT_FALSE(reply.msg->isEmpty());
    ASSERT_TRUE(reply.data);
    // With isShow on, the failure leaves the overlay in Error mode with the same text the failure
    // callback received.
    EXPECT_EQ(plat::ProgressOverlay::shared()->mode(), plat::ProgressOverlay::Mode::Error);
    EXPECT_EQ(plat::ProgressOverlay::shared()->text(), *reply.msg);
}

} // namespace
