/*
 * Lays out and draws a navigation bar from its top and back items. setItems follows both items'
 * changed signals, and each change runs reload. reload drops the current item widgets and picks
 * the left item: the top item's own, or else a default back item titled from the item below. It
 * then makes a widget for each item and lays them out. layoutSubviews places the left widget from
 * the left edge and the right widgets from the right edge inwards, and fits the centred title into
 * the room between them. paintEvent fills the background and hairline, lays out again and draws
 * the title elided.
 */
#include "platform/ui/NavigationBar.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "platform/core/Release.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/detail/BarItemView.h"

namespace plat {

namespace {

constexpr qreal kSideMargin = 8; // from a side of the bar to the first item view
constexpr qreal kCustomMargin = 16; // custom views line up with the content of the other items
constexpr qreal kTitleGap = 4; // between the title and the items beside it

QSizeF widgetSize(QWidget* w)
{
    // Views report their fractional frame; other widgets report their integer size.
    if (auto* v = qobject_cast<View*>(w))
        return v->frame().size();
    return w->size();
}

void place(QWidget* w, const QRectF& r)
{
    // Views take the fractional rect as it is; other widgets get their geometry through
    // roundedRect.
    if (auto* v = qobject_cast<View*>(w))
        v->setFrame(r);
    else
        w->setGeometry(roundedRect(r));
}

} // namespace

NavigationBar::NavigationBar(QWidget* parent)
    : View(QRectF(0, 0, ScreenProfile::current().size.width(), kHeight), parent)
{
}

NavigationBar::~NavigationBar()
{
    // Custom views belong to their items, which outlive a bar only when the bar goes first.
    releaseItemViews();
}

NavigationBarAppearance& NavigationBar::appearance()
{
    static NavigationBarAppearance shared;
    return shared;
}

QColor NavigationBar::backgroundFill()
{
    QColor fill = appearance().barTintColor.resolved();
    // An opaque tint on a translucent bar is drawn at 94% opacity; a tint that already has
    // transparency is kept as it is.
    if (appearance().translucent && fill.alpha() == 255)
        fill.setAlphaF(0.94f);
    return fill;
}

void NavigationBar::setItems(NavigationItem* topItem, NavigationItem* backItem)
{
    // The old connections are dropped first, so an item no longer shown cannot trigger a reload.
    disconnect(topChanged_);
    disconnect(backChanged_);
    top_ = topItem;
    back_ = backItem;
    if (topItem)
        topChanged_ = connect(topItem, &NavigationItem::changed, this, &NavigationBar::reload);
    if (backItem)
        backChanged_ = connect(backItem, &NavigationItem::changed, this, &NavigationBar::reload);
    reload();
}

QString NavigationBar::title() const
{
    return top_ ? top_->title() : QString();
}

QList<QWidget*> NavigationBar::rightItemViews() const
{
    QList<QWidget*> result;
    for (const auto& v : rightViews_)
        if (v)
            result.append(v);
    return result;
}

void NavigationBar::releaseItemViews()
{
    QList<QPointer<QWidget>> views = rightViews_;
    views.append(leftView_);
    for (const auto& v : views) {
        if (!v)
            continue;
        v->hide();
        if (dynamic_cast<BarItemView*>(v.data())) {
            // Possibly the view whose tap is being handled right now.
            release(v, Release::Later);
        } else if (v->parentWidget() == this) {
            // A custom view goes back to its item, which keeps it.
            v->setParent(nullptr);
        }
    }
    // Custom views released back to their items are forgotten here, so the bar no longer lays them
    // out.
    rightViews_.clear();
    leftView_ = nullptr;
}

QWidget* NavigationBar::makeItemView(BarButtonItem* item, bool back)
{
    if (View* custom = item->customView()) {
        addSubview(custom);
        custom->show();
        return custom;
    }
    auto* view = new BarItemView(item, back, this);
    view->show();
    return view;
}

void NavigationBar::reload()
{
    releaseItemViews();
    NavigationItem* top = top_;
    BarButtonItem* left = top ? top->leftBarButtonItem() : nullptr;
    if (!left && top && back_ && !top->hidesBackButton()) {
        const QString backTitle = back_->title();
        // The default back item is rebuilt only when the title below changes, so repeated reloads
        // keep the same item.
        if (!defaultBack_ || defaultBack_->title() != backTitle) {
            release(defaultBack_, Release::Later); // possibly the item whose tap is being handled
            defaultBack_ = new BarButtonItem(
                backTitle, this, [this] { emit backItemTapped(); }, this);
        }
        left = defaultBack_;
    }
    shownLeft_ = left;
    // The back flag is set only for the default back item.
    if (left)
        leftView_ = makeItemView(left, left == defaultBack_);
    if (top) {
        for (BarButtonItem* item : top->rightBarButtonItems()) {
            QWidget* v = makeItemView(item, false);
            // Only item views made by the bar are aligned right; custom views are placed by their
            // own size.
            if (auto* itemView = dynamic_cast<BarItemView*>(v))
                itemView->setAlignRight(true);
            rightViews_.append(v);
        }
    }
    layoutSubviews();
    update();
}

void NavigationBar::layoutSubviews()
{
    const qreal w = frame().width();
    const qreal h = frame().height();
    qreal leftEdge = 0;
    if (QWidget* v = leftView_) {
        QRectF r;
        if (auto* itemView = dynamic_cast<BarItemView*>(v)) {
            // The default back item starts flush at the left edge, while any other item view is
            // inset by kSideMargin.
            const qreal x = showsBackItem() ? 0 : kSideMargin;
            r = QRectF(x, 0, itemView->preferredWidth(), h);
        } else {
            const QSizeF s = widgetSize(v);
            // Custom views keep their own size and are centred vertically, kCustomMargin from the
            // left.
            r = QRectF(QPointF(kCustomMargin, (h - s.height()) / 2), s);
        }
        place(v, r);
        leftEdge = r.right();
    }
    qreal rightEdge = w;
    for (const auto& v : rightViews_) {
        if (!v)
            continue;
        QRectF r;
        if (auto* itemView = dynamic_cast<BarItemView*>(v.data())) {
            const qreal iw = itemView->preferredWidth();
            // Only the first right item is inset from the edge; each later one sits against the
            // previous. Example: width 375 and two 40-wide views give 327–367 for the first and
            // 287–327 for the second.
            r = QRectF(rightEdge - (rightEdge == w ? kSideMargin : 0) - iw, 0, iw, h);
        } else {
            const QSizeF s = widgetSize(v);
            r = QRectF(QPointF(rightEdge - (rightEdge == w ? kCustomMargin : 0) - s.width(), (h - s.height()) / 2), s);
        }
        place(v, r);
        rightEdge = r.left();
    }
    // The title is centred on the bar and kept clear of the items on both sides.
    const qreal halfRoom = std::max(0.0, std::min(w / 2 - leftEdge, rightEdge - w / 2) - kTitleGap);
    const QString text = title();
    if (text.isEmpty()) {
        titleFrame_ = QRectF();
        return;
    }
    QFontMetricsF fm(appearance().titleFont.toQFont());
    // The title is as wide as its text, but never wider than twice halfRoom.
    const qreal tw = std::min(std::ceil(fm.horizontalAdvance(text)), 2 * halfRoom);
    const qreal th = std::ceil(fm.height());
    titleFrame_ = QRectF((w - tw) / 2, (h - th) / 2, tw, th);
}

void NavigationBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF area = rect();
    p.fillRect(area, backgroundFill());
    // The hairline under the bar.
    const qreal hairline = ScreenProfile::current().hairline();
    p.fillRect(QRectF(0, area.height() - hairline, area.width(), hairline), QColor(0, 0, 0, 77));
    layoutSubviews(); // the appearance may have changed since the last layout
    const QString text = title();
    if (text.isEmpty() || titleFrame_.isEmpty())
        return;
    const QFont font = appearance().titleFont.toQFont();
    p.setFont(font);
    p.setPen(appearance().titleColor.resolved());
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, titleFrame_.width() + 0.5);
    p.drawText(titleFrame_, int(Qt::AlignCenter | Qt::TextSingleLine), shown);
}

} // namespace plat
