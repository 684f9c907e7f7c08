#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "support/TestEnvironment.h"

namespace {

TEST(View, KeepsItsFrameInExactPointsAndPlacesTheWidgetRounded)
{
    plat::View parent(QRectF(0, 0, 375, 667));
    auto* child = new plat::View(QRectF(10.4, 20.6, 100.25, 33.3));
    parent.addSubview(child);
    EXPECT_EQ(child->frame(), QRectF(10.4, 20.6, 100.25, 33.3));
    EXPECT_EQ(child->geometry(), QRect(10, 21, 101, 33)); // edges rounded: 10→111, 21→54
    EXPECT_EQ(child->superview(), &parent);
    EXPECT_EQ(parent.subviews(), QList<QWidget*>{child});
    child->setCenter(QPointF(50, 50));
    EXPECT_DOUBLE_EQ(child->frame().center().x(), 50);
}

class RecordingView : public plat::View {
public:
    using plat::View::View;
    int layouts = 0;
    void layoutSubviews() override { ++layouts; }
};

TEST(View, LaysOutWhenItsSizeChangesOnly)
{
    RecordingView view(QRectF(0, 0, 10, 10));
    const int before = view.layouts;
    view.setFrame(QRectF(5, 5, 10, 10));
    EXPECT_EQ(view.layouts, before);
    view.setFrame(QRectF(5, 5, 20, 10));
    EXPECT_EQ(view.layouts, before + 1);
}

TEST(View, AViewMayRemoveItsSuperviewFromItsOwnCallback)
{
    plat::Window window;
    window.makeKeyAndVisible();
    QPointer<plat::View> card = new plat::View(QRectF(0, 0, 200, 200));
    window.addSubview(card);
    auto* button = new plat::Button();
    button->setFrame(QRectF(10, 10, 80, 30));
    card->addSubview(button);
    bool ranToTheEnd = false;
    button->addTarget(button, "close", [&](plat::Button* sender) {
        card->removeFromSuperview();
        sender->setTitle(QStringLiteral("closing")); // still alive inside its own callback
        ranToTheEnd = true;
    });
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(40, 15));
    EXPECT_TRUE(ranToTheEnd);
    EXPECT_TRUE(card);
    EXPECT_FALSE(card->isVisible());
    testenv::drainMainQueue();
    EXPECT_FALSE(card) << "released once control returned to the loop";
}

TEST(Label, ShowsTextFromOutsideAsPlainText)
{
    plat::Label markup;
    markup.setText(QStringLiteral("<b>A</b>"));
    plat::Label plain;
    plain.setText(QStringLiteral("A"));
    EXPECT_GT(markup.intrinsicContentSize().width(), 2 * plain.intrinsicContentSize().width())
        << "the tags are text, not formatting";
}

TEST(Label, WrapsOnlyWhenAllowedMoreThanOneLine)
{
    plat::Label label;
    label.setText(QStringLiteral("一二三四五六七八九十一二三四五六七八九十"));
    const QSizeF oneLine = label.sizeThatFits(QSizeF(60, 1000));
    label.setNumberOfLines(0);
    const QSizeF wrapped = label.sizeThatFits(QSizeF(60, 1000));
    EXPECT_LE(wrapped.width(), 60);
    EXPECT_GT(wrapped.height(), 2 * oneLine.height());
    label.setNumberOfLines(2);
    EXPECT_LT(label.sizeThatFits(QSizeF(60, 1000)).height(), wrapped.height());
}

TEST(ImageView, ContentModesPlaceTheImage)
{
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::blue);
    plat::ImageView view(image);
    EXPECT_EQ(view.frame().size(), QSizeF(200, 100)) << "sized to the image";
    view.setFrame(QRectF(0, 0, 100, 100));
    const std::vector<std::pair<plat::ContentMode, QRectF>> cases = {
        {plat::ContentMode::ScaleToFill, QRectF(0, 0, 100, 100)},
        {plat::ContentMode::ScaleAspectFit, QRectF(0, 25, 100, 50)},
        {plat::ContentMode::ScaleAspectFill, QRectF(-50, 0, 200, 100)},
        {plat::ContentMode::Center, QRectF(-50, 0, 200, 100)},
    };
    for (const auto& [mode, rect] : cases) {
        view.setContentMode(mode);
        EXPECT_EQ(view.imageRect(), rect) << int(mode);
    }
}

TEST(TextField, ReportsEditsAndHidesSecureText)
{
    plat::TextField field;
    QStringList seen;
    QObject::connect(&field, &plat::TextField::textChanged, [&](const QString& t) { seen << t; });
    field.setText(QStringLiteral("W0042"));
    EXPECT_EQ(seen, QStringList{"W0042"});
    field.setSecureTextEntry(true);
    EXPECT_TRUE(field.isSecureTextEntry());
    EXPECT_EQ(field.text(), QStringLiteral("W0042"));
}

} // namespace
