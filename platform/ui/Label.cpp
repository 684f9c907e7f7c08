/*
 * Draws a read-only text and measures it for layout. Each setter stores its property and schedules
 * a repaint. The anonymous measure helper serves both size queries and multi-line painting, so the
 * reported size and the drawn text use the same wrapping. One line is measured at its full
 * unwrapped advance and drawn elided at the right. More lines are word-wrapped, capped at
 * numberOfLines times the line spacing, and drawn vertically centred in the view.
 */
#include "platform/ui/Label.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace plat {

namespace {
// Lays the text out in lines no wider than width; returns the lines' height-sum and widest line.
QSizeF measure(const QString& text, const QFont& font, qreal width, int maxLines)
{
    QFontMetricsF fm(font);
    if (text.isEmpty())
        return {0, 0};
    // A single line ignores width and returns the full advance, which may be wider than width;
    // painting elides it instead.
    if (maxLines == 1)
        return {std::ceil(fm.horizontalAdvance(text)), std::ceil(fm.height())};
    // The 1e6 height leaves the height open, so only width decides where the lines wrap.
    const QRectF r = fm.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap | Qt::AlignLeft, text);
    qreal h = r.height();
    // maxLines 0 leaves the wrapped height uncapped. Example: five wrapped lines, maxLines 2 and
    // line spacing 20 give h = min(r.height(), 40).
    if (maxLines > 1)
        h = std::min(h, maxLines * fm.lineSpacing());
    // Rounded up so that a frame set from this size is never a fraction narrower or shorter than
    // the text.
    return {std::ceil(r.width()), std::ceil(h)};
}
} // namespace

Label::Label(QWidget* parent)
    : View(parent)
{
    // The label takes no mouse events, so they fall through to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setUserInteractionEnabled(false);
}

void Label::setText(const QString& text)
{
    text_ = text;
    update();
}

void Label::setTextFont(const Font& font)
{
    font_ = font;
    update();
}

void Label::setTextColor(const Color& color)
{
    textColor_ = color;
    update();
}

void Label::setTextAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

void Label::setNumberOfLines(int lines)
{
    // A negative count becomes 0, which means no line limit.
    numberOfLines_ = std::max(0, lines);
    update();
}

QSizeF Label::sizeThatFits(const QSizeF& size) const
{
    // A non-positive width means no width limit.
    return measure(text_, font_.toQFont(), size.width() > 0 ? size.width() : 1e6, numberOfLines_);
}

QSizeF Label::intrinsicContentSize() const
{
    return measure(text_, font_.toQFont(), 1e6, 1);
}

void Label::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintBackground(painter);
    if (text_.isEmpty())
        return;
    const QFont qfont = font_.toQFont();
    painter.setFont(qfont);
    painter.setPen(textColor_.resolved());
    const QRectF area = rect();
    // One line is elided at the right to fit the width and centred vertically.
    if (numberOfLines_ == 1) {
        const QString shown = QFontMetricsF(qfont).elidedText(text_, Qt::ElideRight, area.width());
        painter.drawText(area, int(alignment_ | Qt::AlignVCenter | Qt::TextSingleLine), shown);
        return;
    }
    const QSizeF needed = measure(text_, qfont, area.width(), numberOfLines_);
    // A wrapped block shorter than the view is centred vertically; a taller one starts at the top
    // and is cut to the view's height.
    QRectF textRect(area.left(), area.top() + std::max(0.0, (area.height() - needed.height()) / 2), area.width(),
                    std::min(area.height(), needed.height()));
    painter.setClipRect(area);
    painter.drawText(textRect, int(alignment_ | Qt::AlignTop | Qt::TextWordWrap), text_);
}

} // namespace plat
