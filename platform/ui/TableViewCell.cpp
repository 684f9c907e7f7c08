/*
 * Draws a table row's background with a grey fill over it while selected, sizes the content view
 * to the cell on each layout, and lets mouse events pass through the cell to the view beneath.
 */
#include "platform/ui/TableViewCell.h"

#include <QPainter>

namespace plat {

namespace {
const QColor kSelectionColor(217, 217, 217);
}

TableViewCell::TableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : View(parent)
    , reuseIdentifier_(reuseIdentifier)
    , contentView_(new View(this))
{
    setBackgroundColor(QColor(Qt::white));
    // Touches go to the table, which judges taps and drags.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TableViewCell::setSelected(bool selected, bool)
{
    // The animated flag is not used here; the cell repaints only when the state changes.
    if (selected == selected_)
        return;
    selected_ = selected;
    update();
}

void TableViewCell::layoutSubviews()
{
    contentView_->setFrame(bounds());
}

void TableViewCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintBackground(painter);
    if (selected_)
        painter.fillRect(rect(), kSelectionColor);
}

} // namespace plat
