/*
 * Draws one navigation-bar item as a view: a back chevron with an optional title, the item's image
 * tinted as a mask, or the item's title. Everything is drawn in the bar's tint colour, dimmed when
 * disabled or pressed. contentSize and preferredWidth size the view from that content plus
 * padding, never below a fingertip. Mouse press, move and release track a pressed state, and the
 * item's trigger runs on a release inside the view. Every method checks item_ for null before use.
 */
#include "platform/ui/detail/BarItemView.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "platform/core/Bundle.h"
#include "platform/ui/Font.h"
#include "platform/ui/NavigationBar.h"

namespace plat {

namespace {

constexpr qreal kItemPadding = 8; // inside an item view, between its edge and its content
constexpr qreal kMinItemWidth = 44; // an item is never narrower than a fingertip
constexpr QSizeF kChevronSize{12.5, 21};
constexpr qreal kChevronGap = 6; // between the back chevron and its title

Font itemFont(BarButtonItem::Style style)
{
    // Done items use the bold system font, all others the regular one, both at 17.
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
    // SourceIn keeps the fill colour only where the image has alpha, so the result is the image's
    // shape in one colour.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    p.end();
    // The original ratio is restored so the tinted image is drawn at the same logical size as the
    // source.
    out.setDevicePixelRatio(image.devicePixelRatio());
    return out;
}

// The stroke runs from top right to the left middle and on to bottom right. The 1.5 inset is half
// the pen width of 3, so the round caps stay inside the box.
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

} // namespace

BarItemView::BarItemView(BarButtonItem* item, bool back, QWidget* parent)
    : View(parent)
    , item_(item)
    , back_(back)
    , image_(item->imageName().isEmpty() ? QImage() : Bundle::imageNamed(item->imageName()))
{
}

// A back item is the chevron plus the gap and title when there is one; its height is always the
// chevron's 21. For example, a 40-wide title gives 12.5 + 6 + 40 = 58.5. An image counts at
// logical size: a 44×44-pixel image at ratio 2 gives 22×22.
QSizeF BarItemView::contentSize() const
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

qreal BarItemView::preferredWidth() const
{
    // Padding goes on both sides: content 58.5 gives 74.5, while content 20 gives 36 and is raised
    // to 44.
    return std::max(kMinItemWidth, contentSize().width() + 2 * kItemPadding);
}

void BarItemView::paintEvent(QPaintEvent*)
{
    if (!item_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QColor color = NavigationBar::appearance().tintColor.resolved();
    // Disabled takes precedence over pressed, so a pressed item in a disabled bar uses the 0.35
    // factor.
    if (!item_->isEnabled() || !isEnabled()) // the item's own state, or a disabled bar
        color.setAlphaF(color.alphaF() * 0.35);
    else if (pressed_)
        color.setAlphaF(color.alphaF() * 0.3);
    const QSizeF cs = contentSize();
    // Right alignment puts the content against the right padding, otherwise against the left.
    const qreal x = alignRight_ ? width() - kItemPadding - cs.width() : kItemPadding;
    const QRectF content(QPointF(x, (height() - cs.height()) / 2), cs);
    if (back_) {
        drawChevron(p, QRectF(content.topLeft(), kChevronSize), color);
        // The title gets the full height and whatever content width the chevron and gap leave;
        // drawText centres it vertically.
        const QRectF text(content.left() + kChevronSize.width() + kChevronGap, 0,
                          content.width() - kChevronSize.width() - kChevronGap, height());
        drawText(p, text, color);
    } else if (!image_.isNull()) {
        p.drawImage(content, tinted(image_, color));
    } else {
        drawText(p, QRectF(content.left(), 0, content.width(), height()), color);
    }
}

void BarItemView::mousePressEvent(QMouseEvent* event)
{
    // Ignored presses pass on to the parent and leave pressed_ unset.
    if (!item_ || !item_->isEnabled() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressed_ = true;
    update();
}

void BarItemView::mouseMoveEvent(QMouseEvent* event)
{
    const bool inside = rect().contains(event->position().toPoint());
    // Only with the left button held, and only on a change: dragging out clears pressed_, and
    // dragging back in sets it again.
    if (pressed_ != inside && (event->buttons() & Qt::LeftButton)) {
        pressed_ = inside;
        update();
    }
}

void BarItemView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A tap needs the press still active and the release inside.
    const bool tapped = pressed_ && rect().contains(event->position().toPoint());
    pressed_ = false;
    update();
    // The action may replace the items; this view is then released later, never now.
    if (tapped && item_)
        item_->trigger();
}

QSizeF BarItemView::textSize() const
{
    if (!item_ || item_->title().isEmpty())
        return {0, 0};
    QFontMetricsF fm(itemFont(item_->style()).toQFont());
    // Rounding up keeps the measured width at least the text's advance, so layout never crops the
    // title.
    return {std::ceil(fm.horizontalAdvance(item_->title())), std::ceil(fm.height())};
}

void BarItemView::drawText(QPainter& p, const QRectF& area, const QColor& color) const
{
    if (!item_ || item_->title().isEmpty())
        return;
    const QFont f = itemFont(item_->style()).toQFont();
    p.setFont(f);
    p.setPen(color);
    // The half-point allowance keeps a title measured at exactly the area width from being elided
    // by rounding.
    const QString shown = QFontMetricsF(f).elidedText(item_->title(), Qt::ElideRight, area.width() + 0.5);
    p.drawText(area, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), shown);
}

} // namespace plat
