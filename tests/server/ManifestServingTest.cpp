/*
 * Runs the server as a separate process with a --manifest file and checks, over HTTP, how it
 * serves that file at the manifest path. Each test writes its files into its own temporary
 * directory through writeFile, starts a ServerProcess on that directory's data folder, and talks
 * to it through ServerClient. RawConnection is used for requests the HTTP library cannot form. The
 * tests cover reading the file at the time of each request, the methods the path accepts, the
 * reply without the option, and the exit codes when the manifest given at start cannot be read.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>

#include "DemoServerFixture.h"
#include "RawConnection.h"

namespace servertest {
namespace {

const QString kManifestPath = QStringLiteral("/update/manifest.json");

// QSaveFile writes to a temporary file and puts it in place only on commit, so the server never
// reads a half-written manifest between two requests. ASSERT_TRUE in a void helper returns only
// from this helper, so the calling test goes on after a failure here.
void writeFile(const QString& path, const QByteArray& text)
{
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    ASSERT_TRUE(file.commit());
}

// Gives each test a fresh temporary directory, removed with the fixture; manifest() and data() are
// only paths inside it, and this fixture creates neither.
class ManifestServingTest : public ::testing::Test {
protected:
    // Without a valid directory every path below would point nowhere, so the test stops at once.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString manifest() const { return dir_.filePath(QStringLiteral("manifest.json")); }
    QString data() const { return dir_.filePath(QStringLiteral("data")); }

    QTemporaryDir dir_;
};

TEST_F(ManifestServingTest, TheFileIsServedAsItIsNowAsPlainText)
{
    const QByteArray first = R"({"debug":{"iosversionCode":"7","iosversionNote":"一；二"}})";
    writeFile(manifest(), first);
    // The file is written before the server starts, since a start with an unreadable manifest ends
    // the process (see AManifestThatCannotBeReadStopsTheStart).
    ServerProcess server(kServerExecutable);
    ASSERT_TRUE(server.start(data(), {QStringLiteral("--manifest"), manifest()})) << server.failure().toStdString();
    ServerClient client(server.baseUrl());

    Reply reply = client.send("GET", kManifestPath);
    EXPECT_EQ(reply.httpStatus, 200);
    // The bytes go out unchanged as text/plain rather than as JSON, so the malformed content
    // written next must also come back exactly as written.
    EXPECT_EQ(reply.contentType, QByteArrayLiteral("text/plain; charset=utf-8"));
    EXPECT_EQ(reply.body, first);

    // Whatever the file holds, malformed too, as it is at the time of the request.
    const QByteArray second = "not json at all";
    writeFile(manifest(), second);
    reply = client.send("GET", kManifestPath);
    EXPECT_EQ(reply.httpStatus, 200);
    EXPECT_EQ(reply.body, second);

    // The workshop endpoints are as they were.
    expectJsonReply(client.postForm(kOrderListPath, {}));

    // A manifest that has gone: an error envelope, and the server keeps serving.
    ASSERT_TRUE(QFile::remove(manifest()));
    reply = client.send("GET", kManifestPath);
    expectJsonReply(reply);
    // A missing file gives a JSON 500 with error code 1013, yet the process stays up: the
    // rewritten file is served again on the next request.
    EXPECT_EQ(reply.httpStatus, 500);
    EXPECT_EQ(reply.errorCode(), 1013);
    writeFile(manifest(), first);
    EXPECT_EQ(client.send("GET", kManifestPath).body, first);
    EXPECT_TRUE(server.stop());
}

TEST_F(ManifestServingTest, OnlyGetAndHeadReachTheManifest)
{
    writeFile(manifest(), "{}");
    ServerProcess server(kServerExecutable);
    ASSERT_TRUE(server.start(data(), {QStringLiteral("--manifest"), manifest()})) << server.failure().toStdString();
    ServerClient client(server.baseUrl());

    // The requests are made in list order while the vector is built; the pair keeps the method's
    // name for SCOPED_TRACE.
    const std::vector<std::pair<std::string, Reply>> refused{
        {"POST", client.postForm(kManifestPath, {{"a", "b"}})},
        {"PUT", client.send("PUT", kManifestPath)},
        {"DELETE", client.send("DELETE", kManifestPath)},
    };
    for (const auto& [name, reply] : refused) {
        SCOPED_TRACE(name);
        expectJsonReply(reply);
        EXPECT_EQ(reply.httpStatus, 405);
        EXPECT_EQ(reply.errorCode(), 1010);
        EXPECT_EQ(reply.header("Allow"), QByteArrayLiteral("GET, HEAD"));
    }
    // A method the HTTP library does not parse, written out by hand.
    RawConnection connection(server.port());
    // Only a Host header is sent; readReply gives up after five seconds and then leaves httpStatus
    // at 0.
    ASSERT_TRUE(connection.send("PROPFIND " + kManifestPath.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    const Reply raw = connection.readReply(std::chrono::seconds(5));
    EXPECT_EQ(raw.httpStatus, 405);
    EXPECT_EQ(raw.header("Allow"), QByteArrayLiteral("GET, HEAD"));

    // A GET with a body larger than a form's is refused before it is read.
    RawConnection large(server.port());
    // Content-Length 100000 is declared but no body follows, so a 413 can only come from the
    // header alone.
    ASSERT_TRUE(large.send("GET " + kManifestPath.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\n"));
    EXPECT_EQ(large.readReply(std::chrono::seconds(5)).httpStatus, 413);

    // Other paths still take POST only.
    EXPECT_EQ(client.send("GET", kLoginPath).header("Allow"), QByteArrayLiteral("POST"));
    EXPECT_TRUE(server.stop());
}

TEST_F(ManifestServingTest, WithoutTheOptionThereIsNoManifest)
{
    ServerProcess server(kServerExecutable);
    ASSERT_TRUE(server.start(data())) << server.failure().toStdString();
    const Reply reply = ServerClient(server.baseUrl()).send("GET", kManifestPath);
    expectJsonReply(reply);
    EXPECT_EQ(reply.httpStatus, 404);
    EXPECT_EQ(reply.errorCode(), 1011);
    EXPECT_TRUE(server.stop());
}

TEST_F(ManifestServingTest, AManifestThatCannotBeReadStopsTheStart)
{
    // Both cases name something that is not a readable file; runToEnd runs the server until it
    // exits, and exit code 1 plus output mentioning the manifest is expected.
    const std::vector<std::pair<std::string, QStringList>> cases{
        {"missing file", {"--port", "0", "--data", data(), "--manifest", dir_.filePath(QStringLiteral("none.json"))}},
        {"a folder", {"--port", "0", "--data", data(), "--manifest", dir_.path()}},
    };
    for (const auto& [name, arguments] : cases) {
        SCOPED_TRACE(name);
        const auto [code, output] = ServerProcess::runToEnd(kServerExecutable, arguments);
        EXPECT_EQ(code, 1) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("manifest"))) << output.toStdString();
    }
    // A --manifest with no value after it is expected to fail with exit code 2, not 1.
    const auto [code, output] = ServerProcess::runToEnd(kServerExecutable, {"--port", "0", "--data", data(), "--manifest"});
    EXPECT_EQ(code, 2) << output.toStdString();
}

} // namespace
} // namespace servertest
