/*
 * Builds the order list's table on the first call to tableview(), with the filter bar as its
 * header, a refresh header and a load-more footer, and connects the bar's signals to filter
 * setters on the view model. Rows are read straight from the view model's orders. Each command's
 * end, TakenIn or Failed, stops the matching spinner and reloads the table. Filter changes go
 * through startRefresh, which queues one further refresh while another runs; that refresh starts
 * when the first ends. The placeholder stays hidden until the first load ends.
 */
#include "Order/OrderListView.h"

#include <limits>

#include "Base/TqColorManager.h"
#include "Network/NetworkModel.h"
#include "Order/OrderFilterBar.h"
#include "Order/OrderListViewModel.h"
#include "Order/OrderParentTableViewCell.h"
#include "platform/core/Bundle.h"
#include "platform/core/Command.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/RefreshHeader.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

namespace app {

OrderListView::OrderListView() = default;

void OrderListView::initWithViewModel(QObject* viewModel)
{
    // qobject_cast gives null for any other type, and the methods below then do nothing or report
    // zero rows.
    viewmodel_ = qobject_cast<OrderListViewModel*>(viewModel);
    // Stored before the base call because that call builds and binds, and zb_bindViewModel returns
    // at once while viewmodel_ is null.
    ZbView::initWithViewModel(viewModel);
}

plat::TextField* OrderListView::carnumfield() const
{
    // Null until tableview() has built the bar.
    return head_ ? head_->carnumfield() : nullptr;
}

plat::ImageView* OrderListView::chexbox() const
{
    return head_ ? head_->chexbox() : nullptr;
}

plat::DropDownMenu* OrderListView::statusMenu() const
{
    return head_ ? head_->statusMenu() : nullptr;
}

QString OrderListView::emptyDescription()
{
    // Connectivity is read each time the placeholder asks, so its text follows the network state.
    return NetworkModel::sharedNetworkModel().networkStats() == NetworkModel::NotReachable
        ? QStringLiteral("网络不可用，请检查网络后再试")
        : QStringLiteral("很抱歉，暂无数据");
}

qreal OrderListView::rowHeight()
{
    const plat::ScreenProfile& screen = plat::ScreenProfile::current();
    const qreal H = screen.size.height();
    // Scales 90 points of a reference height: a phone 667 tall gets 90, one 736 tall gets
    // 90*736/667 ≈ 99.3; other screens use 1024 as the reference.
    return screen.isPhone() ? H * 90 / 667 : H * 90 / 1024;
}

plat::TableView* OrderListView::tableview()
{
    // Built once; later calls, including those from the callbacks below, return the same table.
    if (tableview_)
        return tableview_;
    const qreal W = plat::ScreenProfile::current().size.width();
    tableview_ = new plat::TableView(this);
    tableview_->setObjectName(QStringLiteral("tableview"));
    // The list, not the search field, has the focus when the screen opens: no keyboard until the
    // worker taps the field.
    tableview_->setFocusPolicy(Qt::StrongFocus);
    tableview_->setFrame(bounds());
    tableview_->setBackgroundColor(TqColorManager::sharedMemory().TqBackgrocolor());
    tableview_->setRowHeight(rowHeight());

    head_ = new OrderFilterBar();
    // The bar takes the full screen width, not this view's bounds.
    head_->setFrame(QRectF(0, 0, W, OrderFilterBar::barHeight()));
    tableview_->setTableHeaderView(head_);
    // The smallest positive height: no space under the last row.
    tableview_->setTableFooterView(new plat::View(QRectF(0, 0, W, std::numeric_limits<qreal>::min())));
    tableview_->setRefreshHeader(freshHeader());
    tableview_->setLoadMoreFooter(freshFooter());

    // The three callbacks read the view model when they are called, so reloadData shows whatever
    // the orders hold then; with no view model the table has zero rows.
    tableview_->setSource(this,
                          {[this] { return viewmodel_ ? int(viewmodel_->orderModelarry().size()) : 0; },
                           [this](plat::TableView& table, int row) { return cellForRow(table, row); },
                           [this](int row) { rowSelected(row); }});
    plat::EmptyDataSource empty;
    empty.image = [] { return plat::Bundle::imageNamed(QStringLiteral("data_error")); };
    empty.description = &OrderListView::emptyDescription;
    empty.descriptionFont = plat::Font::systemFontOfSize(14);
    empty.descriptionColor = QColor(170, 170, 170);
    // showEmpty_ turns true only once a load has ended, so the placeholder does not appear before
    // the first reply.
    empty.shouldDisplay = [this] { return showEmpty_; };
    empty.allowScroll = [] { return false; };
    tableview_->setEmptyDataSource(this, std::move(empty));

    connect(head_, &OrderFilterBar::statusChosen, this, &OrderListView::statusChosen);
    connect(head_, &OrderFilterBar::checkTapped, this, &OrderListView::checkboxpress);
    connect(head_, &OrderFilterBar::returnPressed, this, [this] { textFieldShouldReturn(); });
    return tableview_;
}

void OrderListView::zb_setSubViews()
{
    // zb_bindViewModel dereferences carnumfield(), so the bar has to exist by then; tableview()
    // builds it.
    tableview();
    setNeedsLayout();
}

void OrderListView::zb_bindViewModel()
{
    if (!viewmodel_)
        return;
    using Result = OrderListViewModel::LoadResult;
    // Only these two values end a load; any other value a command sends is ignored.
    const auto ended = [](int value) { return value == int(Result::TakenIn) || value == int(Result::Failed); };
    connect(viewmodel_->refreshCommand(), &plat::Command::next, this, [this, ended](int value) {
        if (!ended(value))
            return;
        showEmpty_ = true;
        // The header is stopped before the queued beginRefreshing, so it can start refreshing
        // again with the filters chosen meanwhile.
        freshHeader()->endRefreshing();
        tableview()->reloadData();
        if (refreshAgain_) {
            refreshAgain_ = false;
            freshHeader()->beginRefreshing();
        }
    });
    connect(viewmodel_->loadMoreCommand(), &plat::Command::next, this, [this, ended](int value) {
        if (!ended(value))
            return;
        showEmpty_ = true;
        freshFooter()->endRefreshing();
        tableview()->reloadData();
    });
    // Seeds the plate filter with the field's current text and then follows each edit; the search
    // itself waits for Return or another refresh.
    viewmodel_->setCarnumstr(carnumfield()->text());
    connect(head_, &OrderFilterBar::searchTextChanged, this, [this](const QString& text) {
        if (viewmodel_)
            viewmodel_->setCarnumstr(text);
    });
}

void OrderListView::loadfreshData()
{
    if (viewmodel_)
        viewmodel_->refreshCommand()->execute();
}

void OrderListView::loadMoreData()
{
    if (viewmodel_)
        viewmodel_->loadMoreCommand()->execute();
}

void OrderListView::startRefresh()
{
    // Example: ticking the box and then choosing a status during one refresh sets refreshAgain_
    // twice but still yields only one extra refresh.
    plat::RefreshHeader* header = freshHeader();
    if (header->isRefreshing())
        refreshAgain_ = true;
    else
        header->beginRefreshing();
}

void OrderListView::checkboxpress()
{
    if (!viewmodel_)
        return;
    // The view model's flag decides the new state; the box image is set to match it before the
    // refresh starts.
    const bool checked = !viewmodel_->mychecked();
    head_->setChecked(checked);
    viewmodel_->setMychecked(checked);
    startRefresh();
}

void OrderListView::statusChosen(int index)
{
    if (!viewmodel_)
        return;
    viewmodel_->setStatus(OrderFilterBar::statusCode(index));
    startRefresh();
}

bool OrderListView::textFieldShouldReturn()
{
    // Closes the keyboard; the plate text is already in the view model through searchTextChanged.
    carnumfield()->resignFirstResponder();
    startRefresh();
    return true;
}

plat::TableViewCell* OrderListView::cellForRow(plat::TableView& table, int row)
{
    // A reused cell keeps the phone or pad subclass chosen when it was first made from the screen
    // type.
    auto* cell = static_cast<OrderParentTableViewCell*>(table.dequeueReusableCell(OrderParentTableViewCell::kReuseIdentifier));
    if (!cell) {
        if (plat::ScreenProfile::current().isPhone())
            cell = new OrderPhoneTableViewCell();
        else
            cell = new OrderPadTableViewCell();
    }
    // The bound check keeps a row index that is out of range for the current orders from being
    // read.
    if (viewmodel_ && row < viewmodel_->orderModelarry().size())
        cell->showOrder(viewmodel_->orderModelarry().at(row));
    return cell;
}

void OrderListView::rowSelected(int row)
{
    // Deselected with animation before the order is passed on, so the row does not stay
    // highlighted.
    tableview()->deselectRow(row, true);
    if (viewmodel_ && row < viewmodel_->orderModelarry().size())
        viewmodel_->selectOrder(viewmodel_->orderModelarry().at(row));
}

void OrderListView::layoutSubviews()
{
    // Keeps the table filling this view whenever it is laid out.
    if (tableview_)
        tableview_->setFrame(bounds());
}

} // namespace app
