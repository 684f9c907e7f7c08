#pragma once

#include <memory>

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>

#include "platform/capture/CameraDevice.h"
#include "platform/core/ContextCallback.h"
#include "platform/graphics/Image.h"
#include "platform/ui/PreviewView.h"

namespace app {

// The document camera: one camera device (the one the settings choose, or the one given) with its
// video-frame and still outputs and an aspect-fill preview, and the device settings the capture
// screen needs (torch, flash, focus and exposure). Main thread, unless a function says otherwise.
class zCameraManager : public QObject {
    Q_OBJECT
public:
    // The torch and flash modes as numbers (0 off, 1 on, 2 auto), as the capture screen passes them.
    static plat::TorchMode torchModeFromNumber(int mode);

    explicit zCameraManager(QObject* parent = nullptr);
    // Takes the given device instead of the chosen one (tests, benchmarks).
    explicit zCameraManager(std::unique_ptr<plat::CameraDevice> device, QObject* parent = nullptr);
    // Stops the camera and its frame delivery before anything else goes.
    ~zCameraManager() override;

    plat::CameraDevice& activeCamera() const { return *device_; }

    // Sets the camera's input and outputs up; false when that cannot be done. Then the focus is
    // not left locked: a locked focus becomes single autofocus where supported.
    bool configSession();
    // Starts the camera when it is not running / stops it when it is; applied in the order asked,
    // off the main thread.
    void startCapture();
    void stopCapture();
    bool isRunning() const { return device_->isRunning(); }

    // The preview: made on first use, unparented; it belongs to the view it is added to. It shows
    // the camera's frames from then on.
    plat::PreviewView* previewLayer();

    // One still, decoded upright, to the success block on the main thread; without a still
    // nothing is called.
    void takePicture();
    void setTakePictureSuccessBlock(QObject* context, std::function<void(const plat::Image&)> block)
    {
        takePictureSuccessBlock_ = {context, std::move(block)};
    }

    plat::FlashMode flashMode() const { return device_->flashMode(); }
    void setFlashMode(plat::FlashMode mode);
    bool cameraHasTorch() const { return device_->hasTorch(); }
    plat::TorchMode torchMode() const { return device_->torchMode(); }
    // Changes the torch when it is another mode and the camera has that mode; otherwise nothing.
    void setTorchMode(plat::TorchMode mode);
    bool cameraSupportsTapToFocus() const { return device_->isFocusPointOfInterestSupported(); }
    // Points run from (0, 0) to (1, 1) over the picture.
    void focusAtPoint(QPointF point);
    // Exposes at the point, and locks the exposure once it has settled there (where supported).
    void exposeAtPoint(QPointF point);
    // Continuous focus and exposure at the centre, each where supported.
    void resetFocusAndExposureModes();

private:
    void watchExposure();

    std::unique_ptr<plat::CameraDevice> device_;
    QPointer<plat::PreviewView> preview_;
    plat::ContextCallback<void(const plat::Image&)> takePictureSuccessBlock_;
    QPointer<QTimer> exposureWatch_;
};

} // namespace app
