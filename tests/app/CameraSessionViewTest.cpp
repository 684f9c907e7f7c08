#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include <QPainterPath>

#include "Capture/zQuadrilateral.h"
#include "Capture/zRectangleDetectHelper.h"
#include "CaptureFixture.h"
#include "platform/core/Dispatch.h"
#include "platform/graphics/ImageCodec.h"

// The live camera view: the detection cycle over frames and gate-timer ticks, and the still path,
// on a scripted camera and detector.

namespace {

using apptest::CaptureFixture;
using plat::RectangleFeature;

const QSize kFrame(720, 1280);
// A page in the frame's Core Image space (origin bottom-left).
const RectangleFeature kPage{QPointF(100, 1100), QPointF(600, 1120), QPointF(120, 200), QPointF(610, 180)};
const RectangleFeature kOtherPage{QPointF(50, 1000), QPointF(650, 1000), QPointF(50, 300), QPointF(650, 300)};

QImage grey(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(90, 90, 90));
    return image;
}

// The inner polygon of the overlay's path (the outline or the guide frame), or nothing when the
// overlay shows nothing.
std::optional<QPolygonF> shownOutline(app::CameraSessionView* view)
{
    if (!view->hasCoverLayer() || !view->coverLayer()->path())
        return std::nullopt;
    const QList<QPolygonF> parts = view->coverLayer()->path()->toSubpathPolygons();
    if (parts.size() != 2)
        return QPolygonF();
    return parts[1];
}

QPolygonF expectedOutline(app::CameraSessionView* view, const RectangleFeature& feature)
{
    const auto quad = app::zRectangleDetectHelper::UIQuadTransformWithCIQuad(
        *app::zQuadrilateral::qudrilateralFromRectangleFeature(feature), QSizeF(kFrame), view->preview()->frame().size());
    return QPolygonF{quad->topLeft(), quad->topRight(), quad->bottomRight(), quad->bottomLeft(), quad->topLeft()};
}

QPolygonF guideOutline(app::CameraSessionView* view)
{
    const QRectF k = view->mykuangrect();
    return QPolygonF{k.topLeft(), k.topRight(), k.bottomRight(), k.bottomLeft(), k.topLeft()};
}

// The gate timer runs at its own period; the cycle test fires its ticks by hand, so the timer's
// own ticks are put a day away once its period has been checked (a slow run would otherwise see
// the gate open between two steps).
void holdGateTimer(app::CameraSessionView* view)
{
    ASSERT_NE(view->gateTimer(), nullptr);
    EXPECT_EQ(view->gateTimer()->interval(), app::CameraSessionView::kGateIntervalMs);
    view->gateTimer()->setInterval(std::chrono::hours(24));
}

enum class Event { Start, Tick, Frame, AutoOff, AutoOn, Stop };
enum class Shown { Nothing, Page, OtherPage, Guide };

struct Step {
    Event event;
    std::optional<RectangleFeature> answer; // what a search finds from this step on
    int searches; // searches so far
    bool remembered;
    double confidence;
    Shown shown;
    bool timer;
};

TEST(CameraSessionView, DetectionCycleOverFramesAndTicks)
{
    CaptureFixture f;
    const std::optional<RectangleFeature> none;
    const std::vector<Step> steps = {
        {Event::Start, kPage, 0, false, 0, Shown::Nothing, true},
        // The gate is closed until the first tick: no search.
        {Event::Frame, kPage, 0, false, 0, Shown::Nothing, true},
        {Event::Tick, kPage, 0, false, 0, Shown::Nothing, true},
        // The search finds the page; the outline shows on the third frame with it.
        {Event::Frame, kPage, 1, true, 0.5, Shown::Nothing, true},
        {Event::Frame, kPage, 1, true, 1.0, Shown::Nothing, true},
        {Event::Frame, kPage, 1, true, 1.5, Shown::Page, true},
        {Event::Frame, kPage, 1, true, 2.0, Shown::Page, true},
        // Another page found while an outline shows replaces it on the same frame.
        {Event::Tick, kOtherPage, 1, true, 2.0, Shown::Page, true},
        {Event::Frame, kOtherPage, 2, true, 2.5, Shown::OtherPage, true},
        // A search that finds nothing clears the outline at once.
        {Event::Tick, none, 2, true, 2.5, Shown::OtherPage, true},
        {Event::Frame, none, 3, false, 0, Shown::Nothing, true},
        {Event::Frame, none, 3, false, 0, Shown::Nothing, true},
        {Event::Tick, kPage, 3, false, 0, Shown::Nothing, true},
        {Event::Frame, kPage, 4, true, 0.5, Shown::Nothing, true},
        {Event::Frame, kPage, 4, true, 1.0, Shown::Nothing, true},
        {Event::Frame, kPage, 4, true, 1.5, Shown::Page, true},
        // Automatic cropping off: cleared, no timer, rectangle forgotten; frames show the guide.
        {Event::AutoOff, kPage, 4, false, 1.5, Shown::Nothing, false},
        {Event::Frame, kPage, 4, false, 1.5, Shown::Guide, false},
        {Event::Frame, kPage, 4, false, 1.5, Shown::Guide, false},
        // On again: cleared, a new timer; the first frame finds nothing remembered.
        {Event::AutoOn, kPage, 4, false, 1.5, Shown::Nothing, true},
        {Event::Frame, kPage, 4, false, 0, Shown::Nothing, true},
        {Event::Tick, kPage, 4, false, 0, Shown::Nothing, true},
        {Event::Frame, kPage, 5, true, 0.5, Shown::Nothing, true},
        {Event::Frame, kPage, 5, true, 1.0, Shown::Nothing, true},
        {Event::Frame, kPage, 5, true, 1.5, Shown::Page, true},
        // Stop: the timer goes; the state stays.
        {Event::Stop, kPage, 5, true, 1.5, Shown::Page, false},
    };
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(index++);
        f.detector->setAnswer(step.answer ? QList<RectangleFeature>{*step.answer} : QList<RectangleFeature>{});
        switch (step.event) {
        case Event::Start:
            f.view->start();
            holdGateTimer(f.view);
            break;
        case Event::Stop:
            f.view->stop();
            break;
        case Event::Tick:
            // The gate timer fired by hand.
            ASSERT_TRUE(f.view->isGateTimerActive());
            EXPECT_FALSE(f.view->isGateOpen());
            f.view->enableBorderDetectFrame();
            EXPECT_TRUE(f.view->isGateOpen());
            break;
        case Event::Frame:
            f.frame(grey(kFrame));
            break;
        case Event::AutoOff:
            f.account->setCropImgeAuto(false);
            f.view->autoRectImg();
            break;
        case Event::AutoOn:
            f.account->setCropImgeAuto(true);
            f.view->autoRectImg();
            holdGateTimer(f.view);
            break;
        }
        EXPECT_EQ(f.detector->searchCount(), step.searches);
        EXPECT_EQ(f.view->rememberedRectangle().has_value(), step.remembered);
        EXPECT_DOUBLE_EQ(f.view->imageDetectionConfidence(), step.confidence);
        EXPECT_EQ(f.view->isGateTimerActive(), step.timer);
        if (step.event == Event::Frame && step.searches > 0) {
            EXPECT_EQ(f.detector->lastImageSize(), kFrame);
        }
        const std::optional<QPolygonF> outline = shownOutline(f.view);
        switch (step.shown) {
        case Shown::Nothing:
            EXPECT_FALSE(outline.has_value());
            break;
        case Shown::Page:
            ASSERT_TRUE(outline.has_value());
            EXPECT_EQ(*outline, expectedOutline(f.view, kPage));
            break;
        case Shown::OtherPage:
            ASSERT_TRUE(outline.has_value());
            EXPECT_EQ(*outline, expectedOutline(f.view, kOtherPage));
            break;
        case Shown::Guide:
            ASSERT_TRUE(outline.has_value());
            EXPECT_EQ(*outline, guideOutline(f.view));
            break;
        }
    }
    f.camera->waitUntilApplied();
    EXPECT_EQ(f.camera->appliedRunning(), std::vector<bool>({true, false}));
}

TEST(CameraSessionView, StartWithAutomaticCroppingOffStartsNoTimerAndNeverSearches)
{
    CaptureFixture f;
    f.account->setCropImgeAuto(false);
    f.detector->setAnswer({kPage});
    f.view->start();
    EXPECT_FALSE(f.view->isGateTimerActive());
    f.view->enableBorderDetectFrame();
    f.frame(grey(kFrame));
    EXPECT_EQ(f.detector->searchCount(), 0);
    ASSERT_TRUE(shownOutline(f.view).has_value());
    EXPECT_EQ(*shownOutline(f.view), guideOutline(f.view));
}

TEST(CameraSessionView, AForgottenRectangleDrawsNothingWhenTheDrawingStepRuns)
{
    CaptureFixture f;
    f.view->start();
    f.detector->setAnswer({kPage});
    f.view->enableBorderDetectFrame();
    f.frame(grey(kFrame));
    f.frame(grey(kFrame));
    // The third frame queues the drawing step; the rectangle is forgotten before it runs.
    const quint64 before = f.camera->frameDelivery().deliveredCount();
    f.camera->pushFrame(grey(kFrame));
    ASSERT_TRUE(testenv::waitUntil([&] { return f.camera->frameDelivery().deliveredCount() > before; }, std::chrono::seconds(5)));
    f.account->setCropImgeAuto(false);
    f.view->autoRectImg();
    testenv::drainMainQueue();
    EXPECT_FALSE(shownOutline(f.view).has_value());
}

// --- the still path ------------------------------------------------------------------------------

// A phone's still: the landscape grid tagged to be turned a quarter clockwise.
plat::SampleBuffer phoneStill(QSize grid)
{
    QImage image(grid, QImage::Format_RGB32);
    image.fill(QColor(120, 110, 100));
    return plat::SampleBuffer::fromJpegStill(
        plat::ImageCodec::withOrientationTag(plat::ImageCodec::encodeJpeg(image, 0.9), plat::ImageOrientation::Right));
}

struct Result {
    int calls = 0;
    bool onMainThread = true;
    std::optional<plat::Image> picture;
};

void collect(app::CameraSessionView* view, QObject* context, Result* result)
{
    view->setScanRectangleCompleteBlock(context, [result](const std::optional<plat::Image>& picture) {
        ++result->calls;
        result->onMainThread = result->onMainThread && plat::isMainThread();
        result->picture = picture;
    });
}

TEST(CameraSessionView, StillPathByTheSwitchAtCompletion)
{
    const QSize grid(800, 600);
    // The still's page, in the stored grid's Core Image space: 400 wide, 300 high as stored.
    const RectangleFeature stillPage{QPointF(200, 450), QPointF(600, 450), QPointF(200, 150), QPointF(600, 150)};
    struct Case {
        const char* name;
        bool onAtPress;
        bool onAtCompletion;
        bool pageInStill;
        QSize expected; // upright picture size
        bool searched;
    };
    const QRectF guide = app::CameraParentView::guideFrame();
    const double bandWidth = std::trunc(600.0 / (375.0 / guide.width()));
    const QSize band(int(std::ceil(600 / (375.0 / guide.width()))), int(std::ceil(guide.height() / guide.width() * bandWidth)));
    const Case cases[] = {
        {"on, page", true, true, true, QSize(300, 400), true},
        {"on, no page", true, true, false, QSize(600, 800), true},
        {"off", false, false, true, band, false},
        {"on at press, off at completion", true, false, true, band, false},
        {"off at press, on at completion", false, true, true, QSize(300, 400), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureFixture f;
        QObject context;
        Result result;
        collect(f.view, &context, &result);
        f.view->start();
        f.detector->setAnswer(c.pageInStill ? QList<RectangleFeature>{stillPage} : QList<RectangleFeature>{});
        f.account->setCropImgeAuto(c.onAtPress);
        f.view->startCaptureImage();
        ASSERT_EQ(f.camera->pendingStills(), 1);
        f.account->setCropImgeAuto(c.onAtCompletion);
        const int searchesBefore = f.detector->searchCount();
        ASSERT_TRUE(f.camera->completeStill(phoneStill(grid)));
        ASSERT_TRUE(testenv::waitUntil([&] { return result.calls > 0; }));
        testenv::drainMainQueue();
        EXPECT_EQ(result.calls, 1);
        EXPECT_TRUE(result.onMainThread);
        ASSERT_TRUE(result.picture.has_value());
        EXPECT_EQ(result.picture->uprightPixels().size(), c.expected);
        EXPECT_EQ(f.detector->searchCount() - searchesBefore, c.searched ? 1 : 0);
    }
}

TEST(CameraSessionView, ALargeStillIsSearchedAtReducedScaleAndStraightenedAtFullSize)
{
    CaptureFixture f;
    QObject context;
    Result result;
    collect(f.view, &context, &result);
    f.view->start();
    // The search copy of a 4032 × 3024 still is decoded at a quarter: 1008 × 756; the page found
    // there is 4 times as large on the still.
    const RectangleFeature reducedPage{QPointF(254, 628), QPointF(754, 628), QPointF(254, 128), QPointF(754, 128)};
    f.detector->setAnswer({reducedPage});
    f.view->startCaptureImage();
    ASSERT_TRUE(f.camera->completeStill(phoneStill(QSize(4032, 3024))));
    ASSERT_TRUE(testenv::waitUntil([&] { return result.calls > 0; }));
    EXPECT_EQ(f.detector->lastImageSize(), QSize(1008, 756));
    ASSERT_TRUE(result.picture.has_value());
    EXPECT_EQ(result.picture->uprightPixels().size(), QSize(2000, 2000));
}

TEST(CameraSessionView, EveryFailedCaptureReportsNoPictureOnce)
{
    struct Case {
        const char* name;
        bool configures;
        bool running;
        plat::SampleBuffer still;
    };
    const Case cases[] = {
        {"invalid still", true, true, plat::SampleBuffer()},
        {"undecodable still", true, true, plat::SampleBuffer::fromJpegStill(QByteArray("\xFF\xD8 not a picture"))},
        {"camera not running", true, false, plat::SampleBuffer()},
        {"no camera", false, true, plat::SampleBuffer()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::ScriptedCamera::Capabilities caps;
        caps.configures = c.configures;
        CaptureFixture f(QStringLiteral("iphone"), caps);
        QObject context;
        Result result;
        collect(f.view, &context, &result);
        if (c.running)
            f.view->start();
        f.view->startCaptureImage();
        if (f.camera->pendingStills() > 0) {
            ASSERT_TRUE(f.camera->completeStill(c.still));
        }
        ASSERT_TRUE(testenv::waitUntil([&] { return result.calls > 0; }));
        testenv::drainMainQueue();
        EXPECT_EQ(result.calls, 1);
        EXPECT_TRUE(result.onMainThread);
        EXPECT_FALSE(result.picture.has_value());
    }
}

TEST(CameraSessionView, AStillCompletingAfterTheViewWentDeliversNothing)
{
    CaptureFixture f;
    QObject context;
    Result result;
    collect(f.view, &context, &result);
    f.view->start();
    f.view->startCaptureImage();
    // The camera's completion outlives the view.
    plat::CameraDevice::StillCompletion completion = f.camera->takeStillCompletion();
    ASSERT_TRUE(completion);
    delete f.view;
    f.view = nullptr;
    completion(phoneStill(QSize(800, 600)));
    testenv::drainMainQueue();
    EXPECT_EQ(result.calls, 0);
    EXPECT_EQ(f.detector->searchCount(), 0);
}

} // namespace
