/*
 * Checks a popup card's show and close animations, and that it ignores input once closing, on a
 * phone-sized window. The fixture builds a dialog view over the window with a white card inside
 * it, gives both to a PopupCard, and keeps the cover view the popup returns. The QPointer fields
 * become null when their view is deleted, which is how the close tests see that the cover and
 * dialog were released. Tests move animations to chosen times with testenv::jumpTo and read
 * presentation values, so timings are checked without waiting in real time.
 */
#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "platform/ui/Button.h"
#include "platform/ui/PopupCard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "support/TestEnvironment.h"

namespace {

// A dialog over the whole "iphone" window with a white 300×230 card in its middle.
class PopupCardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Later grabs and clicks need an exposed window. A fatal assertion in SetUp stops the test
        // body from running.
        ASSERT_TRUE(window_.exposed());
        dialog_ = new plat::View(window_->bounds());
        // The origin centres the card on the 375 × 667 window: (375 − 300) / 2 = 37.5 and (667 −
        // 230) / 2 = 218.5.
        card_ = new plat::View(QRectF(37.5, 218.5, 300, 230));
        card_->setBackgroundColor(QColor(Qt::white));
        dialog_->addSubview(card_);
        popup_ = new plat::PopupCard(dialog_, card_);
        // The cover is fetched once here so its QPointer can show later whether close deleted it.
        cover_ = popup_->cover();
    }

    void TearDown() override
    {
        // If close already deleted the dialog, the QPointer is null and deleting it does nothing.
        // Draining runs any work still posted before the next test starts.
        delete dialog_.data();
        testenv::drainMainQueue();
    }

    plat::Window* window() const { return window_.get(); }
    QAbstractAnimation* alphaAnimation(plat::View* view) const { return view->animationForKey(plat::AnimatedProperty::Alpha); }

    testenv::ShownWindow window_{QStringLiteral("iphone")};
    QPointer<plat::View> dialog_;
    QPointer<plat::View> card_;
    QPointer<plat::View> cover_;
    QPointer<plat::PopupCard> popup_;
};

TEST_F(PopupCardTest, CoverFadesToHalfAlphaBeneathTheDialogInHalfASecond)
{
    popup_->show(window());
    ASSERT_EQ(cover_->superview(), window());
    ASSERT_EQ(dialog_->superview(), window());
    const QList<QWidget*> order = window()->subviews();
    EXPECT_LT(order.indexOf(cover_), order.indexOf(dialog_)) << "the cover lies beneath the dialog";
    EXPECT_EQ(cover_->frame(), window()->bounds());
    EXPECT_EQ(cover_->backgroundColor().resolved(), QColor(Qt::black));

    // The cover's fade is looked up by its alpha key. Once the animation has ended, the lookup
    // returns null, which is what the wait below relies on.
    QAbstractAnimation* fade = alphaAnimation(cover_);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration(), 500);
    EXPECT_DOUBLE_EQ(cover_->presentationAlpha(), 0.0) << "starts from alpha 0";
    // An ease-in-out curve is halfway at half its duration, so at 250 of 500 ms the alpha is 0.5 ×
    // 0.5 = 0.25.
    testenv::jumpTo(fade, 250);
    EXPECT_NEAR(cover_->presentationAlpha(), 0.25, 1e-6) << "eased in and out: half the way at half the time";
    // Resuming lets the fade run to its end in real time. The wait then polls until the alpha
    // animation is gone, and both the presentation value and the model value should rest at 0.5.
    fade->resume();
    ASSERT_TRUE(testenv::waitUntil([&] { return alphaAnimation(cover_) == nullptr; }));
    EXPECT_DOUBLE_EQ(cover_->presentationAlpha(), 0.5);
    EXPECT_DOUBLE_EQ(cover_->alpha(), 0.5);
}

TEST_F(PopupCardTest, CardPopsInThroughTheScaleKeyframes)
{
    popup_->show(window());
    QAbstractAnimation* pop = card_->animationForKey(plat::AnimatedProperty::Scale);
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(pop->duration(), 400);
    // Key times 0.2, 0.5, 0.75, 1.0 of 400 ms; before the first one the first value holds.
    const std::vector<std::pair<int, double>> samples = {
        {0, 0.01},    {40, 0.01}, {80, 0.01}, // held until 0.2
        {140, 0.555}, // midway 0.2..0.5, eased: half of 0.01→1.1
        {200, 1.1},   {250, 1.0}, {300, 0.9}, {350, 0.95}, {399, 0.9999}, // midways are halves too
    };
    // The samples are worked out from keyframe values 0.01, 1.1, 0.9 and 1.0 at 80, 200, 300 and
    // 400 ms. For example, 250 ms lies midway between 1.1 and 0.9, giving 1.0. 350 ms lies midway
    // between 0.9 and 1.0, giving 0.95.
    for (const auto& [ms, scale] : samples) {
        testenv::jumpTo(pop, ms);
        EXPECT_NEAR(card_->presentationScale(), scale, 1e-3) << "at " << ms << " ms";
    }
    // Jumping to the full duration and draining the queue lets the end of the animation be
    // handled, so the scale key is cleared and the model scale is left at 1.0.
    testenv::jumpTo(pop, 400);
    testenv::drainMainQueue();
    EXPECT_EQ(card_->animationForKey(plat::AnimatedProperty::Scale), nullptr) << "ended at 0.4 s";
    EXPECT_DOUBLE_EQ(card_->presentationScale(), 1.0);
    EXPECT_DOUBLE_EQ(card_->scale(), 1.0);
}

TEST_F(PopupCardTest, TheScaledCardIsDrawnSmallerAboutItsCentre)
{
    popup_->show(window());
    testenv::jumpTo(alphaAnimation(cover_), 500); // cover settled at 0.5
    // At scale 0.555 about its centre, the card's drawn left edge moves in by 300 × 0.445 / 2 ≈ 67
    // px and its top edge by 230 × 0.445 / 2 ≈ 51 px. A point 8 px inside the frame's corner
    // therefore falls outside the drawn card, while the frame's centre stays inside it.
    testenv::jumpTo(card_->animationForKey(plat::AnimatedProperty::Scale), 140); // scale ≈ 0.555
    const QImage shot = window()->grab().toImage();
    testenv::saveScreenshot(window(), QStringLiteral("popup-card-mid-pop"));
    const QColor centre = shot.pixelColor(card_->frame().center().toPoint());
    const QColor corner = shot.pixelColor((card_->frame().topLeft() + QPointF(8, 8)).toPoint());
    EXPECT_EQ(centre, QColor(Qt::white)) << "the card's middle is drawn";
    // Black cover at alpha 0.5 over white gives about 255 × 0.5 ≈ 128 in each channel.
    EXPECT_NEAR(corner.red(), 128, 3) << "the card's corner area shows the half-dark cover over the white window";
}

TEST_F(PopupCardTest, CloseFadesBothOutAndRemovesThemAfterFourTenthsOfASecond)
{
    popup_->show(window());
    // Removing the show animations puts the views straight into their shown state, so the close
    // fades start from cover alpha 0.5 and card alpha 1.
    cover_->removeAllAnimations(); // shown: cover at 0.5, card at full size
    card_->removeAllAnimations();
    testenv::drainMainQueue();

    QSignalSpy closed(popup_.data(), &plat::PopupCard::closed);
    int callbacks = 0;
    popup_->close([&] { ++callbacks; });
    EXPECT_TRUE(popup_->isClosing());
    QAbstractAnimation* coverFade = alphaAnimation(cover_);
    QAbstractAnimation* cardFade = alphaAnimation(card_);
    ASSERT_NE(coverFade, nullptr);
    ASSERT_NE(cardFade, nullptr);
    EXPECT_EQ(coverFade->duration(), 400);
    EXPECT_EQ(cardFade->duration(), 400);

    // Halfway through the 400 ms fades, the cover has gone from 0.5 to 0.25 and the card from 1 to
    // 0.5.
    testenv::jumpTo(coverFade, 200);
    testenv::jumpTo(cardFade, 200);
    EXPECT_NEAR(cover_->presentationAlpha(), 0.25, 1e-6);
    EXPECT_NEAR(card_->presentationAlpha(), 0.5, 1e-6);
    // One millisecond before the end, nothing has been removed and the closed signal has not
    // fired.
    testenv::jumpTo(coverFade, 399);
    testenv::jumpTo(cardFade, 399);
    testenv::drainMainQueue();
    ASSERT_TRUE(cover_ && dialog_) << "still there before the fade has ended";
    EXPECT_EQ(dialog_->superview(), window());
    EXPECT_EQ(closed.count(), 0);

    // At the end, both views are deleted, so their QPointers turn null. The signal and the
    // completion callback each fire exactly once.
    testenv::jumpTo(coverFade, 400);
    testenv::jumpTo(cardFade, 400);
    testenv::drainMainQueue();
    EXPECT_FALSE(cover_) << "the cover is removed and released";
    EXPECT_FALSE(dialog_) << "the dialog is removed and released";
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(callbacks, 1);
}

TEST_F(PopupCardTest, ClosingRunsToTheEndOnItsOwn)
{
    popup_->show(window());
    popup_->close();
    popup_->close(); // a second close changes nothing
    EXPECT_TRUE(testenv::waitUntil([&] { return !cover_ && !dialog_; }));
    // An empty subview list shows that the popup took away everything it had added to the window.
    EXPECT_EQ(window()->subviews().size(), 0);
}

TEST_F(PopupCardTest, OnceClosingHasStartedInputIsIgnored)
{
    // A button beneath the dialog at the same place as the card's confirm button.
    int beneathTaps = 0;
    auto* beneath = new plat::Button();
    // The card's origin (37.5, 218.5) plus the confirm button's origin (150, 185) gives (187.5,
    // 403.5), so this button sits exactly under the confirm button.
    beneath->setFrame(QRectF(187.5, 403.5, 150, 45));
    beneath->addTarget(beneath, "beneath", [&](plat::Button*) { ++beneathTaps; });
    window()->addSubview(beneath);

    int confirms = 0;
    auto* confirm = new plat::Button();
    confirm->setFrame(QRectF(150, 185, 150, 45));
    confirm->setBackgroundColor(QColor(Qt::white));
    confirm->addTarget(confirm, "confirm", [&](plat::Button*) {
        ++confirms;
        popup_->close();
    });
    card_->addSubview(confirm);
    auto* field = new plat::TextField();
    field->setFrame(QRectF(15, 50, 270, 40));
    card_->addSubview(field);

    popup_->show(window());
    // Stopping the pop animation leaves the card at full size, so the clicks land on the confirm
    // button at its laid-out place.
    card_->removeAllAnimations();
    cover_->removeAllAnimations();
    field->becomeFirstResponder();
    QTest::keyClicks(field->lineEdit(), QStringLiteral("ab"));
    ASSERT_EQ(field->text(), QStringLiteral("ab"));

    // (75, 22) is the middle of the 150 × 45 button. The first click confirms and starts closing.
    // The later single and double clicks arrive while closing and must be ignored.
    QTest::mouseClick(confirm, Qt::LeftButton, {}, QPoint(75, 22));
    QTest::mouseClick(confirm, Qt::LeftButton, {}, QPoint(75, 22));
    QTest::mouseDClick(confirm, Qt::LeftButton, {}, QPoint(75, 22));
    QTest::keyClicks(field->lineEdit(), QStringLiteral("cd"));
    EXPECT_EQ(confirms, 1) << "a double tap confirms once";
    EXPECT_EQ(field->text(), QStringLiteral("ab")) << "typing goes nowhere once closing";
    // Starting to close also takes first-responder status from the field.
    EXPECT_FALSE(field->isFirstResponder());

    // What lies beneath the closing dialog is not reached either.
    const QPoint atBeneath = window()->mapFromGlobal(confirm->mapToGlobal(QPoint(75, 22)));
    // childAt returns whatever widget is on top at that window point. The click is sent to that
    // widget in its own coordinates, so it would reach the button beneath if the closing dialog
    // let it through.
    QTest::mouseClick(window()->childAt(atBeneath), Qt::LeftButton, {},
                      window()->childAt(atBeneath)->mapFrom(window(), atBeneath));
    EXPECT_EQ(beneathTaps, 0);
    EXPECT_TRUE(testenv::waitUntil([&] { return !dialog_; }));
}

} // namespace
