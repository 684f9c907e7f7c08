#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QImage>
#include <QPolygonF>
#include <QSize>
#include <QTransform>

#include "platform/capture/CameraDevice.h"

namespace plat {

// A camera that needs no hardware: it films generated document scenes (a page on a desk, now and
// then no page) as a phone held upright by a slightly unsteady hand would, and answers the
// shutter with a full-size still of what it shows at that moment, stored as a phone stores it:
// the sensor's landscape grid with an orientation tag that turns it upright.
//
// Frames are upright, frameSize large, at `framesPerSecond`; every `shotSeconds` the camera turns
// to the next scene of its list (made ahead on a worker). Stills have the upright size
// `stillSize`, filled from the same scene (aspect fill) through the same hand movement.
class SceneCamera : public CameraDevice {
public:
    // A scene: one of the generator's classes (as its number) and a seed.
    struct Shot {
        int sceneClass = 0;
        std::uint32_t seed = 1;
    };
    struct Options {
        QSize frameSize{720, 1280};
        int framesPerSecond = 30;
        QSize stillSize{2268, 4032};
        // The size scenes are made at (upright); frames and stills are drawn from it.
        QSize sceneSize{1080, 1920};
        // Empty: an endless mix of scene classes, every fifth shot without a page.
        std::vector<Shot> shots;
        double shotSeconds = 5.0;
        // How far the hand moves: the largest shift (fraction of the frame) and turn (degrees).
        double shake = 0.012;
        double turnDegrees = 0.6;
        // A generated scene is plain (no blur, noise or uneven light) when true.
        bool plainScenes = false;
        int jpegQuality = 92;
    };

    // What the last frame delivered shows: whether it has a page, and the page's true corners
    // (top-left, top-right, bottom-right, bottom-left in frame pixels, origin top-left).
    struct Truth {
        bool hasPage = false;
        QPolygonF corners;
        QSize frameSize;
        quint64 frameNumber = 0;
    };

    SceneCamera();
    explicit SceneCamera(Options options);
    ~SceneCamera() override;

    // Any thread.
    Truth lastFrameTruth() const;
    quint64 framesProduced() const { return framesProduced_.load(); }

protected:
    bool configureDevice() override;
    void applyRunning(bool running) override;
    void takeStill(StillCompletion completion) override;

private:
    struct Prepared;

    void pump();
    std::shared_ptr<const Prepared> prepare(std::size_t index) const;
    // Scene to picture: the hand's movement at the time, then the scene filling the picture.
    QTransform handTransform(double seconds) const;
    static QTransform fill(QSize scene, QSize picture);

    Options options_;
    std::thread pump_;
    std::atomic<bool> pumping_{false};
    std::atomic<quint64> framesProduced_{0};

    mutable std::mutex mutex_;
    std::shared_ptr<const Prepared> current_;
    QTransform currentHand_;
    Truth truth_;
};

} // namespace plat
