/*
 * Checks where keyboard focus ends up after a click while the first text field is editing, under
 * each combination of the shared keyboard manager's enable and resign-on-touch-outside settings.
 * SetUp saves both settings, builds a window with two text fields, a button and a plain view, and
 * gives focus to the first field. Each case then sets the two settings, clicks one target and
 * compares the focus of both fields with the expected focus. TearDown puts the saved settings
 * back, because shared() returns one manager for every test in the process.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "platform/ui/Button.h"
#include "platform/ui/KeyboardManager.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace {

enum class Target { Button, PlainView, OtherField, OwnFieldMargin };
enum class Focus { Editing, Other, None };

struct PressCase {
    const char* name;
    bool enable;
    bool resignOnTouchOutside;
    Target target;
    Focus expectedFocus;
};

// Makes gtest print a case by its name in failure messages instead of dumping the struct's bytes.
void PrintTo(const PressCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeyboardManagerPress : public ::testing::TestWithParam<PressCase> {
protected:
    void SetUp() override
    {
        auto& manager = plat::KeyboardManager::shared();
        // These values are restored in TearDown so that later tests start from the manager's state
        // as it was before this one.
        savedEnable_ = manager.isEnabled();
        savedResign_ = manager.shouldResignOnTouchOutside();

        window_ = std::make_unique<plat::Window>();
        editing_ = addField(QRectF(20, 40, 200, 40));
        other_ = addField(QRectF(20, 100, 200, 40));
        button_ = new plat::Button;
        button_->setFrame(QRectF(20, 160, 120, 44));
        button_->setTitle(QStringLiteral("OK"));
        // Counts taps so the Button cases can check that the click still reaches the button even
        // when it also takes focus away from the field.
        button_->addTarget(window_.get(), "tap", [this](plat::Button*) { ++taps_; });
        window_->addSubview(button_);
        plain_ = new plat::View(QRectF(20, 240, 200, 100));
        plain_->setBackgroundColor(QColor(Qt::lightGray));
        window_->addSubview(plain_);

        window_->makeKeyAndVisible();
        // Focus can only be taken in an active window, so the first-responder check below is
        // meaningful only after this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        editing_->becomeFirstResponder();
        ASSERT_TRUE(editing_->isFirstResponder());
    }

    void TearDown() override
    {
        auto& manager = plat::KeyboardManager::shared();
        manager.setEnable(savedEnable_);
        manager.setShouldResignOnTouchOutside(savedResign_);
    }

    plat::TextField* addField(const QRectF& frame)
    {
        auto* field = new plat::TextField;
        field->setFrame(frame);
        field->setTextInsets(12, 12); // a margin of the field that is not the editor itself
        window_->addSubview(field);
        return field;
    }

    std::unique_ptr<plat::Window> window_;
    plat::TextField* editing_ = nullptr;
    plat::TextField* other_ = nullptr;
    plat::Button* button_ = nullptr;
    plat::View* plain_ = nullptr;
    int taps_ = 0;
    // Both defaults are overwritten in SetUp before any case runs.
    bool savedEnable_ = true;
    bool savedResign_ = false;
};

TEST_P(KeyboardManagerPress, APressOutsideTextFieldsResignsOnlyWhenEnabledAndTheTapStillArrives)
{
    const PressCase& c = GetParam();
    auto& manager = plat::KeyboardManager::shared();
    manager.setEnable(c.enable);
    manager.setShouldResignOnTouchOutside(c.resignOnTouchOutside);

    switch (c.target) {
    case Target::Button:
        QTest::mouseClick(button_, Qt::LeftButton, {}, button_->rect().center());
        EXPECT_EQ(taps_, 1);
        break;
    case Target::PlainView:
        QTest::mouseClick(plain_, Qt::LeftButton, {}, plain_->rect().center());
        break;
    case Target::OtherField:
        // The click goes to the inner line edit, the widget that actually takes focus, so in the
        // InAnotherField case focus moves to that field instead of being dropped.
        QTest::mouseClick(other_->lineEdit(), Qt::LeftButton, {}, other_->lineEdit()->rect().center());
        break;
    case Target::OwnFieldMargin:
        // The point (4, 20) lies inside the 12-pixel left inset of the 200 by 40 field, halfway
        // down, so it hits the text field but not its editor; the case expects focus to stay on
        // the editing field.
        QTest::mouseClick(editing_, Qt::LeftButton, {}, QPoint(4, 20));
        break;
    }

    // Both fields are checked in every case; with Focus::None neither may be first responder, and
    // the next check also requires that no widget in the application holds focus.
    EXPECT_EQ(editing_->isFirstResponder(), c.expectedFocus == Focus::Editing);
    EXPECT_EQ(other_->isFirstResponder(), c.expectedFocus == Focus::Other);
    if (c.expectedFocus == Focus::None) {
        EXPECT_EQ(QApplication::focusWidget(), nullptr);
    }
}

// The name generator gives instance names such as
// Presses/KeyboardManagerPress.OnAButton/OnAButton. ManagerDisabled keeps focus even though
// resigning is switched on, so the enable setting overrides the resign setting.
INSTANTIATE_TEST_SUITE_P(Presses, KeyboardManagerPress,
                         ::testing::Values(PressCase{"OnAButton", true, true, Target::Button, Focus::None},
                                           PressCase{"OnAPlainView", true, true, Target::PlainView, Focus::None},
                                           PressCase{"InAnotherField", true, true, Target::OtherField, Focus::Other},
                                           PressCase{"OnTheFieldsOwnMargin", true, true, Target::OwnFieldMargin, Focus::Editing},
                                           PressCase{"ResignSettingOff", true, false, Target::PlainView, Focus::Editing},
                                           PressCase{"ResignSettingOffButtonStillTaps", true, false, Target::Button,
                                                     Focus::Editing},
                                           PressCase{"ManagerDisabled", false, true, Target::Button, Focus::Editing}),
                         [](const ::testing::TestParamInfo<PressCase>& info) { return std::string(info.param.name); });

} // namespace
