/*
 * Tests the navigation controller: pushing and popping with and without animation, when views
 * load, the order of appearance callbacks, when popped controllers are released, where the bar and
 * top view sit on different screen profiles, how the bar paints and shows back, left and right
 * items, and the interactive edge-swipe pop. The fixture resets the shared NavigationBar
 * appearance to an opaque default and restores it in TearDown, and screen_ keeps the "iphone"
 * profile in force for the test. show() wraps a root in a new navigation controller shown in a
 * window, which TearDown deletes before draining deferred releases. Probes log "name:event" into
 * log_, and the expected lists write calls made during a slide with a trailing asterisk.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/Window.h"
#include "support/ProbeViewController.h"
#include "support/TestEnvironment.h"

namespace {

using Probe = testenv::ProbeViewController;

// A navigation controller shown in a window on the "iphone" profile, with a fresh bar look.
class NavigationControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedLook_ = plat::NavigationBar::appearance();
        // appearance() is shared by every bar, so a look left behind by another test would change
        // colours and layout here; an opaque bar means content starts below it.
        plat::NavigationBar::appearance() = plat::NavigationBarAppearance();
        plat::NavigationBar::appearance().translucent = false;
    }

    void TearDown() override
    {
        // Deletes the window with the navigation controller inside it, then drains deferred
        // releases before the saved look comes back. If show() was never called, window_ is null
        // and the delete does nothing.
        delete window_;
        testenv::drainMainQueue();
        plat::NavigationBar::appearance() = savedLook_;
    }

    // A titled probe that also notes its view's loading.
    Probe* probe(const QString& name)
    {
        // LoadAndAppearance makes the probe log "didLoad" as well as its appearance calls.
        auto* probe = new Probe(name, &log_, Probe::Notes::LoadAndAppearance);
        probe->setTitle(name);
        return probe;
    }

    plat::NavigationController* show(plat::ViewController* root)
    {
        nav_ = new plat::NavigationController(root);
        window_ = testenv::showInWindow(nav_);
        return nav_;
    }

    // A point given in the window's coordinates, in the target's coordinates as they are now.
    QPoint at(QWidget* target, int x, int y) const { return target->mapFromGlobal(window_->mapToGlobal(QPoint(x, y))); }

    void waitForSlide()
    {
        // Waits until the animated push, pop or spring-back is over.
        ASSERT_TRUE(testenv::waitUntil([&] { return !nav_->isTransitioning(); }));
    }

    QStringList log_;
    plat::NavigationController* nav_ = nullptr;
    plat::Window* window_ = nullptr;
    // The profile applies for the whole test; one test switches it per case with set().
    testenv::ScreenProfileScope screen_{QStringLiteral("iphone")};

private:
    plat::NavigationBarAppearance savedLook_;
};

TEST_F(NavigationControllerTest, APushedControllerIsOnTheStackAndAChildBeforeItsViewLoads)
{
    Probe* root = probe("A");
    show(root);
    Probe* b = probe("B");
    EXPECT_FALSE(b->isViewLoaded());
    nav_->pushViewController(b, false);
    // The probe records the state it saw in viewDidLoad: the push has already made it part of the
    // stack and a child before its view loads.
    EXPECT_TRUE(b->hadNavigationControllerWhenLoaded);
    EXPECT_EQ(b->stackSeenWhenLoaded, (QList<plat::ViewController*>{root, b}));
    EXPECT_EQ(nav_->childViewControllers(), (QList<plat::ViewController*>{root, b}));
    EXPECT_EQ(nav_->topViewController(), b);
    // Pushing the same controller again changes nothing.
    nav_->pushViewController(b, false);
    EXPECT_EQ(nav_->viewControllers().size(), 2);
}

TEST_F(NavigationControllerTest, TheRootViewLoadsOnlyAfterTheNavigationControllersViewDidLoad)
{
    Probe* root = probe("A");
    auto* nav = new plat::NavigationController(root);
    EXPECT_FALSE(root->isViewLoaded());
    // Loading the navigation controller's view loads the root's view, which is placed one
    // container level below the navigation view.
    nav->view();
    EXPECT_TRUE(root->isViewLoaded());
    EXPECT_EQ(root->view()->parentWidget()->parentWidget(), nav->view());
    delete nav;
}

TEST_F(NavigationControllerTest, AppearanceCallbacksComeInOrderForPushAndPop)
{
    show(probe("A"));
    // Showing gives the root its load and then its appearance calls.
    EXPECT_EQ(log_, (QStringList{"A:didLoad", "A:willAppear", "A:didAppear"}));

    log_.clear();
    nav_->pushViewController(probe("B"), false);
    // The pushed controller loads before any appearance call; then both "will" calls, then both
    // "did" calls.
    EXPECT_EQ(log_, (QStringList{"B:didLoad", "A:willDisappear", "B:willAppear", "A:didDisappear", "B:didAppear"}));

    log_.clear();
    nav_->popViewControllerAnimated(false);
    EXPECT_EQ(log_, (QStringList{"B:willDisappear", "A:willAppear", "B:didDisappear", "A:didAppear"}));

    // Animated: the "will" calls come at once, the "did" calls when the slide has ended.
    log_.clear();
    nav_->pushViewController(probe("C"), true);
    // log_.mid(3) skips the three entries already checked.
    EXPECT_EQ(log_, (QStringList{"C:didLoad", "A:willDisappear*", "C:willAppear*"}));
    EXPECT_TRUE(nav_->isTransitioning());
    waitForSlide();
    EXPECT_EQ(log_.mid(3), (QStringList{"A:didDisappear*", "C:didAppear*"}));

    log_.clear();
    nav_->popViewControllerAnimated(true);
    EXPECT_EQ(log_, (QStringList{"C:willDisappear*", "A:willAppear*"}));
    waitForSlide();
    EXPECT_EQ(log_.mid(2), (QStringList{"C:didDisappear*", "A:didAppear*"}));

    // Taking the navigation controller off screen takes its top with it.
    log_.clear();
    // Hiding the window gives the top controller its disappear calls.
    window_->hide();
    EXPECT_EQ(log_, (QStringList{"A:willDisappear", "A:didDisappear"}));
}

TEST_F(NavigationControllerTest, APoppedControllerIsReleasedAfterItsSlideNeverDuringThePop)
{
    Probe* root = probe("A");
    show(root);
    Probe* b = probe("B");
    nav_->pushViewController(b, false);
    Probe* c = probe("C");
    nav_->pushViewController(c, false);

    // The animated pop returns the popped controller, which is already off the stack but is
    // expected to live until its slide ends.
    QPointer<plat::ViewController> popped = nav_->popViewControllerAnimated(true);
    EXPECT_EQ(popped.data(), c);
    EXPECT_EQ(nav_->viewControllers(), (QList<plat::ViewController*>{root, b}));
    EXPECT_EQ(nav_->topViewController(), b);
    EXPECT_FALSE(popped.isNull());
    EXPECT_TRUE(nav_->isTransitioning());
    bool slidingWhenReleased = true;
    // The destroyed signal records whether a slide was still running when the controller was
    // deleted.
    QObject::connect(c, &QObject::destroyed, [&] { slidingWhenReleased = nav_->isTransitioning(); });
    ASSERT_TRUE(testenv::waitUntil([&] { return popped.isNull(); }));
    EXPECT_FALSE(slidingWhenReleased) << "released before its slide ended";

    // Without animation it is released once control is back in the event loop.
    QPointer<plat::ViewController> second = nav_->popViewControllerAnimated(false);
    EXPECT_EQ(second.data(), b);
    EXPECT_FALSE(second.isNull());
    testenv::drainMainQueue();
    EXPECT_TRUE(second.isNull());

    // The root stays.
    EXPECT_EQ(nav_->popViewControllerAnimated(true), nullptr);
    EXPECT_EQ(nav_->viewControllers(), (QList<plat::ViewController*>{root}));
}

TEST_F(NavigationControllerTest, APushDuringASlideEndsTheSlideFirst)
{
    Probe* root = probe("A");
    show(root);
    Probe* b = probe("B");
    nav_->pushViewController(b, true);
    log_.clear();
    Probe* c = probe("C");
    // A non-animated push during the animated one first finishes that slide (the two starred "did"
    // calls), then performs its own calls without asterisks.
    nav_->pushViewController(c, false);
    EXPECT_EQ(log_,
              (QStringList{"A:didDisappear*", "B:didAppear*", "C:didLoad", "B:willDisappear", "C:willAppear", "B:didDisappear",
                           "C:didAppear"}));
    EXPECT_EQ(nav_->viewControllers(), (QList<plat::ViewController*>{root, b, c}));
    EXPECT_FALSE(nav_->isTransitioning());
    EXPECT_TRUE(root->view()->isHidden());
    EXPECT_TRUE(b->view()->isHidden());
    // Only the new top stays visible, placed at y 64, just below the bar that starts at 20 and is
    // 44 high on this profile.
    EXPECT_EQ(c->view()->frame().topLeft(), QPointF(0, 64));
}

TEST_F(NavigationControllerTest, TheTopViewFillsTheAreaBelowTheBarUnlessItExtendsUnderATranslucentOne)
{
    // One layout case: profile, bar translucency, extended-layout edges, whether the bar is
    // hidden, and the frames expected for the bar and the root's view.
    struct Case {
        const char* profile;
        bool translucent;
        int edges;
        bool barHidden;
        QRectF bar;
        QRectF content;
    };
    // On "iphone" an opaque bar spans y 20 to 64 and content gets 667 minus 64, so 603 high. On
    // "iphone-x" the bar starts at 44 and content gets 812 minus 88, so 724. Only a translucent
    // bar with the top edge extended, or a hidden bar, gives content the whole screen from y 0; a
    // translucent bar with no extended edges still keeps it below the bar.
    const std::vector<Case> cases = {
        {"iphone", false, plat::RectEdgeAll, false, {0, 20, 375, 44}, {0, 64, 375, 603}},
        {"iphone", true, plat::RectEdgeNone, false, {0, 20, 375, 44}, {0, 64, 375, 603}},
        {"iphone", true, plat::RectEdgeAll, false, {0, 20, 375, 44}, {0, 0, 375, 667}},
        {"iphone-x", false, plat::RectEdgeAll, false, {0, 44, 375, 44}, {0, 88, 375, 724}},
        {"iphone-x", true, plat::RectEdgeTop, false, {0, 44, 375, 44}, {0, 0, 375, 812}},
        {"iphone", false, plat::RectEdgeNone, true, {0, 20, 375, 44}, {0, 0, 375, 667}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + (c.translucent ? " translucent" : " opaque") + " edges " + std::to_string(c.edges) +
                     (c.barHidden ? " bar hidden" : ""));
        // The profile and the bar look are changed before the navigation controller is built, so
        // its first layout uses them.
        screen_.set(plat::ScreenProfile::named(c.profile));
        plat::NavigationBar::appearance().translucent = c.translucent;
        auto* root = new plat::ViewController();
        root->setEdgesForExtendedLayout(c.edges);
        plat::NavigationController nav(root);
        nav.setNavigationBarHidden(c.barHidden, false);
        nav.view();
        EXPECT_EQ(nav.navigationBar()->frame(), c.bar);
        EXPECT_EQ(nav.navigationBar()->isHidden(), c.barHidden);
        EXPECT_EQ(root->view()->frame(), c.content);
        // A pushed controller gets the same place.
        auto* next = new plat::ViewController();
        next->setEdgesForExtendedLayout(c.edges);
        nav.pushViewController(next, false);
        // A controller pushed later gets the same frame as the root did.
        EXPECT_EQ(next->view()->frame(), c.content);
    }
}

TEST_F(NavigationControllerTest, TheBarsColourFillsTheStatusBandAndTheBarAtPaintTime)
{
    auto& look = plat::NavigationBar::appearance();
    look.translucent = false;
    QColor tint(200, 30, 30);
    // The dynamic colour reads tint through a reference each time it is resolved, so changing tint
    // and grabbing again shows whether the colour is taken at paint time.
    look.barTintColor = plat::Color::dynamic([&](plat::InterfaceStyle) { return tint; });
    show(new plat::ViewController());
    QImage shot = window_->grab().toImage();
    // y 10 lies in the status band from 0 to 20, y 40 in the bar from 20 to 64, and y 200 in the
    // white content.
    EXPECT_EQ(shot.pixelColor(4, 10), tint); // status band
    EXPECT_EQ(shot.pixelColor(4, 40), tint); // bar
    EXPECT_EQ(shot.pixelColor(4, 200), QColor(Qt::white)); // content
    tint = QColor(20, 160, 40);
    shot = window_->grab().toImage();
    EXPECT_EQ(shot.pixelColor(4, 10), tint);
    EXPECT_EQ(shot.pixelColor(300, 40), tint);
}

TEST_F(NavigationControllerTest, AboveTheRootTheBarOffersABackItemThatPops)
{
    Probe* root = probe("工单列表");
    show(root);
    plat::NavigationBar* bar = nav_->navigationBar();
    EXPECT_EQ(bar->shownLeftItem(), nullptr);
    EXPECT_EQ(bar->leftItemView(), nullptr);
    EXPECT_EQ(bar->title(), QStringLiteral("工单列表"));

    QPointer<Probe> b = probe("B");
    nav_->pushViewController(b, false);
    EXPECT_EQ(bar->title(), QStringLiteral("B"));
    // With a controller below the top, the bar shows a back item titled with that controller's
    // title, at the left edge.
    ASSERT_TRUE(bar->showsBackItem());
    EXPECT_EQ(bar->shownLeftItem()->title(), QStringLiteral("工单列表"));
    ASSERT_NE(bar->leftItemView(), nullptr);
    EXPECT_EQ(bar->leftItemView()->geometry().left(), 0);

    // Only saves an image of the bar for inspection; nothing is asserted on it.
    testenv::saveScreenshot(window_, QStringLiteral("nav-default-back"));

    // The back title follows the controller below.
    root->setTitle(QStringLiteral("列表"));
    ASSERT_TRUE(bar->showsBackItem());
    EXPECT_EQ(bar->shownLeftItem()->title(), QStringLiteral("列表"));

    // Tapping the back item pops at once, but the popped controller must survive the tap itself
    // and be released only afterwards.
    QTest::mouseClick(bar->leftItemView(), Qt::LeftButton);
    EXPECT_EQ(nav_->viewControllers(), (QList<plat::ViewController*>{root}));
    EXPECT_FALSE(b.isNull()) << "released while its back item was being tapped";
    ASSERT_TRUE(testenv::waitUntil([&] { return b.isNull(); }));
    EXPECT_EQ(bar->title(), QStringLiteral("列表"));
    EXPECT_FALSE(bar->showsBackItem());
}

TEST_F(NavigationControllerTest, TheBackItemGivesWayToALeftItemOrToHidingIt)
{
    show(probe("A"));
    Probe* b = probe("B");
    nav_->pushViewController(b, false);
    plat::NavigationBar* bar = nav_->navigationBar();

    // Hiding the back button leaves no left item and no item view.
    b->navigationItem()->setHidesBackButton(true);
    EXPECT_EQ(bar->shownLeftItem(), nullptr);
    EXPECT_EQ(bar->leftItemView(), nullptr);

    int taps = 0;
    auto* own = new plat::BarButtonItem(QStringLiteral("关闭"), b, [&] { ++taps; });
    // The controller's own left item replaces the back item; tapping it runs its action but does
    // not pop, so the stack still holds two.
    b->navigationItem()->setLeftBarButtonItem(own);
    EXPECT_EQ(bar->shownLeftItem(), own);
    ASSERT_NE(bar->leftItemView(), nullptr);
    QTest::mouseClick(bar->leftItemView(), Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(nav_->viewControllers().size(), 2);

    // A disabled item does not act.
    own->setEnabled(false);
    QTest::mouseClick(bar->leftItemView(), Qt::LeftButton);
    EXPECT_EQ(taps, 1);

    // A disabled bar draws its items as disabled ones, and they do not act either.
    const QImage disabledItem = bar->leftItemView()->grab().toImage();
    own->setEnabled(true);
    const QImage enabledItem = bar->leftItemView()->grab().toImage();
    EXPECT_NE(enabledItem, disabledItem);
    bar->setEnabled(false);
    // A disabled bar draws an enabled item exactly like a disabled item and ignores taps on it.
    EXPECT_EQ(bar->leftItemView()->grab().toImage(), disabledItem);
    QTest::mouseClick(bar->leftItemView(), Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    bar->setEnabled(true);
}

TEST_F(NavigationControllerTest, TheBarFollowsItsItemsRightItemsAndCustomViews)
{
    Probe* root = probe("A");
    show(root);
    plat::NavigationBar* bar = nav_->navigationBar();
    QStringList taps;
    auto* save = new plat::BarButtonItem(QStringLiteral("确认"), root, [&] { taps << "save"; });
    auto* custom = new plat::View(QRectF(0, 0, 35, 35));
    // Right items are placed from the right edge inwards: the first ends 8 points from it, at 367
    // of 375, because QRect::right() is inclusive, and the custom view sits directly to its left.
    root->navigationItem()->setRightBarButtonItems({save, new plat::BarButtonItem(custom)});
    ASSERT_EQ(bar->rightItemViews().size(), 2);
    QWidget* saveView = bar->rightItemViews().at(0);
    EXPECT_EQ(saveView->geometry().right() + 1, 375 - 8);
    EXPECT_EQ(bar->rightItemViews().at(1), custom);
    EXPECT_EQ(custom->parentWidget(), bar);
    EXPECT_EQ(custom->frame().right(), saveView->geometry().left());
    // The 35-high custom view is centred in the 44-high bar, at y 4.5.
    EXPECT_EQ(custom->frame().top(), (44 - 35) / 2.0);
    QTest::mouseClick(saveView, Qt::LeftButton);
    EXPECT_EQ(taps, QStringList{"save"});

    // The title stays centred on the bar.
    root->setTitle(QStringLiteral("扫描结果"));
    EXPECT_EQ(bar->title(), QStringLiteral("扫描结果"));
    // The title stays centred at 187.5 even with items on the right.
    EXPECT_DOUBLE_EQ(bar->titleFrame().center().x(), 375 / 2.0);

    // Another controller on top: the custom view leaves the bar but stays with its item.
    nav_->pushViewController(probe("B"), false);
    // A pushed controller without items empties the right side; the custom view leaves the bar but
    // is not deleted, since the same widget returns after the pop.
    EXPECT_TRUE(bar->rightItemViews().isEmpty());
    EXPECT_NE(custom->parentWidget(), bar);
    nav_->popViewControllerAnimated(false);
    ASSERT_EQ(bar->rightItemViews().size(), 2);
    EXPECT_EQ(bar->rightItemViews().at(1), custom);
}

// --- Edge swipe ------------------------------------------------------------------------------

struct SwipeCase {
    const char* name;
    // Number of controllers on the stack, the root included.
    int controllers;
    // When false, a gate that always refuses is installed before the swipe.
    bool gateAllows;
    int pressX;
    QList<std::pair<int, int>> moves; // x in the window, milliseconds since the previous event
    // Milliseconds between the last move and the release.
    int releaseDelay;
    bool pops;
};

void PrintTo(const SwipeCase& c, std::ostream* os)
{
    *os << c.name;
}

// The parameterised form of the fixture, so each swipe case also gets the window, the probes and
// the reset bar look.
class EdgeSwipeTest : public NavigationControllerTest, public ::testing::WithParamInterface<SwipeCase> {};

TEST_P(EdgeSwipeTest, PopsOnlyWhenAllowedAndFarOrFastEnough)
{
    const SwipeCase& c = GetParam();
    Probe* root = probe("A");
    show(root);
    QList<QPointer<plat::ViewController>> pushed;
    // Pushes controllers minus one probes named "1", "2" and so on above the root.
    for (int i = 1; i < c.controllers; ++i) {
        pushed << probe(QString::number(i));
        nav_->pushViewController(pushed.last(), false);
    }
    if (!c.gateAllows)
        nav_->setInteractivePopGate(nav_, [] { return false; });
    const int before = int(nav_->viewControllers().size());
    QPointer<plat::ViewController> top = nav_->topViewController();
    QPointer<plat::View> target = top->view();
    // Every point keeps y 300 in the window and is mapped into the target's coordinates at the
    // moment of the event, because the target moves while it is dragged.
    auto local = [&](int x) { return at(target, x, 300); };

    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, local(c.pressX));
    int lastX = c.pressX;
    for (const auto& [x, delay] : c.moves) {
        // The delay passes before each move, so the distance and the delays set the speed of the
        // drag.
        QTest::mouseMove(target, local(x), delay);
        lastX = x;
    }
    const bool began = nav_->isTransitioning();
    // While the swipe runs, the top view's left edge follows the finger: in TwoControllersFar it
    // ends at 250 minus 5, so 245.
    if (began)
        EXPECT_NEAR(target->frame().left(), lastX - c.pressX, 1e-9) << "the top view follows the finger";
    else
        EXPECT_EQ(target->frame().left(), 0);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, local(lastX), c.releaseDelay);
    ASSERT_TRUE(testenv::waitUntil([&] { return !nav_->isTransitioning(); }));

    EXPECT_EQ(nav_->viewControllers().size(), c.pops ? before - 1 : before);
    if (c.pops) {
        // A pop by swipe releases the old top only after its slide; the new top is visible and
        // sits at y 64.
        ASSERT_TRUE(testenv::waitUntil([&] { return top.isNull(); }));
        EXPECT_FALSE(nav_->topViewController()->view()->isHidden());
        EXPECT_EQ(nav_->topViewController()->view()->frame().topLeft(), QPointF(0, 64));
    } else {
        ASSERT_FALSE(target.isNull()) << "released though it stayed";
        EXPECT_EQ(target->frame().topLeft(), QPointF(0, 64)) << "sprang back";
        EXPECT_FALSE(target->isHidden());
        // After a spring-back the controller below is hidden again and the back item is still
        // shown.
        if (before > 1) {
            EXPECT_TRUE(nav_->viewControllers().at(before - 2)->view()->isHidden());
            EXPECT_TRUE(nav_->navigationBar()->showsBackItem());
        }
    }
}

// TwoControllersFar drags 245 points and pops, TooShortAndSlow drags 95 points over 400 ms and
// springs back, yet ShortButFlicked pops after only 65 points in 32 ms. RootAlone has nothing to
// pop, PressAwayFromTheEdge starts at x 40, GateRefuses is refused by the gate, and LeftwardDrag
// moves from 15 to 2.
INSTANTIATE_TEST_SUITE_P(NavigationControllerTest, EdgeSwipeTest,
                         ::testing::Values(SwipeCase{"RootAlone", 1, true, 5, {{60, 50}, {250, 50}}, 50, false},
                                           SwipeCase{"TwoControllersFar", 2, true, 5, {{60, 50}, {250, 50}}, 50, true},
                                           SwipeCase{"ThreeControllersFar", 3, true, 10, {{200, 100}}, 100, true},
                                           SwipeCase{"TooShortAndSlow", 2, true, 5, {{40, 200}, {100, 200}}, 200, false},
                                           SwipeCase{"ShortButFlicked", 2, true, 5, {{30, 16}, {70, 16}}, 8, true},
                                           SwipeCase{"PressAwayFromTheEdge", 2, true, 40, {{150, 50}, {300, 50}}, 50, false},
                                           SwipeCase{"GateRefuses", 2, false, 5, {{60, 50}, {250, 50}}, 50, false},
                                           SwipeCase{"LeftwardDrag", 2, true, 15, {{2, 50}}, 50, false}),
                         [](const ::testing::TestParamInfo<SwipeCase>& info) { return std::string(info.param.name); });

// A swipe that goes back tells both controllers: first the calls for a pop, then the reversed
// "will" calls, and after the slide the "did" calls that leave B on top.
TEST_F(NavigationControllerTest, ASwipeThatSpringsBackTellsBothControllers)
{
    show(probe("A"));
    Probe* b = probe("B");
    nav_->pushViewController(b, false);
    plat::View* target = b->view();
    log_.clear();
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, at(target, 5, 300));
    // A 55-point drag after 200 ms, with the release another 300 ms later, is short and slow
    // enough to spring back; the swipe has already begun, so the pop's starred "will" calls are
    // logged.
    QTest::mouseMove(target, at(target, 60, 300), 200);
    EXPECT_EQ(log_, (QStringList{"B:willDisappear*", "A:willAppear*"}));
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, at(target, 60, 300), 300);
    waitForSlide();
    EXPECT_EQ(log_,
              (QStringList{"B:willDisappear*", "A:willAppear*", "A:willDisappear*", "B:willAppear*", "A:didDisappear*",
                           "B:didAppear*"}));
    EXPECT_EQ(nav_->topViewController(), b);
}

} // namespace
