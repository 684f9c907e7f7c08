#pragma once

#include <optional>

#include <QPointer>

#include "Base/ZbViewController.h"
#include "Order/HistoryOrderListview.h"
#include "Order/OrderModel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace app {

class HistoryViewModel;

// The documents uploaded for one work order, presented full screen from the capture screen: its
// own white top bar with a back area and the title "已上传单据", and the list below. It asks the
// server as soon as it opens; the back area dismisses it. Main thread only.
class HistoryOrderListViewController : public ZbViewController {
    Q_OBJECT
public:
    explicit HistoryOrderListViewController(QObject* parent = nullptr);
    ~HistoryOrderListViewController() override;

    // The order whose uploads are shown. Set before the view loads: the view model and the header
    // take it when they are made, and a later order changes neither.
    const std::optional<OrderModel>& ordermodel() const { return ordermodel_; }
    void setOrdermodel(const OrderModel& order) { ordermodel_ = order; }

    // Made on first use; the list view is the screen's child view, the view model its child and
    // made with the order.
    HistoryOrderListview* mainview();
    HistoryViewModel* viewmodel();

    plat::View* topview() const { return topview_; }
    plat::Label* titleLabel() const { return title_; }
    plat::View* backArea() const { return backArea_; }
    plat::ImageView* backImage() const { return backImage_; }

    // Dismisses the screen, animated; a request under way is not cancelled.
    void backAction();

    void zb_addSubviews() override;

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Places the top bar and the list in the controller's view.
    void layoutViews();

    std::optional<OrderModel> ordermodel_;
    QPointer<HistoryOrderListview> mainview_;
    HistoryViewModel* viewmodel_ = nullptr;
    QPointer<plat::View> topview_;
    QPointer<plat::Label> title_;
    QPointer<plat::View> backArea_;
    QPointer<plat::ImageView> backImage_;
};

} // namespace app
