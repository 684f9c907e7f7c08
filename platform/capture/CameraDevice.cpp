/*
 * Common device behaviour over back-end hooks. Start and stop requests are recorded at once in
 * requestedRunning_ and applied in order on the session queue, where appliedRunning_ follows, and
 * waitUntilApplied drains that queue. Back-end frames go to the preview output under a mutex, then
 * to frames_. shutDown stops the device, removes the queue and clears both outputs.
 */
#include "platform/capture/CameraDevice.h"

#include "platform/core/Dispatch.h"

namespace plat {

CameraDevice::CameraDevice()
    : session_(std::make_unique<SerialQueue>(QStringLiteral("session queue")))
{
}

CameraDevice::~CameraDevice()
{
    // A back end has shut down already; this covers a device that never ran.
    session_.reset();
}

bool CameraDevice::configure()
{
    // Only success is cached; a failed configuration is tried again on the next call.
    if (!configured_)
        configured_ = configureDevice();
    return configured_;
}

void CameraDevice::startRunning()
{
    if (requestedRunning_)
        return;
    requestedRunning_ = true;
    session_->async([this] {
        applyRunning(true);
        appliedRunning_ = true;
    });
}

void CameraDevice::stopRunning()
{
    if (!requestedRunning_)
        return;
    requestedRunning_ = false;
    session_->async([this] {
        applyRunning(false);
        appliedRunning_ = false;
    });
}

bool CameraDevice::waitUntilApplied()
{
    session_->sync([] {});
    return appliedRunning_;
}

void CameraDevice::setPreviewOutput(PreviewOutput output)
{
    // The old output moves into previous, which is declared before the lock, so it is destroyed
    // after the lock is released.
    PreviewOutput previous;
    std::lock_guard lock(previewMutex_);
    previous.swap(preview_);
    preview_ = std::move(output);
}

void CameraDevice::captureStill(StillCompletion completion)
{
    // Without configuration or a start request the completion still runs, asynchronously on the
    // global queue, with an empty buffer.
    if (!configured_ || !requestedRunning_) {
        dispatchGlobalAsync([completion = std::move(completion)] { completion(SampleBuffer()); });
        return;
    }
    takeStill(std::move(completion));
}

void CameraDevice::deliverFrame(const QImage& frame)
{
    const SampleBuffer buffer = SampleBuffer::fromPixelBuffer(frame);
    if (!buffer.isValid())
        return;
    {
        std::lock_guard lock(previewMutex_);
        if (preview_)
            preview_(buffer.imageBuffer());
    }
    frames_.offer(buffer);
}

void CameraDevice::shutDown()
{
    // A second call does nothing, since the queue is already gone.
    if (!session_)
        return;
    if (requestedRunning_) {
        requestedRunning_ = false;
        session_->async([this] {
            applyRunning(false);
            appliedRunning_ = false;
        });
    }
    session_.reset();
    setFrameHandler({});
    setPreviewOutput({});
}

} // namespace plat
