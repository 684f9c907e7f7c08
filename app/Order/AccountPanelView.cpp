/*
 * Builds and lays out the account panel. The constructor makes the subviews, fills in the name,
 * work number and version text once, and turns taps on the sign-out button and the cache label
 * into the signOutTapped and clearTapped signals. showCacheSize changes the cache label and lays
 * out again, because every frame is derived from the screen size, the panel frame and the labels'
 * intrinsic sizes. layoutSubviews stacks logo, name, rule, work number and button from the top,
 * and the version and cache labels upward from the bottom.
 */
#include "Order/AccountPanelView.h"

#include "Account/UserDatas.h"
#include "Order/OrderModel.h"
#include "Other/Category/ButtonExtension.h"
#include "Other/Category/LabelExtension.h"
#include "platform/core/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace app {

namespace {
const QColor kSignOutColor(222, 0, 43);
} // namespace

AccountPanelView::AccountPanelView(QWidget* parent)
    : plat::View(parent)
    , logo_(new plat::ImageView(plat::Bundle::imageNamed(QStringLiteral("tarvo")), this))
    , name_(LabelExtension::labelWithText(QString(), plat::Font::systemFontOfSize(16), QColor(Qt::white)))
    , rule_(new plat::View(this))
    , workNumber_(LabelExtension::labelWithText(QString(), plat::Font::systemFontOfSize(16), QColor(Qt::white)))
    , signOut_(ButtonExtension::buttonWithTitle(QStringLiteral("退  出"), QString(), this,
                                                [this](plat::Button*) { emit signOutTapped(); }))
    , version_(LabelExtension::labelWithText(QString(), plat::Font::systemFontOfSize(14), QColor(Qt::white)))
    , clearlab_(LabelExtension::labelWithText(QString(), plat::Font::systemFontOfSize(16), QColor(Qt::white)))
{
    setObjectName(QStringLiteral("accountPanel"));
    logo_->setContentMode(plat::ContentMode::ScaleAspectFit);
    rule_->setBackgroundColor(QColor(Qt::white));
    signOut_->setBackgroundColor(kSignOutColor);
    signOut_->setObjectName(QStringLiteral("signOut"));
    clearlab_->setObjectName(QStringLiteral("clearlab"));

    // Read once here, so a later change of the shared account does not update the labels.
    const std::shared_ptr<UserDatas> account = UserDatas::sharedMemory();
    name_->setText(QStringLiteral("姓名：") + displayText(account->realname()));
    workNumber_->setText(QStringLiteral("工号：") + displayText(account->username()));
    version_->setText(QStringLiteral("V") + plat::Bundle::infoValue(QStringLiteral("CFBundleShortVersionString")).toString());

    // logo_ and rule_ are not in this list; they got this as their parent when they were made.
    for (plat::View* v :
         {static_cast<plat::View*>(name_), static_cast<plat::View*>(workNumber_), static_cast<plat::View*>(signOut_),
          static_cast<plat::View*>(version_), static_cast<plat::View*>(clearlab_)})
        addSubview(v);
    auto* tap = new plat::TapGestureRecognizer(clearlab_);
    // Enabled so that the tap recognizer attached to the label can report taps.
    clearlab_->setUserInteractionEnabled(true);
    connect(tap, &plat::TapGestureRecognizer::recognized, this, &AccountPanelView::clearTapped);
}

void AccountPanelView::showCacheSize(int mebibytes)
{
    clearlab_->setText(QStringLiteral("清除缓存文件(%1M)").arg(mebibytes));
    // Lays out again because the cache label is centred by its intrinsic width, which the new text
    // changes.
    layoutSubviews();
}

void AccountPanelView::layoutSubviews()
{
    const plat::ScreenProfile& screen = plat::ScreenProfile::current();
    const qreal W = screen.size.width();
    const qreal H = screen.size.height();
    const bool phone = screen.isPhone();
    const qreal width = frame().width();
    const qreal height = frame().height();
    // Sizes are the screen size times a fraction over 375 or 667 on a phone, 768 or 1024 on a
    // tablet; e.g. with W 375, left is 25.
    const qreal left = W * 25 / 375;

    // Trace on a 375×667 phone: the logo is 100×50 at y 30, the name starts at 130 with height 40,
    // the rule sits at 170, and the work number starts just below the rule.
    const QSizeF logoSize(phone ? W * 100 / 375 : W * 120 / 768, phone ? H * 50 / 667 : H * 60 / 1024);
    logo_->setFrame(QRectF(QPointF((width - logoSize.width()) / 2, H * 30 / 667), logoSize));

    const qreal line = H * 40 / 667;
    name_->setFrame(QRectF(left, logo_->frame().bottom() + H * 50 / 667, name_->intrinsicContentSize().width(), line));
    const qreal ruleLeft = W * 10 / 375;
    // The rule starts 10 points in (W 375) and runs to the panel's right edge; its thickness is
    // the screen's hairline.
    rule_->setFrame(QRectF(ruleLeft, name_->frame().bottom(), width - ruleLeft, screen.hairline()));
    workNumber_->setFrame(QRectF(left, rule_->frame().bottom(), workNumber_->intrinsicContentSize().width(), line));
    // The button is inset by left on both sides; with frame width 375 on a 375×667 phone it is 325
    // wide and 40 high.
    signOut_->setFrame(
        QRectF(left, workNumber_->frame().bottom() + H * 100 / 667, width - 2 * left, phone ? H * 40 / 667 : H * 50 / 1024));

    const QSizeF versionSize = version_->intrinsicContentSize();
    // The version and cache labels are placed upward from the panel height, so they stay at the
    // bottom whatever the top stack needs; e.g. a phone panel 667 high puts the version's bottom
    // at 587.
    const qreal versionBottom = height - (phone ? H * 80 / 667 : H * 100 / 1024);
    version_->setFrame(QRectF(QPointF((width - versionSize.width()) / 2, versionBottom - versionSize.height()), versionSize));
    const QSizeF clearSize = clearlab_->intrinsicContentSize();
    // The cache label ends 30 points above the version label on a 375×667 phone; a tablet uses
    // H*30/1024 instead.
    const qreal clearBottom = version_->frame().top() - (phone ? H * 30 / 667 : H * 30 / 1024);
    clearlab_->setFrame(QRectF(QPointF((width - clearSize.width()) / 2, clearBottom - clearSize.height()), clearSize));
}

} // namespace app
