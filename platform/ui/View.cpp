#include "platform/ui/View.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace plat {

QRect roundedRect(const QRectF& r)
{
    const int left = qRound(r.left());
    const int top = qRound(r.top());
    return {left, top, qRound(r.right()) - left, qRound(r.bottom()) - top};
}

View::View(QWidget* parent)
    : View(QRectF(), parent)
{
}

View::View(const QRectF& frame, QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFrame(frame);
}

View::~View() = default;

void View::setFrame(const QRectF& frame)
{
    const bool sizeChanged = frame.size() != frame_.size();
    frame_ = frame;
    const QRect r = roundedRect(frame);
    if (r != geometry())
        setGeometry(r);
    if (sizeChanged)
        layoutSubviews();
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
    alpha_ = std::clamp(alpha, 0.0, 1.0);
    if (alpha_ >= 1.0) {
        setGraphicsEffect(nullptr);
    } else {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(alpha_);
    }
}

void View::setUserInteractionEnabled(bool enabled)
{
    userInteraction_ = enabled;
    setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

void View::setCornerRadius(qreal r)
{
    cornerRadius_ = r;
    update();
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
    for (QObject* child : children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
            result.append(w);
    return result;
}

void View::removeFromSuperview()
{
    hide();
    setParent(nullptr);
    deleteLater();
}

QSizeF View::sizeThatFits(const QSizeF&) const
{
    return frame_.size();
}

void View::sizeToFit()
{
    const QSizeF s = sizeThatFits(QSizeF(1e6, 1e6));
    setFrame(QRectF(frame_.topLeft(), s));
}

void View::setNeedsLayout()
{
    if (layoutPending_)
        return;
    layoutPending_ = true;
    QTimer::singleShot(0, this, [this] { layoutIfNeeded(); });
}

void View::layoutIfNeeded()
{
    if (!layoutPending_)
        return;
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
    if (fill.alpha() == 0 && !border)
        return;
    painter.setRenderHint(QPainter::Antialiasing, cornerRadius_ > 0);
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
    // A resize that did not come through setFrame (a top-level window resized by the system).
    if (roundedRect(frame_).size() != size()) {
        frame_.setSize(size());
        layoutSubviews();
    }
}

} // namespace plat
