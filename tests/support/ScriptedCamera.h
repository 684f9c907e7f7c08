#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/capture/CameraDevice.h"

namespace plat {

// A camera driven from test code: frames and stills come when the test hands them over, with
// counters of what the code under test asked for and failures on demand.
class ScriptedCamera : public CameraDevice {
public:
    struct Capabilities {
        bool configures = true;
        bool torch = false;
        bool flash = false;
        bool focusPoint = false;
        bool exposurePoint = false;
        bool lockable = true;
    };

    ScriptedCamera();
    explicit ScriptedCamera(Capabilities capabilities);
    ~ScriptedCamera() override;

    // Hands a frame to the preview and the frame handler (on the device's frame worker).
    void pushFrame(const QImage& frame) { deliverFrame(frame); }
    // Completes the oldest still asked for with the buffer, on a thread of its own, and waits
    // until the completion has returned; false when no still was asked for.
    bool completeStill(const SampleBuffer& still);
    int pendingStills() const;
    // Takes the oldest completion out (empty when none), for the test to call when it likes.
    StillCompletion takeStillCompletion();

    // What was asked for.
    std::vector<bool> appliedRunning() const;
    int lockCount() const { return locks_; }
    int torchChanges() const { return torchChanges_; }
    int stillRequests() const { return stillRequests_; }

    bool lockForConfiguration() override;
    bool hasTorch() const override { return caps_.torch; }
    bool isTorchModeSupported(TorchMode) const override { return caps_.torch; }
    TorchMode torchMode() const override { return torch_; }
    void setTorchMode(TorchMode mode) override;
    bool isFocusPointOfInterestSupported() const override { return caps_.focusPoint; }
    bool isFocusModeSupported(FocusMode) const override { return caps_.focusPoint; }
    FocusMode focusMode() const override { return focus_; }
    void setFocusMode(FocusMode mode) override { focus_ = mode; }
    void setFocusPointOfInterest(QPointF point) override { focusPoint_ = point; }
    QPointF focusPointOfInterest() const { return focusPoint_; }
    bool isExposurePointOfInterestSupported() const override { return caps_.exposurePoint; }
    bool isExposureModeSupported(ExposureMode) const override { return caps_.exposurePoint; }
    ExposureMode exposureMode() const override { return exposure_; }
    void setExposureMode(ExposureMode mode) override { exposure_ = mode; }
    void setExposurePointOfInterest(QPointF point) override { exposurePoint_ = point; }
    QPointF exposurePointOfInterest() const { return exposurePoint_; }

protected:
    bool configureDevice() override { return caps_.configures; }
    void applyRunning(bool running) override;
    void takeStill(StillCompletion completion) override;

private:
    Capabilities caps_;
    mutable std::mutex mutex_;
    std::vector<bool> applied_;
    std::vector<StillCompletion> stills_;
    std::atomic<int> stillRequests_{0};
    int locks_ = 0;
    int torchChanges_ = 0;
    TorchMode torch_ = TorchMode::Off;
    FocusMode focus_ = FocusMode::Locked;
    ExposureMode exposure_ = ExposureMode::Locked;
    QPointF focusPoint_;
    QPointF exposurePoint_;
};

} // namespace plat
