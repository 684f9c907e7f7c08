/*
 * Builds the sign-in screen and runs both sign-in paths. viewDidLoad lays out the logo, input box,
 * sign-in button and server button, sized from the current screen. zb_bindViewModel ties the
 * sign-in button's state to the two fields, which are made on first use. The sign-in button posts
 * the credentials to the current server address, saves the reply into the shared UserDatas and
 * posts kLoginStateChange. The server button opens SetIPAlert, whose confirm block checks a new
 * address by signing in against it and keeps the address only when that succeeds.
 */
#include "Account/LoginViewController.h"

#include <QJsonObject>

#include "Account/AccountTextField.h"
#include "Account/SetIPAlert.h"
#include "Account/UserDatas.h"
#include "App/AppDelegate.h"
#include "Base/HUD.h"
#include "Network/ServerBaseURL.h"
#include "Other/Category/ButtonExtension.h"
#include "Tools/HlUDIDTools.h"
#include "platform/core/Bundle.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenProfile.h"

namespace app {

namespace {
const QColor kEnabledColor(222, 0, 43);
const QColor kDisabledColor(234, 234, 234);
const QColor kLineColor(234, 234, 234);

// The client shows the failure messages itself; the screen does nothing more.
void ignoreFailure(qint64, const std::optional<QString>&, const std::optional<QJsonObject>&) {}
} // namespace

LoginViewController::LoginViewController(QObject* parent)
    : ZbViewController(parent)
{
}

plat::TextField* LoginViewController::username()
{
    // The QPointer turns null if the field is destroyed, so the next call makes a fresh field that
    // is in no view yet.
    if (!username_)
        username_ = AccountTextField::make(QStringLiteral("请输入工号"));
    return username_;
}

plat::TextField* LoginViewController::password()
{
    if (!password_)
        password_ = AccountTextField::make(QStringLiteral("请输入密码"), true);
    return password_;
}

void LoginViewController::viewDidLoad()
{
    ZbViewController::viewDidLoad();

    const plat::ScreenProfile& screen = plat::ScreenProfile::current();
    const qreal W = screen.size.width();
    const qreal H = screen.size.height();
    const bool phone = screen.isPhone();

    plat::View* root = view();
    root->setBackgroundColor(QColor(Qt::black));

    auto* logo = new plat::ImageView(plat::Bundle::imageNamed(QStringLiteral("tarvo")));
    logo->setObjectName(QStringLiteral("logo"));
    logo->setContentMode(plat::ContentMode::ScaleAspectFit);
    // Sizes are fractions of the screen: with W = 750 and H = 1334 the logo is 460 by 80 and, on a
    // phone, sits 300 from the top.
    const QSizeF logoSize(W * 230 / 375, H * 40 / 667);
    logo->setFrame(QRectF(QPointF((W - logoSize.width()) / 2, phone ? H * 150 / 667 : H * 220 / 1024), logoSize));
    root->addSubview(logo);

    // The box sits 40/667 of the screen height below the logo; its two halves hold the fields, and
    // half also gives the sign-in button its height.
    const QSizeF boxSize(phone ? W * 280 / 375 : W * 330 / 768, phone ? H * 90 / 667 : H * 100 / 1024);
    auto* box = new plat::View(QRectF(QPointF((W - boxSize.width()) / 2, logo->frame().bottom() + H * 40 / 667), boxSize));
    box->setObjectName(QStringLiteral("inputBox"));
    box->setBackgroundColor(QColor(Qt::white));
    box->setCornerRadius(5);
    box->setClipsToBounds(true);
    root->addSubview(box);

    const qreal half = boxSize.height() / 2;
    const qreal padding = W * 10 / 375;
    username()->setFrame(QRectF(0, 0, boxSize.width(), half));
    setTextFieldLeftPadding(username(), padding);
    box->addSubview(username());
    password()->setFrame(QRectF(0, half, boxSize.width(), half));
    setTextFieldLeftPadding(password(), padding);
    box->addSubview(password());

    // The separator is one hairline thick and centred on the boundary between the two fields.
    const qreal hairline = screen.hairline();
    auto* separator = new plat::View(QRectF(0, (boxSize.height() - hairline) / 2, boxSize.width(), hairline));
    separator->setObjectName(QStringLiteral("separator"));
    separator->setBackgroundColor(kLineColor);
    box->addSubview(separator);

    plat::Button* next = ButtonExtension::buttonWithTitle(QStringLiteral("登  录"), QString(), this,
                                                          [this](plat::Button*) { nextaction(); });
    next->setFrame(QRectF(box->frame().left(), box->frame().bottom() + H * 15 / 667, boxSize.width(), half));
    next->setBackgroundColor(kEnabledColor);
    root->addSubview(next);
    // Stored so that updateNextButton can enable and recolour it; the red set here holds until the
    // first update.
    setNextbtn(next);

    auto* server = new plat::Button();
    server->setObjectName(QStringLiteral("serverButton"));
    // The server button is a square (40/375 of the width on a phone), placed 20 points in from the
    // top-left corner.
    const qreal side = phone ? W * 40 / 375 : W * 50 / 768;
    server->setFrame(QRectF(20, 20, side, side));
    server->setBackgroundImage(plat::Bundle::imageNamed(QStringLiteral("banzi")));
    server->addTarget(this, "setaction:", [this](plat::Button* sender) { setaction(sender); });
    root->addSubview(server);
}

void LoginViewController::setTextFieldLeftPadding(plat::TextField* field, qreal width)
{
    AccountTextField::setLeftPadding(field, width);
}

void LoginViewController::zb_bindViewModel()
{
    // UniqueConnection stops a repeated bind from connecting twice; the direct call then sets the
    // button for any text already present.
    connect(username(), &plat::TextField::textChanged, this, &LoginViewController::updateNextButton, Qt::UniqueConnection);
    connect(password(), &plat::TextField::textChanged, this, &LoginViewController::updateNextButton, Qt::UniqueConnection);
    updateNextButton();
}

void LoginViewController::updateNextButton()
{
    // Before setNextbtn there is no button to update.
    if (!nextbtn_)
        return;
    const bool filled = !username()->text().isEmpty() && !password()->text().isEmpty();
    nextbtn_->setEnabled(filled);
    nextbtn_->setBackgroundColor(filled ? kEnabledColor : kDisabledColor);
}

RequestParams LoginViewController::signInParameters(const QString& workNumber, const QString& password)
{
    return {{QStringLiteral("username"), workNumber}, {QStringLiteral("password"), HlUDIDTools::md532BitUpper(password)}};
}

void LoginViewController::setaction(plat::Button*)
{
    // Without a key window the dialog could not be shown, so none is made.
    if (!SetIPAlert::topView())
        return;
    auto* alert = ZbView::make<SetIPAlert>();
    alert->show();
    // The block gets the dialog's three texts; this controller is its context, so the block is
    // dropped if the controller goes first.
    alert->setShureipblock(this, [](const QString& address, const QString& workNumber, const QString& password) {
        // The scheme goes in front of whatever was typed, as typed.
        const QString base = QStringLiteral("http://") + address;
        NetworkModel::sharedNetworkModel().NexhttpRequest(
            1, signInParameters(workNumber, password), base + kLoginPath, false, true,
            [base](const std::optional<QJsonValue>&, const std::optional<QJsonObject>&) {
                // The address works: keep it for good. The account is not taken over.
                storeServerAddress(base);
                setServerBaseURL(base);
            },
            ignoreFailure);
    });
}

void LoginViewController::nextaction()
{
    const QString base = serverBaseURL();
    // An empty base means no address has been set; the HUD asks for one and no request is sent.
    if (base.isEmpty()) {
        HUDShowInfo(QStringLiteral("请先设置服务器地址"));
        return;
    }
    // The form carries the typed work number and the hashed password; on failure, the client's own
    // messages are all the worker sees.
    NetworkModel::sharedNetworkModel().NexhttpRequest(
        1, signInParameters(username()->text(), password()->text()), base + kLoginPath, false, true,
        [](const std::optional<QJsonValue>&, const std::optional<QJsonObject>& data) {
            // A reply without an object under "responseData" signs in with an empty account.
            QJsonObject responseData;
            if (data) {
                const QJsonValue value = data->value(QStringLiteral("responseData"));
                if (value.isObject())
                    responseData = value.toObject();
            }
            // The account is saved and archived before kLoginStateChange is posted.
            UserDatas::sharedMemory()->saveLogin(responseData);
            plat::NotificationCenter::defaultCenter().post(kLoginStateChange, true);
        },
        ignoreFailure);
}

} // namespace app
