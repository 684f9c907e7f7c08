// The paging zoom viewer: loading off the main thread at screen size with a cache, paging by
// drag, wheel and keys, zoom by double tap and Ctrl+wheel, and single taps told from double taps.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include <QGuiApplication>
#include <QStyleHints>
#include <QTest>
#include <QThread>
#include <QWheelEvent>

#include "platform/ui/PagingZoomView.h"
#include "platform/ui/Window.h"
#include "support/TestEnvironment.h"

namespace {

using plat::PagingZoomView;
using namespace std::chrono_literals;

// Counts the loader's calls and notes where it ran and how large it was asked to decode.
struct LoaderLog {
    // The loader runs on worker threads, so the lists are read and written only under this mutex;
    // the counter is atomic and needs no lock.
    std::mutex mutex;
    QStringList pages;
    QList<QSize> sizes;
    std::atomic<int> onMainThread{0};
};

// Pictures 1000 × 1400 pixels ("A4"), drawn no larger than asked.
PagingZoomView::PageLoader loggingLoader(std::shared_ptr<LoaderLog> log, QThread* mainThread)
{
    // The log is held by shared_ptr, so it stays alive as long as any copy of the loader, even if
    // a load ends after the fixture.
    return [log, mainThread](const QString& page, const QSize& maxPixels) -> plat::ZoomPagePicture {
        if (QThread::currentThread() == mainThread)
            ++log->onMainThread;
        {
            std::lock_guard lock(log->mutex);
            log->pages << page;
            log->sizes << maxPixels;
        }
        // An empty picture for "missing" is what the last test uses to check how a page without a
        // picture is laid out.
        if (page == QLatin1String("missing"))
            return {};
        // Scaling keeps the 1000 × 1400 shape within the bound: for 750 × 1334 it gives 750 ×
        // 1050, since the width limits first.
        QImage pixels(QSize(1000, 1400).scaled(maxPixels, Qt::KeepAspectRatio), QImage::Format_RGB32);
        pixels.fill(QColor(200, 100, 50));
        return {pixels, QSizeF(1000, 1400)};
    };
}

class PagingZoomViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The viewer is framed to the window's bounds, so the window has to be on screen with its
        // final size first.
        ASSERT_TRUE(window_.exposed());
        viewer_ = new PagingZoomView();
        viewer_->setFrame(window_->bounds());
        viewer_->setPageLoader(loggingLoader(log_, QThread::currentThread()));
        viewer_->setPages({"a", "b", "c", "d", "e", "f", "g", "h"});
        window_->addSubview(viewer_);
        viewer_->setFocus();
        // Every test starts with page 0 loaded, so its picture and container frame are known.
        ASSERT_TRUE(testenv::waitUntil([&] { return viewer_->isPageLoaded(0); }));
    }

    qreal width() const { return viewer_->frame().width(); }
    bool settledOn(int page) const
    {
        // Settled means the horizontal offset is exactly page × width, for example 750 for page 2
        // of a 375-point-wide view.
        return testenv::waitUntil([&] { return viewer_->contentOffset().x() == page * width(); });
    }
    void drag(QPoint from, QPoint to, int steps = 8, int pauseMs = 0)
    {
        QTest::mousePress(viewer_, Qt::LeftButton, {}, from);
        // Eight equal steps with 5 ms between moves; from x 300 to 100 the pointer passes 275, 250
        // and so on down to 100.
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(viewer_, from + (to - from) * i / steps, 5);
        // A pause before release leaves the pointer still, so the view sees no flick speed and
        // settles by distance alone.
        if (pauseMs)
            testenv::runEventLoop(std::chrono::milliseconds(pauseMs));
        QTest::mouseRelease(viewer_, Qt::LeftButton, {}, to);
    }
    void wheel(QPoint angle, Qt::KeyboardModifiers modifiers = {}, QPointF at = QPointF(100, 300))
    {
        // There is no pixel delta, so only the angle delta counts; the event is sent straight to
        // the viewer, not through the window.
        QWheelEvent event(at, viewer_->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewer_, &event);
    }

    testenv::ShownWindow window_{QStringLiteral("iphone")};
    std::shared_ptr<LoaderLog> log_ = std::make_shared<LoaderLog>();
    PagingZoomView* viewer_ = nullptr;
};

TEST_F(PagingZoomViewTest, LoadsOffTheMainThreadAtScreenSizeAndKeepsAFewPages)
{
    // Waiting for page 1 as well shows that the neighbour of the shown page is loaded in advance.
    ASSERT_TRUE(testenv::waitUntil([&] { return viewer_->isPageLoaded(1); }));
    EXPECT_EQ(log_->onMainThread.load(), 0);
    {
        std::lock_guard lock(log_->mutex);
        // Every request, for page 0 and its neighbour alike, asked for the full screen in pixels.
        for (const QSize& size : log_->sizes)
            EXPECT_EQ(size, QSize(750, 1334)) << "the screen's pixels (375 × 667 points at 2×)";
    }
    // The picture fits the width: 375 × 525 points, centred on the 667-point page.
    EXPECT_EQ(viewer_->containerFrame(), QRectF(0, (667 - 525) / 2.0, 375, 525));

    viewer_->scrollToPage(1, false);
    ASSERT_TRUE(testenv::waitUntil([&] { return viewer_->isPageLoaded(2); }));
    // Loads so far, with pages 0 to 2 loaded after moving to page 1.
    const int loadsBefore = [&] {
        std::lock_guard lock(log_->mutex);
        return int(log_->pages.size());
    }();
    viewer_->scrollToPage(0, false);
    // Any queued work runs first, so a reload of page 0 would already show in the count.
    testenv::drainMainQueue();
    {
        std::lock_guard lock(log_->mutex);
        EXPECT_EQ(log_->pages.size(), loadsBefore) << "pages nearby come from the cache";
        EXPECT_EQ(log_->pages.count("a"), 1);
    }
    // Passing all eight pages would load them all, yet the cache must stay within its bound.
    for (int page = 0; page < 8; ++page)
        viewer_->scrollToPage(page, false);
    ASSERT_TRUE(testenv::waitUntil([&] { return viewer_->isPageLoaded(7); }));
    EXPECT_LE(viewer_->cachedPictureCount(), PagingZoomView::kCachedPages);
}

TEST_F(PagingZoomViewTest, DragsSettleOnAPage)
{
    struct Case {
        const char* name;
        QPoint from, to;
        int pauseMs;
        int page;
    };
    // One after the other, each from where the last one settled.
    const std::vector<Case> cases = {
        {"more than half a page, slowly", QPoint(300, 300), QPoint(100, 300), 200, 1},
        {"less than half a page, slowly", QPoint(300, 300), QPoint(200, 300), 200, 1},
        {"a quick flick of a third", QPoint(300, 300), QPoint(175, 300), 0, 2},
        {"a quick flick back", QPoint(100, 300), QPoint(300, 300), 0, 1},
        {"back past the first page", QPoint(20, 300), QPoint(360, 300), 0, 0},
        {"nothing before the first page", QPoint(20, 300), QPoint(360, 300), 0, 0},
    };
    // The cases run in sequence on a 375-point page. 200 points is past half (187.5), so it moves
    // to page 1. 100 points slowly stays on 1. A quick 125-point flick still moves on to 2. A
    // quick 200 points back returns to 1. The last two drags end on 0 with nothing before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drag(c.from, c.to, 8, c.pauseMs);
        EXPECT_TRUE(settledOn(c.page)) << viewer_->contentOffset().x();
    }
}

TEST_F(PagingZoomViewTest, WheelAndArrowKeysMoveOnePage)
{
    int scrolls = 0;
    QObject::connect(viewer_, &PagingZoomView::didScroll, viewer_, [&] { ++scrolls; });
    // A negative vertical angle goes forward; 120 is one notch.
    wheel(QPoint(0, -120));
    EXPECT_TRUE(settledOn(1));
    // Half notches add up, so two of them make one page.
    wheel(QPoint(0, -60));
    wheel(QPoint(0, -60));
    EXPECT_TRUE(settledOn(2)) << "two half notches make one";
    // A positive horizontal angle goes back one page.
    wheel(QPoint(120, 0));
    EXPECT_TRUE(settledOn(1));
    QTest::keyClick(viewer_, Qt::Key_Right);
    EXPECT_TRUE(settledOn(2));
    // The second key counts from page 0, where the first key's move is heading, not from where the
    // move is at that moment.
    QTest::keyClick(viewer_, Qt::Key_Left);
    QTest::keyClick(viewer_, Qt::Key_Left);
    EXPECT_TRUE(settledOn(0)) << "a key during a move goes on from where the move goes";
    QTest::keyClick(viewer_, Qt::Key_Left);
    EXPECT_TRUE(settledOn(0)) << "nothing before the first page";
    // didScroll fires for each step of an animated move, so the five moves report more than five
    // times.
    EXPECT_GT(scrolls, 4) << "every step of a move is reported";
}

TEST_F(PagingZoomViewTest, DoubleTapZoomsAroundThePointAndBack)
{
    int singles = 0;
    QObject::connect(viewer_, &PagingZoomView::singleTapped, viewer_, [&] { ++singles; });
    // At 1.0 the container is (0, 71, 375, 525); the tapped point (100, 171) of the view is
    // (100, 100) in it. The zoom rectangle is 150 × 266.8 around it, so 2.5× brings it to the middle.
    QTest::mouseClick(viewer_, Qt::LeftButton, {}, QPoint(100, 171));
    // Two pixels apart, the second click still makes a double tap.
    QTest::mouseClick(viewer_, Qt::LeftButton, {}, QPoint(102, 172));
    ASSERT_TRUE(testenv::waitUntil([&] { return viewer_->zoomScale() == 2.5; }));
    const QRectF zoomed = viewer_->containerFrame();
    EXPECT_DOUBLE_EQ(zoomed.width(), 375 * 2.5);
    EXPECT_DOUBLE_EQ(zoomed.height(), 525 * 2.5);
    // The point (100, 100) of the picture is at the middle of the page: offset (62.5, -83.5)
    // clamped to (62.5, 0) vertically.
    EXPECT_NEAR(zoomed.left(), -(100 * 2.5 - 187.5), 1e-9);
    EXPECT_NEAR(zoomed.top(), 0, 1e-9) << "clamped at the top";

    // A double tap while zoomed goes back to 1.0, wherever it lands.
    QTest::mouseClick(viewer_, Qt::LeftButton, {}, QPoint(200, 300));
    QTest::mouseClick(viewer_, Qt::LeftButton, {}, QPoint(200, 300));
    ASSERT_TRUE(testenv::waitUntil([&] { return viewer_->zoomScale() == 1.0; }));
    EXPECT_EQ(viewer_->containerFrame(), QRectF(0, 71, 375, 525));
    // Waits past the double-click interval, so any single tap held back by the double tap would
    // have fired by now.
    testenv::runEventLoop(std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100));
    EXPECT_EQ(singles, 0) << "a double tap is no single tap";

    // A lone tap is reported only after the double-click interval, when no second tap can follow.
    QTest::mouseClick(viewer_, Qt::LeftButton, {}, QPoint(200, 300));
    EXPECT_EQ(singles, 0) << "not before a second tap has become impossible";
    EXPECT_TRUE(testenv::waitUntil([&] { return singles == 1; }));
}

TEST_F(PagingZoomViewTest, ControlWheelZoomsWithinItsLimitsAndAZoomedPageIsDraggedFirst)
{
    // At the middle of the 375 × 667 view.
    wheel(QPoint(0, 120), Qt::ControlModifier, QPointF(187.5, 333.5));
    EXPECT_GT(viewer_->zoomScale(), 1.0);
    // Twenty more notches would go far past the limit, and the zoom stops at 2.5.
    for (int i = 0; i < 20; ++i)
        wheel(QPoint(0, 120), Qt::ControlModifier, QPointF(187.5, 333.5));
    EXPECT_DOUBLE_EQ(viewer_->zoomScale(), 2.5);
    const QPointF before = viewer_->pageOffset();
    EXPECT_GT(before.x(), 0) << "zoomed about the middle";
    // A drag of 100 points to the left moves the picture within the page, not the pages.
    drag(QPoint(300, 300), QPoint(200, 300), 8, 200);
    EXPECT_NEAR(viewer_->pageOffset().x(), before.x() + 100, 1e-6);
    EXPECT_TRUE(settledOn(0));
    // Forty notches out go no lower than 1.0.
    for (int i = 0; i < 40; ++i)
        wheel(QPoint(0, -120), Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(viewer_->zoomScale(), 1.0);
}

TEST_F(PagingZoomViewTest, FewerPagesKeepTheOffsetWithinThem)
{
    // Page 7 of eight, with an offset of 7 × 375.
    viewer_->scrollToPage(7, false);
    int scrolls = 0;
    QObject::connect(viewer_, &PagingZoomView::didScroll, viewer_, [&] { ++scrolls; });
    // With three pages the offset is clamped to the last one, 2 × 375 = 750, and that clamp is
    // reported as a single scroll.
    viewer_->setPages({"a", "b", "c"});
    EXPECT_EQ(viewer_->contentOffset().x(), 2 * width());
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(viewer_->nearestPage(), 2);
    // The loader gives an empty picture, yet the page still counts as loaded.
    viewer_->setPages({"missing"});
    ASSERT_TRUE(testenv::waitUntil([&] { return viewer_->isPageLoaded(0); }));
    EXPECT_TRUE(viewer_->pagePixels(0).isNull());
    EXPECT_EQ(viewer_->containerFrame(), viewer_->bounds()) << "a missing picture takes the page";
}

} // namespace
