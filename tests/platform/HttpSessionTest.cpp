/*
 * Tests HttpSession against a scripted local HTTP server that records each request it receives.
 * The fixture's run helper starts one request, waits for its completion and drains the main queue.
 * It then checks that the completion ran at most once and only on the main thread. The tests cover
 * exact form encoding, merging of default headers, idle timeouts and the rules for accepting a
 * reply by status, content type and JSON shape. They also cover connection failures, multipart
 * layout with upload progress, cancellation, and completions that are dropped once their session
 * or context object is gone.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>

#include "platform/net/HttpSession.h"
#include "support/ScriptedHttpServer.h"
#include "support/TestEnvironment.h"

namespace {

using plat::HttpResult;
using plat::HttpSession;
using testenv::ScriptedReply;
using Error = HttpResult::Error;

bool onMainThread()
{
    // Compares the running thread with the application object's thread.
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

class HttpSessionTest : public ::testing::Test {
protected:
    // The server must be listening before url() can give a usable address.
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    QUrl url(const QString& path = QStringLiteral("/x.json")) const { return QUrl(server.baseUrl() + path); }

    // Starts one request with a completion that records its result, and waits for it.
    std::optional<HttpResult> run(const std::function<void(HttpSession::Completion)>& start,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        std::optional<HttpResult> result;
        int calls = 0;
        // The flags are ANDed on each call, so one off-thread completion makes the whole check
        // fail.
        bool mainThread = true;
        start([&](const HttpResult& r) {
            result = r;
            ++calls;
            mainThread = mainThread && onMainThread();
        });
        // The wait's result is ignored here. On timeout the result stays empty, and each caller
        // asserts on that.
        testenv::waitUntil([&] { return calls > 0; }, timeout);
        // Draining the main queue lets a second, queued completion run before the count is checked
        // below.
        testenv::drainMainQueue();
        EXPECT_LE(calls, 1) << "a completion ran more than once";
        EXPECT_TRUE(mainThread) << "a completion ran off the main thread";
        return result;
    }

    testenv::ScriptedHttpServer server;
    HttpSession session;
};

TEST_F(HttpSessionTest, FormFieldsRoundTripExactly)
{
    // Each value hits a different encoding hazard: the & and = separators, plus signs and spaces,
    // stray and malformed percent signs, non-ASCII text, CR/LF, an empty value and a key made of
    // such characters. The repeated key shows that duplicates and their order must both be kept.
    const plat::HttpFields fields = {
        {QStringLiteral("plain"), QStringLiteral("W1001")},
        {QStringLiteral("ampersand"), QStringLiteral("a&b")},
        {QStringLiteral("equals"), QStringLiteral("x=y==")},
        {QStringLiteral("plus"), QStringLiteral("1+1 = 2")},
        {QStringLiteral("space"), QStringLiteral("  two  spaces ")},
        {QStringLiteral("percent"), QStringLiteral("100% %41 %zz %")},
        {QStringLiteral("chinese"), QStringLiteral("粤B·12345 保养工单")},
        {QStringLiteral("emoji"), QStringLiteral("🚗")},
        {QStringLiteral("lines"), QStringLiteral("a\r\nb\nc")},
        {QStringLiteral("reserved"), QStringLiteral("/?#[]@!$'()*,;:")},
        {QStringLiteral("empty"), QString()},
        {QStringLiteral("名 字&=+"), QStringLiteral("key with every trap")},
        {QStringLiteral("repeated"), QStringLiteral("first")},
        {QStringLiteral("repeated"), QStringLiteral("second")},
    };
    const std::optional<HttpResult> result = run([&](auto done) { session.postForm(url(), fields, done); });
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->ok()) << result->errorString.toStdString();
    ASSERT_EQ(server.requests().size(), 1);
    const testenv::RecordedRequest& request = server.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
    // The server decodes the body back into fields, which must match the list exactly, order and
    // duplicates included.
    EXPECT_EQ(request.formFields(), fields);
    // Only the separators are literal: no raw space, plus or non-ASCII byte on the wire.
    const auto asciiAlnum = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    // Only unreserved bytes and the separators & = % are allowed. Since '+' is excluded, a space
    // must go out as %20.
    for (const char c : request.body)
        EXPECT_TRUE(QByteArray("-._~&=%").contains(c) || asciiAlnum(c)) << "raw byte " << int(uchar(c));
    // The public encoder must give exactly the bytes that went on the wire.
    EXPECT_EQ(HttpSession::formEncode(fields), request.body);
}

TEST_F(HttpSessionTest, DefaultHeadersGoWithEveryRequestAndAGetAddsItsOwn)
{
    session.setDefaultHeader("app-version", "0.9");
    session.setDefaultHeader("enc", "true");
    session.setDefaultHeader("App-Version", "1.0.0"); // the later value wins, whatever the case
    session.setDefaultHeader("Content-Type", "text/plain");
    // Three names remain: App-Version replaced app-version regardless of case, and enc and
    // Content-Type stay.
    ASSERT_EQ(session.defaultHeaders().size(), 3);

    ASSERT_TRUE(run([&](auto done) {
        // A header passed with the request replaces the default header of the same name.
        session.get(url(QStringLiteral("/manifest.json?a=1")), {{"Content-Type", "application/json; charset=utf-8"}}, done);
    }));
    ASSERT_TRUE(run([&](auto done) { session.postForm(url(), {{QStringLiteral("k"), QStringLiteral("v")}}, done); }));
    ASSERT_EQ(server.requests().size(), 2);

    const testenv::RecordedRequest& get = server.requests()[0];
    EXPECT_EQ(get.method, "GET");
    EXPECT_EQ(get.path, "/manifest.json?a=1");
    EXPECT_EQ(get.header("app-version"), "1.0.0");
    EXPECT_EQ(get.header("enc"), "true");
    EXPECT_EQ(get.header("Content-Type"), "application/json; charset=utf-8"); // replaces the default
    EXPECT_TRUE(get.body.isEmpty());

    const testenv::RecordedRequest& post = server.requests()[1];
    EXPECT_EQ(post.header("app-version"), "1.0.0");
    EXPECT_EQ(post.header("enc"), "true");
    // postForm sets its own Content-Type over the default text/plain.
    EXPECT_EQ(post.header("Content-Type"), "application/x-www-form-urlencoded"); // a form is a form
}

TEST_F(HttpSessionTest, ARequestThatStaysIdleFailsWithATimeout)
{
    session.setTimeout(std::chrono::milliseconds(300));
    // The server never answers, so only the 300 ms session timeout can end the request.
    server.setDefaultReply(ScriptedReply::neverAnswer());
    QElapsedTimer clock;
    clock.start();
    const std::optional<HttpResult> result = run([&](auto done) { session.postForm(url(), {}, done); });
    ASSERT_TRUE(result) << "the request never ended";
    EXPECT_EQ(result->error, Error::Timeout) << result->errorString.toStdString();
    EXPECT_EQ(result->statusCode, 0);
    EXPECT_FALSE(result->json);
    EXPECT_GE(clock.elapsed(), 250); // not at once (the timer may fire a little early)
    EXPECT_EQ(server.requests().size(), 1);
    // A timed-out request must no longer count as in flight.
    EXPECT_EQ(session.requestsInFlight(), 0);
}

TEST_F(HttpSessionTest, RepliesAreAcceptedByStatusContentTypeAndShape)
{
    struct Case {
        const char* name;
        ScriptedReply reply;
        Error error;
        std::optional<QJsonValue> json;
    };
    // Builds a JSON reply with the given status, then overrides its Content-Type, which may be
    // empty.
    const auto reply = [](int status, const QByteArray& contentType, const QByteArray& body) {
        ScriptedReply r = ScriptedReply::json(body, status);
        r.contentType = contentType;
        return r;
    };
    const QJsonObject withNull{{QStringLiteral("errorCode"), 0}, {QStringLiteral("vin"), QJsonValue::Null}};
    // Expected rules: any 2xx status, even 299, passes. JSON, text/json, text/javascript and
    // text/plain pass whatever their letter case or parameters. The body must be an object or an
    // array. A truly empty body passes under any type with no JSON, while a single space under
    // text/html still fails on type. A status error wins over a type error, as the 500 HTML page
    // shows.
    const std::vector<Case> cases = {
        {"object with a null value", reply(200, "application/json", R"({"errorCode":0,"vin":null})"), Error::None,
         QJsonValue(withNull)},
        {"array", reply(200, "application/json", "[1,\"a\",null]"), Error::None,
         QJsonValue(QJsonArray{1, QStringLiteral("a"), QJsonValue::Null})},
        {"text/plain with a charset", reply(200, "text/plain; charset=utf-8", "{}"), Error::None, QJsonValue(QJsonObject())},
        {"text/json", reply(200, "text/json", "[]"), Error::None, QJsonValue(QJsonArray())},
        {"text/javascript", reply(200, "text/javascript", "[]"), Error::None, QJsonValue(QJsonArray())},
        {"upper-case type", reply(200, "Application/JSON", "[]"), Error::None, QJsonValue(QJsonArray())},
        {"status 299", reply(299, "application/json", "[]"), Error::None, QJsonValue(QJsonArray())},
        {"empty body of any type", reply(200, "text/html", ""), Error::None, std::nullopt},
        {"204 without a type", reply(204, "", ""), Error::None, std::nullopt},
        {"a single space", reply(200, "application/json", " "), Error::None, std::nullopt},
        {"two spaces", reply(200, "application/json", "  "), Error::Parse, std::nullopt},
        {"top-level string", reply(200, "application/json", "\"ok\""), Error::Parse, std::nullopt},
        {"top-level number", reply(200, "application/json", "42"), Error::Parse, std::nullopt},
        {"broken JSON", reply(200, "application/json", "{\"a\":"), Error::Parse, std::nullopt},
        {"HTML", reply(200, "text/html", "{}"), Error::ContentType, std::nullopt},
        {"a type that only starts like JSON", reply(200, "application/jsonp", "{}"), Error::ContentType, std::nullopt},
        {"no type", reply(200, "", "{}"), Error::ContentType, std::nullopt},
        {"single space as HTML", reply(200, "text/html", " "), Error::ContentType, std::nullopt},
        {"500 HTML page", reply(500, "text/html", "<html><body>Internal error</body></html>"), Error::Status, std::nullopt},
        {"404 with JSON", reply(404, "application/json", "{}"), Error::Status, std::nullopt},
        {"300 without a location", reply(300, "application/json", "{}"), Error::Status, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One queued reply per case, so each request gets its case's answer.
        server.enqueue(c.reply);
        const std::optional<HttpResult> result = run([&](auto done) { session.postForm(url(), {}, done); });
        ASSERT_TRUE(result);
        EXPECT_EQ(result->error, c.error) << result->errorString.toStdString();
        EXPECT_EQ(result->ok(), c.error == Error::None);
        EXPECT_EQ(result->json, c.json);
        // Other reply kinds may not give the request a status to compare.
        if (c.reply.kind == ScriptedReply::Kind::Answer) {
            EXPECT_EQ(result->statusCode, c.reply.status);
        }
    }
}

TEST_F(HttpSessionTest, RequestsThatCannotReachAnHttpServerFailAsConnectionErrors)
{
    struct Case {
        const char* name;
        QUrl url;
    };
    // The network layer tries once more when a connection closes without a word; this one always does.
    server.setDefaultReply(ScriptedReply::close());
    // Each URL fails in a different way: closed by the server, refused on a closed port, a
    // non-HTTP scheme, no host, and an empty URL. All must be reported as Connection errors.
    const std::vector<Case> cases = {
        {"closed without a word", url()},
        {"refused", QUrl(QStringLiteral("http://127.0.0.1:%1/x.json").arg(testenv::ScriptedHttpServer::closedPort()))},
        {"a local file", QUrl(QStringLiteral("file:///etc/hostname"))},
        {"no host", QUrl(QStringLiteral("http:///x.json"))},
        {"empty", QUrl()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<HttpResult> result = run([&](auto done) { session.get(c.url, {}, done); });
        ASSERT_TRUE(result);
        EXPECT_EQ(result->error, Error::Connection) << result->errorString.toStdString();
        EXPECT_FALSE(result->json);
    }
}

TEST_F(HttpSessionTest, MultipartSendsFieldsThenFilesAndReportsProgressUpToTheWholeBody)
{
    // A 3 MiB body, so the upload should report progress more than once. The repeating pattern
    // makes a lost or shifted chunk change the bytes.
    QByteArray big(3 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 131) % 251);
    // The small file holds CRLF and a boundary-like line, so its part must still come back intact.
    const QByteArray small = QByteArray("%PDF-1.4\r\n--not-a-boundary\r\n%%EOF");
    // The non-ASCII name is expected as raw UTF-8 in its header, and the quote in the third name
    // as %22.
    const plat::HttpFields fields = {
        {QStringLiteral("workorderid"), QStringLiteral("A1001")},
        {QStringLiteral("备注"), QStringLiteral("前保险杠 & 大灯")},
        {QStringLiteral("quote\"name"), QStringLiteral("x")},
    };
    // Both files share a field name and filename, yet each must arrive as its own part, in order.
    const QList<plat::HttpFilePart> files = {
        {QStringLiteral("pdffile"), QStringLiteral("pdffile.pdf"), "application/pdf", small},
        {QStringLiteral("pdffile"), QStringLiteral("pdffile.pdf"), "application/pdf", big},
    };

    std::vector<std::pair<qint64, qint64>> progress;
    bool progressOnMain = true;
    const std::optional<HttpResult> result = run([&](auto done) {
        session.postMultipart(
            url(QStringLiteral("/upload.json")), fields, files,
            [&](qint64 sent, qint64 total) {
                progress.emplace_back(sent, total);
                progressOnMain = progressOnMain && onMainThread();
            },
            done);
    });
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->ok()) << result->errorString.toStdString();
    ASSERT_EQ(server.requests().size(), 1);
    const testenv::RecordedRequest& request = server.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_TRUE(request.header("Content-Type").startsWith("multipart/form-data; boundary="));

    const auto parts = request.multipartParts();
    ASSERT_TRUE(parts);
    // Three fields and then two files, with the fields first.
    ASSERT_EQ(parts->size(), 5);
    EXPECT_EQ((*parts)[0].header("Content-Disposition"), "form-data; name=\"workorderid\"");
    EXPECT_EQ((*parts)[0].body, "A1001");
    EXPECT_EQ((*parts)[1].header("Content-Disposition"), QStringLiteral("form-data; name=\"备注\"").toUtf8());
    EXPECT_EQ((*parts)[1].body, QStringLiteral("前保险杠 & 大灯").toUtf8());
    EXPECT_EQ((*parts)[2].header("Content-Disposition"), "form-data; name=\"quote%22name\"");
    for (int i = 3; i < 5; ++i) {
        EXPECT_EQ((*parts)[i].header("Content-Disposition"), "form-data; name=\"pdffile\"; filename=\"pdffile.pdf\"");
        EXPECT_EQ((*parts)[i].header("Content-Type"), "application/pdf");
    }
    EXPECT_EQ((*parts)[3].body, small);
    // This uses a plain comparison so that a failure does not print two 3 MiB buffers.
    EXPECT_TRUE((*parts)[4].body == big);

    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(progressOnMain);
    for (size_t i = 0; i < progress.size(); ++i) {
        // The reported total is the whole multipart body as received, including boundaries and
        // part headers, not just the file bytes.
        EXPECT_EQ(progress[i].second, request.body.size());
        if (i > 0) {
            EXPECT_GE(progress[i].first, progress[i - 1].first);
        }
    }
    EXPECT_EQ(progress.back().first, progress.back().second); // the fraction reaches 1
}

TEST_F(HttpSessionTest, CancelAllEndsEveryRequestOnceAsCancelled)
{
    server.setDefaultReply(ScriptedReply::neverAnswer());
    std::vector<Error> ended;
    // No context object is given, so these completions are tied only to the session.
    for (int i = 0; i < 3; ++i)
        session.postForm(url(), {}, [&](const HttpResult& r) { ended.push_back(r.error); });
    // Waiting until the server has seen all three requests makes sure cancelAll hits requests that
    // are actually in flight.
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requests().size() == 3; }));
    EXPECT_TRUE(ended.empty());
    session.cancelAll();
    testenv::drainMainQueue();
    // Each request ends exactly once, and as Cancelled.
    EXPECT_EQ(ended, std::vector<Error>(3, Error::Cancelled));
    EXPECT_EQ(session.requestsInFlight(), 0);
}

TEST_F(HttpSessionTest, NoCompletionAfterTheSessionOrTheCallersContextIsGone)
{
    server.setDefaultReply(ScriptedReply::neverAnswer());
    auto doomed = std::make_unique<HttpSession>();
    bool sessionCompletionRan = false;
    doomed->postForm(url(), {}, [&](const HttpResult&) { sessionCompletionRan = true; });
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requests().size() == 1; }));
    // The session is destroyed while its request is still pending, and its completion must never
    // run, even after draining.
    doomed.reset();
    testenv::drainMainQueue();
    EXPECT_FALSE(sessionCompletionRan);

    // The context goes while its request is in flight; the request then ends normally.
    server.setDefaultReply(ScriptedReply::json("{}"));
    // The first post below gets the queued array reply and the second the default object reply.
    server.enqueue(ScriptedReply::json("[]"));
    auto context = std::make_unique<QObject>();
    bool contextCompletionRan = false;
    bool otherCompletionRan = false;
    session.postForm(
        url(), {}, [&](const HttpResult&) { contextCompletionRan = true; }, context.get());
    session.postForm(url(), {}, [&](const HttpResult&) { otherCompletionRan = true; });
    context.reset();
    // The test waits on the in-flight count rather than on a completion, because one of the two
    // completions never runs.
    ASSERT_TRUE(testenv::waitUntil([&] { return session.requestsInFlight() == 0; }));
    testenv::drainMainQueue();
    EXPECT_FALSE(contextCompletionRan);
    EXPECT_TRUE(otherCompletionRan);
    // One request from the destroyed session plus the two posted here.
    EXPECT_EQ(server.requests().size(), 3);
}

} // namespace
