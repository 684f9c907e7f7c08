#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include "Base/ZbView.h"
#include "platform/core/ContextCallback.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"

namespace plat {
class PopupCard;
}

namespace app {

// The pop-up every captured picture passes through: the picture on a white A4-shaped card over a
// darkened screen while a translucent bar sweeps down over it; meanwhile the picture is enhanced
// (when the account's automatic enhancement is on) and saved as a new page of the order. The
// pop-up stays at least until the page is saved, plus the rest of a whole-second minimum, then
// fades out and reports the page name, or nothing when the page could not be saved (it then shows
// "保存失败"). One pop-up per picture. Main thread, unless a function says otherwise.
class ImageShowAlert : public ZbView {
    Q_OBJECT
public:
    // Enhancement and saving run off the main thread; the colour controls of the enhancement.
    static constexpr double kBrightness = 0.3;
    static constexpr double kSaturation = 0.33;
    static constexpr double kContrast = 2.0;
    static constexpr double kSharpenRadius = 2.5;
    static constexpr double kSharpenIntensity = 0.5;
    static constexpr double kBarSweepSeconds = 1.5;

    // Builds the pop-up; its cover is in the key window at alpha 0 from now on.
    ImageShowAlert();
    ~ImageShowAlert() override;

    plat::View* coverView() const;
    plat::View* alertview() const { return alertview_; }
    plat::View* halfwhite() const { return halfwhite_; }
    plat::ImageView* showimageview() const { return showimageview_; }

    // Shows the picture, enhances and saves it as a page of the group (the order id), and hides
    // after the minimum time.
    void show(const plat::Image& picture, const QString& filegropname);
    // Called on the main thread as the pop-up starts to hide: the new page's name, or nothing when
    // no page was saved.
    using DismissBlock = std::function<void(const std::optional<QString>& pageName)>;
    void setDissmissblock(QObject* context, DismissBlock block) { dissmissblock_ = {context, std::move(block)}; }
    // Hides the pop-up and reports the page name.
    void dismiss(const std::optional<QString>& pageName);

    // How long the pop-up stays after the save, in seconds: with e the whole seconds from the
    // show's whole second t0 to the save's end, 1.5 − e while that is positive (1.5 s or 0.5 s),
    // else 0. Both times are read from a monotonic clock; a negative e also gives 0.
    static double dismissDelaySeconds(double showSeconds, double savedSeconds);
    // Seconds on the monotonic clock the pop-up reads.
    static double monotonicSeconds();

    // The enhancement: colour controls (saturation 0.33, brightness 0.3, contrast 2.0), then an
    // unsharp mask (radius 2.5 px, intensity 0.5), on the picture's upright pixels. Working space:
    // the 8-bit sRGB-encoded values as they are (no linearisation), each taken as 0..1; the colour
    // controls clamp to 0..1 once, after all three steps, and round to 8 bits; the unsharp mask
    // works on those 8-bit values in floating point, then clamps to 0..255 and rounds. Alpha is
    // kept. Both run in one pass over strips of rows (plat::ColorSharpen), shared out to `threads`
    // threads (0: one per core); the result is the same byte for byte on any number. The result is
    // upright, scale 1. Any thread.
    static plat::Image sarpen(const plat::Image& picture, int threads = 0);
    // The second chain (brightness 0.2, radius 3.5); nothing in the app calls it.
    static plat::Image g8_blackAndWhite(const plat::Image& picture, int threads = 0);

private:
    void loadview();
    void showAnimation();
    void hideAnimation(std::function<void()> hidden);

    std::unique_ptr<plat::PopupCard> popup_;
    plat::View* alertview_;
    plat::ImageView* showimageview_;
    plat::View* halfwhite_;
    plat::ContextCallback<void(const std::optional<QString>&)> dissmissblock_;
    bool dismissed_ = false;
};

} // namespace app
