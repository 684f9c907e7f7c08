#pragma once

#include "Base/ZbView.h"
#include "Order/OrderModel.h"
#include "platform/ui/Font.h"

namespace plat {
class Label;
} // namespace plat

namespace app {

// The table header of the upload history: the order's plate, commission number and time of entry
// between a hairline at the top and one at the bottom. Made with a frame; the phone and pad
// headers make the labels and lay them out differently. Main thread only.
class HistoryHeadParentView : public ZbView {
    Q_OBJECT
public:
    explicit HistoryHeadParentView(const QRectF& frame);

    // Fills the labels from the order; a missing value prints as "(null)".
    void showOrder(const OrderModel& order);

    plat::Label* carlab() const { return carlab_; }
    plat::Label* weituolab() const { return weituolab_; }
    plat::Label* addtimelab() const { return addtimelab_; }
    plat::View* topLine() const { return topLine_; }
    plat::View* bottomLine() const { return bottomLine_; }

protected:
    // Makes the three labels in the font, empty, and adds them in order.
    void makeLabels(const plat::Font& font);
    // The two hairlines, the screen's width wide.
    void layoutLines();

private:
    plat::View* topLine_;
    plat::View* bottomLine_;
    plat::Label* carlab_ = nullptr;
    plat::Label* weituolab_ = nullptr;
    plat::Label* addtimelab_ = nullptr;
};

// The phone header: the three values on three lines.
class HistoryHeadPhoneView : public HistoryHeadParentView {
    Q_OBJECT
public:
    explicit HistoryHeadPhoneView(const QRectF& frame);

protected:
    void layoutSubviews() override;
};

// The header on other devices: plate at the left, commission number in the middle, time of entry
// at the right, on one line.
class HistoryHeadPadView : public HistoryHeadParentView {
    Q_OBJECT
public:
    explicit HistoryHeadPadView(const QRectF& frame);

protected:
    void layoutSubviews() override;
};

} // namespace app
