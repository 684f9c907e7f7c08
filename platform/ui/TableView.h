#pragma once

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <QPointer>

#include "platform/ui/EmptyDataView.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/RefreshHeader.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

namespace plat {

class TableView;

// What a table shows and what a tap on a row does.
struct TableSource {
    std::function<int()> numberOfRows;
    // The cell for a row coming into view: dequeueReusableCell() or a new one, filled for the row.
    std::function<TableViewCell*(TableView& table, int row)> cellForRow;
    std::function<void(int row)> didSelectRow;
};

// A scrolling list of rows of one fixed height under a header view that scrolls with them, with
// an optional footer view, pull-to-refresh header, load-more footer, background view and empty
// placeholder. Only the rows in view have cells; cells leaving the view are kept for reuse. The
// sources are kept only while their context object lives. Main thread only.
class TableView : public ScrollView {
    Q_OBJECT
public:
    explicit TableView(QWidget* parent = nullptr);
    ~TableView() override;

    void setSource(QObject* context, TableSource source);
    void setEmptyDataSource(QObject* context, EmptyDataSource source);

    qreal rowHeight() const { return rowHeight_; }
    void setRowHeight(qreal height);
    // The header and footer views keep their heights and get the table's width; the table owns them.
    View* tableHeaderView() const { return headerView_; }
    void setTableHeaderView(View* view);
    View* tableFooterView() const { return footerView_; }
    void setTableFooterView(View* view);
    View* backgroundView() const { return backgroundView_; }
    void setBackgroundView(View* view);
    RefreshHeader* refreshHeader() const { return refreshHeader_; }
    void setRefreshHeader(RefreshHeader* header);
    LoadMoreFooter* loadMoreFooter() const { return loadMoreFooter_; }
    void setLoadMoreFooter(LoadMoreFooter* footer);

    // Asks the source again for the row count and the visible cells, and the empty source whether
    // and what the placeholder shows.
    void reloadData();
    int numberOfRows() const { return rows_; }
    // A cell kept for reuse under the identifier, or null.
    TableViewCell* dequeueReusableCell(const QString& identifier);
    // The cell of a row in view, or null.
    TableViewCell* cellForRow(int row) const;
    // The row's rectangle in content coordinates.
    QRectF rectForRow(int row) const;
    std::optional<int> rowAtPoint(const QPointF& pointInView) const;
    // Selects the row as a tap does: highlight, then the source's didSelectRow.
    void selectRow(int row);
    void deselectRow(int row, bool animated);
    std::optional<int> selectedRow() const { return selected_; }
    // The placeholder, while it shows; null otherwise.
    EmptyDataView* emptyDataView() const;
    // Scrolls so that the row is at the top (as far as the content allows).
    void scrollToRow(int row);

protected:
    void layoutContent() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void recycle(TableViewCell* cell);
    void updateContentSize();
    void updatePlaceholder();
    qreal rowsTop() const;
    qreal rowsBottom() const;

    QPointer<QObject> sourceContext_;
    TableSource source_;
    QPointer<QObject> emptyContext_;
    EmptyDataSource emptySource_;
    qreal rowHeight_ = 44;
    int rows_ = 0;
    QPointer<View> headerView_;
    QPointer<View> footerView_;
    QPointer<View> backgroundView_;
    QPointer<RefreshHeader> refreshHeader_;
    QPointer<LoadMoreFooter> loadMoreFooter_;
    EmptyDataView* placeholder_;
    std::map<int, TableViewCell*> visible_;
    std::map<QString, std::vector<TableViewCell*>> reusable_;
    std::optional<int> selected_;
    std::optional<int> pressedRow_;
    QPointF pressPosition_;
    bool draggedSincePress_ = false;
};

} // namespace plat
