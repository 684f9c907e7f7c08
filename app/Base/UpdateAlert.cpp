/*
 * Builds and runs the update dialog. loadview creates the full-screen dialog, the clipped card
 * with its labels and update button, the close button outside the card, and the pop-up card helper
 * that holds the cover. layoutCardContent places the labels whose positions depend on their text
 * size. show fills the texts and note rows, lays them out again, shows either the close button or
 * the warning line, and stores the link; setVisible then presents the dialog and its cover over
 * topView. Both buttons go through dismiss to hideAnimation, which has the pop-up card close and
 * remove everything.
 */
#include "Base/UpdateAlert.h"

#include "Base/PopupCardParts.h"
#include "Other/Category/ButtonExtension.h"
#include "Other/Category/LabelExtension.h"
#include "platform/core/Bundle.h"
#include "platform/core/Release.h"
#include "platform/system/UrlOpener.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopupCard.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/Window.h"

namespace app {

namespace {

const QString kNoteSeparator = QStringLiteral("；");
const QColor kTitleColor(51, 51, 51); // 0.2 of full intensity
const QColor kTextColor(102, 102, 102); // 0.4
const QColor kWarningColor(244, 88, 91);
constexpr qreal kCardCornerRadius = 10;
constexpr qreal kButtonCornerRadius = 5;

// Lengths that follow the screen: W·n/375 and H·n/667 on the phone, W·n/768 and H·n/1024 where a
// length has a rule for other devices.
struct Screen {
    qreal W;
    qreal H;
    bool phone;

    static Screen current()
    {
        const plat::ScreenProfile& profile = plat::ScreenProfile::current();
        return {profile.size.width(), profile.size.height(), profile.isPhone()};
    }
    // On a phone 375 points wide, w(n) is n; on one 750 points wide it is 2n.
    qreal w(qreal n) const { return W * n / 375; }
    qreal h(qreal n) const { return H * n / 667; }
    // wByDevice(200) is 200 points on both a 375-wide phone and a 768-wide tablet, and scales with
    // the width from there.
    qreal wByDevice(qreal n) const { return phone ? W * n / 375 : W * n / 768; }
    qreal hByDevice(qreal n) const { return phone ? H * n / 667 : H * n / 1024; }
};

plat::Label* label(const QString& text, const plat::Font& font, const QColor& color, const QString& name)
{
    plat::Label* label = LabelExtension::labelWithText(text, font, color);
    label->setObjectName(name);
    return label;
}

// The label at its one-line size, centred in a container of the width, its top at y.
void placeCentred(plat::Label* label, qreal containerWidth, qreal y)
{
    // This is the size of the label's current text, so a label must be placed again after its text
    // changes.
    const QSizeF size = label->intrinsicContentSize();
    label->setFrame(QRectF(QPointF((containerWidth - size.width()) / 2, y), size));
}

} // namespace

UpdateAlert::UpdateAlert(const QRectF& frame, QWidget* parent)
    : plat::View(frame, parent)
{
    loadview();
}

QStringList UpdateAlert::noteRows(const QString& note)
{
    // "a；b；c" gives three rows; a note with seven pieces keeps only the first five.
    return note.split(kNoteSeparator).mid(0, kMaxNoteRows);
}

std::optional<QUrl> UpdateAlert::openableLink(const QString& link)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return std::nullopt;
    return url;
}

void UpdateAlert::loadview()
{
    const Screen s = Screen::current();
    setFrame(screenBounds());
    setBackgroundColor(plat::Color::clear());

    // The card, centred; both sides follow the width.
    const QSizeF cardSize = s.phone ? QSizeF(s.W * 300 / 375, s.W * 330 / 375) : QSizeF(s.W * 320 / 768, s.W * 360 / 768);
    // On a 375-wide phone the card is 300 by 330 points, and on a 768-wide tablet it is 320 by
    // 360; either way it is centred on both axes.
    const QRectF card(QPointF((s.W - cardSize.width()) / 2, (s.H - cardSize.height()) / 2), cardSize);
    alertview_ = popupcard::addCard(this, card, kCardCornerRadius);
    // The pop-up card gets the dialog and the card, and later supplies the cover, the pop-in and
    // the closing used below.
    popup_ = new plat::PopupCard(this, alertview_);

    const qreal corner = s.hByDevice(50);
    auto* cornerPicture = new plat::ImageView(plat::Bundle::imageNamed(QStringLiteral("updatecode.bundle/updateright")));
    cornerPicture->setObjectName(QStringLiteral("cornerPicture"));
    // The picture is a square in the card's top-right corner, and its side follows the screen
    // height.
    cornerPicture->setFrame(QRectF(cardSize.width() - corner, 0, corner, corner));
    alertview_->addSubview(cornerPicture);

    // Above the card, outside it: the card clips what it holds.
    const qreal closeSide = s.wByDevice(s.phone ? 40 : 50);
    deletebtn_ = new plat::Button();
    deletebtn_->setObjectName(QStringLiteral("deletebtn"));
    deletebtn_->setImage(plat::Bundle::imageNamed(QStringLiteral("updatecode.bundle/deleteupdate")));
    deletebtn_->setFrame(QRectF(card.right() - closeSide, card.top() - closeSide, closeSide, closeSide));
    // The close button stays invisible until setVisible fades it in with the cover; hideAnimation
    // fades it out again.
    deletebtn_->setAlpha(0);
    deletebtn_->addTarget(this, "deleteaction", [this](plat::Button*) { deleteaction(); });
    addSubview(deletebtn_);

    title_ = label(QStringLiteral("发现新版本"), plat::Font::boldSystemFontOfSize(16), kTitleColor, QStringLiteral("title"));
    alertview_->addSubview(title_);
    versionlab_ = label(QString(), plat::Font::systemFontOfSize(14), kTextColor, QStringLiteral("versionlab"));
    alertview_->addSubview(versionlab_);
    caption_ = label(QStringLiteral("新版本特性："), plat::Font::systemFontOfSize(14), kTextColor, QStringLiteral("caption"));
    alertview_->addSubview(caption_);
    centerview_ = new plat::View();
    centerview_->setObjectName(QStringLiteral("centerview"));
    centerview_->setBackgroundColor(plat::Color::clear());
    alertview_->addSubview(centerview_);
    mustlab_ = label(QStringLiteral("本次更新涉及重要内容，需更新后使用"), plat::Font::systemFontOfSize(14), kWarningColor,
                     QStringLiteral("mustlab"));
    mustlab_->setHidden(true);
    alertview_->addSubview(mustlab_);

    plat::Button* update = ButtonExtension::buttonWithTitle(QStringLiteral("立即更新"), QString(), this,
                                                            [this](plat::Button*) { shureaction(); });
    update->setObjectName(QStringLiteral("updateButton"));
    update->setCornerRadius(kButtonCornerRadius);
    const QSizeF buttonSize(s.wByDevice(200), s.hByDevice(45));
    update->setFrame(
        QRectF(QPointF((cardSize.width() - buttonSize.width()) / 2, cardSize.height() - s.hByDevice(15) - buttonSize.height()),
               buttonSize));
    alertview_->addSubview(update);

    // The version text is still empty at this point, so show lays these labels out again once the
    // text is set.
    layoutCardContent();
}

void UpdateAlert::layoutCardContent()
{
    const Screen s = Screen::current();
    const qreal cardWidth = alertview_->frame().width();
    placeCentred(title_, cardWidth, s.h(15));
    // Each item is placed below the bottom of the item before it, so the order of these calls
    // matters.
    placeCentred(versionlab_, cardWidth, title_->frame().bottom() + s.h(10));
    caption_->setFrame(QRectF(QPointF(s.w(15), versionlab_->frame().bottom() + s.h(30)), caption_->intrinsicContentSize()));
    centerview_->setFrame(QRectF(s.w(15), caption_->frame().bottom() + s.h(4), cardWidth - 2 * s.w(15), s.h(130)));
    // The warning line sits directly under the notes area, with no gap between them.
    placeCentred(mustlab_, cardWidth, centerview_->frame().bottom());
}

plat::View* UpdateAlert::topView()
{
    plat::Window* window = plat::Window::keyWindow();
    if (window && window->rootViewController())
        return window->rootViewController()->view();
    return window;
}

void UpdateAlert::show(const std::optional<QString>& versionName, const std::optional<QString>& content,
                       const std::optional<QString>& url, bool must)
{
    if (versionName)
        versionlab_->setText(*versionName);
    if (content) {
        const Screen s = Screen::current();
        // An empty note still gives one empty row, because the split keeps empty pieces.
        const QStringList rows = noteRows(*content);
        for (int i = 0; i < rows.size(); ++i) {
            plat::Label* row = label(rows[i], plat::Font::systemFontOfSize(14), kTextColor, QStringLiteral("noteRow"));
            row->setNumberOfLines(0);
            // Each row is 25·H/667 tall and the rows stack from the top; on a 667-high screen,
            // five rows take 125 of the area's 130 points.
            row->setFrame(QRectF(0, i * 25 * s.H / 667, centerview_->frame().width(), s.h(25)));
            centerview_->addSubview(row);
        }
    }
    layoutCardContent();
    deletebtn_->setHidden(must);
    mustlab_->setHidden(!must);
    ipaurl_ = url;

    // Without a key window the dialog is never shown; it is handed to plat::release to be released
    // later rather than at once.
    if (!topView()) {
        plat::release(this, plat::Release::Later);
        return;
    }
    // The base show() ends in setVisible(true), and that call is where the dialog is presented.
    show();
}

void UpdateAlert::setVisible(bool visible)
{
    // Once in a view (the host adds it with show() as well) it shows and hides as any view.
    if (!visible || parentWidget()) {
        plat::View::setVisible(visible);
        return;
    }
    plat::View* host = topView();
    // With no host, the call does nothing and the dialog stays hidden.
    if (!host)
        return;
    popup_->fadeInCover();
    plat::View::animate(plat::PopupCard::kCoverFadeDuration, [this] { deletebtn_->setAlpha(1); });
    popup_->present(host);
    showAnimation();
}

void UpdateAlert::dismiss()
{
    hideAnimation();
}

void UpdateAlert::showAnimation()
{
    popup_->popIn();
}

void UpdateAlert::hideAnimation()
{
    // A second dismiss during the closing, for example from tapping both buttons quickly, does not
    // start a second fade.
    if (popup_->isClosing())
        return;
    plat::View::animate(plat::PopupCard::kCloseDuration, [this] { deletebtn_->setAlpha(0); });
    popup_->close();
}

QRectF UpdateAlert::screenBounds()
{
    return popupcard::screenBounds();
}

void UpdateAlert::shureaction()
{
    // The dialog closes first, whether or not the link opens; a missing or rejected link only
    // closes it.
    dismiss();
    if (!ipaurl_)
        return;
    if (const std::optional<QUrl> link = openableLink(*ipaurl_))
        plat::UrlOpener::openURL(*link);
}

void UpdateAlert::deleteaction()
{
    dismiss();
}

plat::View* UpdateAlert::coverView() const
{
    return popup_->cover();
}

} // namespace app
