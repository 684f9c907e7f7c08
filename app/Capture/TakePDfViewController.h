#pragma once

#include <optional>

#include <QPointer>

#include "Base/ZbViewController.h"
#include "Order/OrderModel.h"
#include "platform/graphics/Image.h"

namespace app {

class CameraSessionView;
class ImageShowAlert;

// The capture screen of one work order: the live camera view with its shutter, the picture pop-up
// and the order's page strip. The order list sets the order before the screen's view loads.
// Main thread only.
class TakePDfViewController : public ZbViewController {
    Q_OBJECT
public:
    // The strip holds at most this many pages; later pages are saved but not listed until the
    // screen opens again.
    static constexpr int kMaxStripPages = 80;

    explicit TakePDfViewController(QObject* parent = nullptr);

    const OrderModel& ordermodel() const { return ordermodel_; }
    void setOrdermodel(const OrderModel& order) { ordermodel_ = order; }

    // The camera view, made on first use with the screen view's frame and the order.
    CameraSessionView* rectangleCameraView();
    // Adds a saved page to the end of the strip.
    void addImageToBottom(const QString& pageName);
    // The pop-up showing the last picture while it is up (tests).
    ImageShowAlert* currentImageShowAlert() const;

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

protected:
    void viewDidLoad() override;

private:
    void pictureTaken(const std::optional<plat::Image>& picture);
    void shutterBack();

    OrderModel ordermodel_;
    QPointer<CameraSessionView> rectangleCameraView_;
    QPointer<ImageShowAlert> alert_;
};

} // namespace app
