/*
 * These tests drive a scripted camera, a frame delivery object, the JPEG codec and a scene camera
 * whose work finishes asynchronously. They wait for it with testenv::waitUntil rather than fixed
 * sleeps. Handlers capture test locals by reference, so results they write are read through
 * atomics or under the same mutex the handler took. The delivery and scene camera tests clear
 * their handlers before those locals go out of scope.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ScriptedCamera.h"
#include "platform/capture/FrameDelivery.h"
#include "platform/capture/SceneCamera.h"
#include "platform/graphics/ImageCodec.h"
#include "support/TestEnvironment.h"

// The camera layer: ordered start and stop, latest-wins frame delivery, stills when not running,
// the scene camera's frames and stills, and the codec's orientation tag and reduced decoding.

namespace {

// Every pixel has equal red, green and blue set to `value`, so a handler tells frames apart by
// qRed of pixel (0, 0); frameOf(5) reads back as 5.
QImage frameOf(int value)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(qRgb(value, value, value));
    return image;
}

TEST(CameraDevice, StartAndStopApplyInTheOrderAsked)
{
    struct Case {
        // `applied` holds the transitions the camera is expected to carry out, and `running` its
        // state once all requests are applied.
        std::vector<bool> asked; // true start, false stop
        std::vector<bool> applied;
        bool running;
    };
    // The last case shows repeated requests for the state already asked being applied once: start,
    // start, stop, stop, start applies only start, stop, start. A stop on a camera never started
    // applies nothing.
    const Case cases[] = {
        {{true}, {true}, true},
        {{false}, {}, false},
        {{true, false, true, false}, {true, false, true, false}, false},
        {{true, true, false, false, true}, {true, false, true}, true},
    };
    for (const Case& c : cases) {
        plat::ScriptedCamera camera;
        ASSERT_TRUE(camera.configure());
        for (bool start : c.asked)
            start ? camera.startRunning() : camera.stopRunning();
        // waitUntilApplied returns the running state once the queued requests have been applied,
        // so `applied` is complete when it is read.
        EXPECT_EQ(camera.waitUntilApplied(), c.running);
        EXPECT_EQ(camera.appliedRunning(), c.applied);
    }
}

TEST(FrameDelivery, ABusyHandlerGetsTheNewestFrameAndTheOthersAreDropped)
{
    plat::FrameDelivery delivery;
    std::mutex mutex;
    std::condition_variable cv;
    bool release = false;
    std::vector<int> seen;
    std::atomic<bool> inHandler{false};
    // The handler blocks until `release`, which keeps delivery busy while later frames are
    // offered.
    delivery.setHandler([&](const plat::SampleBuffer& frame) {
        inHandler = true;
        std::unique_lock lock(mutex);
        seen.push_back(qRed(frame.imageBuffer().pixel(0, 0)));
        cv.wait(lock, [&] { return release; });
    });
    delivery.offer(plat::SampleBuffer::fromPixelBuffer(frameOf(1)));
    // Frames 2 to 5 must arrive only after frame 1 is inside the handler, or some of them could be
    // delivered before the handler is busy.
    ASSERT_TRUE(testenv::waitUntil([&] { return inHandler.load(); }));
    // Only the newest waiting frame is kept: 2, 3 and 4 are each replaced by the next, giving 3
    // dropped and frame 5 delivered second.
    for (int v = 2; v <= 5; ++v)
        delivery.offer(plat::SampleBuffer::fromPixelBuffer(frameOf(v)));
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(testenv::waitUntil([&] { return delivery.deliveredCount() == 2; }));
    // Clearing the handler returns only once no call is in progress.
    delivery.setHandler({});
    // `seen` is written by the handler under this mutex, so it is read under it too.
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen, std::vector<int>({1, 5}));
    EXPECT_EQ(delivery.droppedCount(), 3u);
}

TEST(CameraDevice, AStillFromACameraThatDoesNotRunIsAnInvalidBufferOnce)
{
    plat::ScriptedCamera camera;
    ASSERT_TRUE(camera.configure());
    std::atomic<int> calls{0};
    // Starts true, so the check below passes only if the callback actually wrote false.
    std::atomic<bool> valid{true};
    camera.captureStill([&](const plat::SampleBuffer& still) {
        valid = still.isValid();
        ++calls;
    });
    ASSERT_TRUE(testenv::waitUntil([&] { return calls.load() > 0; }));
    EXPECT_FALSE(valid.load());
    // Zero requests show that the invalid buffer came without asking a camera that was not
    // running.
    EXPECT_EQ(camera.stillRequests(), 0);
}

TEST(ImageCodec, AnOrientationTagWrittenIsTheOneRead)
{
    const QByteArray jpeg = plat::ImageCodec::encodeJpeg(frameOf(100), 0.9);
    for (auto orientation : {plat::ImageOrientation::Up, plat::ImageOrientation::Right, plat::ImageOrientation::Left,
                             plat::ImageOrientation::Down, plat::ImageOrientation::LeftMirrored}) {
        const auto info = plat::ImageCodec::probeJpeg(plat::ImageCodec::withOrientationTag(jpeg, orientation));
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->orientation, orientation);
    }
    // Input that is not a JPEG gives an empty result rather than a tagged copy.
    EXPECT_TRUE(plat::ImageCodec::withOrientationTag(QByteArray("not a picture"), plat::ImageOrientation::Right).isEmpty());
}

TEST(ImageCodec, ReducedDecodingDividesTheStoredSize)
{
    QImage image(1000, 600, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // The Right tag would turn the picture, so the expected sizes show decoding keeps the stored
    // size: at d = 8 the result is 125 by 75, not 75 by 125.
    const QByteArray jpeg = plat::ImageCodec::withOrientationTag(plat::ImageCodec::encodeJpeg(image, 0.9),
                                                                 plat::ImageOrientation::Right);
    for (int d : {1, 2, 4, 8})
        EXPECT_EQ(plat::ImageCodec::decodeStoredPixelsReduced(jpeg, d).size(), QSize(1000 / d, 600 / d)) << d;
}

TEST(SceneCamera, FramesAreUprightWithTheirTruthAndStillsAreStoredLandscapeTagged)
{
    plat::SceneCamera::Options options;
    // Frames are portrait, while the still comes back stored as 400 by 300 with a Right tag rather
    // than 300 by 400 upright.
    options.frameSize = QSize(180, 320);
    options.sceneSize = QSize(270, 480);
    options.stillSize = QSize(300, 400);
    options.shots = {{0, 7}};
    plat::SceneCamera camera(options);
    ASSERT_TRUE(camera.configure());
    std::atomic<int> frames{0};
    std::mutex mutex;
    QSize frameSize;
    camera.setFrameHandler([&](const plat::SampleBuffer& frame) {
        std::lock_guard lock(mutex);
        frameSize = frame.imageBuffer().size();
        ++frames;
    });
    camera.startRunning();
    // Waiting for three frames ensures `lastFrameTruth` describes a frame already delivered.
    ASSERT_TRUE(testenv::waitUntil([&] { return frames.load() >= 3; }));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(frameSize, options.frameSize);
    }
    const plat::SceneCamera::Truth truth = camera.lastFrameTruth();
    EXPECT_TRUE(truth.hasPage);
    ASSERT_EQ(truth.corners.size(), 4);
    // The centre of the page's bounding box must lie inside the frame.
    EXPECT_TRUE(QRectF(QPointF(), QSizeF(options.frameSize)).contains(truth.corners.boundingRect().center()));

    std::atomic<bool> done{false};
    plat::SampleBuffer still;
    camera.captureStill([&](const plat::SampleBuffer& buffer) {
        still = buffer;
        done = true;
    });
    ASSERT_TRUE(testenv::waitUntil([&] { return done.load(); }));
    ASSERT_TRUE(still.isValid());
    const auto info = plat::ImageCodec::probeJpeg(plat::SampleBuffer::jpegStillImageNSDataRepresentation(still));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->pixelSize, QSize(400, 300));
    EXPECT_EQ(info->orientation, plat::ImageOrientation::Right);
    camera.stopRunning();
    // After stopRunning, waitUntilApplied reports the camera as not running.
    EXPECT_FALSE(camera.waitUntilApplied());
    // The handler refers to `mutex` and `frameSize`, so it is cleared before they go out of scope.
    camera.setFrameHandler({});
}

} // namespace
