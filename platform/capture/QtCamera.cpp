/*
 * Drives the machine's default video input through Qt Multimedia for CameraDevice. configureDevice
 * builds a capture session with a camera, a video sink and an image capture, and wires up their
 * signals. Sink frames are converted to ARGB32 images and passed to deliverFrame. Each still
 * request is filed in Parts::pending under the id QImageCapture returns; the imageCaptured or
 * errorOccurred signal for that id removes it and answers it on a global queue with a JPEG or an
 * invalid buffer. The settings map this layer's enums onto QCamera's, and act as unsupported while
 * no camera exists.
 */
#include "platform/capture/QtCamera.h"

#include <map>

#include <QCamera>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>

#include "platform/core/Dispatch.h"
#include "platform/graphics/ImageCodec.h"

namespace plat {

struct QtCamera::Parts {
    QMediaCaptureSession session;
    std::unique_ptr<QCamera> camera;
    std::unique_ptr<QVideoSink> sink;
    std::unique_ptr<QImageCapture> capture;
    // Stills asked for and not yet answered, by capture id (main thread).
    std::map<int, StillCompletion> pending;
};

QtCamera::QtCamera()
    : parts_(std::make_unique<Parts>())
{
}

QtCamera::~QtCamera()
{
    // The session worker is stopped before the parts go. Stills still pending are then answered
    // with invalid buffers, so their callers get an answer.
    shutDown();
    for (auto& [id, completion] : parts_->pending)
        completion(SampleBuffer());
}

bool QtCamera::isAvailable()
{
    return !QMediaDevices::defaultVideoInput().isNull();
}

bool QtCamera::configureDevice()
{
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    // Returns before any part is made, so camera stays null and every setting below falls back to
    // its "unsupported" answer.
    if (device.isNull())
        return false;
    Parts& p = *parts_;
    p.camera = std::make_unique<QCamera>(device);
    p.sink = std::make_unique<QVideoSink>();
    p.capture = std::make_unique<QImageCapture>();
    p.session.setCamera(p.camera.get());
    p.session.setVideoSink(p.sink.get());
    p.session.setImageCapture(p.capture.get());
    // Converted where the sink reports, off the main thread when the back end allows it.
    QObject::connect(
        p.sink.get(), &QVideoSink::videoFrameChanged, p.sink.get(),
        [this](const QVideoFrame& frame) {
            // A frame that cannot be mapped to an image gives a null QImage and is skipped.
            QImage image = frame.toImage();
            if (!image.isNull())
                deliverFrame(image.convertToFormat(QImage::Format_ARGB32));
        },
        Qt::DirectConnection);
    // The capture is the context object, so this lambda runs on the capture's thread, where
    // pending is kept.
    QObject::connect(p.capture.get(), &QImageCapture::imageCaptured, p.capture.get(), [this](int id, const QImage& image) {
        // An id with no entry has already been answered, so a second signal for it does nothing.
        auto it = parts_->pending.find(id);
        if (it == parts_->pending.end())
            return;
        StillCompletion completion = std::move(it->second);
        parts_->pending.erase(it);
        // The JPEG is encoded at quality 0.92 on the global queue, off the thread that received
        // the signal.
        dispatchGlobalAsync([image, completion = std::move(completion)] {
            completion(SampleBuffer::fromJpegStill(ImageCodec::encodeJpeg(image, 0.92)));
        });
    });
    QObject::connect(p.capture.get(), &QImageCapture::errorOccurred, p.capture.get(),
                     [this](int id, QImageCapture::Error, const QString&) {
                         auto it = parts_->pending.find(id);
                         if (it == parts_->pending.end())
                             return;
                         StillCompletion completion = std::move(it->second);
                         parts_->pending.erase(it);
                         dispatchGlobalAsync([completion = std::move(completion)] { completion(SampleBuffer()); });
                     });
    // Configuration fails if the camera reports an error just after construction.
    return p.camera->error() == QCamera::NoError;
}

void QtCamera::applyRunning(bool running)
{
    QCamera* camera = parts_->camera.get();
    // Before configuration there is no camera, so starting and stopping do nothing.
    if (!camera)
        return;
    // The camera belongs to the main thread; queued calls keep the order they were asked in.
    QMetaObject::invokeMethod(
        camera, [camera, running] { camera->setActive(running); }, Qt::QueuedConnection);
}

void QtCamera::takeStill(StillCompletion completion)
{
    QImageCapture* capture = parts_->capture.get();
    const int id = capture ? capture->capture() : -1;
    // A negative id means no request was filed, so the completion is answered at once, still
    // asynchronously like the other paths.
    if (id < 0) {
        dispatchGlobalAsync([completion = std::move(completion)] { completion(SampleBuffer()); });
        return;
    }
    // Kept until the imageCaptured or errorOccurred signal for this id arrives, or until the
    // destructor answers it.
    parts_->pending.emplace(id, std::move(completion));
}

namespace {

// TorchMode::Off, and any value outside the enum, becomes QCamera::TorchOff.
QCamera::TorchMode toQt(TorchMode mode)
{
    switch (mode) {
    case TorchMode::On:
        return QCamera::TorchOn;
    case TorchMode::Auto:
        return QCamera::TorchAuto;
    case TorchMode::Off:
        break;
    }
    return QCamera::TorchOff;
}

QCamera::FlashMode toQt(FlashMode mode)
{
    switch (mode) {
    case FlashMode::On:
        return QCamera::FlashOn;
    case FlashMode::Auto:
        return QCamera::FlashAuto;
    case FlashMode::Off:
        break;
    }
    return QCamera::FlashOff;
}

} // namespace

bool QtCamera::hasTorch() const
{
    // Having a torch means the camera accepts TorchOn.
    return parts_->camera && parts_->camera->isTorchModeSupported(QCamera::TorchOn);
}

bool QtCamera::isTorchModeSupported(TorchMode mode) const
{
    return parts_->camera && parts_->camera->isTorchModeSupported(toQt(mode));
}

TorchMode QtCamera::torchMode() const
{
    if (!parts_->camera)
        return TorchMode::Off;
    switch (parts_->camera->torchMode()) {
    case QCamera::TorchOn:
        return TorchMode::On;
    case QCamera::TorchAuto:
        return TorchMode::Auto;
    case QCamera::TorchOff:
        break;
    }
    return TorchMode::Off;
}

void QtCamera::setTorchMode(TorchMode mode)
{
    if (parts_->camera)
        parts_->camera->setTorchMode(toQt(mode));
}

bool QtCamera::hasFlash() const
{
    return parts_->camera && parts_->camera->isFlashModeSupported(QCamera::FlashOn);
}

bool QtCamera::isFlashModeSupported(FlashMode mode) const
{
    return parts_->camera && parts_->camera->isFlashModeSupported(toQt(mode));
}

FlashMode QtCamera::flashMode() const
{
    if (!parts_->camera)
        return FlashMode::Off;
    switch (parts_->camera->flashMode()) {
    case QCamera::FlashOn:
        return FlashMode::On;
    case QCamera::FlashAuto:
        return FlashMode::Auto;
    case QCamera::FlashOff:
        break;
    }
    return FlashMode::Off;
}

void QtCamera::setFlashMode(FlashMode mode)
{
    if (parts_->camera)
        parts_->camera->setFlashMode(toQt(mode));
}

bool QtCamera::isFocusPointOfInterestSupported() const
{
    return parts_->camera && parts_->camera->supportedFeatures().testFlag(QCamera::Feature::CustomFocusPoint);
}

bool QtCamera::isFocusModeSupported(FocusMode mode) const
{
    if (!parts_->camera)
        return false;
    switch (mode) {
    case FocusMode::Locked:
        // Locked maps to manual focus. Both auto modes map to Qt's single FocusModeAuto.
        return parts_->camera->isFocusModeSupported(QCamera::FocusModeManual);
    case FocusMode::AutoFocus:
    case FocusMode::ContinuousAutoFocus:
        return parts_->camera->isFocusModeSupported(QCamera::FocusModeAuto);
    }
    return false;
}

FocusMode QtCamera::focusMode() const
{
    // Every non-manual Qt mode reads back as ContinuousAutoFocus, so after
    // setFocusMode(AutoFocus), focusMode() returns ContinuousAutoFocus.
    if (!parts_->camera || parts_->camera->focusMode() == QCamera::FocusModeManual)
        return FocusMode::Locked;
    return FocusMode::ContinuousAutoFocus;
}

void QtCamera::setFocusMode(FocusMode mode)
{
    if (parts_->camera)
        parts_->camera->setFocusMode(mode == FocusMode::Locked ? QCamera::FocusModeManual : QCamera::FocusModeAuto);
}

void QtCamera::setFocusPointOfInterest(QPointF point)
{
    // The point runs from (0, 0) to (1, 1) over the picture; isFocusPointOfInterestSupported tells
    // whether the camera honours it.
    if (parts_->camera)
        parts_->camera->setCustomFocusPoint(point);
}

} // namespace plat
