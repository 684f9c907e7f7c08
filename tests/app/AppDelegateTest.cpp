/*
 * Tests AppDelegate's launch and how it swaps the window's root when the login state changes.
 * SetUp removes the archived account, forgets the stored server address and clears the base URL,
 * so every launch starts from nothing; TearDown destroys the delegate, then the window, then
 * drains the main queue so deferred deletions finish before the next case. launch builds a window
 * and a delegate and runs didFinishLaunchingWithOptions; archive saves a login reply and unloads
 * the shared UserDatas so the launch must read it back from disk. post sends kLoginStateChange
 * with the new signed-in state.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include "Account/LoginViewController.h"
#include "Account/UserDatas.h"
#include "App/AppDelegate.h"
#include "Base/VdNavigationController.h"
#include "Network/ServerBaseURL.h"
#include "Order/OrderListViewController.h"
#include "Tools/HlUDIDTools.h"
#include "platform/core/Paths.h"
#include "platform/system/CrashReporter.h"
#include "platform/ui/KeyboardManager.h"
#include "support/TestEnvironment.h"

namespace {

using app::AppDelegate;
using app::UserDatas;

class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(UserDatas::archivePath());
        UserDatas::unloadShared();
        app::forgetStoredServerAddress();
        app::setServerBaseURL(QString());
    }
    void TearDown() override
    {
        // The delegate is given the window by raw pointer, so it goes first.
        delegate.reset();
        window.reset();
        testenv::drainMainQueue();
        QFile::remove(UserDatas::archivePath());
        UserDatas::unloadShared();
    }
    void launch()
    {
        window = std::make_unique<plat::Window>();
        delegate = std::make_unique<AppDelegate>();
        delegate->setWindow(window.get());
        ASSERT_TRUE(delegate->didFinishLaunchingWithOptions());
    }
    static void archive(const char* replyJson)
    {
        // The reply is parsed as JSON and saved as a login, which writes the archive read at
        // launch.
        UserDatas::sharedMemory()->saveLogin(QJsonDocument::fromJson(replyJson).object());
        UserDatas::unloadShared();
    }
    static void post(bool signedIn) { plat::NotificationCenter::defaultCenter().post(app::kLoginStateChange, signedIn); }
    // The order list inside the navigation controller, or null when the root is something else.
    app::OrderListViewController* orderListRoot() const
    {
        auto* nav = qobject_cast<app::VdNavigationController*>(window->rootViewController());
        // A signed-in root is expected to be a navigation stack holding exactly the order list.
        if (!nav || nav->viewControllers().size() != 1)
            return nullptr;
        return qobject_cast<app::OrderListViewController*>(nav->viewControllers().first());
    }

    std::unique_ptr<plat::Window> window;
    std::unique_ptr<AppDelegate> delegate;
};

// Being signed in depends only on the archive having a "userid" key: an empty id still counts, a
// reply without the key does not.
TEST_F(AppDelegateTest, TheFirstRootFollowsTheArchivedAccount)
{
    struct Case {
        const char* name;
        const char* reply; // null: no archive at all
        bool signedIn;
    };
    const std::vector<Case> cases = {
        {"no archive", nullptr, false},
        {"an archive without a user id", R"({"username":"W1"})", false},
        {"an empty user id", R"({"userid":""})", true},
        {"a user id", R"({"userid":"42"})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A TEST_F runs SetUp once, so each case resets the fixture itself before launching.
        TearDown();
        SetUp();
        if (c.reply)
            archive(c.reply);
        launch();
        // The root is in place when the launch handler returns.
        if (c.signedIn) {
            EXPECT_TRUE(orderListRoot());
            // A signed-in launch leaves the window background fully transparent.
            EXPECT_EQ(window->backgroundColor().resolved().alpha(), 0);
        } else {
            EXPECT_TRUE(qobject_cast<app::LoginViewController*>(window->rootViewController()));
        }
        EXPECT_EQ(plat::Window::keyWindow(), window.get());
        EXPECT_TRUE(window->isVisible());
    }
}

TEST_F(AppDelegateTest, TheStoredServerAddressBecomesTheBaseURL)
{
    // An empty stored address yields an empty base URL, not a default one.
    app::storeServerAddress(QString());
    launch();
    EXPECT_EQ(app::serverBaseURL(), QString());

    TearDown();
    SetUp();
    app::storeServerAddress(QStringLiteral("http://10.0.0.5:8080"));
    launch();
    EXPECT_EQ(app::serverBaseURL(), QStringLiteral("http://10.0.0.5:8080"));
}

// Left on disk: an order folder with one picture, a hidden folder of a deletion in progress, and a
// half-written account archive. After launch the picture is listed under its number and both
// leftovers are gone.
TEST_F(AppDelegateTest, LaunchFinishesWhatAStoppedRunLeftOnDisk)
{
    const QString documents = plat::documentsDirectory();
    const QString order = documents + "/scanimg/A100";
    QDir().mkpath(order);
    QDir().mkpath(documents + "/scanimg/.deleting-00000000000000cc");
    // The picture is written in the form the app itself produces, so the launch treats it as a
    // real one.
    const QByteArray picture = app::HlUDIDTools::compressOriginalImage(QImage(40, 40, QImage::Format_RGB32), 800);
    const QString archiveLeftover = documents + "/.cameraaccount.data.part-0123456789abcdef";
    for (const auto& [path, bytes] : {std::pair{order + "/7_big.png", picture}, std::pair{archiveLeftover, QByteArray("half")}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    launch();
    EXPECT_EQ(app::HlUDIDTools::ImagenameFromGrop("A100"), QStringList{"7"});
    EXPECT_FALSE(QFileInfo::exists(documents + "/scanimg/.deleting-00000000000000cc"));
    EXPECT_FALSE(QFileInfo::exists(archiveLeftover));
    // Removes the pictures so later tests find no order folder.
    app::HlUDIDTools::deleteDocumentImages();
}

// Launch must create the crash folder and configure the shared keyboard manager with these
// settings.
TEST_F(AppDelegateTest, LaunchStartsTheCrashReporterAndTheKeyboardManager)
{
    launch();
    EXPECT_TRUE(QDir(plat::CrashReporter::crashDirectory()).exists());
    const auto& keyboard = plat::KeyboardManager::shared();
    EXPECT_TRUE(keyboard.isEnabled());
    EXPECT_TRUE(keyboard.shouldResignOnTouchOutside());
    EXPECT_TRUE(keyboard.shouldToolbarUsesTextFieldTintColor());
    EXPECT_TRUE(keyboard.isEnableAutoToolbar());
    EXPECT_TRUE(keyboard.shouldShowToolbarPlaceholder());
    EXPECT_DOUBLE_EQ(keyboard.keyboardDistanceFromTextField(), 10);
    ASSERT_TRUE(keyboard.placeholderFont().has_value());
    EXPECT_DOUBLE_EQ(keyboard.placeholderFont()->pointSize, plat::Font::systemFontOfSize(14).pointSize);
}

TEST_F(AppDelegateTest, EveryPostBuildsAFreshRootAndTheOldOneGoesAfterThePostReturns)
{
    launch();
    QPointer<plat::ViewController> signedOutRoot = window->rootViewController();
    ASSERT_TRUE(qobject_cast<app::LoginViewController*>(signedOutRoot.data()));

    // The sign-in screen posts from its own code: it must still exist when the post returns.
    post(true);
    // Replacing the root inside the post must not delete the old one while the posting code may
    // still be running.
    EXPECT_TRUE(signedOutRoot) << "the replaced root lives until control returns to the loop";
    ASSERT_TRUE(orderListRoot());
    QPointer<plat::ViewController> firstSignedIn = window->rootViewController();
    testenv::drainMainQueue();
    EXPECT_FALSE(signedOutRoot) << "and is released then";

    post(true);
    // Posting signed-in again while already signed in still replaces the stack.
    EXPECT_NE(window->rootViewController(), firstSignedIn.data()) << "signing in again gives a fresh stack";
    EXPECT_TRUE(orderListRoot());
    testenv::drainMainQueue();
    EXPECT_FALSE(firstSignedIn);

    // Red is set first so the check below can tell that signing out does not touch the background.
    window->setBackgroundColor(QColor(Qt::red));
    post(false);
    EXPECT_TRUE(qobject_cast<app::LoginViewController*>(window->rootViewController()));
    EXPECT_EQ(window->backgroundColor().resolved(), QColor(Qt::red)) << "signing out leaves the background";
}

// After the delegate is destroyed a post no longer reaches it, so the root stays as it was.
TEST_F(AppDelegateTest, TheSubscriptionEndsWithTheDelegate)
{
    launch();
    plat::ViewController* root = window->rootViewController();
    delegate.reset();
    post(true);
    EXPECT_EQ(window->rootViewController(), root);
}

} // namespace
