#pragma once

#include <QPointer>

#include "Base/ZbView.h"
#include "Order/OrderListViewModel.h"

namespace plat {
class DropDownMenu;
class ImageView;
class TableView;
class TableViewCell;
class TextField;
} // namespace plat

namespace app {

class OrderFilterBar;

// The body of the order-list screen: the filter bar above the table of work orders, with
// pull-to-refresh, loading of further pages as the worker scrolls, and the empty-table placeholder.
// It turns the worker's input into filter values and command starts on the view model, and sends
// the tapped order into the view model's selection.
//
// A filter change made while a refresh runs is kept and runs when that refresh ends, so the rows
// always match the filters shown.
class OrderListView : public ZbView {
    Q_OBJECT
public:
    OrderListView();

    // Keeps the view model (not owned), then builds and binds.
    void initWithViewModel(QObject* viewModel) override;
    OrderListViewModel* viewmodel() const { return viewmodel_; }

    plat::TextField* carnumfield() const;
    plat::ImageView* chexbox() const;
    plat::DropDownMenu* statusMenu() const;
    OrderFilterBar* myhead() const { return head_; }
    plat::TableView* tableview();
    bool showEmpty() const { return showEmpty_; }

    // The placeholder's text for the connectivity state now.
    static QString emptyDescription();
    // The row height for the current screen.
    static qreal rowHeight();

    void zb_setSubViews() override;
    void zb_bindViewModel() override;
    void loadfreshData() override;
    void loadMoreData() override;

    // The check area's tap, the status menu's choice and the search field's Return key.
    void checkboxpress();
    void statusChosen(int index);
    bool textFieldShouldReturn();

protected:
    void layoutSubviews() override;

private:
    // Starts the header refreshing, or, while a refresh runs, runs one more when it ends.
    void startRefresh();
    plat::TableViewCell* cellForRow(plat::TableView& table, int row);
    void rowSelected(int row);

    QPointer<OrderListViewModel> viewmodel_;
    plat::TableView* tableview_ = nullptr;
    OrderFilterBar* head_ = nullptr;
    bool showEmpty_ = false;
    bool refreshAgain_ = false;
};

} // namespace app
