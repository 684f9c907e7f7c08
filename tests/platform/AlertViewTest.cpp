/*
 * Checks the stand-alone alert view: the index each button reports, when the alert is hidden and
 * released, how its buttons are laid out on a centred card, that its cover keeps touches from
 * every view beneath, and that it refuses to show without a key window. The table-driven tests
 * build a fresh AlertView for each case, passing the cancel title to the constructor and adding
 * the other titles after it. Each alert is shown and its frames are compared after mapping them
 * into window coordinates. Every case ends by draining the main queue so the previous alert is
 * gone before the next one appears.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/Window.h"
#include "support/TestEnvironment.h"

namespace {

// Maps the widget's origin into window coordinates and keeps its size, so frames that sit under
// different parents can be compared.
QRectF frameInWindow(const plat::Window* window, const QWidget* widget)
{
    return QRectF(widget->mapTo(window, QPoint(0, 0)), QSizeF(widget->size()));
}

class AlertViewTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(window_.exposed()); }

    testenv::ShownWindow window_;
};

// One row of the index table. An empty cancelTitle means there is no cancel button, giving
// cancelIndex -1, and titlesByIndex lists the titles in index order.
struct IndexCase {
    const char* cancelTitle;
    QStringList otherTitles;
    int cancelIndex;
    QStringList titlesByIndex;
};

TEST_F(AlertViewTest, EachButtonReportsItsIndexAfterTheAlertIsHiddenAndTheAlertIsReleasedAfterwards)
{
    // In the first row the cancel title is index 0 and the one other title is index 1. With an
    // empty cancel title the other titles start at index 0.
    const std::vector<IndexCase> cases = {
        {"取消", {"确定"}, 0, {"取消", "确定"}},
        {"取消", {"一", "二", "三"}, 0, {"取消", "一", "二", "三"}},
        {"", {"一", "二"}, -1, {"一", "二"}},
        {"取消", {}, 0, {"取消"}},
    };
    for (const IndexCase& c : cases) {
        // Every button of every case is tapped on its own fresh alert, so each index is checked as
        // a reported one.
        for (int tapped = 0; tapped < c.titlesByIndex.size(); ++tapped) {
            // Puts the case and the tapped index into any failure message, since all runs share
            // one test.
            SCOPED_TRACE(QStringLiteral("cancel '%1', others %2, tap %3")
                             .arg(QString::fromUtf8(c.cancelTitle), c.otherTitles.join(u','))
                             .arg(tapped)
                             .toStdString());
            auto* alert = new plat::AlertView(QStringLiteral("Title"), QStringLiteral("Message"),
                                              QString::fromUtf8(c.cancelTitle));
            for (const QString& other : c.otherTitles)
                alert->addButtonWithTitle(other);
            EXPECT_EQ(alert->cancelButtonIndex(), c.cancelIndex);
            ASSERT_EQ(alert->numberOfButtons(), c.titlesByIndex.size());
            for (int i = 0; i < c.titlesByIndex.size(); ++i)
                EXPECT_EQ(alert->buttonTitleAtIndex(i), c.titlesByIndex[i]);

            QPointer<plat::AlertView> watched(alert);
            std::vector<int> reported;
            bool hiddenDuringCallback = false;
            // The callback records the index and checks that the alert still exists but is already
            // hidden and out of visibleAlerts when it is told.
            QObject::connect(alert, &plat::AlertView::didDismissWithButtonIndex, [&](plat::AlertView* a, int index) {
                reported.push_back(index);
                // A fatal assert here leaves only the lambda, so it marks the failure without
                // skipping the checks that follow.
                ASSERT_EQ(a, watched.data()); // still alive while its callback runs
                hiddenDuringCallback = !a->isVisible() && !plat::AlertView::visibleAlerts().contains(a);
            });
            alert->show();
            // Showing the alert puts it in the class-wide list of visible alerts, here as the only
            // entry.
            ASSERT_EQ(plat::AlertView::visibleAlerts(), QList<plat::AlertView*>{alert});

            testenv::tapOver(window_.get(), alert->buttonAt(tapped));
            // The signal must already have fired once, with the tapped index, by the time tapOver
            // returns.
            EXPECT_EQ(reported, std::vector<int>{tapped});
            EXPECT_TRUE(hiddenDuringCallback);
            EXPECT_TRUE(plat::AlertView::visibleAlerts().isEmpty());
            // Release is deferred: the alert outlives its callback and is gone only after the
            // queued work has run.
            testenv::drainMainQueue();
            EXPECT_TRUE(watched.isNull());
        }
    }
}

// With inRow set, every button must share the first button's top edge. Otherwise, after sorting,
// each must start at or below the previous button's bottom.
struct LayoutCase {
    QString message;
    const char* cancelTitle;
    QStringList otherTitles;
    bool inRow;
    QStringList titlesTopToBottomLeftToRight;
};

TEST_F(AlertViewTest, TwoButtonsStandInARowOtherwiseStackedWithCancelAtTheBottomOnACentredCard)
{
    // Two buttons stand in a row, with cancel on the left when there is one. Three buttons, or a
    // single button without cancel, are stacked with cancel last.
    const std::vector<LayoutCase> cases = {
        {QStringLiteral("你确定要删除所有图片吗？"), "取消", {"确定"}, true, {"取消", "确定"}},
        {QStringLiteral("你确定要删除所有图片吗？"), "", {"一", "二"}, true, {"一", "二"}},
        {QStringLiteral("你确定要删除所有图片吗？"), "取消", {"一", "二"}, false, {"一", "二", "取消"}},
        {QStringLiteral("你确定要删除所有图片吗？"), "", {"一"}, false, {"一"}},
        // A message far taller than the screen: the buttons stay on screen.
        {QStringLiteral("很长的消息。").repeated(400), "取消", {"一", "二"}, false, {"一", "二", "取消"}},
    };
    const QPointF windowCentre = window_->bounds().center();
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.titlesTopToBottomLeftToRight.join(u',').toStdString());
        auto* alert = new plat::AlertView(QStringLiteral("提示"), c.message, QString::fromUtf8(c.cancelTitle));
        for (const QString& other : c.otherTitles)
            alert->addButtonWithTitle(other);
        alert->show();

        std::vector<std::pair<QRectF, QString>> buttons;
        QRectF all;
        for (int i = 0; i < alert->numberOfButtons(); ++i) {
            // Window-space frames let rows and stacks be judged across parents, and their union
            // gives the whole block of buttons.
            const QRectF f = frameInWindow(window_.get(), alert->buttonAt(i));
            buttons.emplace_back(f, alert->buttonTitleAtIndex(i));
            all |= f;
            // Every button must be at least 44 units tall.
            EXPECT_GE(f.height(), 44);
        }
        // Sorting by top, then by left, puts the buttons in reading order, which is compared with
        // the expected titles.
        std::sort(buttons.begin(), buttons.end(), [](const auto& a, const auto& b) {
            return std::pair(a.first.top(), a.first.left()) < std::pair(b.first.top(), b.first.left());
        });
        QStringList order;
        for (const auto& [frame, title] : buttons)
            order << title;
        EXPECT_EQ(order, c.titlesTopToBottomLeftToRight);
        for (std::size_t i = 1; i < buttons.size(); ++i) {
            if (c.inRow)
                EXPECT_EQ(buttons[i].first.top(), buttons[0].first.top());
            else
                EXPECT_GE(buttons[i].first.top(), buttons[i - 1].first.bottom());
        }
        // The buttons span the card, which is centred in the window.
        EXPECT_NEAR(all.center().x(), windowCentre.x(), 1.0);
        // The whole button block must lie inside the window, which the case with the very long
        // message tests hardest.
        EXPECT_TRUE(window_->bounds().contains(all));
        const QRectF title = frameInWindow(window_.get(), alert->titleLabel());
        // The title must sit wholly above the buttons and be centred like them.
        EXPECT_LT(title.bottom(), all.top());
        EXPECT_NEAR(title.center().x(), windowCentre.x(), 1.0);

        // Closes the alert with index 0 and drains the queue so it is released before the next
        // case shows its own alert.
        alert->dismissWithClickedButtonIndex(0);
        testenv::drainMainQueue();
    }
}

TEST_F(AlertViewTest, TheViewsBeneathGetNoTouchesAlsoWhenAViewIsAddedAfterTheAlert)
{
    auto* beneath = new plat::Button;
    beneath->setFrame(QRectF(0, 0, 375, 667)); // the whole window: every tap would reach it
    int beneathTaps = 0;
    // The button is its own target, so the pair lives as long as the button does.
    beneath->addTarget(beneath, "tap", [&](plat::Button*) { ++beneathTaps; });
    window_->addSubview(beneath);

    auto* alert = new plat::AlertView(QStringLiteral("提示"), QString(), QStringLiteral("取消"));
    int dismissed = 0;
    QObject::connect(alert, &plat::AlertView::didDismissWithButtonIndex, [&] { ++dismissed; });
    alert->show();

    // A screen added afterwards (its own full-window button) must not come over the alert.
    auto* later = new plat::Button;
    later->setFrame(QRectF(0, 0, 375, 667));
    int laterTaps = 0;
    later->addTarget(later, "tap", [&](plat::Button*) { ++laterTaps; });
    window_->addSubview(later);
    // Lets any work queued by adding the later view run before the clicks.
    testenv::drainMainQueue();

    QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {}, QPoint(10, 10)); // the cover
    QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {}, QPoint(360, 650)); // the cover
    EXPECT_EQ(beneathTaps, 0);
    EXPECT_EQ(laterTaps, 0);
    // Clicks on the cover close nothing.
    EXPECT_EQ(dismissed, 0);

    testenv::tapOver(window_.get(), alert->buttonAt(0));
    // Tapping the cancel button dismisses the alert at once, and neither full-window button below
    // it gets that touch.
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(beneathTaps + laterTaps, 0);
    testenv::drainMainQueue();
    QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(laterTaps, 1); // the alert is gone: touches reach the screen again
}

TEST(AlertViewWithoutWindow, IsNotShownWhenThereIsNoKeyWindow)
{
    {
        // The key window exists only inside this scope, so once the scope ends there is none.
        plat::Window gone;
        gone.makeKeyAndVisible();
    }
    // This guards the premise: with no key window the alert has nowhere to be shown.
    ASSERT_EQ(plat::Window::keyWindow(), nullptr);
    plat::AlertView alert(QStringLiteral("提示"), QStringLiteral("x"), QStringLiteral("取消"));
    alert.show();
    // show() does nothing here: the alert stays hidden and is not listed as visible.
    EXPECT_FALSE(alert.isVisible());
    EXPECT_TRUE(plat::AlertView::visibleAlerts().isEmpty());
}

} // namespace
