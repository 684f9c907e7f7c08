/*
 * Draws the chosen title with a triangle and, on a tap, builds the open list as a dimmed cover
 * parented to the window, holding one row per title. Rows and the cover reach the menu through a
 * QPointer, so a tap that lands after the menu is destroyed does nothing. A row's tap goes to
 * chooseIndex and the cover's tap to closeList. list_ tracks the cover, which is removed by
 * closeList or by the destructor.
 */
#include "platform/ui/DropDownMenu.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "platform/core/Release.h"
#include "platform/ui/Label.h"

namespace plat {

namespace {

// A row of the open list; a tap chooses its title.
class MenuRow : public View {
public:
    MenuRow(DropDownMenu* menu, int index, QWidget* parent)
        : View(parent)
        , menu_(menu)
        , index_(index)
    {
    }

protected:
    // Accepting the press makes the release come back to this row.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release outside the row, after dragging off it, chooses nothing.
        if (menu_ && rect().contains(event->position().toPoint()))
            menu_->chooseIndex(index_);
    }

private:
    QPointer<DropDownMenu> menu_;
    int index_;
};

// The dimmed cover under the rows; a tap on it closes the list.
class MenuCover : public View {
public:
    MenuCover(DropDownMenu* menu, QWidget* parent)
        : View(parent)
        , menu_(menu)
    {
        setBackgroundColor(QColor(0, 0, 0, 77));
    }

protected:
    // Accepted so that the release reaches the cover and does not fall through to the widgets
    // beneath.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        if (menu_)
            menu_->closeList();
    }

private:
    QPointer<DropDownMenu> menu_;
};

} // namespace

DropDownMenu::DropDownMenu(const QStringList& titles, QWidget* parent)
    : View(parent)
    , titles_(titles)
{
}

DropDownMenu::~DropDownMenu()
{
    // The cover belongs to the window, not to the menu, so it would outlive the menu if still
    // open; a closed list leaves a null pointer here.
    delete list_.data();
}

void DropDownMenu::setTextColor(const Color& color)
{
    textColor_ = color;
    update();
}

void DropDownMenu::setTextFont(const Font& font)
{
    font_ = font;
    update();
}

void DropDownMenu::openList()
{
    QWidget* top = window();
    // Does nothing when already open, when there is no window, or when the menu is itself the
    // window and has no room below it.
    if (list_ || !top || top == this)
        return;
    // The menu's bottom-left corner in window coordinates. The cover runs from there to the
    // window's bottom, clamped to zero height when the menu sits lower.
    const QPoint origin = mapTo(top, QPoint(0, height()));
    const qreal width = top->width();
    auto* cover = new MenuCover(this, nullptr);
    cover->setFrame(QRectF(0, origin.y(), width, std::max(0, top->height() - origin.y())));
    for (int i = 0; i < titles_.size(); ++i) {
        auto* row = new MenuRow(this, i, cover);
        // Rows stack from the cover's top, e.g. the third row (i = 2) spans y 88 to 132.
        row->setFrame(QRectF(0, i * kRowHeight, width, kRowHeight));
        row->setBackgroundColor(cellColor_);
        auto* label = new Label(row);
        label->setText(titles_.at(i));
        label->setTextFont(font_);
        label->setTextColor(i == selected_ ? Color(QColor(222, 0, 43)) : textColor_);
        label->setTextAlignment(Qt::AlignHCenter);
        label->setFrame(QRectF(0, 0, width, kRowHeight));
        auto* separator = new View(row);
        separator->setBackgroundColor(separatorColor_);
        separator->setFrame(QRectF(0, kRowHeight - 1, width, 1));
    }
    // A plain widget reparented by setParent stays hidden until shown.
    if (auto* topView = qobject_cast<View*>(top))
        topView->addSubview(cover);
    else {
        cover->setParent(top);
        cover->show();
    }
    cover->raise();
    list_ = cover;
    update();
}

void DropDownMenu::closeList()
{
    if (!list_)
        return;
    View* list = list_;
    // Cleared before hiding, so isListOpen is already false when anything reacts to the hide.
    list_.clear();
    list->hide();
    release(list, Release::Later); // a row of it may be running its tap
    update();
}

void DropDownMenu::chooseIndex(int index)
{
    if (index < 0 || index >= titles_.size())
        return;
    // Closing first means didSelectIndex listeners see the list closed and the new selection set.
    closeList();
    selected_ = index;
    update();
    emit didSelectIndex(index);
}

void DropDownMenu::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void DropDownMenu::mouseReleaseEvent(QMouseEvent* event)
{
    if (!rect().contains(event->position().toPoint()))
        return;
    if (isListOpen())
        closeList();
    else
        openList();
}

void DropDownMenu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintBackground(painter);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = textColor_.resolved();
    painter.setPen(color);
    painter.setFont(font_.toQFont());
    const QString title = currentTitle();
    const qreal textWidth = painter.fontMetrics().horizontalAdvance(title);
    constexpr qreal kArrow = 8, kGap = 5;
    // Centres the title, gap and arrow as one block: width 100 and title 40 give left = (100 - 40
    // - 5 - 8) / 2 = 23.5.
    const qreal left = (width() - textWidth - kGap - kArrow) / 2;
    painter.drawText(QRectF(left, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, title);
    // The triangle points down while closed and up while open.
    const qreal x = left + textWidth + kGap, y = height() / 2.0;
    QPainterPath arrow;
    if (isListOpen()) {
        arrow.moveTo(x, y + 2);
        arrow.lineTo(x + kArrow, y + 2);
        arrow.lineTo(x + kArrow / 2, y - 3);
    } else {
        arrow.moveTo(x, y - 2);
        arrow.lineTo(x + kArrow, y - 2);
        arrow.lineTo(x + kArrow / 2, y + 3);
    }
    arrow.closeSubpath();
    painter.fillPath(arrow, color);
}

} // namespace plat
