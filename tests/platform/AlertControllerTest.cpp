/*
 * Checks that an alert controller presented over a screen shows its title, message and actions on
 * a centred card, keeps at most one cancel action, closes before running the chosen handler once,
 * and lets its cover swallow touches meant for the screen beneath. SetUp makes a fresh Screen the
 * root of a shown window. The present helper waits for the fade-in completion, and buttons are
 * tapped by title through the test environment. Screen counts its appearance callbacks and the
 * taps on its full-view button, so the tests can prove the screen beneath was neither told of the
 * alert nor touched.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include "platform/ui/AlertCard.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/Window.h"
#include "support/TestEnvironment.h"

namespace {

using Style = plat::AlertController::ActionStyle;

// A screen that counts its appearance callbacks and carries a button over all of its view.
class Screen : public plat::ViewController {
public:
    // Each of the four appearance overrides bumps this. The dismissal test zeroes it after
    // presenting and expects it to stay zero while the alert comes and goes.
    int callbacks = 0;
    int taps = 0;
    void viewWillAppear(bool) override { ++callbacks; }
    void viewDidAppear(bool) override { ++callbacks; }
    void viewWillDisappear(bool) override { ++callbacks; }
    void viewDidDisappear(bool) override { ++callbacks; }

protected:
    // The button is sized to the view's bounds when the view loads, so a click anywhere on the
    // screen counts as a tap unless something above it takes the touch.
    void viewDidLoad() override
    {
        auto* button = new plat::Button;
        button->setFrame(view()->bounds());
        button->addTarget(this, "tap", [this](plat::Button*) { ++taps; });
        view()->addSubview(button);
    }
};

class AlertControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here stops the test before its body runs, since every tap and layout
        // check needs the window on screen.
        ASSERT_TRUE(window_.exposed());
        // The fixture keeps only a raw pointer so it can read the screen's counters after the
        // window takes it as root.
        screen_ = new Screen;
        window_->setRootViewController(screen_);
    }

    // Taps the button of the alert with that title where it shows in the window.
    void tap(plat::AlertController* alert, const QString& title) { testenv::tapAlertButton(window_.get(), alert->card(), title); }

    // Presents the alert and waits until it has faded in.
    void present(plat::AlertController* alert)
    {
        bool shown = false;
        // An ASSERT inside a helper returns only from the helper, so a failed presentation is
        // reported but the calling test carries on.
        ASSERT_TRUE(screen_->presentViewController(alert, true, [&] { shown = true; }));
        // Waits until the completion passed to presentViewController has run, so later checks see
        // the finished card rather than one still animating.
        ASSERT_TRUE(testenv::waitUntil([&] { return shown; }));
    }

    testenv::ShownWindow window_;
    Screen* screen_ = nullptr;
};

TEST_F(AlertControllerTest, ShowsTheAlertCardWithTheActionsInOrderAndTheCancelActionInBold)
{
    auto* alert = new plat::AlertController(QStringLiteral("提示"), QStringLiteral("你确定要删除所有图片吗？"));
    alert->addAction(QStringLiteral("删除"), Style::Destructive);
    alert->addAction(QStringLiteral("取消"), Style::Cancel);
    alert->addAction(QStringLiteral("再取消"), Style::Cancel); // refused: one cancel action at most
    present(alert);

    plat::AlertCard* card = alert->card();
    // The alert's own view covers the whole window, and that full cover is what blocks touches in
    // the later test.
    EXPECT_EQ(alert->view()->frame(), window_->bounds());
    EXPECT_EQ(card->titleLabel()->text(), QStringLiteral("提示"));
    EXPECT_EQ(card->messageLabel()->text(), QStringLiteral("你确定要删除所有图片吗？"));
    ASSERT_EQ(alert->actions().size(), 2u);
    ASSERT_EQ(card->numberOfButtons(), 2);
    EXPECT_EQ(card->buttonTitleAtIndex(0), QStringLiteral("删除"));
    EXPECT_EQ(card->buttonTitleAtIndex(1), QStringLiteral("取消"));
    // The index follows the order the actions were added, so the cancel action, added second, is 1
    // even though it is drawn on the left.
    EXPECT_EQ(card->cancelButtonIndex(), 1);
    EXPECT_TRUE(card->buttonAt(1)->titleFont().bold);
    EXPECT_FALSE(card->buttonAt(0)->titleFont().bold);
    // The destructive button and the cancel button must resolve to different normal-state title
    // colours.
    EXPECT_NE(card->buttonAt(0)->titleColorForState(plat::ControlState::Normal).resolved(),
              card->buttonAt(1)->titleColorForState(plat::ControlState::Normal).resolved());
    // Two buttons in a row, cancel on the left, on a card in the middle of the window.
    const QRect cancel(card->buttonAt(1)->mapTo(window_.get(), QPoint()), card->buttonAt(1)->size());
    const QRect destroy(card->buttonAt(0)->mapTo(window_.get(), QPoint()), card->buttonAt(0)->size());
    // With two actions the buttons share a top edge, and index 1 (cancel) lies left of index 0, so
    // screen order differs from index order.
    EXPECT_EQ(cancel.top(), destroy.top());
    EXPECT_LT(cancel.left(), destroy.left());
    // The card's centre must be within one pixel of the window's centre on both axes.
    EXPECT_NEAR(card->cardFrame().center().x(), window_->bounds().center().x(), 1.0);
    EXPECT_NEAR(card->cardFrame().center().y(), window_->bounds().center().y(), 1.0);

    // An action added while the alert shows gets its button; now they are stacked, cancel last.
    alert->addAction(QStringLiteral("移动"), Style::Default);
    // A third action switches the layout to a stack. Cancel, still index 1, must lie below the new
    // index-2 button.
    ASSERT_EQ(card->numberOfButtons(), 3);
    EXPECT_GT(card->buttonAt(1)->frame().top(), card->buttonAt(2)->frame().top());
    // Dismissed without animation so that no fade is still pending when the fixture is torn down.
    alert->dismissViewControllerAnimated(false);
}

TEST_F(AlertControllerTest, ChoosingAnActionClosesTheAlertThenRunsItsHandlerOnce)
{
    auto* alert = new plat::AlertController(QStringLiteral("提示"), QStringLiteral("x"));
    // The QPointer becomes null once the alert is deleted, which lets the test check that the
    // alert still existed during its handler and was freed later.
    QPointer<plat::AlertController> watched(alert);
    std::vector<QString> ran;
    bool goneWhenHandled = false;
    alert->addAction(QStringLiteral("取消"), Style::Cancel, [&] { ran.push_back(QStringLiteral("取消")); });
    alert->addAction(QStringLiteral("确定"), Style::Default, [&] {
        ran.push_back(QStringLiteral("确定"));
        // Recorded inside the handler: by then the alert must already be unpresented and hidden,
        // yet not deleted.
        goneWhenHandled = screen_->presentedViewController() == nullptr && watched && !watched->view()->isVisible();
    });
    present(alert);
    // Zeroed after presenting so that only callbacks caused by the dismissal are counted.
    screen_->callbacks = 0;

    tap(alert, QStringLiteral("确定"));
    EXPECT_EQ(screen_->presentedViewController(), nullptr); // at once
    tap(alert, QStringLiteral("取消")); // while it fades: nothing more
    // The handler may run after the tap has returned, so the test waits for it instead of checking
    // at once.
    ASSERT_TRUE(testenv::waitUntil([&] { return !ran.empty(); }));
    EXPECT_EQ(ran, std::vector<QString>{QStringLiteral("确定")});
    EXPECT_TRUE(goneWhenHandled);
    // Running the queued work lets any deferred deletion of the alert happen, which the null
    // QPointer then confirms.
    testenv::drainMainQueue();
    EXPECT_TRUE(watched.isNull());
    // Still one run after the queue is drained, so the second tap queued no handler.
    EXPECT_EQ(ran.size(), 1u);
    // The screen beneath stayed in sight all along: it was told nothing and got no touch.
    EXPECT_EQ(screen_->callbacks, 0);
    EXPECT_EQ(screen_->taps, 0);
}

TEST_F(AlertControllerTest, TheCoverTakesTheTouchesMeantForTheScreenBeneath)
{
    auto* alert = new plat::AlertController(QStringLiteral("提示"), QString());
    alert->addAction(QStringLiteral("确定"), Style::Cancel);
    present(alert);
    // These points lie near the corners and the top of the window, away from the centred card, so
    // each click lands on the cover rather than on a button.
    for (const QPoint& point : {QPoint(10, 10), QPoint(360, 650), QPoint(187, 100)})
        QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {}, point);
    EXPECT_EQ(screen_->taps, 0);
    EXPECT_EQ(screen_->presentedViewController(), alert); // the cover does not close the alert

    QPointer<plat::AlertController> watched(alert);
    tap(alert, QStringLiteral("确定"));
    // Waiting for the QPointer to go null means the alert and its cover are deleted before the
    // next click.
    ASSERT_TRUE(testenv::waitUntil([&] { return watched.isNull(); }));
    QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {}, QPoint(187, 100));
    // The same point now reaches the screen's button, which shows that the earlier zero came from
    // the cover.
    EXPECT_EQ(screen_->taps, 1);
}

TEST_F(AlertControllerTest, TextsWithMarkupAreShownAsTheyAre)
{
    // Strings that look like rich text must reach the labels and the button unchanged. The test
    // compares stored text, not rendering.
    const QString title = QStringLiteral("<b>提示</b>");
    const QString message = QStringLiteral("<font color=red>A &amp; B</font><br>");
    auto* alert = new plat::AlertController(title, message);
    alert->addAction(QStringLiteral("<i>确定</i>"), Style::Cancel);
    EXPECT_EQ(alert->card()->titleLabel()->text(), title);
    EXPECT_EQ(alert->card()->messageLabel()->text(), message);
    EXPECT_EQ(alert->card()->buttonAt(0)->currentTitle(), QStringLiteral("<i>确定</i>"));
    // The alert was never presented, so the test deletes it itself.
    delete alert;
}

} // namespace
