#pragma once

#include <QRectF>

#include "Base/ZbView.h"
#include "Order/OrderModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace app {

class BottomCollectView;

// The capture screen's camera view without the camera: the area for the live picture, the order's
// plate number, the back, menu, delete-all, upload and shutter buttons, the order's page strip and
// the A4 guide frame `mykuangrect` (view points, computed once from the screen width). iPhone and
// iPad layouts differ (by the screen profile's model). Main thread only.
class CameraParentView : public ZbView {
    Q_OBJECT
public:
    CameraParentView(const QRectF& frame, const OrderModel& order, QWidget* parent = nullptr);

    plat::View* preview() const { return preview_; }
    plat::Label* carnumberlab() const { return carnumberlab_; }
    plat::Button* backBtn() const { return backBtn_; }
    plat::Button* caidanBtn() const { return caidanBtn_; }
    plat::Button* deleteallBtn() const { return deleteallBtn_; }
    plat::Button* upbtn() const { return upbtn_; }
    plat::Button* takePhotoBtn() const { return takePhotoBtn_; }
    BottomCollectView* bottomview() const { return bottomview_; }
    QRectF mykuangrect() const { return mykuangrect_; }
    const OrderModel& order() const { return order_; }

    // Shows the delete-all and upload buttons exactly when the strip lists a page.
    void switchBottombtn();

    // The guide frame for the current screen profile.
    static QRectF guideFrame();

protected:
    void layoutSubviews() override;

private:
    OrderModel order_;
    QRectF mykuangrect_;
    plat::View* preview_;
    plat::Label* carnumberlab_;
    plat::Button* backBtn_;
    plat::Button* caidanBtn_;
    plat::Button* deleteallBtn_;
    plat::Button* upbtn_;
    plat::Button* takePhotoBtn_;
    BottomCollectView* bottomview_;
};

} // namespace app
