/*
 * Tests for the block alert shown by AlertViewExtension::showAlertViewWithTitle. Each test shows
 * an alert in an exposed test window, taps a button where it is drawn, and checks through Calls
 * which callback ran and with what index. An alert leaves the visible list as soon as it is
 * dismissed, but its object goes only when the main queue runs, so tests drain the queue before
 * expecting a QPointer to be null. Beyond the index rule, the tests pin down that the latest
 * alert's callbacks serve every alert still on screen, that a null callback is skipped, that texts
 * are shown unparsed, and the button layout.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <QPointer>
#include <QTest>

#include "Other/Category/AlertViewExtension.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/Window.h"
#include "support/TestEnvironment.h"

namespace {

using app::AlertViewExtension;

// What the block alert's callbacks saw.
struct Calls {
    // Every index the dismiss callback received, in order; a vector rather than a count, so a
    // second call or a wrong index both show.
    std::vector<int> dismissed;
    int cancelled = 0;

    // The returned lambdas capture this, so a Calls must outlive every alert that may still call
    // into it; each test dismisses its alerts before its Calls goes out of scope.
    std::function<void(int)> onDismiss()
    {
        return [this](int index) { dismissed.push_back(index); };
    }
    std::function<void()> onCancel()
    {
        return [this] { ++cancelled; };
    }
};

class BlockAlertTest : public ::testing::Test {
protected:
    // Taps land at the button's position in the window, so a window that is not exposed would give
    // nothing to tap.
    void SetUp() override { ASSERT_TRUE(window_.exposed()); }

    // Taps the button with the title where it shows in the window.
    void tap(plat::AlertView* alert, const QString& title) { testenv::tapAlertButton(window_.get(), alert, title); }

    testenv::ShownWindow window_;
    // Passed as the owner argument of every alert shown here.
    QObject owner_; // what the callbacks belong to
};

// One tap: the alert's cancel title and other titles, the title tapped, and the expected callback.
struct TapCase {
    const char* cancelTitle;
    QStringList otherTitles;
    const char* tapped;
    std::optional<int> dismissIndex; // nothing: the cancel callback
};

// Buttons are numbered with the cancel button at 0, and the dismiss callback gets the button index
// minus one. For example, with others {一, 二, 三} tapping 三 taps button 3 and gives 2; with no
// cancel title 一 is button 0 and gives -1.
TEST_F(BlockAlertTest, AnOtherButtonGivesItsIndexMinusOneAndTheCancelButtonCancels)
{
    const std::vector<TapCase> cases = {
        {"取消", {"确定"}, "确定", 0},
        {"取消", {"确定"}, "取消", std::nullopt},
        {"取消", {"一", "二", "三"}, "三", 2},
        {"取消", {"一", "二", "三"}, "一", 0},
        // Without a cancel button the rule stays "index minus one": the first button gives -1.
        {"", {"一", "二"}, "一", -1},
        {"", {"一", "二"}, "二", 0},
    };
    // Each case gets its own Calls and its own alert, and ends with the alert deleted, so the
    // cases do not see each other.
    for (const TapCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("cancel '%1', others %2, tap %3")
                         .arg(QString::fromUtf8(c.cancelTitle), c.otherTitles.join(u','), QString::fromUtf8(c.tapped))
                         .toStdString());
        Calls calls;
        QPointer<plat::AlertView> alert = AlertViewExtension::showAlertViewWithTitle(
            QStringLiteral("提示"), QStringLiteral("你确定要删除所有图片吗？"), QString::fromUtf8(c.cancelTitle), c.otherTitles,
            &owner_, calls.onDismiss(), calls.onCancel());
        ASSERT_TRUE(alert);
        // Only this alert is on screen; one left over from an earlier case would fail here.
        EXPECT_EQ(plat::AlertView::visibleAlerts(), QList<plat::AlertView*>{alert.data()});

        tap(alert, QString::fromUtf8(c.tapped));
        if (c.dismissIndex) {
            EXPECT_EQ(calls.dismissed, std::vector<int>{*c.dismissIndex});
            EXPECT_EQ(calls.cancelled, 0);
        } else {
            EXPECT_TRUE(calls.dismissed.empty());
            EXPECT_EQ(calls.cancelled, 1);
        }
        EXPECT_TRUE(plat::AlertView::visibleAlerts().isEmpty());
        // Runs the deferred deletion, after which the QPointer must read null.
        testenv::drainMainQueue();
        EXPECT_TRUE(alert.isNull());
    }
}

// Both alerts stay on screen with b on top, so b is tapped first and a afterwards.
TEST_F(BlockAlertTest, ASecondAlertTakesOverTheCallbacksOfTheFirst)
{
    Calls first, second;
    plat::AlertView* a = AlertViewExtension::showAlertViewWithTitle(QStringLiteral("A"), QString(), QStringLiteral("取消"),
                                                                    {QStringLiteral("确定")}, &owner_, first.onDismiss(),
                                                                    first.onCancel());
    plat::AlertView* b = AlertViewExtension::showAlertViewWithTitle(QStringLiteral("B"), QString(), QStringLiteral("取消"),
                                                                    {QStringLiteral("好")}, &owner_, second.onDismiss(),
                                                                    second.onCancel());
    EXPECT_EQ(plat::AlertView::visibleAlerts(), (QList<plat::AlertView*>{a, b}));

    tap(b, QStringLiteral("好"));
    // The first alert is on top again; its buttons now call the second alert's callbacks.
    tap(a, QStringLiteral("确定"));
    EXPECT_TRUE(plat::AlertView::visibleAlerts().isEmpty());
    EXPECT_TRUE(first.dismissed.empty());
    EXPECT_EQ(first.cancelled, 0);
    // Each tapped button is the only other button of its alert, so both taps give index 0, and
    // both reach the second Calls.
    EXPECT_EQ(second.dismissed, (std::vector<int>{0, 0}));
}

// Each half leaves one callback null and taps the button that would call it: nothing is called and
// the alert is still removed and deleted.
TEST_F(BlockAlertTest, AnEmptyCallbackIsNotCalledAndTheAlertStillGoes)
{
    Calls calls;
    QPointer<plat::AlertView> alert = AlertViewExtension::showAlertViewWithTitle(
        QStringLiteral("提示"), QString(), QStringLiteral("取消"), {QStringLiteral("确定")}, &owner_, calls.onDismiss(), nullptr);
    tap(alert, QStringLiteral("取消"));
    EXPECT_TRUE(calls.dismissed.empty());
    testenv::drainMainQueue();
    EXPECT_TRUE(alert.isNull());

    alert = AlertViewExtension::showAlertViewWithTitle(QStringLiteral("提示"), QString(), QStringLiteral("取消"),
                                                       {QStringLiteral("确定")}, &owner_, nullptr, calls.onCancel());
    tap(alert, QStringLiteral("确定"));
    EXPECT_EQ(calls.cancelled, 0);
    testenv::drainMainQueue();
    EXPECT_TRUE(alert.isNull());
}

TEST_F(BlockAlertTest, ACallbackThatShowsTheNextAlertKeepsRunningIntact)
{
    // The callback's captured state is tracked: replacing the slots while the callback runs must
    // not destroy it under its feet.
    auto alive = std::make_shared<bool>(true);
    // Its destructor clears the shared flag, so the flag tells whether the copy captured by the
    // lambda has been destroyed.
    struct Tracker {
        std::shared_ptr<bool> alive;
        ~Tracker() { *alive = false; }
    };
    auto tracker = std::shared_ptr<Tracker>(new Tracker{alive});
    bool aliveAfterReplacing = false;
    Calls next;
    plat::AlertView* second = nullptr;
    auto onDismiss = [&, tracker](int) {
        second = AlertViewExtension::showAlertViewWithTitle(QStringLiteral("再次确认"), QString(), QStringLiteral("取消"),
                                                            {QStringLiteral("删除")}, &owner_, next.onDismiss(), next.onCancel());
        aliveAfterReplacing = *tracker->alive;
    };
    // From here the lambda, and later the alert's stored copy of it, holds the only reference to
    // the Tracker.
    tracker.reset();
    AlertViewExtension::showAlertViewWithTitle(QStringLiteral("提示"), QString(), QStringLiteral("取消"),
                                               {QStringLiteral("确定")}, &owner_, std::move(onDismiss), nullptr);
    // The returned pointer was not kept, so the alert is taken from the visible list, where it is
    // the only one.
    plat::AlertView* first = plat::AlertView::visibleAlerts().value(0);
    ASSERT_NE(first, nullptr);
    tap(first, QStringLiteral("确定"));
    EXPECT_TRUE(aliveAfterReplacing);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(plat::AlertView::visibleAlerts(), QList<plat::AlertView*>{second});

    tap(second, QStringLiteral("删除"));
    EXPECT_EQ(next.dismissed, std::vector<int>{0});
}

// Markup in the title, message and button title must come back unchanged from the labels and the
// button.
TEST_F(BlockAlertTest, TextsWithMarkupAreShownAsTheyAre)
{
    const QString title = QStringLiteral("<b>提示</b>");
    const QString message = QStringLiteral("<font color=red>A &amp; B</font><br>");
    const QString other = QStringLiteral("<i>确定</i>");
    plat::AlertView* alert = AlertViewExtension::showAlertViewWithTitle(title, message, QStringLiteral("取消"), {other}, &owner_,
                                                                        nullptr, nullptr);
    EXPECT_EQ(alert->titleLabel()->text(), title);
    EXPECT_EQ(alert->messageLabel()->text(), message);
    // Button 1 is the first other button, since button 0 is the cancel button.
    EXPECT_EQ(alert->buttonAt(1)->currentTitle(), other);
    // Closed by index instead of a tap, so no alert is left on screen.
    alert->dismissWithClickedButtonIndex(0);
}

// The cancel button and the OK button share one row with cancel on the left; a screenshot is saved
// for inspection.
TEST_F(BlockAlertTest, TheDeleteAllQuestionLooksLikeAnAlert)
{
    Calls calls;
    plat::AlertView* alert = AlertViewExtension::showAlertViewWithTitle(
        QStringLiteral("提示"), QStringLiteral("你确定要删除所有图片吗？"), QStringLiteral("取消"), {QStringLiteral("确定")},
        &owner_, calls.onDismiss(), calls.onCancel());
    const QRect cancel(alert->buttonAt(0)->mapTo(window_.get(), QPoint()), alert->buttonAt(0)->size());
    const QRect ok(alert->buttonAt(1)->mapTo(window_.get(), QPoint()), alert->buttonAt(1)->size());
    EXPECT_EQ(cancel.top(), ok.top());
    EXPECT_LT(cancel.left(), ok.left());
    testenv::saveScreenshot(window_.get(), QStringLiteral("alert"));
    alert->dismissWithClickedButtonIndex(0);
    // Dismissing with index 0 counts as the cancel button, so the cancel callback runs once.
    EXPECT_EQ(calls.cancelled, 1);
}

} // namespace
