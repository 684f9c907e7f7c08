/*
 * These tests cover the sign-in screen on its own and the login request it sends. LoginScreen
 * shows a new LoginViewController as a window's root under a phone or tablet screen profile, with
 * no server address set. The layout, button and dialog tests drive that screen directly.
 * LoginRequestTest puts the same screen in front of a ScriptedHttpServer on loopback and queues
 * one JSON reply for each request. It then checks the recorded request, the account and archive
 * that follow, and every kLoginStateChange post. The current and stored address, the account,
 * reachability, the HTTP session, the application proxy and the overlay are global, so they are
 * reset around each test.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QPointer>
#include <QTest>

#include "Account/LoginViewController.h"
#include "Account/SetIPAlert.h"
#include "Account/UserDatas.h"
#include "App/AppDelegate.h"
#include "Network/NetworkModel.h"
#include "Network/ServerBaseURL.h"
#include "Other/Category/NexRuntimeFont.h"
#include "platform/core/NotificationCenter.h"
#include "platform/net/HttpSession.h"
#include "platform/net/Reachability.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Window.h"
#include "support/FakeReachabilitySource.h"
#include "support/ScriptedHttpServer.h"
#include "support/TestEnvironment.h"

namespace {

using app::LoginViewController;

// A 1e-3 tolerance is used because the tablet frames are fractional, for example a box y of
// 342.81859, given to five places.
void expectRect(const QRectF& actual, const QRectF& expected, const char* what)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-3) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-3) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-3) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-3) << what;
}

// Ends every animation under the widget, so it shows its final state.
void settleAnimations(QWidget* root)
{
    // Once the animations are removed, presentation values such as the cover's alpha read their
    // end values at once instead of mid-transition.
    for (plat::View* v : root->findChildren<plat::View*>())
        v->removeAllAnimations();
    testenv::drainMainQueue();
}

// The sign-in screen as the window's root on a screen profile, with no server address yet.
class LoginScreen {
public:
    // screen_ is a member, so the profile is active before this body runs. The font and an empty
    // base URL are also set before the controller builds its view.
    explicit LoginScreen(const QString& profile)
        : screen_(profile)
    {
        app::NexRuntimeFont::load();
        app::setServerBaseURL(QString());
        plat::ProgressOverlay::dismiss();
        controller_ = new LoginViewController();
        // controller_ is a QPointer, so it becomes null rather than dangling once the controller
        // is destroyed.
        window_.reset(testenv::showInWindow(controller_));
        // The result is recorded rather than asserted, since a constructor cannot use ASSERT; each
        // test asserts exposed_ itself.
        exposed_ = QTest::qWaitForWindowExposed(window_.get());
    }
    ~LoginScreen()
    {
        // The window goes first and queued deletions are drained, so the next LoginScreen starts
        // without the previous widgets.
        window_.reset();
        testenv::drainMainQueue();
    }

    template <typename T = plat::View>
    T* part(const char* name) const
    {
        // Looks a part up by object name among the descendants of the controller's view. The
        // result is null when the name or the type does not match, which is why callers assert on
        // it.
        return controller_->view()->findChild<T*>(QString::fromLatin1(name));
    }
    void tap(plat::Button* button) const { QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center()); }

    testenv::ScreenProfileScope screen_;
    std::unique_ptr<plat::Window> window_;
    QPointer<LoginViewController> controller_;
    bool exposed_ = false;
};

// Expected frames in points. username, password and separator are relative to the input box, the
// others to the view. padding is the fields' text inset.
struct LayoutCase {
    const char* profile;
    QRectF logo, box, username, password, separator, nextbtn, server;
    qreal padding;
};

TEST(LoginViewController, LayoutOnPhoneAndTablet)
{
    // Phone trace at 375×667: logo x = (375−230)/2 = 72.5 and box x = (375−280)/2 = 47.5. Box y =
    // 150+40+40 = 230 and button y = 230+90+15 = 335. The separator's y of 44.75 = 45−0.25 centres
    // the 0.5-high line on the seam. Tablet: logo x = (768−471.04)/2 = 148.48 and box x =
    // (768−330)/2 = 219. Box y = 220+2·61.40930 = 342.81859 and button y = 342.81859+100+23.02849
    // = 465.84708. Padding = 768·10/375 = 20.48.
    const std::vector<LayoutCase> cases = {
        {"iphone", QRectF(72.5, 150, 230, 40), QRectF(47.5, 230, 280, 90), QRectF(0, 0, 280, 45), QRectF(0, 45, 280, 45),
         QRectF(0, 44.75, 280, 0.5), QRectF(47.5, 335, 280, 45), QRectF(20, 20, 40, 40), 10},
        // 768×1024: logo 768·230/375 by 1024·40/667, 220 from the top; gaps 1024·40/667 and 1024·15/667.
        {"ipad", QRectF(148.48, 220, 471.04, 61.40930), QRectF(219, 342.81859, 330, 100), QRectF(0, 0, 330, 50),
         QRectF(0, 50, 330, 50), QRectF(0, 49.75, 330, 0.5), QRectF(219, 465.84708, 330, 50), QRectF(20, 20, 50, 50), 20.48},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.profile);
        LoginScreen s{QString::fromLatin1(c.profile)};
        ASSERT_TRUE(s.exposed_);
        LoginViewController* vc = s.controller_;
        EXPECT_EQ(vc->view()->backgroundColor().resolved(), QColor(Qt::black));

        auto* logo = s.part<plat::ImageView>("logo");
        ASSERT_NE(logo, nullptr);
        expectRect(logo->frame(), c.logo, "logo");
        EXPECT_FALSE(logo->image().isNull()) << "tarvo";
        EXPECT_EQ(logo->contentMode(), plat::ContentMode::ScaleAspectFit);

        plat::View* box = s.part("inputBox");
        ASSERT_NE(box, nullptr);
        expectRect(box->frame(), c.box, "input box");
        EXPECT_EQ(box->backgroundColor().resolved(), QColor(Qt::white));
        EXPECT_EQ(box->cornerRadius(), 5);
        EXPECT_TRUE(box->clipsToBounds());

        EXPECT_EQ(vc->username()->superview(), box);
        EXPECT_EQ(vc->password()->superview(), box);
        expectRect(vc->username()->frame(), c.username, "username");
        expectRect(vc->password()->frame(), c.password, "password");
        for (plat::TextField* field : {vc->username(), vc->password()}) {
            // The line edit sits on whole pixels, so the inset is rounded: 10 on the phone and
            // 20.48 → 20 on the tablet.
            EXPECT_EQ(field->lineEdit()->geometry().left(), qRound(c.padding)) << "text inset W·10/375";
            EXPECT_EQ(field->textFont(), plat::Font::systemFontOfSize(16));
            EXPECT_EQ(field->lineEdit()->palette().color(QPalette::PlaceholderText), QColor(180, 180, 180));
        }
        EXPECT_EQ(vc->username()->placeholder(), QStringLiteral("请输入工号"));
        EXPECT_EQ(vc->password()->placeholder(), QStringLiteral("请输入密码"));
        EXPECT_FALSE(vc->username()->isSecureTextEntry());
        EXPECT_TRUE(vc->password()->isSecureTextEntry());

        plat::View* separator = s.part("separator");
        ASSERT_NE(separator, nullptr);
        expectRect(separator->frame(), c.separator, "separator");
        EXPECT_EQ(separator->backgroundColor().resolved(), QColor(234, 234, 234));

        ASSERT_NE(vc->nextbtn(), nullptr);
        expectRect(vc->nextbtn()->frame(), c.nextbtn, "sign-in button");
        EXPECT_EQ(vc->nextbtn()->currentTitle(), QStringLiteral("登  录"));
        EXPECT_EQ(vc->nextbtn()->titleFont(), plat::Font::systemFontOfSize(16));

        auto* server = s.part<plat::Button>("serverButton");
        ASSERT_NE(server, nullptr);
        expectRect(server->frame(), c.server, "server button");
        EXPECT_FALSE(server->backgroundImageForState(plat::ControlState::Normal).isNull()) << "banzi";

        testenv::saveScreenshot(s.window_.get(), QStringLiteral("login-%1").arg(QString::fromLatin1(c.profile)));
    }
}

TEST(LoginViewController, TheSignInButtonFollowsBothTexts)
{
    LoginScreen s{QStringLiteral("iphone")};
    ASSERT_TRUE(s.exposed_);
    LoginViewController* vc = s.controller_;
    plat::Button* next = vc->nextbtn();
    // Enabled means this red background; disabled means the same grey as the separator.
    const QColor red(222, 0, 43);
    const QColor grey(234, 234, 234);
    EXPECT_FALSE(next->isEnabled()) << "opens disabled";
    EXPECT_EQ(next->backgroundColor().resolved(), grey);

    QLineEdit* user = vc->username()->lineEdit();
    QLineEdit* pass = vc->password()->lineEdit();
    struct Step {
        const char* what;
        std::function<void()> act;
        bool enabled;
    };
    // The steps act on one screen in order, so each expectation holds for the text left by every
    // step before it. "password cleared" removes the single "p" typed earlier. The setText steps
    // show that changes made in code update the button too. The last step expects that a lone
    // space counts as a work number.
    const std::vector<Step> steps = {
        {"work number only", [&] { QTest::keyClicks(user, QStringLiteral("W")); }, false},
        {"both", [&] { QTest::keyClicks(pass, QStringLiteral("p")); }, true},
        {"more of both", [&] { QTest::keyClicks(user, QStringLiteral("0042")); }, true},
        {"password cleared", [&] { QTest::keyClick(pass, Qt::Key_Backspace); }, false},
        {"password again", [&] { QTest::keyClicks(pass, QStringLiteral("x")); }, true},
        {"work number cleared", [&] { vc->username()->setText(QString()); }, false},
        {"password only", [&] { vc->password()->setText(QStringLiteral("secret")); }, false},
        {"both set", [&] { vc->username()->setText(QStringLiteral(" ")); }, true},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(next->isEnabled(), step.enabled) << step.what;
        EXPECT_EQ(next->backgroundColor().resolved(), step.enabled ? red : grey) << step.what;
    }
}

TEST(LoginViewController, ADisabledButtonDoesNotSignIn)
{
    LoginScreen s{QStringLiteral("iphone")};
    ASSERT_TRUE(s.exposed_);
    // Only the work number is filled in, so the button stays disabled and the click must not start
    // a request or show the overlay.
    s.controller_->username()->setText(QStringLiteral("W0042"));
    s.tap(s.controller_->nextbtn());
    EXPECT_FALSE(plat::ProgressOverlay::shared()->isShowing());
}

TEST(LoginViewController, WithoutAServerAddressItAsksForOneAndSendsNothing)
{
    LoginScreen s{QStringLiteral("iphone")};
    ASSERT_TRUE(s.exposed_);
    // Counts kLoginStateChange posts, to show that a refused sign-in announces nothing.
    int loginPosts = 0;
    QObject observer;
    plat::NotificationCenter::defaultCenter().addObserver(&observer, app::kLoginStateChange,
                                                          [&](const plat::Notification&) { ++loginPosts; });
    s.controller_->username()->setText(QStringLiteral("W0042"));
    s.controller_->password()->setText(QStringLiteral("secret"));
    s.tap(s.controller_->nextbtn());
    plat::ProgressOverlay* hud = plat::ProgressOverlay::shared();
    // An Info message, not the busy Status mode, shows the request was refused before anything was
    // sent.
    EXPECT_EQ(hud->mode(), plat::ProgressOverlay::Mode::Info) << "no busy message: no request";
    EXPECT_EQ(hud->text(), QStringLiteral("请先设置服务器地址"));
    // Queued work runs before the post count and the root are checked, so a deferred post or
    // navigation would already show.
    testenv::drainMainQueue();
    EXPECT_EQ(loginPosts, 0);
    EXPECT_EQ(s.window_->rootViewController(), s.controller_.data());
    EXPECT_EQ(s.controller_->username()->text(), QStringLiteral("W0042"));
}

TEST(LoginViewController, TheServerButtonOpensTheServerAddressDialog)
{
    for (const char* profile : {"iphone", "ipad"}) {
        SCOPED_TRACE(profile);
        LoginScreen s{QString::fromLatin1(profile)};
        ASSERT_TRUE(s.exposed_);
        s.tap(s.part<plat::Button>("serverButton"));
        auto* alert = s.window_->findChild<app::SetIPAlert*>();
        ASSERT_NE(alert, nullptr);
        // On both profiles the dialog is added straight to the window, not inside the sign-in
        // view.
        EXPECT_EQ(alert->superview(), s.window_.get());
        EXPECT_TRUE(alert->isVisible());
        EXPECT_TRUE(alert->shureipblock()) << "the server check is wired";
        settleAnimations(s.window_.get());
        // Once animations are settled, the cover behind the dialog stays at half opacity.
        EXPECT_DOUBLE_EQ(alert->coverView()->presentationAlpha(), 0.5);
        // Text is put in the address field only for the screenshot that follows.
        alert->iptextfield()->setText(QStringLiteral("192.168.1.10:8080"));
        testenv::saveScreenshot(s.window_.get(), QStringLiteral("setip-%1").arg(QString::fromLatin1(profile)));
    }
}

QString md5Upper(const QString& text)
{
    // The digest is taken over the UTF-8 bytes and given as upper-case hex; the login form is
    // expected to carry it in exactly this form.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex()).toUpper();
}

// The sign-in screen against a scripted loopback server that records what the app sends.
class LoginRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server listens first so its port is known to the tests; the screen is built only
        // after the network state below is reset.
        ASSERT_TRUE(server_.listen());
        forgetAccount();
        app::forgetStoredServerAddress();
        plat::Reachability::shared().setSource(testenv::FakeReachabilitySource::alwaysReachable());
        app::NetworkModel::sharedNetworkModel().setNetworkStats(app::NetworkModel::NotDetermined);
        app::NetworkModel::sharedNetworkModel().setHttpsession(app::NetworkModel::makeHttpSession());
        screen_ = std::make_unique<LoginScreen>(QStringLiteral("iphone"));
        ASSERT_TRUE(screen_->exposed_);
        loginPosts_ = std::make_unique<QObject>();
        plat::NotificationCenter::defaultCenter().addObserver(
            loginPosts_.get(), app::kLoginStateChange,
            [this](const plat::Notification& n) { posted_.push_back(n.object.toBool()); });
    }

    void TearDown() override
    {
        loginPosts_.reset();
        screen_.reset();
        // The proxy is application-wide. ATypedSchemeIsKeptBehindTheOneThatIsAdded sets it, so it
        // is cleared here, before later tests send requests.
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        app::NetworkModel::sharedNetworkModel().setHttpsession(nullptr);
        plat::Reachability::shared().setSource(nullptr);
        plat::ProgressOverlay::dismiss();
        app::forgetStoredServerAddress();
        app::setServerBaseURL(QString());
        forgetAccount();
    }

    static void forgetAccount()
    {
        QFile::remove(app::UserDatas::archivePath());
        app::UserDatas::unloadShared();
    }

    LoginViewController* login() const { return screen_->controller_; }

    void signIn(const QString& workNumber, const QString& password)
    {
        // setText puts leading spaces and non-Latin text into the fields exactly, which typed key
        // clicks might not.
        login()->username()->setText(workNumber);
        login()->password()->setText(password);
        screen_->tap(login()->nextbtn());
    }

    void checkServer(const QString& address, const QString& workNumber, const QString& password)
    {
        screen_->tap(screen_->part<plat::Button>("serverButton"));
        auto* alert = screen_->window_->findChild<app::SetIPAlert*>();
        ASSERT_NE(alert, nullptr);
        alert->iptextfield()->setText(address);
        alert->usernamefield()->setText(workNumber);
        alert->paswordfield()->setText(password);
        QTest::mouseClick(alert->findChild<plat::Button*>(QStringLiteral("confirm")), Qt::LeftButton);
    }

    // Waits for the request and for the client to have dealt with the reply.
    const testenv::RecordedRequest* awaitRequest()
    {
        // Only the first wait decides the result. The overlay leaving Status mode means the reply
        // has been handled, and draining runs the work it queued. Callers clear the recorded
        // requests first, so the first one is this attempt's.
        if (!testenv::waitUntil([&] { return !server_.requests().isEmpty(); }))
            return nullptr;
        testenv::waitUntil([] { return plat::ProgressOverlay::shared()->mode() != plat::ProgressOverlay::Mode::Status; });
        testenv::drainMainQueue();
        return &server_.requests().first();
    }

    testenv::ScriptedHttpServer server_;
    std::unique_ptr<LoginScreen> screen_;
    std::unique_ptr<QObject> loginPosts_; // the observer of the sign-in posts
    std::vector<bool> posted_;
};

// Both paths are checked, the sign-in button and the dialog's check. Each reply carries errorCode
// 1, so no account is created and no post is expected.
TEST_F(LoginRequestTest, TheFormCarriesTheWorkNumberAsTypedAndOnlyTheUpperCaseDigestOfThePassword)
{
    const QString workNumber = QStringLiteral(" 工号W1 ");
    const QString password = QStringLiteral("pa ss&密码");
    for (const bool throughTheDialog : {false, true}) {
        SCOPED_TRACE(throughTheDialog ? "server check" : "sign-in");
        server_.clearRequests();
        server_.enqueue(testenv::ScriptedReply::json(R"({"errorCode":1,"errorMsg":"工号或密码错误"})"));
        if (throughTheDialog) {
            checkServer(QStringLiteral("127.0.0.1:%1").arg(server_.port()), workNumber, password);
        } else {
            // Direct sign-in needs a current base URL, or it is refused locally as in
            // WithoutAServerAddressItAsksForOneAndSendsNothing.
            app::setServerBaseURL(server_.baseUrl());
            signIn(workNumber, password);
        }
        const testenv::RecordedRequest* request = awaitRequest();
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->method, QByteArray("POST"));
        EXPECT_EQ(request->path, app::kLoginPath.toUtf8());
        // Fields must arrive in this order. The work number keeps its spaces and non-Latin
        // characters, and the password appears only as md5Upper.
        const QList<std::pair<QString, QString>> expected = {{QStringLiteral("username"), workNumber},
                                                             {QStringLiteral("password"), md5Upper(password)}};
        EXPECT_EQ(request->formFields(), expected);
        // The password's parts must not appear in the body in any form a form encoder could
        // produce: raw, space as '+', space as %20, or the non-Latin part percent-encoded.
        for (const QByteArray& clear :
             {QByteArray("pa ss"), QByteArray("pa+ss"), QByteArray("pa%20ss"), QUrl::toPercentEncoding(QStringLiteral("密码"))})
            EXPECT_FALSE(request->body.contains(clear)) << clear.constData();
        EXPECT_TRUE(posted_.empty());
    }
}

TEST_F(LoginRequestTest, ASuccessfulReplySignsInWhateverItsAccountPart)
{
    struct Case {
        const char* reply;
        std::optional<QString> userid, username, realname;
    };
    // A reply counts as success unless it carries a nonzero errorCode; the second case has none at
    // all. Account fields come only from an object in responseData. Arrays and strings leave them
    // empty, and username is not filled from the typed "W1".
    const std::vector<Case> cases = {
        {R"({"errorCode":0})", std::nullopt, std::nullopt, std::nullopt},
        {R"({"responseData":[1,2]})", std::nullopt, std::nullopt, std::nullopt},
        {R"({"errorCode":0,"responseData":"W1"})", std::nullopt, std::nullopt, std::nullopt},
        {R"({"errorCode":0,"responseData":{"userid":"42","username":"W1","realname":"R","sessionid":"s"}})", QStringLiteral("42"),
         QStringLiteral("W1"), QStringLiteral("R")},
    };
    app::setServerBaseURL(server_.baseUrl());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // Each case starts with no account and no archive, so filled fields or an existing file
        // cannot come from an earlier case.
        forgetAccount();
        posted_.clear();
        server_.clearRequests();
        server_.enqueue(testenv::ScriptedReply::json(c.reply));
        signIn(QStringLiteral("W1"), QStringLiteral("secret"));
        ASSERT_NE(awaitRequest(), nullptr);
        EXPECT_EQ(posted_, std::vector<bool>{true});
        const std::shared_ptr<app::UserDatas> account = app::UserDatas::sharedMemory();
        EXPECT_EQ(account->userid(), c.userid);
        EXPECT_EQ(account->username(), c.username);
        EXPECT_EQ(account->realname(), c.realname);
        EXPECT_TRUE(account->cropImgeAuto());
        EXPECT_TRUE(account->imageBlackAuto());
        EXPECT_TRUE(QFile::exists(app::UserDatas::archivePath()));
    }
}

TEST_F(LoginRequestTest, ATypedSchemeIsKeptBehindTheOneThatIsAdded)
{
    // Whatever host the address names, the request reaches the scripted server as a proxy, so a
    // check of an address typed with its scheme can succeed.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server_.port()));
    // The reply names only a userid; the test checks that a successful check stores the address
    // but creates no account.
    server_.enqueue(testenv::ScriptedReply::json(R"({"errorCode":0,"responseData":{"userid":"42"}})"));
    checkServer(QStringLiteral("http://10.0.0.5:8080"), QStringLiteral("W1"), QStringLiteral("secret"));
    const testenv::RecordedRequest* request = awaitRequest();
    ASSERT_NE(request, nullptr);
    EXPECT_TRUE(request->path.startsWith("http://http")) << request->path.constData();
    EXPECT_TRUE(request->path.endsWith(app::kLoginPath.toUtf8())) << request->path.constData();
    EXPECT_EQ(app::serverBaseURL(), QStringLiteral("http://http://10.0.0.5:8080"));
    EXPECT_EQ(app::storedServerAddress(), QStringLiteral("http://http://10.0.0.5:8080"));
    EXPECT_TRUE(posted_.empty()) << "a check does not sign in";
    EXPECT_FALSE(app::UserDatas::sharedMemory()->userid().has_value());
}

} // namespace
