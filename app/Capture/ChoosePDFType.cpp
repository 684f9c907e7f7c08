/*
 * Builds and runs the template chooser: a full-screen clear view holding a centred card with a red
 * title, a table of templates and a bottom row of cancel and confirm buttons. Showing it through
 * setVisible presents the card in the key window and begins the header's refresh. loadfreshData's
 * reply goes to takeInReply, which replaces temparry_, forgets the choice and reloads the table.
 * Taps go through rowSelected into chooseable_ and chooseInt_, which cellForRow reads to place the
 * mark. shureaction checks that choice, closes the card and only then calls shureupblock_ with the
 * row's template id.
 */
#include "Capture/ChoosePDFType.h"

#include <QJsonArray>

#include "Account/UserDatas.h"
#include "Base/PopupCardParts.h"
#include "Network/NetworkModel.h"
#include "Network/ServerBaseURL.h"
#include "Other/Category/ButtonExtension.h"
#include "Other/Category/LabelExtension.h"
#include "Tools/HlUDIDTools.h"
#include "platform/core/Bundle.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PopupCard.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

namespace app {

namespace {
const QColor kLineColor(234, 234, 234);
const QColor kTextColor(51, 51, 51); // 0.2 of full intensity
const QString kCellIdentifier = QStringLiteral("templateCell");
constexpr int kFormPost = 1;
constexpr qreal kTextInset = 20;

// A separator in the line colour; the object name lets the pieces be found by name.
plat::View* line(const QRectF& frame, const QString& name)
{
    auto* view = new plat::View(frame);
    view->setBackgroundColor(kLineColor);
    view->setObjectName(name);
    return view;
}

// The name also serves as the action key given to addTarget (as Latin-1), so each button's object
// name and action name are the same text.
plat::Button* rowButton(const QString& title, QObject* target, ButtonExtension::ActionBlock action, const QString& name)
{
    auto* button = new plat::Button();
    button->setTitle(title);
    button->setTitleColor(kTextColor);
    button->setTitleFont(plat::Font::systemFontOfSize(15));
    button->addTarget(target, name.toLatin1(), std::move(action));
    button->setObjectName(name);
    return button;
}

// A template id the upload can use: present, not null, not an empty text.
bool hasTemplateId(const QJsonObject& row)
{
    // Only a missing, null or empty-text id is refused; a number passes, even 0. For example,
    // {"templateid": ""} gives false and {"templateid": 0} gives true.
    const QJsonValue id = row.value(QStringLiteral("templateid"));
    if (id.isUndefined() || id.isNull())
        return false;
    return !(id.isString() && id.toString().isEmpty());
}
} // namespace

ChoosePDFType::ChoosePDFType(const QRectF& frame, QWidget* parent)
    : ZbView(frame, parent)
{
    loadview();
}

ChoosePDFType::~ChoosePDFType() = default;

// popup_ is made in loadview, which the constructor runs, so this is non-null after construction.
plat::View* ChoosePDFType::coverView() const
{
    return popup_ ? popup_->cover() : nullptr;
}

bool ChoosePDFType::isClosing() const
{
    return popup_->isClosing();
}

qreal ChoosePDFType::rowHeight()
{
    const plat::ScreenProfile& screen = plat::ScreenProfile::current();
    // Scales a 50-high row on a 667-high phone, or a 55-high row on a 1024-high screen. For
    // example, a phone 812 high gives 812 * 50 / 667 ≈ 60.9.
    return screen.isPhone() ? screen.size.height() * 50 / 667 : screen.size.height() * 55 / 1024;
}

void ChoosePDFType::loadview()
{
    const plat::ScreenProfile& screen = plat::ScreenProfile::current();
    const qreal W = screen.size.width();
    const qreal H = screen.size.height();
    const bool phone = screen.isPhone();
    const qreal hairline = screen.hairline();

    // The chooser itself spans the screen with a clear background; only the card is visible. On a
    // 375 x 667 phone the card is 290 x 330, placed at (42.5, 168.5).
    setFrame(screenBounds());
    setBackgroundColor(plat::Color::clear());

    const QSizeF cardSize = phone ? QSizeF(W * 290 / 375, H * 330 / 667) : QSizeF(W * 400 / 768, H * 480 / 1024);
    alertview_ = popupcard::addCard(this, QRectF(QPointF((W - cardSize.width()) / 2, (H - cardSize.height()) / 2), cardSize), 5);

    popup_ = new plat::PopupCard(this, alertview_);
    // The cover goes into the key window here, before the chooser is ever shown.
    popup_->attachCover(topView());

    const qreal titleHeight = phone ? H * 40 / 667 : H * 40 / 1024;
    plat::Label* title = LabelExtension::labelWithText(QStringLiteral("*请选择模板类型*"), plat::Font::systemFontOfSize(15),
                                                       QColor(Qt::red));
    title->setObjectName(QStringLiteral("title"));
    title->setTextAlignment(Qt::AlignHCenter);
    title->setFrame(QRectF(0, 0, cardSize.width(), titleHeight));
    // The title's bottom line lies inside the title band, one hairline above its lower edge.
    title->addSubview(line(QRectF(0, titleHeight - hairline, cardSize.width(), hairline), QStringLiteral("titleLine")));
    alertview_->addSubview(title);

    // This local hides the static rowHeight(); the table below calls ChoosePDFType::rowHeight() by
    // its full name to get the template-row height instead of the button-row height.
    const qreal rowHeight = phone ? H * 45 / 667 : H * 50 / 1024;
    auto* buttons = new plat::View(QRectF(0, cardSize.height() - rowHeight, cardSize.width(), rowHeight));
    buttons->setObjectName(QStringLiteral("buttonRow"));
    alertview_->addSubview(buttons);
    const qreal half = cardSize.width() / 2;
    plat::Button* cancel = rowButton(
        QStringLiteral("取消"), this, [this](plat::Button*) { dismiss(); }, QStringLiteral("cancel"));
    cancel->setFrame(QRectF(0, 0, half, rowHeight));
    buttons->addSubview(cancel);
    plat::Button* confirm = rowButton(
        QStringLiteral("确认"), this, [this](plat::Button*) { shureaction(); }, QStringLiteral("confirm"));
    confirm->setFrame(QRectF(half, 0, half, rowHeight));
    buttons->addSubview(confirm);
    // Each button takes half the card, and the divider is centred on the seam, at (width -
    // hairline) / 2.
    buttons->addSubview(line(QRectF((cardSize.width() - hairline) / 2, 0, hairline, rowHeight), QStringLiteral("rowDivider")));
    buttons->addSubview(line(QRectF(0, 0, cardSize.width(), hairline), QStringLiteral("rowTopLine")));

    table_ = new plat::TableView();
    table_->setObjectName(QStringLiteral("table"));
    // The table fills the space between the title and the button row; on a 667-high phone that is
    // 330 - 40 - 45 = 245.
    table_->setFrame(QRectF(0, titleHeight, cardSize.width(), cardSize.height() - titleHeight - rowHeight));
    table_->setBackgroundColor(QColor(Qt::white));
    table_->setRowHeight(ChoosePDFType::rowHeight());
    table_->setRefreshHeader(freshHeader());
    // The row count comes from temparry_, the cells from cellForRow, and taps go to rowSelected.
    table_->setSource(this,
                      {[this] { return int(temparry_.size()); },
                       [this](plat::TableView& table, int row) { return cellForRow(table, row); },
                       [this](int row) { rowSelected(row); }});
    alertview_->addSubview(table_);
}

plat::TableViewCell* ChoosePDFType::cellForRow(plat::TableView& table, int row)
{
    plat::TableViewCell* cell = table.dequeueReusableCell(kCellIdentifier);
    if (!cell)
        cell = new plat::TableViewCell(kCellIdentifier);
    // A reused row starts empty.
    for (QWidget* old : cell->contentView()->subviews()) {
        if (auto* view = qobject_cast<plat::View*>(old))
            view->removeFromSuperview();
    }
    const qreal height = rowHeight();
    const qreal width = alertview_->frame().width();

    plat::Label* name = LabelExtension::labelWithText(
        HlUDIDTools::StringForSomeTag(temparry_.at(row), QStringLiteral("templatename")), plat::Font::systemFontOfSize(15),
        kTextColor);
    name->setObjectName(QStringLiteral("templatename"));
    const qreal textHeight = name->intrinsicContentSize().height();
    // The name is centred vertically, y = (height - textHeight) / 2, and starts 20 in from the
    // left.
    name->setFrame(QRectF(kTextInset, (height - textHeight) / 2, width - kTextInset, textHeight));
    cell->contentView()->addSubview(name);

    // The mark shows only while a choice stands. After a reload chooseable_ is false, so no row is
    // marked even though chooseInt_ keeps its old value.
    if (chooseable_ && chooseInt_ == row) {
        auto* mark = new plat::ImageView(plat::Bundle::imageNamed(QStringLiteral("selecton")));
        mark->setObjectName(QStringLiteral("selecton"));
        // A 30 x 30 mark, 20 from the card's right edge and 10 from the row's top.
        mark->setFrame(QRectF(width - 50, 10, 30, 30));
        cell->contentView()->addSubview(mark);
    }
    return cell;
}

void ChoosePDFType::rowSelected(int row)
{
    if (isClosing())
        return;
    // Recording the row and reloading moves the mark to the tapped row.
    table_->deselectRow(row, true);
    chooseInt_ = row;
    chooseable_ = true;
    table_->reloadData();
}

void ChoosePDFType::loadfreshData()
{
    // Asks for page 1 with up to 500 templates; the userid is added only when the account has one.
    RequestParams params = {{QStringLiteral("pageNo"), QStringLiteral("1")}, {QStringLiteral("pageSize"), QStringLiteral("500")}};
    if (const std::optional<QString> userid = UserDatas::sharedMemory()->userid())
        params.append({QStringLiteral("userid"), *userid});

    // The reply may come after the chooser is gone; each callback checks the guard first.
    QPointer<ChoosePDFType> self(this);
    const auto ended = [self] {
        if (self)
            self->freshHeader()->endRefreshing();
    };
    const bool sent = NetworkModel::sharedNetworkModel().NexhttpRequest(
        kFormPost, params, serverBaseURL() + kAllTemplatePath, false, false,
        [self](const std::optional<QJsonValue>&, const std::optional<QJsonObject>& data) {
            // When the reply has no data an undefined value is passed, and its toArray() is empty,
            // so the list empties.
            if (self)
                self->takeInReply(data ? data->value(QStringLiteral("responseData")) : QJsonValue());
        },
        [ended](qint64, const std::optional<QString>&, const std::optional<QJsonObject>&) { ended(); });
    // Nothing left (no connection): no callback will end the refreshing.
    if (!sent)
        ended();
}

void ChoosePDFType::takeInReply(const QJsonValue& responseData)
{
    // The list is replaced as a whole. The choice is dropped because old row numbers may now point
    // at other templates.
    temparry_.clear();
    for (const QJsonValue& row : responseData.toArray()) {
        if (row.isObject())
            temparry_.append(row.toObject());
    }
    chooseable_ = false;
    freshHeader()->endRefreshing();
    table_->reloadData();
}

plat::View* ChoosePDFType::topView()
{
    return plat::Window::keyWindow();
}

void ChoosePDFType::setVisible(bool visible)
{
    // Once in a view (the window adds it with show() as well) it shows and hides as any view.
    if (!visible || parentWidget()) {
        ZbView::setVisible(visible);
        return;
    }
    // Without a key window the chooser stays hidden, because the base setVisible is never reached.
    plat::View* host = topView();
    if (!host)
        return;
    popup_->fadeInCover();
    popup_->present(host);
    showAnimation();
    // The header's refresh begins here; its end comes from takeInReply or the request's failure
    // path.
    freshHeader()->beginRefreshing();
}

void ChoosePDFType::shureaction()
{
    if (isClosing())
        return;
    // This checks the choice flag, the bounds needed by at(), and a usable id. Any failure warns
    // and leaves the card open.
    if (!chooseable_ || chooseInt_ < 0 || chooseInt_ >= temparry_.size() || !hasTemplateId(temparry_.at(chooseInt_))) {
        HlUDIDTools::ShowAlertWarn(QStringLiteral("请先选择上传单据的模板类型"), HlUDIDTools::currentViewController());
        return;
    }
    // With no block set the tap does nothing and the card stays open.
    if (!shureupblock_)
        return;
    // The id is read before closing starts. The block runs after dismiss, when isClosing already
    // turns away further taps.
    const QJsonValue templateId = temparry_.at(chooseInt_).value(QStringLiteral("templateid"));
    dismiss();
    shureupblock_(templateId);
}

void ChoosePDFType::dismiss()
{
    hideAnimation();
}

void ChoosePDFType::showAnimation()
{
    popup_->popIn();
}

void ChoosePDFType::hideAnimation()
{
    popup_->close();
}

QRectF ChoosePDFType::screenBounds()
{
    return popupcard::screenBounds();
}

} // namespace app
