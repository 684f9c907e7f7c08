// The upload-history screen's behaviour against a scripted client: the first request as it opens,
// the placeholder's texts, pulling again, the header's order, the back area, the rows' texts and
// their reuse.

#include <gtest/gtest.h>

#include "HistoryScreenFixture.h"
#include "Order/HistoryHeadParentView.h"
#include "Order/HistoryParentTableViewCell.h"
#include "platform/core/Command.h"
#include "platform/ui/EmptyDataView.h"
#include "platform/ui/Label.h"

namespace {

using apptest::HistoryScreen;

// Shown when the table is empty for any failure, or when the network is known not to be reachable.
const QString kNetworkText = QStringLiteral("网络不可用，请检查网络后再试");
const QString kNoData = QStringLiteral("暂无数据");

// Drags 10 past the refresh header's height and lets go. Its ASSERT only leaves this helper, so
// callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test.
void pull(plat::TableView* table)
{
    ASSERT_TRUE(table->isScrollEnabled()) << "the list can be pulled";
    table->userDragBegan();
    table->userScrolledTo(QPointF(0, -plat::RefreshHeader::kHeight - 10));
    table->userDragEnded();
    table->userScrollEnded();
}

TEST(HistoryScreenTest, TheFirstRequestGoesOutAsTheScreenOpensAndNothingShowsBeforeItsResult)
{
    HistoryScreen s;
    ASSERT_TRUE(s.exposed);
    ASSERT_TRUE(s.presented);
    ASSERT_TRUE(s.waitForRequests(1));
    EXPECT_EQ(s.script->requests.size(), 1u);
    // The request carries the order's id, 17, as text.
    EXPECT_EQ(s.script->last().field(QStringLiteral("workorder_id")), QStringLiteral("17"));
    EXPECT_TRUE(s.view()->freshHeader()->isRefreshing());
    EXPECT_FALSE(s.view()->showEmpty());
    EXPECT_EQ(s.table()->emptyDataView(), nullptr);
}

TEST(HistoryScreenTest, AnEmptyTableSaysWhyAndCanBePulledAgain)
{
    enum class Outcome { EmptyReply, Failure, ErrorReply, Withheld };
    const struct {
        const char* name;
        Outcome outcome;
        // Set after the request goes out and before its outcome, so the reload sees this state; an
        // empty reply then shows the network text only when the state is NotReachable.
        int networkStats; // when the table reloads
        QString text;
    } cases[] = {
        {"a reply listing nothing", Outcome::EmptyReply, app::NetworkModel::ReachableViaWiFi, kNoData},
        {"a reply listing nothing, state not yet known", Outcome::EmptyReply, app::NetworkModel::NotDetermined, kNoData},
        {"a reply listing nothing while not reachable", Outcome::EmptyReply, app::NetworkModel::NotReachable, kNetworkText},
        {"a transport failure", Outcome::Failure, app::NetworkModel::ReachableViaWWAN, kNetworkText},
        {"a reply with an error code", Outcome::ErrorReply, app::NetworkModel::ReachableViaWiFi, kNetworkText},
        {"a request withheld for want of network", Outcome::Withheld, app::NetworkModel::NotReachable, kNetworkText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HistoryScreen s;
        ASSERT_TRUE(s.presented);
        ASSERT_TRUE(s.waitForRequests(1));
        app::NetworkModel::sharedNetworkModel().setNetworkStats(c.networkStats);
        switch (c.outcome) {
        case Outcome::EmptyReply:
            s.succeed(0, QJsonArray());
            break;
        case Outcome::Failure:
            s.script->fail(0);
            break;
        case Outcome::ErrorReply:
            s.script->answer(0, QJsonObject{{"errorCode", 1001}, {"errorMsg", "缺少参数：userid"}});
            break;
        case Outcome::Withheld:
            // The first request failed; the pull's request is withheld.
            s.script->fail(0);
            // While withhold is set the pull's request is not recorded, which the count of 1
            // confirms.
            s.script->withhold = true;
            ASSERT_NO_FATAL_FAILURE(pull(s.table()));
            EXPECT_EQ(s.script->requests.size(), 1u);
            s.script->withhold = false;
            break;
        }
        // Every outcome must end both the header's refreshing and the command.
        EXPECT_FALSE(s.view()->freshHeader()->isRefreshing());
        EXPECT_FALSE(s.history->viewmodel()->refreshCommand()->isExecuting());
        ASSERT_NE(s.table()->emptyDataView(), nullptr);
        EXPECT_EQ(s.table()->emptyDataView()->descriptionText(), c.text);
        EXPECT_FALSE(s.table()->emptyDataView()->imageView()->image().isNull());
        if (c.outcome == Outcome::Failure)
            testenv::saveScreenshot(s.window.get(), QStringLiteral("history-iphone-network"));

        // Pulling asks again; rows take the placeholder away.
        app::NetworkModel::sharedNetworkModel().setNetworkStats(app::NetworkModel::ReachableViaWiFi);
        // Requests are indexed from 0, so before is also the index of the pull's request.
        const size_t before = s.script->requests.size();
        ASSERT_NO_FATAL_FAILURE(pull(s.table()));
        ASSERT_EQ(s.script->requests.size(), before + 1);
        EXPECT_TRUE(s.view()->freshHeader()->isRefreshing());
        s.succeed(before, HistoryScreen::uploads(2));
        EXPECT_FALSE(s.view()->freshHeader()->isRefreshing());
        EXPECT_EQ(s.table()->numberOfRows(), 2);
        EXPECT_EQ(s.table()->emptyDataView(), nullptr);
    }
}

TEST(HistoryScreenTest, AFailedRefreshKeepsTheRowsAndShowsNoPlaceholder)
{
    HistoryScreen s;
    // A later failure must leave the three loaded rows in place.
    ASSERT_TRUE(s.loadFirst(3));
    ASSERT_NO_FATAL_FAILURE(pull(s.table()));
    ASSERT_TRUE(s.waitForRequests(2));
    s.script->fail(1);
    EXPECT_FALSE(s.view()->freshHeader()->isRefreshing());
    EXPECT_EQ(s.table()->numberOfRows(), 3);
    EXPECT_EQ(s.table()->emptyDataView(), nullptr);
}

TEST(HistoryScreenTest, TheHeaderAndTheRequestKeepTheOrderGivenBeforeTheScreenLoaded)
{
    HistoryScreen s;
    ASSERT_TRUE(s.loadFirst(1));
    // Setting a new order after loading changes neither the request's id nor the header.
    s.history->setOrdermodel(*app::OrderModel::fromJson(QJsonObject{{"id", 99}, {"car_number", "京A·00000"}}));
    ASSERT_NO_FATAL_FAILURE(pull(s.table()));
    ASSERT_TRUE(s.waitForRequests(2));
    EXPECT_EQ(s.script->last().field(QStringLiteral("workorder_id")), QStringLiteral("17"));
    EXPECT_EQ(s.view()->myhead()->carlab()->text(), QStringLiteral("车牌号:粤B·12345"));
}

TEST(HistoryScreenTest, RowsPrintMissingValuesAndReuseTheirSubviews)
{
    HistoryScreen s;
    ASSERT_TRUE(s.waitForRequests(1));
    QJsonArray rows = HistoryScreen::uploads(30);
    // The first upload has only a null realname, so its template prints empty and the missing
    // uploader and time print as "(null)".
    rows.replace(0, QJsonObject{{"realname", QJsonValue()}});
    s.succeed(0, rows);
    auto* first = qobject_cast<app::HistoryParentTableViewCell*>(s.table()->cellForRow(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->ordertypelab()->text(), QString());
    EXPECT_EQ(first->upuserlab()->text(), QStringLiteral("上传人:(null)"));
    EXPECT_EQ(first->addtimelab()->text(), QStringLiteral("时间:(null)"));

    // Scrolling to the end and back hands cells out again with new texts only.
    plat::TableView* table = s.table();
    // Scrolling end, top, end makes the table hand its cells out again; five subviews in every
    // cell afterwards shows that refilling a reused cell adds none.
    for (qreal y : {table->maximumOffsetY(), 0.0, table->maximumOffsetY()}) {
        table->userDragBegan();
        table->userScrolledTo(QPointF(0, y));
        table->userDragEnded();
        table->userScrollEnded();
    }
    auto* last = qobject_cast<app::HistoryParentTableViewCell*>(table->cellForRow(29));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->ordertypelab()->text(), QStringLiteral("单据30"));
    for (auto* cell : table->findChildren<app::HistoryParentTableViewCell*>()) {
        EXPECT_EQ(cell->contentView()->subviews().size(), 5);
    }
}

TEST(HistoryScreenTest, ATappedRowShowsNoSelection)
{
    HistoryScreen s;
    ASSERT_TRUE(s.loadFirst(2));
    plat::TableViewCell* cell = s.table()->cellForRow(0);
    ASSERT_NE(cell, nullptr);
    // The cell's image before the click must match the one after it, although row 0 is selected,
    // and the click sends no request.
    const QImage before = cell->grab().toImage();
    QTest::mouseClick(s.table(), Qt::LeftButton, {}, cell->geometry().center());
    ASSERT_EQ(s.table()->selectedRow(), std::optional<int>(0));
    EXPECT_EQ(cell->grab().toImage(), before);
    EXPECT_EQ(s.script->requests.size(), 1u);
}

TEST(HistoryScreenTest, TheBackAreaDismissesTheScreenAndALateReplyChangesNothing)
{
    HistoryScreen s;
    ASSERT_TRUE(s.waitForRequests(1));
    QPointer<app::HistoryOrderListViewController> history = s.history;
    // A tap on the back image, in the middle of the back area.
    const QPoint middle = s.history->backArea()->mapTo(s.window.get(), s.history->backArea()->rect().center());
    QWidget* hit = s.window->childAt(middle);
    ASSERT_EQ(hit, s.history->backArea()) << "the image lets the tap through";
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(s.window.get(), middle));
    // The screen is no longer presented right after the tap and is deleted later. The first
    // request is answered only after that, and nothing is expected of that late reply.
    EXPECT_EQ(s.root->presentedViewController(), nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return history.isNull(); }));
    s.succeed(0, HistoryScreen::uploads(1));
}

} // namespace
