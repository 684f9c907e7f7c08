/*
 * Tests modal presentation of view controllers in a shown key window: what covers the window and
 * takes touches, the order of appearance callbacks and completions, slide and fade animations,
 * which presentations are refused, dismissal from either end of a chain, and when controllers and
 * views are released. The fixture's window has a probe as its root. Every probe writes its
 * callbacks to log_ as "name:event", and the expected lists write calls made during an animation
 * with a trailing asterisk. Many checks of QPointer nulls come only after testenv::drainMainQueue,
 * because the expected releases are deferred to the event queue.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/Window.h"
#include "support/ProbeViewController.h"
#include "support/TestEnvironment.h"

namespace {

using Probe = testenv::ProbeViewController;

// A key window on the "iphone" profile whose root is a probe.
class ModalPresentationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test hit-tests or clicks in this window, so it must already be exposed.
        ASSERT_TRUE(window_.exposed());
        root_ = probe(QStringLiteral("root"));
        window_->setRootViewController(root_);
        // Drops anything logged while the root was installed, so each test's log starts empty.
        log_.clear();
    }

    // Each probe logs into the fixture's log_. A probe that is refused and has no parent is
    // expected to be deleted later on its own, so tests do not delete probes they hand to
    // presentViewController.
    Probe* probe(const QString& name) { return new Probe(name, &log_); }

    // Whether the widget at the point of the window is the view or inside it.
    bool onTop(const QWidget* view, const QPoint& point) const
    {
        // childAt returns the deepest widget at the point, so a hit on any subview of the
        // presented view still counts as the view being on top.
        const QWidget* hit = window_->childAt(point);
        return hit && (hit == view || view->isAncestorOf(hit));
    }

    testenv::ShownWindow window_;
    QStringList log_;
    Probe* root_ = nullptr;
};

TEST_F(ModalPresentationTest, ThePresentedViewCoversTheWholeWindowAboveTheNavigationBarAndTakesItsTouches)
{
    auto* rootScreen = probe(QStringLiteral("screen"));
    auto* nav = new plat::NavigationController(rootScreen);
    window_->setRootViewController(nav);
    // Runs pending main-queue work so the navigation controller is fully set up before the
    // screen's bounds are read for the button.
    testenv::drainMainQueue();
    // A button over the whole of the screen beneath: any touch that gets through would tap it.
    auto* beneath = new plat::Button;
    beneath->setFrame(rootScreen->view()->bounds());
    int beneathTaps = 0;
    beneath->addTarget(beneath, "tap", [&](plat::Button*) { ++beneathTaps; });
    rootScreen->view()->addSubview(beneath);

    auto* modal = probe(QStringLiteral("modal"));
    int completions = 0;
    // Without animation the completion runs inside presentViewController, so the count is already
    // 1 on the next line.
    ASSERT_TRUE(nav->presentViewController(modal, false, [&] { ++completions; }));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(nav->presentedViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), nav);
    // The visible controller is the modal, but the stack's top is unchanged: presenting does not
    // push.
    EXPECT_EQ(nav->visibleViewController(), modal);
    EXPECT_EQ(nav->topViewController(), rootScreen);

    // The modal view takes the whole window, including the status band and the navigation bar, not
    // only the area below the bar.
    EXPECT_EQ(modal->view()->frame(), window_->bounds());
    const QRect bar(nav->navigationBar()->mapTo(window_.get(), QPoint()), nav->navigationBar()->size());
    // The points cover the bar's centre, a top-left corner point, the middle and a point near the
    // bottom right. Each click goes to the window handle so it is hit-tested like a real touch.
    for (const QPoint& point : {bar.center(), QPoint(5, 5), QPoint(187, 400), QPoint(370, 660)}) {
        SCOPED_TRACE(testing::Message() << point.x() << "," << point.y());
        EXPECT_TRUE(onTop(modal->view(), point));
        QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {}, point);
    }
    EXPECT_EQ(beneathTaps, 0);

    nav->dismissViewControllerAnimated(false);
    EXPECT_EQ(nav->visibleViewController(), rootScreen);
    // The same middle point now reaches the button beneath, which shows that the earlier zero
    // count came from the modal covering it.
    QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {}, QPoint(187, 400));
    EXPECT_EQ(beneathTaps, 1);
}

// Gives, for one presentation style and animation choice, the full log expected from presenting
// and then from dismissing, completion included.
struct CallbackCase {
    const char* name;
    plat::ModalPresentationStyle style;
    bool animated;
    QStringList onPresent;
    QStringList onDismiss;
};

TEST_F(ModalPresentationTest, AppearanceCallbacksReachThePresentedAndAFullScreenPresenterAndCompletionComesLast)
{
    using Style = plat::ModalPresentationStyle;
    const std::vector<CallbackCase> cases = {
        {"full screen",
         Style::FullScreen,
         false,
         {"root:willDisappear", "modal:willAppear", "root:didDisappear", "modal:didAppear", "completion"},
         {"modal:willDisappear", "root:willAppear", "modal:didDisappear", "root:didAppear", "completion"}},
        {"full screen, animated",
         Style::FullScreen,
         true,
         {"root:willDisappear*", "modal:willAppear*", "root:didDisappear*", "modal:didAppear*", "completion"},
         {"modal:willDisappear*", "root:willAppear*", "modal:didDisappear*", "root:didAppear*", "completion"}},
        // The presenter stays in sight beneath (an alert): it is told nothing.
        {"over full screen",
         Style::OverFullScreen,
         false,
         {"modal:willAppear", "modal:didAppear", "completion"},
         {"modal:willDisappear", "modal:didDisappear", "completion"}},
        {"over full screen, animated",
         Style::OverFullScreen,
         true,
         {"modal:willAppear*", "modal:didAppear*", "completion"},
         {"modal:willDisappear*", "modal:didDisappear*", "completion"}},
    };
    // The same root presents every case in turn, so each dismissal has to finish and its released
    // controller be drained before the next case starts.
    for (const CallbackCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* modal = probe(QStringLiteral("modal"));
        modal->setModalPresentationStyle(c.style);
        log_.clear();
        bool presented = false;
        ASSERT_TRUE(root_->presentViewController(modal, c.animated, [&] {
            log_ << QStringLiteral("completion");
            presented = true;
        }));
        // The state changes at once; an animated presentation finishes later.
        EXPECT_EQ(root_->presentedViewController(), modal);
        // Only a non-animated presentation has run its completion by now; an animated one is still
        // coming in.
        EXPECT_EQ(presented, !c.animated);
        // waitUntil runs the event loop until the predicate holds; ASSERT ends the case if it
        // never does.
        ASSERT_TRUE(testenv::waitUntil([&] { return presented; }));
        EXPECT_EQ(log_, c.onPresent);

        log_.clear();
        bool dismissed = false;
        modal->dismissViewControllerAnimated(c.animated, [&] {
            log_ << QStringLiteral("completion");
            dismissed = true;
        });
        // Dismissal clears the link in both directions at once, even while the animated dismissal
        // is still running.
        EXPECT_EQ(root_->presentedViewController(), nullptr);
        EXPECT_EQ(modal->presentingViewController(), nullptr);
        EXPECT_EQ(dismissed, !c.animated);
        ASSERT_TRUE(testenv::waitUntil([&] { return dismissed; }));
        EXPECT_EQ(log_, c.onDismiss);
        // Lets the dismissed modal's deferred release run before the next case creates another
        // probe with the same name.
        testenv::drainMainQueue();
    }
}

TEST_F(ModalPresentationTest, AnAnimatedPresentationSlidesUpOrFadesIn)
{
    auto* sliding = probe(QStringLiteral("sliding"));
    bool done = false;
    ASSERT_TRUE(root_->presentViewController(sliding, true, [&] { done = true; }));
    // With the default transition the view starts with its top below half the window height and
    // slides up to cover the window.
    EXPECT_GT(sliding->view()->frame().top(), window_->bounds().height() / 2); // starts from the bottom
    ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
    EXPECT_EQ(sliding->view()->frame(), window_->bounds());
    done = false;
    // A non-animated dismissal runs its completion before returning, so done can be asserted at
    // once.
    root_->dismissViewControllerAnimated(false, [&] { done = true; });
    ASSERT_TRUE(done);

    auto* fading = probe(QStringLiteral("fading"));
    fading->setModalTransitionStyle(plat::ModalTransitionStyle::CrossDissolve);
    done = false;
    ASSERT_TRUE(root_->presentViewController(fading, true, [&] { done = true; }));
    // A cross dissolve puts the view in its final frame at once and only changes alpha, which
    // starts below 0.5 and ends at 1.0.
    EXPECT_EQ(fading->view()->frame(), window_->bounds());
    EXPECT_LT(fading->view()->alpha(), 0.5);
    ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
    EXPECT_EQ(fading->view()->alpha(), 1.0);
}

TEST_F(ModalPresentationTest, AControllerThatAlreadyPresentsRefusesAndTheRefusedOneIsReleased)
{
    auto* first = probe(QStringLiteral("first"));
    // The first presentation is animated and not waited for, so the next attempt happens while it
    // is still coming in.
    ASSERT_TRUE(root_->presentViewController(first, true));
    log_.clear();

    QPointer<Probe> second = probe(QStringLiteral("second"));
    bool completed = false;
    // Also while the first presentation is still coming in.
    EXPECT_FALSE(root_->presentViewController(second, false, [&] { completed = true; }));
    EXPECT_EQ(root_->presentedViewController(), first);
    EXPECT_EQ(second->presentingViewController(), nullptr);
    // A refused controller never loads its view, and with log_ empty no controller got any
    // callback.
    EXPECT_FALSE(second->isViewLoaded());
    EXPECT_FALSE(completed);
    EXPECT_EQ(log_, QStringList()); // nobody was told anything
    // The refused controller had no parent, so it is expected to be deleted through the event
    // queue; the QPointer becomes null only after the drain.
    testenv::drainMainQueue();
    EXPECT_TRUE(second.isNull());

    // A refused controller that somebody owns is left alone.
    QObject owner;
    QPointer<Probe> owned = probe(QStringLiteral("owned"));
    // With a QObject parent the refused controller is not deleted; owner, on the stack, deletes it
    // at the end of the test.
    owned->setParent(&owner);
    EXPECT_FALSE(root_->presentViewController(owned, false));
    testenv::drainMainQueue();
    EXPECT_FALSE(owned.isNull());
}

TEST_F(ModalPresentationTest, AControllerShownElsewhereIsNotPresentedAndNotTouched)
{
    auto* other = probe(QStringLiteral("other"));
    ASSERT_TRUE(root_->presentViewController(other, false));
    auto* stacked = probe(QStringLiteral("stacked"));
    plat::NavigationController nav(stacked);

    // One refused presentation: presenter tries to present controller.
    struct Case {
        const char* name;
        plat::ViewController* presenter;
        plat::ViewController* controller;
    };
    auto* fresh = probe(QStringLiteral("fresh"));
    // The refused cases are no controller, a controller presenting itself, one already presented
    // by root_, root_ as presented by its own presented controller (a cycle), and a controller on
    // a navigation stack.
    const std::vector<Case> cases = {
        {"null", fresh, nullptr},
        {"itself", fresh, fresh},
        {"already presented", fresh, other},
        {"its own presenter", other, root_},
        {"on a navigation stack", fresh, stacked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<plat::ViewController> watched(c.controller);
        EXPECT_FALSE(c.presenter->presentViewController(c.controller, false));
        EXPECT_EQ(c.presenter->presentedViewController(), nullptr);
        testenv::drainMainQueue();
        // The pointer still equal to the one given shows that the refused controller was not
        // deleted; in the null case both stay null.
        EXPECT_EQ(watched.data(), c.controller);
    }
    EXPECT_EQ(root_->presentedViewController(), other);
    EXPECT_EQ(other->presentingViewController(), root_);
    EXPECT_EQ(nav.topViewController(), stacked);
    // fresh was only ever refused as a presenter or as itself, so the test deletes it itself.
    delete fresh;
}

// A presented screen with a button that dismisses the screen itself.
class SelfClosing : public plat::ViewController {
public:
    plat::Button* close = nullptr;
    bool* aliveAfterDismissCall = nullptr; // the test's flag: the screen may be gone when it reads it
    // Passed as the completion of the dismissal that the close button starts.
    std::function<void()> onCompletion;

protected:
    void viewDidLoad() override
    {
        close = new plat::Button;
        close->setFrame(QRectF(10, 100, 120, 44));
        close->setTitle(QStringLiteral("关闭"));
        // The handler calls dismiss and then still uses members of this controller, so the
        // controller must outlive the dismiss call for the rest of the handler to run.
        close->addTarget(this, "close", [this](plat::Button*) {
            dismissViewControllerAnimated(false, onCompletion);
            *aliveAfterDismissCall = true; // still running code of its own
            close->setTitle(QStringLiteral("已关闭"));
        });
        view()->addSubview(close);
    }
};

TEST_F(ModalPresentationTest, ThePresentedControllerIsReleasedAfterItIsGoneNeverWhileItsCodeRuns)
{
    auto* screen = new SelfClosing;
    QPointer<SelfClosing> watched(screen);
    bool aliveAfterDismissCall = false;
    screen->aliveAfterDismissCall = &aliveAfterDismissCall;
    bool aliveInCompletion = false;
    bool hiddenInCompletion = false;
    // Records whether the controller still exists and whether its view is already hidden when the
    // dismissal's completion runs.
    screen->onCompletion = [&] {
        aliveInCompletion = !watched.isNull();
        hiddenInCompletion = watched && !watched->view()->isVisible();
    };
    ASSERT_TRUE(root_->presentViewController(screen, false));
    // The view is watched apart from its controller because it must be released as well.
    QPointer<plat::View> view = screen->view();

    // The button's centre is mapped into window coordinates so that the click travels through the
    // window's normal hit-testing.
    const QPoint at = screen->close->mapTo(window_.get(), screen->close->rect().center());
    QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(aliveAfterDismissCall);
    EXPECT_TRUE(aliveInCompletion);
    EXPECT_TRUE(hiddenInCompletion);
    EXPECT_EQ(root_->presentedViewController(), nullptr);
    // Controller and view are both released only after the main queue is drained, never inside the
    // click.
    testenv::drainMainQueue();
    EXPECT_TRUE(watched.isNull());
    EXPECT_TRUE(view.isNull());
}

TEST_F(ModalPresentationTest, DismissingFromThePresenterOrThePresentedWorksAndWithNothingPresentedNothingHappens)
{
    // Each pass presents a fresh modal and dismisses it with animation, first from the presenter
    // and then from the presented controller.
    for (const bool fromPresented : {false, true}) {
        SCOPED_TRACE(fromPresented ? "from the presented" : "from the presenter");
        QPointer<Probe> modal = probe(QStringLiteral("modal"));
        ASSERT_TRUE(root_->presentViewController(modal, false));
        int completions = 0;
        (fromPresented ? static_cast<plat::ViewController*>(modal) : root_)->dismissViewControllerAnimated(true, [&] {
            ++completions;
        });
        ASSERT_TRUE(testenv::waitUntil([&] { return completions == 1; }));
        testenv::drainMainQueue();
        EXPECT_TRUE(modal.isNull());
    }

    log_.clear();
    bool completed = false;
    // With nothing presented the call does nothing: the completion does not run and no callback is
    // logged.
    root_->dismissViewControllerAnimated(false, [&] { completed = true; });
    EXPECT_FALSE(completed);
    EXPECT_EQ(log_, QStringList());
}

TEST_F(ModalPresentationTest, DismissingAPresenterInTheMiddleTakesTheControllersAboveWithIt)
{
    auto* picker = probe(QStringLiteral("picker"));
    ASSERT_TRUE(root_->presentViewController(picker, false));
    auto* alert = probe(QStringLiteral("alert"));
    // Over full screen, so the picker stays in sight beneath the alert.
    alert->setModalPresentationStyle(plat::ModalPresentationStyle::OverFullScreen);
    ASSERT_TRUE(picker->presentViewController(alert, false));
    QPointer<Probe> watchedPicker(picker), watchedAlert(alert);
    log_.clear();

    bool done = false;
    // Dismissing at the root takes out the whole chain; the links are cleared at once while the
    // animation runs.
    root_->dismissViewControllerAnimated(true, [&] { done = true; });
    EXPECT_EQ(root_->presentedViewController(), nullptr);
    EXPECT_EQ(picker->presentedViewController(), nullptr);
    EXPECT_EQ(alert->presentingViewController(), nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
    // The alert over the picker was in sight as well as the picker.
    EXPECT_EQ(log_,
              (QStringList{"alert:willDisappear*", "picker:willDisappear*", "root:willAppear*", "alert:didDisappear*",
                           "picker:didDisappear*", "root:didAppear*"}));
    testenv::drainMainQueue();
    EXPECT_TRUE(watchedPicker.isNull());
    EXPECT_TRUE(watchedAlert.isNull());
}

TEST_F(ModalPresentationTest, ADismissalDuringTheComingInEndsThePresentationFirst)
{
    auto* modal = probe(QStringLiteral("modal"));
    QStringList order;
    // An animated presentation followed at once by a non-animated dismissal: the expected order
    // shows the presentation finishing, with its starred calls and completion, before the
    // dismissal runs.
    ASSERT_TRUE(root_->presentViewController(modal, true, [&] { order << QStringLiteral("presented"); }));
    root_->dismissViewControllerAnimated(false, [&] { order << QStringLiteral("dismissed"); });
    EXPECT_EQ(order, (QStringList{"presented", "dismissed"}));
    EXPECT_EQ(log_,
              (QStringList{"root:willDisappear*", "modal:willAppear*", "root:didDisappear*", "modal:didAppear*",
                           "modal:willDisappear", "root:willAppear", "modal:didDisappear", "root:didAppear"}));
    // Nothing of the stopped animation comes afterwards.
    testenv::runEventLoop(std::chrono::milliseconds(plat::ViewController::kModalTransitionMilliseconds + 100));
    EXPECT_EQ(order.size(), 2);
    EXPECT_EQ(log_.size(), 8);
}

TEST_F(ModalPresentationTest, ThePresenterCanPresentAgainWhileTheDismissedOneIsStillGoing)
{
    auto* first = probe(QStringLiteral("first"));
    ASSERT_TRUE(root_->presentViewController(first, false));
    bool gone = false;
    // The animated dismissal clears presentedViewController at once, so the next presentation is
    // accepted while the first modal is still leaving.
    root_->dismissViewControllerAnimated(true, [&] { gone = true; });
    auto* second = probe(QStringLiteral("second"));
    bool shown = false;
    ASSERT_TRUE(root_->presentViewController(second, true, [&] { shown = true; }));
    ASSERT_TRUE(testenv::waitUntil([&] { return gone && shown; }));
    EXPECT_EQ(root_->presentedViewController(), second);
    EXPECT_TRUE(second->view()->isVisible());
    // The second modal, not the leaving first one, is hit at the middle of the window.
    EXPECT_TRUE(onTop(second->view(), QPoint(187, 300)));
}

TEST_F(ModalPresentationTest, AReleasedPresenterTakesThePresentedViewOutOfTheWindowAtOnce)
{
    auto* presenter = probe(QStringLiteral("presenter"));
    ASSERT_TRUE(root_->presentViewController(presenter, false));
    auto* modal = probe(QStringLiteral("modal"));
    ASSERT_TRUE(presenter->presentViewController(modal, false));
    QPointer<Probe> watched(modal);
    QPointer<plat::View> modalView = modal->view();

    // Deleting the presenter deletes its presented controller at once, and root_ no longer reports
    // a presented controller.
    delete presenter;
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(root_->presentedViewController(), nullptr);
    ASSERT_FALSE(modalView.isNull()); // its deletion is deferred, but it is out of sight
    EXPECT_FALSE(modalView->isVisible());
    // The modal view still exists, since its deletion is deferred, but it is hidden and no longer
    // takes hits: the root view is now on top.
    EXPECT_TRUE(onTop(root_->view(), QPoint(187, 300)));
}

TEST(ModalPresentationWithoutWindow, IsRefusedWhenThereIsNoWindow)
{
    {
        // A window made key and then destroyed at the end of this block leaves no key window, as
        // the ASSERT below checks.
        plat::Window gone;
        gone.makeKeyAndVisible();
    }
    ASSERT_EQ(plat::Window::keyWindow(), nullptr);
    plat::ViewController presenter;
    QPointer<plat::ViewController> modal = new plat::ViewController;
    // With no key window the presentation is refused, and the unparented controller is deleted
    // after the drain like any refused one.
    EXPECT_FALSE(presenter.presentViewController(modal, false));
    EXPECT_EQ(presenter.presentedViewController(), nullptr);
    testenv::drainMainQueue();
    EXPECT_TRUE(modal.isNull());
}

} // namespace
