/*
 * Shows the history as a table. tableview() builds the table on first use with the order header, a
 * near-zero-height footer, the refresh header, a row source that reads the view model's rows, and
 * an empty-data placeholder. loadfreshData executes the view model's refresh command. Each TakenIn
 * or Failed value the command emits arrives in resultArrived, which ends the refresh, records
 * whether it failed and reloads the table. The placeholder stays hidden until the first result, so
 * a table that is empty only because no reply has come yet is not labelled empty.
 */
#include "Order/HistoryOrderListview.h"

#include <limits>

#include "Base/TqColorManager.h"
#include "Network/NetworkModel.h"
#include "Order/HistoryHeadParentView.h"
#include "Order/HistoryParentTableViewCell.h"
#include "platform/core/Bundle.h"
#include "platform/core/Command.h"
#include "platform/ui/RefreshHeader.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TableView.h"

namespace app {

HistoryOrderListview::HistoryOrderListview() = default;

void HistoryOrderListview::initWithViewModel(QObject* viewModel)
{
    // viewmodel_ is stored before the base call, because the base call builds and binds, and both
    // of those read viewmodel_. A model of another type becomes null here, which leaves zero rows
    // and no binding.
    viewmodel_ = qobject_cast<HistoryViewModel*>(viewModel);
    ZbView::initWithViewModel(viewModel);
}

QString HistoryOrderListview::emptyDescription() const
{
    const bool unreachable = NetworkModel::sharedNetworkModel().networkStats() == NetworkModel::NotReachable;
    // A failed request is not an empty history: the worker is told to check the network and pull again.
    return unreachable || lastFailed_ ? QStringLiteral("网络不可用，请检查网络后再试") : QStringLiteral("暂无数据");
}

qreal HistoryOrderListview::rowHeight()
{
    const plat::ScreenProfile& screen = plat::ScreenProfile::current();
    const qreal H = screen.size.height();
    // For example, rows are 80 high on a 667-high phone and 80 high on a 1024-high pad.
    return screen.isPhone() ? H * 80 / 667 : H * 80 / 1024;
}

qreal HistoryOrderListview::headHeight()
{
    const plat::ScreenProfile& screen = plat::ScreenProfile::current();
    const qreal H = screen.size.height();
    // The pad header is shorter than its rows: 60 against 80 on a 1024-high screen.
    return screen.isPhone() ? H * 80 / 667 : H * 60 / 1024;
}

plat::TableView* HistoryOrderListview::tableview()
{
    if (tableview_)
        return tableview_;
    const plat::ScreenProfile& screen = plat::ScreenProfile::current();
    const qreal W = screen.size.width();
    tableview_ = new plat::TableView(this);
    tableview_->setObjectName(QStringLiteral("tableview"));
    tableview_->setFrame(bounds());
    tableview_->setBackgroundColor(TqColorManager::sharedMemory().TqBackgrocolor());
    tableview_->setRowHeight(rowHeight());

    const QRectF headFrame(0, 0, W, headHeight());
    if (screen.isPhone())
        head_ = new HistoryHeadPhoneView(headFrame);
    else
        head_ = new HistoryHeadPadView(headFrame);
    head_->setBackgroundColor(QColor(Qt::white));
    // The header shows an order only if the view model held one when the table was first built.
    if (viewmodel_ && viewmodel_->ordermodel())
        head_->showOrder(*viewmodel_->ordermodel());
    tableview_->setTableHeaderView(head_);
    // The smallest positive height: no space under the last row.
    tableview_->setTableFooterView(new plat::View(QRectF(0, 0, W, std::numeric_limits<qreal>::min())));
    tableview_->setRefreshHeader(freshHeader());

    // The row count is zero while there is no view model, and the source's third member is left
    // empty.
    tableview_->setSource(this,
                          {[this] { return viewmodel_ ? int(viewmodel_->historyModelarry().size()) : 0; },
                           [this](plat::TableView& table, int row) { return cellForRow(table, row); },
                           {}});
    plat::EmptyDataSource empty;
    empty.image = [] { return plat::Bundle::imageNamed(QStringLiteral("data_error")); };
    empty.description = [this] { return emptyDescription(); };
    empty.descriptionFont = plat::Font::systemFontOfSize(14);
    empty.descriptionColor = QColor(170, 170, 170);
    empty.shouldDisplay = [this] { return showEmpty_; };
    // The table can still be pulled while the placeholder shows, so a failed request can be asked again.
    empty.allowScroll = [] { return true; };
    tableview_->setEmptyDataSource(this, std::move(empty));
    return tableview_;
}

void HistoryOrderListview::zb_setSubViews()
{
    tableview();
    setNeedsLayout();
}

void HistoryOrderListview::zb_bindViewModel()
{
    if (viewmodel_)
        connect(viewmodel_->refreshCommand(), &plat::Command::next, this, &HistoryOrderListview::resultArrived);
}

void HistoryOrderListview::resultArrived(int value)
{
    // Only the two result values end a refresh; any other value leaves the refresh header and the
    // table as they are.
    if (value != int(LoadResult::TakenIn) && value != int(LoadResult::Failed))
        return;
    showEmpty_ = true;
    // A later successful result clears the failure text again.
    lastFailed_ = value == int(LoadResult::Failed);
    freshHeader()->endRefreshing();
    tableview()->reloadData();
}

void HistoryOrderListview::loadfreshData()
{
    if (viewmodel_)
        viewmodel_->refreshCommand()->execute();
}

plat::TableViewCell* HistoryOrderListview::cellForRow(plat::TableView& table, int row)
{
    // Every history cell uses the same reuse identifier, so any cell dequeued here is a history
    // cell. A newly made cell takes the phone or pad layout of the current screen.
    auto* cell = static_cast<HistoryParentTableViewCell*>(
        table.dequeueReusableCell(HistoryParentTableViewCell::kReuseIdentifier));
    if (!cell) {
        if (plat::ScreenProfile::current().isPhone())
            cell = new HistoryPhoneTableViewCell();
        else
            cell = new HistoryPadTableViewCell();
    }
    // A row past the end of the current rows keeps whatever text the cell already had.
    if (viewmodel_ && row < viewmodel_->historyModelarry().size())
        cell->showHistory(viewmodel_->historyModelarry().at(row));
    return cell;
}

void HistoryOrderListview::layoutSubviews()
{
    if (tableview_)
        tableview_->setFrame(bounds());
}

} // namespace app
