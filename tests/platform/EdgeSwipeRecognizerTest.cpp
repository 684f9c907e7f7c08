/*
 * Checks that an edge-swipe recognizer takes over only a rightward drag that starts near the left
 * edge of its view. It must also not rob a child widget of drags it should keep. A fixture places
 * an area view in a shown window and covers it with a tap-counting child. Each parameterised case
 * presses, moves and releases on that child, then counts the recognizer's began, changed and ended
 * signals and the child's taps. A separate test resets the recognizer from inside its began
 * handler and expects no further signals for that drag.
 */
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

#include "platform/ui/EdgeSwipeRecognizer.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "support/TestEnvironment.h"

namespace {

// A widget that counts taps: a press and a release inside it.
class TapTarget : public plat::View {
public:
    using plat::View::View;
    int taps = 0;
    bool pressed = false;

protected:
    void mousePressEvent(QMouseEvent*) override { pressed = true; }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A tap counts only if this widget saw the press and the release lands inside its rect.
        if (pressed && rect().contains(event->position().toPoint()))
            ++taps;
        // The flag is cleared on every release, so a later release with no press is never counted.
        pressed = false;
    }
};

// One drag scenario. The points are in the area's coordinates, because the tap target covers the
// area's whole bounds.
struct DragCase {
    const char* name;
    bool ownerAllows;
    QPoint press; // in the area
    QList<std::pair<QPoint, int>> moves; // point in the area, milliseconds since the previous event
    bool begins;
    // Expected final x-translation. In FromTheEdgeToTheRight it is 150 − 5 = 145; the 10 px of
    // vertical movement is ignored.
    qreal translation; // at the end, when it began
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const DragCase& c, std::ostream* os)
{
    *os << c.name;
}

class EdgeSwipeRecognizerTest : public ::testing::TestWithParam<DragCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(window_.exposed());
        // The area sits at (20, 100) in the window, so the edge under test is the area's own left
        // side, not the window's.
        area_ = new plat::View(QRectF(20, 100, 300, 400), window_.get());
        area_->show();
        target_ = new TapTarget(area_->bounds(), area_);
        target_->show();
    }

    testenv::ShownWindow window_;
    plat::View* area_ = nullptr;
    TapTarget* target_ = nullptr;
};

TEST_P(EdgeSwipeRecognizerTest, TakesOverOnlyARightwardDragFromTheEdge)
{
    const DragCase& c = GetParam();
    // The cases treat presses at x 5 and 15 as on the edge and a press at x 25 as off it, so this
    // argument bounds the edge zone at 20 here.
    plat::EdgeSwipeRecognizer recognizer(area_, 20);
    recognizer.setShouldBegin([&] { return c.ownerAllows; });
    int began = 0;
    QList<qreal> changes;
    QList<std::pair<qreal, qreal>> ends;
    QObject::connect(&recognizer, &plat::EdgeSwipeRecognizer::began, [&] { ++began; });
    QObject::connect(&recognizer, &plat::EdgeSwipeRecognizer::changed, [&](qreal dx) { changes << dx; });
    QObject::connect(&recognizer, &plat::EdgeSwipeRecognizer::ended, [&](qreal dx, qreal velocity) {
        ends << std::pair{dx, velocity};
    });

    QTest::mousePress(target_, Qt::LeftButton, Qt::NoModifier, c.press);
    QPoint last = c.press;
    for (const auto& [point, delay] : c.moves) {
        QTest::mouseMove(target_, point, delay);
        last = point;
    }
    // The release lands where the last move ended, 20 ms after it.
    QTest::mouseRelease(target_, Qt::LeftButton, Qt::NoModifier, last, 20);

    if (c.begins) {
        EXPECT_EQ(began, 1);
        ASSERT_FALSE(changes.isEmpty());
        EXPECT_EQ(changes.last(), c.translation);
        ASSERT_EQ(ends.size(), 1);
        EXPECT_EQ(ends.first().first, c.translation);
        EXPECT_GT(ends.first().second, 0) << "a drag to the right has a rightward speed";
        // When the recognizer takes over, the child must lose its press without a tap: the pressed
        // flag is cleared and no tap is counted.
        EXPECT_EQ(target_->taps, 0) << "the widget under the finger let go without acting";
        EXPECT_FALSE(target_->pressed);
    } else {
        EXPECT_EQ(began, 0);
        EXPECT_TRUE(changes.isEmpty());
        EXPECT_TRUE(ends.isEmpty());
        EXPECT_EQ(target_->taps, 1) << "the widget kept the drag";
    }
}

INSTANTIATE_TEST_SUITE_P(
    EdgeSwipeRecognizer, EdgeSwipeRecognizerTest,
    ::testing::Values(DragCase{"FromTheEdgeToTheRight", true, {5, 200}, {{{60, 200}, 50}, {{150, 210}, 50}}, true, 145},
                      DragCase{"PressAwayFromTheEdge", true, {25, 200}, {{{150, 200}, 50}}, false, 0},
                      DragCase{"Vertical", true, {5, 200}, {{{7, 260}, 50}, {{60, 300}, 50}}, false, 0},
                      DragCase{"Leftward", true, {15, 200}, {{{2, 200}, 50}}, false, 0},
                      DragCase{"WithinTheSlop", true, {5, 200}, {{{11, 201}, 50}}, false, 0},
                      DragCase{"OwnerRefuses", false, {5, 200}, {{{60, 200}, 50}, {{150, 200}, 50}}, false, 0}),
    [](const ::testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

TEST_F(EdgeSwipeRecognizerTest, AnOwnerThatLetsGoAtTheStartHearsNothingMoreOfThatDrag)
{
    plat::EdgeSwipeRecognizer recognizer(area_, 20);
    int began = 0;
    int later = 0;
    QObject::connect(&recognizer, &plat::EdgeSwipeRecognizer::began, [&] {
        ++began;
        // The reset happens inside the began handler, so the two later moves and the release must
        // produce no changed or ended signal.
        recognizer.reset();
    });
    QObject::connect(&recognizer, &plat::EdgeSwipeRecognizer::changed, [&] { ++later; });
    QObject::connect(&recognizer, &plat::EdgeSwipeRecognizer::ended, [&] { ++later; });

    QTest::mousePress(target_, Qt::LeftButton, Qt::NoModifier, QPoint(5, 200));
    QTest::mouseMove(target_, QPoint(60, 200), 50);
    QTest::mouseMove(target_, QPoint(120, 200), 50);
    QTest::mouseRelease(target_, Qt::LeftButton, Qt::NoModifier, QPoint(120, 200), 20);

    EXPECT_EQ(began, 1);
    EXPECT_EQ(later, 0);
}

} // namespace
