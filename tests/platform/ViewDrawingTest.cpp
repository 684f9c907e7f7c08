#include <gtest/gtest.h>

#include <QImage>

#include "platform/ui/View.h"
#include "support/TestEnvironment.h"

namespace {

TEST(View, AHairlineCoversOnePixel)
{
    const std::vector<std::pair<QRectF, QRect>> cases = {
        {QRectF(0, 44.75, 280, 0.5), QRect(0, 45, 280, 1)}, // would round to nothing
        {QRectF(149.75, 0, 0.5, 45), QRect(150, 0, 1, 45)},
        {QRectF(0, 40, 270, 0.5), QRect(0, 40, 270, 1)},
        {QRectF(10.4, 20.6, 100.25, 33.3), QRect(10, 21, 101, 33)}, // ordinary sizes round by their edges
        {QRectF(5, 5, 0, 0), QRect(5, 5, 0, 0)}, // an empty view stays empty
    };
    for (const auto& [frame, placed] : cases)
        EXPECT_EQ(plat::roundedRect(frame), placed)
            << frame.x() << "," << frame.y() << " " << frame.width() << "×" << frame.height();
}

TEST(View, ClippingCutsSubviewsToTheRoundedCorners)
{
    plat::View parent(QRectF(0, 0, 120, 120));
    parent.setBackgroundColor(QColor(Qt::black));
    auto* card = new plat::View(QRectF(10, 10, 100, 100));
    card->setBackgroundColor(QColor(Qt::white));
    card->setCornerRadius(20);
    parent.addSubview(card);
    auto* fill = new plat::View(card->bounds()); // a square subview over the whole card
    fill->setBackgroundColor(QColor(Qt::red));
    card->addSubview(fill);

    QImage shot = parent.grab().toImage();
    EXPECT_EQ(shot.pixelColor(11, 11), QColor(Qt::red)) << "without clipping the square corner shows";
    card->setClipsToBounds(true);
    shot = parent.grab().toImage();
    EXPECT_EQ(shot.pixelColor(11, 11), QColor(Qt::black)) << "the corner is cut away";
    EXPECT_EQ(shot.pixelColor(60, 60), QColor(Qt::red));
    card->setFrame(QRectF(10, 10, 60, 60));
    fill->setFrame(card->bounds());
    shot = parent.grab().toImage();
    EXPECT_EQ(shot.pixelColor(68, 68), QColor(Qt::black)) << "the cut follows a new size";
    EXPECT_EQ(shot.pixelColor(40, 40), QColor(Qt::red));
}

TEST(View, AnAlmostInvisibleViewTakesNoTouches)
{
    plat::View parent(QRectF(0, 0, 200, 200));
    auto* child = new plat::View(QRectF(0, 0, 100, 100));
    parent.addSubview(child);
    parent.show();
    const std::vector<std::pair<qreal, bool>> cases = {{1.0, true}, {0.5, true}, {0.01, true}, {0.005, false}, {0.0, false}};
    for (const auto& [alpha, hit] : cases) {
        child->setAlpha(alpha);
        EXPECT_EQ(parent.childAt(50, 50) == child, hit) << "alpha " << alpha;
    }
    child->setAlpha(1.0);
    child->setUserInteractionEnabled(false);
    EXPECT_EQ(parent.childAt(50, 50), nullptr) << "interaction off still wins";
    // Fading out stops touches at once, fading in starts them at once.
    child->setUserInteractionEnabled(true);
    plat::View::animate(0.3, [&] { child->setAlpha(0); });
    EXPECT_EQ(parent.childAt(50, 50), nullptr);
    plat::View::animate(0.3, [&] { child->setAlpha(1); });
    EXPECT_EQ(parent.childAt(50, 50), child);
}

} // namespace
