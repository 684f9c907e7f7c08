/*
 * Runs live border detection and still capture on top of the camera view. Frames come in through
 * captureOutput and reach the main thread only as queued tasks, each checking a QPointer to this
 * view first. A repeating main-thread timer opens a gate that lets one frame be searched for its
 * biggest rectangle. A confidence count, held with that rectangle under detectionMutex_, decides
 * whether the main thread draws it as a hole in a tinted cover or clears the cover. With automatic
 * cropping off, each frame instead queues the fixed A4 guide. Stills are cut to the guide or
 * straightened to a rectangle found in a reduced decode, and the result is handed back on the main
 * thread.
 */
#include "Capture/CameraSessionView.h"

#include <algorithm>

#include <QPainterPath>

#include "Account/UserDatas.h"
#include "Capture/zCameraManager.h"
#include "Capture/zQuadrilateral.h"
#include "Capture/zRectangleDetectHelper.h"
#include "platform/core/Dispatch.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/vision/FilterWorkers.h"

namespace app {

namespace {

// The overlay's look.
const QColor kTint(73, 130, 180, qRound(0.4 * 255));
const QColor kStroke(Qt::white);
constexpr qreal kStrokeWidth = 2.0;

// A still is searched on a copy whose long side is at least this many pixels, decoded at 1/2,
// 1/4 or 1/8 scale straight from the JPEG.
constexpr int kStillSearchSide = 1000;

// Read on each call, so a changed setting takes effect at the next frame or action.
bool cropImgeAuto()
{
    return UserDatas::sharedMemory()->cropImgeAuto();
}

} // namespace

CameraSessionView::CameraSessionView(const QRectF& frame, const OrderModel& order, QWidget* parent)
    : CameraParentView(frame, order, parent)
{
    // The manager is made before setUp, which uses its camera and preview layer.
    cameraMgr_ = new zCameraManager(this);
    setUp();
}

CameraSessionView::CameraSessionView(const QRectF& frame, const OrderModel& order, std::unique_ptr<plat::CameraDevice> camera,
                                     QWidget* parent)
    : CameraParentView(frame, order, parent)
{
    cameraMgr_ = new zCameraManager(std::move(camera), this);
    setUp();
}

CameraSessionView::~CameraSessionView()
{
    // The gate timer stops first so no gate opens during teardown.
    stopGateTimer();
    // No frame is handled from here on, and none is being handled.
    cameraMgr_->activeCamera().setFrameHandler({});
    // Expiring alive_ makes a still callback that is still pending return before doing any work.
    alive_.reset();
}

void CameraSessionView::setUp()
{
    // Queued work takes copies of self_ as QPointers, which lets it detect a destroyed view.
    self_ = this;
    // The enhancement of the first picture then finds its threads running.
    plat::prepareFilterWorkers();
    // The handler is set even when configuration fails below; only the preview layer is skipped
    // then.
    cameraMgr_->activeCamera().setFrameHandler([this](const plat::SampleBuffer& frame) { captureOutput(frame); });
    configured_ = cameraMgr_->configSession();
    // Without a configured session no preview layer is added, and layoutSubviews leaves it alone
    // through configured_.
    if (!configured_)
        return;
    plat::PreviewView* layer = cameraMgr_->previewLayer();
    preview()->addSubview(layer);
    layer->setFrame(preview()->bounds());
    // Lowered so the cover layer stays above the camera picture.
    layer->lower();
    cameraMgr_->resetFocusAndExposureModes();
}

void CameraSessionView::layoutSubviews()
{
    CameraParentView::layoutSubviews();
    if (configured_)
        cameraMgr_->previewLayer()->setFrame(QRectF(QPointF(), preview()->frame().size()));
    if (coverLayer_)
        coverLayer_->setFrame(preview()->bounds());
}

plat::ShapeLayer* CameraSessionView::coverLayer()
{
    if (!coverLayer_) {
        auto* layer = new plat::ShapeLayer();
        // Odd-even filling turns the inner shape into a hole in the tinted full-view rectangle
        // built in showPath.
        layer->setFillRule(Qt::OddEvenFill);
        layer->setFillColor(kTint);
        layer->setStrokeColor(kStroke);
        layer->setLineWidth(kStrokeWidth);
        coverLayer_ = layer;
        // overlayMade_ is atomic because captureOutput reads it off the main thread to decide
        // whether clearing is worth queuing.
        overlayMade_ = true;
    }
    return coverLayer_;
}

// --- Detection cycle ---------------------------------------------------------------------------

void CameraSessionView::captureOutput(const plat::SampleBuffer& frame)
{
    // Invalid buffers and stills are ignored here; stills go through captureStill's callback.
    if (!frame.isValid() || frame.isStill())
        return;
    const QPointer<CameraSessionView> self = self_;
    // With automatic cropping off no search runs; every frame queues a redraw of the fixed guide.
    if (!cropImgeAuto()) {
        plat::dispatchMainAsync([self] {
            if (self)
                self->guDIng();
        });
        return;
    }

    // The gate is read under the lock, but the search itself runs unlocked, so image filtering
    // never holds up the main thread's readers.
    bool search;
    {
        std::lock_guard lock(detectionMutex_);
        search = borderDetectOpened_;
    }
    std::optional<plat::RectangleFeature> found;
    if (search) {
        const QImage filtered = zRectangleDetectHelper::imageFilteredUsingContrastOnImage(frame.imageBuffer());
        found = zRectangleDetectHelper::biggestRectangleFeatureInFeatures(
            plat::RectangleDetector::shared().featuresInImage(filtered));
    }

    bool draw = false;
    bool clear = false;
    {
        std::lock_guard lock(detectionMutex_);
        // A searched frame replaces the remembered rectangle, found or not, and closes the gate
        // until the next timer tick; unsearched frames reuse the last result.
        if (search) {
            borderDetectLastRectangleFeature_ = found;
            borderDetectOpened_ = false;
        }
        if (borderDetectLastRectangleFeature_) {
            // Confidence grows one step on every frame while a rectangle is remembered, frames
            // between searches included, and falls to zero on the first frame without one.
            imageDetectionConfidence_ += kConfidenceStep;
            draw = imageDetectionConfidence_ > kConfidenceNeeded;
        } else {
            imageDetectionConfidence_ = 0;
            // Clearing is queued only once an overlay layer exists.
            clear = overlayMade_.load();
        }
    }
    // The frame's pixel size travels with the draw request so the rectangle can be mapped into
    // preview coordinates.
    const QSizeF extent = frame.imageBuffer().size();
    if (draw) {
        plat::dispatchMainAsync([self, extent] {
            if (self)
                self->drawBorderForImageRect(extent);
        });
    } else if (clear) {
        plat::dispatchMainAsync([self] {
            if (self)
                self->clearOverlay();
        });
    }
}

bool CameraSessionView::isImageDetectionConfidenceEnough() const
{
    std::lock_guard lock(detectionMutex_);
    return imageDetectionConfidence_ > kConfidenceNeeded;
}

bool CameraSessionView::isGateOpen() const
{
    std::lock_guard lock(detectionMutex_);
    return borderDetectOpened_;
}

std::optional<plat::RectangleFeature> CameraSessionView::rememberedRectangle() const
{
    std::lock_guard lock(detectionMutex_);
    return borderDetectLastRectangleFeature_;
}

double CameraSessionView::imageDetectionConfidence() const
{
    std::lock_guard lock(detectionMutex_);
    return imageDetectionConfidence_;
}

void CameraSessionView::enableBorderDetectFrame()
{
    std::lock_guard lock(detectionMutex_);
    borderDetectOpened_ = true;
}

// --- Drawing (main thread) ---------------------------------------------------------------------

void CameraSessionView::showPath(const QPainterPath& inner)
{
    plat::ShapeLayer* layer = coverLayer();
    // The layer is attached to the preview on first use, or when it has another parent, and raised
    // above the camera layer each time.
    if (layer->parentWidget() != preview()) {
        preview()->addSubview(layer);
        layer->setFrame(preview()->bounds());
    }
    layer->raise();
    const qreal w = layer->lineWidth();
    QPainterPath outer;
    // The outer rectangle runs one line width past every edge, so its stroke falls outside the
    // view and only the inner border's stroke shows.
    outer.addRect(QRectF(-w, -w, bounds().width() + 2 * w, bounds().height() + 2 * w));
    outer.addPath(inner);
    outer.setFillRule(Qt::OddEvenFill);
    layer->setPath(outer);
}

void CameraSessionView::drawBorderForImageRect(const QSizeF& frameExtent)
{
    // The rectangle as remembered now: when it has been forgotten since the frame, nothing is
    // drawn (the frame that forgot it queued the clearing step).
    const std::optional<plat::RectangleFeature> feature = rememberedRectangle();
    if (!feature)
        return;
    // The rectangle is mapped from the frame's pixel space into the preview's size; if the mapping
    // fails, nothing is drawn.
    const std::optional<zQuadrilateral> quad = zRectangleDetectHelper::UIQuadTransformWithCIQuad(
        *zQuadrilateral::qudrilateralFromRectangleFeature(feature), frameExtent, preview()->frame().size());
    if (!quad)
        return;
    QPainterPath inner;
    inner.moveTo(quad->topLeft());
    inner.lineTo(quad->topRight());
    inner.lineTo(quad->bottomRight());
    inner.lineTo(quad->bottomLeft());
    inner.closeSubpath();
    showPath(inner);
}

void CameraSessionView::guDIng()
{
    // The guide frame, in view points, forms the hole instead of a detected border.
    const QRectF k = mykuangrect();
    QPainterPath inner;
    inner.moveTo(k.topLeft());
    inner.lineTo(k.topRight());
    inner.lineTo(k.bottomRight());
    inner.lineTo(k.bottomLeft());
    inner.closeSubpath();
    showPath(inner);
}

void CameraSessionView::clearOverlay()
{
    // An empty path leaves the layer in place but shows nothing.
    if (coverLayer_)
        coverLayer_->setPath(std::nullopt);
}

// --- Start, stop, switch -----------------------------------------------------------------------

void CameraSessionView::restartGateTimer()
{
    // Any earlier timer is stopped and deleted first, so one gate timer runs at a time.
    stopGateTimer();
    auto* timer = new QTimer(this);
    timer->setInterval(kGateIntervalMs);
    // Each tick reopens the gate, so the next live frame is searched.
    connect(timer, &QTimer::timeout, this, &CameraSessionView::enableBorderDetectFrame);
    timer->start();
    gateTimer_ = timer;
}

void CameraSessionView::stopGateTimer()
{
    if (gateTimer_) {
        gateTimer_->stop();
        // Deleting through the QPointer also nulls gateTimer_.
        delete gateTimer_.data();
    }
}

void CameraSessionView::start()
{
    cameraMgr_->startCapture();
    // The gate timer runs only with automatic cropping on.
    if (cropImgeAuto())
        restartGateTimer();
}

void CameraSessionView::stop()
{
    cameraMgr_->stopCapture();
    stopGateTimer();
}

void CameraSessionView::autoRectImg()
{
    // Applies the current setting: the overlay is cleared either way, and with cropping off the
    // gate stops and the rectangle is forgotten, so a queued drawBorderForImageRect draws nothing.
    clearOverlay();
    if (cropImgeAuto()) {
        restartGateTimer();
        return;
    }
    stopGateTimer();
    std::lock_guard lock(detectionMutex_);
    borderDetectLastRectangleFeature_.reset();
}

// --- Still capture -----------------------------------------------------------------------------

std::optional<plat::RectangleFeature> CameraSessionView::biggestRectangleInStill(const plat::SampleBuffer& still)
{
    const QByteArray jpeg = plat::SampleBuffer::jpegStillImageNSDataRepresentation(still);
    const std::optional<plat::ImageCodec::JpegInfo> info = plat::ImageCodec::probeJpeg(jpeg);
    if (!info)
        return std::nullopt;
    const QSize full = info->pixelSize;
    int denominator = 1;
    // Doubles the denominator while the reduced long side would still be at least 1000, up to 8: a
    // 4032×3024 still gives 2016, then 1008, so denominator 4.
    while (denominator < 8 && std::max(full.width(), full.height()) / (denominator * 2) >= kStillSearchSide)
        denominator *= 2;
    const QImage reduced = plat::ImageCodec::decodeStoredPixelsReduced(jpeg, denominator);
    if (reduced.isNull())
        return std::nullopt;
    std::optional<plat::RectangleFeature> feature = zRectangleDetectHelper::biggestRectangleFeatureInFeatures(
        plat::RectangleDetector::shared().featuresInImage(zRectangleDetectHelper::imageFilteredUsingContrastOnImage(reduced)));
    if (!feature)
        return std::nullopt;
    // Both spaces start at the bottom-left corner: the corners scale by the sizes' ratios.
    const double sx = double(full.width()) / reduced.width();
    const double sy = double(full.height()) / reduced.height();
    // Example at denominator 4: a corner at (250, 180) in the 1008×756 copy maps to (1000, 720).
    for (QPointF* corner : {&feature->topLeft, &feature->topRight, &feature->bottomLeft, &feature->bottomRight})
        *corner = QPointF(corner->x() * sx, corner->y() * sy);
    return feature;
}

std::optional<plat::Image> CameraSessionView::pictureFromStill(const plat::SampleBuffer& still, const QRectF& kuangframe)
{
    if (!still.isValid())
        return std::nullopt;
    // With automatic cropping off the still is cut to the guide frame.
    if (!cropImgeAuto())
        return zRectangleDetectHelper::getCropImageFromKuangWithBuffer(still, kuangframe);
    // The contrast step serves the search only; the picture is made from the unfiltered still.
    return zRectangleDetectHelper::otherPerspectiveImageFromSampleBuffer(still, biggestRectangleInStill(still));
}

void CameraSessionView::startCaptureImage()
{
    const QPointer<CameraSessionView> self = self_;
    // Only a weak reference to alive_ is held, so the callback does nothing once the view is
    // destroyed.
    const std::weak_ptr<int> alive = alive_;
    // The guide frame is copied now so the callback never reads the view.
    const QRectF kuang = mykuangrect();
    cameraMgr_->activeCamera().captureStill([self, alive, kuang](const plat::SampleBuffer& still) {
        if (alive.expired())
            return;
        // The picture is made inside the callback, before the hop to the main thread, and without
        // touching the view.
        const std::optional<plat::Image> picture = pictureFromStill(still, kuang);
        plat::dispatchMainAsync([self, picture] {
            if (self)
                self->deliverPicture(picture);
        });
    });
}

void CameraSessionView::deliverPicture(const std::optional<plat::Image>& picture)
{
    // An empty result is passed on too, so the receiver also learns of failed captures.
    scanRectangleCompleteBlock_(picture);
}

} // namespace app
