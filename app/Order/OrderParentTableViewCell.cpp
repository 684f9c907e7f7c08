/*
 * Lays out one order row: the base cell builds four grey labels, a chevron and a bottom rule, and
 * showOrder fills the labels with captioned values. The phone subclass stacks the labels down the
 * left edge; the pad subclass sets them side by side in one line. Sizes scale the screen's width
 * and height against reference screens (375×667 for the phone, 768 wide for the pad); the cell's
 * own frame is used only to place the chevron and the rule.
 */
#include "Order/OrderParentTableViewCell.h"

#include "Base/TqColorManager.h"
#include "Other/Category/LabelExtension.h"
#include "platform/core/Bundle.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenProfile.h"

namespace app {

namespace {

const QColor kGrey51(51, 51, 51);
const QColor kGrey234(234, 234, 234);

struct Screen {
    qreal W, H;
};

Screen screenSize()
{
    const QSizeF size = plat::ScreenProfile::current().size;
    return {size.width(), size.height()};
}

// The label's own size for its text.
QSizeF natural(const plat::Label* label)
{
    return label->intrinsicContentSize();
}

} // namespace

OrderParentTableViewCell::OrderParentTableViewCell(QWidget* parent)
    : plat::TableViewCell(kReuseIdentifier, parent)
    , iconright_(new plat::ImageView(plat::Bundle::imageNamed(QStringLiteral("rightcell"))))
    , carlab_(LabelExtension::labelWithText(QString(), plat::Font::boldSystemFontOfSize(16), kGrey51))
    , weituolab_(LabelExtension::labelWithText(QString(), plat::Font::systemFontOfSize(15), kGrey51))
    , jintimelab_(LabelExtension::labelWithText(QString(), plat::Font::systemFontOfSize(15), kGrey51))
    , guwenlab_(LabelExtension::labelWithText(QString(), plat::Font::systemFontOfSize(15), kGrey51))
    , xian_(new plat::View())
{
    setBackgroundColor(TqColorManager::sharedMemory().TqWhite());
    xian_->setBackgroundColor(kGrey234);
    // All six views go into the content view, where both subclasses lay them out.
    for (plat::View* v :
         {static_cast<plat::View*>(carlab_), static_cast<plat::View*>(weituolab_), static_cast<plat::View*>(jintimelab_),
          static_cast<plat::View*>(guwenlab_), static_cast<plat::View*>(iconright_), xian_})
        contentView()->addSubview(v);
}

void OrderParentTableViewCell::showOrder(const OrderModel& order)
{
    carlab_->setText(QStringLiteral("车牌号：") + displayText(order.car_number()));
    weituolab_->setText(QStringLiteral("委托单号：") + displayText(order.workordernum()));
    jintimelab_->setText(QStringLiteral("进场时间：") + displayText(order.fmtcar_jcdatetime()));
    guwenlab_->setText(QStringLiteral("顾问：") + displayText(order.realname()));
    // Laid out at once because the label widths follow their new texts.
    layoutSubviews();
}

void OrderParentTableViewCell::layoutRule()
{
    const qreal hairline = plat::ScreenProfile::current().hairline();
    // The rule is one hairline tall, flush with the cell's bottom edge and across its full width.
    xian_->setFrame(QRectF(0, frame().height() - hairline, frame().width(), hairline));
}

void OrderPhoneTableViewCell::layoutSubviews()
{
    plat::TableViewCell::layoutSubviews();
    const auto [W, H] = screenSize();
    const qreal left = W * 15 / 375;
    const qreal line = H * 20 / 667;
    qreal top = H * 5 / 667;
    for (plat::Label* label : {carlab(), weituolab(), jintimelab(), guwenlab()}) {
        label->setFrame(QRectF(left, top, natural(label).width(), line));
        top += line;
    }
    // On a 375-wide screen the chevron is 8×13, centered vertically and 15 from the cell's right
    // edge.
    const QSizeF icon(W * 8 / 375, W * 13 / 375);
    iconright()->setFrame(QRectF(frame().width() - W * 15 / 375 - icon.width(), (frame().height() - icon.height()) / 2,
                                 icon.width(), icon.height()));
    layoutRule();
}

void OrderPadTableViewCell::layoutSubviews()
{
    plat::TableViewCell::layoutSubviews();
    const qreal W = screenSize().W;
    // The first three have fixed widths; the adviser takes its text's width.
    const qreal widths[] = {W * 170 / 768, W * 210 / 768, W * 220 / 768};
    plat::Label* const labels[] = {carlab(), weituolab(), jintimelab(), guwenlab()};
    qreal left = W * 15 / 768;
    // Example on a 768-wide screen: the labels start at 15, 185, 395 and 615, and the adviser runs
    // as wide as its text.
    for (int i = 0; i < 4; ++i) {
        const QSizeF size = natural(labels[i]);
        const qreal width = i < 3 ? widths[i] : size.width();
        // Each label is centered vertically on its own text height.
        labels[i]->setFrame(QRectF(left, (frame().height() - size.height()) / 2, width, size.height()));
        left += width;
    }
    // The right inset follows the phone's ratio here too.
    const QSizeF icon(W * 10 / 768, W * 15 / 768);
    iconright()->setFrame(QRectF(frame().width() - W * 15 / 375 - icon.width(), (frame().height() - icon.height()) / 2,
                                 icon.width(), icon.height()));
    layoutRule();
}

} // namespace app
