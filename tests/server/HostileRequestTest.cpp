#include <cstdio>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include "DemoServerFixture.h"
#include "RawConnection.h"

namespace servertest {
namespace {

// How far the server's peak memory may rise above its peak before the table below, whose requests
// ask it to hold from 64 MiB to 300 MiB. A server that held any of them would exceed it. (Measured
// as a rise, so that a build whose baseline is larger, such as a sanitized one, is held to it too.)
constexpr qint64 kPeakGrowthBoundKiB = 32 * 1024;
constexpr qint64 kMiB = 1024 * 1024;
constexpr auto kReplyWait = std::chrono::seconds(5);

// A request the server must refuse before reading its body: the head, the start of the body and
// how many filler bytes follow (sent until the server answers).
struct Hostile {
    std::string name;
    QByteArray head;
    QByteArray bodyStart;
    qint64 fillerBytes;
    int httpStatus;
    int errorCode;
};

QByteArray post(const QString& path, const QByteArray& headers)
{
    return "POST " + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

QByteArray length(qint64 bytes)
{
    return "Content-Length: " + QByteArray::number(bytes) + "\r\n";
}

// A body of zeros that inflates to `inflated` bytes: zlib's format, which the deflate coding uses.
QByteArray deflateBomb(qint64 inflated)
{
    return qCompress(QByteArray(inflated, '\0'), 9).mid(4); // without Qt's length prefix
}

// The server with the default upload limit of 128 MiB: each hostile body below is within what a
// limit of that size could be made to hold.
class HostileRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(server_.start(dir_.path(), {QStringLiteral("--demo")})) << server_.failure().toStdString();
    }

    QTemporaryDir dir_;
    ServerProcess server_{kServerExecutable};
};

TEST_F(HostileRequestTest, BodiesOverTheLimitsAreRefusedBeforeTheyAreReadAndMemoryStaysBounded)
{
    const QByteArray form = "Content-Type: application/x-www-form-urlencoded\r\n";
    const QByteArray multipart = "Content-Type: multipart/form-data; boundary=XyZ\r\n";
    const QByteArray field = "--XyZ\r\nContent-Disposition: form-data; name=\"userid\"\r\n\r\n1";
    const QByteArray bomb = deflateBomb(256 * kMiB);
    const std::vector<Hostile> table{
        {"deflate-coded form body (a bomb of 256 MiB)",
         post(kLoginPath, form + "Content-Encoding: deflate\r\n" + length(bomb.size())), bomb, 0, 415, 1012},
        {"gzip-coded upload",
         post(kUploadPath, multipart + "Content-Encoding: gzip\r\n" + length(64 * kMiB)),
         {},
         64 * kMiB,
         415,
         1012},
        {"chunked form body of 64 MiB", post(kLoginPath, form + "Transfer-Encoding: chunked\r\n"), "4000000\r\n", 64 * kMiB, 411,
         1012},
        {"chunked upload", post(kUploadPath, multipart + "Transfer-Encoding: chunked\r\n"), "4000000\r\n", 64 * kMiB, 411, 1012},
        {"form body declared at 128 MiB", post(kOrderListPath, form + length(128 * kMiB)), "pageNo=", 128 * kMiB - 7, 413, 1008},
        {"form body one byte over 8 KiB", post(kLoginPath, form + length(8193)), "username=", 8193 - 9, 413, 1008},
        {"body on an unknown path", post(QStringLiteral("/4s/nothing.json"), form + length(64 * kMiB)), {}, 64 * kMiB, 404, 1011},
        {"body with a method other than POST",
         "PUT " + kLoginPath.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + length(64 * kMiB) + "\r\n",
         {},
         64 * kMiB,
         405,
         1010},
        {"upload declared at 300 MiB", post(kUploadPath, multipart + length(300 * kMiB)), field, 300 * kMiB - field.size(), 200,
         1008},
        {"upload over the limit awaiting 100-continue",
         post(kUploadPath, multipart + "Expect: 100-continue\r\n" + length(200 * kMiB)),
         {},
         0,
         200,
         1008},
        {"upload that is not multipart", post(kUploadPath, "Content-Type: application/pdf\r\n" + length(64 * kMiB)), "%PDF-",
         64 * kMiB - 5, 200, 1009},
        {"multipart stalled after a boundary", post(kUploadPath, multipart + length(100 * kMiB)), field + "\r\n--XyZ",
         100 * kMiB - field.size() - 7, 200, 1009},
        {"multipart part head that never ends", post(kUploadPath, multipart + length(100 * kMiB)),
         "--XyZ\r\nContent-Disposition: form-data; name=\"pdffile\"; filename=\"", 100 * kMiB - 64, 200, 1009},
        {"Content-Length not a number", post(kLoginPath, form + "Content-Length: 12abc\r\n"), {}, 0, 400, 1012},
        {"two Content-Lengths that differ", post(kLoginPath, form + length(10) + length(20)), {}, 0, 400, 1012},
        {"head of 1 MiB", post(kLoginPath, form + "X-Pad: " + QByteArray(kMiB, 'p') + "\r\n"), {}, 0, 400, 1012},
    };

    const qint64 peakBefore = server_.peakMemoryKiB();
    ASSERT_GT(peakBefore, 0) << "no VmHWM for the server";
    qint64 slowestMs = 0;
    for (const Hostile& request : table) {
        SCOPED_TRACE(request.name);
        RawConnection connection(server_.port());
        ASSERT_TRUE(connection.connected());
        QElapsedTimer timer;
        timer.start();
        const qint64 sent = connection.sendUntilAnswered(request.head + request.bodyStart, request.fillerBytes);
        const Reply reply = connection.readReply(kReplyWait);
        slowestMs = std::max(slowestMs, timer.elapsed());

        EXPECT_EQ(reply.httpStatus, request.httpStatus) << reply.body.toStdString();
        expectJsonReply(reply);
        EXPECT_EQ(reply.errorCode(), request.errorCode) << reply.body.toStdString();
        EXPECT_FALSE(reply.errorMsg().isEmpty());
        EXPECT_EQ(reply.header("Connection"), QByteArrayLiteral("close"));
        // Answered at once: far from all of the body was taken in.
        EXPECT_LT(sent, request.head.size() + request.bodyStart.size() + request.fillerBytes / 2 + 8 * kMiB) << "sent " << sent;
        EXPECT_TRUE(connection.closedWithin(kReplyWait));
        EXPECT_LT(server_.peakMemoryKiB() - peakBefore, kPeakGrowthBoundKiB);
    }
    const qint64 peak = server_.peakMemoryKiB();
    std::printf("[ figures  ] hostile table: server peak memory %lld KiB (%lld KiB before), slowest reply %lld ms\n",
                static_cast<long long>(peak), static_cast<long long>(peakBefore), static_cast<long long>(slowestMs));
    RecordProperty("peak_memory_kib", std::to_string(peak));
    RecordProperty("slowest_reply_ms", std::to_string(slowestMs));

    // The server still serves, and the refused uploads left nothing behind.
    ServerClient client(server_.baseUrl());
    expectSuccess(client.signIn(kDemoWorker, kDemoPassword));
    const QDir uploads(dir_.filePath(QStringLiteral("uploads")));
    EXPECT_TRUE(uploads.entryList({QStringLiteral(".incoming-*")}, QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
} // namespace servertest
