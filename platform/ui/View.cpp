/*
 * Gives a QWidget a view model: a fractional frame rounded to pixel geometry, alpha and scale
 * drawn through one graphics effect, a background with border and rounded corners, and deferred
 * layout. frame_, alpha_ and scale_ hold the values last set, while shownFrame_, shownAlpha_ and
 * shownScale_ hold what is on screen. When recordAnimatedChange() takes a change, only the set
 * value moves; otherwise any running animation of that property is cancelled and the change shows
 * at once. A change of size calls layoutSubviews().
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QGraphicsEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

#include "platform/core/Release.h"
#include "platform/ui/Window.h"

namespace plat {

namespace {

// Below this alpha a view is not drawn and takes no touches.
constexpr qreal kInvisibleAlpha = 0.01;

// Draws the view (with its subviews) at an opacity and scaled about its centre. A widget takes
// one effect, so both are done here; with neither, the view has no effect at all.
class ViewEffect : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    void set(qreal opacity, qreal scale)
    {
        // The bounding rect is recomputed only when the old or new scale is above 1, since only
        // then does the drawn area reach past the widget.
        const bool grows = scale > 1 || scale_ > 1;
        opacity_ = opacity;
        scale_ = scale;
        if (grows)
            updateBoundingRect();
        update();
    }

    QRectF boundingRectFor(const QRectF& rect) const override
    {
        // A shrunk view fits inside the widget rect; a 100×40 rect at scale 1.5 becomes 150×60
        // about the same centre.
        if (scale_ <= 1)
            return rect;
        QRectF r(QPointF(), rect.size() * scale_);
        r.moveCenter(rect.center());
        return r;
    }

protected:
    void draw(QPainter* painter) override
    {
        // A near-zero opacity or a zero scale draws nothing.
        if (opacity_ < kInvisibleAlpha || scale_ <= 0)
            return;
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (pixmap.isNull())
            return;
        painter->save();
        painter->setOpacity(painter->opacity() * opacity_);
        if (scale_ != 1) {
            // Scaling about the centre of the source keeps the view centred as it grows or
            // shrinks.
            const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->translate(centre);
            painter->scale(scale_, scale_);
            painter->translate(-centre);
        }
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    qreal opacity_ = 1;
    qreal scale_ = 1;
};

} // namespace

QRect roundedRect(const QRectF& r)
{
    // A side thinner than a pixel lies in the pixel its middle falls in (a rule along a bottom edge
    // stays inside).
    const int left = r.width() > 0 && r.width() < 1 ? int(std::floor(r.center().x())) : qRound(r.left());
    const int top = r.height() > 0 && r.height() < 1 ? int(std::floor(r.center().y())) : qRound(r.top());
    // A view thinner than a pixel (a hairline) still covers one.
    const int width = std::max(qRound(r.right()) - left, r.width() > 0 ? 1 : 0);
    const int height = std::max(qRound(r.bottom()) - top, r.height() > 0 ? 1 : 0);
    return {left, top, width, height};
}

View::View(QWidget* parent)
    : View(QRectF(), parent)
{
}

View::View(const QRectF& frame, QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    // A view made inside an animation block starts at its frame; only later changes animate.
    frame_ = frame;
    showFrame(frame);
}

View::~View()
{
    cancelAllAnimations();
}

void View::setFrame(const QRectF& frame)
{
    const bool sizeChanged = frame.size() != frame_.size();
    if (!recordAnimatedChange(AnimatedProperty::Frame)) {
        cancelAnimation(AnimatedProperty::Frame);
        showFrame(frame);
    }
    frame_ = frame;
    // layoutSubviews runs with the new set frame even while the shown frame is still being
    // animated.
    if (sizeChanged)
        layoutSubviews();
}

void View::showFrame(const QRectF& frame)
{
    shownFrame_ = frame;
    const QRect r = roundedRect(frame);
    // Geometry is touched only when the rounded rectangle changes, so a move within one pixel does
    // not reach the widget.
    if (r != geometry()) {
        const bool resized = r.size() != size();
        setGeometry(r);
        if (resized && clipsToBounds_)
            updateCornerMask();
    }
}

void View::setCenter(const QPointF& c)
{
    QRectF f = frame_;
    f.moveCenter(c);
    setFrame(f);
}

void View::setBackgroundColor(const Color& color)
{
    backgroundColor_ = color;
    update();
}

void View::setAlpha(qreal alpha)
{
    const qreal value = std::clamp(alpha, 0.0, 1.0);
    if (!recordAnimatedChange(AnimatedProperty::Alpha)) {
        cancelAnimation(AnimatedProperty::Alpha);
        showAlpha(value);
    }
    alpha_ = value;
    // Mouse transparency follows the set alpha, not the shown one, so a view fading out stops
    // taking touches at once.
    updateMouseTransparency();
}

void View::showAlpha(qreal alpha)
{
    shownAlpha_ = alpha;
    applyEffect();
}

void View::setScale(qreal scale)
{
    const qreal value = std::max(0.0, scale);
    if (!recordAnimatedChange(AnimatedProperty::Scale)) {
        cancelAnimation(AnimatedProperty::Scale);
        showScale(value);
    }
    scale_ = value;
}

void View::showScale(qreal scale)
{
    shownScale_ = scale;
    applyEffect();
}

void View::applyEffect()
{
    // At full opacity and scale 1 the effect is removed, and the view paints without going through
    // a source pixmap.
    if (shownAlpha_ >= 1.0 && shownScale_ == 1.0) {
        if (graphicsEffect())
            setGraphicsEffect(nullptr);
        return;
    }
    // An existing ViewEffect is reused; any other kind of effect on the widget is replaced by a
    // new one.
    auto* effect = dynamic_cast<ViewEffect*>(graphicsEffect());
    if (!effect) {
        effect = new ViewEffect(this);
        setGraphicsEffect(effect);
    }
    effect->set(shownAlpha_, shownScale_);
}

void View::setUserInteractionEnabled(bool enabled)
{
    userInteraction_ = enabled;
    updateMouseTransparency();
}

void View::updateMouseTransparency()
{
    // As on the platform: a view that is (about to be) invisible takes no touches, and they go
    // to what lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents, !userInteraction_ || alpha_ < kInvisibleAlpha);
}

void View::setCornerRadius(qreal r)
{
    cornerRadius_ = r;
    updateCornerMask();
    update();
}

void View::setClipsToBounds(bool clips)
{
    clipsToBounds_ = clips;
    updateCornerMask();
}

void View::updateCornerMask()
{
    // Without clipping, a radius or an area the mask is cleared, and rounded corners are then only
    // what paintBackground draws.
    if (!clipsToBounds_ || cornerRadius_ <= 0 || size().isEmpty()) {
        if (!mask().isEmpty())
            clearMask();
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void View::setBorder(qreal width, const Color& color)
{
    borderWidth_ = width;
    borderColor_ = color;
    update();
}

void View::addSubview(QWidget* view)
{
    if (!view)
        return;
    const QRect g = view->geometry();
    // A child hidden explicitly stays hidden after the move; any other child is shown.
    const bool wasHidden = view->isHidden() && view->testAttribute(Qt::WA_WState_ExplicitShowHide);
    view->setParent(this);
    view->setGeometry(g);
    view->raise();
    if (!wasHidden)
        view->show();
}

void View::insertSubviewAtIndex(QWidget* view, int index)
{
    addSubview(view);
    const QList<QWidget*> siblings = subviews();
    // Stacking under the sibling at index gives the view that index; an index out of range leaves
    // it on top.
    if (index >= 0 && index < siblings.size() && siblings.at(index) != view)
        view->stackUnder(siblings.at(index));
}

void View::bringSubviewToFront(QWidget* view)
{
    if (view && view->parentWidget() == this)
        view->raise();
}

View* View::superview() const
{
    return qobject_cast<View*>(parentWidget());
}

QList<QWidget*> View::subviews() const
{
    // Children in back-to-front order, as drawn.
    QList<QWidget*> result;
    // Children that are windows of their own are left out.
    for (QObject* child : children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
            result.append(w);
    return result;
}

void View::removeFromSuperview()
{
    hide();
    setParent(nullptr);
    // The view is hidden and unparented first, so it leaves the screen at once even though its
    // release is deferred.
    release(this, Release::Later);
}

QSizeF View::sizeThatFits(const QSizeF&) const
{
    // The base size that fits is the current size, so sizeToFit changes nothing unless a subclass
    // overrides sizeThatFits.
    return frame_.size();
}

void View::sizeToFit()
{
    const QSizeF s = sizeThatFits(QSizeF(1e6, 1e6));
    setFrame(QRectF(frame_.topLeft(), s));
}

void View::setNeedsLayout()
{
    // Any number of calls before the next turn of the event loop lead to one layout.
    if (layoutPending_)
        return;
    layoutPending_ = true;
    QTimer::singleShot(0, this, [this] { layoutIfNeeded(); });
}

void View::layoutIfNeeded()
{
    if (!layoutPending_)
        return;
    // The flag is cleared before layoutSubviews, so a setNeedsLayout made during the layout
    // schedules another pass.
    layoutPending_ = false;
    layoutSubviews();
}

void View::setAssociatedObject(const std::string& key, std::any value)
{
    associated_[key] = std::move(value);
}

const std::any* View::associatedObject(const std::string& key) const
{
    const auto it = associated_.find(key);
    // Null when no value is stored under the key.
    return it == associated_.end() ? nullptr : &it->second;
}

EdgeInsets View::safeAreaInsets() const
{
    auto* window = qobject_cast<Window*>(this->window());
    return window ? window->windowSafeAreaInsets() : EdgeInsets();
}

void View::paintBackground(QPainter& painter) const
{
    const QColor fill = backgroundColor_.resolved();
    const bool border = borderWidth_ > 0 && !borderColor_.isNull();
    // Nothing is drawn when the fill is fully transparent and there is no border.
    if (fill.alpha() == 0 && !border)
        return;
    painter.setRenderHint(QPainter::Antialiasing, cornerRadius_ > 0);
    // The rectangle is inset by half the border width so the whole stroke lies inside the widget.
    const QRectF r = QRectF(rect()).adjusted(borderWidth_ / 2, borderWidth_ / 2, -borderWidth_ / 2, -borderWidth_ / 2);
    painter.setPen(border ? QPen(borderColor_.resolved(), borderWidth_) : QPen(Qt::NoPen));
    painter.setBrush(fill);
    if (cornerRadius_ > 0)
        painter.drawRoundedRect(r, cornerRadius_, cornerRadius_);
    else
        painter.drawRect(r);
}

void View::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintBackground(painter);
}

void View::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateCornerMask();
    // A resize that did not come through setFrame (a top-level window resized by the system).
    if (roundedRect(shownFrame_).size() != size()) {
        cancelAnimation(AnimatedProperty::Frame);
        // The outside size becomes the set frame, which keeps its position, and any frame
        // animation is dropped.
        frame_.setSize(size());
        shownFrame_ = frame_;
        layoutSubviews();
    }
}

} // namespace plat
