// What the order list does with the worker's input and the replies of a scripted client: the
// status menu, the search field, the check box, the placeholder, loading further pages, taps on
// rows, and filter changes that meet a running refresh.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "Capture/TakePDfViewController.h"
#include "Order/OrderFilterBar.h"
#include "OrderListScreenFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/DropDownMenu.h"
#include "platform/ui/EmptyDataView.h"
#include "platform/ui/TextField.h"

namespace {

using apptest::OrderListScreen;
using apptest::OrderListScript;

void tap(QWidget* widget, QPoint at = QPoint(-1, -1))
{
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.x() < 0 ? widget->rect().center() : at);
}

// rectForRow gives the row in content coordinates, so the content offset is subtracted to click
// where the row is shown; for example, a row at y 500 with an offset of 300 is clicked at y 200.
void tapRow(OrderListScreen& s, int row)
{
    const QRectF r = s.table()->rectForRow(row).translated(0, -s.table()->contentOffset().y());
    tap(s.table(), r.center().toPoint());
}

// Opens the menu with a tap, then taps the index-th direct child of the open list, taking the
// children's order as the order of the choices; a failed assertion returns only from this helper,
// not from the calling test.
void chooseStatus(OrderListScreen& s, int index)
{
    tap(s.view()->statusMenu());
    ASSERT_TRUE(s.view()->statusMenu()->isListOpen());
    // Only direct children count, so views nested inside each row are not mistaken for further
    // rows.
    const QList<plat::View*> rows = s.view()->statusMenu()->listView()->findChildren<plat::View*>(QString(),
                                                                                                  Qt::FindDirectChildrenOnly);
    ASSERT_GT(rows.size(), index);
    tap(rows.at(index));
}

// A drag by the user that ends at the offset, then let go.
void dragTo(plat::TableView* table, qreal y)
{
    table->userDragBegan();
    // Starting 20 points short of the target gives the table a movement toward it before it
    // arrives; the scroll ends after the drag ends, as when a finger lets go.
    table->userScrolledTo(QPointF(0, y - 20));
    table->userScrolledTo(QPointF(0, y));
    table->userDragEnded();
    table->userScrollEnded();
}

// The parameter is a screen profile name; each test builds its own screen from it, for every
// profile listed at the end.
class OrderListBehaviourTest : public ::testing::TestWithParam<const char*> {};

TEST_P(OrderListBehaviourTest, TheStatusMenuOpensAcrossTheWindowAndEachChoiceRefreshesWithItsCode)
{
    OrderListScreen s{QString::fromLatin1(GetParam())};
    ASSERT_TRUE(s.exposed);
    // The first page's request is request 0 in the script; every later count below adds to it.
    ASSERT_TRUE(s.loadFirstPage(4));

    tap(s.view()->statusMenu());
    plat::View* list = s.view()->statusMenu()->listView();
    ASSERT_NE(list, nullptr);
    // The open list spans the whole window, not just the menu's third of the bar.
    EXPECT_DOUBLE_EQ(list->frame().width(), s.window->frame().width());
    EXPECT_EQ(list->findChildren<plat::View*>(QString(), Qt::FindDirectChildrenOnly).size(), 8);
    testenv::saveScreenshot(s.window.get(), QStringLiteral("orderlist-%1-status-open").arg(GetParam()));
    // A point 5 points above the list's bottom edge lands off the rows; closing this way sends
    // nothing, as the count of one below shows.
    tap(list, QPoint(5, list->height() - 5)); // the cover closes it
    EXPECT_FALSE(s.view()->statusMenu()->isListOpen());

    // Typing sends nothing; the typed plate goes with the next refresh, Return was never pressed.
    QTest::keyClicks(s.view()->carnumfield()->lineEdit(), QStringLiteral("B1"));
    EXPECT_EQ(s.script->requests.size(), 1u);
    // Index 7 is the last of the eight choices; the last two cases pick the first choice twice, so
    // choosing the title already shown still refreshes, with an empty status code.
    const struct {
        int index;
        const char* title;
        const char* code;
    } cases[] = {{7, "已收款", "6"}, {1, "未处理", "0"}, {0, "所有未归档", ""}, {0, "所有未归档", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const size_t before = s.script->requests.size();
        chooseStatus(s, c.index);
        ASSERT_EQ(s.script->requests.size(), before + 1) << "choosing refreshes, also the same title again";
        EXPECT_EQ(s.view()->statusMenu()->currentTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(s.script->last().field(QStringLiteral("status")), QString::fromLatin1(c.code));
        EXPECT_EQ(s.script->last().field(QStringLiteral("car_number")), QStringLiteral("B1"));
        EXPECT_EQ(s.script->last().field(QStringLiteral("pageNo")), QStringLiteral("1"));
        // The new request's index is the earlier count, since indexes start at 0: the first pass
        // answers request 1. Answering it ends that refresh, so the next choice is not held back
        // behind a running one.
        s.script->succeed(before, OrderListScript::rows(QStringLiteral("S"), 2));
    }

    // Return closes the keyboard and refreshes.
    s.view()->carnumfield()->becomeFirstResponder();
    QTest::keyClick(s.view()->carnumfield()->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(s.view()->carnumfield()->isFirstResponder());
    // One first page plus four choices make five; Return adds the sixth.
    EXPECT_EQ(s.script->requests.size(), 6u);
}

TEST_P(OrderListBehaviourTest, AFilterChangeDuringARefreshRunsOnceMoreWhenItEnds)
{
    OrderListScreen s{QString::fromLatin1(GetParam())};
    ASSERT_TRUE(s.exposed);
    // The first page's request is left unanswered, so the refresh stays running while the filters
    // change.
    ASSERT_TRUE(s.waitForRequests(1));
    // Index 3 is expected to send status 2; the tap on the check area then clears mychecked, and
    // that drops userid from the request.
    chooseStatus(s, 3);
    tap(s.view()->myhead()->checkArea());
    EXPECT_FALSE(s.vm()->mychecked());
    EXPECT_EQ(s.script->requests.size(), 1u) << "one refresh at a time";

    // The reply to request 0 ends the running refresh, and exactly one more request follows with
    // the current filters, not one per change made meanwhile.
    s.script->succeed(0, OrderListScript::rows(QStringLiteral("OLD"), 3));
    ASSERT_EQ(s.script->requests.size(), 2u) << "the filters shown are asked for when the running refresh ends";
    EXPECT_EQ(s.script->last().field(QStringLiteral("status")), QStringLiteral("2"));
    EXPECT_FALSE(s.script->last().has(QStringLiteral("userid")));
    // The header stays refreshing from the first request through the follow-up until its reply.
    EXPECT_TRUE(s.view()->freshHeader()->isRefreshing());
    s.script->succeed(1, OrderListScript::rows(QStringLiteral("NEW"), 1));
    EXPECT_FALSE(s.view()->freshHeader()->isRefreshing());
    // The follow-up's one row replaces the three OLD rows.
    EXPECT_EQ(s.table()->numberOfRows(), 1);
    EXPECT_EQ(s.script->requests.size(), 2u);
}

TEST_P(OrderListBehaviourTest, AnEmptyListShowsThePlaceholderForItsConnectivityAndCannotBeDragged)
{
    // Each case gives the network stats set before the failing reply, whether a pull is tried
    // while the script withholds, the expected placeholder text, and a screenshot name or null. Of
    // these values, only 0 gives the network text.
    const struct {
        int networkStats;
        bool withheld;
        const char* text;
        const char* shot;
    } cases[] = {
        {0, false, "网络不可用，请检查网络后再试", "placeholder-network"},
        {0, true, "网络不可用，请检查网络后再试", nullptr},
        {-1, false, "很抱歉，暂无数据", nullptr},
        {1, false, "很抱歉，暂无数据", "placeholder-nodata"},
        {2, false, "很抱歉，暂无数据", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh screen for each case, so no placeholder or withhold state carries from one case
        // to the next.
        OrderListScreen s{QString::fromLatin1(GetParam())};
        ASSERT_TRUE(s.exposed);
        ASSERT_TRUE(s.waitForRequests(1));
        EXPECT_EQ(s.table()->emptyDataView(), nullptr) << "nothing before the first reply";
        // The stats are set before the reply fails, since the placeholder first appears with that
        // reply.
        app::NetworkModel::sharedNetworkModel().setNetworkStats(c.networkStats);
        s.script->fail(0);
        ASSERT_NE(s.table()->emptyDataView(), nullptr);
        EXPECT_EQ(s.table()->emptyDataView()->descriptionText(), QString::fromUtf8(c.text));
        // The empty list cannot be scrolled, so the withheld case starts the header's refresh
        // directly rather than by dragging.
        EXPECT_FALSE(s.table()->isScrollEnabled());
        EXPECT_FALSE(s.view()->freshHeader()->isRefreshing());
        if (c.shot)
            testenv::saveScreenshot(s.window.get(), QStringLiteral("orderlist-%1-%2").arg(GetParam(), c.shot));
        if (c.withheld) {
            // A pull while the gate is closed ends as a failure; the next one goes out.
            s.script->withhold = true;
            // With the script withholding, the refresh ends at once without counting as a request.
            s.view()->freshHeader()->beginRefreshing();
            EXPECT_FALSE(s.view()->freshHeader()->isRefreshing());
            s.script->withhold = false;
        }
        // The check box still refreshes; rows take the placeholder away and allow dragging.
        tap(s.view()->myhead()->checkArea());
        // Two requests: the first page and the check box's refresh; the withheld pull is not among
        // them.
        ASSERT_EQ(s.script->requests.size(), 2u);
        s.script->succeed(1, OrderListScript::rows(QStringLiteral("A"), 2));
        EXPECT_EQ(s.table()->emptyDataView(), nullptr);
        EXPECT_TRUE(s.table()->isScrollEnabled());
    }
}

TEST_P(OrderListBehaviourTest, ScrollingToTheEndLoadsTheNextPageOncePerDragAndNeverFromLayout)
{
    OrderListScreen s{QString::fromLatin1(GetParam())};
    ASSERT_TRUE(s.exposed);
    ASSERT_TRUE(s.loadFirstPage(20));
    plat::TableView* table = s.table();

    // Setting the offset in code and reloading must not count as a user reaching the end.
    table->setContentOffset(QPointF(0, table->maximumOffsetY()));
    table->reloadData();
    EXPECT_EQ(s.script->requests.size(), 1u) << "a programmatic offset or a layout loads nothing";

    dragTo(table, table->maximumOffsetY() / 2);
    EXPECT_EQ(s.script->requests.size(), 1u) << "not at the end yet";
    // This drag reaches the end and then goes 10 points past it, yet sends a single request.
    table->userDragBegan();
    table->userScrolledTo(QPointF(0, table->maximumOffsetY()));
    table->userScrolledTo(QPointF(0, table->maximumOffsetY() + 10));
    table->userDragEnded();
    table->userScrollEnded();
    ASSERT_EQ(s.script->requests.size(), 2u) << "once per drag";
    EXPECT_EQ(s.script->last().field(QStringLiteral("pageNo")), QStringLiteral("2"));
    // Page 2 is still unanswered, so this drag to the end is ignored.
    dragTo(table, table->maximumOffsetY());
    EXPECT_EQ(s.script->requests.size(), 2u) << "not while loading";

    // The failure stops the footer and leaves the page number unchanged, so the next drag asks for
    // page 2 again.
    s.script->fail(1);
    EXPECT_FALSE(s.view()->freshFooter()->isRefreshing());
    dragTo(table, table->maximumOffsetY());
    ASSERT_EQ(s.script->requests.size(), 3u);
    EXPECT_EQ(s.script->last().field(QStringLiteral("pageNo")), QStringLiteral("2")) << "the failed page again";
    s.script->succeed(2, OrderListScript::rows(QStringLiteral("P2-"), 20));
    // Twenty rows from page 2 are appended to the first twenty.
    EXPECT_EQ(table->numberOfRows(), 40);

    // While the header refreshes, the end of the list loads nothing.
    s.view()->freshHeader()->beginRefreshing();
    // Starting the header's refresh sends the fourth request, which is numbered 3.
    ASSERT_EQ(s.script->requests.size(), 4u);
    dragTo(table, table->maximumOffsetY());
    EXPECT_EQ(s.script->requests.size(), 4u);
    // The header's reply replaces all 40 rows with its 20 and sets the page back to 1.
    s.script->succeed(3, OrderListScript::rows(QStringLiteral("R"), 20));
    EXPECT_EQ(table->numberOfRows(), 20);
    EXPECT_EQ(s.vm()->pageNo(), 1);
}

TEST_P(OrderListBehaviourTest, PullingDownBeyondTheHeaderAndLettingGoRefreshes)
{
    OrderListScreen s{QString::fromLatin1(GetParam())};
    ASSERT_TRUE(s.exposed);
    ASSERT_TRUE(s.loadFirstPage(5));
    plat::TableView* table = s.table();
    // A pull of half the header's height, then let go, is not enough.
    dragTo(table, -plat::RefreshHeader::kHeight / 2);
    EXPECT_EQ(s.script->requests.size(), 1u) << "not pulled far enough";
    table->userDragBegan();
    // Ten points beyond the header's height switches the header to ReleaseToRefresh while the
    // finger is still down.
    table->userScrolledTo(QPointF(0, -plat::RefreshHeader::kHeight - 10));
    EXPECT_EQ(s.view()->freshHeader()->state(), plat::RefreshHeader::State::ReleaseToRefresh);
    // The request goes out on letting go, before the scroll itself ends.
    table->userDragEnded();
    ASSERT_EQ(s.script->requests.size(), 2u);
    EXPECT_TRUE(s.view()->freshHeader()->isRefreshing());
    s.script->succeed(1, OrderListScript::rows(QStringLiteral("N"), 3));
    table->userScrollEnded();
    EXPECT_EQ(table->numberOfRows(), 3);
    EXPECT_FALSE(s.view()->freshHeader()->isRefreshing());
    // After the reply and the end of the scroll, the top inset is 0 again, so the header's space
    // is given back.
    EXPECT_DOUBLE_EQ(table->contentInset().top(), 0);
}

TEST_P(OrderListBehaviourTest, ATapOnARowPushesOneCaptureScreenForThatOrder)
{
    OrderListScreen s{QString::fromLatin1(GetParam())};
    ASSERT_TRUE(s.exposed);
    ASSERT_TRUE(s.loadFirstPage(6));
    // Row 2 is expected to carry order id 3, as checked below.
    tapRow(s, 2);
    // The second tap comes while the first push is still running; the stack must stay at two
    // screens.
    tapRow(s, 3); // while the push runs
    ASSERT_EQ(s.nav->viewControllers().size(), 2);
    auto* capture = qobject_cast<app::TakePDfViewController*>(s.nav->topViewController());
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->ordermodel().orderid(), QStringLiteral("3"));
    EXPECT_EQ(s.table()->selectedRow(), std::nullopt) << "the highlight is cleared at once";
    ASSERT_TRUE(testenv::waitUntil([&] { return !s.nav->isTransitioning(); }));
    // Selecting an order through the view model while the capture screen is on top pushes nothing.
    s.vm()->selectOrder(s.vm()->orderModelarry().at(0));
    EXPECT_EQ(s.nav->viewControllers().size(), 2) << "not from beneath another screen";

    // Going back pops the capture screen; the list keeps its six rows and sends no request.
    capture->backBtn();
    ASSERT_TRUE(testenv::waitUntil([&] { return !s.nav->isTransitioning() && s.nav->viewControllers().size() == 1; }));
    EXPECT_EQ(s.table()->numberOfRows(), 6);
    EXPECT_EQ(s.script->requests.size(), 1u) << "returning does not reload";
}

INSTANTIATE_TEST_SUITE_P(Profiles, OrderListBehaviourTest, ::testing::Values("iphone", "ipad"));

} // namespace
