/*
 * Runs the animations of views. View::animate opens a block that records changes through
 * recordAnimatedChange, and each change keeps the value shown before the block. Once the block
 * closes, each change that really moves becomes a PropertyAnimation, which runs from the old shown
 * value to the view's new value. All animations started by one call share an AnimationGroup, whose
 * count starts with a hold of one so the completion cannot run before every animation has started.
 * A view keeps at most one animation per property in animations_; starting a new one cancels the
 * old one, and an ended animation settles the view to its value.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <QEasingCurve>
#include <QPointer>
#include <QVariantAnimation>

#include "platform/core/Dispatch.h"
#include "platform/core/Release.h"

// The animation engine of views: animation blocks, property animations and their completions.

namespace plat {

namespace {

// The three eased curves are each one cubic Bézier segment from (0,0) to (1,1), shaped by the
// control points c1 and c2.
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

// t = 0 gives from and t = 1 gives to; for example lerp(1, 2, 0.25) = 1.25.
qreal lerp(qreal from, qreal to, qreal t)
{
    return from + (to - from) * t;
}

// Each of x, y, width and height is interpolated on its own, so a rectangle moves and resizes at
// the same pace.
QRectF lerp(const QRectF& from, const QRectF& to, qreal t)
{
    return {lerp(from.x(), to.x(), t), lerp(from.y(), to.y(), t), lerp(from.width(), to.width(), t),
            lerp(from.height(), to.height(), t)};
}

// The animations started by one call; the completion runs when the last of them has ended.
struct AnimationGroup {
    // Counts the animations of the call that have not ended, plus one hold that the starting call
    // drops with ended(true) after it has started them all. For example, with two animations the
    // count goes 1 → 3; the hold drops it to 2, and the two ends bring it to 0.
    int pending = 0;
    // Stays true only while every animation that has ended ran to its end.
    bool allFinished = true;
    View::AnimationCompletion completion;

    void ended(bool finished)
    {
        allFinished = allFinished && finished;
        // The completion runs only when the count reaches 0, and it is posted through
        // dispatchMainAsync instead of being called here.
        if (--pending == 0 && completion)
            dispatchMainAsync([done = std::move(completion), all = allFinished] { done(all); });
    }
};

// An animation block being run: the views and properties changed in it so far, each with the
// value it showed before the block.
struct AnimationBlock {
    // fromFrame is always the frame shown when the change was recorded. fromValue holds the shown
    // alpha for Alpha and the shown scale for any other property.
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

// The innermost animate block now running, or null. animate saves and restores the outer block, so
// a nested block records only into itself.
AnimationBlock* openBlock = nullptr;

int toMilliseconds(double seconds)
{
    // 0.25 s becomes 250 ms and -1 s becomes 0. A duration of 0 ms means no animation runs.
    return std::max(0, qRound(seconds * 1000));
}

} // namespace

qreal easedProgress(AnimationCurve curve, qreal t)
{
    // t is clamped, so the ends give exactly 0 and 1 without evaluating the curve.
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    return curveFor(curve).valueForProgress(t);
}

bool ScaleKeyframes::isValid() const
{
    // Needs at least one value and one key time per value, with key times strictly rising within
    // 0..1. For example, {0, 0.5, 0.5} fails because 0.5 repeats.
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
    // Invalid keyframes give the last value, or 1 (the identity) when there are no values.
    if (!isValid())
        return values.empty() ? 1.0 : values.back();
    if (t <= keyTimes.front())
        return values.front();
    // Finds the segment that holds t and eases within it. With keyTimes {0, 0.5, 1} and values {1,
    // 1.2, 1}, t = 0.25 gives local = 0.5 in the first segment. EaseInOut is symmetric, so
    // eased(0.5) = 0.5 and the result is 1 + 0.2 × 0.5 = 1.1.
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
    // The animation is parented to its view, so it is deleted along with the view, and its
    // destructor then reports not finished.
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
            // The map entry is removed only while it still points to this animation, because a
            // newer animation of the same property may have replaced it.
            if (auto it = owner->animations_.find(property_); it != owner->animations_.end() && it->second == this)
                owner->animations_.erase(it);
            apply_ = nullptr;
            owner->settle(property_);
            end(true);
            release(this, Release::Later);
        });
    }
    // end moves group_ out, so an animation reports to its group at most once, whether it
    // finishes, is cancelled or is destroyed.
    ~PropertyAnimation() override { end(false); }

    // Stops it early; the caller shows the value it wants.
    void cancel()
    {
        // Clearing apply_ stops any further frame from reaching the view. The cancelled animation
        // reports not finished.
        apply_ = nullptr;
        end(false);
        stop();
        release(this, Release::Later);
    }

protected:
    // Receives the linear progress from 0 to 1. Easing is applied inside apply_, so the
    // QVariantAnimation's own easing curve stays linear.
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

bool View::recordAnimatedChange(AnimatedProperty property)
{
    // Only the first change of a property in a block is recorded, so the from value is what was
    // shown before the block. If alpha is set to 0.5 and then to 0 in one block, it animates from
    // the earlier shown alpha to 0.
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

void View::animate(double duration, const std::function<void()>& animations, AnimationCompletion completion, AnimationCurve curve)
{
    AnimationBlock block;
    block.durationMs = toMilliseconds(duration);
    block.curve = curve;
    AnimationBlock* outer = openBlock;
    openBlock = &block;
    // The block runs synchronously. openBlock is restored before any animation starts, so the
    // setters it triggers record nothing.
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
            // A property that ends where it started is not animated: its running animation is
            // cancelled and the value is shown at once. The comparison is exact.
            if (c.fromValue == to) {
                view->cancelAnimation(c.property);
                (view->*show)(to);
                continue;
            }
            // The lambda holds the view as a raw pointer. The animation is the view's child, so it
            // cannot outlive the view.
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
        // A zero duration shows the new value at once and adds nothing to pending, so the
        // completion can only get finished = true from this call.
        if (block.durationMs == 0) {
            view->cancelAnimation(c.property);
            view->settle(c.property);
            continue;
        }
        ++group->pending;
        // startAnimation first cancels any animation of this property, and that animation's group
        // then gets finished = false.
        view->startAnimation(c.property, new PropertyAnimation(view, c.property, block.durationMs, std::move(apply), group));
    }
    // Drops the hold. If nothing was started, the count goes from 1 to 0 and the completion is
    // posted with true.
    group->ended(true);
}

void View::animateScaleKeyframes(double duration, const ScaleKeyframes& keyframes, AnimationCompletion completion)
{
    auto group = std::make_shared<AnimationGroup>();
    group->completion = std::move(completion);
    group->pending = 1;
    const int ms = toMilliseconds(duration);
    // Invalid keyframes or a zero duration fall back to setScale with the last value. With no
    // values at all, the scale is left unchanged.
    if (!keyframes.isValid() || ms == 0) {
        if (!keyframes.values.empty())
            setScale(keyframes.values.back());
    } else {
        // The scale takes its final value at once, while what is shown is left to the keyframe
        // animation.
        scale_ = keyframes.values.back();
        ++group->pending;
        startAnimation(
            AnimatedProperty::Scale,
            new PropertyAnimation(
                this, AnimatedProperty::Scale, ms, [this, keyframes](qreal t) { showScale(keyframes.valueAt(t)); }, group));
    }
    group->ended(true);
}

void View::startAnimation(AnimatedProperty property, PropertyAnimation* animation)
{
    // Cancelling before inserting keeps a single animation per property, and the replaced
    // animation reports not finished.
    cancelAnimation(property);
    animations_[property] = animation;
    animation->start();
}

void View::cancelAnimation(AnimatedProperty property)
{
    const auto it = animations_.find(property);
    if (it == animations_.end())
        return;
    // The entry is erased even when the QPointer is already null because its animation is gone.
    // Cancelling leaves the shown value as it is.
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
    // data() is null when the animation was destroyed while its entry remained.
    return it == animations_.end() ? nullptr : it->second.data();
}

void View::removeAllAnimations()
{
    for (AnimatedProperty property : {AnimatedProperty::Alpha, AnimatedProperty::Frame, AnimatedProperty::Scale}) {
        // Only properties with an entry are cancelled and settled, so a view with no animations is
        // left untouched.
        if (animations_.count(property)) {
            cancelAnimation(property);
            settle(property);
        }
    }
}

void View::cancelAllAnimations()
{
    // Cancels each live animation. The shown values are not settled here.
    for (auto& [property, animation] : animations_)
        if (animation)
            animation->cancel();
}

} // namespace plat
