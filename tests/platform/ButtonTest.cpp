/*
 * Checks that plat::Button takes its enabled state from its ancestors, that a press cut short by
 * disabling leaves no highlight, and how target-action pairs are kept. NestedButton places the
 * button under a parent view and a grandparent view and gives each state its own solid background
 * colour. It reads the drawn colour at the same point it taps, so drawing and touch handling are
 * checked at one spot.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include "platform/ui/Button.h"
#include "support/TestEnvironment.h"

namespace {

QImage solid(const QColor& color)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// A button two views deep, with a background per state that tells them apart in its pixels.
class NestedButton : public ::testing::Test {
protected:
    void SetUp() override
    {
        grandparent_.addSubview(parent_);
        parent_->addSubview(button_);
        button_->setFrame(QRectF(10, 10, 80, 40));
        button_->setBackgroundImage(solid(Qt::blue), plat::ControlState::Normal);
        button_->setBackgroundImage(solid(Qt::gray), plat::ControlState::Disabled);
        button_->addTarget(button_, "tap", [this](plat::Button*) { ++taps_; });
        grandparent_.show();
    }

    // Grabs the button's image and samples it at (40, 20), the same local point that tap() clicks.
    QColor drawn() const { return button_->grab().toImage().pixelColor(40, 20); }
    void tap() { QTest::mouseClick(button_, Qt::LeftButton, {}, QPoint(40, 20)); }

    // Only the grandparent is held by value; parent_ and button_ are made with new and attached
    // beneath it in SetUp.
    plat::View grandparent_{QRectF(0, 0, 200, 200)};
    plat::View* parent_ = new plat::View(QRectF(0, 0, 150, 150));
    plat::Button* button_ = new plat::Button();
    int taps_ = 0;
};

TEST_F(NestedButton, ADisabledAncestorDisablesTheButtonInItsDrawingAndItsTouches)
{
    ASSERT_EQ(drawn(), QColor(Qt::blue));
    tap();
    ASSERT_EQ(taps_, 1);
    const std::vector<std::pair<const char*, QWidget*>> cases = {
        {"the button", button_}, {"its parent", parent_}, {"its grandparent", &grandparent_}};
    // Disabling any one of the three must disable the button, and enabling it again must restore
    // both its drawing and its taps.
    for (const auto& [what, disabled] : cases) {
        SCOPED_TRACE(what);
        disabled->setEnabled(false);
        EXPECT_FALSE(button_->isEnabled());
        EXPECT_EQ(button_->state(), plat::ControlState::Disabled);
        EXPECT_EQ(drawn(), QColor(Qt::gray));
        tap();
        EXPECT_EQ(taps_, 1) << "a disabled button ignores taps";

        disabled->setEnabled(true);
        EXPECT_TRUE(button_->isEnabled());
        EXPECT_EQ(drawn(), QColor(Qt::blue));
        tap();
        EXPECT_EQ(taps_, 2);
        // Reset to 1 so that each case starts from the same count.
        taps_ = 1;
    }
}

TEST_F(NestedButton, APressCutShortByDisablingLeavesNoHighlight)
{
    button_->setBackgroundImage(solid(Qt::red), plat::ControlState::Highlighted);
    // Disabling the parent on touch down cuts the press short before the release.
    button_->addTarget(
        button_, "down", [this](plat::Button*) { parent_->setEnabled(false); }, plat::ControlEvent::TouchDown);
    QTest::mousePress(button_, Qt::LeftButton, {}, QPoint(40, 20));
    QTest::mouseRelease(button_, Qt::LeftButton, {}, QPoint(40, 20));
    // The release after disabling must not count as a tap.
    EXPECT_EQ(taps_, 0);
    parent_->setEnabled(true);
    // Re-enabling must not bring back the highlight that the press began, so the normal colour is
    // drawn.
    EXPECT_FALSE(button_->isHighlighted());
    EXPECT_EQ(drawn(), QColor(Qt::blue));
}

TEST(ButtonTargets, TheSamePairAddedAgainKeepsOneEntryWithTheNewCallback)
{
    plat::Button button;
    QObject target;
    QStringList calls;
    button.addTarget(&target, "tap", [&](plat::Button*) { calls << "first"; });
    button.addTarget(&target, "tap", [&](plat::Button*) { calls << "second"; });
    button.addTarget(&target, "other", [&](plat::Button*) { calls << "other"; });
    // Adding the same target and action name again replaces the callback, so only two pairs
    // remain, called in the order expected below.
    EXPECT_EQ(button.targetActionCount(), 2);
    button.sendActionsForControlEvents(plat::ControlEvent::TouchUpInside);
    EXPECT_EQ(calls, (QStringList{"second", "other"}));

    button.removeTarget(&target, "other");
    button.addTarget(nullptr, "tap", [&](plat::Button*) { calls << "no target"; });
    // A null target is refused, leaving only the tap pair now that other has been removed.
    EXPECT_EQ(button.targetActionCount(), 1) << "a pair without its target is refused";
}

} // namespace
