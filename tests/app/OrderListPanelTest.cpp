// The order list's account panel: sliding in and out over the blurred list, swipes, the cache
// label's measuring and clearing; and the panel's blur.

#include <gtest/gtest.h>

#include <QDir>
#include <QThreadPool>

#include "Base/NuSideSlipView.h"
#include "Order/AccountPanelView.h"
#include "OrderListScreenFixture.h"
#include "PageStoreSupport.h"
#include "Tools/HlUDIDTools.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/vision/BoxBlur.h"

namespace {

using apptest::OrderListScreen;

void tap(QWidget* widget)
{
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// A sideways stroke of the mouse across the widget.
void swipe(QWidget* widget, qreal dx)
{
    // The stroke is centred on the widget and moves in quarter steps, so it reads as continuous
    // motion. For dx 120 with the centre at 187, the press is at 127, the moves at 157, 187, 217
    // and 247, and the release at 247.
    const QPoint from = widget->rect().center() - QPoint(int(dx / 2), 0);
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(widget, from + QPoint(int(dx * i / 4), 0));
    QTest::mouseRelease(widget, Qt::LeftButton, {}, from + QPoint(int(dx), 0));
}

// Returns whether waitUntil saw the slide finish in the wanted state, so a timeout fails the
// caller's assertion.
bool settled(app::NuSideSlipView* slip, bool open)
{
    return testenv::waitUntil([&] { return !slip->isSliding() && slip->isOpen() == open; });
}

class OrderListPanelTest : public ::testing::TestWithParam<const char*> {};

TEST_P(OrderListPanelTest, TheHeadButtonAndSwipesSlideThePanelOverTheBlurredList)
{
    OrderListScreen s{QString::fromLatin1(GetParam())};
    ASSERT_TRUE(s.exposed);
    ASSERT_TRUE(s.loadFirstPage(8));
    app::NuSideSlipView* slip = s.list->sideSlipView();
    const qreal width = app::NuSideSlipView::panelWidth();
    auto* head = s.window->findChild<plat::Button*>(QStringLiteral("headButton"));

    tap(head);
    // When open, the panel is at x 0, the list takes no input, and the blurred snapshot is fully
    // shown right of the panel at x = width.
    ASSERT_TRUE(settled(slip, true));
    EXPECT_DOUBLE_EQ(slip->frame().x(), 0);
    EXPECT_FALSE(s.view()->isUserInteractionEnabled());
    EXPECT_DOUBLE_EQ(slip->blurImageView()->alpha(), 1);
    EXPECT_FALSE(slip->blurImageView()->image().isNull());
    EXPECT_DOUBLE_EQ(slip->blurImageView()->frame().x(), width);
    testenv::saveScreenshot(s.window.get(), QStringLiteral("orderlist-%1-panel-open").arg(GetParam()));

    // While open, a tap on the list reaches no row; the same request again changes nothing.
    QTest::mouseClick(s.window.get(), Qt::LeftButton, {},
                      s.table()->mapTo(s.window.get(), QPoint(int(width) + 20, int(s.table()->rectForRow(1).center().y()))));
    // The click fell on row 1's height right of the panel, yet nothing was pushed, because the
    // list takes no input.
    EXPECT_EQ(s.nav->viewControllers().size(), 1);
    // cacheKey identifies the image, so an equal key after a second openMenu shows no slide began
    // and no snapshot was taken.
    const qint64 picture = slip->blurImageView()->image().cacheKey();
    slip->openMenu();
    EXPECT_FALSE(slip->isSliding());
    EXPECT_EQ(slip->blurImageView()->image().cacheKey(), picture) << "no new snapshot";

    tap(head);
    ASSERT_TRUE(settled(slip, false));
    EXPECT_DOUBLE_EQ(slip->frame().x(), -width);
    EXPECT_TRUE(s.view()->isUserInteractionEnabled());
    EXPECT_DOUBLE_EQ(slip->blurImageView()->alpha(), 0);
    // Closing hides the blur view and drops its snapshot.
    EXPECT_TRUE(slip->blurImageView()->image().isNull());
    slip->closeMenu();
    EXPECT_FALSE(slip->isSliding()) << "closing a closed panel shows no blurred flash";
    EXPECT_DOUBLE_EQ(slip->blurImageView()->alpha(), 0);

    // Swipes over the table open the panel (rightward) and close it (leftward) without tapping a
    // row.
    swipe(s.table(), 120);
    ASSERT_TRUE(settled(slip, true)) << "a right swipe opens";
    swipe(s.table(), -120);
    ASSERT_TRUE(settled(slip, false)) << "a left swipe closes";
    EXPECT_EQ(s.nav->viewControllers().size(), 1) << "a swipe is no tap";
}

TEST_P(OrderListPanelTest, OverlappingRequestsEndInTheStateOfTheLastOne)
{
    // Each case issues its showMenu calls back to back without waiting, then expects the state of
    // the last call; for example, true then false ends closed.
    const struct {
        std::vector<bool> requests;
        bool open;
    } cases[] = {{{true, false}, false}, {{true, false, true}, true}, {{false, true}, true}, {{true, true}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.requests));
        OrderListScreen s{QString::fromLatin1(GetParam())};
        ASSERT_TRUE(s.exposed);
        app::NuSideSlipView* slip = s.list->sideSlipView();
        for (bool open : c.requests)
            slip->showMenu(open);
        ASSERT_TRUE(settled(slip, c.open));
        // The extra 50 ms lets any interrupted slide report its end, which must not overwrite the
        // final state.
        testenv::runEventLoop(std::chrono::milliseconds(50)); // any cut-short slide has reported
        EXPECT_EQ(slip->isOpen(), c.open);
        EXPECT_DOUBLE_EQ(slip->frame().x(), c.open ? 0 : -app::NuSideSlipView::panelWidth());
        EXPECT_EQ(s.view()->isUserInteractionEnabled(), !c.open);
        EXPECT_DOUBLE_EQ(slip->blurImageView()->alpha(), c.open ? 1 : 0);
    }
}

TEST_P(OrderListPanelTest, TheCacheLabelShowsTheMeasuredSizeAndClearingShowsZeroAtOnce)
{
    // Files of 0.9 and 2.9 MiB show 0 and 2, whole megabytes rounded down, since the small extra
    // for folders stays below the next megabyte.
    const struct {
        qint64 bytes;
        const char* label;
    } cases[] = {{qint64(0.9 * 1048576), "清除缓存文件(0M)"}, {qint64(2.9 * 1048576), "清除缓存文件(2M)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The store is emptied and one file written before the screen is built, so the measurement
        // sees only that file.
        QDir(pagestoretest::store()).removeRecursively();
        pagestoretest::writeFile(pagestoretest::store() + QStringLiteral("/A1/1000_big.png"), QByteArray(c.bytes, 'x'));
        OrderListScreen s{QString::fromLatin1(GetParam())};
        ASSERT_TRUE(s.exposed);
        plat::Label* label = s.list->accountPanel()->clearlab();
        // Opening the panel starts the measurement.
        tap(s.window->findChild<plat::Button*>(QStringLiteral("headButton")));
        EXPECT_EQ(label->text(), QString()) << "the measurement runs off the main thread";
        ASSERT_TRUE(testenv::waitUntil([&] { return !label->text().isEmpty(); }));
        // The store's folders count too, so the size is a little above the file's.
        EXPECT_EQ(label->text(), QString::fromUtf8(c.label));
        ASSERT_TRUE(settled(s.list->sideSlipView(), true));

        // A measurement still running when the cache is cleared is dropped.
        s.list->JIsuanMemery();
        // Clearing shows 0M at once and removes the store folder; after the pool and the main
        // queue have finished, the measurement started just before it has not replaced 0M.
        tap(label);
        EXPECT_EQ(label->text(), QStringLiteral("清除缓存文件(0M)"));
        EXPECT_FALSE(QDir(pagestoretest::store()).exists());
        QThreadPool::globalInstance()->waitForDone();
        testenv::drainMainQueue();
        EXPECT_EQ(label->text(), QStringLiteral("清除缓存文件(0M)"));
    }
}

TEST(NuSideSlipView, BlurKernelFollowsTheLevelAndNeverGoesBelowOne)
{
    // The cases give 19, 49 and 99 for the levels 0.2, 0.5 and 1.0; levels outside 0 to 1 give the
    // same as 0.5, and small levels bottom out at 1, with 0.04 giving 3.
    const struct {
        double level;
        int kernel;
    } cases[] = {{0.2, 19}, {0.5, 49}, {1.0, 99}, {1.5, 49}, {-0.1, 49}, {0.01, 1}, {0.0, 1}, {0.03, 1}, {0.04, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(app::NuSideSlipView::blurKernel(c.level), c.kernel);
    }
}

TEST(NuSideSlipView, TheBlurAveragesABoxWithEdgesExtendedAndAViewOfNoAreaGivesNoSnapshot)
{
    // Black left half, white right half, 40 × 5 pixels.
    QImage step(40, 5, QImage::Format_ARGB32);
    step.fill(Qt::black);
    for (int y = 0; y < 5; ++y)
        for (int x = 20; x < 40; ++x)
            step.setPixel(x, y, qRgb(255, 255, 255));
    // A 19-wide box at column 20 covers columns 11 to 29, and ten of them (20 to 29) are white, so
    // red is round(255 × 10 / 19) = 134.
    const QImage blurred = app::NuSideSlipView::blurryImage(step, 0.2); // 19 × 19
    EXPECT_EQ(blurred.size(), step.size());
    EXPECT_EQ(qRed(blurred.pixel(20, 2)), qRound(255.0 * 10 / 19)) << "ten white columns of nineteen";
    // At the corner, the box reaches nine columns beyond the edge; these repeat the black edge
    // pixel, so the average stays 0.
    EXPECT_EQ(qRed(blurred.pixel(0, 0)), 0) << "the black edge extended";
    EXPECT_EQ(qRed(blurred.pixel(39, 4)), 255) << "the white edge extended";
    EXPECT_EQ(qAlpha(blurred.pixel(20, 2)), 255);

    // A default view has no area, so it gives a null image, not an empty snapshot.
    plat::View empty;
    EXPECT_TRUE(app::NuSideSlipView::imageFromView(&empty).isNull());
}

INSTANTIATE_TEST_SUITE_P(Profiles, OrderListPanelTest, ::testing::Values("iphone", "ipad"));

} // namespace
