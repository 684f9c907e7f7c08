#pragma once

#include <functional>

#include <QPointer>

#include "Base/ZbView.h"
#include "platform/core/ContextCallback.h"

namespace plat {
class Button;
}

namespace app {

// The capture screen's function menu: a sheet that slides up from the bottom over a dark cover,
// with icon buttons for the torch (on a phone only), the photo library, automatic cropping and
// automatic enhancement (their icons show the account's switches when the menu is built) and the
// upload history. The menu only reports taps (the signals below); its owner acts on them and
// closes it. A tap on the cover closes it without any action. Once closing has started, taps do
// nothing.
//
// The torch button asks the torch source: without a torch (or without a source) it does nothing;
// otherwise it reports the tap and then shows the torch's state as the source reports it. Main
// thread only.
class FounctionMenusView : public ZbView {
    Q_OBJECT
public:
    static constexpr qreal kSheetHeight = 170;
    static constexpr double kSlideDuration = 0.3;

    // What the menu asks about the torch. Both belong to the context given with them.
    struct TorchSource {
        std::function<bool()> hasTorch;
        std::function<bool()> isOn;
    };

    // Builds the menu over the screen's bounds, the sheet just below the screen.
    explicit FounctionMenusView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);

    void setTorchSource(QObject* context, TorchSource source);

    plat::View* coverView() const { return coverView_; }
    plat::View* backView() const { return backView_; }
    // Null on devices other than a phone.
    plat::Button* flashbtn() const { return flashbtn_; }
    plat::Button* xiangcebtn() const { return xiangcebtn_; }
    plat::Button* historyorderbtn() const { return historyorderbtn_; }
    plat::Button* autocropbtn() const { return autocropbtn_; }
    plat::Button* autoimgehandbtn() const { return autoimgehandbtn_; }

    // Adds the menu to the key window, shows the torch icon for the state given, and slides the
    // sheet up.
    void ShowView(bool torchOn);
    // Slides the sheet down, then removes the menu. Closing twice closes once.
    void close();
    bool isClosing() const { return closing_; }
    // The cover's tap: close.
    void tapAction();
    static plat::View* topView();
    static QRectF screenBounds();

signals:
    void flashTapped();
    void albumTapped();
    void autoCropTapped();
    void autoEnhanceTapped();
    void historyTapped();

protected:
    void layoutSubviews() override;

private:
    plat::Button* iconButton(const QString& image, const char* name, void (FounctionMenusView::*signal)());
    void flashAction();
    void showTorch(bool on);
    void layoutButtons();

    plat::View* coverView_ = nullptr;
    plat::View* backView_ = nullptr;
    plat::Button* flashbtn_ = nullptr;
    plat::Button* xiangcebtn_ = nullptr;
    plat::Button* historyorderbtn_ = nullptr;
    plat::Button* autocropbtn_ = nullptr;
    plat::Button* autoimgehandbtn_ = nullptr;
    plat::ContextCallback<bool()> hasTorch_;
    plat::ContextCallback<bool()> torchIsOn_;
    bool closing_ = false;
};

} // namespace app
