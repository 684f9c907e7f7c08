/*
 * Builds a slide-out panel that covers the left edge of a controller's view. The constructor
 * places the panel off screen, and buildViews links two swipes to closeMenu and openMenu and adds
 * a blur picture beside the panel. showMenu moves the panel and the picture together, and a slide
 * counter lets only the newest slide's completion set the state, clear the picture and switch the
 * back view's touches.
 */
#include "Base/NuSideSlipView.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/vision/BoxBlur.h"

namespace app {

qreal NuSideSlipView::panelWidth()
{
    return plat::ScreenProfile::current().isPhone() ? 250 : 350;
}

// An x of minus the panel width puts the panel's right edge at the screen's left edge, so the
// panel starts hidden.
NuSideSlipView::NuSideSlipView(plat::ViewController* sender, plat::View* backview)
    : plat::View(QRectF(-panelWidth(), 0, panelWidth(), plat::ScreenProfile::current().size.height()))
    , backviwew_(backview)
{
    buildViews(sender);
}

NuSideSlipView::~NuSideSlipView()
{
    // The blur picture lives in the sender's view, not in the panel, so destroying the panel does
    // not remove it by itself; the guarded pointer gives null if the picture is already gone.
    delete blurImageView_.data();
}

void NuSideSlipView::buildViews(plat::ViewController* sender)
{
    sender_ = sender;
    plat::View* senderView = sender ? sender->view() : nullptr;
    // Without a sender view nothing is hooked up or added: there are no swipes and no blur
    // picture, and the panel stays outside every view.
    if (!senderView)
        return;
    leftSwipe_ = new plat::SwipeGestureRecognizer(senderView, plat::SwipeDirection::Left);
    rightSwipe_ = new plat::SwipeGestureRecognizer(senderView, plat::SwipeDirection::Right);
    connect(leftSwipe_, &plat::SwipeGestureRecognizer::recognized, this, &NuSideSlipView::closeMenu);
    connect(rightSwipe_, &plat::SwipeGestureRecognizer::recognized, this, &NuSideSlipView::openMenu);

    // Beside the panel's right edge, covering the screen to the right of the open panel; it moves
    // with the panel.
    const QSizeF screen = plat::ScreenProfile::current().size;
    blurImageView_ = new plat::ImageView();
    blurImageView_->setObjectName(QStringLiteral("blurImageView"));
    blurImageView_->setFrame(QRectF(frame().right(), 0, screen.width(), screen.height()));
    blurImageView_->setAlpha(0);
    blurImageView_->setUserInteractionEnabled(false);
    blurImageView_->setBackgroundColor(QColor(128, 128, 128));
    // The picture is added before the panel so that the panel draws above it.
    senderView->addSubview(blurImageView_);
    senderView->addSubview(this);
    senderView->bringSubviewToFront(this);
}

void NuSideSlipView::setContentView(plat::View* view)
{
    // A null view keeps the earlier content and only lays it out again at the full panel size.
    if (view)
        contentView_ = view;
    if (!contentView_)
        return;
    contentView_->setFrame(QRectF(0, 0, frame().width(), frame().height()));
    addSubview(contentView_);
}

void NuSideSlipView::showMenu(bool open)
{
    // While a slide runs, the request is compared with its target, so a second open during an
    // opening is ignored and an open during a closing reverses it.
    if (sliding_ ? target_ == open : isOpen_ == open)
        return; // already there or on the way: no flash of a snapshot
    plat::View* senderView = sender_ ? sender_->view() : nullptr;
    const bool blurShowing = blurImageView_ && blurImageView_->alpha() > 0;
    // A snapshot is taken only while the picture is hidden, so reversing a closing keeps the
    // picture that is already shown.
    if (open && blurImageView_ && !blurShowing) {
        // The picture of the screen as it is now, blurred; a view of no area shows none.
        const QImage snapshot = imageFromView(senderView);
        blurImageView_->setImage(snapshot.isNull() ? QImage() : blurryImage(snapshot, kBlurLevel));
        blurImageView_->setAlpha(1);
    }
    sliding_ = true;
    target_ = open;
    const quint64 slide = ++slides_;
    const qreal x = open ? 0 : -panelWidth();
    QPointer<NuSideSlipView> self(this);
    plat::View::animate(
        kSlideSeconds,
        [&] {
            setFrame(QRectF(x, 0, frame().width(), frame().height()));
            if (blurImageView_)
                blurImageView_->setFrame(
                    QRectF(x + frame().width(), 0, blurImageView_->frame().width(), blurImageView_->frame().height()));
        },
        [self, slide, open](bool) {
            // The completion of a slide that a newer one replaced, or of a panel already
            // destroyed, changes nothing.
            if (!self || slide != self->slides_)
                return;
            self->sliding_ = false;
            self->isOpen_ = open;
            if (self->backviwew_)
                self->backviwew_->setUserInteractionEnabled(!open);
            if (!open && self->blurImageView_) {
                self->blurImageView_->setAlpha(0);
                self->blurImageView_->setImage(QImage());
            }
        });
}

QImage NuSideSlipView::imageFromView(QWidget* view)
{
    return plat::snapshotOfView(view, 1.0);
}

int NuSideSlipView::blurKernel(double level)
{
    const int box = level < 0 || level > 1 ? 50 : int(level * 100);
    // Level 0.2 gives box 20 and kernel 19, level 0 gives box 0 and kernel 1, and any level
    // outside 0..1 gives kernel 49.
    return std::max(1, box - box % 2 - 1);
}

QImage NuSideSlipView::blurryImage(const QImage& image, double level)
{
    return plat::boxBlur(image, blurKernel(level));
}

} // namespace app
