/*
 * Implements a button whose title, title colour, image and background image are kept per state.
 * Each is resolved through state(), falling back to the Normal entry. layoutContent computes both
 * content rectangles for painting and for the frame queries, and sizeThatFits adds the same pieces
 * together. Mouse events drive highlighted_ and fire TouchDown and TouchUpInside through
 * sendActionsForControlEvents. Target–action entries live in entries_, and each target's destroyed
 * signal is connected to dropTarget so its entries vanish with it.
 */
#include "platform/ui/Button.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace plat {

namespace {
// Returns the state's entry when it exists and passes present, else the Normal entry, else a
// default T. With only Normal "OK" set, Highlighted yields "OK". A null title set for Highlighted
// also falls back, but an empty non-null one is kept and hides the title while highlighted.
template <typename Map, typename T = typename Map::mapped_type>
T lookup(const Map& map, ControlState state, bool (*present)(const T&))
{
    if (auto it = map.find(state); it != map.end() && present(it->second))
        return it->second;
    if (auto it = map.find(ControlState::Normal); it != map.end())
        return it->second;
    return T();
}

QRectF insetRect(const QRectF& r, const EdgeInsets& i)
{
    // Left and top move the edges inward by adding; right and bottom do so by subtracting.
    return r.adjusted(i.left(), i.top(), -i.right(), -i.bottom());
}
} // namespace

Button::Button(QWidget* parent)
    : View(parent)
{
    // Only Normal gets a default colour, white, and every other state falls back to it.
    titleColors_[ControlState::Normal] = QColor(255, 255, 255);
}

Button::~Button()
{
    // A target among the children is destroyed after this body: it must not reach dropTarget.
    for (const Entry& e : entries_)
        if (e.target != this)
            disconnect(e.target, &QObject::destroyed, this, &Button::dropTarget);
}

void Button::setTitle(const QString& title, ControlState state)
{
    titles_[state] = title;
    update();
}

QString Button::titleForState(ControlState state) const
{
    return lookup(
        titles_, state, +[](const QString& s) { return !s.isNull(); });
}

void Button::setTitleColor(const Color& color, ControlState state)
{
    titleColors_[state] = color;
    update();
}

Color Button::titleColorForState(ControlState state) const
{
    return lookup(
        titleColors_, state, +[](const Color& c) { return !c.isNull(); });
}

void Button::setImage(const QImage& image, ControlState state)
{
    images_[state] = image;
    update();
}

QImage Button::imageForState(ControlState state) const
{
    return lookup(
        images_, state, +[](const QImage& i) { return !i.isNull(); });
}

void Button::setBackgroundImage(const QImage& image, ControlState state)
{
    backgroundImages_[state] = image;
    update();
}

QImage Button::backgroundImageForState(ControlState state) const
{
    return lookup(
        backgroundImages_, state, +[](const QImage& i) { return !i.isNull(); });
}

void Button::setTitleFont(const Font& font)
{
    titleFont_ = font;
    update();
}

ControlState Button::state() const
{
    // Priority is disabled, then highlighted, then selected: a selected button being pressed shows
    // Highlighted.
    if (!isEnabled())
        return ControlState::Disabled;
    if (highlighted_)
        return ControlState::Highlighted;
    if (selected_)
        return ControlState::Selected;
    return ControlState::Normal;
}

void Button::setContentEdgeInsets(const EdgeInsets& insets)
{
    contentInsets_ = insets;
    update();
}

void Button::setTitleEdgeInsets(const EdgeInsets& insets)
{
    titleInsets_ = insets;
    update();
}

void Button::setImageEdgeInsets(const EdgeInsets& insets)
{
    imageInsets_ = insets;
    update();
}

QSizeF Button::imageSize() const
{
    const QImage image = currentImage();
    if (image.isNull())
        return {0, 0};
    return QSizeF(image.size()) / image.devicePixelRatio();
}

QSizeF Button::titleIntrinsicContentSize() const
{
    const QString title = currentTitle();
    if (title.isEmpty())
        return {0, 0};
    QFontMetricsF fm(titleFont_.toQFont());
    return {std::ceil(fm.horizontalAdvance(title)), std::ceil(fm.height())};
}

void Button::layoutContent(QRectF* imageRect, QRectF* titleRect) const
{
    // Image and title side by side, centred as a group in the content rectangle; each insets
    // moves its element by half the difference of its opposite insets.
    const QRectF content = insetRect(QRectF(rect()), contentInsets_);
    const QSizeF is = imageSize();
    QSizeF ts = titleIntrinsicContentSize();
    // The title is narrowed to the room the image leaves, never below 0: with content 100 and
    // image 30, a 90-wide title becomes 70.
    ts.setWidth(std::min(ts.width(), std::max(0.0, content.width() - is.width())));
    const qreal total = is.width() + ts.width();
    // Centres the image-plus-title group; a group wider than the content starts left of it.
    const qreal x0 = content.left() + (content.width() - total) / 2;
    // Half the difference of opposite insets: left 10 and right 0 move the element 5 to the right.
    const auto shift = [](const EdgeInsets& i) { return QPointF((i.left() - i.right()) / 2, (i.top() - i.bottom()) / 2); };
    if (imageRect)
        *imageRect =
            QRectF(QPointF(x0, content.top() + (content.height() - is.height()) / 2), is).translated(shift(imageInsets_));
    if (titleRect)
        *titleRect = QRectF(QPointF(x0 + is.width(), content.top() + (content.height() - ts.height()) / 2), ts)
                         .translated(shift(titleInsets_));
}

QRectF Button::imageViewFrame() const
{
    QRectF r;
    layoutContent(&r, nullptr);
    return r;
}

QRectF Button::titleLabelFrame() const
{
    QRectF r;
    layoutContent(nullptr, &r);
    return r;
}

void Button::setSelected(bool selected)
{
    selected_ = selected;
    update();
}

void Button::addTarget(QObject* target, const QByteArray& action, Action callback, ControlEvent event)
{
    if (!target) {
        qWarning("Button: a target-action pair needs its target");
        return;
    }
    // The button itself needs no watching: its entries go with it.
    if (target != this)
        connect(target, &QObject::destroyed, this, &Button::dropTarget, Qt::UniqueConnection);
    for (Entry& e : entries_) {
        if (e.target == target && e.action == action && e.event == event) {
            // Replacing in place keeps the entry's position in the call order.
            e.callback = {target, std::move(callback)};
            return;
        }
    }
    entries_.push_back({target, action, event, {target, std::move(callback)}});
}

void Button::removeTarget(const QObject* target, const QByteArray& action, ControlEvent event)
{
    std::erase_if(entries_, [&](const Entry& e) { return e.target == target && e.action == action && e.event == event; });
    // The destroyed connection is dropped only when no entry for that target remains.
    if (std::none_of(entries_.begin(), entries_.end(), [target](const Entry& e) { return e.target == target; }))
        disconnect(target, &QObject::destroyed, this, &Button::dropTarget);
}

void Button::dropTarget(QObject* target)
{
    // Reached from the target's destroyed signal, and removes every entry of that target.
    std::erase_if(entries_, [target](const Entry& e) { return e.target == target; });
}

int Button::targetActionCount(ControlEvent event) const
{
    return int(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.event == event; }));
}

void Button::sendActionsForControlEvents(ControlEvent event)
{
    // A callback may release the button (a card closing itself): work on a copy, stop if gone.
    const std::vector<Entry> entries = entries_;
    QPointer<Button> self(this);
    for (const Entry& e : entries) {
        // Checked before each callback, since any earlier one may have destroyed the button.
        if (!self)
            return;
        if (e.event == event)
            e.callback(this);
    }
}

QSizeF Button::sizeThatFits(const QSizeF&) const
{
    const QSizeF is = imageSize();
    const QSizeF ts = titleIntrinsicContentSize();
    // Image and title sit side by side, so widths add and the height is the larger one; image
    // 20×20, title 50×18 and content insets of 8 give 86×36.
    QSizeF s(is.width() + ts.width(), std::max(is.height(), ts.height()));
    const QImage bg = backgroundImageForState(state());
    // Only the current state's background can enlarge the size, and never shrink it.
    if (!bg.isNull())
        s = s.expandedTo(QSizeF(bg.size()) / bg.devicePixelRatio());
    return {s.width() + contentInsets_.left() + contentInsets_.right(),
            s.height() + contentInsets_.top() + contentInsets_.bottom()};
}

void Button::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintBackground(painter);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage bg = backgroundImageForState(state());
    // The background is stretched over the whole button, ignoring insets.
    if (!bg.isNull())
        painter.drawImage(QRectF(rect()), bg);
    QRectF imageRect, titleRect;
    layoutContent(&imageRect, &titleRect);
    const QImage image = currentImage();
    if (!image.isNull())
        painter.drawImage(imageRect, image);
    const QString title = currentTitle();
    if (!title.isEmpty()) {
        const QFont f = titleFont_.toQFont();
        painter.setFont(f);
        QColor c = titleColorForState(state()).resolved();
        // Dimming to half applies only when no Highlighted colour entry exists at all.
        if (highlighted_ && titleColors_.find(ControlState::Highlighted) == titleColors_.end())
            c.setAlphaF(c.alphaF() * 0.5);
        painter.setPen(c);
        // Long titles lose their middle; the half-point allowance matches the ceil in
        // titleIntrinsicContentSize.
        const QString shown = QFontMetricsF(f).elidedText(title, Qt::ElideMiddle, titleRect.width() + 0.5);
        painter.drawText(titleRect, Qt::AlignCenter | Qt::TextSingleLine, shown);
    }
}

void Button::mousePressEvent(QMouseEvent* event)
{
    // Ignored presses pass on to the parent and set no highlight.
    if (!isEnabled() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    highlighted_ = true;
    update();
    // The highlight is set first, so TouchDown callbacks see isHighlighted true.
    sendActionsForControlEvents(ControlEvent::TouchDown);
}

void Button::mouseMoveEvent(QMouseEvent* event)
{
    const bool inside = rect().contains(event->position().toPoint());
    // Dragging out removes the highlight and dragging back in restores it, which decides whether
    // the release counts.
    if (inside != highlighted_ && isEnabled() && (event->buttons() & Qt::LeftButton)) {
        highlighted_ = inside;
        update();
    }
}

void Button::mouseReleaseEvent(QMouseEvent* event)
{
    if (!isEnabled() || event->button() != Qt::LeftButton)
        return;
    const bool wasHighlighted = highlighted_;
    highlighted_ = false;
    update();
    // TouchUpInside fires only when the button was still highlighted at release and the release
    // point is inside.
    if (wasHighlighted && rect().contains(event->position().toPoint()))
        sendActionsForControlEvents(ControlEvent::TouchUpInside);
}

void Button::changeEvent(QEvent* event)
{
    // A press that the disabling cut short leaves no highlight behind.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        highlighted_ = false;
    // The base class still handles the event after the highlight is reset.
    View::changeEvent(event);
}

} // namespace plat
