// The table: cells only for the rows in view, reused; the header scrolling with the rows; the
// pull-to-refresh header's deferred start; sources that end with their context; a real drag.

#include <gtest/gtest.h>

#include <QTest>

#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/RefreshHeader.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "support/TestEnvironment.h"

namespace {

// A table of `rows` rows of 50 points under a 40-point header, filling a shown window.
struct ShownTable {
    explicit ShownTable(int rows)
        : count(rows)
    {
        table = new plat::TableView();
        table->setRowHeight(50);
        table->setTableHeaderView(new plat::View(QRectF(0, 0, 100, 40)));
        table->setSource(&owner,
                         {[this] { return count; },
                          [this](plat::TableView& t, int row) {
                              ++made;
                              plat::TableViewCell* cell = t.dequeueReusableCell(QStringLiteral("c"));
                              if (!cell) {
                                  cell = new plat::TableViewCell(QStringLiteral("c"));
                                  ++created;
                              }
                              cell->setTag(row);
                              return cell;
                          },
                          [this](int row) { selected.push_back(row); }});
        window->addSubview(table);
        table->setFrame(window->bounds());
        table->reloadData();
    }

    testenv::ShownWindow window;
    QObject owner;
    plat::TableView* table;
    int count;
    int made = 0;
    int created = 0;
    std::vector<int> selected;
};

TEST(TableView, OnlyRowsInViewHaveCellsAndCellsLeavingTheViewAreReused)
{
    ShownTable t(200);
    ASSERT_TRUE(t.window.exposed());
    const qreal height = t.table->frame().height();
    const int inView = int(std::ceil((height - 40) / 50)) + 1;
    EXPECT_LE(t.created, inView);
    EXPECT_EQ(t.table->cellForRow(0)->frame(), QRectF(0, 40, t.table->frame().width(), 50));
    EXPECT_EQ(t.table->tableHeaderView()->frame().top(), 0);

    const int createdBefore = t.created;
    for (qreal y = 0; y < 5000; y += 25)
        t.table->setContentOffset(QPointF(0, y));
    EXPECT_LE(t.created, createdBefore + 2) << "cells are reused";
    EXPECT_EQ(t.table->tableHeaderView()->frame().top(), -4975) << "the header scrolls with the rows";
    const int row = *t.table->rowAtPoint(QPointF(10, 10));
    EXPECT_EQ(t.table->cellForRow(row)->tag(), row);
    EXPECT_EQ(t.table->cellForRow(0), nullptr);
}

TEST(TableView, ATapSelectsItsRowAndADragDoesNot)
{
    ShownTable t(20);
    ASSERT_TRUE(t.window.exposed());
    QTest::mouseClick(t.table, Qt::LeftButton, {}, QPoint(20, 40 + 2 * 50 + 25));
    EXPECT_EQ(t.selected, std::vector<int>{2});

    // A vertical drag with the mouse scrolls the table (the kinetic scroller) and selects nothing.
    // The finger moves over time: the scroller follows it frame by frame.
    const QPoint from(20, 300);
    QTest::mousePress(t.table, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 10; ++i) {
        QTest::mouseMove(t.table, from - QPoint(0, 20 * i), 16);
        testenv::runEventLoop(std::chrono::milliseconds(16));
    }
    QTest::mouseRelease(t.table, Qt::LeftButton, {}, from - QPoint(0, 200), 16);
    EXPECT_TRUE(testenv::waitUntil([&] { return t.table->contentOffset().y() > 50; }));
    EXPECT_EQ(t.selected, std::vector<int>{2});
}

TEST(TableView, ASourceWhoseContextIsGoneIsNotAskedAgain)
{
    ShownTable t(20);
    ASSERT_TRUE(t.window.exposed());
    plat::EmptyDataSource empty;
    int asked = 0;
    auto* emptyOwner = new QObject();
    empty.description = [&] {
        ++asked;
        return QStringLiteral("none");
    };
    t.table->setEmptyDataSource(emptyOwner, empty);
    t.count = 0;
    t.table->reloadData();
    EXPECT_EQ(asked, 1);
    ASSERT_NE(t.table->emptyDataView(), nullptr);
    delete emptyOwner;
    t.table->reloadData();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(t.table->emptyDataView(), nullptr);

    t.count = 20;
    {
        QObject shortLived;
        t.table->setSource(&shortLived, {[] { return 5; }, nullptr, nullptr});
    }
    const int made = t.made;
    t.table->reloadData();
    EXPECT_EQ(t.table->numberOfRows(), 0);
    EXPECT_EQ(t.made, made);
}

TEST(RefreshHeader, AStartBeforeItIsShownWaitsAStartWhileRefreshingIsIgnoredAndItMayEndInItsAction)
{
    testenv::ScreenProfileScope profile(QStringLiteral("iphone"));
    auto window = std::make_unique<plat::Window>();
    auto* table = new plat::TableView();
    auto* header = new plat::RefreshHeader();
    table->setRefreshHeader(header);
    int started = 0;
    bool endInside = false;
    QObject owner;
    QObject::connect(header, &plat::RefreshHeader::refreshingStarted, &owner, [&] {
        ++started;
        if (endInside)
            header->endRefreshing();
    });
    window->addSubview(table);
    header->beginRefreshing();
    EXPECT_EQ(started, 0) << "not in a shown window yet";
    EXPECT_TRUE(header->isStartPending());
    window->makeKeyAndVisible();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(started, 1);
    EXPECT_DOUBLE_EQ(table->contentInset().top(), plat::RefreshHeader::kHeight);
    header->beginRefreshing();
    EXPECT_EQ(started, 1);
    header->endRefreshing();
    EXPECT_DOUBLE_EQ(table->contentInset().top(), 0);
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), 0);

    endInside = true;
    header->beginRefreshing();
    EXPECT_EQ(started, 2);
    EXPECT_FALSE(header->isRefreshing());
    header->beginRefreshing();
    EXPECT_EQ(started, 3) << "an ended refresh can start again";
}

} // namespace
