/*
 * Builds the order list's filter bar in three equal columns: a status drop-down, a plate-number
 * field, and a tappable check area holding an image and a label, with two hairline rules between
 * the columns. The status titles and codes come from one table, so a drop-down index maps directly
 * to its code. The bar connects menu selection, text changes, return presses and check taps to its
 * own members. setChecked only swaps the image; the checked state itself is held by the caller.
 */
#include "Order/OrderFilterBar.h"

#include <QLineEdit>

#include "Other/Category/LabelExtension.h"
#include "platform/core/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/DropDownMenu.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TextField.h"

namespace app {

namespace {

const QColor kGrey51(51, 51, 51);
const QColor kGrey180(180, 180, 180);
const QColor kGrey234(234, 234, 234);
constexpr qreal kFieldPadding = 10;
constexpr qreal kLabelGap = 5;

// A status's index in kStatuses is its index in the drop-down, and statusCode uses that index to
// find the code.
struct StatusEntry {
    const char* title;
    const char* code;
};

// The server's status codes: the empty text lists every status that is not archived.
constexpr StatusEntry kStatuses[] = {
    {"所有未归档", ""}, {"未处理", "0"}, {"已处理", "1"}, {"已领料", "2"},
    {"已完工", "3"},    {"已质检", "4"}, {"待收款", "5"}, {"已收款", "6"},
};

} // namespace

QStringList OrderFilterBar::statusTitles()
{
    QStringList titles;
    for (const StatusEntry& entry : kStatuses)
        titles << QString::fromUtf8(entry.title);
    return titles;
}

QString OrderFilterBar::statusCode(int index)
{
    // An index out of range, such as -1 or 8, gives the empty code, the same one as the first
    // entry.
    if (index < 0 || index >= int(std::size(kStatuses)))
        return QStringLiteral("");
    return QString::fromLatin1(kStatuses[index].code);
}

qreal OrderFilterBar::barHeight()
{
    const plat::ScreenProfile& screen = plat::ScreenProfile::current();
    const qreal H = screen.size.height();
    // For example, the bar is 50 high on a 667-high phone and 60 high on a 1024-high pad.
    return screen.isPhone() ? H * 50 / 667 : H * 60 / 1024;
}

OrderFilterBar::OrderFilterBar(QWidget* parent)
    : plat::View(parent)
    , menu_(new plat::DropDownMenu(statusTitles(), this))
    , field_(new plat::TextField(this))
    , checkArea_(new plat::Button(this))
    , chexbox_(new plat::ImageView(plat::Bundle::imageNamed(QStringLiteral("orderchecked")), checkArea_))
    , checkLabel_(LabelExtension::labelWithText(QStringLiteral("我的工单"), plat::Font::systemFontOfSize(14), kGrey51))
{
    setObjectName(QStringLiteral("filterBar"));
    setBackgroundColor(QColor(Qt::white));
    setBorder(plat::ScreenProfile::current().hairline(), kGrey234);

    menu_->setTextColor(kGrey51);
    menu_->setTextFont(plat::Font::systemFontOfSize(14));
    menu_->setCellColor(QColor(Qt::white));
    menu_->setSeparatorColor(kGrey234);
    connect(menu_, &plat::DropDownMenu::didSelectIndex, this, &OrderFilterBar::statusChosen);

    field_->setObjectName(QStringLiteral("carnumfield"));
    field_->setPlaceholder(QStringLiteral("请输入车牌号"));
    // The edit box is made transparent and borderless so that the bar's white background shows
    // through.
    field_->lineEdit()->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    QPalette palette = field_->lineEdit()->palette();
    palette.setColor(QPalette::PlaceholderText, kGrey180);
    field_->lineEdit()->setPalette(palette);
    field_->setTextFont(plat::Font::systemFontOfSize(14));
    // The text is inset 10 from the field's left edge.
    field_->setTextInsets(kFieldPadding, 0);
    connect(field_, &plat::TextField::textChanged, this, &OrderFilterBar::searchTextChanged);
    connect(field_, &plat::TextField::returnPressed, this, &OrderFilterBar::returnPressed);

    checkArea_->setObjectName(QStringLiteral("checkArea"));
    // A press anywhere on the check column emits checkTapped; the bar does not change the image
    // itself.
    checkArea_->addTarget(this, "checkboxpress:", [this](plat::Button*) { emit checkTapped(); });
    chexbox_->setObjectName(QStringLiteral("chexbox"));
    checkArea_->addSubview(checkLabel_);
    // Both rules are children of the bar and are placed in layoutSubviews.
    for (plat::View*& rule : rules_) {
        rule = new plat::View(this);
        rule->setBackgroundColor(kGrey234);
    }
}

void OrderFilterBar::setChecked(bool checked)
{
    chexbox_->setImage(plat::Bundle::imageNamed(checked ? QStringLiteral("orderchecked") : QStringLiteral("ordercheck")));
}

void OrderFilterBar::layoutSubviews()
{
    const plat::ScreenProfile& screen = plat::ScreenProfile::current();
    const qreal W = screen.size.width();
    const qreal H = screen.size.height();
    const bool phone = screen.isPhone();
    // Each column is a third of the bar's own width; a 375-wide bar gives 125-wide columns, with
    // the check area starting at 250.
    const qreal third = frame().width() / 3;
    const qreal height = frame().height();

    menu_->setFrame(QRectF(0, 0, third, height));
    field_->setFrame(QRectF(third, 0, third, height));
    checkArea_->setFrame(QRectF(2 * third, 0, third, height));
    const qreal side = phone ? H * 20 / 667 : H * 30 / 1024;
    const qreal inset = phone ? W * 10 / 375 : W * 25 / 768;
    // The checkbox is square and vertically centred within the check area. On a 667-high phone
    // with a 50-high bar it is 20 square at y 15.
    chexbox_->setFrame(QRectF(inset, (height - side) / 2, side, side));
    const QSizeF labelSize = checkLabel_->intrinsicContentSize();
    checkLabel_->setFrame(
        QRectF(chexbox_->frame().right() + kLabelGap, (height - labelSize.height()) / 2, labelSize.width(), labelSize.height()));
    const qreal hairline = screen.hairline();
    // The two rules mark the boundaries between the three columns.
    rules_[0]->setFrame(QRectF(third, 0, hairline, height));
    rules_[1]->setFrame(QRectF(2 * third, 0, hairline, height));
}

} // namespace app
