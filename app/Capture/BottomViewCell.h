#pragma once

#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

namespace app {

// One thumbnail of the page strip with its tick mark in the top-right corner. A tap on the tick
// mark emits tickTapped(), a tap elsewhere on the cell tapped(). Main thread only.
class BottomViewCell : public plat::View {
    Q_OBJECT
public:
    static constexpr const char* kReuseIdentifier = "bottomCell";

    explicit BottomViewCell(const QRectF& frame, QWidget* parent = nullptr);

    plat::ImageView* smallimgview() const { return smallimgview_; }
    plat::ImageView* checkbtn() const { return checkbtn_; }
    // Shows the tick mark ticked ("selecton") or not ("selectno").
    void setcheckbtn(bool checked);
    bool isChecked() const { return checked_; }

signals:
    void tapped();
    void tickTapped();

protected:
    void layoutSubviews() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    plat::ImageView* smallimgview_;
    plat::ImageView* checkbtn_;
    bool checked_ = false;
    bool pressed_ = false;
};

} // namespace app
