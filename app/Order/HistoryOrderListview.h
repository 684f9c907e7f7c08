#pragma once

#include <QPointer>

#include "Base/ZbView.h"
#include "Order/HistoryViewModel.h"

namespace plat {
class TableView;
class TableViewCell;
} // namespace plat

namespace app {

class HistoryHeadParentView;

// The body of the upload-history screen: the order's header above one row per uploaded document,
// pull-to-refresh, and the empty-table placeholder. Main thread only.
class HistoryOrderListview : public ZbView {
    Q_OBJECT
public:
    HistoryOrderListview();

    // Keeps the view model (not owned), then builds and binds.
    void initWithViewModel(QObject* viewModel) override;
    HistoryViewModel* viewmodel() const { return viewmodel_; }

    // Made on first use, with the header built from the view model's order.
    plat::TableView* tableview();
    HistoryHeadParentView* myhead() const { return head_; }
    // Whether the placeholder may show: from the first result on.
    bool showEmpty() const { return showEmpty_; }

    // The placeholder's text: the network text while the connectivity state is "not reachable" or
    // after a failed request, "暂无数据" after a reply that listed nothing.
    QString emptyDescription() const;
    // The row and header heights for the current screen.
    static qreal rowHeight();
    static qreal headHeight();

    void zb_setSubViews() override;
    void zb_bindViewModel() override;
    void loadfreshData() override;

protected:
    void layoutSubviews() override;

private:
    void resultArrived(int value);
    plat::TableViewCell* cellForRow(plat::TableView& table, int row);

    QPointer<HistoryViewModel> viewmodel_;
    plat::TableView* tableview_ = nullptr;
    HistoryHeadParentView* head_ = nullptr;
    bool showEmpty_ = false;
    bool lastFailed_ = false;
};

} // namespace app
