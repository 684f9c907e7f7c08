/*
 * Drives the shared NetworkModel against a local scripted HTTP server and a fake connectivity
 * source. The tests check what each request sends, which callback it ends in, and what the
 * progress overlay shows along the way. SetUp gives each test a shown window, a listening server,
 * a fresh session and the NotDetermined state, and TearDown drops the session so nothing in flight
 * carries into the next test. Outcome records the single callback a request ends in, together with
 * the overlay's mode and text at that moment. settle waits for the session to empty and drains the
 * main queue before any result is read.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include "Base/HUD.h"
#include "Base/ZbHUDTool.h"
#include "Network/NetworkModel.h"
#include "Network/ServerBaseURL.h"
#include "platform/core/Bundle.h"
#include "platform/core/UserDefaults.h"
#include "platform/net/HttpSession.h"
#include "platform/net/Reachability.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Window.h"
#include "support/FakeReachabilitySource.h"
#include "support/ScriptedHttpServer.h"
#include "support/TestEnvironment.h"

namespace {

using app::NetworkModel;
using plat::ProgressOverlay;
using testenv::ScriptedReply;
using Mode = ProgressOverlay::Mode;
using namespace std::chrono_literals;

// Overlay texts the tests expect from the model: kNoNetwork when the gate refuses a request,
// kLoading and kUploading as the busy message of a request and of an upload, and kConnectionError
// for transport failures.
const QString kNoNetwork = QStringLiteral("没有可用网络，请在设置中开启网络");
const QString kLoading = QStringLiteral("正在加载");
const QString kUploading = QStringLiteral("正在上传");
const QString kConnectionError = QStringLiteral("网络连接异常");

// Shorthands for the process-wide model and overlay. Both keep their state across tests, which is
// why SetUp, TearDown and each loop below reset them.
NetworkModel& model()
{
    return NetworkModel::sharedNetworkModel();
}

ProgressOverlay* overlay()
{
    return ProgressOverlay::shared();
}

// Text that is not a JSON object yields an empty QJsonObject, so this is only given literals that
// are objects.
QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

// Connectivity reports made by the test.
using FakeSource = testenv::FakeReachabilitySource;

// What a request ended with, and what the progress overlay showed when its callback ran.
struct Outcome {
    // None means neither callback has run. The gate and no-callback cases expect it to stay None.
    enum class Kind { None, Finished, Failed };
    Kind kind = Kind::None;
    // Counts callback calls, so a second call is caught. The tests expect 0 or 1.
    int calls = 0;
    // Starts true and stays false once any callback has run off the application's main thread.
    bool onMainThread = true;
    std::optional<QJsonValue> result;
    std::optional<QJsonObject> data;
    qint64 code = 0;
    std::optional<QString> msg;
    // A snapshot of the overlay at callback time, because the overlay may change after the
    // callback returns.
    Mode mode = Mode::Hidden;
    QString text;

    // The returned lambdas capture this, so an Outcome must outlive any request it was handed to.
    NetworkModel::FinishedBlock finished()
    {
        return [this](const std::optional<QJsonValue>& r, const std::optional<QJsonObject>& d) {
            record(Kind::Finished);
            result = r;
            data = d;
        };
    }
    NetworkModel::FailedBlock failed()
    {
        return [this](qint64 c, const std::optional<QString>& m, const std::optional<QJsonObject>& d) {
            record(Kind::Failed);
            code = c;
            msg = m;
            data = d;
        };
    }

private:
    void record(Kind k)
    {
        kind = k;
        ++calls;
        // The && keeps a false from an earlier call.
        onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        // Read inside the callback, so it shows what the model had put up when it called back, not
        // what follows.
        mode = overlay()->mode();
        text = overlay()->text();
    }
};

class NetworkModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window and the server are members built before SetUp. ASSERT here stops the test
        // before any request is sent.
        ASSERT_TRUE(window.exposed());
        ASSERT_TRUE(server.listen());
        app::ZbHUDTool::load(); // the app's look of the messages
        auto source = std::make_unique<FakeSource>();
        // Reachability owns the source once it is moved in below. This raw pointer lets tests push
        // reports while that source stays installed.
        source_ = source.get();
        plat::Reachability::shared().setSource(std::move(source)); // no report of this machine's own
        // Reset because the model is shared. NotDetermined lets requests through the gate.
        model().setNetworkStats(NetworkModel::NotDetermined);
        model().setHttpsession(NetworkModel::makeHttpSession());
        // Every test starts with the overlay Hidden.
        app::HUDDismiss();
    }
    void TearDown() override
    {
        model().setHttpsession(nullptr); // requests still in flight end silently
        model().setNetworkStats(NetworkModel::NotDetermined);
        app::HUDDismiss();
        // Puts back the default overlay style, undoing the app's look loaded in SetUp.
        ProgressOverlay::setDefaultStyle({});
        testenv::drainMainQueue();
    }

    // Without a path, the URL targets the login path on the local server.
    QString url(const QString& path = app::kLoginPath) const { return server.baseUrl() + path; }
    // Waits until the session has nothing in flight, then delivers what was posted meanwhile.
    static bool settle(std::chrono::milliseconds timeout = 5s)
    {
        // Returns false if requests are still in flight when timeout passes. The drain runs either
        // way.
        const bool done = testenv::waitUntil([] { return model().httpsession().requestsInFlight() == 0; }, timeout);
        testenv::drainMainQueue();
        return done;
    }

    testenv::ShownWindow window;
    testenv::ScriptedHttpServer server;
    FakeSource* source_ = nullptr;
};

TEST_F(NetworkModelTest, EveryOutcomeShowsItsMessageThenCallsItsCallback)
{
    enum class Via { Post, Get, Upload };
    enum class Shown { Nothing, Busy, Error }; // at callback time; Busy: the method's own message
    struct Case {
        const char* name;
        std::optional<ScriptedReply> reply; // none: a port where nobody listens
        Via via = Via::Post;
        bool isShow = true;
        bool controlHud = false;
        // Each case gets a session built with this timeout. Only the never-answering case shortens
        // it, to 300ms, instead of waiting kRequestTimeout.
        std::chrono::milliseconds timeout = NetworkModel::kRequestTimeout;
        Outcome::Kind kind = Outcome::Kind::None;
        std::optional<QJsonValue> result = std::nullopt;
        std::optional<QJsonObject> data = std::nullopt;
        qint64 code = 0;
        std::optional<QString> msg = std::nullopt;
        Shown shown = Shown::Nothing;
        QString errorText = QString();
    };
    // Builds a scripted JSON reply, then overrides its content type, so a body can arrive under a
    // type that is not JSON.
    const auto typed = [](int status, const QByteArray& type, const QByteArray& body) {
        ScriptedReply r = ScriptedReply::json(body, status);
        r.contentType = type;
        return r;
    };
    // A 500 status with an HTML body, shared by several transport-failure cases.
    const ScriptedReply html500 = typed(500, "text/html", "<html><body><h1>500</h1></body></html>");
    // errorMsg carries markup. errorText compares it verbatim, so the overlay must show it as
    // given.
    const char* code5 = R"({"errorCode":5,"errorMsg":"工单已锁定 <b>请联系前台</b>","responseData":null})";
    const QJsonObject reply5 = object(code5);
    // responseData holds a null inside rows. The "null kept" case expects the whole object back
    // unchanged, both as result and as data.
    const char* code0 = R"({"errorCode":0,"errorMsg":"","responseData":{"rows":[{"vin":null}]}})";
    const QJsonObject reply0 = object(code0);
    // Envelopes whose errorCode is missing, null, a numeric string or a non-numeric string, and
    // one whose errorMsg is a number. The cases below pair each one with its expected outcome.
    const char* noCode = R"({"responseData":[]})";
    const char* nullCode = R"({"errorCode":null,"responseData":{}})";
    const char* textCode = R"({"errorCode":"7","errorMsg":"密码错误"})";
    const char* wordCode = R"({"errorCode":"failed","errorMsg":"服务器维护中"})";
    const char* numberMsg = R"({"errorCode":9,"errorMsg":404})";
    // The value the "array" cases expect as result, for the body [1,"二",null].
    const QJsonArray array{1, QStringLiteral("二"), QJsonValue::Null};
    using K = Outcome::Kind;

    // Fields a case leaves out take the Case defaults: POST, isShow on, controlHud off, the
    // model's timeout, no callback, and nothing shown.
    const std::vector<Case> cases = {
        // Transport failures of a POST: message unless controlHud, then (3, "网络连接异常", nothing).
        {.name = "500 HTML",
         .reply = html500,
         .kind = K::Failed,
         .code = 3,
         .msg = kConnectionError,
         .shown = Shown::Error,
         .errorText = kConnectionError},
        {.name = "500 HTML, controlHud",
         .reply = html500,
         .controlHud = true,
         .kind = K::Failed,
         .code = 3,
         .msg = kConnectionError,
         .shown = Shown::Busy},
        {.name = "500 HTML, no messages",
         .reply = html500,
         .isShow = false,
         .kind = K::Failed,
         .code = 3,
         .msg = kConnectionError},
        {.name = "JSON served as HTML",
         .reply = typed(200, "text/html", "{}"),
         .kind = K::Failed,
         .code = 3,
         .msg = kConnectionError,
         .shown = Shown::Error,
         .errorText = kConnectionError},
        {.name = "top-level string",
         .reply = ScriptedReply::json("\"ok\""),
         .kind = K::Failed,
         .code = 3,
         .msg = kConnectionError,
         .shown = Shown::Error,
         .errorText = kConnectionError},
        {.name = "top-level number",
         .reply = ScriptedReply::json("0"),
         .kind = K::Failed,
         .code = 3,
         .msg = kConnectionError,
         .shown = Shown::Error,
         .errorText = kConnectionError},
        {.name = "never answers",
         .reply = ScriptedReply::neverAnswer(),
         .timeout = 300ms,
         .kind = K::Failed,
         .code = 3,
         .msg = kConnectionError,
         .shown = Shown::Error,
         .errorText = kConnectionError},
        {.name = "connection refused",
         .reply = std::nullopt,
         .kind = K::Failed,
         .code = 3,
         .msg = kConnectionError,
         .shown = Shown::Error,
         .errorText = kConnectionError},
        {.name = "upload, 500 HTML",
         .reply = html500,
         .via = Via::Upload,
         .kind = K::Failed,
         .code = 3,
         .msg = kConnectionError,
         .shown = Shown::Error,
         .errorText = kConnectionError},
        {.name = "upload, refused, controlHud",
         .reply = std::nullopt,
         .via = Via::Upload,
         .controlHud = true,
         .kind = K::Failed,
         .code = 3,
         .msg = kConnectionError,
         .shown = Shown::Busy},
        // A failed GET: the message whatever controlHud says, and no callback at all.
        {.name = "GET, 500 HTML, controlHud",
         .reply = html500,
         .via = Via::Get,
         .controlHud = true,
         .shown = Shown::Error,
         .errorText = kConnectionError},
        {.name = "GET, refused, no messages", .reply = std::nullopt, .via = Via::Get, .isShow = false},

        // Replies without an envelope: dismissed, finshedBlock with (reply or nothing, nothing).
        {.name = "empty body", .reply = ScriptedReply::json(""), .kind = K::Finished},
        {.name = "a single space", .reply = ScriptedReply::json(" "), .kind = K::Finished},
        {.name = "array", .reply = ScriptedReply::json("[1,\"二\",null]"), .kind = K::Finished, .result = QJsonValue(array)},
        {.name = "upload, array",
         .reply = ScriptedReply::json("[1,\"二\",null]"),
         .via = Via::Upload,
         .kind = K::Finished,
         .result = QJsonValue(array)},

        // The envelope.
        {.name = "errorCode 5",
         .reply = ScriptedReply::json(code5),
         .kind = K::Failed,
         .data = reply5,
         .code = 5,
         .msg = reply5.value(QStringLiteral("errorMsg")).toString(),
         .shown = Shown::Error,
         .errorText = reply5.value(QStringLiteral("errorMsg")).toString()},
        {.name = "errorCode 5, controlHud",
         .reply = ScriptedReply::json(code5),
         .controlHud = true,
         .kind = K::Failed,
         .data = reply5,
         .code = 5,
         .msg = reply5.value(QStringLiteral("errorMsg")).toString(),
         .shown = Shown::Busy},
        {.name = "errorCode 5, no messages",
         .reply = ScriptedReply::json(code5),
         .isShow = false,
         .kind = K::Failed,
         .data = reply5,
         .code = 5,
         .msg = reply5.value(QStringLiteral("errorMsg")).toString()},
        {.name = "upload, errorCode 5",
         .reply = ScriptedReply::json(code5),
         .via = Via::Upload,
         .kind = K::Failed,
         .data = reply5,
         .code = 5,
         .msg = reply5.value(QStringLiteral("errorMsg")).toString(),
         .shown = Shown::Error,
         .errorText = reply5.value(QStringLiteral("errorMsg")).toString()},
        {.name = "GET, errorCode 5",
         .reply = ScriptedReply::json(code5),
         .via = Via::Get,
         .kind = K::Failed,
         .data = reply5,
         .code = 5,
         .msg = reply5.value(QStringLiteral("errorMsg")).toString(),
         .shown = Shown::Error,
         .errorText = reply5.value(QStringLiteral("errorMsg")).toString()},
        {.name = "errorCode 0, null kept",
         .reply = ScriptedReply::json(code0),
         .kind = K::Finished,
         .result = QJsonValue(reply0),
         .data = reply0},
        {.name = "errorCode 0, controlHud still dismisses",
         .reply = ScriptedReply::json(code0),
         .controlHud = true,
         .kind = K::Finished,
         .result = QJsonValue(reply0),
         .data = reply0},
        {.name = "GET, errorCode 0",
         .reply = ScriptedReply::json(code0),
         .via = Via::Get,
         .kind = K::Finished,
         .result = QJsonValue(reply0),
         .data = reply0},
        {.name = "upload, errorCode 0",
         .reply = ScriptedReply::json(code0),
         .via = Via::Upload,
         .kind = K::Finished,
         .result = QJsonValue(reply0),
         .data = reply0},
        {.name = "no errorCode",
         .reply = ScriptedReply::json(noCode),
         .kind = K::Finished,
         .result = QJsonValue(object(noCode)),
         .data = object(noCode)},
        {.name = "errorCode null",
         .reply = ScriptedReply::json(nullCode),
         .kind = K::Finished,
         .result = QJsonValue(object(nullCode)),
         .data = object(nullCode)},
        {.name = "errorCode \"7\"",
         .reply = ScriptedReply::json(textCode),
         .kind = K::Failed,
         .data = object(textCode),
         .code = 7,
         .msg = QStringLiteral("密码错误"),
         .shown = Shown::Error,
         .errorText = QStringLiteral("密码错误")},
        // A code that is no number is never taken for a success.
        {.name = "errorCode \"failed\"",
         .reply = ScriptedReply::json(wordCode),
         .kind = K::Failed,
         .data = object(wordCode),
         .code = 3,
         .msg = QStringLiteral("服务器维护中"),
         .shown = Shown::Error,
         .errorText = QStringLiteral("服务器维护中")},
        {.name = "errorMsg not a text",
         .reply = ScriptedReply::json(numberMsg),
         .kind = K::Failed,
         .data = object(numberMsg),
         .code = 9,
         .msg = std::nullopt,
         .shown = Shown::Error,
         .errorText = QString()},
    };

    // A port the server reports as closed, so connecting there is refused. Cases without a reply
    // use it.
    const QString refusedBase = QStringLiteral("http://127.0.0.1:%1").arg(testenv::ScriptedHttpServer::closedPort());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a hidden overlay and its own session, so timeouts and requests in
        // flight do not carry over between cases.
        app::HUDDismiss();
        model().setHttpsession(NetworkModel::makeHttpSession(c.timeout));
        // Without a reply, the previous default is left in place, but the target below points at
        // refusedBase, so this server is not contacted.
        if (c.reply) {
            server.setDefaultReply(*c.reply); // also for the network layer's own second try
        }
        // For example, "connection refused" has no reply, so it targets refusedBase plus
        // kLoginPath.
        const QString target = (c.reply ? server.baseUrl() : refusedBase) + app::kLoginPath;

        Outcome outcome;
        bool sent = false;
        switch (c.via) {
        case Via::Post:
            // Type 1 with one form field. The GET uses type 0 and no parameters, and the upload
            // sends one small PDF-like file.
            sent = model().NexhttpRequest(1, app::RequestParams{{QStringLiteral("k"), 1}}, target, c.controlHud, c.isShow,
                                          outcome.finished(), outcome.failed());
            break;
        case Via::Get:
            sent = model().NexhttpRequest(0, std::nullopt, target, c.controlHud, c.isShow, outcome.finished(), outcome.failed());
            break;
        case Via::Upload:
            sent = model().NexhttpUpload(1, std::nullopt, {QByteArray("%PDF-1.4")}, target, c.controlHud, c.isShow,
                                         outcome.finished(), outcome.failed());
            break;
        }
        ASSERT_TRUE(sent);
        // Uploads show Progress with kUploading, and the other requests show Status with kLoading.
        // Busy cases expect the same pair at callback time.
        const Mode busyMode = c.via == Via::Upload ? Mode::Progress : Mode::Status;
        const QString busyText = c.via == Via::Upload ? kUploading : kLoading;
        // Right after the call: the busy message with isShow, nothing without.
        EXPECT_EQ(overlay()->mode(), c.isShow ? busyMode : Mode::Hidden);
        if (c.isShow) {
            EXPECT_EQ(overlay()->text(), busyText);
        }

        ASSERT_TRUE(settle());
        EXPECT_EQ(outcome.kind, c.kind);
        // Failed GETs expect kind None and therefore 0 calls. Every other case expects exactly 1.
        EXPECT_EQ(outcome.calls, c.kind == K::None ? 0 : 1);
        EXPECT_TRUE(outcome.onMainThread);
        // Comparing optionals means an expected nullopt requires the callback to have passed
        // nothing.
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.data, c.data);
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.msg, c.msg);

        // What showed when the callback ran (or, without one, once the request ended).
        const Mode mode = c.kind == K::None ? overlay()->mode() : outcome.mode;
        const QString text = c.kind == K::None ? overlay()->text() : outcome.text;
        switch (c.shown) {
        case Shown::Nothing:
            EXPECT_EQ(mode, Mode::Hidden);
            break;
        case Shown::Busy:
            // Busy means the request's own busy message was still up when the callback ran, which
            // the controlHud cases expect.
            EXPECT_EQ(mode, busyMode);
            EXPECT_EQ(text, busyText);
            break;
        case Shown::Error:
            EXPECT_EQ(mode, Mode::Error);
            EXPECT_EQ(text, c.errorText);
            break;
        }
        if (QByteArray(c.name) == "errorCode 5") // the server's text, shown as plain text
            testenv::saveScreenshot(window.get(), QStringLiteral("network-server-error"));
    }
}

// Tries four states, request or upload, and isShow on or off: 4 × 2 × 2 = 16 cases. Only the state
// equal to NotReachable is expected to refuse.
TEST_F(NetworkModelTest, TheGateRefusesOnlyWhenNotReachableAndSaysSoWithIsShow)
{
    struct Case {
        int state;
        bool upload;
        bool isShow;
    };
    std::vector<Case> cases;
    for (const int state : {-1, 0, 1, 2})
        for (const bool upload : {false, true})
            for (const bool isShow : {false, true})
                cases.push_back({state, upload, isShow});

    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << (c.upload ? " upload" : " request")
                                        << (c.isShow ? " isShow" : ""));
        app::HUDDismiss();
        // Cleared so the request counts checked below belong to this case alone.
        server.clearRequests();
        model().setNetworkStats(c.state);
        Outcome outcome;
        const QString target = url(QStringLiteral("/gated"));
        const bool sent = c.upload
            ? model().NexhttpUpload(1, std::nullopt, {QByteArray("pdf")}, target, false, c.isShow, outcome.finished(),
                                    outcome.failed())
            : model().NexhttpRequest(1, std::nullopt, target, false, c.isShow, outcome.finished(), outcome.failed());
        // Refusal is decided within the call: sent is false, and with isShow the Info overlay is
        // already up before any event loop runs.
        const bool refused = c.state == NetworkModel::NotReachable;
        EXPECT_EQ(sent, !refused);
        if (refused) {
            EXPECT_EQ(overlay()->mode(), c.isShow ? Mode::Info : Mode::Hidden);
            EXPECT_EQ(overlay()->text(), c.isShow ? kNoNetwork : QString());
            // A request that does pass, sent after: once it is answered, the refused one would have been too.
            model().setNetworkStats(NetworkModel::ReachableViaWiFi);
            Outcome probe;
            ASSERT_TRUE(model().NexhttpRequest(1, std::nullopt, url(QStringLiteral("/probe")), false, false, probe.finished(),
                                               probe.failed()));
            ASSERT_TRUE(settle());
            ASSERT_EQ(probe.kind, Outcome::Kind::Finished);
            // A single recorded request, at /probe, shows that the refused /gated call never
            // reached the server.
            ASSERT_EQ(server.requests().size(), 1);
            EXPECT_EQ(server.requests().first().path, "/probe");
            EXPECT_EQ(outcome.calls, 0);
        } else {
            ASSERT_TRUE(settle());
            // Any state other than NotReachable, NotDetermined included, sends the request and
            // ends in the finished callback.
            EXPECT_EQ(outcome.kind, Outcome::Kind::Finished);
            ASSERT_EQ(server.requests().size(), 1);
            EXPECT_EQ(server.requests().first().path, "/gated");
        }
    }
}

// startMonitoring connects the fake source to the model. Each pushed report becomes networkStats
// once the main queue is drained.
TEST_F(NetworkModelTest, ConnectivityReportsReachTheGateAndTheFirstStateIsNotDetermined)
{
    EXPECT_EQ(model().networkStats(), NetworkModel::NotDetermined);
    model().startMonitoring();
    testenv::drainMainQueue();
    EXPECT_EQ(model().networkStats(), NetworkModel::NotDetermined); // nothing reported yet: requests pass

    source_->push(NetworkModel::NotReachable);
    testenv::drainMainQueue();
    EXPECT_EQ(model().networkStats(), NetworkModel::NotReachable);
    Outcome refused;
    // With isShow on, the refused call returns false and leaves an Info overlay.
    EXPECT_FALSE(model().NexhttpRequest(1, std::nullopt, url(), false, true, refused.finished(), refused.failed()));
    EXPECT_EQ(overlay()->mode(), Mode::Info);

    // The state follows each report in turn and ends at -1, and the request below must then pass.
    for (const int state : {1, 2, -1}) {
        source_->push(state);
        testenv::drainMainQueue();
        EXPECT_EQ(model().networkStats(), state);
    }
    Outcome passed;
    EXPECT_TRUE(model().NexhttpRequest(1, std::nullopt, url(), false, false, passed.finished(), passed.failed()));
    ASSERT_TRUE(settle());
    EXPECT_EQ(passed.kind, Outcome::Kind::Finished);
    // The earlier refused request still has no callback, and the server saw only the request that
    // passed.
    EXPECT_EQ(refused.calls, 0);
    EXPECT_EQ(server.requests().size(), 1);
}

// Types -1, 2 and 7, outside the 0 and 1 used elsewhere, return false without sending, showing an
// overlay or calling back, even with isShow on.
TEST_F(NetworkModelTest, AnUnknownRequestTypeSendsNothingAndLeavesNoMessage)
{
    for (const int type : {-1, 2, 7}) {
        SCOPED_TRACE(type);
        Outcome outcome;
        EXPECT_FALSE(model().NexhttpRequest(type, std::nullopt, url(), false, true, outcome.finished(), outcome.failed()));
        EXPECT_EQ(overlay()->mode(), Mode::Hidden);
        EXPECT_EQ(model().httpsession().requestsInFlight(), 0);
        EXPECT_EQ(outcome.calls, 0);
    }
}

TEST_F(NetworkModelTest, RequestsCarryTheAppHeadersAndTheirParametersAsTheServerSeesThem)
{
    // Values of several JSON types. The form sends each as text, as the expected list shows: 1 as
    // "1", 2.5 as "2.5", true as "1".
    const app::RequestParams params = {
        {QStringLiteral("username"), QStringLiteral("W1001")},
        {QStringLiteral("password"), QStringLiteral("E10ADC+/=&")},
        {QStringLiteral("pageNo"), 1},
        {QStringLiteral("pageSize"), qint64(20)},
        {QStringLiteral("ratio"), 2.5},
        {QStringLiteral("flag"), true},
        {QStringLiteral("note"), QStringLiteral("前保险杠 刮擦 100%")},
    };
    Outcome post;
    ASSERT_TRUE(model().NexhttpRequest(1, params, url(app::kWorkOrderListPath), false, false, post.finished(), post.failed()));
    Outcome get;
    ASSERT_TRUE(model().NexhttpRequest(
        0, app::RequestParams{{QStringLiteral("b"), 2}, {QStringLiteral("a"), QStringLiteral("x")}},
        url(QStringLiteral("/4s/a b/{x}|\"y\"[1]<2>^#%25~中.json")), false, false, get.finished(), get.failed()));
    ASSERT_TRUE(settle());
    ASSERT_EQ(server.requests().size(), 2);
    // The two requests may reach the server in either order, so each is picked out by its method.
    const auto byMethod = [&](const QByteArray& method) {
        return server.requests()[0].method == method ? server.requests()[0] : server.requests()[1];
    };

    const testenv::RecordedRequest p = byMethod("POST");
    const testenv::RecordedRequest g = byMethod("GET");
    for (const testenv::RecordedRequest& r : {p, g}) {
        SCOPED_TRACE(r.method.constData());
        // Both methods carry the bundle's version strings and the fixed enc and device headers.
        EXPECT_EQ(r.header("app-version"),
                  plat::Bundle::infoValue(QStringLiteral("CFBundleShortVersionString")).toString().toUtf8());
        EXPECT_EQ(r.header("versioncode"), plat::Bundle::infoValue(QStringLiteral("CFBundleVersion")).toString().toUtf8());
        EXPECT_EQ(r.header("enc"), "true");
        EXPECT_EQ(r.header("device"), "ios");
    }
    // Guards against both sides being empty, which would let the version comparison above pass
    // without checking anything.
    EXPECT_FALSE(p.header("app-version").isEmpty());

    EXPECT_EQ(p.path, app::kWorkOrderListPath.toUtf8());
    EXPECT_EQ(p.header("Content-Type"), "application/x-www-form-urlencoded");
    const QList<std::pair<QString, QString>> expected = {
        {QStringLiteral("username"), QStringLiteral("W1001")},
        {QStringLiteral("password"), QStringLiteral("E10ADC+/=&")},
        {QStringLiteral("pageNo"), QStringLiteral("1")},
        {QStringLiteral("pageSize"), QStringLiteral("20")},
        {QStringLiteral("ratio"), QStringLiteral("2.5")},
        {QStringLiteral("flag"), QStringLiteral("1")},
        {QStringLiteral("note"), QStringLiteral("前保险杠 刮擦 100%")},
    };
    // formFields decodes the body. The password's +/=& and the note's space and % coming back
    // intact shows they were encoded on the way out.
    EXPECT_EQ(p.formFields(), expected);

    // The thirteen characters are escaped (the percent sign too, so "%25" goes as "%2525"); the
    // rest stays; the parameters follow in their own order, unencoded.
    EXPECT_EQ(g.path, "/4s/a%20b/%7Bx%7D%7C%22y%22%5B1%5D%3C2%3E%5E%23%2525~%E4%B8%AD.json?b=2&a=x");
    // The GET declares a JSON content type yet carries no body. Its parameters travel only in the
    // query.
    EXPECT_EQ(g.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_TRUE(g.body.isEmpty());
}

// Type 1 sends the three fields, then one pdffile part per file. Type 0 sends only the fields,
// with 0 file parts.
TEST_F(NetworkModelTest, TheUploadSendsFieldsThenOnePdfPartPerFile)
{
    const QByteArray first("%PDF-1.4 first\r\n%%EOF");
    // A second file of about 200 KB checks that a larger part arrives whole, not just a short one.
    QByteArray second(200000, 'x');
    second.prepend("%PDF-1.4 second\r\n");
    const app::RequestParams params = {
        {QStringLiteral("workorderid"), QStringLiteral("A1001")},
        {QStringLiteral("templateid"), 7},
        {QStringLiteral("userid"), QStringLiteral("张三")},
    };
    struct Case {
        int type;
        int fileParts;
    };
    for (const Case c : {Case{1, 2}, Case{0, 0}}) {
        SCOPED_TRACE(c.type);
        server.clearRequests();
        Outcome outcome;
        ASSERT_TRUE(model().NexhttpUpload(c.type, params, {first, second}, url(app::kUploadFilePath), false, false,
                                          outcome.finished(), outcome.failed()));
        ASSERT_TRUE(settle());
        EXPECT_EQ(outcome.kind, Outcome::Kind::Finished);
        ASSERT_EQ(server.requests().size(), 1);
        const testenv::RecordedRequest& r = server.requests().first();
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.path, app::kUploadFilePath.toUtf8());
        EXPECT_EQ(r.header("device"), "ios");
        EXPECT_EQ(r.header("enc"), "true");
        const auto parts = r.multipartParts();
        ASSERT_TRUE(parts);
        // Three field parts plus the file parts: 5 for type 1 and 3 for type 0.
        ASSERT_EQ(parts->size(), 3 + c.fileParts);
        EXPECT_EQ((*parts)[0].header("Content-Disposition"), "form-data; name=\"workorderid\"");
        EXPECT_EQ((*parts)[0].body, "A1001");
        EXPECT_EQ((*parts)[1].header("Content-Disposition"), "form-data; name=\"templateid\"");
        EXPECT_EQ((*parts)[1].body, "7");
        // Non-ASCII field values go as UTF-8.
        EXPECT_EQ((*parts)[2].body, QStringLiteral("张三").toUtf8());
        for (int i = 0; i < c.fileParts; ++i) {
            const testenv::MultipartPart& part = (*parts)[3 + i];
            EXPECT_EQ(part.header("Content-Disposition"), "form-data; name=\"pdffile\"; filename=\"pdffile.pdf\"");
            EXPECT_EQ(part.header("Content-Type"), "application/pdf");
            EXPECT_TRUE(part.body == (i == 0 ? first : second));
        }
    }
}

// A 4 MiB file sent to a server that never answers. The overlay reaches progress 1.0 and stays in
// Progress mode, because no reply ends it.
TEST_F(NetworkModelTest, UploadProgressShowsTheFractionSentOnlyWithIsShow)
{
    // 4 × 1024 × 1024 = 4194304 bytes, large enough for progress reports before the end.
    QByteArray pdf(4 * 1024 * 1024, 'p');
    server.setDefaultReply(ScriptedReply::neverAnswer()); // the message stays as the last report left it
    for (const bool isShow : {true, false}) {
        SCOPED_TRACE(isShow);
        app::HUDDismiss();
        server.clearRequests();
        // A fresh session each round keeps the previous, never-answered upload out of this one.
        model().setHttpsession(NetworkModel::makeHttpSession());
        Outcome outcome;
        ASSERT_TRUE(model().NexhttpUpload(1, std::nullopt, {pdf}, url(app::kUploadFilePath), false, isShow, outcome.finished(),
                                          outcome.failed()));
        if (isShow) {
            EXPECT_EQ(overlay()->mode(), Mode::Progress);
            EXPECT_EQ(overlay()->text(), kUploading);
            // Progress starts at 0.0 right after the call.
            EXPECT_EQ(overlay()->progress(), 0.0);
            ASSERT_TRUE(testenv::waitUntil([] { return overlay()->progress() == 1.0; }));
            EXPECT_EQ(overlay()->mode(), Mode::Progress);
            EXPECT_EQ(overlay()->text(), kUploading);
            testenv::saveScreenshot(window.get(), QStringLiteral("network-upload-progress"));
        }
        // The server has recorded the request once it fully arrived. Without isShow the overlay
        // must still be Hidden at that point.
        ASSERT_TRUE(testenv::waitUntil([&] { return server.requests().size() == 1; }));
        testenv::drainMainQueue();
        if (!isShow) {
            EXPECT_EQ(overlay()->mode(), Mode::Hidden);
        }
        // No reply ever comes, so neither callback runs.
        EXPECT_EQ(outcome.calls, 0);
    }
}

// cancelAllRequest turns a request waiting on a silent server into the failure callback with code
// 3.
TEST_F(NetworkModelTest, CancelAllRequestEndsRequestsInFlightAsTransportFailures)
{
    server.setDefaultReply(ScriptedReply::neverAnswer());
    Outcome outcome;
    ASSERT_TRUE(model().NexhttpRequest(1, std::nullopt, url(), false, true, outcome.finished(), outcome.failed()));
    // Waits until the server holds the request, so the cancel hits a request that is actually in
    // flight.
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requests().size() == 1; }));
    model().cancelAllRequest();
    ASSERT_TRUE(settle());
    EXPECT_EQ(outcome.kind, Outcome::Kind::Failed);
    EXPECT_EQ(outcome.code, 3);
    EXPECT_EQ(outcome.mode, Mode::Error); // the busy message does not stay
}

TEST_F(NetworkModelTest, TextHelpers)
{
    // JsonTogetParamter: the dictionary's own order, nothing encoded.
    EXPECT_EQ(NetworkModel::JsonTogetParamter({{QStringLiteral("z"), 1}, {QStringLiteral("a"), QStringLiteral("x y&")}},
                                              QStringLiteral("http://h/p")),
              QStringLiteral("http://h/p?z=1&a=x y&"));
    // With an empty dictionary, the URL comes back unchanged, without a "?".
    EXPECT_EQ(NetworkModel::JsonTogetParamter({}, QStringLiteral("http://h/p")), QStringLiteral("http://h/p"));

    // Spaces, carriage returns, line feeds and backslashes are removed, even inside strings and
    // keys, as this case shows. The key with a space loses it, and the value's two backslashes
    // vanish.
    EXPECT_EQ(NetworkModel::DataTOjsonString(QStringLiteral("{\"a\" : \"b\\\\c\\\"\",\r\n \"中 文\":1}\n")),
              QStringLiteral("{\"a\":\"bc\"\",\"中文\":1}"));

    struct Case {
        QString text;
        std::optional<QJsonValue> value;
    };
    // A value comes back only for a JSON object or array, and surrounding spaces are allowed. Null
    // or empty text, a bare string and truncated text give nullopt.
    const std::vector<Case> cases = {
        {QString(), std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("{\"a\":null,\"b\":\"中\"}"),
         QJsonValue(QJsonObject{{QStringLiteral("a"), QJsonValue::Null}, {QStringLiteral("b"), QStringLiteral("中")}})},
        {QStringLiteral(" [1, 2] "), QJsonValue(QJsonArray{1, 2})},
        {QStringLiteral("\"fragment\""), std::nullopt},
        {QStringLiteral("{\"a\":"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(NetworkModel::dictionaryWithJsonString(c.text), c.value);
    }
}

// Each reply ends in exactly one callback. This includes no reply at all, an errorCode too large
// for an integer, and an object as errorCode.
TEST_F(NetworkModelTest, ReturnWithResultCallsExactlyOneCallback)
{
    const std::vector<std::pair<const char*, std::optional<QJsonValue>>> replies = {
        {"nothing", std::nullopt},
        {"array", QJsonValue(QJsonArray{})},
        {"success", QJsonValue(object(R"({"errorCode":0})"))},
        {"failure", QJsonValue(object(R"({"errorCode":-2,"errorMsg":"x"})"))},
        {"huge code", QJsonValue(object(R"({"errorCode":1e300})"))},
        {"object code", QJsonValue(object(R"({"errorCode":{"a":1}})"))},
    };
    for (const auto& [name, reply] : replies) {
        SCOPED_TRACE(name);
        Outcome outcome;
        // With the second argument false, the test expects no overlay for any of these replies.
        NetworkModel::returnWithResult(reply, false, outcome.finished(), outcome.failed());
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(overlay()->mode(), Mode::Hidden);
    }
}

// clearUpaction empties the standard defaults, the stored server address included, and the file on
// disk keeps neither value.
TEST_F(NetworkModelTest, ClearUpactionEmptiesTheDefaultsOnDisk)
{
    plat::UserDefaults& defaults = plat::UserDefaults::standard();
    app::storeServerAddress(QStringLiteral("http://127.0.0.1:8080"));
    defaults.setObject(42, QStringLiteral("other"));
    // Writes both values to the file first, so their absence after clearing proves the file itself
    // was rewritten.
    defaults.synchronize();
    model().clearUpaction();
    EXPECT_TRUE(defaults.allKeys().isEmpty());
    EXPECT_TRUE(app::storedServerAddress().isEmpty());
    QFile file(plat::UserDefaults::file());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray onDisk = file.readAll();
    // Checks the raw file bytes, not just the in-memory defaults.
    EXPECT_FALSE(onDisk.contains("127.0.0.1:8080"));
    EXPECT_FALSE(onDisk.contains("other"));
}

} // namespace
