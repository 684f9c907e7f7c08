// The template chooser against the stand-in workshop server on 127.0.0.1: the list the server
// keeps, for a signed-in worker, without a user id, and for a user id the server does not know.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QPointer>
#include <QTest>

#include "Account/UserDatas.h"
#include "Capture/ChoosePDFType.h"
#include "DemoWorkshopTest.h"
#include "Network/NetworkModel.h"
#include "Network/ServerBaseURL.h"
#include "Other/Category/NexRuntimeFont.h"
#include "platform/net/HttpSession.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "support/TestEnvironment.h"

namespace {

using app::ChoosePDFType;
using namespace std::chrono_literals;

// `server_` belongs to the `DemoWorkshopTest` suite and is shared by these tests.
class ChoosePDFTypeServerTest : public apptest::DemoWorkshopTest {
protected:
    void SetUp() override
    {
        DemoWorkshopTest::SetUp();
        // When the suite's server is not ready, `SetUp` stops after the base setup and leaves the
        // app as it was.
        if (!serverReady())
            return;
        app::NexRuntimeFont::load();
        // Removing the archive and unloading the account makes the shared account start empty,
        // with no user id left by another test.
        QFile::remove(app::UserDatas::archivePath());
        app::UserDatas::unloadShared();
        app::setServerBaseURL(server_->baseUrl());
        // The network state is reset so one left by another test cannot hold requests back.
        app::NetworkModel::sharedNetworkModel().setNetworkStats(app::NetworkModel::NotDetermined);
        app::NetworkModel::sharedNetworkModel().setHttpsession(app::NetworkModel::makeHttpSession());
        window_.reset(testenv::showInWindow(new plat::ViewController()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    void TearDown() override
    {
        // `delete` on a cleared `QPointer` deletes null and does nothing.
        delete chooser_.data();
        window_.reset();
        testenv::drainMainQueue();
        plat::ProgressOverlay::dismiss();
        app::NetworkModel::sharedNetworkModel().setHttpsession(nullptr);
        app::setServerBaseURL(QString());
        QFile::remove(app::UserDatas::archivePath());
        app::UserDatas::unloadShared();
    }

    // The server's own answer to a form request, asked directly.
    static QJsonObject post(const QString& path, const plat::HttpFields& fields)
    {
        // A session of its own sends the form straight to the server, outside the app's network
        // model. On no reply within 15 s, or a reply that is not a JSON object, an empty object is
        // returned.
        plat::HttpSession session;
        std::optional<QJsonObject> reply;
        session.postForm(QUrl(server_->baseUrl() + path), fields,
                         [&](const plat::HttpResult& r) { reply = r.json.value_or(QJsonValue()).toObject(); });
        EXPECT_TRUE(testenv::waitUntil([&] { return reply.has_value(); }, 15s));
        return reply.value_or(QJsonObject());
    }

    static QString demoUserId()
    {
        // The login form takes the demo password as upper-case hex MD5.
        const QString password = QString::fromLatin1(
            QCryptographicHash::hash(testenv::kDemoPassword.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
        const QJsonObject reply = post(
            app::kLoginPath, {{QStringLiteral("username"), testenv::kDemoWorker}, {QStringLiteral("password"), password}});
        const QJsonValue id = reply.value(QStringLiteral("responseData")).toObject().value(QStringLiteral("userid"));
        // The server's id may be text or a number; a number is turned into decimal text.
        return id.isString() ? id.toString() : QString::number(id.toInteger());
    }

    // Opens a chooser for the account's user id and waits until its refreshing has ended.
    void open()
    {
        chooser_ = app::ZbView::make<ChoosePDFType>();
        // `owner_` serves as the context of the callback, and each confirmed id is appended to
        // `chosen_`.
        chooser_->setShureupblock(&owner_, [this](const QJsonValue& id) { chosen_.append(id); });
        chooser_->show();
        // Both flags must be false: a pending start counts as not loaded yet.
        ASSERT_TRUE(testenv::waitUntil(
            [&] { return !chooser_->freshHeader()->isRefreshing() && !chooser_->freshHeader()->isStartPending(); }, 15s));
    }

    std::unique_ptr<plat::Window> window_;
    QPointer<ChoosePDFType> chooser_;
    QObject owner_;
    QList<QJsonValue> chosen_;
};

TEST_F(ChoosePDFTypeServerTest, ListsTheServersTemplatesWithAndWithoutAUserId)
{
    const QString userid = demoUserId();
    ASSERT_FALSE(userid.isEmpty());
    // The expected list is asked with the same page fields the chooser sends.
    const QJsonArray expected = post(app::kAllTemplatePath,
                                     {{QStringLiteral("pageNo"), QStringLiteral("1")},
                                      {QStringLiteral("pageSize"), QStringLiteral("500")}})
                                    .value(QStringLiteral("responseData"))
                                    .toArray();
    ASSERT_EQ(expected.size(), 6) << "the demo workshop's templates";

    // The same chooser flow runs with the demo user id and then with no user id at all.
    for (const std::optional<QString>& id : {std::optional<QString>(userid), std::optional<QString>()}) {
        SCOPED_TRACE(id ? "signed in" : "no user id");
        app::UserDatas::sharedMemory()->setUserid(id);
        open();
        ASSERT_EQ(chooser_->temparry().size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            EXPECT_EQ(chooser_->temparry().at(i), expected.at(i).toObject());

        chooser_->table()->selectRow(3);
        // The pause lets the selection draw before the screenshot is taken.
        testenv::runEventLoop(500ms);
        testenv::saveScreenshot(window_.get(), QStringLiteral("chooser-demo-server"));
        chooser_->shureaction();
        ASSERT_EQ(chosen_.size(), 1);
        EXPECT_EQ(chosen_.first(), expected.at(3).toObject().value(QStringLiteral("templateid")));
        chosen_.clear();
        // Confirming closes the chooser; the next pass waits for it to be deleted before opening
        // another.
        ASSERT_TRUE(testenv::waitUntil([&] { return !chooser_; }));
    }
}

TEST_F(ChoosePDFTypeServerTest, AUserIdTheServerDoesNotKnowLeavesTheListEmptyAndEndsRefreshing)
{
    app::UserDatas::sharedMemory()->setUserid(QStringLiteral("987654"));
    open();
    EXPECT_EQ(chooser_->table()->numberOfRows(), 0);
    // An unknown user id shows no overlay message.
    EXPECT_FALSE(plat::ProgressOverlay::shared()->isShowing());
    chooser_->shureaction();
    EXPECT_TRUE(chosen_.isEmpty());
}

TEST_F(ChoosePDFTypeServerTest, AStoppedServerEndsRefreshing)
{
    app::UserDatas::sharedMemory()->setUserid(demoUserId());
    // The chooser is opened against a stopped server and must still settle.
    server_->stop();
    open();
    EXPECT_EQ(chooser_->table()->numberOfRows(), 0);
    // The suite's later tests need the server again.
    TearDownTestSuite();
    SetUpTestSuite();
}

} // namespace
