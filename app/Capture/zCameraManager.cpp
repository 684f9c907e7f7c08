/*
 * Drives one camera device for the capture screen: setting it up, running it, preview, stills,
 * torch and flash, and focus and exposure at a point. configSession configures the device and,
 * under its lock, turns on smooth autofocus and a usable focus mode; startCapture and stopCapture
 * only act when the running state differs. takePicture hands a decoded still to
 * takePictureSuccessBlock_ on the main queue. exposeAtPoint may start a polling timer that locks
 * exposure once it settles; device_, preview_ and that timer are the state these methods share.
 */
#include "Capture/zCameraManager.h"

#include "platform/capture/CameraBackend.h"
#include "platform/core/Dispatch.h"
#include "platform/core/Release.h"
#include "platform/graphics/ImageCodec.h"

namespace app {

namespace {

// How often a settling exposure is looked at.
constexpr int kExposureWatchMs = 50;
// Used as both the focus and the exposure point when resetting.
const QPointF kCentre(0.5, 0.5);

// Runs the change under the device lock; nothing when the lock is refused.
template <typename F>
void underLock(plat::CameraDevice& device, F&& change)
{
    if (!device.lockForConfiguration())
        return;
    change();
    device.unlockForConfiguration();
}

} // namespace

plat::TorchMode zCameraManager::torchModeFromNumber(int mode)
{
    switch (mode) {
    case 1:
        return plat::TorchMode::On;
    case 2:
        return plat::TorchMode::Auto;
    default:
        return plat::TorchMode::Off;
    }
}

zCameraManager::zCameraManager(QObject* parent)
    : zCameraManager(plat::makeCameraDevice(), parent)
{
}

// The device may be passed in; the other constructor uses the platform's.
zCameraManager::zCameraManager(std::unique_ptr<plat::CameraDevice> device, QObject* parent)
    : QObject(parent)
    , device_(std::move(device))
{
}

zCameraManager::~zCameraManager()
{
    // The preview output and frame handler are detached before the device is released.
    device_->setPreviewOutput({});
    device_->setFrameHandler({});
    device_.reset();
}

bool zCameraManager::configSession()
{
    // A failed configure returns false without touching the focus settings.
    if (!device_->configure())
        return false;
    plat::CameraDevice& camera = *device_;
    underLock(camera, [&camera] {
        if (camera.isSmoothAutoFocusSupported())
            camera.setSmoothAutoFocusEnabled(true);
        plat::FocusMode mode = camera.focusMode();
        // A locked focus is turned into autofocus; any other mode is kept, and set only if
        // supported.
        if (mode == plat::FocusMode::Locked)
            mode = plat::FocusMode::AutoFocus;
        if (camera.isFocusModeSupported(mode))
            camera.setFocusMode(mode);
    });
    return true;
}

void zCameraManager::startCapture()
{
    if (!device_->isRunning())
        device_->startRunning();
}

void zCameraManager::stopCapture()
{
    if (device_->isRunning())
        device_->stopRunning();
}

plat::PreviewView* zCameraManager::previewLayer()
{
    // Made once; the device sends its preview to it from the first call on.
    if (!preview_) {
        preview_ = new plat::PreviewView();
        device_->setPreviewOutput(preview_->frameSink());
    }
    return preview_;
}

void zCameraManager::takePicture()
{
    QPointer<zCameraManager> self(this);
    device_->captureStill([self](const plat::SampleBuffer& still) {
        // An invalid buffer or an undecodable still ends here, and the success block is not called
        // at all.
        if (!still.isValid())
            return;
        const plat::Image picture = plat::ImageCodec::decode(plat::SampleBuffer::jpegStillImageNSDataRepresentation(still));
        if (picture.isNull())
            return;
        // The block runs on the main queue and only while the manager exists.
        plat::dispatchMainAsync([self, picture] {
            if (self)
                self->takePictureSuccessBlock_(picture);
        });
    });
}

void zCameraManager::setFlashMode(plat::FlashMode mode)
{
    plat::CameraDevice& camera = *device_;
    // An unchanged or unsupported mode returns before the lock is taken.
    if (camera.flashMode() == mode || !camera.isFlashModeSupported(mode))
        return;
    underLock(camera, [&camera, mode] { camera.setFlashMode(mode); });
}

void zCameraManager::setTorchMode(plat::TorchMode mode)
{
    plat::CameraDevice& camera = *device_;
    if (camera.torchMode() == mode || !camera.isTorchModeSupported(mode))
        return;
    underLock(camera, [&camera, mode] { camera.setTorchMode(mode); });
}

void zCameraManager::focusAtPoint(QPointF point)
{
    plat::CameraDevice& camera = *device_;
    if (!camera.isFocusPointOfInterestSupported() || !camera.isFocusModeSupported(plat::FocusMode::AutoFocus))
        return;
    underLock(camera, [&camera, point] {
        camera.setFocusPointOfInterest(point);
        camera.setFocusMode(plat::FocusMode::AutoFocus);
    });
}

void zCameraManager::exposeAtPoint(QPointF point)
{
    plat::CameraDevice& camera = *device_;
    if (!camera.isExposurePointOfInterestSupported() ||
        !camera.isExposureModeSupported(plat::ExposureMode::ContinuousAutoExposure))
        return;
    bool watch = false;
    underLock(camera, [&] {
        camera.setExposurePointOfInterest(point);
        camera.setExposureMode(plat::ExposureMode::ContinuousAutoExposure);
        // The watch is started only where exposure can later be locked.
        watch = camera.isExposureModeSupported(plat::ExposureMode::Locked);
    });
    if (watch)
        watchExposure();
}

void zCameraManager::watchExposure()
{
    // Once the exposure has settled at the new point it is locked there. The watch belongs to the
    // manager and ends with it.
    if (exposureWatch_)
        return;
    // A second call while a watch runs returns above; the running watch then locks whatever
    // exposure settles.
    auto* timer = new QTimer(this);
    exposureWatch_ = timer;
    timer->setInterval(kExposureWatchMs);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        plat::CameraDevice& camera = *device_;
        // Polled every 50 ms while the exposure still adjusts.
        if (camera.isAdjustingExposure())
            return;
        timer->stop();
        // Released later rather than now, since this runs inside the timer's own timeout.
        plat::release(timer, plat::Release::Later);
        if (!camera.isExposureModeSupported(plat::ExposureMode::Locked))
            return;
        underLock(camera, [&camera] { camera.setExposureMode(plat::ExposureMode::Locked); });
    });
    timer->start();
}

void zCameraManager::resetFocusAndExposureModes()
{
    plat::CameraDevice& camera = *device_;
    // Support is checked before locking; focus and exposure are reset independently, each only
    // where supported.
    const bool focus = camera.isFocusPointOfInterestSupported() &&
        camera.isFocusModeSupported(plat::FocusMode::ContinuousAutoFocus);
    const bool exposure = camera.isExposurePointOfInterestSupported() &&
        camera.isExposureModeSupported(plat::ExposureMode::ContinuousAutoExposure);
    underLock(camera, [&] {
        if (focus) {
            camera.setFocusMode(plat::FocusMode::ContinuousAutoFocus);
            camera.setFocusPointOfInterest(kCentre);
        }
        if (exposure) {
            camera.setExposureMode(plat::ExposureMode::ContinuousAutoExposure);
            camera.setExposurePointOfInterest(kCentre);
        }
    });
}

} // namespace app
