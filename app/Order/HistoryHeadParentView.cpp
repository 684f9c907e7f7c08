/*
 * Builds the upload-history table header. The base class makes the two grey hairlines at
 * construction, and makes the three empty labels only when a subclass constructor asks for them.
 * showOrder fills the labels and lays them out again. The phone subclass stacks the labels on
 * three rows scaled to the screen; the pad subclass centres them vertically on one row, at the
 * left, in the middle and at the right. A subclass constructor must call makeLabels before
 * layoutSubviews, since both layouts use the label pointers, which start null.
 */
#include "Order/HistoryHeadParentView.h"

#include "Other/Category/LabelExtension.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenProfile.h"

namespace app {

namespace {

const QColor kTextGrey(51, 51, 51);
const QColor kLineGrey(234, 234, 234);

// Each call makes a new, unparented view; the constructor adds it as a subview.
plat::View* line()
{
    auto* view = new plat::View();
    view->setBackgroundColor(kLineGrey);
    return view;
}

} // namespace

HistoryHeadParentView::HistoryHeadParentView(const QRectF& frame)
    : ZbView(frame)
    , topLine_(line())
    , bottomLine_(line())
{
    addSubview(topLine_);
    addSubview(bottomLine_);
    // The lines are placed with the frame given to the constructor, so the bottom line starts at
    // that frame's height.
    layoutLines();
}

void HistoryHeadParentView::makeLabels(const plat::Font& font)
{
    carlab_ = LabelExtension::labelWithText(QString(), font, kTextGrey);
    weituolab_ = LabelExtension::labelWithText(QString(), font, kTextGrey);
    addtimelab_ = LabelExtension::labelWithText(QString(), font, kTextGrey);
    for (plat::Label* label : {carlab_, weituolab_, addtimelab_})
        addSubview(label);
}

void HistoryHeadParentView::showOrder(const OrderModel& order)
{
    carlab_->setText(QStringLiteral("车牌号:") + displayText(order.car_number()));
    weituolab_->setText(QStringLiteral("委托单号:") + displayText(order.workordernum()));
    addtimelab_->setText(QStringLiteral("进场时间:") + displayText(order.fmtcar_jcdatetime()));
    // The layout is run again because each label is as wide as its text, which has just changed.
    layoutSubviews();
}

void HistoryHeadParentView::layoutLines()
{
    const plat::ScreenProfile& screen = plat::ScreenProfile::current();
    const qreal W = screen.size.width(), hairline = screen.hairline();
    topLine_->setFrame(QRectF(0, 0, W, hairline));
    // The lines are as wide as the screen, not the view. For example, a frame 80 high with a 0.5
    // hairline puts the bottom line at y 79.5.
    bottomLine_->setFrame(QRectF(0, frame().height() - hairline, W, hairline));
}

HistoryHeadPhoneView::HistoryHeadPhoneView(const QRectF& frame)
    : HistoryHeadParentView(frame)
{
    makeLabels(plat::Font::systemFontOfSize(15));
    layoutSubviews();
}

void HistoryHeadPhoneView::layoutSubviews()
{
    layoutLines();
    const QSizeF screen = plat::ScreenProfile::current().size;
    const qreal W = screen.width(), H = screen.height();
    // For example, a 667-high screen gives 20-high rows and a 1334-high screen gives 40.
    const qreal line = H * 20 / 667;
    // The first line's gap follows the screen's width, the line heights its height.
    qreal top = W * 10 / 375;
    for (plat::Label* label : {carlab(), weituolab(), addtimelab()}) {
        // Every label starts W*15/375 from the left, which is 30 on a 750-wide screen.
        label->setFrame(QRectF(W * 15 / 375, top, label->intrinsicContentSize().width(), line));
        top += line;
    }
}

HistoryHeadPadView::HistoryHeadPadView(const QRectF& frame)
    : HistoryHeadParentView(frame)
{
    setBackgroundColor(QColor(Qt::white));
    makeLabels(plat::Font::systemFontOfSize(16));
    layoutSubviews();
}

void HistoryHeadPadView::layoutSubviews()
{
    layoutLines();
    const qreal W = plat::ScreenProfile::current().size.width();
    const QRectF area = bounds();
    // Centres a label on the header's mid-height at its text size; only the left edge differs
    // between the three calls.
    const auto place = [&area](plat::Label* label, qreal left) {
        const QSizeF size = label->intrinsicContentSize();
        label->setFrame(QRectF(QPointF(left, area.center().y() - size.height() / 2), size));
    };
    place(carlab(), W * 20 / 768);
    // The label is centred across the header; a 200-wide label in a 768-wide header starts at 284.
    place(weituolab(), (area.width() - weituolab()->intrinsicContentSize().width()) / 2);
    // The label is right-aligned with the same W*20/768 margin that the plate label has on the
    // left.
    place(addtimelab(), area.width() - W * 20 / 768 - addtimelab()->intrinsicContentSize().width());
}

} // namespace app
