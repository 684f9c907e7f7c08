/*
 * Exercises the app's navigation controller on the plat UI layer: which pushed controllers hide
 * the bottom bar, when the edge-swipe pop may start, where content is laid out under the opaque
 * bar, and how the bar is drawn in each appearance. Most cases use the shared navigation fixture,
 * whose show() puts a root on nav_ inside window_. The look test runs in a child process because
 * the bar look is fixed on first use of the class.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <QPointer>
#include <QTest>

#include "Base/TqColorManager.h"
#include "Base/VdNavigationController.h"
#include "Base/ZbViewController.h"
#include "NavigationFixture.h"
#include "Other/Category/NexRuntimeFont.h"
#include "platform/ui/Color.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/Window.h"
#include "support/TestEnvironment.h"

namespace {

// The shared navigation fixture, in the light appearance.
class VdNavigationControllerTest : public apptest::NavigationFixture {
protected:
    void SetUp() override
    {
        // The current appearance is process-wide, so it is saved here, forced to light for
        // predictable colours, and restored in TearDown after the fixture's own teardown.
        savedStyle_ = plat::currentInterfaceStyle();
        plat::setCurrentInterfaceStyle(plat::InterfaceStyle::Light);
    }
    void TearDown() override
    {
        apptest::NavigationFixture::TearDown();
        plat::setCurrentInterfaceStyle(savedStyle_);
    }

private:
    plat::InterfaceStyle savedStyle_ = plat::InterfaceStyle::Light;
};

TEST_F(VdNavigationControllerTest, EveryControllerPushedAboveTheRootHidesTheBottomBar)
{
    // Both ways of installing the root must leave it unmarked and mark every later controller,
    // whether it is pushed with or without animation.
    for (const bool rootThroughConstructor : {true, false}) {
        SCOPED_TRACE(rootThroughConstructor ? "root given to the constructor" : "root pushed onto an empty stack");
        auto* root = new plat::ViewController();
        std::unique_ptr<app::VdNavigationController> nav(
            new app::VdNavigationController(rootThroughConstructor ? root : nullptr));
        if (!rootThroughConstructor)
            nav->pushViewController(root, false);
        auto* second = new plat::ViewController();
        auto* third = new plat::ViewController();
        nav->pushViewController(second, false);
        nav->pushViewController(third, true);
        EXPECT_FALSE(root->hidesBottomBarWhenPushed());
        EXPECT_TRUE(second->hidesBottomBarWhenPushed());
        EXPECT_TRUE(third->hidesBottomBarWhenPushed());
        EXPECT_EQ(nav->viewControllers(), (QList<plat::ViewController*>{root, second, third}));
    }
}

TEST_F(VdNavigationControllerTest, TheEdgeSwipeMayStartOnlyAboveTheRoot)
{
    auto* root = new plat::ViewController();
    show(root);
    EXPECT_EQ(nav_->edgesForExtendedLayout(), int(plat::RectEdgeNone));
    EXPECT_FALSE(nav_->gestureRecognizerShouldBegin());
    EXPECT_FALSE(nav_->interactivePopShouldBegin());

    // A real swipe at the root does nothing.
    plat::View* target = root->view();
    // Converts a point given in window coordinates at height 300 into the target widget's own
    // coordinates, so the drag starts at the left edge (x 4) whatever widget receives it.
    const auto at = [&](QWidget* w, int x) { return w->mapFromGlobal(window_->mapToGlobal(QPoint(x, 300))); };
    // Press at x 4, then move to x 300 over 50 ms: at the root the recogniser refuses, so no
    // transition starts and the stack keeps its single controller.
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, at(target, 4));
    QTest::mouseMove(target, at(target, 300), 50);
    EXPECT_FALSE(nav_->isTransitioning());
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, at(target, 300), 50);
    EXPECT_EQ(nav_->viewControllers().size(), 1);

    QPointer<plat::ViewController> second = new plat::ViewController();
    nav_->pushViewController(second, false);
    EXPECT_TRUE(nav_->gestureRecognizerShouldBegin());
    EXPECT_TRUE(nav_->interactivePopShouldBegin());

    target = second->view();
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, at(target, 4));
    QTest::mouseMove(target, at(target, 300), 50);
    EXPECT_TRUE(nav_->isTransitioning());
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, at(target, 300), 50);
    EXPECT_EQ(nav_->viewControllers(), (QList<plat::ViewController*>{root}));
    // The popped controller leaves the stack at once but is deleted later, so the QPointer is
    // polled until it clears.
    ASSERT_TRUE(testenv::waitUntil([&] { return second.isNull(); }));
    EXPECT_FALSE(nav_->gestureRecognizerShouldBegin());
}

TEST_F(VdNavigationControllerTest, ContentStartsBelowTheOpaqueBar)
{
    auto* root = new plat::ViewController();
    show(root);
    EXPECT_FALSE(plat::NavigationBar::appearance().translucent);
    // The bar sits under a 20-point status band and is 44 high across the 375-point screen; the
    // content view starts at 20 + 44 = 64 and fills the remaining 667 − 64 = 603 points.
    EXPECT_EQ(nav_->navigationBar()->frame(), QRectF(0, 20, 375, 44));
    EXPECT_EQ(root->view()->frame(), QRectF(0, 64, 375, 603));
}

// The colours of the bar as it is drawn, in the light and the dark appearance.
TEST_F(VdNavigationControllerTest, TheBarIsDrawnInTheSchemesColours)
{
    struct Case {
        plat::InterfaceStyle style;
        QColor bar;
        QColor title;
    };
    const std::vector<Case> cases = {
        {plat::InterfaceStyle::Light, QColor("#FFFFFF"), QColor("#333333")},
        {plat::InterfaceStyle::Dark, QColor("#000000"), QColor("#FFFFFF")},
    };
    auto* root = new plat::ViewController();
    root->setTitle(QStringLiteral("工单列表"));
    show(root);
    const plat::NavigationBarAppearance& look = plat::NavigationBar::appearance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style == plat::InterfaceStyle::Light ? "light" : "dark");
        plat::setCurrentInterfaceStyle(c.style);
        EXPECT_EQ(look.barTintColor.resolved(), c.bar);
        EXPECT_EQ(look.titleColor.resolved(), c.title);
        const QImage shot = window_->grab().toImage();
        EXPECT_EQ(shot.pixelColor(4, 10), c.bar) << "status band";
        EXPECT_EQ(shot.pixelColor(4, 40), c.bar) << "bar";
        // Somewhere in the title its glyphs are drawn in the title colour itself.
        const QRect title = nav_->navigationBar()->titleFrame().translated(0, 20).toAlignedRect();
        ASSERT_FALSE(title.isEmpty());
        bool found = false;
        for (int y = title.top(); y <= title.bottom() && !found; ++y)
            for (int x = title.left(); x <= title.right() && !found; ++x)
                found = shot.pixelColor(x, y) == c.title;
        EXPECT_TRUE(found);
    }
    // Checked after the loop, so under the dark appearance; 0.2 of full intensity is 0x33 per
    // channel, the same grey the screenshot test looks for.
    EXPECT_EQ(look.tintColor.resolved(), QColor::fromRgbF(0.2f, 0.2f, 0.2f, 1.0f));
}

// The look is fixed when the class is first used, so this runs in a process of its own where
// nothing has used it yet: a 414-point-wide phone with the app's font scaling loaded.
[[noreturn]] void checkTheLookSetOnFirstUse()
{
    plat::ScreenProfile::setCurrent(plat::ScreenProfile::named("iphone-plus"));
    app::NexRuntimeFont::load();
    app::VdNavigationController nav(new plat::ViewController());
    const plat::NavigationBarAppearance& look = plat::NavigationBar::appearance();
    int failures = 0;
    const auto check = [&](bool ok, const char* what) {
        if (!ok) {
            std::fprintf(stderr, "wrong %s\n", what);
            ++failures;
        }
    };
    // The title size scales with screen width: 18 × 414 / 375 = 19.872 points on this profile.
    check(std::abs(look.titleFont.pointSize - 18.0 * 414 / 375) < 1e-9, "title font size");
    check(!look.titleFont.bold, "title font weight");
    check(!look.translucent, "translucency");
    check(look.barTintColor.resolved(plat::InterfaceStyle::Light) == QColor("#FFFFFF"), "light bar tint");
    check(look.barTintColor.resolved(plat::InterfaceStyle::Dark) == QColor("#000000"), "dark bar tint");
    check(look.titleColor.resolved(plat::InterfaceStyle::Light) == QColor("#333333"), "light title colour");
    check(look.titleColor.resolved(plat::InterfaceStyle::Dark) == QColor("#FFFFFF"), "dark title colour");
    check(look.tintColor.resolved() == QColor::fromRgbF(0.2f, 0.2f, 0.2f, 1.0f), "tint colour");
    // Using the class again later leaves the look alone.
    plat::ScreenProfile::setCurrent(plat::ScreenProfile::named("iphone"));
    // A second controller built under the 375-point profile must not rescale the font; if the look
    // were recomputed it would give 18 × 375 / 375 = 18.
    app::VdNavigationController again(nullptr);
    check(std::abs(look.titleFont.pointSize - 18.0 * 414 / 375) < 1e-9, "title font kept");
    std::fflush(stderr);
    // std::_Exit skips destructors and atexit handlers, hence the explicit flush; the exit code is
    // the failure count, so only a clean run exits with 0.
    std::_Exit(failures);
}

TEST(VdNavigationControllerLook, IsSetOnceWhenTheClassIsFirstUsedWithTheScaledTitleFont)
{
    const std::string savedStyle = GTEST_FLAG_GET(death_test_style);
    // The threadsafe style re-runs the test binary for just this test, so the child has never used
    // the class; the default style forks this process, which would carry the look already fixed by
    // earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process, not a copy of this one
    EXPECT_EXIT(checkTheLookSetOnFirstUse(), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, savedStyle);
}

TEST_F(VdNavigationControllerTest, ScreenshotOfAPushedScreenWithTheBackImage)
{
    auto* root = new app::ZbViewController();
    root->setTitle(QStringLiteral("工单列表"));
    show(root);
    auto* screen = new app::ZbViewController();
    screen->setTitle(QStringLiteral("扫描"));
    nav_->pushViewController(screen, false);
    screen->view()->setBackgroundColor(app::TqColorManager::sharedMemory().TqBackgrocolor());
    auto* label = new plat::Label();
    label->setText(QStringLiteral("内容从导航栏下方开始"));
    label->setFrame(QRectF(15, 15, 345, 24));
    screen->view()->addSubview(label);

    plat::NavigationBar* bar = nav_->navigationBar();
    EXPECT_EQ(bar->title(), QStringLiteral("扫描"));
    EXPECT_NEAR(bar->titleFrame().center().x(), 375 / 2.0, 0.5);
    ASSERT_NE(bar->leftItemView(), nullptr);
    // Shifted by the status band into window coordinates, like the title frame above.
    const QRect item = bar->leftItemView()->geometry().translated(0, 20);

    const QImage shot = window_->grab().toImage();
    testenv::saveScreenshot(window_, QStringLiteral("nav-pushed"));
    EXPECT_EQ(shot.pixelColor(4, 10), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(370, 40), QColor(Qt::white));
    // Point (4, 100) lies left of the label, which starts at x 15, so it shows the screen's
    // background.
    EXPECT_EQ(shot.pixelColor(4, 100), QColor("#EFEFF4")) << "content below the bar";
    // The chevron is drawn in the tint colour inside the item, at its full 22-point size: its
    // strokes span 15 points from top to bottom, centred on the bar.
    QRect chevron;
    bool tinted = false;
    // Every pixel inside the item is scanned: one exact 0x333333 pixel proves the tint, and the
    // bounding box of all dark pixels (lightness under 128) measures the drawn chevron.
    for (int y = item.top(); y <= item.bottom(); ++y) {
        for (int x = item.left(); x <= item.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            tinted = tinted || c == QColor(0x33, 0x33, 0x33);
            if (c.lightness() < 128)
                chevron |= QRect(x, y, 1, 1);
        }
    }
    EXPECT_TRUE(tinted);
    // The bar spans 20 to 64 in the window, so its centre is 20 + 22 = 42; the bound of 14 allows
    // a point lost to anti-aliasing at the 15-point stroke height.
    EXPECT_GE(chevron.height(), 14);
    EXPECT_NEAR(chevron.center().y(), 20 + 22, 1.5);
}

} // namespace
