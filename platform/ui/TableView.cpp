/*
 * Lays out a list of fixed-height rows inside a ScrollView. The content height is header, rows,
 * footer and load-more strip, and layoutContent() places each decoration against the content
 * offset and asks the source for cells only for rows in view. Cells that leave the view are hidden
 * and filed by reuse identifier, and the source's cellForRow takes them back through
 * dequeueReusableCell(). Taps are judged here from press and release, because the cells let mouse
 * events through, and a drag reported by the scroll view cancels a pending tap.
 */
#include "platform/ui/TableView.h"

#include <cmath>

#include <QMouseEvent>

#include "platform/core/Release.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/RefreshHeader.h"

namespace plat {

TableView::TableView(QWidget* parent)
    : ScrollView(parent)
    , placeholder_(new EmptyDataView(this))
{
    placeholder_->setHidden(true);
    // A drag reported by the scroll view marks the press, so the release that follows does not
    // select a row.
    connect(this, &ScrollView::willBeginDragging, this, [this] { draggedSincePress_ = true; });
}

TableView::~TableView() = default;

void TableView::setSource(QObject* context, TableSource source)
{
    sourceContext_ = context;
    source_ = std::move(source);
}

void TableView::setEmptyDataSource(QObject* context, EmptyDataSource source)
{
    emptyContext_ = context;
    emptySource_ = std::move(source);
}

void TableView::setRowHeight(qreal height)
{
    // Heights below 1 are raised to 1, which keeps the divisions in rowAtPoint and layoutContent
    // away from zero and negative divisors.
    rowHeight_ = std::max<qreal>(1, height);
    updateContentSize();
    layoutContent();
}

void TableView::setTableHeaderView(View* view)
{
    // The old view is released later rather than at once; setting the same view again keeps it and
    // only lays out anew.
    if (headerView_ && headerView_ != view)
        release(headerView_, Release::Later);
    headerView_ = view;
    if (view)
        addSubview(view);
    updateContentSize();
    layoutContent();
}

void TableView::setTableFooterView(View* view)
{
    if (footerView_ && footerView_ != view)
        release(footerView_, Release::Later);
    footerView_ = view;
    if (view)
        addSubview(view);
    updateContentSize();
    layoutContent();
}

void TableView::setBackgroundView(View* view)
{
    if (backgroundView_ && backgroundView_ != view)
        release(backgroundView_, Release::Later);
    backgroundView_ = view;
    if (view) {
        addSubview(view);
        // Lowered so that the rows and the header draw above it.
        view->lower();
        view->setFrame(bounds());
    }
}

void TableView::setRefreshHeader(RefreshHeader* header)
{
    if (refreshHeader_ && refreshHeader_ != header)
        release(refreshHeader_, Release::Later);
    refreshHeader_ = header;
    if (header) {
        addSubview(header);
        header->attachTo(this);
    }
    // The load-more footer is attached again together with the new header, which is null when the
    // header was removed.
    if (loadMoreFooter_)
        loadMoreFooter_->attachTo(this, header);
    layoutContent();
}

void TableView::setLoadMoreFooter(LoadMoreFooter* footer)
{
    if (loadMoreFooter_ && loadMoreFooter_ != footer)
        release(loadMoreFooter_, Release::Later);
    loadMoreFooter_ = footer;
    if (footer) {
        addSubview(footer);
        footer->attachTo(this, refreshHeader_);
    }
    updateContentSize();
    layoutContent();
}

void TableView::reloadData()
{
    // Every visible cell goes back to the reuse pool, so the source fills each row afresh on the
    // next layout.
    for (auto& [row, cell] : visible_)
        recycle(cell);
    visible_.clear();
    // With no live context or no count callback the table has zero rows; a negative count is taken
    // as zero.
    rows_ = sourceContext_ && source_.numberOfRows ? std::max(0, source_.numberOfRows()) : 0;
    // A selection past the new end is dropped: with row 7 selected, a reload to 5 rows leaves
    // nothing selected.
    if (selected_ && *selected_ >= rows_)
        selected_.reset();
    updateContentSize();
    updatePlaceholder();
    layoutContent();
}

TableViewCell* TableView::dequeueReusableCell(const QString& identifier)
{
    auto it = reusable_.find(identifier);
    // An unknown identifier or an empty pool gives null, and the source must then make a new cell.
    if (it == reusable_.end() || it->second.empty())
        return nullptr;
    // The cell recycled last is handed out first.
    TableViewCell* cell = it->second.back();
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

TableViewCell* TableView::cellForRow(int row) const
{
    const auto it = visible_.find(row);
    return it == visible_.end() ? nullptr : it->second;
}

QRectF TableView::rectForRow(int row) const
{
    // With a 100-point header and 44-point rows, row 2 starts at content y 188.
    return {0, rowsTop() + row * rowHeight_, frame().width(), rowHeight_};
}

std::optional<int> TableView::rowAtPoint(const QPointF& pointInView) const
{
    // y becomes the distance into the row area: a point at y 30, with content offset 200 and a
    // 100-point header, gives 130, and floor(130 / 44) is row 2.
    const qreal y = pointInView.y() + contentOffset().y() - rowsTop();
    if (y < 0 || rows_ == 0)
        return std::nullopt;
    const int row = int(std::floor(y / rowHeight_));
    return row < rows_ ? std::optional<int>(row) : std::nullopt;
}

void TableView::selectRow(int row)
{
    if (row < 0 || row >= rows_)
        return;
    // Only one row is selected at a time; the old row's cell is cleared without animation.
    if (selected_ && *selected_ != row)
        deselectRow(*selected_, false);
    selected_ = row;
    if (TableViewCell* cell = cellForRow(row))
        cell->setSelected(true, false);
    // didSelectRow runs even when the row was already selected.
    if (sourceContext_ && source_.didSelectRow)
        source_.didSelectRow(row);
}

void TableView::deselectRow(int row, bool animated)
{
    // The selection is cleared only when it is this row, but the row's cell is unhighlighted
    // either way.
    if (selected_ == row)
        selected_.reset();
    if (TableViewCell* cell = cellForRow(row))
        cell->setSelected(false, animated);
}

EmptyDataView* TableView::emptyDataView() const
{
    return placeholder_->isHidden() ? nullptr : placeholder_;
}

void TableView::scrollToRow(int row)
{
    // The offset is clamped to the scroll limits, so a row near the end stops at the last
    // reachable offset.
    const qreal y = std::clamp(rectForRow(row).top(), minimumOffsetY(), maximumOffsetY());
    setContentOffset(QPointF(0, y));
}

qreal TableView::rowsTop() const
{
    return headerView_ ? headerView_->frame().height() : 0;
}

qreal TableView::rowsBottom() const
{
    return rowsTop() + rows_ * rowHeight_;
}

void TableView::updateContentSize()
{
    qreal height = rowsBottom() + (footerView_ ? footerView_->frame().height() : 0);
    // The load-more strip adds height only when there are rows, matching the hiding of it in
    // layoutContent().
    if (loadMoreFooter_ && rows_ > 0)
        height += LoadMoreFooter::kHeight;
    setContentSize(QSizeF(frame().width(), height));
}

void TableView::updatePlaceholder()
{
    bool show = false;
    // The placeholder needs a live empty context and zero rows; a missing shouldDisplay counts as
    // yes.
    if (emptyContext_ && rows_ == 0)
        show = !emptySource_.shouldDisplay || emptySource_.shouldDisplay();
    if (show) {
        placeholder_->setContent(emptySource_.image ? emptySource_.image() : QImage(),
                                 emptySource_.description ? emptySource_.description() : QString(), emptySource_.descriptionFont,
                                 emptySource_.descriptionColor);
    }
    placeholder_->setHidden(!show);
    // Scrolling is turned off only while the placeholder shows and allowScroll exists and returns
    // false.
    setScrollEnabled(!show || !emptySource_.allowScroll || emptySource_.allowScroll());
    // With scrolling off the content snaps back to the top, unless a refresh is under way.
    if (show && !isScrollEnabled() && !refreshHeader_.isNull() && !refreshHeader_->isRefreshing())
        setContentOffset(QPointF(0, 0));
}

void TableView::recycle(TableViewCell* cell)
{
    cell->setHidden(true);
    // A recycled cell loses its highlight while selected_ is kept, and layoutContent restores the
    // highlight when the row comes back.
    cell->setSelected(false, false);
    reusable_[cell->reuseIdentifier()].push_back(cell);
}

void TableView::layoutContent()
{
    const qreal width = frame().width();
    const qreal offsetY = contentOffset().y();
    const qreal height = frame().height();
    if (backgroundView_)
        backgroundView_->setFrame(bounds());
    if (headerView_)
        headerView_->setFrame(QRectF(0, -offsetY, width, headerView_->frame().height()));
    // The refresh header sits just above the top of the content, so it comes into view only when
    // the content is pulled down past the top.
    if (refreshHeader_)
        refreshHeader_->setFrame(QRectF(0, -offsetY - RefreshHeader::kHeight, width, RefreshHeader::kHeight));
    if (footerView_)
        footerView_->setFrame(QRectF(0, rowsBottom() - offsetY, width, footerView_->frame().height()));
    if (loadMoreFooter_) {
        const qreal top = rowsBottom() + (footerView_ ? footerView_->frame().height() : 0);
        loadMoreFooter_->setFrame(QRectF(0, top - offsetY, width, LoadMoreFooter::kHeight));
        loadMoreFooter_->setHidden(rows_ == 0);
    }
    const qreal rowsTopInView = rowsTop();
    // The placeholder fills the view below the header and scrolls with it.
    placeholder_->setFrame(QRectF(0, rowsTopInView - offsetY, width, std::max<qreal>(0, height - rowsTopInView)));

    // The rows in view: recycle the others, ask for the new ones, place them all.
    int first = 0, last = -1;
    if (rows_ > 0 && height > 0) {
        // With offset 200, height 300, a 100-point header and 44-point rows, first is floor(100 /
        // 44) = 2 and last is floor(400 / 44) = 9, each clamped to the last row.
        first = std::clamp(int(std::floor((offsetY - rowsTopInView) / rowHeight_)), 0, rows_ - 1);
        last = std::clamp(int(std::floor((offsetY + height - rowsTopInView) / rowHeight_)), 0, rows_ - 1);
        // When only the header, or only what lies below the rows, is in view, no row shows and the
        // range is made empty.
        if (offsetY + height <= rowsTopInView || offsetY >= rowsBottom())
            last = first - 1;
    }
    // Rows outside first..last are recycled before any new row is asked for, so their cells can be
    // dequeued for the rows coming in.
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (it->first < first || it->first > last) {
            recycle(it->second);
            it = visible_.erase(it);
        } else {
            ++it;
        }
    }
    // Without a live source only the recycling happens.
    if (!sourceContext_ || !source_.cellForRow)
        return;
    for (int row = first; row <= last; ++row) {
        // operator[] inserts an empty entry for a row not yet shown, and a null cell from the
        // source removes that entry again.
        TableViewCell*& cell = visible_[row];
        if (!cell) {
            cell = source_.cellForRow(*this, row);
            if (!cell) {
                visible_.erase(row);
                continue;
            }
            // Cells from dequeueReusableCell are already subviews; only new cells are added.
            if (cell->parentWidget() != this)
                addSubview(cell);
            cell->setSelected(selected_ == row, false);
            cell->setHidden(false);
        }
        // Every visible cell, old or new, is placed again, because the content offset may have
        // moved.
        cell->setFrame(QRectF(0, rowsTopInView + row * rowHeight_ - offsetY, width, rowHeight_));
    }
}

void TableView::mousePressEvent(QMouseEvent* event)
{
    draggedSincePress_ = false;
    pressPosition_ = event->position();
    // Only a left press that lands on a row can become a tap.
    pressedRow_ = event->button() == Qt::LeftButton ? rowAtPoint(event->position()) : std::nullopt;
    // Accepting the press makes the release come back to this view.
    event->accept();
}

void TableView::mouseReleaseEvent(QMouseEvent* event)
{
    const std::optional<int> pressed = pressedRow_;
    pressedRow_.reset();
    if (!pressed || draggedSincePress_ || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // A finger that travelled (a sideways swipe, say) did not tap.
    constexpr qreal kTapSlop = 10;
    // manhattanLength adds |dx| and |dy|: 6 across and 5 down makes 11, past the slop.
    if ((event->position() - pressPosition_).manhattanLength() > kTapSlop)
        return;
    // The release must fall on the same row as the press.
    if (rowAtPoint(event->position()) == pressed)
        selectRow(*pressed);
}

} // namespace plat
