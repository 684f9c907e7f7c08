/*
 * Carries camera frames from any thread to the main thread through a shared sink. The sink closure
 * scales each frame on its caller's thread to the latest target pixel size and keeps it as the
 * newest. It posts at most one pending main-thread call, which takes that frame. resizeEvent sets
 * the target size, and paintEvent draws the frame that was taken.
 */
#include "platform/ui/PreviewView.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <QPainter>
#include <QPointer>

#include "platform/core/Dispatch.h"
#include "platform/ui/ScreenProfile.h"

namespace plat {

// Shared by the view and every sink closure, so closures stay valid after the view is destroyed;
// the mutex guards every field but view.
struct PreviewView::Sink {
    std::mutex mutex;
    QSize targetPixels;
    QImage newest;
    QSize newestSource;
    // True while a take is queued on the main thread; frames arriving meanwhile only replace
    // newest.
    bool showPosted = false;
    // Read on the main thread only.
    QPointer<PreviewView> view;
};

namespace {

// The middle of the frame with the target's aspect ratio, scaled to the target.
QImage aspectFilled(const QImage& frame, QSize target)
{
    if (target.isEmpty())
        return {};
    // For a 1920×1080 frame and a 1000×1000 target, scale is max(0.52, 0.93) = 0.93, so a centred
    // 1080×1080 square from x 420 is cut out and scaled to 1000×1000.
    const double scale = std::max(double(target.width()) / frame.width(), double(target.height()) / frame.height());
    const double w = target.width() / scale;
    const double h = target.height() / scale;
    const QRect source(int((frame.width() - w) / 2), int((frame.height() - h) / 2), int(std::round(w)), int(std::round(h)));
    return frame.copy(source).scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace

PreviewView::PreviewView(QWidget* parent)
    : View(parent)
    , sink_(std::make_shared<Sink>())
{
    sink_->view = this;
    setAttribute(Qt::WA_OpaquePaintEvent);
    setBackgroundColor(Color(Qt::black));
}

PreviewView::~PreviewView() = default;

PreviewView::FrameSink PreviewView::frameSink() const
{
    return [sink = sink_](const QImage& frame) {
        if (frame.isNull())
            return;
        QSize target;
        {
            std::lock_guard lock(sink->mutex);
            target = sink->targetPixels;
        }
        // Scaling runs outside the lock so resizes and takes are not held up; the target is
        // checked again afterwards.
        QImage scaled = aspectFilled(frame, target);
        if (scaled.isNull())
            return;
        bool post = false;
        {
            std::lock_guard lock(sink->mutex);
            if (target != sink->targetPixels)
                return; // resized meanwhile: the next frame is made for the new size
            sink->newest = std::move(scaled);
            sink->newestSource = frame.size();
            post = !sink->showPosted;
            sink->showPosted = true;
        }
        if (post) {
            dispatchMainAsync([sink] {
                if (PreviewView* view = sink->view)
                    view->takeNewest();
            });
        }
    };
}

void PreviewView::takeNewest()
{
    {
        std::lock_guard lock(sink_->mutex);
        // Cleared first, under the lock, so a frame arriving after this point posts a fresh call.
        sink_->showPosted = false;
        if (sink_->newest.isNull())
            return;
        shown_ = std::move(sink_->newest);
        sink_->newest = QImage();
        sourceSize_ = sink_->newestSource;
    }
    shown_.setDevicePixelRatio(ScreenProfile::current().scale);
    ++shownCount_;
    update();
}

void PreviewView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    const qreal scale = ScreenProfile::current().scale;
    std::lock_guard lock(sink_->mutex);
    // In device pixels: a 400×300 view at scale 2 asks for 800×600 frames.
    sink_->targetPixels = QSize(qRound(width() * scale), qRound(height() * scale));
}

void PreviewView::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    // A frame whose size does not match the view's current pixels, left over from before a resize,
    // is stretched over a black fill; a matching one is drawn one to one.
    if (shown_.isNull() ||
        shown_.size() != QSize(qRound(width() * shown_.devicePixelRatio()), qRound(height() * shown_.devicePixelRatio()))) {
        painter.fillRect(rect(), Qt::black);
        if (!shown_.isNull())
            painter.drawImage(rect(), shown_);
        return;
    }
    painter.drawImage(QPointF(0, 0), shown_);
}

} // namespace plat
