#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include <QImage>
#include <QPointF>

#include "platform/capture/FrameDelivery.h"
#include "platform/capture/SampleBuffer.h"

namespace plat {

class SerialQueue;

// The modes of the device settings. The app's numbers (torch 0 off, 1 on; focus 0 locked,
// 1 auto, 2 continuous; ...) are converted to these where they come in.
enum class TorchMode { Off, On, Auto };
enum class FlashMode { Off, On, Auto };
enum class FocusMode { Locked, AutoFocus, ContinuousAutoFocus };
enum class ExposureMode { Locked, AutoExpose, ContinuousAutoExposure };

// One camera with its capture session: a video input, a BGRA video-frame output that drops late
// frames, a JPEG still output and a preview output. Back ends derive from it (a real camera, a
// camera playing generated scenes, a scripted one for tests).
//
// Threads:
// - configure(), startRunning(), stopRunning(), isRunning(), the settings and captureStill() are
//   called on the main thread.
// - Starting and stopping are applied one after the other, in the order asked, on the device's
//   session worker; a quick stop, start, stop ends stopped.
// - Frames reach the frame handler on the device's frame worker, one at a time; a frame that
//   arrives while the handler is busy waits in a one-frame slot, where the next one replaces it.
// - The still completion runs on a worker of the back end's choosing, exactly once per call.
class CameraDevice {
public:
    using FrameHandler = FrameDelivery::Handler;
    // Called with the still, or with an invalid buffer when no still could be taken.
    using StillCompletion = std::function<void(const SampleBuffer& still)>;
    // Receives every frame for display, on whatever thread the back end produces it; it must be
    // quick and thread-safe (it is the preview's frame sink).
    using PreviewOutput = std::function<void(const QImage& frame)>;

    CameraDevice();
    virtual ~CameraDevice();
    CameraDevice(const CameraDevice&) = delete;
    CameraDevice& operator=(const CameraDevice&) = delete;

    // Sets the input and the outputs up; false when that cannot be done (no camera, access
    // refused, an output the device cannot take). Once true, later calls return true at once.
    bool configure();
    bool isConfigured() const { return configured_; }

    // Whether the device runs, as of the last start or stop asked for (what holds once the
    // session worker has applied it).
    bool isRunning() const { return requestedRunning_; }
    void startRunning();
    void stopRunning();
    // Whether the session worker has applied a start last; blocks until everything asked before
    // is applied. For tests and benchmarks.
    bool waitUntilApplied();

    // The frame handler (null: none). Clearing it waits for a call in progress to return, so the
    // owner of a handler clears it before it goes. Not to be called from the handler itself.
    void setFrameHandler(FrameHandler handler) { frames_.setHandler(std::move(handler)); }
    void setPreviewOutput(PreviewOutput output);
    const FrameDelivery& frameDelivery() const { return frames_; }

    // Takes one still; the completion is called exactly once. A device that is not configured or
    // not running completes with an invalid buffer.
    void captureStill(StillCompletion completion);

    // The device lock for changing settings; false when the device refuses it.
    virtual bool lockForConfiguration() { return true; }
    virtual void unlockForConfiguration() {}

    virtual bool hasTorch() const { return false; }
    virtual bool isTorchModeSupported(TorchMode) const { return false; }
    virtual TorchMode torchMode() const { return TorchMode::Off; }
    virtual void setTorchMode(TorchMode) {}
    virtual bool hasFlash() const { return false; }
    virtual bool isFlashModeSupported(FlashMode) const { return false; }
    virtual FlashMode flashMode() const { return FlashMode::Off; }
    virtual void setFlashMode(FlashMode) {}

    // Points of interest run from (0, 0) to (1, 1) over the picture.
    virtual bool isFocusPointOfInterestSupported() const { return false; }
    virtual bool isFocusModeSupported(FocusMode) const { return false; }
    virtual bool isSmoothAutoFocusSupported() const { return false; }
    virtual void setSmoothAutoFocusEnabled(bool) {}
    virtual FocusMode focusMode() const { return FocusMode::Locked; }
    virtual void setFocusMode(FocusMode) {}
    virtual void setFocusPointOfInterest(QPointF) {}
    virtual bool isExposurePointOfInterestSupported() const { return false; }
    virtual bool isExposureModeSupported(ExposureMode) const { return false; }
    virtual ExposureMode exposureMode() const { return ExposureMode::Locked; }
    virtual void setExposureMode(ExposureMode) {}
    virtual void setExposurePointOfInterest(QPointF) {}
    // Whether the exposure is still settling after a change.
    virtual bool isAdjustingExposure() const { return false; }

protected:
    // Back-end work: set up (main thread); start or stop producing frames (session worker); take a
    // still and call the completion exactly once, from any thread.
    virtual bool configureDevice() = 0;
    virtual void applyRunning(bool running) = 0;
    virtual void takeStill(StillCompletion completion) = 0;

    // A new frame from the back end, any thread: shown by the preview output and offered to the
    // frame handler (latest wins).
    void deliverFrame(const QImage& frame);

    // Stops the device and the session worker: a back end calls it first in its destructor, so
    // that no worker runs into its half-destroyed parts.
    void shutDown();

private:
    bool configured_ = false;
    bool requestedRunning_ = false;
    std::atomic<bool> appliedRunning_{false};
    std::unique_ptr<SerialQueue> session_;
    FrameDelivery frames_;
    std::mutex previewMutex_;
    PreviewOutput preview_;
};

} // namespace plat
