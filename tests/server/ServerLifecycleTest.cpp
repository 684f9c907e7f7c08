/*
 * Runs the workshop server as a real process and checks what must hold over its whole life: wrong
 * methods and unknown paths get a JSON error envelope, concurrent requests are all answered,
 * orders, templates and uploads survive a restart, stray upload files are cleared at start,
 * signals stop it cleanly, and bad command lines end with an error. The envelope tests share the
 * DemoServerTest server through client() and server(). The lifecycle tests each start their own
 * ServerProcess on a fresh temporary folder. In the restart tests the first process is stopped
 * before a second one opens the same folder.
 */
#include <csignal>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUrl>

#include "DemoServerFixture.h"
#include "RawConnection.h"
#include "support/TestEnvironment.h"

namespace servertest {
namespace {

class EndpointEnvelopeTest : public DemoServerTest {};

// Each of the five POST-only endpoints is tried with GET, PUT and DELETE. The reply must still be
// a parsable JSON envelope with HTTP 405, code 1010 and a non-empty message.
TEST_F(EndpointEnvelopeTest, WrongMethodsAndUnknownPathsGetAnEnvelope)
{
    for (const QString& path : {kLoginPath, kOrderListPath, kOrderFilesPath, kTemplatesPath, kUploadPath}) {
        for (const QByteArray method : {"GET", "PUT", "DELETE"}) {
            // Labels any failure with the pair under test, e.g. "PUT " followed by the templates
            // path.
            SCOPED_TRACE(method.toStdString() + " " + path.toStdString());
            const Reply reply = client().send(method, path);
            expectJsonReply(reply);
            EXPECT_EQ(reply.httpStatus, 405);
            EXPECT_EQ(reply.errorCode(), 1010);
            EXPECT_FALSE(reply.errorMsg().isEmpty());
        }
    }
    // Methods a client library would rarely send, written out by hand.
    for (const QByteArray method : {"TRACE", "CONNECT", "OPTIONS", "PATCH", "PROPFIND", "post"}) {
        SCOPED_TRACE(method.toStdString());
        // A new connection for each method, so each odd request starts on a socket that no earlier
        // reply has touched.
        RawConnection connection(server().port());
        // The request line is written by hand so that methods such as PROPFIND and lower-case
        // "post" reach the server as sent. "post" getting 405 shows that method names are matched
        // case-sensitively.
        ASSERT_TRUE(connection.send(method + " " + kLoginPath.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        const Reply reply = connection.readReply(std::chrono::seconds(5));
        expectJsonReply(reply);
        EXPECT_EQ(reply.httpStatus, 405);
        EXPECT_EQ(reply.errorCode(), 1010);
        // A 405 reply carries an Allow header naming the one method the endpoint takes.
        EXPECT_EQ(reply.header("Allow"), QByteArrayLiteral("POST"));
    }
    // The requests are sent while the vector is built: a plain GET, a POST under the public prefix
    // with an unknown name, and the login path with its '.' replaced by 'X'. The last one shows
    // that the path is compared literally.
    const std::vector<std::pair<std::string, Reply>> unknown{
        {"GET", client().send("GET", QStringLiteral("/nothing/here"))},
        {"POST", client().postForm(QStringLiteral("/4s/workorder/public/unknown.json"), {{"userid", "1"}})},
        {"near miss", client().postForm(QStringLiteral("/4s/login_in4mobXjson"), {{"username", "8001"}})},
    };
    for (const auto& [name, reply] : unknown) {
        SCOPED_TRACE(name);
        expectJsonReply(reply);
        // Unknown paths get 404 and code 1011 whatever the method, unlike the 405 for known paths.
        EXPECT_EQ(reply.httpStatus, 404);
        EXPECT_EQ(reply.errorCode(), 1011);
    }
}

TEST_F(EndpointEnvelopeTest, ConcurrentRequestsAreAllAnswered)
{
    QNetworkAccessManager manager;
    QList<QNetworkReply*> replies;
    // Even i signs in and odd i lists orders. For example, i = 3 posts pageNo=1, pageSize=20 and
    // the status filter to the order list.
    for (int i = 0; i < 16; ++i) {
        QNetworkRequest request(QUrl(server().baseUrl() + (i % 2 ? kOrderListPath : kLoginPath)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        const QByteArray body = i % 2 ? QByteArray("pageNo=1&pageSize=20&ltandeqstatus=6")
                                      : "username=8001&password=" + md5Upper(kDemoPassword).toLatin1();
        replies.append(manager.post(request, body));
    }
    // Polls for up to 30 s until every reply has finished. A request that hangs fails the ASSERT
    // instead of blocking the run.
    ASSERT_TRUE(testenv::waitUntil(
        [&] { return std::all_of(replies.begin(), replies.end(), [](QNetworkReply* r) { return r->isFinished(); }); },
        std::chrono::seconds(30)));
    for (QNetworkReply* reply : replies) {
        const QJsonObject envelope = QJsonDocument::fromJson(reply->readAll()).object();
        // toInt(-1) turns a missing errorCode or an unparsable body into -1, so the check fails
        // instead of passing on a default 0.
        EXPECT_EQ(envelope.value(QStringLiteral("errorCode")).toInt(-1), 0);
        // The replies are created by the manager but belong to the caller, so each one is released
        // here.
        reply->deleteLater();
    }
}

// Gives each test its own empty data folder. The folder is removed with the fixture, after the
// test's ServerProcess locals have been destroyed.
class ServerLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QTemporaryDir dir_;
};

// Asks for one page of up to 100 orders with no page number. A reply without results gives an
// empty list. The list is compared across a restart, so the demo data has to fit on this one page.
QList<QJsonObject> allOrders(ServerClient& client)
{
    QList<QJsonObject> rows;
    const Reply reply = client.postForm(kOrderListPath, {{"pageSize", "100"}});
    for (const QJsonValue& row : reply.data().toObject().value(QStringLiteral("results")).toArray())
        rows.append(row.toObject());
    return rows;
}

TEST_F(ServerLifecycleTest, DataSurvivesARestartAndTheDemoIsSeededOnce)
{
    // A PDF header followed by 5000 filler bytes, 5009 bytes in all. That size is checked in the
    // history after the restart, and the same bytes are searched for on disk.
    const QByteArray pdf = QByteArray("%PDF-1.7\n") + QByteArray(5000, 'x');
    QString userid, orderId;
    QList<QJsonObject> ordersBefore;
    QJsonValue templatesBefore;

    ServerProcess first(kServerExecutable);
    ASSERT_TRUE(first.start(dir_.path(), {QStringLiteral("--demo")})) << first.failure().toStdString();
    {
        ServerClient client(first.baseUrl());
        // The id is turned into a string because every form field is sent as text.
        userid = QString::number(
            client.signIn(kDemoWorker, kDemoPassword).data().toObject().value(QStringLiteral("userid")).toInteger());
        ordersBefore = allOrders(client);
        ASSERT_FALSE(ordersBefore.isEmpty());
        orderId = QString::number(ordersBefore.first().value(QStringLiteral("id")).toInteger());
        templatesBefore = client.postForm(kTemplatesPath, {{"pageNo", "1"}, {"pageSize", "500"}}).data();
        const QString templateId = QString::number(
            templatesBefore.toArray().first().toObject().value(QStringLiteral("templateid")).toInteger());
        // The upload is made before the first stop, so the second process can only see it if it
        // was persisted.
        expectSuccess(client.upload(kUploadPath, {{"userid", userid}, {"workorderid", orderId}, {"templateid", templateId}},
                                    {FilePart{pdf}}));
    }
    // Passes only if the process ended by itself with exit code 0 after the signal.
    ASSERT_TRUE(first.stop());

    ServerProcess again(kServerExecutable);
    // The second start also has --demo, so seeding has to notice the data already there.
    ASSERT_TRUE(again.start(dir_.path(), {QStringLiteral("--demo")})) << again.failure().toStdString();
    {
        ServerClient client(again.baseUrl());
        expectSuccess(client.signIn(kDemoWorker, kDemoPassword));
        // Comparing the whole objects catches any order that was added, changed or reordered by a
        // second seeding.
        EXPECT_EQ(allOrders(client), ordersBefore); // the second --demo seeded nothing more
        EXPECT_EQ(client.postForm(kTemplatesPath, {{"pageNo", "1"}, {"pageSize", "500"}}).data(), templatesBefore);

        const QJsonArray history =
            client.postForm(kOrderFilesPath, {{"userid", userid}, {"workorder_id", orderId}}).data().toArray();
        ASSERT_FALSE(history.isEmpty());
        // The newest history row is the upload from the first run, with its size of 5009.
        EXPECT_EQ(history.first().toObject().value(QStringLiteral("filesize")).toInteger(), pdf.size());
    }
    bool found = false;
    const QDir uploads(dir_.filePath(QStringLiteral("uploads")));
    // The server picks its own file names, so the file is found by its contents. Once found is
    // true, the || skips reading the remaining files.
    for (const QString& name : uploads.entryList(QDir::Files)) {
        QFile file(uploads.filePath(name));
        found = found || (file.open(QIODevice::ReadOnly) && file.readAll() == pdf);
    }
    EXPECT_TRUE(found) << "the uploaded file is gone";
    EXPECT_TRUE(again.stop());
}

TEST_F(ServerLifecycleTest, StoredFilesNoUploadNamesAreRemovedAtStart)
{
    ServerProcess first(kServerExecutable);
    ASSERT_TRUE(first.start(dir_.path(), {QStringLiteral("--demo")})) << first.failure().toStdString();
    // A demo start and stop alone must leave recorded files behind, so there is something to keep.
    ASSERT_TRUE(first.stop());
    const QDir uploads(dir_.filePath(QStringLiteral("uploads")));
    const QStringList recorded = uploads.entryList(QDir::Files);
    ASSERT_FALSE(recorded.isEmpty());

    // What a crash leaves: a file renamed into place whose upload was never recorded, a file
    // still being received. A file under a name the server does not make is not its own.
    const QString unrecorded = QStringLiteral("20240102-030405-0123456789abcdef.pdf");
    // Its leading dot makes it a hidden file, which is why the final listing includes
    // QDir::Hidden.
    const QString receiving = QStringLiteral(".incoming-0123456789abcdef01234567.part");
    const QString foreign = QStringLiteral("notes.pdf");
    for (const QString& name : {unrecorded, receiving, foreign}) {
        QFile file(uploads.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n");
    }

    ServerProcess again(kServerExecutable);
    // The second start has no --demo: the clean-up runs on every start.
    ASSERT_TRUE(again.start(dir_.path())) << again.failure().toStdString();
    // The expected result is every recorded file plus the foreign one, sorted like the
    // name-ordered listing. Both the unrecorded file and the partial one must be gone.
    QStringList expected = recorded;
    expected.append(foreign);
    expected.sort();
    EXPECT_EQ(uploads.entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    EXPECT_TRUE(again.stop());
    // The log is read after stop, so all of stderr is in it. The count of 1 matches the single
    // unrecorded file placed above.
    EXPECT_TRUE(again.log().contains(QStringLiteral("removed 1 stored file"))) << again.log().toStdString();
}

// A start without --demo has no accounts, so the demo sign-in fails with the same 1003 as bad
// credentials. Both lists still succeed, empty.
TEST_F(ServerLifecycleTest, WithoutDemoTheWorkshopStartsEmpty)
{
    ServerProcess server(kServerExecutable);
    ASSERT_TRUE(server.start(dir_.path())) << server.failure().toStdString();
    ServerClient client(server.baseUrl());
    const Reply signIn = client.signIn(kDemoWorker, kDemoPassword);
    expectApiError(signIn);
    EXPECT_EQ(signIn.errorCode(), 1003);
    const Reply list = client.postForm(kOrderListPath, {{"pageNo", "1"}, {"pageSize", "20"}});
    expectSuccess(list);
    EXPECT_TRUE(list.data().toObject().value(QStringLiteral("results")).toArray().isEmpty());
    const Reply templates = client.postForm(kTemplatesPath, {{"pageNo", "1"}, {"pageSize", "500"}});
    expectSuccess(templates);
    // Comparing against an empty array makes a null or missing data field fail as well.
    EXPECT_EQ(templates.data(), QJsonValue(QJsonArray()));
}

TEST_F(ServerLifecycleTest, StopsCleanlyOnTermAndInterrupt)
{
    // Each signal gets a fresh server on the same folder.
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        ServerProcess server(kServerExecutable);
        ASSERT_TRUE(server.start(dir_.path())) << server.failure().toStdString();
        ServerClient client(server.baseUrl()); // keeps its connection open while the server stops
        expectSuccess(client.postForm(kOrderListPath, {}));
        // Passes only on a clean exit with code 0; otherwise the server's log is printed.
        EXPECT_TRUE(server.stop(signal)) << server.log().toStdString();
    }
}

TEST_F(ServerLifecycleTest, BadCommandLinesAndBusyPortsEndWithAnError)
{
    const QString dir = dir_.path();
    // Each case breaks one rule of the command line: --port and --data are both required, the port
    // must be a number from 0 to 65535, the upload limit must be above zero, and unknown options
    // are refused.
    const std::vector<std::pair<std::string, QStringList>> cases{
        {"no port", {"--data", dir}},
        {"no data folder", {"--port", "0"}},
        {"port not a number", {"--port", "http", "--data", dir}},
        {"port out of range", {"--port", "70000", "--data", dir}},
        {"upload limit zero", {"--port", "0", "--data", dir, "--max-upload-mb", "0"}},
        {"unknown option", {"--port", "0", "--data", dir, "--verbose"}},
    };
    for (const auto& [name, arguments] : cases) {
        SCOPED_TRACE(name);
        const auto [code, output] = ServerProcess::runToEnd(kServerExecutable, arguments);
        // Bad usage ends with code 2 and the usage text.
        EXPECT_EQ(code, 2) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("usage:")));
    }

    ServerProcess first(kServerExecutable);
    ASSERT_TRUE(first.start(dir)) << first.failure().toStdString();
    QTemporaryDir other;
    // The second server uses another data folder, so only the port clashes.
    const auto [code, output] = ServerProcess::runToEnd(kServerExecutable,
                                                        {"--port", QString::number(first.port()), "--data", other.path()});
    // Code 1 for a start that fails at run time, distinct from the 2 for bad usage.
    EXPECT_EQ(code, 1) << output.toStdString();
    EXPECT_TRUE(first.stop());
}

} // namespace
} // namespace servertest
