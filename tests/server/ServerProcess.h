#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace servertest {

// The real workshop-server executable, started on 127.0.0.1 with a free port and a data folder.
class ServerProcess {
public:
    ServerProcess() = default;
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts the server with --port 0 --data <dataDir> and the extra arguments, and reads the port
    // from its first line on stdout. Returns false (with the reason in failure()) when it does
    // not come up.
    bool start(const QString& dataDir, const QStringList& extraArguments = {});
    // Sends the signal (SIGTERM by default) and waits for the process to end; returns whether it
    // ended by itself with exit code 0.
    bool stop(int signal = 15);

    bool running() const { return process_.state() != QProcess::NotRunning; }
    quint16 port() const { return port_; }
    QString baseUrl() const;
    // Everything the server wrote to stderr so far.
    QString log();
    const QString& failure() const { return failure_; }

    // Runs the executable with the given arguments to its end: (exit code, stdout + stderr).
    static std::pair<int, QString> runToEnd(const QStringList& arguments);

private:
    QProcess process_;
    quint16 port_ = 0;
    QString failure_;
    QString log_;
};

} // namespace servertest
