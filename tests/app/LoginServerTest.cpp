// The sign-in screen and the server check end to end: the app's screens, client and account
// against the stand-in workshop server over real HTTP on 127.0.0.1.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "Account/LoginViewController.h"
#include "Account/SetIPAlert.h"
#include "Account/UserDatas.h"
#include "App/AppDelegate.h"
#include "Base/VdNavigationController.h"
#include "DemoWorkshopTest.h"
#include "Network/NetworkModel.h"
#include "Network/ServerBaseURL.h"
#include "Order/OrderListViewController.h"
#include "Other/Category/NexRuntimeFont.h"
#include "platform/core/UserDefaults.h"
#include "platform/net/HttpSession.h"
#include "platform/net/Reachability.h"
#include "platform/ui/ProgressOverlay.h"
#include "support/FakeReachabilitySource.h"
#include "support/ScriptedHttpServer.h"
#include "support/TestEnvironment.h"

namespace {

using testenv::kDemoPassword;
using testenv::kDemoRealname;
using testenv::kDemoWorker;
using Mode = plat::ProgressOverlay::Mode;

// Fixture that runs the whole app against the workshop server that the base fixture starts. The
// archived account, the stored and current server address, the reachability source, the HTTP
// session and the overlay are shared global state, so both SetUp and TearDown reset them.
class LoginServerTest : public apptest::DemoWorkshopTest {
protected:
    void SetUp() override
    {
        DemoWorkshopTest::SetUp();
        // When the base fixture reports no server, nothing else is configured and the app is not
        // touched.
        if (!serverReady())
            return;
        app::NexRuntimeFont::load();
        // Each test starts with no archived account and no stored or current server address,
        // whatever an earlier test left behind.
        forgetEverything();
        // With a reachability source that always reports the network as up, the client's
        // connectivity checks do not depend on the host's real network.
        plat::Reachability::shared().setSource(testenv::FakeReachabilitySource::alwaysReachable());
        app::NetworkModel::sharedNetworkModel().setHttpsession(app::NetworkModel::makeHttpSession());
        plat::ProgressOverlay::dismiss();
    }

    void TearDown() override
    {
        // The delegate is given the window's raw pointer in launch, so it is destroyed before the
        // window.
        delegate_.reset();
        window_.reset();
        // Deferred deletions and queued work run here, before the global state below is cleared
        // under them.
        testenv::drainMainQueue();
        plat::Reachability::shared().stopMonitoring();
        plat::Reachability::shared().setSource(nullptr);
        app::NetworkModel::sharedNetworkModel().setHttpsession(nullptr);
        plat::ProgressOverlay::dismiss();
        forgetEverything();
    }

    static void forgetEverything()
    {
        QFile::remove(app::UserDatas::archivePath());
        app::UserDatas::unloadShared();
        app::forgetStoredServerAddress();
        // An empty base URL means no server is set, which is the state the sign-in screen rejects
        // with its info message.
        app::setServerBaseURL(QString());
    }

    // Launches the app with this server address kept from an earlier check (none when empty).
    void launch(const QString& storedAddress)
    {
        if (!storedAddress.isEmpty())
            app::storeServerAddress(storedAddress);
        window_ = std::make_unique<plat::Window>();
        delegate_ = std::make_unique<app::AppDelegate>();
        delegate_->setWindow(window_.get());
        // ASSERT in a void helper only returns from launch. login_ stays null if any step fails.
        ASSERT_TRUE(delegate_->didFinishLaunchingWithOptions());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        // At launch the root must be the sign-in screen; qobject_cast gives null for any other
        // root, and the assert fails.
        login_ = qobject_cast<app::LoginViewController*>(window_->rootViewController());
        ASSERT_TRUE(login_);
    }

    // The click goes to the button's centre in its own coordinates, so it lands inside the button
    // whatever its frame is.
    void tap(plat::Button* button) const { QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center()); }

    void signIn(const QString& workNumber, const QString& password)
    {
        // keyClicks appends to whatever the field holds and fires the same text-change handling as
        // typing.
        QTest::keyClicks(login_->username()->lineEdit(), workNumber);
        QTest::keyClicks(login_->password()->lineEdit(), password);
        tap(login_->nextbtn());
    }

    // Opens the server-address dialog from the screen's button and confirms these texts.
    void checkServer(const QString& address, const QString& workNumber, const QString& password)
    {
        // The button is looked up by object name, so renaming it breaks every check that goes
        // through the dialog.
        tap(login_->view()->findChild<plat::Button*>(QStringLiteral("serverButton")));
        auto* alert = window_->findChild<app::SetIPAlert*>();
        ASSERT_NE(alert, nullptr);
        QTest::keyClicks(alert->iptextfield()->lineEdit(), address);
        QTest::keyClicks(alert->usernamefield()->lineEdit(), workNumber);
        QTest::keyClicks(alert->paswordfield()->lineEdit(), password);
        tap(alert->findChild<plat::Button*>(QStringLiteral("confirm")));
    }

    static bool hudShows(Mode mode, const QString& text)
    {
        plat::ProgressOverlay* hud = plat::ProgressOverlay::shared();
        // Both mode and text must match, so an error overlay that shows a different message does
        // not count.
        return hud->mode() == mode && hud->text() == text;
    }

    app::OrderListViewController* orderListRoot() const
    {
        auto* nav = qobject_cast<app::VdNavigationController*>(window_->rootViewController());
        // A result only when sign-in has replaced the root with a navigation controller holding
        // exactly one controller, with nothing pushed on top of it.
        if (!nav || nav->viewControllers().size() != 1)
            return nullptr;
        return qobject_cast<app::OrderListViewController*>(nav->viewControllers().first());
    }

    static QString storedAddress() { return app::storedServerAddress(); }

    // Declared before window_, so the phone profile is in force before any window exists, and it
    // is restored last.
    testenv::ScreenProfileScope screen_{QStringLiteral("iphone")};
    std::unique_ptr<plat::Window> window_;
    std::unique_ptr<app::AppDelegate> delegate_;
    QPointer<app::LoginViewController> login_;
};

TEST_F(LoginServerTest, TheDemoWorkerSignsInTheAccountIsArchivedAndTheOrderListTakesOver)
{
    launch(server_->baseUrl());
    ASSERT_EQ(app::serverBaseURL(), server_->baseUrl());
    signIn(kDemoWorker, kDemoPassword);
    // If the wait times out, the overlay's text is printed; it usually holds the reason the
    // sign-in stopped.
    ASSERT_TRUE(testenv::waitUntil([&] { return orderListRoot() != nullptr; }, std::chrono::seconds(15)))
        << "HUD: " << plat::ProgressOverlay::shared()->text().toStdString();

    const std::shared_ptr<app::UserDatas> account = app::UserDatas::sharedMemory();
    EXPECT_EQ(account->username(), kDemoWorker);
    EXPECT_EQ(account->realname(), kDemoRealname);
    ASSERT_TRUE(account->userid().has_value());
    EXPECT_FALSE(account->userid()->isEmpty());
    EXPECT_TRUE(account->cropImgeAuto());
    EXPECT_TRUE(account->imageBlackAuto());
    // loadArchived reads the file from disk, so an equal userid shows that the account was written
    // and not only held in memory.
    EXPECT_EQ(app::UserDatas::loadArchived()->userid(), account->userid()) << "archived";

    // The password is kept nowhere: neither as typed nor as its digest.
    const QByteArray digest = QCryptographicHash::hash(kDemoPassword.toUtf8(), QCryptographicHash::Md5).toHex();
    // Both the account archive and the defaults file are searched for the typed password and for
    // its MD5 hex digest.
    for (const QString& path : {app::UserDatas::archivePath(), testenv::defaultsFile()}) {
        // Defaults are flushed before the defaults file is read, so values still pending are
        // included.
        plat::UserDefaults::standard().synchronize();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(bytes.contains(kDemoPassword.toUtf8())) << path.toStdString();
        // toHex yields lowercase, so lowering the file's bytes also catches a digest stored in
        // upper case.
        EXPECT_FALSE(bytes.toLower().contains(digest)) << path.toStdString();
    }
}

TEST_F(LoginServerTest, AWrongPasswordShowsTheServersMessageAndTheScreenStays)
{
    launch(server_->baseUrl());
    signIn(kDemoWorker, QStringLiteral("654321"));
    ASSERT_TRUE(
        testenv::waitUntil([] { return plat::ProgressOverlay::shared()->mode() == Mode::Error; }, std::chrono::seconds(15)));
    EXPECT_EQ(plat::ProgressOverlay::shared()->text(), QStringLiteral("工号或密码错误"));
    // Queued work runs first, so any navigation a failed reply scheduled would already have
    // replaced the root.
    testenv::drainMainQueue();
    EXPECT_EQ(window_->rootViewController(), login_.data());
    EXPECT_EQ(login_->username()->text(), kDemoWorker);
    EXPECT_EQ(login_->password()->text(), QStringLiteral("654321"));
    EXPECT_FALSE(app::UserDatas::sharedMemory()->userid().has_value());
    EXPECT_FALSE(QFile::exists(app::UserDatas::archivePath()));
}

TEST_F(LoginServerTest, TheServerCheckKeepsAnAddressOnlyWhenSigningInThereWorks)
{
    // An address stored before launch; a failed check must leave it as the current and the stored
    // address.
    const QString earlier = QStringLiteral("http://10.0.0.5:8080");
    struct Case {
        const char* name;
        QString address;
        QString password;
        QString message; // the error shown; empty when the check succeeds
    };
    const std::vector<Case> cases = {
        {"wrong password", server_->hostAndPort(), QStringLiteral("654321"), QStringLiteral("工号或密码错误")},
        {"nobody listens", QStringLiteral("127.0.0.1:%1").arg(testenv::ScriptedHttpServer::closedPort()), kDemoPassword,
         QStringLiteral("网络连接异常")},
        {"working address", server_->hostAndPort(), kDemoPassword, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case restarts the fixture from scratch, so one case's address, account or open
        // dialog cannot leak into the next.
        TearDown();
        SetUp();
        launch(earlier);
        checkServer(c.address, kDemoWorker, c.password);
        // An empty message marks the case where the check is expected to succeed.
        if (c.message.isEmpty()) {
            ASSERT_TRUE(testenv::waitUntil([&] { return app::serverBaseURL() != earlier; }, std::chrono::seconds(15)))
                << "HUD: " << plat::ProgressOverlay::shared()->text().toStdString();
            EXPECT_EQ(app::serverBaseURL(), QStringLiteral("http://") + c.address);
            EXPECT_EQ(storedAddress(), QStringLiteral("http://") + c.address);
            // After a success the overlay must go away.
            EXPECT_TRUE(testenv::waitUntil([] { return !plat::ProgressOverlay::shared()->isShowing(); }));
        } else {
            ASSERT_TRUE(testenv::waitUntil([&] { return hudShows(Mode::Error, c.message); }, std::chrono::seconds(15)))
                << "HUD: " << plat::ProgressOverlay::shared()->text().toStdString();
            EXPECT_EQ(app::serverBaseURL(), earlier);
            EXPECT_EQ(storedAddress(), earlier);
        }
        // A check never signs in.
        testenv::drainMainQueue();
        EXPECT_EQ(window_->rootViewController(), login_.data());
        EXPECT_FALSE(app::UserDatas::sharedMemory()->userid().has_value());
        EXPECT_FALSE(QFile::exists(app::UserDatas::archivePath()));
    }
}

TEST_F(LoginServerTest, AfterASuccessfulCheckTheWorkerSignsInThere)
{
    // With no stored address the sign-in button is refused locally, and the overlay check right
    // after the tap needs no wait.
    launch(QString());
    signIn(kDemoWorker, kDemoPassword);
    EXPECT_TRUE(hudShows(Mode::Info, QStringLiteral("请先设置服务器地址")));
    checkServer(server_->hostAndPort(), kDemoWorker, kDemoPassword);
    ASSERT_TRUE(testenv::waitUntil([&] { return app::serverBaseURL() == server_->baseUrl(); }, std::chrono::seconds(15)));
    ASSERT_TRUE(testenv::waitUntil([] { return !plat::ProgressOverlay::shared()->isShowing(); }));
    // The button is tapped again only after the overlay has cleared and queued work has run, so
    // the new base URL is in place.
    testenv::drainMainQueue();
    tap(login_->nextbtn());
    EXPECT_TRUE(testenv::waitUntil([&] { return orderListRoot() != nullptr; }, std::chrono::seconds(15)));
}

} // namespace
