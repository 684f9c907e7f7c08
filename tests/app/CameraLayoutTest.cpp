/*
 * Checks the capture screen's layout and its page strip against fixed rectangles on the phone and
 * tablet screen profiles. The layout tests build a CameraParentView under a ScreenProfileScope and
 * compare each control's frame with numbers worked out from the screen size. The strip tests fill
 * a storage group through HlUDIDTools or append models straight to the strip's list. They then
 * call reloadData and check the order, the tick state, the cell frames and how many thumbnails are
 * read. Taps go through QTest mouse clicks on cells inside a shown window.
 */
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QMouseEvent>
#include <QTest>

#include "Capture/BottomCollectView.h"
#include "Capture/BottomViewCell.h"
#include "Capture/CameraParentView.h"
#include "PageStoreSupport.h"
#include "Tools/HlUDIDTools.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Window.h"
#include "support/TestEnvironment.h"

// The capture view's layout on the phone and tablet profiles, and the page strip.

namespace {

using app::BottomCollectView;
using app::CameraParentView;

// Compares the four coordinates within 0.01 rather than exactly, because the expected values come
// from divisions such as 375 / 2.6 that are not exact in floating point; the trace label names the
// control that differs.
void expectRect(const QRectF& actual, const QRectF& expected, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.x(), expected.x(), 0.01);
    EXPECT_NEAR(actual.y(), expected.y(), 0.01);
    EXPECT_NEAR(actual.width(), expected.width(), 0.01);
    EXPECT_NEAR(actual.height(), expected.height(), 0.01);
}

// Builds an order whose JSON holds the id and, only when a plate is passed, a car_number entry;
// the button test passes no plate to check that the plate label stays empty.
app::OrderModel order(const QString& id, std::optional<QString> plate = std::nullopt)
{
    QJsonObject json{{"id", id}};
    if (plate)
        json.insert("car_number", *plate);
    return *app::OrderModel::fromJson(json);
}

// One expected rectangle per control for a named profile; guide is compared with mykuangrect() and
// the rest with each control's frame.
struct LayoutCase {
    const char* profile;
    QRectF guide, preview, strip, back, menu, deleteAll, upload, shutter;
};

TEST(CameraParentView, LayoutOnThePhoneAndTheTablet)
{
    // Phone guide, worked: x = 187.5 − 144.23 = 43.27 and width = 288.46, height = 288.46 × 297 /
    // 210 ≈ 407.97. Back sits at 15, menu at 15 + 35 + 20 = 70, delete-all at 375 − 15 − 35 − 20 −
    // 35 = 270 and upload at 325. All four share y = 477, so they end at 512, 8 above the 520
    // preview. The shutter is centred: (375 − 70) / 2 = 152.5.
    const LayoutCase cases[] = {
        // 375 × 667: s = 35, margins 15 and 20; the strip fills what the 520-high preview leaves.
        {"iphone", QRectF(375 / 2.0 - 375 / 2.6, 0, 375 / 1.3, 375 / 1.3 * 297 / 210), QRectF(0, 0, 375, 520),
         QRectF(0, 520, 375, 147), QRectF(15, 477, 35, 35), QRectF(70, 477, 35, 35), QRectF(270, 477, 35, 35),
         QRectF(325, 477, 35, 35), QRectF(152.5, 442, 70, 70)},
        // 768 × 1024: s = 35, margins 30.72 and 40.96; the preview fills the screen, the strip is
        // 150 high, the shutter sits on the right edge, centred.
        {"ipad", QRectF(768 / 2.0 - 768 / 2.7, 0, 768 / 1.35, 768 / 1.35 * 297 / 210), QRectF(0, 0, 768, 1024),
         QRectF(0, 874, 768, 150), QRectF(30.72, 831, 35, 35), QRectF(30.72 + 35 + 40.96, 831, 35, 35),
         QRectF(768 - 30.72 - 35 - 40.96 - 35, 831, 35, 35), QRectF(768 - 30.72 - 35, 831, 35, 35),
         QRectF(768 - 15 - 70, 512 - 35, 70, 70)},
    };
    // Each profile gets its own scope, so ScreenProfile::current() returns that profile's size for
    // the view to lay out against.
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.profile);
        testenv::ScreenProfileScope screen{QString::fromLatin1(c.profile)};
        const QSizeF size = plat::ScreenProfile::current().size;
        // The view is given the whole screen rectangle and an order with a plate, so the plate
        // label has text to check.
        CameraParentView view(QRectF(QPointF(), size), order(QStringLiteral("layout-empty"), QStringLiteral("粤B12345")));
        expectRect(view.mykuangrect(), c.guide, "guide frame");
        expectRect(view.preview()->frame(), c.preview, "preview");
        expectRect(view.bottomview()->frame(), c.strip, "strip");
        expectRect(view.backBtn()->frame(), c.back, "back");
        expectRect(view.caidanBtn()->frame(), c.menu, "menu");
        expectRect(view.deleteallBtn()->frame(), c.deleteAll, "delete all");
        expectRect(view.upbtn()->frame(), c.upload, "upload");
        expectRect(view.takePhotoBtn()->frame(), c.shutter, "shutter");
        // The plate label: 15 (scaled) from the left, 5 above the back button.
        EXPECT_NEAR(view.carnumberlab()->frame().x(), size.width() * 15 / 375, 0.01);
        // The label's bottom is 5 above the back button's top: 477 − 5 = 472 on the phone.
        EXPECT_NEAR(view.carnumberlab()->frame().bottom(), c.back.y() - 5, 0.01);
        EXPECT_EQ(view.carnumberlab()->text(), QStringLiteral("粤B12345"));
    }
}

// Each change to the strip's list is followed by switchBottombtn, which reads the list again. Both
// buttons show for a non-empty list and hide for an empty one.
TEST(CameraParentView, DeleteAllAndUploadShowExactlyWhenTheStripHasPages)
{
    testenv::ScreenProfileScope screen{QStringLiteral("iphone")};
    CameraParentView view(QRectF(0, 0, 375, 667), order(QStringLiteral("layout-buttons")));
    // The order has no car_number, so the label is empty.
    EXPECT_TRUE(view.carnumberlab()->text().isEmpty());
    EXPECT_TRUE(view.deleteallBtn()->isHidden());
    EXPECT_TRUE(view.upbtn()->isHidden());
    view.bottomview()->imagenamearray().append(app::makeImgModel(QStringLiteral("1")));
    view.switchBottombtn();
    EXPECT_FALSE(view.deleteallBtn()->isHidden());
    EXPECT_FALSE(view.upbtn()->isHidden());
    view.bottomview()->imagenamearray().clear();
    view.switchBottombtn();
    EXPECT_TRUE(view.deleteallBtn()->isHidden());
    EXPECT_TRUE(view.upbtn()->isHidden());
}

// --- the page strip ----------------------------------------------------------------------------

class PageStripTest : public ::testing::Test {
protected:
    // Clears the group before each test so pages left by an earlier test or run don't appear in
    // this one.
    void SetUp() override { app::HlUDIDTools::deleteALLWithGrop(group); }
    // Clears it again afterwards so this test's saved pages don't reach the next one.
    void TearDown() override { app::HlUDIDTools::deleteALLWithGrop(group); }

    // Saves a 100 × 140 solid page under the group. A failed save's ASSERT returns only from this
    // helper, not from the test.
    void savePage(const QString& name, QColor colour)
    {
        ASSERT_TRUE(app::HlUDIDTools::SaveImageBigAndSmal(plat::Image(pagestoretest::solidPicture(QSize(100, 140), colour)),
                                                          group, name));
    }

    // One group name is shared by every strip test, so SetUp and TearDown must clear it each time.
    const QString group = QStringLiteral("strip-test");
};

// Pages are saved out of name order (…200, …100, …300), so the sorted expectation shows the strip
// orders by name, not by save order.
TEST_F(PageStripTest, ListsTheOrdersPagesInCaptureOrderUntickedAndCachesThumbnails)
{
    savePage(QStringLiteral("1700000000200"), Qt::red);
    savePage(QStringLiteral("1700000000100"), Qt::blue);
    savePage(QStringLiteral("1700000000300"), Qt::green);
    testenv::ShownWindow window;
    auto* strip = new BottomCollectView(QRectF(0, 520, 375, 140), group);
    window->addSubview(strip);
    strip->reloadData();
    ASSERT_EQ(strip->numberOfItems(), 3);
    const QStringList expected{QStringLiteral("1700000000100"), QStringLiteral("1700000000200"), QStringLiteral("1700000000300")};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(strip->imagenamearray()[i]->imagename, expected[i]);
        EXPECT_FALSE(strip->imagenamearray()[i]->checked);
        // 100 × 140 items side by side.
        expectRect(strip->cellForItem(i)->frame(), QRectF(i * 100, 0, 100, 140), "item");
        EXPECT_FALSE(strip->cellForItem(i)->smallimgview()->image().isNull());
    }
    // The tick mark: 30 × 30, 5 from the top and right edges.
    expectRect(strip->cellForItem(0)->checkbtn()->frame(), QRectF(65, 5, 30, 30), "tick");
    EXPECT_FALSE(strip->isShowingEmptyMessage());
    // One read per thumbnail after the first reload. The second reload and the itemAction must
    // leave the count at 3, which shows the thumbnails are cached.
    EXPECT_EQ(strip->thumbnailReads(), 3);
    strip->reloadData();
    strip->itemAction(1);
    EXPECT_EQ(strip->thumbnailReads(), 3);
}

// A tick replaces the entry at its index with a different object instead of changing it in place.
// The untouched entries still equal the copies taken before; the ticked one doesn't.
TEST_F(PageStripTest, ATickTogglesOnePageByANewEntry)
{
    testenv::ShownWindow window;
    auto* strip = new BottomCollectView(QRectF(0, 520, 375, 140), group);
    window->addSubview(strip);
    for (const char* name : {"1", "2", "3"})
        strip->imagenamearray().append(app::makeImgModel(QString::fromLatin1(name)));
    strip->reloadData();
    const app::ImgModelList before = strip->imagenamearray();

    // A tap on the second thumbnail's tick mark.
    app::BottomViewCell* cell = strip->cellForItem(1);
    // The tick's centre in the cell's own coordinates; the same point is reused for the second tap
    // on the cell that is fetched again.
    const QPoint tick = cell->checkbtn()->frame().center().toPoint();
    QTest::mouseClick(cell, Qt::LeftButton, {}, tick);
    const app::ImgModelList& after = strip->imagenamearray();
    EXPECT_EQ(after[0], before[0]);
    EXPECT_NE(after[1], before[1]);
    EXPECT_TRUE(after[1]->checked);
    EXPECT_EQ(after[1]->imagename, QStringLiteral("2"));
    EXPECT_EQ(after[2], before[2]);
    EXPECT_TRUE(strip->cellForItem(1)->isChecked());
    EXPECT_FALSE(strip->cellForItem(0)->isChecked());
    // A second tap on the same tick clears it again.
    QTest::mouseClick(strip->cellForItem(1), Qt::LeftButton, {}, tick);
    EXPECT_FALSE(strip->imagenamearray()[1]->checked);
}

// The tap at (20, 100) lies outside the tick's 65..95 × 5..35 area. It reports the index and a
// reference to the strip's own list, which the pointer comparison confirms is not a copy.
TEST_F(PageStripTest, ATapOnAThumbnailReportsItsIndexAndTheStripsOwnList)
{
    testenv::ShownWindow window;
    auto* strip = new BottomCollectView(QRectF(0, 520, 375, 140), group);
    window->addSubview(strip);
    for (const char* name : {"1", "2"})
        strip->imagenamearray().append(app::makeImgModel(QString::fromLatin1(name)));
    strip->reloadData();
    // Passed as the block's context and kept alive for the whole test.
    QObject context;
    int tapped = -1;
    const app::ImgModelList* list = nullptr;
    strip->setImgtolookblock(&context, [&](app::ImgModelList& entries, int index) {
        tapped = index;
        list = &entries;
    });
    QTest::mouseClick(strip->cellForItem(1), Qt::LeftButton, {}, QPoint(20, 100));
    EXPECT_EQ(tapped, 1);
    EXPECT_EQ(list, &strip->imagenamearray());
}

// The empty message follows the item count at each reload: shown at zero items and gone after one
// entry is added and the strip is reloaded.
TEST_F(PageStripTest, AnEmptyStripShowsItsMessageUntilAPageIsAdded)
{
    testenv::ShownWindow window;
    auto* strip = new BottomCollectView(QRectF(0, 520, 375, 140), group);
    window->addSubview(strip);
    strip->reloadData();
    EXPECT_EQ(strip->numberOfItems(), 0);
    EXPECT_TRUE(strip->isShowingEmptyMessage());
    strip->imagenamearray().append(app::makeImgModel(QStringLiteral("5")));
    strip->reloadData();
    EXPECT_FALSE(strip->isShowingEmptyMessage());
}

// On the tablet the tick grows to 35 × 35 but keeps the 5 inset: x = 107.14 − 35 − 5 = 67.14.
TEST(PageStripCell, TickMarkOnTheTablet)
{
    testenv::ScreenProfileScope screen{QStringLiteral("ipad")};
    app::BottomViewCell cell(QRectF(0, 0, 107.14, 150));
    expectRect(cell.checkbtn()->frame(), QRectF(107.14 - 40, 5, 35, 35), "tick");
}

} // namespace
