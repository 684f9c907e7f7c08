// The order list end to end: the app signed in as a demo worker against the stand-in workshop
// server on 127.0.0.1, in one journey through paging, the filters, pulling, the placeholder, a
// stopped server, and signing out.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "Account/LoginViewController.h"
#include "Account/UserDatas.h"
#include "App/AppDelegate.h"
#include "Base/VdNavigationController.h"
#include "Network/NetworkModel.h"
#include "Network/ServerBaseURL.h"
#include "Order/OrderFilterBar.h"
#include "Order/OrderListView.h"
#include "Order/OrderListViewController.h"
#include "Order/OrderListViewModel.h"
#include "Other/Category/NexRuntimeFont.h"
#include "PageStoreSupport.h"
#include "platform/core/UserDefaults.h"
#include "platform/net/HttpSession.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Button.h"
#include "platform/ui/DropDownMenu.h"
#include "platform/ui/EmptyDataView.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "support/FakeReachabilitySource.h"
#include "support/ServerProcess.h"
#include "support/TestEnvironment.h"

namespace {

using namespace std::chrono_literals;

class OrderListServerTest : public ::testing::Test {
protected:
    // Without the server executable, GTEST_SKIP returns from SetUp and no app is launched.
    // TearDown still runs with server_ null, which its null check allows.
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
        // Clearing the archived account and stored address first makes the app launch to the
        // sign-in screen, which the test expects as the root controller.
        forget();
        // The raw pointer is kept so the test can push reachability changes later, while the
        // shared Reachability takes ownership of the source.
        auto source = testenv::FakeReachabilitySource::alwaysReachable();
        reachability_ = source.get();
        plat::Reachability::shared().setSource(std::move(source));
        app::NetworkModel::sharedNetworkModel().setHttpsession(app::NetworkModel::makeHttpSession());
        // The app reads its server address from this key, so it talks to the server process just
        // started.
        plat::UserDefaults::standard().setObject(server_->baseUrl(), QStringLiteral("ipaddress"));
        window_ = std::make_unique<plat::Window>();
        delegate_ = std::make_unique<app::AppDelegate>();
        delegate_->setWindow(window_.get());
        ASSERT_TRUE(delegate_->didFinishLaunchingWithOptions());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    void TearDown() override
    {
        // The delegate goes before the window it was handed. Pending main-queue work is drained
        // before the reachability source, HTTP session and account are cleared beneath it.
        delegate_.reset();
        window_.reset();
        testenv::drainMainQueue();
        plat::Reachability::shared().stopMonitoring();
        plat::Reachability::shared().setSource(nullptr);
        app::NetworkModel::sharedNetworkModel().setHttpsession(nullptr);
        app::NetworkModel::sharedNetworkModel().setNetworkStats(app::NetworkModel::NotDetermined);
        plat::ProgressOverlay::dismiss();
        forget();
        // Page files written during the test, such as the one checked after signing out, are
        // removed here.
        QDir(pagestoretest::store()).removeRecursively();
        // Checked because SetUp may have skipped before creating the server, or start may have
        // failed.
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

    // Returns null until the root is a navigation controller whose first controller is the list,
    // so waitUntil can poll it after sign-in. view and table dereference it and need that to have
    // happened.
    app::OrderListViewController* list() const
    {
        auto* nav = qobject_cast<app::VdNavigationController*>(window_->rootViewController());
        return nav && !nav->viewControllers().isEmpty()
            ? qobject_cast<app::OrderListViewController*>(nav->viewControllers().first())
            : nullptr;
    }
    app::OrderListView* view() const { return list()->mainview(); }
    plat::TableView* table() const { return view()->tableview(); }

    // Waits until the running refresh or load-more has ended.
    bool settled() const
    {
        // Waits up to 15 s for both the pull header and the load-more footer to be idle; returns
        // false on timeout.
        return testenv::waitUntil(
            [&] { return !view()->freshHeader()->isRefreshing() && !view()->freshFooter()->isRefreshing(); }, 15s);
    }

    // The ids the screen shows, in order.
    QStringList shownIds() const
    {
        QStringList ids;
        // An order without an id shows as "?", so it still takes its place in the comparison.
        for (const app::OrderModel& order : list()->viewmodel()->orderModelarry())
            ids << order.orderid().value_or(QStringLiteral("?"));
        return ids;
    }

    // The ids the server lists for these fields (one page of up to 100), asked directly.
    QStringList serverIds(plat::HttpFields fields) const
    {
        // The ltandeqstatus value is the one the view model sends, and pageSize 100 lets one call
        // return what the screen pages through 20 at a time.
        fields.append({QStringLiteral("pageSize"), QStringLiteral("100")});
        fields.append({QStringLiteral("ltandeqstatus"), QStringLiteral("6")});
        plat::HttpSession session;
        std::optional<QStringList> ids;
        session.postForm(QUrl(app::serverBaseURL() + app::kWorkOrderListPath), fields, [&](const plat::HttpResult& r) {
            QStringList out;
            // A reply without JSON or without the nested results array gives an empty list. Each
            // id is printed in decimal to match shownIds.
            const QJsonArray rows = r.json.value_or(QJsonValue()).toObject().value(QStringLiteral("responseData"))
                                        .toObject().value(QStringLiteral("results")).toArray();
            for (const QJsonValue& row : rows)
                out << QString::number(row.toObject().value(QStringLiteral("id")).toInteger());
            ids = out;
        });
        // The wait keeps session and ids alive while the reply is pending. On timeout the failure
        // is recorded and an empty list returned.
        EXPECT_TRUE(testenv::waitUntil([&] { return ids.has_value(); }, 15s));
        return ids.value_or(QStringList());
    }

    void tap(QWidget* widget) const { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

    void chooseStatus(int index) const
    {
        // The menu is opened before its rows are looked up. The index-th direct child View is
        // tapped, so this relies on child order matching title order.
        tap(view()->statusMenu());
        const QList<plat::View*> rows =
            view()->statusMenu()->listView()->findChildren<plat::View*>(QString(), Qt::FindDirectChildrenOnly);
        tap(rows.at(index));
    }

    void search(const QString& plate) const
    {
        QLineEdit* edit = view()->carnumfield()->lineEdit();
        edit->clear();
        QTest::keyClicks(edit, plate);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    void pull() const
    {
        table()->userDragBegan();
        // Scrolling 20 beyond the header height, then ending the drag and the scroll, is the
        // gesture the test expects to start a refresh.
        table()->userScrolledTo(QPointF(0, -plat::RefreshHeader::kHeight - 20));
        table()->userDragEnded();
        table()->userScrollEnded();
    }

    QString placeholderText() const
    {
        // Empty when the table has no placeholder view.
        return table()->emptyDataView() ? table()->emptyDataView()->descriptionText() : QString();
    }

    // Declared first, so the phone profile is active before SetUp creates the window, and it
    // outlives the window.
    testenv::ScreenProfileScope screen_{QStringLiteral("iphone")};
    QTemporaryDir dataDir_;
    std::unique_ptr<testenv::ServerProcess> server_;
    testenv::FakeReachabilitySource* reachability_ = nullptr;
    std::unique_ptr<plat::Window> window_;
    std::unique_ptr<app::AppDelegate> delegate_;
};

TEST_F(OrderListServerTest, AWorkersDayWithTheOrderList)
{
    // Signed in as the demo worker, the list shows the first 20 of the worker's own orders.
    auto* login = qobject_cast<app::LoginViewController*>(window_->rootViewController());
    ASSERT_NE(login, nullptr);
    QTest::keyClicks(login->username()->lineEdit(), testenv::kDemoWorker);
    QTest::keyClicks(login->password()->lineEdit(), testenv::kDemoPassword);
    tap(login->nextbtn());
    // Sign-in replaces the root, so list() stays null until the navigation controller with the
    // list is in place; rows then come from the first request.
    ASSERT_TRUE(testenv::waitUntil([&] { return list() != nullptr; }, 15s));
    ASSERT_TRUE(testenv::waitUntil([&] { return table()->numberOfRows() > 0; }, 15s));
    const QString userid = *app::UserDatas::sharedMemory()->userid();
    const QStringList mine = serverIds({{QStringLiteral("userid"), userid}});
    // More than 20 orders are needed so that a second page exists; the first page holds the first
    // 20 in the server's order.
    ASSERT_GT(mine.size(), 20);
    EXPECT_EQ(shownIds(), mine.mid(0, 20));

    // Scrolling to the end loads the next page.
    table()->userDragBegan();
    // Two positions, 30 short of the end and then the end, move the offset onto the bottom edge
    // within one drag.
    table()->userScrolledTo(QPointF(0, table()->maximumOffsetY() - 30));
    table()->userScrolledTo(QPointF(0, table()->maximumOffsetY()));
    table()->userDragEnded();
    table()->userScrollEnded();
    // One load-more is expected to bring in every remaining order, so the worker's list must fit
    // in two pages.
    ASSERT_TRUE(testenv::waitUntil([&] { return table()->numberOfRows() == mine.size(); }, 15s));
    EXPECT_EQ(shownIds(), mine);

    // Each status title sends its code and shows only matching rows.
    for (int index = 1; index < 8; ++index) {
        SCOPED_TRACE(index);
        chooseStatus(index);
        ASSERT_TRUE(settled());
        const QString code = app::OrderFilterBar::statusCode(index);
        EXPECT_EQ(list()->viewmodel()->status(), code);
        // Only the first 20 are compared because the screen asks for 20 rows per page; the userid
        // field matches the ticked my-orders box.
        EXPECT_EQ(shownIds(), serverIds({{QStringLiteral("status"), code}, {QStringLiteral("userid"), userid}}).mid(0, 20));
        EXPECT_FALSE(shownIds().isEmpty());
    }
    chooseStatus(0);
    ASSERT_TRUE(settled());

    // A typed plate and Return searches.
    search(QStringLiteral("b88"));
    ASSERT_TRUE(settled());
    const QStringList plateMatches = serverIds({{QStringLiteral("car_number"), QStringLiteral("b88")}, {QStringLiteral("userid"), userid}});
    EXPECT_FALSE(plateMatches.isEmpty());
    // Compared whole, so the plate matches must fit in one page of 20.
    EXPECT_EQ(shownIds(), plateMatches);

    // Unticking "my orders" shows every worker's orders.
    tap(view()->myhead()->checkArea());
    ASSERT_TRUE(settled());
    const QStringList everyone = serverIds({{QStringLiteral("car_number"), QStringLiteral("b88")}});
    EXPECT_GT(everyone.size(), plateMatches.size());
    EXPECT_EQ(shownIds(), everyone);
    testenv::saveScreenshot(window_.get(), QStringLiteral("orderlist-server-search"));

    // Pulling refreshes.
    const int requestsBefore = table()->numberOfRows();
    pull();
    EXPECT_TRUE(view()->freshHeader()->isRefreshing());
    ASSERT_TRUE(settled());
    EXPECT_EQ(table()->numberOfRows(), requestsBefore);

    // The placeholder: no data, then no network.
    search(QStringLiteral("zz9999"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(table()->numberOfRows(), 0);
    EXPECT_EQ(placeholderText(), QStringLiteral("很抱歉，暂无数据"));
    reachability_->push(plat::Reachability::NotReachable);
    // Waits until NetworkModel reports zero before starting a refresh, so the refresh is withheld
    // instead of sent.
    ASSERT_TRUE(testenv::waitUntil([] { return app::NetworkModel::sharedNetworkModel().networkStats() == 0; }));
    view()->freshHeader()->beginRefreshing();
    ASSERT_TRUE(settled()) << "a withheld request ends the refresh";
    EXPECT_EQ(placeholderText(), QStringLiteral("网络不可用，请检查网络后再试"));
    reachability_->push(plat::Reachability::ReachableViaWiFi);
    // Connectivity is restored and confirmed before the next step, which needs real requests.
    ASSERT_TRUE(testenv::waitUntil([] { return app::NetworkModel::sharedNetworkModel().networkStats() != 0; }));

    // A stopped server: a failure the screen survives; the next pull after it is back recovers.
    search(QString());
    ASSERT_TRUE(settled());
    const QStringList before = shownIds();
    ASSERT_FALSE(before.isEmpty());
    // With the server stopped the refresh fails, and the rows loaded before it must survive.
    ASSERT_TRUE(server_->stop());
    view()->freshHeader()->beginRefreshing();
    ASSERT_TRUE(settled());
    EXPECT_EQ(shownIds(), before) << "a failed refresh keeps the rows";
    ASSERT_TRUE(server_->start(dataDir_.path(), {QStringLiteral("--demo")})) << server_->failure().toStdString();
    // The base URL is set again from the restarted process before pulling.
    app::setServerBaseURL(server_->baseUrl());
    pull();
    ASSERT_TRUE(settled());
    // With no filters and my orders unticked, the screen's first page should equal the server's
    // first 20.
    EXPECT_EQ(shownIds(), serverIds({}).mid(0, 20));

    // Signing out empties the archived account and returns to the sign-in screen; pages stay.
    const QString page = pagestoretest::store() + QStringLiteral("/") + before.first() + QStringLiteral("/1000_small.png");
    pagestoretest::writeFile(page, QByteArrayLiteral("page"));
    tap(window_->findChild<plat::Button*>(QStringLiteral("headButton")));
    // The sign-out button sits in the side panel that the head button opens, so the test waits for
    // the panel first.
    ASSERT_TRUE(testenv::waitUntil([&] { return list()->sideSlipView()->isOpen(); }));
    tap(list()->accountPanel()->signOutButton());
    ASSERT_TRUE(testenv::waitUntil([&] { return qobject_cast<app::LoginViewController*>(window_->rootViewController()); }));
    // Read back through loadArchived, so this checks the archive on disk rather than the in-memory
    // record.
    EXPECT_FALSE(app::UserDatas::loadArchived()->userid().has_value());
    EXPECT_TRUE(QFile::exists(page));
}

} // namespace
