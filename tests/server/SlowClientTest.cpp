#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include "DemoServerFixture.h"
#include "RawConnection.h"
#include "support/TestEnvironment.h"

namespace servertest {
namespace {

using namespace std::chrono_literals;

// Sends one more byte to each connection every `interval` from a thread of its own, until
// stopped: clients that send their requests a trickle at a time and never finish them.
class Trickle {
public:
    Trickle(std::vector<RawConnection*> connections, std::chrono::milliseconds interval)
        : thread_([this, connections, interval] {
            while (!stop_) {
                for (RawConnection* connection : connections)
                    connection->send("a");
                std::this_thread::sleep_for(interval); // the pace of the trickle itself
            }
        })
    {
    }
    ~Trickle()
    {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

QByteArray loginHead(qint64 bodyLength)
{
    return "POST " + kLoginPath.toUtf8() +
        " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
        QByteArray::number(bodyLength) + "\r\n\r\n";
}

class SlowClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(server_.start(dir_.path(), {QStringLiteral("--demo")})) << server_.failure().toStdString();
    }

    // Opens a connection that has sent the start of a request: half of its head, or all of its
    // head and the start of a body that never ends.
    std::unique_ptr<RawConnection> slowClient(bool inBody)
    {
        auto connection = std::make_unique<RawConnection>(server_.port());
        const QByteArray head = loginHead(4096);
        EXPECT_TRUE(connection->send(inBody ? head + "username=" : head.left(head.size() / 2)));
        return connection;
    }

    QTemporaryDir dir_;
    ServerProcess server_{kServerExecutable};
};

TEST_F(SlowClientTest, EightTricklingClientsAreCutOffAndDoNotDelayANinth)
{
    std::vector<std::unique_ptr<RawConnection>> slow;
    std::vector<RawConnection*> trickling;
    for (int i = 0; i < 8; ++i) {
        slow.push_back(slowClient(i % 2 == 1));
        trickling.push_back(slow.back().get());
    }
    QElapsedTimer sinceStart;
    sinceStart.start();
    const Trickle trickle(trickling, 200ms);

    const QByteArray body = "username=" + kDemoWorker.toUtf8() + "&password=" + md5Upper(kDemoPassword).toUtf8();
    RawConnection normal(server_.port());
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(normal.send(loginHead(body.size()) + body));
    const Reply reply = normal.readReply(10s);
    const qint64 latencyMs = timer.elapsed();
    expectSuccess(reply);
    EXPECT_LT(latencyMs, 3000);

    // Each trickling client is cut off, its head or its body too slow.
    for (std::size_t i = 0; i < slow.size(); ++i) {
        SCOPED_TRACE(i % 2 ? "body trickle" : "head trickle");
        EXPECT_TRUE(slow[i]->closedWithin(6s));
    }
    const qint64 allCutMs = sinceStart.elapsed();
    EXPECT_LT(allCutMs, 6000);
    const qint64 peak = server_.peakMemoryKiB();
    std::printf("[ figures  ] 8 trickling + 1 normal client: normal reply in %lld ms, all 8 cut off after %lld ms, "
                "server peak memory %lld KiB\n",
                static_cast<long long>(latencyMs), static_cast<long long>(allCutMs), static_cast<long long>(peak));
    RecordProperty("normal_reply_ms", std::to_string(latencyMs));
    RecordProperty("all_cut_off_ms", std::to_string(allCutMs));
    RecordProperty("peak_memory_kib", std::to_string(peak));
}

TEST_F(SlowClientTest, TermWithAClientTricklingStopsAcceptingAndExitsWithinAFewSeconds)
{
    const std::unique_ptr<RawConnection> slow = slowClient(true);
    const Trickle trickle({slow.get()}, 100ms);
    // Connections are accepted in turn: one made later and answered shows this one was taken in.
    expectSuccess(ServerClient(server_.baseUrl()).signIn(kDemoWorker, kDemoPassword));

    QElapsedTimer timer;
    timer.start();
    server_.sendSignal(SIGTERM);
    // New connections are refused while the request in flight still has its grace.
    EXPECT_TRUE(testenv::waitUntil([&] { return connectionRefused(server_.port()); }, 5s));
    EXPECT_TRUE(server_.waitForExit(10s)) << server_.log().toStdString();
    const qint64 exitMs = timer.elapsed();
    EXPECT_LT(exitMs, 5000);
    EXPECT_TRUE(slow->closedWithin(1s));
    std::printf("[ figures  ] SIGTERM with a client trickling: exited after %lld ms\n", static_cast<long long>(exitMs));
    RecordProperty("exit_ms", std::to_string(exitMs));
}

TEST_F(SlowClientTest, RequestInFlightAtTermIsServedWithinTheGrace)
{
    const QByteArray body = "username=" + kDemoWorker.toUtf8() + "&password=" + md5Upper(kDemoPassword).toUtf8();
    RawConnection connection(server_.port());
    ASSERT_TRUE(connection.send(loginHead(body.size()) + body.left(10)));
    // Connections are accepted in turn: one made later and answered shows this one was taken in.
    expectSuccess(ServerClient(server_.baseUrl()).signIn(kDemoWorker, kDemoPassword));

    server_.sendSignal(SIGTERM);
    ASSERT_TRUE(testenv::waitUntil([&] { return connectionRefused(server_.port()); }, 5s));
    ASSERT_TRUE(connection.send(body.mid(10)));
    const Reply reply = connection.readReply(5s);
    expectSuccess(reply);
    EXPECT_EQ(reply.header("Connection"), QByteArrayLiteral("close"));
    EXPECT_TRUE(server_.waitForExit(5s)) << server_.log().toStdString();
}

} // namespace
} // namespace servertest
