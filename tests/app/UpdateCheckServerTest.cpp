// The update check end to end: the app's client and dialog against the stand-in workshop server
// serving an update manifest over real HTTP on 127.0.0.1.

#include <gtest/gtest.h>

#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include "Account/UserDatas.h"
#include "App/AppDelegate.h"
#include "Base/UpdateAlert.h"
#include "Network/NetworkModel.h"
#include "Network/ServerBaseURL.h"
#include "Network/UpdateManifest.h"
#include "Other/Category/NexRuntimeFont.h"
#include "platform/core/Bundle.h"
#include "platform/core/UserDefaults.h"
#include "platform/net/HttpSession.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "support/FakeReachabilitySource.h"
#include "support/ScriptedHttpServer.h"
#include "support/ServerProcess.h"
#include "support/TestEnvironment.h"

namespace {

using app::NetworkModel;
using app::UpdateAlert;

// The running build number as the check reads it.
qint32 runningBuild()
{
    // Reads the CFBundleVersion bundle value as text and keeps its leading integer, so manifests
    // here are built relative to whatever build runs the tests.
    return app::UpdateManifest::leadingInteger(plat::Bundle::infoValue(QStringLiteral("CFBundleVersion")).toString());
}

// One stand-in server for the suite, serving the manifest file that each test rewrites; the app's
// manifest setting points at it while a test runs.
class UpdateCheckServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Both objects are made before the early return, so TearDownTestSuite and SetUp can use
        // them even when nothing was started.
        dir_ = std::make_unique<QTemporaryDir>();
        server_ = std::make_unique<testenv::ServerProcess>(executable());
        // With no valid directory or no server binary, started_ stays false; SetUp then skips or
        // fails each test.
        if (!dir_->isValid() || executable().isEmpty())
            return;
        // The manifest file exists before the server starts; each test later replaces it through
        // serve.
        writeFile(manifestFile(), "{}");
        started_ = server_->start(dir_->filePath(QStringLiteral("data")), {QStringLiteral("--manifest"), manifestFile()});
    }
    static void TearDownTestSuite()
    {
        if (server_ && server_->running())
            server_->stop();
        server_.reset();
        dir_.reset();
    }

    void SetUp() override
    {
        if (executable().isEmpty())
            GTEST_SKIP() << "workshop-server is not part of this build";
        ASSERT_TRUE(started_) << "workshop-server did not come up: " << server_->failure().toStdString();
        app::NexRuntimeFont::load();
        // The manifest setting is saved here and restored in TearDown, because pointAt overwrites
        // it for the whole process.
        savedURL_ = plat::UserDefaults::standard().objectForKey(app::kUpdateManifestURLKey);
        pointAt(server_->baseUrl() + QStringLiteral("/update/manifest.json"));
        // Each test gets a fresh HTTP session, and TearDown clears it again.
        NetworkModel::sharedNetworkModel().setHttpsession(NetworkModel::makeHttpSession());
    }
    void TearDown() override
    {
        // The delegate is released before the windows, and the main queue is then drained before
        // the session is cleared and the setting restored.
        delegate_.reset();
        window_.reset();
        testenv::drainMainQueue();
        NetworkModel::sharedNetworkModel().setHttpsession(nullptr);
        plat::UserDefaults::standard().setObject(savedURL_, app::kUpdateManifestURLKey);
    }

    static QString manifestFile() { return dir_->filePath(QStringLiteral("manifest.json")); }
    static void writeFile(const QString& path, const QByteArray& text)
    {
        // QSaveFile writes to a temporary file and replaces the target only on commit, so the
        // server never reads a half-written manifest. A failing ASSERT here returns from writeFile
        // only.
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        ASSERT_TRUE(file.commit());
    }
    static void serve(const QByteArray& manifest) { writeFile(manifestFile(), manifest); }
    static void pointAt(const QString& url) { plat::UserDefaults::standard().setObject(url, app::kUpdateManifestURLKey); }

    // A manifest offering a build `ahead` of the running one.
    static QByteArray manifest(int ahead, const QByteArray& forced = "0", bool codeAsText = false)
    {
        // With running build 7, manifest(1) has code 8 and manifest(1, "0", true) has "8". forced
        // is pasted in as raw JSON, so a quoted "1" arrives as a JSON string.
        const QByteArray code = QByteArray::number(runningBuild() + ahead);
        return R"({"debug":{"iosversionCode":)" + (codeAsText ? "\"" + code + "\"" : code) +
            R"(,"iosversionName":"V9.9.9","iosversionNote":"更快；更稳","iosUrl":"https://dl.example.org/app","iosForced":)" +
            forced + "}}";
    }

    void showWindow()
    {
        window_ = std::make_unique<testenv::ShownWindow>(QStringLiteral("iphone"));
        (*window_)->setRootViewController(new plat::ViewController());
    }
    // Before showWindow is called, and in the launch test, this falls back to the delegate's
    // window.
    plat::Window* window() const { return window_ ? window_->get() : delegateWindow_.get(); }
    // Gives the first dialog anywhere under the window, or null when none is shown.
    UpdateAlert* dialog() const { return window()->findChild<UpdateAlert*>(); }

    // Runs the check and waits until its request has ended (its outcome is handled by then).
    void check()
    {
        plat::HttpSession& session = NetworkModel::sharedNetworkModel().httpsession();
        NetworkModel::sharedNetworkModel().checkUpdate();
        // The request must already be in flight when checkUpdate returns, and it must be the only
        // one.
        ASSERT_EQ(session.requestsInFlight(), 1);
        ASSERT_TRUE(testenv::waitUntil([&] { return session.requestsInFlight() == 0; }));
        // Draining after the request ends lets the queued work from handling the reply run before
        // the test inspects the window.
        testenv::drainMainQueue();
    }

    static QString executable()
    {
#ifdef WS_SERVER_EXECUTABLE
        // The server path is fixed at build time; without it every test in the suite is skipped.
        return QStringLiteral(WS_SERVER_EXECUTABLE);
#else
        return QString();
#endif
    }

    static inline std::unique_ptr<QTemporaryDir> dir_;
    static inline std::unique_ptr<testenv::ServerProcess> server_;
    static inline bool started_ = false;
    QVariant savedURL_;
    std::unique_ptr<testenv::ShownWindow> window_;
    std::unique_ptr<plat::Window> delegateWindow_;
    std::unique_ptr<app::AppDelegate> delegate_;
};

TEST_F(UpdateCheckServerTest, ANewerBuildShowsTheDialogForcedOrNot)
{
    struct Case {
        const char* name;
        QByteArray manifest;
        bool forced;
    };
    // The code may be a number or a text, and forced may be 1 or "1"; both forms are read as
    // integers.
    const std::vector<Case> cases = {
        {"next build", manifest(1), false},
        {"far ahead, as a text", manifest(1000, "0", true), false},
        {"forced", manifest(1, "1"), true},
        {"forced, as texts", manifest(2, "\"1\"", true), true},
    };
    // One window serves all the cases; each dialog is deleted and the queue drained, so the next
    // dialog() finds only the new one.
    showWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.manifest);
        check();
        QPointer<UpdateAlert> alert = dialog();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->superview(), window()->rootViewController()->view());
        EXPECT_EQ(alert->versionlab()->text(), QStringLiteral("V9.9.9"));
        QStringList rows;
        for (plat::Label* row : alert->centerview()->findChildren<plat::Label*>(QStringLiteral("noteRow")))
            rows.append(row->text());
        EXPECT_EQ(rows, (QStringList{QStringLiteral("更快"), QStringLiteral("更稳")}));
        EXPECT_EQ(alert->ipaurl(), QStringLiteral("https://dl.example.org/app"));
        EXPECT_EQ(alert->deletebtn()->isHidden(), c.forced);
        EXPECT_EQ(alert->mustlab()->isHidden(), !c.forced);
        delete alert.data();
        testenv::drainMainQueue();
    }
    EXPECT_TRUE(NetworkModel::sharedNetworkModel().httpsession().ignoresLocalCache()) << "it stays so";
}

TEST_F(UpdateCheckServerTest, NoDialogWithoutANewerBuildOrWithABadManifest)
{
    // The running build is not offered even when forced is set. Malformed JSON, a body cut to its
    // first 30 bytes, the wrong top-level shape and non-numeric codes all give no dialog.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"the running build", manifest(0)},
        {"the running build as a text", manifest(0, "1", true)},
        {"an older build", manifest(-1)},
        {"not JSON", "<html><body>update</body></html>"},
        {"JSON cut short", manifest(1).left(30)},
        {"an empty file", ""},
        {"no debug", R"({"release":{"iosversionCode":999999}})"},
        {"debug not an object", R"({"debug":[999999]})"},
        {"version a boolean", R"({"debug":{"iosversionCode":true,"iosForced":1}})"},
        {"version null", R"({"debug":{"iosversionCode":null}})"},
        {"an array", R"([{"debug":{"iosversionCode":999999}}])"},
    };
    showWindow();
    for (const auto& [name, body] : cases) {
        SCOPED_TRACE(name);
        serve(body);
        check();
        EXPECT_EQ(dialog(), nullptr);
    }
}

TEST_F(UpdateCheckServerTest, AServerThatCannotBeReachedShowsNothing)
{
    showWindow();
    serve(manifest(1));
    // One port has nothing listening, and the server answers the other path with 404; neither
    // shows a dialog.
    const std::vector<QString> urls = {
        QStringLiteral("http://127.0.0.1:%1/update/manifest.json").arg(testenv::ScriptedHttpServer::closedPort()),
        server_->baseUrl() + QStringLiteral("/update/elsewhere.json"), // 404
    };
    for (const QString& url : urls) {
        SCOPED_TRACE(url.toStdString());
        pointAt(url);
        check();
        EXPECT_EQ(dialog(), nullptr);
    }
}

TEST_F(UpdateCheckServerTest, LaunchChecksShortlyAfterTheFirstRootIsOnScreen)
{
    // Reachability gets a source that always reports reachable. The saved user data is removed and
    // unloaded, so launch starts at the sign-in screen.
    plat::Reachability::shared().setSource(testenv::FakeReachabilitySource::alwaysReachable());
    QFile::remove(app::UserDatas::archivePath());
    app::UserDatas::unloadShared();
    // A forced offer, which is confirmed below by the warning being visible.
    serve(manifest(1, "1"));

    delegateWindow_ = std::make_unique<plat::Window>();
    delegate_ = std::make_unique<app::AppDelegate>();
    delegate_->setWindow(delegateWindow_.get());
    ASSERT_TRUE(delegate_->didFinishLaunchingWithOptions());
    testenv::drainMainQueue();
    EXPECT_EQ(NetworkModel::sharedNetworkModel().httpsession().requestsInFlight(), 0) << "not asked yet: it waits";
    EXPECT_EQ(dialog(), nullptr);
    // The check starts later on its own, so the test waits for the dialog to appear.
    ASSERT_TRUE(testenv::waitUntil([&] { return dialog() != nullptr; }));
    EXPECT_EQ(dialog()->superview(), delegateWindow_->rootViewController()->view()) << "over the sign-in screen";
    EXPECT_FALSE(dialog()->mustlab()->isHidden());

    delegate_.reset();
    delegateWindow_.reset();
    testenv::drainMainQueue();
    // Monitoring is stopped and the fake source removed, so later tests see the default
    // reachability.
    plat::Reachability::shared().stopMonitoring();
    plat::Reachability::shared().setSource(nullptr);
}

TEST(UpdateCheckRequest, IsAPlainGetOfTheManifestWithTheAppHeaders)
{
    testenv::ScriptedHttpServer server;
    ASSERT_TRUE(server.listen());
    // The reply is JSON served as text/plain; this test only inspects the request.
    testenv::ScriptedReply reply = testenv::ScriptedReply::json(R"({"debug":{"iosversionCode":"1"}})");
    reply.contentType = "text/plain";
    server.setDefaultReply(reply);
    plat::UserDefaults& defaults = plat::UserDefaults::standard();
    const QVariant saved = defaults.objectForKey(app::kUpdateManifestURLKey);
    defaults.setObject(server.baseUrl() + QStringLiteral("/app/manifest.json"), app::kUpdateManifestURLKey);
    NetworkModel::sharedNetworkModel().setHttpsession(NetworkModel::makeHttpSession());
    // The network state is marked unreachable before the check and set back to undetermined at the
    // end.
    NetworkModel::sharedNetworkModel().setNetworkStats(NetworkModel::NotReachable);

    NetworkModel::sharedNetworkModel().checkUpdate();
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requests().size() == 1; })) << "no connectivity gate";
    const testenv::RecordedRequest& request = server.requests().first();
    EXPECT_EQ(request.method, QByteArrayLiteral("GET"));
    EXPECT_EQ(request.path, QByteArrayLiteral("/app/manifest.json"));
    EXPECT_TRUE(request.body.isEmpty());
    // versioncode and app-version carry the bundle's build number and short version exactly as the
    // bundle stores them.
    EXPECT_EQ(request.header("versioncode"), plat::Bundle::infoValue(QStringLiteral("CFBundleVersion")).toString().toUtf8());
    EXPECT_EQ(request.header("app-version"),
              plat::Bundle::infoValue(QStringLiteral("CFBundleShortVersionString")).toString().toUtf8());
    EXPECT_EQ(request.header("device"), QByteArrayLiteral("ios"));
    EXPECT_EQ(request.header("enc"), QByteArrayLiteral("true"));

    // Shared state is put back: the network state, the session and the manifest setting.
    NetworkModel::sharedNetworkModel().setNetworkStats(NetworkModel::NotDetermined);
    NetworkModel::sharedNetworkModel().setHttpsession(nullptr);
    defaults.setObject(saved, app::kUpdateManifestURLKey);
}

} // namespace
