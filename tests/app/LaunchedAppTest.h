#pragma once

// The app launched against its own stand-in workshop server on 127.0.0.1: a fresh demo workshop,
// the server address in the user defaults, a network that is always there unless the test says
// otherwise, and the window with the app delegate. Nobody is signed in at the start.

#include <gtest/gtest.h>

#include <memory>

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "Account/LoginViewController.h"
#include "Account/UserDatas.h"
#include "App/AppDelegate.h"
#include "Base/VdNavigationController.h"
#include "Network/NetworkModel.h"
#include "Network/ServerBaseURL.h"
#include "Other/Category/NexRuntimeFont.h"
#include "platform/core/UserDefaults.h"
#include "platform/net/HttpSession.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Button.h"
#include "platform/ui/EmptyDataView.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "support/FakeReachabilitySource.h"
#include "support/ServerProcess.h"
#include "support/TestEnvironment.h"

namespace apptest {

// Pulls the table down beyond its refresh header and lets go, as the worker's finger does.
inline void pullDown(plat::TableView* table)
{
    table->userDragBegan();
    table->userScrolledTo(QPointF(0, -plat::RefreshHeader::kHeight - 20));
    table->userDragEnded();
    table->userScrollEnded();
}

// The text of the table's placeholder; empty while none shows.
inline QString placeholderText(const plat::TableView* table)
{
    return table->emptyDataView() ? table->emptyDataView()->descriptionText() : QString();
}

class LaunchedAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifndef WS_SERVER_EXECUTABLE
        GTEST_SKIP() << "workshop-server is not part of this build";
#else
        server_ = std::make_unique<testenv::ServerProcess>(QStringLiteral(WS_SERVER_EXECUTABLE));
        ASSERT_TRUE(dataDir_.isValid());
        ASSERT_TRUE(server_->start(dataDir_.path(), {QStringLiteral("--demo")})) << server_->failure().toStdString();
#endif
        app::NexRuntimeFont::load();
        forget();
        auto source = testenv::FakeReachabilitySource::alwaysReachable();
        reachability_ = source.get();
        plat::Reachability::shared().setSource(std::move(source));
        app::NetworkModel::sharedNetworkModel().setHttpsession(app::NetworkModel::makeHttpSession());
        plat::UserDefaults::standard().setObject(server_->baseUrl(), QStringLiteral("ipaddress"));
        window_ = std::make_unique<plat::Window>();
        delegate_ = std::make_unique<app::AppDelegate>();
        delegate_->setWindow(window_.get());
        ASSERT_TRUE(delegate_->didFinishLaunchingWithOptions());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    void TearDown() override
    {
        delegate_.reset();
        window_.reset();
        testenv::drainMainQueue();
        plat::Reachability::shared().stopMonitoring();
        plat::Reachability::shared().setSource(nullptr);
        app::NetworkModel::sharedNetworkModel().setHttpsession(nullptr);
        app::NetworkModel::sharedNetworkModel().setNetworkStats(app::NetworkModel::NotDetermined);
        plat::ProgressOverlay::dismiss();
        forget();
        if (server_ && server_->running())
            server_->stop();
    }

    static void forget()
    {
        QFile::remove(app::UserDatas::archivePath());
        app::UserDatas::unloadShared();
        plat::UserDefaults::standard().removeObjectForKey(QStringLiteral("ipaddress"));
        app::setServerBaseURL(QString());
    }

    // The navigation controller of the signed-in state, or null.
    app::VdNavigationController* nav() const
    {
        return qobject_cast<app::VdNavigationController*>(window_->rootViewController());
    }

    // Signs in on the sign-in screen as the demo worker; true once the signed-in root is up.
    bool signInAsDemoWorker() const
    {
        auto* login = qobject_cast<app::LoginViewController*>(window_->rootViewController());
        if (!login)
            return false;
        QTest::keyClicks(login->username()->lineEdit(), testenv::kDemoWorker);
        QTest::keyClicks(login->password()->lineEdit(), testenv::kDemoPassword);
        tap(login->nextbtn());
        return testenv::waitUntil([&] { return nav() != nullptr; }, std::chrono::seconds(15));
    }

    // Brings the stopped server back on the same data (on a new port) and points the app at it.
    bool restartServer()
    {
        if (!server_->start(dataDir_.path(), {QStringLiteral("--demo")}))
            return false;
        app::setServerBaseURL(server_->baseUrl());
        return true;
    }

    // The server's "responseData" for a form POST, asked directly; nothing when it failed.
    std::optional<QJsonValue> ask(const QString& path, const plat::HttpFields& fields) const
    {
        plat::HttpSession session;
        std::optional<QJsonValue> data;
        bool done = false;
        session.postForm(QUrl(app::serverBaseURL() + path), fields, [&](const plat::HttpResult& r) {
            const QJsonObject reply = r.json.value_or(QJsonValue()).toObject();
            if (r.ok() && reply.value(QStringLiteral("errorCode")).toInt(-1) == 0)
                data = reply.value(QStringLiteral("responseData"));
            done = true;
        });
        EXPECT_TRUE(testenv::waitUntil([&] { return done; }, std::chrono::seconds(15)));
        return data;
    }

    static void tap(QWidget* widget)
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    testenv::ScreenProfileScope screen_{QStringLiteral("iphone")};
    QTemporaryDir dataDir_;
    std::unique_ptr<testenv::ServerProcess> server_;
    testenv::FakeReachabilitySource* reachability_ = nullptr;
    std::unique_ptr<plat::Window> window_;
    std::unique_ptr<app::AppDelegate> delegate_;
};

} // namespace apptest
