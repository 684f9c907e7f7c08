/*
 * Runs a server executable as a child process and controls it through its pipes and signals. start
 * must come first: it launches with --port 0, blocks until stdout yields a first line, and parses
 * the chosen port from it, leaving any reason for failure in failure_. stop and waitForExit report
 * success only for a normal exit with code 0, and log keeps appending stderr to log_ so earlier
 * output survives later reads.
 */
#include "support/ServerProcess.h"

#include <csignal>

#include <sys/prctl.h>

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

namespace testenv {

namespace {
constexpr int kStartTimeoutMs = 20000;
constexpr int kStopTimeoutMs = 10000;
} // namespace

ServerProcess::~ServerProcess()
{
    if (running()) {
        process_.kill();
        process_.waitForFinished(kStopTimeoutMs);
    }
}

bool ServerProcess::start(const QString& dataDir, const QStringList& extraArguments)
{
    process_.setProgram(executable_);
    // A test program that dies (a failed assertion that aborts, a sanitizer report) takes its
    // server with it instead of leaving it running.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process_.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), dataDir} +
                          extraArguments);
    process_.start();
    if (!process_.waitForStarted(kStartTimeoutMs)) {
        failure_ = QStringLiteral("the server did not start: ") + process_.errorString();
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    // The loop ends only once a whole line is buffered; it gives up when the process has exited,
    // the 20 s budget is spent, or nothing arrives within what remains of it, e.g. after 15000 ms
    // waited the next wait is at most 5000 ms.
    while (!process_.canReadLine()) {
        if (process_.state() == QProcess::NotRunning || timer.elapsed() > kStartTimeoutMs ||
            !process_.waitForReadyRead(kStartTimeoutMs - int(timer.elapsed()))) {
            failure_ = QStringLiteral("no port line from the server; its log: ") + log();
            return false;
        }
    }
    const QString line = QString::fromUtf8(process_.readLine()).trimmed();
    const auto match = QRegularExpression(QStringLiteral(R"(^listening on 127\.0\.0\.1:(\d+)$)")).match(line);
    if (!match.hasMatch()) {
        failure_ = QStringLiteral("unexpected first line: ") + line;
        return false;
    }
    port_ = match.captured(1).toUShort();
    // toUShort yields 0 when the digits do not fit 16 bits (e.g. 70000), so that case, like a
    // reported port 0, counts as not started.
    return port_ != 0;
}

bool ServerProcess::stop(int signal)
{
    if (!running())
        return false;
    sendSignal(signal);
    // On timeout the process is killed so it never outlives the test, yet the result stays false
    // because it did not end by itself.
    if (!waitForExit(std::chrono::milliseconds(kStopTimeoutMs))) {
        if (running()) {
            process_.kill();
            process_.waitForFinished(kStopTimeoutMs);
        }
        return false;
    }
    return true;
}

void ServerProcess::sendSignal(int signal)
{
    if (running())
        ::kill(static_cast<pid_t>(process_.processId()), signal);
}

bool ServerProcess::waitForExit(std::chrono::milliseconds within)
{
    if (running() && !process_.waitForFinished(int(within.count())))
        return false;
    // Collects the remaining stderr into log_ while it can still be read after the exit.
    log();
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

qint64 ServerProcess::peakMemoryKiB() const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process_.processId()));
    if (!running() || !status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // A VmHWM line reads like "VmHWM:   12345 kB", so the first word after the label is the
        // KiB count.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

QString ServerProcess::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

QString ServerProcess::baseUrl() const
{
    return QStringLiteral("http://") + hostAndPort();
}

QString ServerProcess::log()
{
    log_ += QString::fromUtf8(process_.readAllStandardError());
    return log_;
}

std::pair<int, QString> ServerProcess::runToEnd(const QString& executable, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(executable, arguments);
    if (!process.waitForFinished(kStartTimeoutMs)) {
        process.kill();
        process.waitForFinished(kStopTimeoutMs);
        return {-1, QStringLiteral("did not end")};
    }
    // After a crash the exit code means nothing, so -1 is reported instead.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, QString::fromUtf8(process.readAll())};
}

} // namespace testenv
