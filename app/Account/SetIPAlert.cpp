/*
 * Builds and runs the server-address dialog. The constructor calls loadview, which lays out the
 * card, the three fields and the button bar. loadview also puts the cover into the key window
 * through a PopupCard and subscribes to keyboard notifications. Showing the dialog while it has no
 * parent presents the card through the PopupCard. Confirm passes the texts to the context-bound
 * block and closes the dialog; cancel only closes it. Keyboard notifications move the card with a
 * short animation so that the fields stay above the keyboard.
 */
#include "Account/SetIPAlert.h"

#include "Account/AccountTextField.h"
#include "Base/HUD.h"
#include "Base/PopupCardParts.h"
#include "Other/Category/ButtonExtension.h"
#include "Other/Category/LabelExtension.h"
#include "platform/ui/KeyboardNotifications.h"
#include "platform/ui/PopupCard.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/Window.h"

namespace app {

namespace {
const QColor kLineColor(234, 234, 234);
const QColor kTextColor(51, 51, 51); // 0.2 of full intensity
// Points from each field's left edge to its text.
constexpr qreal kFieldTextInset = 10;
constexpr qreal kKeyboardGap = 20;
// Seconds that each keyboard-driven card move takes.
constexpr double kKeyboardMoveDuration = 0.2;

// A filled view in the line colour with the given frame and object name, used for the box
// separators and the bar lines.
plat::View* line(const QRectF& frame, const QString& name)
{
    auto* view = new plat::View(frame);
    view->setBackgroundColor(kLineColor);
    view->setObjectName(name);
    return view;
}

// A white bar button with dark title text, whose action block is handed to ButtonExtension
// together with target.
plat::Button* barButton(const QString& title, QObject* target, ButtonExtension::ActionBlock action, const QString& name)
{
    plat::Button* button = ButtonExtension::buttonWithTitle(title, QString(), target, std::move(action));
    button->setBackgroundColor(QColor(Qt::white));
    button->setTitleColor(kTextColor, plat::ControlState::Normal);
    button->setObjectName(name);
    return button;
}
} // namespace

SetIPAlert::SetIPAlert(const QRectF& frame, QWidget* parent)
    : ZbView(frame, parent)
{
    loadview();
}

SetIPAlert::~SetIPAlert()
{
    // Before the fields go: giving up the keyboard as they do may post a keyboard notification.
    plat::NotificationCenter::defaultCenter().removeObserver(this);
}

SetIPAlert::ShureIpBlock SetIPAlert::shureipblock() const
{
    // The result is empty when there is no block, including after its context has gone; otherwise
    // a copy of the stored callback is wrapped in a plain std::function.
    if (!shureipblock_)
        return {};
    return [block = shureipblock_](const QString& address, const QString& workNumber, const QString& password) {
        block(address, workNumber, password);
    };
}

plat::View* SetIPAlert::coverView() const
{
    return popup_ ? popup_->cover() : nullptr;
}

plat::TextField* SetIPAlert::iptextfield()
{
    // Made on first use; if the field has been deleted the QPointer is null, and a new field is
    // made that is in no view.
    if (!iptextfield_)
        iptextfield_ = AccountTextField::make(QStringLiteral("服务器地址,如192.168.1.10：8080"));
    return iptextfield_;
}

plat::TextField* SetIPAlert::usernamefield()
{
    if (!usernamefield_)
        usernamefield_ = AccountTextField::make(QStringLiteral("工号"));
    return usernamefield_;
}

plat::TextField* SetIPAlert::paswordfield()
{
    if (!paswordfield_)
        paswordfield_ = AccountTextField::make(QStringLiteral("密码"), true);
    return paswordfield_;
}

void SetIPAlert::loadview()
{
    const plat::ScreenProfile& screen = plat::ScreenProfile::current();
    const qreal W = screen.size.width();
    const qreal H = screen.size.height();
    const bool phone = screen.isPhone();
    const qreal hairline = screen.hairline();

    // The dialog spans the whole screen with a clear background, so only the cover and the card
    // are seen.
    setFrame(screenBounds());
    setBackgroundColor(plat::Color::clear());

    // The card, centred.
    const QSizeF cardSize = phone ? QSizeF(W * 300 / 375, H * 230 / 667) : QSizeF(W * 360 / 768, H * 275 / 1024);
    // The card is centred: with W = 750 and H = 1334 on a phone it is 600 by 460 at (75, 437).
    alertview_ = popupcard::addCard(this, QRectF(QPointF((W - cardSize.width()) / 2, (H - cardSize.height()) / 2), cardSize), 10);

    // The cover lies in the key window from now on, beneath where the dialog will be.
    popup_ = new plat::PopupCard(this, alertview_);
    popup_->attachCover(topView());

    plat::Label* title = LabelExtension::labelWithText(QStringLiteral("设置服务器地址"), plat::Font::systemFontOfSize(15),
                                                       kTextColor);
    title->setObjectName(QStringLiteral("title"));
    const QSizeF titleSize = title->intrinsicContentSize();
    // The title is sized to its text and centred 15 points below the card's top.
    title->setFrame(QRectF(QPointF((cardSize.width() - titleSize.width()) / 2, 15), titleSize));
    alertview_->addSubview(title);

    // The three fields in a bordered box.
    const qreal boxTop = title->frame().bottom() + (phone ? H * 15 / 667 : H * 15 / 1024);
    const qreal boxInset = phone ? W * 15 / 375 : W * 15 / 768;
    const qreal boxHeight = phone ? H * 120 / 667 : H * 150 / 1024;
    auto* box = new plat::View(QRectF(boxInset, boxTop, cardSize.width() - 2 * boxInset, boxHeight));
    box->setObjectName(QStringLiteral("fieldBox"));
    box->setBorder(hairline, kLineColor);
    box->setCornerRadius(4);
    box->setClipsToBounds(true);
    alertview_->addSubview(box);

    // In both layouts three field heights equal the box height (3 × 40 = 120 on a phone, 3 × 50 =
    // 150 otherwise), so the fields fill the box exactly.
    const qreal fieldHeight = phone ? H * 40 / 667 : H * 50 / 1024;
    const qreal boxWidth = box->frame().width();
    plat::TextField* fields[] = {iptextfield(), usernamefield(), paswordfield()};
    for (int i = 0; i < 3; ++i) {
        fields[i]->setFrame(QRectF(0, i * fieldHeight, boxWidth, fieldHeight));
        setTextFieldLeftPadding(fields[i], kFieldTextInset);
        box->addSubview(fields[i]);
    }
    // The separators are added after the fields, at each field boundary, so they lie above the
    // fields.
    box->addSubview(line(QRectF(0, fieldHeight, boxWidth, hairline), QStringLiteral("separator1")));
    box->addSubview(line(QRectF(0, 2 * fieldHeight, boxWidth, hairline), QStringLiteral("separator2")));

    // The button bar along the card's bottom.
    const qreal barHeight = phone ? H * 45 / 667 : H * 50 / 1024;
    auto* bar = new plat::View(QRectF(0, cardSize.height() - barHeight, cardSize.width(), barHeight));
    bar->setObjectName(QStringLiteral("buttonBar"));
    alertview_->addSubview(bar);
    // The bar splits into two equal halves, cancel on the left and confirm on the right, with a
    // hairline divider at the centre.
    const qreal half = cardSize.width() / 2;
    plat::Button* cancel = barButton(
        QStringLiteral("取消"), this, [this](plat::Button*) { dismiss(); }, QStringLiteral("cancel"));
    cancel->setFrame(QRectF(0, 0, half, barHeight));
    bar->addSubview(cancel);
    plat::Button* confirm = barButton(
        QStringLiteral("确定"), this, [this](plat::Button*) { nextaction(); }, QStringLiteral("confirm"));
    confirm->setFrame(QRectF(half, 0, half, barHeight));
    bar->addSubview(confirm);
    bar->addSubview(line(QRectF(0, 0, cardSize.width(), hairline), QStringLiteral("barTopLine")));
    bar->addSubview(line(QRectF((cardSize.width() - hairline) / 2, 0, hairline, barHeight), QStringLiteral("barDivider")));

    plat::NotificationCenter& center = plat::NotificationCenter::defaultCenter();
    // Both observers are registered under this, so the destructor's removeObserver drops both.
    center.addObserver(this, plat::kKeyboardWillShowNotification, [this](const plat::Notification& n) { keyboardWillShow(n); });
    center.addObserver(this, plat::kKeyboardWillHideNotification, [this](const plat::Notification& n) { keyboardWillHide(n); });
}

plat::View* SetIPAlert::topView()
{
    return plat::Window::keyWindow();
}

void SetIPAlert::setVisible(bool visible)
{
    // Once in a view (the window adds it with show() as well) it shows and hides as any view.
    if (!visible || parentWidget()) {
        ZbView::setVisible(visible);
        return;
    }
    plat::View* host = topView();
    // Without a key window the dialog stays unshown and has no parent.
    if (!host)
        return;
    // The cover fades in first, then the dialog is added to the host, then the card pops in.
    popup_->fadeInCover();
    popup_->present(host);
    showAnimation();
}

void SetIPAlert::nextaction()
{
    const QString address = iptextfield()->text();
    const QString workNumber = usernamefield()->text();
    const QString password = paswordfield()->text();
    // The check is for emptiness only, so text made only of spaces counts as filled.
    if (address.isEmpty() || workNumber.isEmpty() || password.isEmpty()) {
        HUDShowInfo(QStringLiteral("输入框不能为空"));
        return;
    }
    // With no block, or with its context gone, confirm does nothing and the dialog stays open.
    if (!shureipblock_)
        return;
    // The block may delete the dialog; the QPointer is then null and dismiss is skipped.
    QPointer<SetIPAlert> self(this);
    shureipblock_(address, workNumber, password);
    if (self)
        dismiss();
}

void SetIPAlert::dismiss()
{
    hideAnimation();
}

void SetIPAlert::showAnimation()
{
    popup_->popIn();
}

void SetIPAlert::hideAnimation()
{
    popup_->close();
}

QRectF SetIPAlert::screenBounds()
{
    return popupcard::screenBounds();
}

void SetIPAlert::setTextFieldLeftPadding(plat::TextField* field, qreal width)
{
    AccountTextField::setLeftPadding(field, width);
}

void SetIPAlert::keyboardWillShow(const plat::Notification& notification)
{
    const qreal keyboardHeight = plat::KeyboardInfo::from(notification).frameBegin.height();
    const qreal H = screenBounds().height();
    const qreal cardHeight = alertview_->frame().height();
    // freeBelow is the room below the centred card. With H = 667 and a card 230 high it is 218.5.
    // A keyboard 260 high moves the card to y = 667 − 260 − 230 − 20 = 157; a keyboard 200 high
    // leaves it centred at 218.5. The keyboard height comes from the notification's begin frame.
    const qreal freeBelow = H / 2 - cardHeight / 2;
    moveCard(keyboardHeight > freeBelow ? H - keyboardHeight - cardHeight - kKeyboardGap : (H - cardHeight) / 2);
}

void SetIPAlert::keyboardWillHide(const plat::Notification&)
{
    // The card goes back to the centre whatever the keyboard's size.
    moveCard((screenBounds().height() - alertview_->frame().height()) / 2);
}

void SetIPAlert::moveCard(qreal y)
{
    const QSizeF card = alertview_->frame().size();
    // Only y changes: x is worked out again to keep the card centred across, and its size stays
    // the same.
    const qreal x = (screenBounds().width() - card.width()) / 2;
    plat::View::animate(kKeyboardMoveDuration, [&] { alertview_->setFrame(QRectF(QPointF(x, y), card)); });
}

} // namespace app
