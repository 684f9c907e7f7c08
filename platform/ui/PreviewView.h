#pragma once

#include <functional>
#include <memory>

#include <QImage>

#include "platform/ui/View.h"

namespace plat {

// Shows a camera's live frames, each filling the view with its aspect ratio kept (the overflow
// cut off, centred). Frames come in through the frame sink from any thread; the sink scales each
// one to the view's pixel size where it is called, keeps only the newest, and asks the main thread
// to show it once however many arrive meanwhile. Overlays are added as subviews above it.
class PreviewView : public View {
    Q_OBJECT
public:
    using FrameSink = std::function<void(const QImage& frame)>;

    explicit PreviewView(QWidget* parent = nullptr);
    ~PreviewView() override;

    // The sink to hand to the camera; it stays safe to call after the view has gone (it then
    // drops the frames). Any thread.
    FrameSink frameSink() const;

    // The frame shown now (scaled to the view's pixels), and the size the camera sent it at.
    QImage currentFrame() const { return shown_; }
    QSize sourceFrameSize() const { return sourceSize_; }
    // Frames shown so far (main thread).
    quint64 shownFrameCount() const { return shownCount_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Sink;
    void takeNewest();

    std::shared_ptr<Sink> sink_;
    QImage shown_;
    QSize sourceSize_;
    quint64 shownCount_ = 0;
};

} // namespace plat
