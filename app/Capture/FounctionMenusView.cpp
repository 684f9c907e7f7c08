/*
 * Builds a full-screen menu from two parts: a half-transparent black cover that closes the menu on
 * a tap, and a sheet parked just below the screen that holds the icon buttons. iconButton wires
 * each button to re-emit one signal, unless closing has started. The torch button goes through
 * flashAction instead, which asks the torch source's callbacks. ShowView attaches the menu to the
 * key window and slides the sheet up. close slides the sheet down and removes the menu when that
 * animation ends. layoutButtons places the buttons, both from the constructor and on each layout
 * pass.
 */
#include "Capture/FounctionMenusView.h"

#include "Account/UserDatas.h"
#include "Base/PopupCardParts.h"
#include "platform/core/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"

namespace app {

namespace {
const QColor kSheetColor(40, 60, 70);
}

FounctionMenusView::FounctionMenusView(const QRectF& frame, QWidget* parent)
    : ZbView(frame, parent)
{
    // The frame argument is replaced by the screen's bounds, so the cover and the sheet always
    // span the whole screen.
    const QRectF screen = screenBounds();
    setFrame(screen);
    setBackgroundColor(plat::Color::clear());

    coverView_ = new plat::View(screen);
    coverView_->setObjectName(QStringLiteral("coverView"));
    coverView_->setBackgroundColor(QColor(Qt::black));
    coverView_->setAlpha(0.5);
    auto* tap = new plat::TapGestureRecognizer(coverView_);
    connect(tap, &plat::TapGestureRecognizer::recognized, this, &FounctionMenusView::tapAction);
    addSubview(coverView_);

    // The sheet starts at y = screen height, fully off-screen. ShowView raises it by kSheetHeight
    // and close lowers it back here.
    backView_ = new plat::View(QRectF(0, screen.height(), screen.width(), kSheetHeight));
    backView_->setObjectName(QStringLiteral("backView"));
    backView_->setBackgroundColor(kSheetColor);
    addSubview(backView_);

    const std::shared_ptr<UserDatas> account = UserDatas::sharedMemory();
    if (plat::ScreenProfile::current().isPhone()) {
        // The torch button gets no signal from iconButton (null), so that its tap runs
        // flashAction, which checks for a torch before emitting.
        flashbtn_ = iconButton(QStringLiteral("flighton"), "flashbtn", nullptr);
        flashbtn_->addTarget(this, "flash", [this](plat::Button*) { flashAction(); });
    }
    // The crop and enhance icons read the account's switches only here, once, when the menu is
    // built.
    xiangcebtn_ = iconButton(QStringLiteral("xiangceicon"), "xiangcebtn", &FounctionMenusView::albumTapped);
    autocropbtn_ = iconButton(account->cropImgeAuto() ? QStringLiteral("cropon") : QStringLiteral("cropoff"), "autocropbtn",
                              &FounctionMenusView::autoCropTapped);
    autoimgehandbtn_ = iconButton(account->imageBlackAuto() ? QStringLiteral("handimgon") : QStringLiteral("handimgoff"),
                                  "autoimgehandbtn", &FounctionMenusView::autoEnhanceTapped);
    historyorderbtn_ = iconButton(QStringLiteral("historyicon"), "historyorderbtn", &FounctionMenusView::historyTapped);
    layoutButtons();
}

plat::Button* FounctionMenusView::iconButton(const QString& image, const char* name, void (FounctionMenusView::*signal)())
{
    auto* button = new plat::Button();
    button->setObjectName(QString::fromLatin1(name));
    button->setBackgroundImage(plat::Bundle::imageNamed(image));
    if (signal) {
        button->addTarget(this, name, [this, signal](plat::Button*) {
            // A tap during the slide-down emits nothing, because close sets closing_ before it
            // animates.
            if (!closing_)
                emit(this->*signal)();
        });
    }
    backView_->addSubview(button);
    return button;
}

void FounctionMenusView::setTorchSource(QObject* context, TorchSource source)
{
    // Both callbacks are replaced together, each stored with the same context.
    hasTorch_ = {context, std::move(source.hasTorch)};
    torchIsOn_ = {context, std::move(source.isOn)};
}

void FounctionMenusView::flashAction()
{
    if (closing_ || !hasTorch_ || !hasTorch_())
        return;
    // A receiver of flashTapped may destroy the menu, so self is checked before any member is
    // touched after the emit.
    QPointer<FounctionMenusView> self(this);
    emit flashTapped();
    // The state is read after the emit, so the icon shows the torch as it is once the owner has
    // acted on the tap.
    if (self && torchIsOn_)
        showTorch(torchIsOn_());
}

void FounctionMenusView::showTorch(bool on)
{
    if (flashbtn_)
        flashbtn_->setBackgroundImage(plat::Bundle::imageNamed(on ? QStringLiteral("flighton") : QStringLiteral("flightoff")));
}

void FounctionMenusView::layoutSubviews()
{
    layoutButtons();
}

void FounctionMenusView::layoutButtons()
{
    if (!historyorderbtn_)
        return; // still being built
    const plat::ScreenProfile& screen = plat::ScreenProfile::current();
    const qreal W = backView_->frame().width();
    const qreal middle = kSheetHeight / 2;
    if (screen.isPhone()) {
        // Sizes scale with the screen width against 375 points. On a 375-wide screen, side 40 and
        // gap 30 give torch 167.5, crop 237.5, enhance 307.5, album 97.5 and history 27.5.
        const qreal s = screen.size.width() / 375;
        const qreal side = 40 * s;
        const qreal gap = 30 * s;
        const auto place = [&](plat::Button* button, qreal left) {
            button->setFrame(QRectF(left, middle - side / 2, side, side));
        };
        const qreal torch = (W - side) / 2;
        place(flashbtn_, torch);
        place(autocropbtn_, torch + side + gap);
        place(autoimgehandbtn_, torch + 2 * (side + gap));
        place(xiangcebtn_, torch - gap - side);
        place(historyorderbtn_, torch - 2 * (gap + side));
        return;
    }
    const qreal s = screen.size.width() / 768;
    const qreal side = 45 * s;
    const qreal gap = 50 * s;
    const auto place = [&](plat::Button* button, qreal left) { button->setFrame(QRectF(left, middle - side / 2, side, side)); };
    // Without a torch button the album sits 50·s left of centre. For a 768-wide sheet and screen:
    // album 311.5, history 216.5, crop 406.5, enhance 501.5.
    const qreal album = W / 2 - 50 * s - side / 2;
    place(xiangcebtn_, album);
    place(historyorderbtn_, album - gap - side);
    place(autocropbtn_, album + side + gap);
    place(autoimgehandbtn_, album + 2 * (side + gap));
}

void FounctionMenusView::ShowView(bool torchOn)
{
    plat::View* host = topView();
    // With no key window the menu is neither attached nor animated, and the sheet stays below the
    // screen.
    if (!host)
        return;
    host->addSubview(this);
    showTorch(torchOn);
    const QRectF screen = screenBounds();
    plat::View::animate(kSlideDuration,
                        [&] { backView_->setFrame(QRectF(0, screen.height() - kSheetHeight, screen.width(), kSheetHeight)); });
}

void FounctionMenusView::close()
{
    if (closing_)
        return;
    // Set before the animation, so a second close and any button taps during the slide are
    // ignored.
    closing_ = true;
    const QRectF screen = screenBounds();
    QPointer<FounctionMenusView> self(this);
    plat::View::animate(
        kSlideDuration, [&] { backView_->setFrame(QRectF(0, screen.height(), screen.width(), kSheetHeight)); },
        [self](bool) {
            if (self)
                self->removeFromSuperview();
        });
}

void FounctionMenusView::tapAction()
{
    close();
}

plat::View* FounctionMenusView::topView()
{
    return plat::Window::keyWindow();
}

QRectF FounctionMenusView::screenBounds()
{
    return popupcard::screenBounds();
}

} // namespace app
