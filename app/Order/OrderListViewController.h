#pragma once

#include <QPointer>

#include "Base/NuSideSlipView.h"
#include "Base/ZbViewController.h"
#include "Order/AccountPanelView.h"
#include "Order/OrderListView.h"

namespace app {

class OrderListViewModel;
class OrderModel;

// The list of open work orders: the first screen of the signed-in state. It loads the first page
// as soon as the list is on screen, pushes the capture screen of a tapped order, and owns the
// account panel (name, work number, sign-out, version, the page cache's size and its clearing).
class OrderListViewController : public ZbViewController {
    Q_OBJECT
public:
    explicit OrderListViewController(QObject* parent = nullptr);
    ~OrderListViewController() override;

    // Made on first use; the list view is the screen's child view, the view model its child.
    OrderListView* mainview();
    OrderListViewModel* viewmodel();
    NuSideSlipView* sideSlipView() const { return sideSlipView_; }
    AccountPanelView* accountPanel() const { return panel_; }

    void zb_addSubviews() override;
    void zb_bindViewModel() override;

    // The head button: measure the page store, then open or close the panel.
    void leftviewTocontrol();
    // Measures the page store off the main thread and shows the size on the cache label.
    void JIsuanMemery();
    // Deletes every order's pages at once and shows 0; a measurement still running is dropped.
    void clearMemeryAction();
    // Empties the account and switches to the sign-in screen; the pages stay.
    void outaction();

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openOrder(const OrderModel& order);

    QPointer<OrderListView> mainview_;
    OrderListViewModel* viewmodel_ = nullptr;
    QPointer<NuSideSlipView> sideSlipView_;
    QPointer<AccountPanelView> panel_;
    quint64 measurements_ = 0; // the latest measurement's number; older results are dropped
};

} // namespace app
