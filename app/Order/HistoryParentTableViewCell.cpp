/*
 * Builds one row of the history. The base constructor makes the icon, three grey 15-point labels
 * and a bottom rule, adds them to the content view and registers the shared reuse identifier.
 * showHistory fills the labels and lays the row out again. The phone and pad subclasses place
 * everything in layoutSubviews. Both first let the base cell lay out, and both end with layoutRule
 * so that the rule follows the content view's current size.
 */
#include "Order/HistoryParentTableViewCell.h"

#include "Base/TqColorManager.h"
#include "Order/OrderModel.h"
#include "Other/Category/LabelExtension.h"
#include "platform/core/Bundle.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenProfile.h"

namespace app {

namespace {

const QColor kTextGrey(51, 51, 51);
const QColor kLineGrey(234, 234, 234);

// Each call makes a fresh, empty label.
plat::Label* textLabel()
{
    return LabelExtension::labelWithText(QString(), plat::Font::systemFontOfSize(15), kTextGrey);
}

} // namespace

HistoryParentTableViewCell::HistoryParentTableViewCell(QWidget* parent)
    : plat::TableViewCell(kReuseIdentifier, parent)
    , lefticon_(new plat::ImageView(plat::Bundle::imageNamed(QStringLiteral("ordericon"))))
    , ordertypelab_(textLabel())
    , upuserlab_(textLabel())
    , addtimelab_(textLabel())
    , xian_(new plat::View())
{
    // The icon is stretched to whatever frame the layouts give it rather than kept at its image
    // size.
    lefticon_->setContentMode(plat::ContentMode::ScaleToFill);
    xian_->setBackgroundColor(kLineGrey);
    // The views are upcast so that the initializer list has a single element type.
    for (plat::View* v : {static_cast<plat::View*>(lefticon_), static_cast<plat::View*>(ordertypelab_),
                          static_cast<plat::View*>(upuserlab_), static_cast<plat::View*>(addtimelab_), xian_})
        contentView()->addSubview(v);
    setBackgroundColor(TqColorManager::sharedMemory().TqWhite());
    // Rows are not highlighted when tapped.
    setSelectionStyle(plat::CellSelectionStyle::None);
}

void HistoryParentTableViewCell::showHistory(const HistoryModel& record)
{
    // Unlike the other two labels, the title has no caption, and a missing name leaves it blank.
    ordertypelab_->setText(record.templatename().value_or(QString()));
    upuserlab_->setText(QStringLiteral("上传人:") + displayText(record.realname()));
    addtimelab_->setText(QStringLiteral("时间:") + displayText(record.upload_datetime()));
    // The labels are sized to their text, so new text needs a new layout.
    layoutSubviews();
}

void HistoryParentTableViewCell::layoutRule()
{
    const qreal hairline = plat::ScreenProfile::current().hairline();
    const QRectF content = contentView()->bounds();
    // The rule runs the full content width, one hairline thick, at the bottom edge.
    xian_->setFrame(QRectF(0, content.height() - hairline, content.width(), hairline));
}

void HistoryPhoneTableViewCell::layoutSubviews()
{
    plat::TableViewCell::layoutSubviews();
    const QSizeF screen = plat::ScreenProfile::current().size;
    const qreal W = screen.width(), H = screen.height();
    // On a 375 by 667 screen the icon sits at (15, 10) and is 14 by 18; both its width and its
    // height are scaled by the screen width.
    const QRectF icon(W * 15 / 375, H * 10 / 667, W * 14 / 375, W * 18 / 375);
    lefticon()->setFrame(icon);
    const qreal line = H * 20 / 667;
    qreal top = icon.top();
    for (plat::Label* label : {ordertypelab(), upuserlab(), addtimelab()}) {
        // The rows start level with the icon's top, 5 to the right of the icon, each H*20/667
        // high; on that screen they start at 10, 30 and 50.
        label->setFrame(QRectF(icon.right() + 5, top, label->intrinsicContentSize().width(), line));
        top += line;
    }
    layoutRule();
}

void HistoryPadTableViewCell::layoutSubviews()
{
    plat::TableViewCell::layoutSubviews();
    const qreal W = plat::ScreenProfile::current().size.width();
    const QRectF content = contentView()->bounds();
    // Everything in the pad layout is centred on the content view's mid-height.
    const qreal middle = content.height() / 2;
    const QSizeF iconSize(W * 18 / 768, W * 25 / 768);
    const QRectF icon(QPointF(W * 25 / 768, middle - iconSize.height() / 2), iconSize);
    lefticon()->setFrame(icon);
    // Each label keeps its text's size: long texts run into their neighbours.
    const auto place = [middle](plat::Label* label, qreal left) {
        const QSizeF size = label->intrinsicContentSize();
        label->setFrame(QRectF(QPointF(left, middle - size.height() / 2), size));
    };
    place(ordertypelab(), icon.right() + 10);
    // The uploader label is centred across the full content width.
    place(upuserlab(), (content.width() - upuserlab()->intrinsicContentSize().width()) / 2);
    // The time label is right-aligned with a W*25/768 margin, the same as the icon's left inset;
    // that is 25 on a 768-wide screen.
    place(addtimelab(), content.width() - W * 25 / 768 - addtimelab()->intrinsicContentSize().width());
    layoutRule();
}

} // namespace app
