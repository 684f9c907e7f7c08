#pragma once

#include <memory>

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

#include "support/TestEnvironment.h"

namespace apptest {

// The stand-in workshop server as a child process on 127.0.0.1 and a free port, seeded with the
// demo workshop in a temporary folder. Available when the build has the server
// (WS_SERVER_EXECUTABLE); otherwise start() fails.
class WorkshopServerProcess {
public:
    // The demo worker seeded by the server's --demo option.
    static inline const QString kDemoWorker = QStringLiteral("8001");
    static inline const QString kDemoPassword = QStringLiteral("123456");
    static inline const QString kDemoRealname = QStringLiteral("张伟");

    ~WorkshopServerProcess() { stop(); }

    // Starts the server and waits for its "listening on 127.0.0.1:PORT" line.
    bool start()
    {
#ifdef WS_SERVER_EXECUTABLE
        dataDir_ = std::make_unique<QTemporaryDir>();
        process_ = std::make_unique<QProcess>();
        process_->setProcessChannelMode(QProcess::SeparateChannels);
        process_->start(QStringLiteral(WS_SERVER_EXECUTABLE), {QStringLiteral("--port"), QStringLiteral("0"),
                                                              QStringLiteral("--data"), dataDir_->path(),
                                                              QStringLiteral("--demo")});
        if (!process_->waitForStarted(10000))
            return false;
        testenv::waitUntil([this] { return process_->canReadLine() || process_->state() == QProcess::NotRunning; },
                           std::chrono::seconds(20));
        static const QRegularExpression listening(QStringLiteral("^listening on (127\\.0\\.0\\.1:\\d+)$"));
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(process_->readLine()).trimmed());
        if (match.hasMatch())
            hostAndPort_ = match.captured(1);
        return !hostAndPort_.isEmpty();
#else
        return false;
#endif
    }

    void stop()
    {
        if (process_) {
            process_->terminate();
            if (!process_->waitForFinished(10000))
                process_->kill();
            process_->waitForFinished(5000);
        }
        process_.reset();
        dataDir_.reset();
    }

    // "127.0.0.1:PORT", as a worker would type it.
    QString hostAndPort() const { return hostAndPort_; }
    QString baseUrl() const { return QStringLiteral("http://") + hostAndPort_; }

private:
    std::unique_ptr<QTemporaryDir> dataDir_;
    std::unique_ptr<QProcess> process_;
    QString hostAndPort_;
};

} // namespace apptest
