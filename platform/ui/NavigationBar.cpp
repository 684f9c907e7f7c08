#include "platform/ui/NavigationBar.h"

#include <cmath>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "platform/core/Bundle.h"
#include "platform/core/Release.h"
#include "platform/ui/ScreenProfile.h"

namespace plat {

namespace {

constexpr qreal kSideMargin = 8;    // from a side of the bar to the first item view
constexpr qreal kItemPadding = 8;   // inside an item view, between its edge and its content
constexpr qreal kMinItemWidth = 44; // an item is never narrower than a fingertip
constexpr qreal kCustomMargin = 16; // custom views line up with the content of the other items
constexpr QSizeF kChevronSize{12.5, 21};
constexpr qreal kChevronGap = 6; // between the back chevron and its title
constexpr qreal kTitleGap = 4;   // between the title and the items beside it

Font itemFont(BarButtonItem::Style style)
{
    return style == BarButtonItem::Style::Done ? Font::boldSystemFontOfSize(17) : Font::systemFontOfSize(17);
}

// The image drawn as a mask in one colour, the way bar items show their images.
QImage tinted(const QImage& image, const QColor& color)
{
    // Pixel for pixel: both images keep the scale of 1 until the mask is done.
    QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    source.setDevicePixelRatio(1.0);
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(QPoint(0, 0), source);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    p.end();
    out.setDevicePixelRatio(image.devicePixelRatio());
    return out;
}

void drawChevron(QPainter& p, const QRectF& box, const QColor& color)
{
    QPainterPath path;
    path.moveTo(box.right() - 1.5, box.top() + 1.5);
    path.lineTo(box.left() + 1.5, box.center().y());
    path.lineTo(box.right() - 1.5, box.bottom() - 1.5);
    p.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// Shows one bar button item (or the default back item) and triggers it on a tap.
class BarItemView : public View {
public:
    BarItemView(BarButtonItem* item, bool back, QWidget* parent)
        : View(parent)
        , item_(item)
        , back_(back)
        , image_(item->imageName().isEmpty() ? QImage() : Bundle::imageNamed(item->imageName()))
    {
    }

    void setAlignRight(bool right) { alignRight_ = right; }

    QSizeF contentSize() const
    {
        if (!item_)
            return {0, 0};
        const QSizeF text = textSize();
        if (back_)
            return {kChevronSize.width() + (text.width() > 0 ? kChevronGap + text.width() : 0), kChevronSize.height()};
        if (!image_.isNull())
            return QSizeF(image_.size()) / image_.devicePixelRatio();
        return text;
    }

    qreal preferredWidth() const { return std::max(kMinItemWidth, contentSize().width() + 2 * kItemPadding); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!item_)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QColor color = NavigationBar::appearance().tintColor.resolved();
        if (!item_->isEnabled() || !isEnabled()) // the item's own state, or a disabled bar
            color.setAlphaF(color.alphaF() * 0.35);
        else if (pressed_)
            color.setAlphaF(color.alphaF() * 0.3);
        const QSizeF cs = contentSize();
        const qreal x = alignRight_ ? width() - kItemPadding - cs.width() : kItemPadding;
        const QRectF content(QPointF(x, (height() - cs.height()) / 2), cs);
        if (back_) {
            drawChevron(p, QRectF(content.topLeft(), kChevronSize), color);
            const QRectF text(content.left() + kChevronSize.width() + kChevronGap, 0,
                              content.width() - kChevronSize.width() - kChevronGap, height());
            drawText(p, text, color);
        } else if (!image_.isNull()) {
            p.drawImage(content, tinted(image_, color));
        } else {
            drawText(p, QRectF(content.left(), 0, content.width(), height()), color);
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (!item_ || !item_->isEnabled() || event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        pressed_ = true;
        update();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        const bool inside = rect().contains(event->position().toPoint());
        if (pressed_ != inside && (event->buttons() & Qt::LeftButton)) {
            pressed_ = inside;
            update();
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        const bool tapped = pressed_ && rect().contains(event->position().toPoint());
        pressed_ = false;
        update();
        // The action may replace the items; this view is then released later, never now.
        if (tapped && item_)
            item_->trigger();
    }

private:
    QSizeF textSize() const
    {
        if (!item_ || item_->title().isEmpty())
            return {0, 0};
        QFontMetricsF fm(itemFont(item_->style()).toQFont());
        return {std::ceil(fm.horizontalAdvance(item_->title())), std::ceil(fm.height())};
    }

    void drawText(QPainter& p, const QRectF& area, const QColor& color) const
    {
        if (!item_ || item_->title().isEmpty())
            return;
        const QFont f = itemFont(item_->style()).toQFont();
        p.setFont(f);
        p.setPen(color);
        const QString shown = QFontMetricsF(f).elidedText(item_->title(), Qt::ElideRight, area.width() + 0.5);
        p.drawText(area, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), shown);
    }

    QPointer<BarButtonItem> item_;
    bool back_;
    QImage image_;
    bool alignRight_ = false;
    bool pressed_ = false;
};

QSizeF widgetSize(QWidget* w)
{
    if (auto* v = qobject_cast<View*>(w))
        return v->frame().size();
    return w->size();
}

void place(QWidget* w, const QRectF& r)
{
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
    if (appearance().translucent && fill.alpha() == 255)
        fill.setAlphaF(0.94f);
    return fill;
}

void NavigationBar::setItems(NavigationItem* topItem, NavigationItem* backItem)
{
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
    views.append(titleView_.data());
    for (const auto& v : views) {
        if (!v)
            continue;
        v->hide();
        if (dynamic_cast<BarItemView*>(v.data())) {
            // Possibly the view whose tap is being handled right now.
            release(v, Release::Later);
        } else if (v->parentWidget() == this) {
            // A custom view or title view goes back to its item, which keeps it.
            v->setParent(nullptr);
        }
    }
    rightViews_.clear();
    leftView_ = nullptr;
    titleView_ = nullptr;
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
        if (!defaultBack_ || defaultBack_->title() != backTitle) {
            release(defaultBack_, Release::Later); // possibly the item whose tap is being handled
            defaultBack_ = new BarButtonItem(backTitle, this, [this] { emit backItemTapped(); }, this);
        }
        left = defaultBack_;
    }
    shownLeft_ = left;
    if (left)
        leftView_ = makeItemView(left, left == defaultBack_);
    if (top) {
        for (BarButtonItem* item : top->rightBarButtonItems()) {
            QWidget* v = makeItemView(item, false);
            if (auto* itemView = dynamic_cast<BarItemView*>(v))
                itemView->setAlignRight(true);
            rightViews_.append(v);
        }
        if (View* tv = top->titleView()) {
            addSubview(tv);
            tv->show();
            titleView_ = tv;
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
            const qreal x = showsBackItem() ? 0 : kSideMargin;
            r = QRectF(x, 0, itemView->preferredWidth(), h);
        } else {
            const QSizeF s = widgetSize(v);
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
    if (titleView_) {
        QSizeF s = widgetSize(titleView_);
        s.setWidth(std::min(s.width(), 2 * halfRoom));
        place(titleView_, QRectF(QPointF((w - s.width()) / 2, (h - s.height()) / 2), s));
        titleFrame_ = QRectF();
        return;
    }
    const QString text = title();
    if (text.isEmpty()) {
        titleFrame_ = QRectF();
        return;
    }
    QFontMetricsF fm(appearance().titleFont.toQFont());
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
    if (titleView_)
        return;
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
