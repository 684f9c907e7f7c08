// The order list's rectangles on a phone and a tablet, as the screen computes them, against the
// formulas of the layout (W, H: the screen's size in points).

#include <gtest/gtest.h>

#include "Base/NuSideSlipView.h"
#include "OrderListScreenFixture.h"
#include "Order/AccountPanelView.h"
#include "Order/OrderFilterBar.h"
#include "Order/OrderParentTableViewCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/DropDownMenu.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

namespace {

using apptest::OrderListScreen;

// Every value gets a tolerance of 1e-6, since the frames come from divisions such as H * 50 / 667
// and exact equality could fail on rounding; the trace names the rectangle that differs.
void expectRect(const QRectF& actual, const QRectF& expected, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.x(), expected.x(), 1e-6);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-6);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-6);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-6);
}

class OrderListLayoutTest : public ::testing::TestWithParam<const char*> {};

TEST_P(OrderListLayoutTest, FilterBarRowsAndAccountPanel)
{
    OrderListScreen s{QString::fromLatin1(GetParam())};
    ASSERT_TRUE(s.exposed);
    ASSERT_TRUE(s.loadFirstPage(25));
    const plat::ScreenProfile& screen = plat::ScreenProfile::current();
    // hair is the profile's hairline width, used for the thin rules below.
    const qreal W = screen.size.width(), H = screen.size.height(), hair = screen.hairline();
    const bool phone = screen.isPhone();

    // Filter bar: the table's header, three thirds.
    app::OrderFilterBar* bar = s.view()->myhead();
    ASSERT_EQ(s.table()->tableHeaderView(), bar);
    // Heights scale with the screen's height against 667 on a phone and 1024 on a tablet; for
    // example, H 667 gives a bar of 50 and H 1024 gives 60.
    const qreal barH = phone ? H * 50 / 667 : H * 60 / 1024;
    expectRect(bar->frame(), QRectF(0, 0, W, barH), "bar");
    // The bar splits into three equal thirds at x 0, W / 3 and 2W / 3, which is 125 points each
    // for W 375.
    expectRect(bar->statusMenu()->frame(), QRectF(0, 0, W / 3, barH), "status menu");
    expectRect(bar->carnumfield()->frame(), QRectF(W / 3, 0, W / 3, barH), "search field");
    expectRect(bar->checkArea()->frame(), QRectF(2 * W / 3, 0, W / 3, barH), "check area");
    const qreal side = phone ? H * 20 / 667 : H * 30 / 1024;
    // The square box is centred vertically in the bar; at 375 × 667 it is 20 points wide at x 10
    // and y (50 − 20) / 2 = 15.
    expectRect(bar->chexbox()->frame(), QRectF(phone ? W * 10 / 375 : W * 25 / 768, (barH - side) / 2, side, side), "check box");
    // The label starts 5 points right of the box and shares the bar's vertical centre.
    EXPECT_NEAR(bar->checkLabel()->frame().left(), bar->chexbox()->frame().right() + 5, 1e-6);
    EXPECT_NEAR(bar->checkLabel()->frame().center().y(), barH / 2, 1e-6);
    EXPECT_EQ(bar->checkLabel()->text(), QStringLiteral("我的工单"));
    // The screen starts with the default status title, an empty search field and the check box on.
    EXPECT_EQ(bar->statusMenu()->currentTitle(), QStringLiteral("所有未归档"));
    EXPECT_EQ(bar->carnumfield()->text(), QString());
    EXPECT_TRUE(s.vm()->mychecked());

    // Rows: fixed height under the bar, cells by device.
    const qreal rowH = phone ? H * 90 / 667 : H * 90 / 1024;
    // At its reference height the row is 90 points; a phone 736 points tall gives 90 × 736 / 667 ≈
    // 99.3.
    EXPECT_NEAR(s.table()->rowHeight(), rowH, 1e-6);
    // rectForRow is in content coordinates, so the first row starts right under the bar, which is
    // the table's header.
    expectRect(s.table()->rectForRow(0), QRectF(0, barH, W, rowH), "first row");
    auto* cell = qobject_cast<app::OrderParentTableViewCell*>(s.table()->cellForRow(1));
    ASSERT_NE(cell, nullptr);
    // Phone profiles build the phone subclass of the cell; the tablet builds a different subclass.
    EXPECT_EQ(phone, qobject_cast<app::OrderPhoneTableViewCell*>(cell) != nullptr);
    EXPECT_EQ(cell->carlab()->text(), QStringLiteral("车牌号：粤B·10002"));
    EXPECT_EQ(cell->weituolab()->text(), QStringLiteral("委托单号：WX20240601002"));
    EXPECT_EQ(cell->jintimelab()->text(), QStringLiteral("进场时间：2024-06-01 08:02"));
    EXPECT_EQ(cell->guwenlab()->text(), QStringLiteral("顾问：陈静"));
    expectRect(cell->frame(), QRectF(0, barH + rowH, W, rowH), "second cell");
    if (phone) {
        // On a phone the four labels stack from a top margin of 5, one 20-point line each, at x
        // 15; their widths follow their text.
        qreal top = H * 5 / 667;
        for (plat::Label* label : {cell->carlab(), cell->weituolab(), cell->jintimelab(), cell->guwenlab()}) {
            expectRect(label->frame(), QRectF(W * 15 / 375, top, label->intrinsicContentSize().width(), H * 20 / 667), "phone line");
            top += H * 20 / 667;
        }
        // The arrow is 8 × 13 (scaled by width), sits 15 in from the right edge and is centred in
        // the row.
        expectRect(cell->iconright()->frame(),
                   QRectF(W - W * 15 / 375 - W * 8 / 375, (rowH - W * 13 / 375) / 2, W * 8 / 375, W * 13 / 375), "arrow");
    } else {
        // On a tablet the labels form four columns at fixed fractions of a 768 width; the last
        // column's width follows its text, and each label is centred at its own text height.
        const qreal lefts[] = {W * 15 / 768, W * 185 / 768, W * 395 / 768, W * 615 / 768};
        const qreal widths[] = {W * 170 / 768, W * 210 / 768, W * 220 / 768, cell->guwenlab()->intrinsicContentSize().width()};
        int i = 0;
        for (plat::Label* label : {cell->carlab(), cell->weituolab(), cell->jintimelab(), cell->guwenlab()}) {
            const qreal h = label->intrinsicContentSize().height();
            expectRect(label->frame(), QRectF(lefts[i], (rowH - h) / 2, widths[i], h), "pad column");
            ++i;
        }
        expectRect(cell->iconright()->frame(),
                   QRectF(W - W * 15 / 375 - W * 10 / 768, (rowH - W * 15 / 768) / 2, W * 10 / 768, W * 15 / 768), "arrow");
    }
    // The rule is a full-width hairline along the cell's bottom edge.
    expectRect(cell->xian()->frame(), QRectF(0, rowH - hair, W, hair), "bottom rule");
    EXPECT_EQ(cell->carlab()->textFont(), plat::Font::boldSystemFontOfSize(16));
    // The order-number font scales with width from 15 at the reference width; for example, W 414
    // gives 16.56.
    EXPECT_NEAR(cell->weituolab()->textFont().pointSize, 15 * W / (phone ? 375 : 768), 1e-9);
    testenv::saveScreenshot(s.window.get(), QStringLiteral("orderlist-%1-rows").arg(GetParam()));

    // The account panel: just left of the screen, as tall as the screen.
    app::NuSideSlipView* slip = s.list->sideSlipView();
    // The panel's width is fixed per device, 250 or 350 whatever the screen's size, and it waits
    // at x −panelW, just off screen.
    const qreal panelW = phone ? 250 : 350;
    expectRect(slip->frame(), QRectF(-panelW, 0, panelW, H), "panel");
    app::AccountPanelView* panel = s.list->accountPanel();
    expectRect(panel->frame(), QRectF(0, 0, panelW, H), "panel content");
    const QSizeF logo(phone ? W * 100 / 375 : W * 120 / 768, phone ? H * 50 / 667 : H * 60 / 1024);
    // The logo is centred across the panel; its top uses the 667 reference on every profile.
    expectRect(panel->logo()->frame(), QRectF((panelW - logo.width()) / 2, H * 30 / 667, logo.width(), logo.height()), "logo");
    // The rows run downward: the logo, a 50 gap, a 40 name row, a hairline rule, a 40 number row,
    // a 100 gap, then the button. At 375 × 667 the name spans 130 to 170 and the button starts at
    // 310 + hair.
    const qreal nameTop = H * 30 / 667 + logo.height() + H * 50 / 667;
    expectRect(panel->nameLabel()->frame(),
               QRectF(W * 25 / 375, nameTop, panel->nameLabel()->intrinsicContentSize().width(), H * 40 / 667), "name");
    expectRect(panel->rule()->frame(), QRectF(W * 10 / 375, nameTop + H * 40 / 667, panelW - W * 10 / 375, hair), "rule");
    const qreal numberTop = nameTop + H * 40 / 667 + hair;
    EXPECT_NEAR(panel->workNumberLabel()->frame().top(), numberTop, 1e-6);
    expectRect(panel->signOutButton()->frame(),
               QRectF(W * 25 / 375, numberTop + H * 40 / 667 + H * 100 / 667, panelW - 2 * W * 25 / 375,
                      phone ? H * 40 / 667 : H * 50 / 1024), "sign-out");
    // The version label ends 80 points (phone) or 100 at the 1024 reference above the bottom,
    // centred across the panel.
    EXPECT_NEAR(panel->versionLabel()->frame().bottom(), H - (phone ? H * 80 / 667 : H * 100 / 1024), 1e-6);
    EXPECT_NEAR(panel->versionLabel()->frame().center().x(), panelW / 2, 1e-6);
    EXPECT_EQ(panel->nameLabel()->text(), QStringLiteral("姓名：张伟"));
    EXPECT_EQ(panel->workNumberLabel()->text(), QStringLiteral("工号：8001"));
    EXPECT_EQ(panel->clearlab()->text(), QString()) << "empty until the first measurement";
}

// The taller phone profile is checked here only for layout.
INSTANTIATE_TEST_SUITE_P(Profiles, OrderListLayoutTest, ::testing::Values("iphone", "ipad", "iphone-plus"));

} // namespace
