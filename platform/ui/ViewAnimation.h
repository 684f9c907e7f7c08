#pragma once

#include <vector>

#include <QtGlobal>

namespace plat {

// The pace of an animation over its duration.
enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

// What a view animates. Each property of a view runs at most one animation at a time.
enum class AnimatedProperty { Alpha, Frame, Scale };

// A scale that passes through values at key times: values[i] at keyTimes[i] (fractions of the
// duration, rising, within 0..1), each segment paced by the curve. Before the first key time the
// first value holds; after the last key time the last value holds.
struct ScaleKeyframes {
    std::vector<qreal> values;
    std::vector<qreal> keyTimes;
    AnimationCurve curve = AnimationCurve::EaseInOut;

    // Whether the values and times match up and the times rise within 0..1.
    bool isValid() const;
    // The scale at the fraction t (0..1) of the duration.
    qreal valueAt(qreal t) const;
};

// The eased fraction of the curve at the linear fraction t (0..1).
qreal easedProgress(AnimationCurve curve, qreal t);

} // namespace plat
