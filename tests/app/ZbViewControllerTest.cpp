/*
 * Checks ZbViewController on the shared navigation fixture. Only controllers above the root of a
 * stack get the back item with the image named backimg. Tapping it pops the stack, and the screen
 * is deleted only after the animation. The zb_addSubviews and zb_bindViewModel hooks run once,
 * after viewDidLoad finishes and after the back item is set. RecordingScreen logs its steps, so
 * the order can be compared as a list.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include "Base/ZbViewController.h"
#include "NavigationFixture.h"
#include "platform/core/Bundle.h"
#include "platform/ui/NavigationBar.h"
#include "support/TestEnvironment.h"

namespace {

// Writes down its own loading steps around the base's.
class RecordingScreen : public app::ZbViewController {
public:
    explicit RecordingScreen(QStringList* log)
        : log_(log)
    {
    }

    // Logs whether the back item is already there, which tells whether the item was set before the
    // hooks ran.
    void zb_addSubviews() override
    {
        *log_ << (navigationItem()->leftBarButtonItem() ? "zb_addSubviews with back item" : "zb_addSubviews");
    }
    void zb_bindViewModel() override { *log_ << "zb_bindViewModel"; }

protected:
    // Logging on both sides of the base call shows that the hooks run after the whole override
    // returns, not inside the base viewDidLoad.
    void viewDidLoad() override
    {
        *log_ << "viewDidLoad:before base";
        app::ZbViewController::viewDidLoad();
        *log_ << "viewDidLoad:after base";
    }

private:
    QStringList* log_;
};

class ZbViewControllerTest : public apptest::NavigationFixture {};

TEST_F(ZbViewControllerTest, OnlyAScreenAboveTheFirstOnItsStackGetsTheBackImageItem)
{
    auto* root = new app::ZbViewController();
    show(root);
    EXPECT_EQ(root->navigationItem()->leftBarButtonItem(), nullptr);
    EXPECT_EQ(nav_->navigationBar()->shownLeftItem(), nullptr);

    auto* second = new app::ZbViewController();
    nav_->pushViewController(second, false);
    plat::BarButtonItem* item = second->navigationItem()->leftBarButtonItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->imageName(), QStringLiteral("backimg"));
    EXPECT_EQ(item->style(), plat::BarButtonItem::Style::Done);
    EXPECT_FALSE(plat::Bundle::imageNamed(QStringLiteral("backimg")).isNull()) << "the app carries the image";
    // The bar shows the screen's own item, not its default back item.
    EXPECT_EQ(nav_->navigationBar()->shownLeftItem(), item);
    EXPECT_FALSE(nav_->navigationBar()->showsBackItem());

    // A screen on no stack gets none.
    app::ZbViewController alone;
    // view() forces loading; a controller on no stack still gets no back item.
    alone.view();
    EXPECT_EQ(alone.navigationItem()->leftBarButtonItem(), nullptr);
}

TEST_F(ZbViewControllerTest, TappingTheBackImageItemPopsAndTheScreenGoesOnlyAfterwards)
{
    auto* root = new app::ZbViewController();
    show(root);
    QPointer<app::ZbViewController> second = new app::ZbViewController();
    nav_->pushViewController(second, false);
    QWidget* itemView = nav_->navigationBar()->leftItemView();
    ASSERT_NE(itemView, nullptr);

    // The pop takes the controller off the stack list at once, but the controller must stay alive
    // until its own tap handler and the animation finish.
    QTest::mouseClick(itemView, Qt::LeftButton);
    EXPECT_EQ(nav_->viewControllers(), (QList<plat::ViewController*>{root}));
    EXPECT_FALSE(second.isNull()) << "destroyed during its own tap";
    EXPECT_TRUE(nav_->isTransitioning()) << "the pop is animated";
    ASSERT_TRUE(testenv::waitUntil([&] { return second.isNull(); }));
    EXPECT_EQ(nav_->navigationBar()->shownLeftItem(), nullptr);

    // The same through the item's own trigger.
    QPointer<app::ZbViewController> third = new app::ZbViewController();
    nav_->pushViewController(third, false);
    // Firing the item directly must give the same pop and deferred deletion as a tap.
    third->navigationItem()->leftBarButtonItem()->trigger();
    EXPECT_EQ(nav_->viewControllers(), (QList<plat::ViewController*>{root}));
    EXPECT_FALSE(third.isNull());
    ASSERT_TRUE(testenv::waitUntil([&] { return third.isNull(); }));
}

TEST_F(ZbViewControllerTest, HooksRunAfterTheWholeOfViewDidLoadAddSubviewsFirst)
{
    QStringList log;
    RecordingScreen screen(&log);
    EXPECT_TRUE(log.isEmpty());
    screen.view();
    EXPECT_EQ(log, (QStringList{"viewDidLoad:before base", "viewDidLoad:after base", "zb_addSubviews", "zb_bindViewModel"}));
    // Later uses of the view run nothing again.
    screen.view();
    EXPECT_EQ(log.size(), 4);
}

TEST_F(ZbViewControllerTest, AScreenPushedOnAStackRunsItsHooksAfterItsBackItemIsSet)
{
    show(new app::ZbViewController());
    QStringList log;
    nav_->pushViewController(new RecordingScreen(&log), false);
    EXPECT_EQ(
        log,
        (QStringList{"viewDidLoad:before base", "viewDidLoad:after base", "zb_addSubviews with back item", "zb_bindViewModel"}));
}

TEST_F(ZbViewControllerTest, AScreenDestroyedBeforeItsViewLoadsRunsNoHook)
{
    QStringList log;
    {
        RecordingScreen screen(&log);
    }
    auto* pushedThenDropped = new RecordingScreen(&log);
    delete pushedThenDropped;
    // Runs any queued main-thread work, so hooks deferred past construction would have shown up in
    // the log.
    testenv::drainMainQueue();
    EXPECT_TRUE(log.isEmpty());
}

} // namespace
