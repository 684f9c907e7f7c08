/*
 * Checks the app's control helpers against fixed expectations: how system fonts scale with the
 * screen profile, what the standard button factory sets up, how action blocks attach to buttons,
 * the image and title inset styles, the label factories and the colour parsers. The font and
 * standard-button tests load the runtime font first and install a screen profile built by
 * profile(), because their sizes depend on the current screen. The other tests work on bare
 * controls.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "Other/Category/ButtonExtension.h"
#include "Other/Category/ColorExtension.h"
#include "Other/Category/LabelExtension.h"
#include "Other/Category/NexRuntimeFont.h"
#include "platform/ui/ScreenProfile.h"
#include "support/TestEnvironment.h"

namespace {

using app::ButtonExtension;

// Builds a portrait profile with a 16:9 height, so width 375 gives a height of 375 × 16 / 9 ≈
// 666.67.
plat::ScreenProfile profile(const char* model, qreal width)
{
    plat::ScreenProfile p;
    p.model = QString::fromLatin1(model);
    p.size = {width, width * 16 / 9};
    return p;
}

TEST(SystemFontScaling, RegularSystemFontsScaleWithTheScreenWidthAndBoldOnesDoNot)
{
    app::NexRuntimeFont::load();
    struct Case {
        const char* model;
        qreal width;
        qreal requested;
        qreal regular;
    };
    // Regular sizes scale by width over a base width: 375 for the exact model "iPhone", 768 for
    // any other model. So an iPad at 1024 asked for 16 gets 16 × 1024 / 768 ≈ 21.33, and an iPhone
    // at 414 asked for 18 gets 19.872.
    const std::vector<Case> cases = {
        {"iPad", 768, 16, 16},
        {"iPad", 1024, 16, 16 * 1024.0 / 768},
        {"iPhone", 375, 16, 16},
        {"iPhone", 320, 16, 16 * 320.0 / 375}, // ≈ 13.65
        {"iPhone", 414, 18, 18 * 414.0 / 375},
        {"iPod touch", 320, 16, 16 * 320.0 / 768}, // only an exact "iPhone" takes the phone base
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.width));
        // Installs this case's screen profile while the three font checks run.
        testenv::ScreenProfileScope screen(profile(c.model, c.width));
        EXPECT_DOUBLE_EQ(plat::Font::systemFontOfSize(c.requested).pointSize, c.regular);
        // Bold and unadjusted fonts keep the requested size on every profile in the table.
        EXPECT_DOUBLE_EQ(plat::Font::boldSystemFontOfSize(c.requested).pointSize, c.requested);
        EXPECT_DOUBLE_EQ(plat::Font::unadjustedSystemFontOfSize(c.requested).pointSize, c.requested);
    }
}

TEST(StandardButton, LooksAndActsAsTheAppsButton)
{
    app::NexRuntimeFont::load();
    testenv::ScreenProfileScope screen(profile("iPhone", 375));
    int taps = 0;
    QObject owner;
    std::unique_ptr<plat::Button> button(
        ButtonExtension::buttonWithTitle(QStringLiteral("登录"), QString(), &owner, [&](plat::Button*) { ++taps; }));
    EXPECT_EQ(button->titleForState(plat::ControlState::Normal), QStringLiteral("登录"));
    // The expected blue 50, 165, 254 is the colour that "#32A5FE" parses to in the colour test
    // below.
    EXPECT_EQ(button->backgroundColor().resolved(), QColor(50, 165, 254));
    EXPECT_EQ(button->titleColorForState(plat::ControlState::Highlighted).resolved(), QColor(Qt::white));
    EXPECT_DOUBLE_EQ(button->titleFont().pointSize, 16);
    EXPECT_DOUBLE_EQ(button->cornerRadius(), 1.0);
    EXPECT_GT(button->frame().width(), 0) << "sized to fit its title";
    EXPECT_EQ(button->targetActionCount(), 1);
    // The factory's fitted frame is replaced with a known size and the button is shown, so the
    // click at (50, 20) lands inside a visible widget.
    button->setFrame({0, 0, 100, 40});
    button->show();
    QTest::mouseClick(button.get(), Qt::LeftButton, {}, QPoint(50, 20));
    EXPECT_EQ(taps, 1);

    std::unique_ptr<plat::Button> plain(ButtonExtension::buttonWithTitle(QStringLiteral("x"), QString(), &owner, nullptr));
    EXPECT_EQ(plain->targetActionCount(), 0) << "no action, no target";
}

TEST(ActionBlock, TheLastBlockRunsOncePerTapAndLivesWithTheButton)
{
    plat::Button button;
    button.setFrame({0, 0, 80, 30});
    button.show();
    QStringList calls;
    QObject owner;
    // Adding a second block replaces the first, so one tap records only "second". The block
    // receives the tapped button itself as its sender.
    ButtonExtension::addActionBlock(&button, &owner, [&](plat::Button*) { calls << "first"; });
    ButtonExtension::addActionBlock(&button, &owner,
                                    [&](plat::Button* sender) { calls << (sender == &button ? "second" : "wrong sender"); });
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(40, 15));
    EXPECT_EQ(calls, QStringList{"second"});

    plat::Button bare;
    ButtonExtension::btnTapped(&bare); // no block: nothing happens
    // With nothing attached, the stored block reads back as empty.
    EXPECT_FALSE(ButtonExtension::actionBlock(&bare));
}

QImage solidImage(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
}

// Each style derives both insets from the image size, the title's intrinsic size and the spacing
// s. Style 0 puts the image above the title, 1 shifts the image left and the title right by s/2
// each, 2 puts the image below, and 3 moves the image to the right of the title. An unknown style
// such as 7 leaves all insets at zero.
TEST(ImageTitleInsets, EachStyleSetsTheInsetsOfItsFormula)
{
    plat::Button button;
    button.setImage(solidImage(20, 24));
    button.setTitle(QStringLiteral("Title"));
    // An unadjusted font keeps the title's intrinsic size the same on every screen profile.
    button.setTitleFont(plat::Font::unadjustedSystemFontOfSize(14));
    button.setFrame({0, 0, 200, 100});
    const qreal iw = 20, ih = 24;
    const qreal lw = button.titleIntrinsicContentSize().width();
    const qreal lh = button.titleIntrinsicContentSize().height();
    const qreal s = 6;
    // Insets as (top, left, bottom, right).
    struct Case {
        unsigned style;
        std::array<qreal, 4> image, title;
    };
    const std::vector<Case> cases = {
        {0, {-lh - s / 2, 0, 0, -lw}, {0, -iw, -ih - s / 2, 0}},
        {1, {0, -s / 2, 0, s / 2}, {0, s / 2, 0, -s / 2}},
        {2, {0, 0, -lh - s / 2, -lw}, {-ih - s / 2, -iw, 0, 0}},
        {3, {0, lw + s / 2, 0, -lw - s / 2}, {0, -iw - s / 2, 0, iw + s / 2}},
        {7, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    const auto tlbr = [](const plat::EdgeInsets& e) { return std::array<qreal, 4>{e.top(), e.left(), e.bottom(), e.right()}; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        // Cleared before each case, so every style is checked from zero insets rather than on top
        // of the previous style's result.
        button.setImageEdgeInsets({});
        button.setTitleEdgeInsets({});
        ButtonExtension::layoutButtonWithEdgeInsetsStyle(&button, c.style, s);
        EXPECT_EQ(tlbr(button.imageEdgeInsets()), c.image);
        EXPECT_EQ(tlbr(button.titleEdgeInsets()), c.title);
    }

    // Style 0 really stacks them: the image above the title, both centred horizontally. Each
    // element moves by half its insets, so the gap between them is half the space.
    button.setImageEdgeInsets({});
    button.setTitleEdgeInsets({});
    ButtonExtension::layoutButtonWithEdgeInsetsStyle(&button, 0, s);
    const QRectF image = button.imageViewFrame();
    const QRectF title = button.titleLabelFrame();
    // With s = 6 the gap is 3, and both centres sit at x = 100, the middle of the 200-wide frame.
    EXPECT_NEAR(title.top() - image.bottom(), s / 2, 0.01);
    EXPECT_NEAR(image.center().x(), 100, 0.01);
    EXPECT_NEAR(title.center().x(), 100, 0.01);
}

// Type 1 leaves the title insets empty. Type 0 moves the title under the 30-point image with a
// 2-point gap, giving bottom −(30 + 2) = −32 and left −30.
TEST(ImageTitleInsets, TitlePositionTypeZeroPutsTheTitleTwoPointsUnderTheImage)
{
    plat::Button button;
    button.setImage(solidImage(30, 30));
    button.setTitle(QStringLiteral("相册"));
    button.setFrame({0, 0, 120, 120});
    ButtonExtension::setTitlePositionWithType(&button, 1);
    EXPECT_EQ(button.titleEdgeInsets(), plat::EdgeInsets());
    ButtonExtension::setTitlePositionWithType(&button, 0);
    EXPECT_DOUBLE_EQ(button.titleEdgeInsets().bottom(), -(30 + 2));
    EXPECT_DOUBLE_EQ(button.titleEdgeInsets().left(), -30);
}

TEST(LabelFactories, SetExactlyWhatTheyAreGiven)
{
    // labelWithText keeps markup as literal text, leaves the frame empty and limits the label to
    // one line.
    std::unique_ptr<plat::Label> label(app::LabelExtension::labelWithText(
        QStringLiteral("<b>车牌</b>"), plat::Font::unadjustedSystemFontOfSize(13), QColor(Qt::red)));
    EXPECT_EQ(label->text(), QStringLiteral("<b>车牌</b>"));
    EXPECT_EQ(label->frame(), QRectF());
    EXPECT_EQ(label->numberOfLines(), 1);
    EXPECT_EQ(label->textColor().resolved(), QColor(Qt::red));

    // labelWithTitle allows any number of lines (0) and fits its frame to the text, which for two
    // lines must exceed the reported intrinsic height.
    std::unique_ptr<plat::Label> multi(
        app::LabelExtension::labelWithTitle(QStringLiteral("a\nb"), QColor(Qt::blue), 12, Qt::AlignHCenter));
    EXPECT_EQ(multi->numberOfLines(), 0);
    EXPECT_EQ(multi->textAlignment(), Qt::AlignHCenter);
    EXPECT_GT(multi->frame().height(), multi->intrinsicContentSize().height()) << "two lines, sized to fit";
}

TEST(ColorParsers, ReadTheirTextsAsWritten)
{
    using app::ColorExtension;
    // colorFromRGB splits a 24-bit value into three bytes, with red as the highest byte.
    EXPECT_EQ(ColorExtension::colorFromRGB(0xFF0000), QColor(255, 0, 0));
    EXPECT_EQ(ColorExtension::colorFromRGB(0x3366CC), QColor(0x33, 0x66, 0xCC));
    // The hex parser reads hex digits until the first bad one. "#" gives black, and "#12zz" gives
    // 0x12, which lands in blue as the lowest byte.
    const std::vector<std::pair<QString, QColor>> xr = {
        {"#00FF00", QColor(0, 255, 0)},
        {"#", QColor(0, 0, 0)},
        {"#12zz", QColor(0, 0, 0x12)},
        {"#abcdef", QColor(0xAB, 0xCD, 0xEF)},
    };
    for (const auto& [text, color] : xr)
        EXPECT_EQ(ColorExtension::xr_colorFromHexString(text), color) << text.toStdString();
    // A null or empty text yields no colour at all rather than a default.
    EXPECT_FALSE(ColorExtension::stringTOColor(QString()).has_value());
    EXPECT_FALSE(ColorExtension::stringTOColor(QStringLiteral("")).has_value());
    EXPECT_EQ(ColorExtension::stringTOColor(QStringLiteral("#32A5FE")), QColor(50, 165, 254));
}

} // namespace
