#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include <QPointer>
#include <QTimer>

#include "Capture/CameraParentView.h"
#include "platform/capture/CameraDevice.h"
#include "platform/core/ContextCallback.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/vision/RectangleDetector.h"

namespace app {

class zCameraManager;

// The live document camera of the capture screen: the camera's preview, the live page outline and
// the still capture, on the layout of CameraParentView. The account's automatic-cropping switch
// is read afresh at every use:
// - on: every 0.65 s the gate opens and the next frame is searched; the biggest rectangle found
//   is remembered (or forgotten when none is); each frame with a rectangle remembered raises the
//   confidence by 0.5 and, above 1.0, outlines it with the rest of the preview tinted; a frame
//   with none sets it to 0 and clears the outline. A still is straightened to the biggest
//   rectangle found in the still itself, or given whole and upright.
// - off: no search; the preview shows the A4 guide frame with the rest tinted, and a still is cut
//   to the guide frame.
//
// Threads: frames are handled on the camera's frame worker; the gate, the remembered rectangle and
// the confidence are shared with the main thread under one lock. Every view change, start(),
// stop(), autoRectImg() and startCaptureImage() are on the main thread, and so is the picture
// hand-over. Destroying the view stops its timer and its frame handling first; a still that
// completes after the view has gone delivers nothing.
class CameraSessionView : public CameraParentView {
    Q_OBJECT
public:
    static constexpr double kConfidenceStep = 0.5;
    static constexpr double kConfidenceNeeded = 1.0;
    // The gate period: 0.65 s as the single-precision value it was given as, in whole ms.
    static constexpr int kGateIntervalMs = 650;

    // The camera comes from the settings, or is the one given (tests, benchmarks).
    CameraSessionView(const QRectF& frame, const OrderModel& order, QWidget* parent = nullptr);
    CameraSessionView(const QRectF& frame, const OrderModel& order, std::unique_ptr<plat::CameraDevice> camera,
                      QWidget* parent = nullptr);
    ~CameraSessionView() override;

    zCameraManager* cameraMgr() const { return cameraMgr_; }
    // The overlay; made on first use, it joins the preview when it first draws.
    plat::ShapeLayer* coverLayer();
    bool hasCoverLayer() const { return overlayMade_.load(); }
    bool isSessionConfigured() const { return configured_; }

    // Called on the main thread with the picture of each shutter press, or with nothing when the
    // press gave no picture (no camera, an invalid still, a crop or correction that gave nothing).
    using PictureBlock = std::function<void(const std::optional<plat::Image>& picture)>;
    void setScanRectangleCompleteBlock(QObject* context, PictureBlock block)
    {
        scanRectangleCompleteBlock_ = {context, std::move(block)};
    }

    void start();
    void stop();
    // Applies a changed automatic-cropping switch.
    void autoRectImg();
    // Takes one still; the result goes to the picture block exactly once.
    void startCaptureImage();
    // The gate timer's action: lets the next frame be searched.
    void enableBorderDetectFrame();
    bool isGateTimerActive() const { return gateTimer_ && gateTimer_->isActive(); }
    QTimer* gateTimer() const { return gateTimer_; }

    // The per-frame step (frame worker; tests may call it from any one thread at a time).
    void captureOutput(const plat::SampleBuffer& frame);
    bool isImageDetectionConfidenceEnough() const;

    // The detection state (tests and benchmarks).
    bool isGateOpen() const;
    std::optional<plat::RectangleFeature> rememberedRectangle() const;
    double imageDetectionConfidence() const;

    // The picture a still gives: with automatic cropping on (read now) the still straightened to
    // the biggest rectangle found in it, or whole and upright; off, the guide-frame band. Nothing
    // for an invalid still or when the crop or correction gives nothing. Any thread.
    static std::optional<plat::Image> pictureFromStill(const plat::SampleBuffer& still, const QRectF& kuangframe);
    // The biggest rectangle of a still, searched on a copy decoded at reduced scale, in the
    // still's stored grid (Core Image space). Any thread.
    static std::optional<plat::RectangleFeature> biggestRectangleInStill(const plat::SampleBuffer& still);

protected:
    void layoutSubviews() override;

private:
    void setUp();
    void restartGateTimer();
    void stopGateTimer();
    void drawBorderForImageRect(const QSizeF& frameExtent);
    void guDIng();
    void clearOverlay();
    void showPath(const QPainterPath& inner);
    void deliverPicture(const std::optional<plat::Image>& picture);

    zCameraManager* cameraMgr_ = nullptr;
    bool configured_ = false;
    QPointer<plat::ShapeLayer> coverLayer_;
    std::atomic<bool> overlayMade_{false};
    QPointer<QTimer> gateTimer_;
    plat::ContextCallback<void(const std::optional<plat::Image>&)> scanRectangleCompleteBlock_;

    // Shared by the frame worker, the main thread and the still completion.
    mutable std::mutex detectionMutex_;
    bool borderDetectOpened_ = false;
    std::optional<plat::RectangleFeature> borderDetectLastRectangleFeature_;
    double imageDetectionConfidence_ = 0;

    // Made on the main thread; copied on the workers to post back.
    QPointer<CameraSessionView> self_;
    // Gone with the view: a still completion that finds it expired does no work.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace app
