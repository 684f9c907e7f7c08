#pragma once

#include <memory>

#include "platform/capture/CameraDevice.h"

namespace plat {

// The machine's default video input through Qt Multimedia. Frames come as the camera sends them
// (upright, as a fixed camera sees); stills are the camera's pictures encoded as JPEG without an
// orientation tag, as they are upright already. Torch and flash where the camera has them, and a
// focus point where it takes one; no exposure point (Qt offers none).
class QtCamera : public CameraDevice {
public:
    QtCamera();
    ~QtCamera() override;

    // Whether the machine has a video input. Main thread.
    static bool isAvailable();

    bool hasTorch() const override;
    bool isTorchModeSupported(TorchMode mode) const override;
    TorchMode torchMode() const override;
    void setTorchMode(TorchMode mode) override;
    bool hasFlash() const override;
    bool isFlashModeSupported(FlashMode mode) const override;
    FlashMode flashMode() const override;
    void setFlashMode(FlashMode mode) override;
    bool isFocusPointOfInterestSupported() const override;
    bool isFocusModeSupported(FocusMode mode) const override;
    FocusMode focusMode() const override;
    void setFocusMode(FocusMode mode) override;
    void setFocusPointOfInterest(QPointF point) override;

protected:
    bool configureDevice() override;
    void applyRunning(bool running) override;
    void takeStill(StillCompletion completion) override;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace plat
