#pragma once

#include <memory>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "ServerClient.h"
#include "support/ServerProcess.h"

namespace servertest {

inline const QString kLoginPath = QStringLiteral("/4s/login_in4mob.json");
inline const QString kOrderListPath = QStringLiteral("/4s/workorder/public/workorderlist.json");
inline const QString kOrderFilesPath = QStringLiteral("/4s/workorder/public/getWorkOrderFiles.json");
inline const QString kTemplatesPath = QStringLiteral("/4s/workorder/public/alltemplate.json");
inline const QString kUploadPath = QStringLiteral("/4s/workorder/public/uploadfile.json");

using testenv::kDemoPassword;
using testenv::kDemoWorker;
using testenv::ServerProcess;

// The server of this build.
inline const QString kServerExecutable = QStringLiteral(WS_SERVER_EXECUTABLE);

// One demo server per test suite, on a fresh data folder, with an upload limit of 1 MiB.
class DemoServerTest : public ::testing::Test {
protected:
    static constexpr qint64 kUploadLimit = 1024 * 1024;

    static void SetUpTestSuite()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        server_ = std::make_unique<ServerProcess>(kServerExecutable);
        started_ = dir_->isValid() &&
            server_->start(dir_->path(), {QStringLiteral("--demo"), QStringLiteral("--max-upload-mb"), QStringLiteral("1")});
        client_ = std::make_unique<ServerClient>(server_->baseUrl());
    }

    static void TearDownTestSuite()
    {
        client_.reset();
        if (server_)
            server_->stop();
        server_.reset();
        dir_.reset();
    }

    void SetUp() override { ASSERT_TRUE(started_) << server_->failure().toStdString(); }

public:
    static ServerClient& client() { return *client_; }
    static ServerProcess& server() { return *server_; }
    static QString dataDir() { return dir_->path(); }

    // The id the server gives the demo worker 8001.
    static QString demoUserId()
    {
        const Reply reply = client().signIn(kDemoWorker, kDemoPassword);
        return QString::number(reply.data().toObject().value(QStringLiteral("userid")).toInteger());
    }

    // Every order the list holds under the given filters, read with the largest page.
    static QList<QJsonObject> orders(const Fields& filters = {})
    {
        const Reply reply = client().postForm(kOrderListPath,
                                              Fields{{QStringLiteral("pageSize"), QStringLiteral("100")}} + filters);
        QList<QJsonObject> rows;
        for (const QJsonValue& row : reply.data().toObject().value(QStringLiteral("results")).toArray())
            rows.append(row.toObject());
        return rows;
    }

private:
    static inline std::unique_ptr<QTemporaryDir> dir_;
    static inline std::unique_ptr<ServerProcess> server_;
    static inline std::unique_ptr<ServerClient> client_;
    static inline bool started_ = false;
};

// Every reply of the server is JSON in UTF-8.
inline void expectJsonReply(const Reply& reply)
{
    EXPECT_EQ(reply.contentType, QByteArrayLiteral("application/json; charset=utf-8"));
    EXPECT_TRUE(reply.envelope.has_value()) << reply.body.toStdString();
}

// An API error: HTTP 200, a non-zero code, a message for the worker and no data.
inline void expectApiError(const Reply& reply)
{
    expectJsonReply(reply);
    EXPECT_EQ(reply.httpStatus, 200);
    EXPECT_GT(reply.errorCode(), 0) << reply.body.toStdString();
    EXPECT_FALSE(reply.errorMsg().isEmpty());
    EXPECT_TRUE(reply.data().isNull());
}

// A success: HTTP 200 and errorCode 0.
inline void expectSuccess(const Reply& reply)
{
    expectJsonReply(reply);
    EXPECT_EQ(reply.httpStatus, 200);
    EXPECT_EQ(reply.errorCode(), 0) << reply.body.toStdString();
}

} // namespace servertest
