#include <gtest/gtest.h>

#include <optional>

#include <QAbstractAnimation>
#include <QPointer>

#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "support/TestEnvironment.h"

namespace {

TEST(ScaleKeyframes, ValuesBetweenAndAroundTheKeyTimes)
{
    const plat::ScaleKeyframes linear{{0.0, 2.0, 1.0}, {0.25, 0.5, 1.0}, plat::AnimationCurve::Linear};
    const plat::ScaleKeyframes eased{{0.0, 2.0, 1.0}, {0.25, 0.5, 1.0}, plat::AnimationCurve::EaseInOut};
    const std::vector<std::tuple<qreal, qreal, qreal>> cases = {
        // t, linear, eased in and out
        {-0.5, 0.0, 0.0}, {0.0, 0.0, 0.0},   {0.1, 0.0, 0.0}, // the first value holds until its time
        {0.25, 0.0, 0.0}, {0.375, 1.0, 1.0}, // halfway in time is halfway in value
        {0.5, 2.0, 2.0},  {0.75, 1.5, 1.5},  {1.0, 1.0, 1.0}, {1.5, 1.0, 1.0},
    };
    for (const auto& [t, l, e] : cases) {
        EXPECT_NEAR(linear.valueAt(t), l, 1e-9) << "linear at " << t;
        EXPECT_NEAR(eased.valueAt(t), e, 1e-9) << "eased at " << t;
    }
    // Eased segments start slowly: a quarter into a segment is less than a quarter of the way.
    EXPECT_NEAR(linear.valueAt(0.3125), 0.5, 1e-9);
    EXPECT_LT(eased.valueAt(0.3125), 0.3);
}

TEST(ScaleKeyframes, OnlyMatchingRisingTimesWithinTheDurationAreValid)
{
    const std::vector<std::pair<plat::ScaleKeyframes, bool>> cases = {
        {{{0.01, 1.1, 0.9, 1.0}, {0.2, 0.5, 0.75, 1.0}}, true},
        {{{1.0}, {0.0}}, true},
        {{{}, {}}, false},
        {{{0.5, 1.0}, {0.5}}, false}, // one time short
        {{{0.5, 1.0}, {0.5, 0.5}}, false}, // not rising
        {{{0.5, 1.0}, {0.7, 0.3}}, false}, // falling
        {{{0.5, 1.0}, {0.5, 1.2}}, false}, // beyond the end
        {{{0.5, 1.0}, {-0.1, 1.0}}, false}, // before the start
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].first.isValid(), cases[i].second) << "case " << i;
    const plat::ScaleKeyframes invalid{{0.5, 3.0}, {0.7, 0.3}};
    EXPECT_DOUBLE_EQ(invalid.valueAt(0.1), 3.0) << "an invalid set shows its last value";
}

TEST(AnimationCurve, EasedProgress)
{
    using C = plat::AnimationCurve;
    for (C c : {C::Linear, C::EaseIn, C::EaseOut, C::EaseInOut}) {
        EXPECT_DOUBLE_EQ(plat::easedProgress(c, 0), 0);
        EXPECT_DOUBLE_EQ(plat::easedProgress(c, 1), 1);
    }
    EXPECT_DOUBLE_EQ(plat::easedProgress(C::Linear, 0.3), 0.3);
    EXPECT_NEAR(plat::easedProgress(C::EaseInOut, 0.5), 0.5, 1e-9);
    EXPECT_LT(plat::easedProgress(C::EaseInOut, 0.2), 0.2);
    EXPECT_GT(plat::easedProgress(C::EaseInOut, 0.8), 0.8);
    EXPECT_LT(plat::easedProgress(C::EaseIn, 0.5), 0.4);
    EXPECT_GT(plat::easedProgress(C::EaseOut, 0.5), 0.6);
}

class Boxed : public plat::View {
public:
    using plat::View::View;
    plat::View* inner = nullptr;
    void layoutSubviews() override
    {
        if (inner)
            inner->setFrame(QRectF(0, 0, frame().width() / 2, frame().height()));
    }
};

TEST(ViewAnimation, NewValuesAtOnceWhileTheDrawingFollows)
{
    Boxed view(QRectF(0, 0, 100, 100));
    view.inner = new plat::View(QRectF(0, 0, 50, 100));
    view.addSubview(view.inner);
    std::optional<bool> finished;
    plat::View::animate(
        0.2,
        [&] {
            view.setAlpha(0.2);
            view.setFrame(QRectF(10, 20, 200, 100));
            view.setScale(2.0);
        },
        [&](bool f) { finished = f; }, plat::AnimationCurve::Linear);

    EXPECT_DOUBLE_EQ(view.alpha(), 0.2);
    EXPECT_EQ(view.frame(), QRectF(10, 20, 200, 100));
    EXPECT_DOUBLE_EQ(view.scale(), 2.0);
    EXPECT_EQ(view.inner->frame(), QRectF(0, 0, 100, 100)) << "laid out for the new size inside the block";

    const std::vector<plat::AnimatedProperty> all = {plat::AnimatedProperty::Alpha, plat::AnimatedProperty::Frame,
                                                     plat::AnimatedProperty::Scale};
    for (plat::AnimatedProperty p : all) {
        ASSERT_NE(view.animationForKey(p), nullptr);
        EXPECT_EQ(view.animationForKey(p)->duration(), 200);
        testenv::jumpTo(view.animationForKey(p), 100);
    }
    ASSERT_NE(view.inner->animationForKey(plat::AnimatedProperty::Frame), nullptr) << "the subview's new frame animates too";
    testenv::jumpTo(view.inner->animationForKey(plat::AnimatedProperty::Frame), 100);
    EXPECT_NEAR(view.presentationAlpha(), 0.6, 1e-9);
    EXPECT_EQ(view.presentationFrame(), QRectF(5, 10, 150, 100));
    EXPECT_EQ(view.geometry(), QRect(5, 10, 150, 100)) << "the widget sits where the view is drawn";
    EXPECT_NEAR(view.presentationScale(), 1.5, 1e-9);
    EXPECT_EQ(view.inner->presentationFrame(), QRectF(0, 0, 75, 100));
    EXPECT_EQ(view.frame(), QRectF(10, 20, 200, 100)) << "moving the widget leaves the value alone";
    EXPECT_FALSE(finished.has_value());

    for (plat::AnimatedProperty p : all)
        testenv::jumpTo(view.animationForKey(p), 200);
    testenv::drainMainQueue();
    EXPECT_FALSE(finished.has_value()) << "waits for the subview's animation too";
    testenv::jumpTo(view.inner->animationForKey(plat::AnimatedProperty::Frame), 200);
    testenv::drainMainQueue();
    ASSERT_TRUE(finished.has_value());
    EXPECT_TRUE(*finished);
    EXPECT_EQ(view.geometry(), QRect(10, 20, 200, 100));
    EXPECT_DOUBLE_EQ(view.presentationAlpha(), 0.2);
    EXPECT_DOUBLE_EQ(view.presentationScale(), 2.0);
}

TEST(ViewAnimation, CutShortBySettingAgainOrByALaterAnimation)
{
    plat::View view(QRectF(0, 0, 100, 100));
    std::vector<bool> ends;
    const auto record = [&](bool f) { ends.push_back(f); };

    plat::View::animate(
        1.0, [&] { view.setAlpha(0); }, record, plat::AnimationCurve::Linear);
    testenv::jumpTo(view.animationForKey(plat::AnimatedProperty::Alpha), 500);
    ASSERT_NEAR(view.presentationAlpha(), 0.5, 1e-9);
    // A later animation starts from what is drawn now.
    plat::View::animate(
        1.0, [&] { view.setAlpha(1); }, record, plat::AnimationCurve::Linear);
    EXPECT_NEAR(view.presentationAlpha(), 0.5, 1e-9);
    testenv::jumpTo(view.animationForKey(plat::AnimatedProperty::Alpha), 500);
    EXPECT_NEAR(view.presentationAlpha(), 0.75, 1e-9);
    // A value set directly ends it and shows at once.
    view.setAlpha(0.3);
    EXPECT_EQ(view.animationForKey(plat::AnimatedProperty::Alpha), nullptr);
    EXPECT_DOUBLE_EQ(view.presentationAlpha(), 0.3);
    testenv::drainMainQueue();
    EXPECT_EQ(ends, (std::vector<bool>{false, false}));
}

TEST(ViewAnimation, CompletionComesFromTheMainQueueAlsoWhenNothingChanges)
{
    plat::View view(QRectF(0, 0, 100, 100));
    std::optional<bool> finished;
    plat::View::animate(
        0.3, [&] { view.setAlpha(1.0); }, [&](bool f) { finished = f; });
    EXPECT_EQ(view.animationForKey(plat::AnimatedProperty::Alpha), nullptr) << "no change, no animation";
    EXPECT_FALSE(finished.has_value()) << "never inside the caller's own code";
    testenv::drainMainQueue();
    ASSERT_TRUE(finished.has_value());
    EXPECT_TRUE(*finished);
}

TEST(ViewAnimation, AViewThatGoesEndsItsAnimationsUnfinished)
{
    QPointer<plat::View> view = new plat::View(QRectF(0, 0, 100, 100));
    std::optional<bool> finished;
    plat::View::animate(
        0.3, [&] { view->setFrame(QRectF(50, 50, 10, 10)); }, [&](bool f) { finished = f; });
    delete view.data();
    testenv::drainMainQueue();
    ASSERT_TRUE(finished.has_value());
    EXPECT_FALSE(*finished);
}

TEST(ViewAnimation, KeyframesEndAtTheLastValue)
{
    plat::View view(QRectF(0, 0, 100, 100));
    std::optional<bool> finished;
    view.animateScaleKeyframes(0.3, {{0.5, 2.0}, {0.0, 1.0}, plat::AnimationCurve::Linear}, [&](bool f) { finished = f; });
    EXPECT_DOUBLE_EQ(view.scale(), 2.0);
    EXPECT_DOUBLE_EQ(view.presentationScale(), 0.5);
    ASSERT_TRUE(testenv::waitUntil([&] { return finished.has_value(); }));
    EXPECT_TRUE(*finished);
    EXPECT_DOUBLE_EQ(view.presentationScale(), 2.0);
}

} // namespace
