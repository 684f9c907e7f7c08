/*
 * Runs the capture pop-up. loadview sizes a white card for the device, lays a translucent bar over
 * it and hands the card to a PopupCard, whose cover goes into the key window. show starts the bar
 * sweep, then hops between a global queue and the main thread. It enhances the picture, displays
 * the result, saves it under a new page name, and schedules dismiss after what is left of the
 * minimum time. Each hop holds only a QPointer, so a destroyed pop-up ends the chain. dismiss runs
 * once and passes the page name to the owner's block.
 */
#include "Capture/ImageShowAlert.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <QPointer>

#include "Account/UserDatas.h"
#include "Base/HUD.h"
#include "Tools/HlUDIDTools.h"
#include "platform/core/Dispatch.h"
#include "platform/ui/PopupCard.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/Window.h"
#include "platform/vision/ColorSharpen.h"

namespace app {

namespace {

// A4 height over width, about 1.414. The phone card's height is its width times this.
constexpr qreal kA4Aspect = 297.0 / 210.0;
const QColor kBarColour(230, 230, 230, qRound(0.5 * 255));
constexpr double kMinimumSeconds = 1.5;

// Shared by both enhancement chains, which differ only in brightness and sharpen radius.
QImage enhanced(const QImage& pixels, double brightness, double radius, int threads)
{
    plat::ColorSharpen filter;
    filter.controls.saturation = ImageShowAlert::kSaturation;
    filter.controls.brightness = brightness;
    filter.controls.contrast = ImageShowAlert::kContrast;
    filter.sharpen = plat::UnsharpMask{radius, ImageShowAlert::kSharpenIntensity};
    return filter.apply(pixels, threads);
}

} // namespace

ImageShowAlert::ImageShowAlert()
    : ZbView(QRectF())
    , alertview_(new plat::View())
    , showimageview_(new plat::ImageView())
    , halfwhite_(new plat::View())
{
    loadview();
}

ImageShowAlert::~ImageShowAlert() = default;

plat::View* ImageShowAlert::coverView() const
{
    return popup_->cover();
}

void ImageShowAlert::loadview()
{
    const plat::ScreenProfile& screen = plat::ScreenProfile::current();
    const qreal W = screen.size.width();
    const qreal H = screen.size.height();
    setFrame(QRectF(QPointF(), screen.size));

    QRectF card;
    if (screen.isPhone()) {
        // Phone margins are 10/375 of the screen width. At W = 375 the card is at (10, 10), 355
        // wide and about 502.1 tall.
        const qreal width = W - W * 20 / 375;
        card = QRectF(W * 10 / 375, W * 10 / 375, width, width * kA4Aspect);
    } else {
        // On other devices there are 30/768-width margins on every side and the card fills the
        // rest. At 768×1024 it is (30, 30, 708, 964).
        card = QRectF(W * 30 / 768, W * 30 / 768, W - W * 60 / 768, H - W * 60 / 768);
    }
    alertview_->setFrame(card);
    alertview_->setBackgroundColor(plat::Color(Qt::white));
    addSubview(alertview_);
    showimageview_->setFrame(alertview_->bounds());
    alertview_->addSubview(showimageview_);
    halfwhite_->setFrame(alertview_->bounds());
    halfwhite_->setBackgroundColor(plat::Color(kBarColour));
    alertview_->addSubview(halfwhite_);

    popup_ = std::make_unique<plat::PopupCard>(this, alertview_);
    popup_->attachCover(plat::Window::keyWindow());
}

double ImageShowAlert::monotonicSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double ImageShowAlert::dismissDelaySeconds(double showSeconds, double savedSeconds)
{
    // Both times are cut to whole seconds. A show at 10.9 and a save at 11.3 give e = trunc(11.3 −
    // 10) = 1 and a delay of 0.5. A save at 12.0 gives e = 2 and a delay of 0.
    const double elapsed = std::trunc(savedSeconds - std::trunc(showSeconds));
    // The negated comparison also sends a NaN elapsed to 0.
    if (elapsed < 0 || !(kMinimumSeconds > elapsed))
        return 0;
    return kMinimumSeconds - elapsed;
}

void ImageShowAlert::show(const plat::Image& picture, const QString& filegropname)
{
    showimageview_->setImage(picture.uprightPixels());

    // The bar's end frame has zero height at the card's bottom edge, so the bar shrinks downward
    // as it sweeps.
    const QRectF swept(0, alertview_->bounds().height(), alertview_->bounds().width(), 0);
    QPointer<plat::View> bar = halfwhite_;
    plat::View::animate(
        kBarSweepSeconds, [bar, swept] { bar->setFrame(swept); },
        [bar](bool) {
            if (bar)
                bar->removeFromSuperview();
        });

    const double shownAt = monotonicSeconds();
    QPointer<ImageShowAlert> self(this);
    // A: enhance; B: show it; C: save it and time the dismissal.
    plat::dispatchGlobalAsync([self, picture, filegropname, shownAt] {
        // The enhancement switch is read on the worker at the moment of work. A null picture skips
        // enhancement.
        const plat::Image shown = !picture.isNull() && UserDatas::sharedMemory()->imageBlackAuto() ? sarpen(picture) : picture;
        plat::dispatchMainAsync([self, shown, filegropname, shownAt] {
            if (!self)
                return;
            // This replaces the raw picture shown at the start of show() with the enhanced one.
            self->showimageview_->setImage(shown.uprightPixels());
            plat::dispatchGlobalAsync([self, shown, filegropname, shownAt] {
                std::optional<QString> name;
                if (!shown.isNull()) {
                    // The candidate name is kept only when the save succeeds. On failure the name
                    // stays empty and the owner hears that no page was added.
                    const QString candidate = HlUDIDTools::newPageName(filegropname);
                    if (HlUDIDTools::SaveImageBigAndSmal(shown, filegropname, candidate))
                        name = candidate;
                    else
                        HUDShowError(QStringLiteral("保存失败"));
                }
                // Measured after the save, so the time spent saving counts toward the minimum. The
                // delay goes to the timer in rounded milliseconds.
                const double delay = dismissDelaySeconds(shownAt, monotonicSeconds());
                plat::dispatchMainAfter(int(std::lround(delay * 1000)), [self, name] {
                    if (self)
                        self->dismiss(name);
                });
            });
        });
    });

    // The cover, the card and the scale animation all start as soon as the work has been queued.
    popup_->fadeInCover();
    popup_->present(plat::Window::keyWindow());
    showAnimation();
}

void ImageShowAlert::showAnimation()
{
    // 0.9, 1.1, 0.9 all at half-time, then 1.0 at the end: the card holds 0.9 for the first half
    // and eases to full size in the second.
    plat::ScaleKeyframes keyframes;
    keyframes.values = {0.9, 0.9, 1.0};
    keyframes.keyTimes = {0.0, 0.5, 1.0};
    alertview_->animateScaleKeyframes(plat::PopupCard::kPopDuration, keyframes);
}

void ImageShowAlert::hideAnimation(std::function<void()> hidden)
{
    popup_->close(std::move(hidden));
}

void ImageShowAlert::dismiss(const std::optional<QString>& pageName)
{
    // Repeated calls after the first do nothing, so the owner's block fires at most once.
    if (dismissed_)
        return;
    dismissed_ = true;
    hideAnimation({});
    dissmissblock_(pageName);
}

plat::Image ImageShowAlert::sarpen(const plat::Image& picture, int threads)
{
    if (picture.isNull())
        return picture;
    return plat::Image(enhanced(picture.uprightPixels(), kBrightness, kSharpenRadius, threads));
}

plat::Image ImageShowAlert::g8_blackAndWhite(const plat::Image& picture, int threads)
{
    if (picture.isNull())
        return picture;
    return plat::Image(enhanced(picture.uprightPixels(), 0.2, 3.5, threads));
}

} // namespace app
