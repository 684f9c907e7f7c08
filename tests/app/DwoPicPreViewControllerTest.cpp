// The page pager: fitting a picture to a page, its top bar on each profile, the page index and
// counter, and deleting pages by name.

#include <gtest/gtest.h>

#include <QDir>
#include <QPointer>
#include <QTest>

#include "Capture/DwoPicPreViewController.h"
#include "Capture/DwoPreviweCell.h"
#include "Other/Category/NexRuntimeFont.h"
#include "PageStoreSupport.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PagingZoomView.h"
#include "platform/ui/Window.h"
#include "support/TestEnvironment.h"

namespace {

using app::DwoPicPreViewController;
using app::DwoPreviweCell;
using namespace std::chrono_literals;

// The one order whose pages every case creates and removes; each pager setup clears it on entry
// and again on exit.
const QString kOrder = QStringLiteral("pager-order");

// Expected containers scale the picture to the cell width and drop the fraction: 375 × 1684 / 1190
// ≈ 530.67 gives 530, centred at (667 − 530) / 2 = 68.5. A result taller than the cell starts at
// the top, sets the content height and allows vertical bounce. A result within a point above the
// cell, such as 667.5, snaps to 667. A tiny height (the strip's 0.075) or no picture keeps the
// full cell.
TEST(DwoPreviweCell, FittingTable)
{
    struct Case {
        const char* name;
        QSizeF picture, cell;
        QRectF container;
        qreal contentHeight;
        bool bounce;
    };
    const std::vector<Case> cases = {
        {"A4 on a phone: wider than the screen, centred", QSizeF(1190, 1684), QSizeF(375, 667),
         QRectF(0, (667 - 530) / 2.0, 375, 530), 667, false},
        {"A4 on a tablet: taller, from the top", QSizeF(1190, 1684), QSizeF(768, 1024), QRectF(0, 0, 768, 1086), 1086, true},
        {"same shape as the screen", QSizeF(750, 1334), QSizeF(375, 667), QRectF(0, 0, 375, 667), 667, false},
        {"taller by less than a point", QSizeF(1000, 1780), QSizeF(375, 667), QRectF(0, 0, 375, 667), 667, false},
        {"taller by more than a point", QSizeF(1000, 1790), QSizeF(375, 667), QRectF(0, 0, 375, 671), 671, true},
        {"a thin strip keeps the page height", QSizeF(5000, 1), QSizeF(375, 667), QRectF(0, 0, 375, 667), 667, false},
        {"no picture", QSizeF(), QSizeF(375, 667), QRectF(0, 0, 375, 667), 667, false},
        {"landscape", QSizeF(1600, 1200), QSizeF(375, 667), QRectF(0, (667 - 281) / 2.0, 375, 281), 667, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // resizeSubviews is called on the class, so the table needs no view: it maps picture and
        // cell sizes straight to a Fit.
        const DwoPreviweCell::Fit fit = DwoPreviweCell::resizeSubviews(c.picture, c.cell);
        EXPECT_EQ(fit.container, c.container);
        EXPECT_EQ(fit.contentSize, QSizeF(c.cell.width(), c.contentHeight));
        EXPECT_EQ(fit.verticalBounce, c.bounce);
    }
}

// Pages of an order in the store, and the pager presented over a screen showing them.
class PagerFixture {
public:
    // Builds a real store for the order: it clears the order, saves the given number of generated
    // pictures and reads their names back. It then presents the pager on that list, opened at
    // start.
    explicit PagerFixture(const QString& profile, int pages, int start = 0)
        : window_(profile)
    {
        app::NexRuntimeFont::load();
        app::HlUDIDTools::deleteALLWithGrop(kOrder);
        for (int i = 0; i < pages; ++i) {
            const QString name = app::HlUDIDTools::newPageName(kOrder);
            // Hues step by 40 degrees so neighbouring pages differ, wrapping at 360. Each
            // picture's quadrants use shades of that hue plus white.
            const QColor colour = QColor::fromHsv(i * 40 % 360, 160, 220);
            EXPECT_TRUE(app::HlUDIDTools::SaveImageBigAndSmal(
                plat::Image(pagestoretest::quadrantPicture(QSize(1190, 1684), QPoint(595, 842),
                                                           {colour, colour.darker(), colour.lighter(), Qt::white})),
                kOrder, name));
        }
        // Names are read back from the store, so later checks compare against what the store
        // itself lists.
        names = app::HlUDIDTools::ImagenameFromGrop(kOrder);
        presenter = new plat::ViewController();
        window_->setRootViewController(presenter);
        pager = new DwoPicPreViewController();
        pager->setFilegropname(kOrder);
        pager->setDwoPiccurrentIndex(start);
        pager->setPhotos(names);
        // This handler removes the deleted page's files when the pager reports the page. It also
        // keeps the reported names so cases can check which page was reported.
        QObject::connect(pager, &DwoPicPreViewController::pageDeleted, &owner, [this](const QString& name) {
            deleted << name;
            app::HlUDIDTools::deleteSmallABigimg(kOrder, name);
        });
        EXPECT_TRUE(presenter->presentViewController(pager, false));
    }
    ~PagerFixture()
    {
        // The window drops its controllers and queued work is drained before the order's files are
        // removed, so the next setup starts from an empty order.
        window_->setRootViewController(nullptr);
        testenv::drainMainQueue();
        app::HlUDIDTools::deleteALLWithGrop(kOrder);
    }

    plat::PagingZoomView* viewer() const { return pager->DwoPiccollectionView(); }
    QString counter() const { return pager->displayLabel()->text(); }
    // Answers the delete question with the button of that index.
    void answerDelete(int index)
    {
        // select() raises the delete question. Its message is checked before the chosen button
        // dismisses it, and draining the queue lets the resulting deletion or closing finish.
        pager->select();
        ASSERT_NE(pager->deleteQuestion(), nullptr);
        EXPECT_EQ(pager->deleteQuestion()->message(), QStringLiteral("你确实要删除这张图片吗？"));
        pager->deleteQuestion()->dismissWithClickedButtonIndex(index);
        testenv::drainMainQueue();
    }

    testenv::ShownWindow window_;
    QObject owner;
    QStringList names;
    plat::ViewController* presenter = nullptr;
    // Held in a QPointer so tests can see the pager close: it reads null once the controller is
    // destroyed.
    QPointer<DwoPicPreViewController> pager;
    QStringList deleted;
};

// The bar is 64 high with a 20-point top band, or 88 and 44 on iphone-x. The back button and the
// counter fill the area under the band. The delete button is 35 high, flush right and vertically
// centred on the counter. Its width is 50 on iphone and iphone-x, 414 × 50 / 375 = 55.2 on
// iphone-plus, and 80 on ipad.
TEST(DwoPicPreViewController, TopBarOnEachProfile)
{
    struct Case {
        const char* profile;
        qreal bar, band, deleteWidth;
    };
    const std::vector<Case> cases = {
        {"iphone", 64, 20, 50},
        {"iphone-x", 88, 44, 50},
        {"iphone-plus", 64, 20, 414 * 50 / 375.0},
        {"ipad", 64, 20, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        // Three pages opened at index 1, so the counter reads 2/3.
        PagerFixture f(QString::fromLatin1(c.profile), 3, 1);
        const qreal W = plat::ScreenProfile::current().size.width();
        EXPECT_EQ(f.viewer()->frame(), f.pager->view()->bounds());
        EXPECT_EQ(f.pager->naviBar()->frame(), QRectF(0, 0, W, c.bar));
        EXPECT_EQ(f.pager->naviBar()->backgroundColor().resolved(), QColor(Qt::white));
        EXPECT_EQ(f.pager->backButton()->frame(), QRectF(10, c.band, 44, c.bar - c.band));
        EXPECT_FALSE(f.pager->backButton()->imageForState(plat::ControlState::Normal).isNull());
        const QRectF label = f.pager->displayLabel()->frame();
        EXPECT_DOUBLE_EQ(label.top(), c.band);
        EXPECT_DOUBLE_EQ(label.height(), c.bar - c.band);
        EXPECT_NEAR(label.center().x(), W / 2, 1e-9);
        EXPECT_EQ(f.pager->displayLabel()->textFont(), plat::Font::systemFontOfSize(15));
        const QRectF del = f.pager->deleteoneButton()->frame();
        EXPECT_NEAR(del.width(), c.deleteWidth, 1e-9);
        EXPECT_EQ(del.height(), 35);
        EXPECT_DOUBLE_EQ(del.right(), W);
        EXPECT_DOUBLE_EQ(del.center().y(), label.center().y());
        EXPECT_EQ(f.pager->deleteoneButton()->currentTitle(), QStringLiteral("删除"));
        EXPECT_EQ(f.counter(), QStringLiteral("2/3"));
        // Waits for the shown page's picture and runs the loop briefly before the screenshot is
        // saved.
        ASSERT_TRUE(testenv::waitUntil([&] { return f.viewer()->isPageLoaded(1); }));
        testenv::runEventLoop(50ms);
        testenv::saveScreenshot(f.window_.get(), QStringLiteral("pager-") + QString::fromLatin1(c.profile));
    }
}

// The current index is the page nearest the horizontal offset, with one page being 375 wide on
// iphone. So 1.49 pages stays on index 1 and 1.5 rounds up to 2. A start past the last page is
// clamped to the last.
TEST(DwoPicPreViewController, IndexAndCounterFollowTheOffset)
{
    struct Case {
        const char* name;
        int start;
        std::optional<qreal> offsetInPages; // then scrolled there
        int index;
        const char* counter;
    };
    const std::vector<Case> cases = {
        {"opens on the first page", 0, std::nullopt, 0, "1/5"},
        {"opens on page 3", 2, std::nullopt, 2, "3/5"},
        {"opens on the last", 4, std::nullopt, 4, "5/5"},
        {"a start past the end shows the last", 9, std::nullopt, 4, "5/5"},
        {"less than half a page on", 1, 1.49, 1, "2/5"},
        {"half a page on", 1, 1.5, 2, "3/5"},
        {"to the end", 0, 4, 4, "5/5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PagerFixture f(QStringLiteral("iphone"), 5, c.start);
        if (c.offsetInPages)
            f.viewer()->setContentOffset(QPointF(*c.offsetInPages * 375, 0));
        EXPECT_EQ(f.pager->DwoPiccurrentIndex(), c.index);
        EXPECT_EQ(f.counter(), QString::fromLatin1(c.counter));
    }
}

// After a confirmed delete the pager shows the page that took the deleted one's place, or the new
// last page when the last was deleted (3 pages at index 2 leave 2/2 at index 1). Deleting the only
// page closes the pager, and cancelling reports and removes nothing.
TEST(DwoPicPreViewController, DeletingReportsThePageByNameAndKeepsTheCounterRight)
{
    struct Case {
        const char* name;
        int pages, start;
        int answer; // 0 "取消", 1 "确定"
        int deletedIndex;
        const char* counter; // afterwards; null: the pager closed
        int indexAfter;
    };
    const std::vector<Case> cases = {
        {"the only page", 1, 0, 1, 0, nullptr, 0},   {"the last of several", 3, 2, 1, 2, "2/2", 1},
        {"one in the middle", 5, 2, 1, 2, "3/4", 2}, {"the first", 3, 0, 1, 0, "1/2", 0},
        {"cancel", 3, 1, 0, -1, "2/3", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PagerFixture f(QStringLiteral("iphone"), c.pages, c.start);
        f.answerDelete(c.answer);
        // Expected pages start from the names saved before the delete and lose the reported one.
        QStringList expectedPages = f.names;
        if (c.deletedIndex >= 0) {
            ASSERT_EQ(f.deleted.size(), 1);
            EXPECT_EQ(f.deleted.first(), f.names.at(c.deletedIndex));
            expectedPages.removeAt(c.deletedIndex);
        } else {
            EXPECT_TRUE(f.deleted.isEmpty());
        }
        // The store must list exactly the remaining pages, which depends on the signal handler
        // having removed the reported page's files.
        EXPECT_EQ(app::HlUDIDTools::ImagenameFromGrop(kOrder), expectedPages);
        // A null counter marks the case where the pager should close; the QPointer going null
        // confirms the pager was destroyed.
        if (!c.counter) {
            EXPECT_TRUE(testenv::waitUntil([&] { return !f.pager; })) << "closed";
            continue;
        }
        ASSERT_TRUE(f.pager);
        EXPECT_EQ(f.pager->photos(), expectedPages);
        EXPECT_EQ(f.viewer()->pages(), expectedPages);
        EXPECT_EQ(f.counter(), QString::fromLatin1(c.counter));
        EXPECT_EQ(f.pager->DwoPiccurrentIndex(), c.indexAfter);
        EXPECT_EQ(f.viewer()->nearestPage(), c.indexAfter) << "the page on screen is the one counted";
        // A second delete takes the page on screen, never one past the end.
        if (c.deletedIndex >= 0 && expectedPages.size() > 0) {
            // Answer 1 confirms the delete, so the second report must name the page now at
            // indexAfter.
            f.answerDelete(1);
            ASSERT_EQ(f.deleted.size(), 2);
            EXPECT_EQ(f.deleted.last(), expectedPages.at(c.indexAfter));
        }
    }
}

// Each tap on the page toggles the top bar, and the back button closes the pager without reporting
// any deletion.
TEST(DwoPicPreViewController, ASingleTapHidesAndShowsTheBarAndBackCloses)
{
    PagerFixture f(QStringLiteral("iphone"), 2);
    // The tap point lies on the page area below the 64-point bar of the 375-wide iphone profile.
    QTest::mouseClick(f.viewer(), Qt::LeftButton, {}, QPoint(180, 400));
    EXPECT_TRUE(testenv::waitUntil([&] { return f.pager->naviBar()->isHidden(); }));
    QTest::mouseClick(f.viewer(), Qt::LeftButton, {}, QPoint(180, 400));
    EXPECT_TRUE(testenv::waitUntil([&] { return !f.pager->naviBar()->isHidden(); }));
    f.pager->backButton()->sendActionsForControlEvents(plat::ControlEvent::TouchUpInside);
    EXPECT_TRUE(testenv::waitUntil([&] { return !f.pager; }));
    EXPECT_TRUE(f.deleted.isEmpty());
}

} // namespace
