// The upload-history screen's rectangles on phones and a tablet, as the screen computes them,
// against the formulas of its layout (W, H: the screen's size in points).

#include <gtest/gtest.h>

#include "Base/OwnTopBar.h"
#include "HistoryScreenFixture.h"
#include "Order/HistoryHeadParentView.h"
#include "Order/HistoryParentTableViewCell.h"
#include "platform/ui/EmptyDataView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "support/RectExpectations.h"

namespace {

using apptest::HistoryScreen;
using testenv::expectRect;

// The size the label asks for itself; the expected frames use it instead of fixed text widths.
QSizeF own(const plat::Label* label)
{
    return label->intrinsicContentSize();
}

// Font sizes scale with width against 375 on phones and 768 on the tablet: 18 on a 414-wide phone
// gives 19.872, and on a 768-wide tablet stays 18.
qreal scaledFont(qreal size)
{
    const plat::ScreenProfile& screen = plat::ScreenProfile::current();
    return size * screen.size.width() / (screen.isPhone() ? 375 : 768);
}

class HistoryLayoutTest : public ::testing::TestWithParam<const char*> {};

TEST_P(HistoryLayoutTest, TopBarHeaderAndRows)
{
    HistoryScreen s{QString::fromLatin1(GetParam())};
    ASSERT_TRUE(s.exposed);
    ASSERT_TRUE(s.presented);
    // Answers the first request with three uploads and requires the table to show three rows.
    ASSERT_TRUE(s.loadFirst(3));
    const plat::ScreenProfile& screen = plat::ScreenProfile::current();
    const qreal W = screen.size.width(), H = screen.size.height(), hair = screen.hairline();
    const bool phone = screen.isPhone();
    // Any bottom safe-area inset counts as a home indicator here.
    const bool homeIndicator = screen.safeArea.bottom() > 0;

    // The top bar with its title and back area; the list under it.
    const qreal barH = homeIndicator ? 88 : 64, band = homeIndicator ? 44 : 20;
    // With a home indicator the bar is 88 high with a 44 status band, otherwise 64 and 20; the
    // title and back area fill the 44 below the band.
    expectRect(s.history->topview()->frame(), QRectF(0, 0, W, barH), "top bar");
    EXPECT_EQ(s.history->topview()->backgroundColor().resolved(), QColor(Qt::white));
    plat::Label* title = s.history->titleLabel();
    EXPECT_EQ(title->text(), QStringLiteral("已上传单据"));
    EXPECT_NEAR(title->textFont().pointSize, scaledFont(18), 1e-9);
    // Centred by its own width: a width of 95 on a 375 screen gives a left edge of 140.
    expectRect(title->frame(), QRectF((W - own(title).width()) / 2, band, own(title).width(), 44), "title");
    // 40 on a 375 phone and 50 on a 768 tablet; a 414 phone gets 44.16.
    const qreal backW = phone ? W * 40 / 375 : W * 50 / 768;
    expectRect(s.history->backArea()->frame(), QRectF(0, band, backW, 44), "back area");
    const QSizeF backImage = s.history->backImage()->sizeThatFits(QSizeF());
    // The image must have a size, or the centring check below would pass trivially.
    ASSERT_FALSE(backImage.isEmpty());
    expectRect(s.history->backImage()->frame(),
               QRectF((backW - backImage.width()) / 2, (44 - backImage.height()) / 2, backImage.width(), backImage.height()),
               "back image");
    // The list fills the screen below the bar, and the table fills the list from its origin.
    expectRect(s.view()->frame(), QRectF(0, barH, W, H - barH), "list view");
    expectRect(s.table()->frame(), QRectF(0, 0, W, H - barH), "table");

    // The order's header.
    auto* head = s.view()->myhead();
    ASSERT_EQ(s.table()->tableHeaderView(), head);
    EXPECT_EQ(phone, qobject_cast<app::HistoryHeadPhoneView*>(head) != nullptr);
    EXPECT_EQ(!phone, qobject_cast<app::HistoryHeadPadView*>(head) != nullptr);
    // 80 on a 667-high phone and 60 on a 1024-high tablet; an 812-high phone gets about 97.4.
    const qreal headH = phone ? H * 80 / 667 : H * 60 / 1024;
    expectRect(head->frame(), QRectF(0, 0, W, headH), "header");
    EXPECT_EQ(head->backgroundColor().resolved(), QColor(Qt::white));
    // Both hairlines lie inside the header, the bottom one ending exactly at headH.
    expectRect(head->topLine()->frame(), QRectF(0, 0, W, hair), "header top line");
    expectRect(head->bottomLine()->frame(), QRectF(0, headH - hair, W, hair), "header bottom line");
    EXPECT_EQ(head->carlab()->text(), QStringLiteral("车牌号:粤B·12345"));
    EXPECT_EQ(head->weituolab()->text(), QStringLiteral("委托单号:WX20240601017"));
    EXPECT_EQ(head->addtimelab()->text(), QStringLiteral("进场时间:2024-06-01 08:30"));
    EXPECT_NEAR(head->carlab()->textFont().pointSize, scaledFont(phone ? 15 : 16), 1e-9);
    if (phone) {
        // The first line's gap follows the width, the line heights the height.
        qreal top = W * 10 / 375;
        for (plat::Label* label : {head->carlab(), head->weituolab(), head->addtimelab()}) {
            expectRect(label->frame(), QRectF(W * 15 / 375, top, own(label).width(), H * 20 / 667), "phone header line");
            top += H * 20 / 667;
        }
    } else {
        // On the tablet each label is centred vertically by its own height: the plate sits at a
        // 20-on-768 margin, the number in the middle, and the time right-aligned to the same
        // margin.
        const auto middle = [&](plat::Label* label, qreal left) {
            return QRectF(left, (headH - own(label).height()) / 2, own(label).width(), own(label).height());
        };
        expectRect(head->carlab()->frame(), middle(head->carlab(), W * 20 / 768), "pad plate");
        expectRect(head->weituolab()->frame(), middle(head->weituolab(), (W - own(head->weituolab()).width()) / 2),
                   "pad commission number");
        expectRect(head->addtimelab()->frame(), middle(head->addtimelab(), W - W * 20 / 768 - own(head->addtimelab()).width()),
                   "pad entry time");
    }

    // The rows.
    const qreal rowH = phone ? H * 80 / 667 : H * 80 / 1024;
    // 80 on both a 667-high phone and a 1024-high tablet; rows start under the header, so row 0's
    // top is headH.
    EXPECT_NEAR(s.table()->rowHeight(), rowH, 1e-6);
    expectRect(s.table()->rectForRow(0), QRectF(0, headH, W, rowH), "first row");
    auto* cell = qobject_cast<app::HistoryParentTableViewCell*>(s.table()->cellForRow(1));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(phone, qobject_cast<app::HistoryPhoneTableViewCell*>(cell) != nullptr);
    EXPECT_EQ(!phone, qobject_cast<app::HistoryPadTableViewCell*>(cell) != nullptr);
    expectRect(cell->frame(), QRectF(0, headH + rowH, W, rowH), "second cell");
    // Row 1 is the second upload, numbered from 1, so its template is the second one.
    EXPECT_EQ(cell->ordertypelab()->text(), QStringLiteral("单据2"));
    EXPECT_EQ(cell->upuserlab()->text(), QStringLiteral("上传人:张伟"));
    EXPECT_EQ(cell->addtimelab()->text(), QStringLiteral("时间:2024-06-01 09:02:00"));
    EXPECT_NEAR(cell->ordertypelab()->textFont().pointSize, scaledFont(15), 1e-9);
    EXPECT_FALSE(cell->lefticon()->image().isNull());
    if (phone) {
        // The icon is 14 by 18 scaled by width, with its top scaled by height; the labels start 5
        // to its right and stack from its top.
        const QRectF icon(W * 15 / 375, H * 10 / 667, W * 14 / 375, W * 18 / 375);
        expectRect(cell->lefticon()->frame(), icon, "phone icon");
        qreal top = icon.top();
        for (plat::Label* label : {cell->ordertypelab(), cell->upuserlab(), cell->addtimelab()}) {
            expectRect(label->frame(), QRectF(icon.right() + 5, top, own(label).width(), H * 20 / 667), "phone row line");
            top += H * 20 / 667;
        }
    } else {
        // The tablet icon is 18 by 25, centred in the row by its scaled height; the title starts
        // 10 past it, the uploader is centred, and the time is right-aligned to a 25-on-768
        // margin.
        const QRectF icon(W * 25 / 768, (rowH - W * 25 / 768) / 2, W * 18 / 768, W * 25 / 768);
        expectRect(cell->lefticon()->frame(), icon, "pad icon");
        const auto middle = [&](plat::Label* label, qreal left) {
            return QRectF(left, (rowH - own(label).height()) / 2, own(label).width(), own(label).height());
        };
        expectRect(cell->ordertypelab()->frame(), middle(cell->ordertypelab(), icon.right() + 10), "pad title");
        expectRect(cell->upuserlab()->frame(), middle(cell->upuserlab(), (W - own(cell->upuserlab()).width()) / 2),
                   "pad uploader");
        expectRect(cell->addtimelab()->frame(), middle(cell->addtimelab(), W - W * 25 / 768 - own(cell->addtimelab()).width()),
                   "pad time");
    }
    // The rule lies inside the row's last hairline.
    expectRect(cell->xian()->frame(), QRectF(0, rowH - hair, W, hair), "bottom rule");
    testenv::saveScreenshot(s.window.get(), QStringLiteral("history-%1-rows").arg(GetParam()));

    // The placeholder after a refresh that lists nothing.
    s.view()->freshHeader()->beginRefreshing();
    // The refresh sends a second request, at index 1, which is answered with no rows.
    ASSERT_TRUE(s.waitForRequests(2));
    s.succeed(1, QJsonArray());
    ASSERT_NE(s.table()->emptyDataView(), nullptr);
    EXPECT_EQ(s.table()->emptyDataView()->descriptionText(), QStringLiteral("暂无数据"));
    EXPECT_NEAR(s.table()->emptyDataView()->descriptionLabel()->textFont().pointSize, scaledFont(14), 1e-9);
    testenv::saveScreenshot(s.window.get(), QStringLiteral("history-%1-placeholder").arg(GetParam()));
}

// The four profiles cover a phone without and with a home indicator, a wider phone, and the
// tablet.
INSTANTIATE_TEST_SUITE_P(Profiles, HistoryLayoutTest, ::testing::Values("iphone", "ipad", "iphone-x", "iphone-plus"));

TEST(HistoryTopBarTest, HeightFollowsTheSystemAndTheWindowsBottomInset)
{
    struct Case {
        const char* profile;
        const char* system;
        qreal bottomInset;
        qreal height, band;
    };
    // The iphone-x rows share the same 34 inset but get 64 on 10.3 and 88 on 11.0 and 13.0, so the
    // bar follows the system version as well as the inset; the ipad gets 88 on 12.1 with an inset
    // of 20.
    const Case cases[] = {
        {"iphone", "13.0", 0, 64, 20},    {"iphone-x", "13.0", 34, 88, 44}, {"iphone-x", "11.0", 34, 88, 44},
        {"iphone-x", "10.3", 34, 64, 20}, {"ipad", "13.0", 0, 64, 20},      {"ipad", "12.1", 20, 88, 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + c.system);
        plat::ScreenProfile profile = plat::ScreenProfile::named(QString::fromLatin1(c.profile));
        profile.systemVersion = QString::fromLatin1(c.system);
        profile.safeArea.setBottom(c.bottomInset);
        HistoryScreen s{profile};
        ASSERT_TRUE(s.presented);
        ASSERT_TRUE(s.loadFirst(1));
        // The shared top-bar values must match what the screen laid out.
        const app::OwnTopBar bar = app::OwnTopBar::current();
        EXPECT_EQ(bar.height, c.height);
        EXPECT_EQ(bar.statusBand, c.band);
        EXPECT_EQ(s.history->topview()->frame().height(), c.height);
        EXPECT_EQ(s.history->titleLabel()->frame().top(), c.band);
        EXPECT_EQ(s.view()->frame().top(), c.height);
    }
}

} // namespace
