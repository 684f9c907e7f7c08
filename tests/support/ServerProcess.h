#pragma once

#include <chrono>
#include <utility>

#include <QProcess>
#include <QString>
#include <QStringList>

namespace testenv {

// The demo worker that the stand-in server's --demo option seeds.
inline const QString kDemoWorker = QStringLiteral("8001");
inline const QString kDemoPassword = QStringLiteral("123456");
inline const QString kDemoRealname = QStringLiteral("张伟");

// The stand-in workshop server as a child process on 127.0.0.1 with a free port and a data folder.
// A suite passes the executable of its build (its WS_SERVER_EXECUTABLE definition).
class ServerProcess {
public:
    explicit ServerProcess(QString executable)
        : executable_(std::move(executable))
    {
    }
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts the server with --port 0 --data <dataDir> and the extra arguments, and reads the port
    // from its first line on stdout ("listening on 127.0.0.1:PORT"). Returns false (with the
    // reason in failure()) when it does not come up.
    bool start(const QString& dataDir, const QStringList& extraArguments = {});
    // Sends the signal (SIGTERM by default) and waits for the process to end, killing it when it
    // does not; returns whether it ended by itself with exit code 0.
    bool stop(int signal = 15);
    // Sends the signal and returns at once.
    void sendSignal(int signal);
    // Waits for the process to end by itself; returns whether it did, with exit code 0.
    bool waitForExit(std::chrono::milliseconds within);

    bool running() const { return process_.state() != QProcess::NotRunning; }
    // The most memory the running server has held so far (VmHWM), in KiB; -1 when unknown.
    qint64 peakMemoryKiB() const;
    quint16 port() const { return port_; }
    // "127.0.0.1:PORT", as a worker would type it.
    QString hostAndPort() const;
    QString baseUrl() const;
    // Everything the server wrote to stderr so far.
    QString log();
    const QString& failure() const { return failure_; }

    // Runs the executable with the given arguments to its end: (exit code, stdout + stderr).
    static std::pair<int, QString> runToEnd(const QString& executable, const QStringList& arguments);

private:
    QString executable_;
    QProcess process_;
    quint16 port_ = 0;
    QString failure_;
    QString log_;
};

} // namespace testenv
