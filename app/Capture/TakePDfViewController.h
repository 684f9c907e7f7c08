#pragma once

#include <optional>

#include "Base/ZbViewController.h"
#include "Order/OrderModel.h"

namespace app {

// The capture screen of one work order. For now it only holds its order; the camera, the pages
// and the upload come with the capture screen itself.
class TakePDfViewController : public ZbViewController {
    Q_OBJECT
public:
    explicit TakePDfViewController(QObject* parent = nullptr);

    // Set before the view loads.
    const std::optional<OrderModel>& ordermodel() const { return ordermodel_; }
    void setOrdermodel(const OrderModel& order) { ordermodel_ = order; }

protected:
    void viewDidLoad() override;

private:
    std::optional<OrderModel> ordermodel_;
};

} // namespace app
