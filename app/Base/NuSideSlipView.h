#pragma once

#include <QImage>
#include <QPointer>

#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

namespace plat {
class SwipeGestureRecognizer;
class ViewController;
} // namespace plat

namespace app {

// A panel that slides in from the left edge over a controller's view while the rest of the screen
// shows a blurred still picture of that view. A right swipe on the controller's view opens it, a
// left swipe closes it; while it is open the back view takes no touches.
//
// A request for the state the panel is in (and not moving) does nothing; requests that overlap a
// running slide end in the state of the last one. Main thread only.
class NuSideSlipView : public plat::View {
    Q_OBJECT
public:
    static constexpr double kSlideSeconds = 0.3;
    static constexpr double kBlurLevel = 0.2;

    // 250 points on an iPhone, 350 on other devices.
    static qreal panelWidth();

    // Lies just left of the screen, full screen height; the sender adds it to its view afterwards.
    NuSideSlipView(plat::ViewController* sender, plat::View* backview);
    ~NuSideSlipView() override;

    // Sizes the view to the whole panel and shows it as the panel's content.
    void setContentView(plat::View* view);
    plat::View* contentView() const { return contentView_; }

    bool isOpen() const { return isOpen_; }
    // Whether a slide is under way.
    bool isSliding() const { return sliding_; }
    // Slides open (true) or closed (false) over kSlideSeconds.
    void showMenu(bool open);
    void switchMenu() { showMenu(!(sliding_ ? target_ : isOpen_)); }
    void openMenu() { showMenu(true); }
    void closeMenu() { showMenu(false); }

    plat::ImageView* blurImageView() const { return blurImageView_; }
    plat::SwipeGestureRecognizer* leftSwipe() const { return leftSwipe_; }
    plat::SwipeGestureRecognizer* rightSwipe() const { return rightSwipe_; }

    // A picture of the view at one pixel per point; null for a view of no area.
    static QImage imageFromView(QWidget* view);
    // The picture box-blurred with a square of blurKernel(level) pixels.
    static QImage blurryImage(const QImage& image, double level);
    // Box size: level × 100 truncated (50 outside 0..1); kernel: the box made odd downwards, at
    // least 1.
    static int blurKernel(double level);

private:
    void buildViews(plat::ViewController* sender);

    QPointer<plat::ViewController> sender_;
    QPointer<plat::View> backviwew_;
    QPointer<plat::ImageView> blurImageView_; // a sibling beside the panel in the sender's view
    plat::View* contentView_ = nullptr;
    plat::SwipeGestureRecognizer* leftSwipe_ = nullptr;
    plat::SwipeGestureRecognizer* rightSwipe_ = nullptr;
    bool isOpen_ = false;
    bool sliding_ = false;
    bool target_ = false; // the state the running slide ends in
    quint64 slides_ = 0; // slides started; only the latest one's completion counts
};

} // namespace app
