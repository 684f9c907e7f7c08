#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include "platform/core/Dispatch.h"
#include "platform/ui/ViewController.h"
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
        const bool grows = scale > 1 || scale_ > 1;
        opacity_ = opacity;
        scale_ = scale;
        if (grows)
            updateBoundingRect();
        update();
    }

    QRectF boundingRectFor(const QRectF& rect) const override
    {
        if (scale_ <= 1)
            return rect;
        QRectF r(QPointF(), rect.size() * scale_);
        r.moveCenter(rect.center());
        return r;
    }

protected:
    void draw(QPainter* painter) override
    {
        if (opacity_ < kInvisibleAlpha || scale_ <= 0)
            return;
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (pixmap.isNull())
            return;
        painter->save();
        painter->setOpacity(painter->opacity() * opacity_);
        if (scale_ != 1) {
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

QEasingCurve curveFor(AnimationCurve curve)
{
    // The timing curves of the platform's animations as cubic Béziers.
    QPointF c1, c2;
    switch (curve) {
    case AnimationCurve::Linear:
        return QEasingCurve(QEasingCurve::Linear);
    case AnimationCurve::EaseIn:
        c1 = {0.42, 0};
        c2 = {1, 1};
        break;
    case AnimationCurve::EaseOut:
        c1 = {0, 0};
        c2 = {0.58, 1};
        break;
    case AnimationCurve::EaseInOut:
        c1 = {0.42, 0};
        c2 = {0.58, 1};
        break;
    }
    QEasingCurve bezier(QEasingCurve::BezierSpline);
    bezier.addCubicBezierSegment(c1, c2, QPointF(1, 1));
    return bezier;
}

qreal lerp(qreal from, qreal to, qreal t)
{
    return from + (to - from) * t;
}

QRectF lerp(const QRectF& from, const QRectF& to, qreal t)
{
    return {lerp(from.x(), to.x(), t), lerp(from.y(), to.y(), t), lerp(from.width(), to.width(), t),
            lerp(from.height(), to.height(), t)};
}

// The animations started by one call; the completion runs when the last of them has ended.
struct AnimationGroup {
    int pending = 0;
    bool allFinished = true;
    View::AnimationCompletion completion;

    void ended(bool finished)
    {
        allFinished = allFinished && finished;
        if (--pending == 0 && completion)
            dispatchMainAsync([done = std::move(completion), all = allFinished] { done(all); });
    }
};

// An animation block being run: the views and properties changed in it so far, each with the
// value it showed before the block.
struct AnimationBlock {
    struct Change {
        QPointer<View> view;
        AnimatedProperty property;
        QRectF fromFrame;
        qreal fromValue = 0;
    };
    int durationMs = 0;
    AnimationCurve curve = AnimationCurve::EaseInOut;
    std::vector<Change> changes;
};

AnimationBlock* openBlock = nullptr;

int toMilliseconds(double seconds)
{
    return std::max(0, qRound(seconds * 1000));
}

} // namespace

qreal easedProgress(AnimationCurve curve, qreal t)
{
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    return curveFor(curve).valueForProgress(t);
}

bool ScaleKeyframes::isValid() const
{
    if (values.empty() || values.size() != keyTimes.size())
        return false;
    for (size_t i = 0; i < keyTimes.size(); ++i) {
        if (keyTimes[i] < 0 || keyTimes[i] > 1 || (i > 0 && keyTimes[i] <= keyTimes[i - 1]))
            return false;
    }
    return true;
}

qreal ScaleKeyframes::valueAt(qreal t) const
{
    if (!isValid())
        return values.empty() ? 1.0 : values.back();
    if (t <= keyTimes.front())
        return values.front();
    for (size_t i = 1; i < keyTimes.size(); ++i) {
        if (t < keyTimes[i]) {
            const qreal local = (t - keyTimes[i - 1]) / (keyTimes[i] - keyTimes[i - 1]);
            return lerp(values[i - 1], values[i], easedProgress(curve, local));
        }
    }
    return values.back();
}

// Runs one property of one view from 0 to 1 of its duration. It ends exactly once: finished when
// it runs to its end, not finished when it is stopped early or its view goes.
class View::PropertyAnimation : public QVariantAnimation {
public:
    PropertyAnimation(View* view, AnimatedProperty property, int durationMs, std::function<void(qreal)> apply,
                      std::shared_ptr<AnimationGroup> group)
        : QVariantAnimation(view)
        , property_(property)
        , group_(std::move(group))
    {
        setStartValue(0.0);
        setEndValue(1.0);
        setDuration(durationMs);
        apply_ = std::move(apply);
        connect(this, &QAbstractAnimation::finished, this, [this] {
            auto* owner = static_cast<View*>(parent());
            if (auto it = owner->animations_.find(property_); it != owner->animations_.end() && it->second == this)
                owner->animations_.erase(it);
            apply_ = nullptr;
            owner->settle(property_);
            end(true);
            deleteLater();
        });
    }
    ~PropertyAnimation() override { end(false); }

    // Stops it early; the caller shows the value it wants.
    void cancel()
    {
        apply_ = nullptr;
        end(false);
        stop();
        deleteLater();
    }

protected:
    void updateCurrentValue(const QVariant& value) override
    {
        if (apply_)
            apply_(value.toReal());
    }

private:
    void end(bool finished)
    {
        if (auto group = std::move(group_))
            group->ended(finished);
    }

    AnimatedProperty property_;
    std::function<void(qreal)> apply_;
    std::shared_ptr<AnimationGroup> group_;
};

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
    for (auto& [property, animation] : animations_)
        if (animation)
            animation->cancel();
}

void View::setFrame(const QRectF& frame)
{
    const bool sizeChanged = frame.size() != frame_.size();
    if (!recordAnimatedChange(AnimatedProperty::Frame)) {
        cancelAnimation(AnimatedProperty::Frame);
        showFrame(frame);
    }
    frame_ = frame;
    if (sizeChanged)
        layoutSubviews();
}

void View::showFrame(const QRectF& frame)
{
    shownFrame_ = frame;
    const QRect r = roundedRect(frame);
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
    if (shownAlpha_ >= 1.0 && shownScale_ == 1.0) {
        if (graphicsEffect())
            setGraphicsEffect(nullptr);
        return;
    }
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

bool View::recordAnimatedChange(AnimatedProperty property)
{
    if (!openBlock)
        return false;
    for (const AnimationBlock::Change& c : openBlock->changes)
        if (c.view == this && c.property == property)
            return true;
    AnimationBlock::Change change{this, property, shownFrame_, 0};
    change.fromValue = property == AnimatedProperty::Alpha ? shownAlpha_ : shownScale_;
    openBlock->changes.push_back(change);
    return true;
}

void View::animate(double duration, const std::function<void()>& animations, AnimationCompletion completion,
                   AnimationCurve curve)
{
    AnimationBlock block;
    block.durationMs = toMilliseconds(duration);
    block.curve = curve;
    AnimationBlock* outer = openBlock;
    openBlock = &block;
    if (animations)
        animations();
    openBlock = outer;

    auto group = std::make_shared<AnimationGroup>();
    group->completion = std::move(completion);
    group->pending = 1; // held until every animation has started
    const QEasingCurve easing = curveFor(curve);
    for (const AnimationBlock::Change& c : block.changes) {
        View* view = c.view;
        if (!view)
            continue;
        std::function<void(qreal)> apply;
        switch (c.property) {
        case AnimatedProperty::Alpha:
        case AnimatedProperty::Scale: {
            const bool alpha = c.property == AnimatedProperty::Alpha;
            const qreal to = alpha ? view->alpha_ : view->scale_;
            void (View::*show)(qreal) = alpha ? &View::showAlpha : &View::showScale;
            if (c.fromValue == to) {
                view->cancelAnimation(c.property);
                (view->*show)(to);
                continue;
            }
            apply = [view, show, from = c.fromValue, to, easing](qreal t) {
                (view->*show)(lerp(from, to, easing.valueForProgress(t)));
            };
            break;
        }
        case AnimatedProperty::Frame:
            if (c.fromFrame == view->frame_) {
                view->cancelAnimation(c.property);
                view->showFrame(view->frame_);
                continue;
            }
            apply = [view, from = c.fromFrame, to = view->frame_, easing](qreal t) {
                view->showFrame(lerp(from, to, easing.valueForProgress(t)));
            };
            break;
        }
        if (block.durationMs == 0) {
            view->cancelAnimation(c.property);
            view->settle(c.property);
            continue;
        }
        ++group->pending;
        view->startAnimation(c.property, new PropertyAnimation(view, c.property, block.durationMs, std::move(apply), group));
    }
    group->ended(true);
}

void View::animateScaleKeyframes(double duration, const ScaleKeyframes& keyframes, AnimationCompletion completion)
{
    auto group = std::make_shared<AnimationGroup>();
    group->completion = std::move(completion);
    group->pending = 1;
    const int ms = toMilliseconds(duration);
    if (!keyframes.isValid() || ms == 0) {
        if (!keyframes.values.empty())
            setScale(keyframes.values.back());
    } else {
        scale_ = keyframes.values.back();
        ++group->pending;
        startAnimation(AnimatedProperty::Scale,
                       new PropertyAnimation(this, AnimatedProperty::Scale, ms,
                                             [this, keyframes](qreal t) { showScale(keyframes.valueAt(t)); }, group));
    }
    group->ended(true);
}

void View::startAnimation(AnimatedProperty property, PropertyAnimation* animation)
{
    cancelAnimation(property);
    animations_[property] = animation;
    animation->start();
}

void View::cancelAnimation(AnimatedProperty property)
{
    const auto it = animations_.find(property);
    if (it == animations_.end())
        return;
    QPointer<PropertyAnimation> animation = it->second;
    animations_.erase(it);
    if (animation)
        animation->cancel();
}

void View::settle(AnimatedProperty property)
{
    switch (property) {
    case AnimatedProperty::Alpha:
        showAlpha(alpha_);
        break;
    case AnimatedProperty::Scale:
        showScale(scale_);
        break;
    case AnimatedProperty::Frame:
        showFrame(frame_);
        break;
    }
}

QAbstractAnimation* View::animationForKey(AnimatedProperty property) const
{
    const auto it = animations_.find(property);
    return it == animations_.end() ? nullptr : it->second.data();
}

void View::removeAllAnimations()
{
    for (AnimatedProperty property : {AnimatedProperty::Alpha, AnimatedProperty::Frame, AnimatedProperty::Scale}) {
        if (animations_.count(property)) {
            cancelAnimation(property);
            settle(property);
        }
    }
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
    updateCornerMask();
    // A resize that did not come through setFrame (a top-level window resized by the system).
    if (roundedRect(shownFrame_).size() != size()) {
        cancelAnimation(AnimatedProperty::Frame);
        frame_.setSize(size());
        shownFrame_ = frame_;
        layoutSubviews();
    }
}

} // namespace plat
