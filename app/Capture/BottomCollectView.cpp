/*
 * Keeps one order's page list, a thumbnail cache and a row of cells in step. The list is filled
 * from the page store on first use. reloadData trims the cache to the listed names, grows or
 * shrinks the row to the list's length, pushes each entry's thumbnail and tick into its cell, then
 * lays the row out. Cells report taps through signals that look up their current index, so
 * itemAction and the look block act on the entry the cell shows now. Cells sit edge to edge in a
 * scroll area with hidden scroll bars.
 */
#include "Capture/BottomCollectView.h"

#include <cmath>
#include <utility>

#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QSet>

#include "Capture/BottomViewCell.h"
#include "Tools/HlUDIDTools.h"
#include "platform/ui/Font.h"

namespace app {

namespace {

// Thumbnails are 100 : 140.
constexpr qreal kItemAspect = 1.4;
constexpr int kScrollAnimationMs = 250;

} // namespace

BottomCollectView::BottomCollectView(const QRectF& frame, const QString& filegropname, QWidget* parent)
    : View(frame, parent)
    , filegropname_(filegropname)
    , scroll_(new QScrollArea(this))
    , content_(new QWidget())
    , emptyMessage_(new plat::Label())
{
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content widget keeps the size layoutCells gives it rather than the viewport's, which is
    // what lets the row scroll horizontally.
    scroll_->setWidgetResizable(false);
    scroll_->setStyleSheet(QStringLiteral("background: transparent;"));
    content_->setAttribute(Qt::WA_TranslucentBackground);
    scroll_->setWidget(content_);
    // Left-button drags scroll the row with kinetic motion, as touch would.
    QScroller::grabGesture(scroll_->viewport(), QScroller::LeftMouseButtonGesture);

    emptyMessage_->setText(QStringLiteral("请将文档至于框中并扫描"));
    emptyMessage_->setTextColor(plat::Color(Qt::white));
    emptyMessage_->setTextFont(plat::Font::preferredBodyFont());
    emptyMessage_->setTextAlignment(Qt::AlignCenter);
    // The message lies over the scroll area but lets mouse events through, so drags still reach
    // the scroller.
    emptyMessage_->setAttribute(Qt::WA_TransparentForMouseEvents);
    addSubview(emptyMessage_);
    // Sizes the scroll area and message for the first frame; the cell row is still empty.
    layoutSubviews();
}

ImgModelList& BottomCollectView::imagenamearray()
{
    // Reuses the const accessor, which fills entries_ through its mutable optional; both return
    // the same list.
    return std::as_const(*this).imagenamearray();
}

ImgModelList& BottomCollectView::imagenamearray() const
{
    // The store is read only while the optional is unset; a list that is later emptied stays empty
    // and is not read again.
    if (!entries_) {
        entries_.emplace();
        for (const QString& name : HlUDIDTools::ImagenameFromGrop(filegropname_))
            entries_->append(makeImgModel(name));
    }
    return *entries_;
}

QSizeF BottomCollectView::itemSize() const
{
    const qreal height = frame().height();
    // Example: a strip 140 high gives items 100 wide and 140 high.
    return QSizeF(height / kItemAspect, height);
}

QImage BottomCollectView::thumbnail(const QString& name)
{
    auto found = thumbnails_.constFind(name);
    if (found != thumbnails_.constEnd())
        return *found;
    ++thumbnailReads_;
    const std::optional<plat::Image> image = HlUDIDTools::getSamllImageFrompath(filegropname_, name);
    const QImage pixels = image ? image->uprightPixels() : QImage();
    // A failed read is cached as a null image too, so the same page is not read again.
    thumbnails_.insert(name, pixels);
    return pixels;
}

void BottomCollectView::reloadData()
{
    const ImgModelList& entries = imagenamearray();
    // The message shows exactly when the list has no entry.
    emptyMessage_->setHidden(!entries.isEmpty());

    // Thumbnails of pages no longer listed are dropped.
    QSet<QString> listed;
    for (const ImgModelRef& entry : entries)
        listed.insert(entry->imagename);
    for (auto it = thumbnails_.begin(); it != thumbnails_.end();)
        it = listed.contains(it.key()) ? std::next(it) : thumbnails_.erase(it);

    // Surplus cells are deleted from the end; kept cells are reused whatever they showed before,
    // because the loop below refreshes every one.
    while (cells_.size() > entries.size())
        delete cells_.takeLast();
    while (cells_.size() < entries.size()) {
        auto* cell = new BottomViewCell(QRectF(QPointF(), itemSize()), content_);
        connect(cell, &BottomViewCell::tickTapped, this, [this, cell] {
            // The index is looked up at tap time rather than captured, so the cell reports its
            // current position; -1 means it has left cells_.
            const int index = int(cells_.indexOf(cell));
            if (index >= 0)
                itemAction(index);
        });
        connect(cell, &BottomViewCell::tapped, this, [this, cell] {
            const int index = int(cells_.indexOf(cell));
            if (index >= 0)
                imgtolookblock_(imagenamearray(), index);
        });
        cell->show();
        cells_.append(cell);
    }
    for (int i = 0; i < cells_.size(); ++i) {
        cells_[i]->smallimgview()->setImage(thumbnail(entries[i]->imagename));
        cells_[i]->setcheckbtn(entries[i]->checked);
    }
    layoutCells();
}

void BottomCollectView::itemAction(int index)
{
    ImgModelList& entries = imagenamearray();
    if (index < 0 || index >= entries.size())
        return;
    const ImgModelRef old = entries[index];
    // The entry is replaced with a new model rather than edited in place, then the whole strip
    // reloads to show the new tick.
    entries[index] = makeImgModel(old->imagename, !old->checked);
    reloadData();
}

void BottomCollectView::scrollToLastItem(bool animated)
{
    // Cells are laid out first so the content width, and with it the bar's maximum, matches the
    // current list.
    layoutCells();
    QScrollBar* bar = scroll_->horizontalScrollBar();
    // Example: ten items 100 wide in a 375-wide viewport give content 1000 and a maximum of 625.
    const int target = bar->maximum();
    if (!animated) {
        bar->setValue(target);
        return;
    }
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(kScrollAnimationMs);
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

BottomViewCell* BottomCollectView::cellForItem(int index) const
{
    // Out-of-range indices, negatives included, give null.
    return index >= 0 && index < cells_.size() ? cells_[index] : nullptr;
}

bool BottomCollectView::isShowingEmptyMessage() const
{
    return !emptyMessage_->isHidden();
}

void BottomCollectView::layoutSubviews()
{
    scroll_->setGeometry(QRect(QPoint(0, 0), frame().size().toSize()));
    emptyMessage_->setFrame(bounds());
    layoutCells();
}

void BottomCollectView::layoutCells()
{
    const QSizeF item = itemSize();
    for (int i = 0; i < cells_.size(); ++i)
        cells_[i]->setFrame(QRectF(QPointF(i * item.width(), 0), item));
    // The content is as wide as all cells together, rounded up to whole pixels: 3 cells 100.5 wide
    // give 302.
    content_->resize(int(std::ceil(cells_.size() * item.width())), int(std::ceil(item.height())));
}

} // namespace app
