#pragma once

#include <memory>

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include "support/ServerProcess.h"

namespace apptest {

// A fixture whose suite shares one stand-in workshop server of this build, seeded with the demo
// workshop (--demo) in a fresh temporary folder. Without a server in the build (no
// WS_SERVER_EXECUTABLE) its tests are skipped; a server that did not come up fails them. A derived
// SetUp calls this one first and returns when it skipped or failed.
class DemoWorkshopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dataDir_ = std::make_unique<QTemporaryDir>();
        server_ = std::make_unique<testenv::ServerProcess>(executable());
        started_ = dataDir_->isValid() && server_->start(dataDir_->path(), {QStringLiteral("--demo")});
    }

    static void TearDownTestSuite()
    {
        if (server_ && server_->running())
            server_->stop();
        server_.reset();
        dataDir_.reset();
    }

    void SetUp() override
    {
#ifndef WS_SERVER_EXECUTABLE
        GTEST_SKIP() << "workshop-server is not part of this build";
#endif
        ASSERT_TRUE(started_) << "workshop-server did not come up: " << server_->failure().toStdString();
    }

    // Whether the fixture's own SetUp let the test go on.
    bool serverReady() const
    {
        return !IsSkipped() && !HasFatalFailure();
    }

    static inline std::unique_ptr<testenv::ServerProcess> server_;

private:
    // Empty when the build has no server: nothing starts then.
    static QString executable()
    {
#ifdef WS_SERVER_EXECUTABLE
        return QStringLiteral(WS_SERVER_EXECUTABLE);
#else
        return QString();
#endif
    }

    static inline std::unique_ptr<QTemporaryDir> dataDir_;
    static inline bool started_ = false;
};

} // namespace apptest
