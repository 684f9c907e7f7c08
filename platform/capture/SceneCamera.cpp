/*
 * Produces frames and stills from generated scenes without hardware. applyRunning starts or joins
 * a pump thread. At a fixed rate, the pump renders the current prepared scene through fill and the
 * hand transform, records scene, hand and ground truth under mutex_, and calls deliverFrame. The
 * next scene is prepared ahead with std::async. takeStill reads the current scene and hand under
 * the same mutex, then renders, rotates, tags and encodes the still on a global queue, so a still
 * shows what the last frame showed.
 */
#include "platform/capture/SceneCamera.h"

#include <chrono>
#include <cmath>
#include <future>

#include <QPainter>

#include "platform/core/Dispatch.h"
#include "platform/graphics/ImageCodec.h"
#include "scenes/DocumentScenes.h"

namespace plat {

struct SceneCamera::Prepared {
    QImage scene;
    bool hasPage = false;
    QPolygonF corners;
};

namespace {

using Clock = std::chrono::steady_clock;

// The mix played when no shots are given: every fifth shot without a page.
scenes::SceneClass mixedClass(std::size_t index)
{
    static const scenes::SceneClass kMix[] = {scenes::SceneClass::Plain, scenes::SceneClass::Wood, scenes::SceneClass::Desk,
                                              scenes::SceneClass::Fabric, scenes::SceneClass::NoPage};
    return kMix[index % std::size(kMix)];
}

} // namespace

SceneCamera::SceneCamera()
    : SceneCamera(Options())
{
}

SceneCamera::SceneCamera(Options options)
    : options_(std::move(options))
{
    // A rate below 1 becomes 1, which keeps the frame period finite. A shot length that is not
    // positive, including NaN, becomes 5 seconds.
    if (options_.framesPerSecond < 1)
        options_.framesPerSecond = 1;
    if (!(options_.shotSeconds > 0))
        options_.shotSeconds = 5.0;
}

SceneCamera::~SceneCamera()
{
    // After the session worker stops, the pump is stopped and joined. It calls deliverFrame and
    // reads the options, so it must end before the members go.
    shutDown();
    applyRunning(false);
}

SceneCamera::Truth SceneCamera::lastFrameTruth() const
{
    std::lock_guard lock(mutex_);
    return truth_;
}

bool SceneCamera::configureDevice()
{
    return !options_.frameSize.isEmpty() && !options_.stillSize.isEmpty() && !options_.sceneSize.isEmpty();
}

void SceneCamera::applyRunning(bool running)
{
    // A repeated start or stop is ignored. Assigning a new thread to a still joinable pump_ would
    // call std::terminate.
    if (running == pumping_.load())
        return;
    pumping_ = running;
    if (running)
        pump_ = std::thread([this] { pump(); });
    else if (pump_.joinable())
        pump_.join();
}

std::shared_ptr<const SceneCamera::Prepared> SceneCamera::prepare(std::size_t index) const
{
    // Without shots, indices 0 to 4 cycle through Plain, Wood, Desk, Fabric and NoPage with seed
    // 1000 + index; for example, index 7 gives Desk with seed 1007.
    scenes::SceneClass sceneClass = mixedClass(index);
    std::uint32_t seed = std::uint32_t(1000 + index);
    if (!options_.shots.empty()) {
        // Shots wrap around: with 3 shots, index 4 plays shots[1].
        const Shot& shot = options_.shots[index % options_.shots.size()];
        sceneClass = scenes::SceneClass(shot.sceneClass);
        seed = shot.seed;
    }
    const scenes::Scene scene = scenes::makeScene(sceneClass, seed, options_.sceneSize, options_.plainScenes);
    auto prepared = std::make_shared<Prepared>();
    // Converted once here, so every frame and still draws from an RGB32 image.
    prepared->scene = scene.image.convertToFormat(QImage::Format_RGB32);
    prepared->hasPage = scene.hasPage;
    prepared->corners = scene.corners;
    return prepared;
}

QTransform SceneCamera::fill(QSize scene, QSize picture)
{
    // Aspect fill: the larger ratio wins. A 1080x1920 scene into a 1000x1000 picture scales by
    // max(0.926, 0.521) = 0.926, so the width fits and about 1778 rows of height are cropped
    // evenly top and bottom.
    const double scale = std::max(double(picture.width()) / scene.width(), double(picture.height()) / scene.height());
    QTransform t;
    t.translate(picture.width() / 2.0, picture.height() / 2.0);
    t.scale(scale, scale);
    t.translate(-scene.width() / 2.0, -scene.height() / 2.0);
    return t;
}

QTransform SceneCamera::handTransform(double seconds) const
{
    // A slow wander of a few hundredths of the frame and a fraction of a degree, slightly zoomed
    // in so that no edge of the scene comes into view. In picture units of 1 (scaled by the caller).
    const double dx = options_.shake * (0.7 * std::sin(seconds * 1.3) + 0.3 * std::sin(seconds * 3.1 + 1.0));
    const double dy = options_.shake * (0.6 * std::sin(seconds * 1.1 + 2.0) + 0.4 * std::sin(seconds * 2.7));
    const double turn = options_.turnDegrees * std::sin(seconds * 0.9 + 0.5);
    // With the defaults (shake 0.012, turn 0.6°), zoom is 1 + 0.03 + 0.006 = 1.036. The largest
    // shift is 0.012, since the two sine weights add up to 1.
    const double zoom = 1.0 + 2.5 * options_.shake + std::abs(options_.turnDegrees) * 0.01;
    QTransform t;
    // The turn and zoom pivot about the picture's centre, (0.5, 0.5) in unit coordinates.
    t.translate(0.5 + dx, 0.5 + dy);
    t.rotate(turn);
    t.scale(zoom, zoom);
    t.translate(-0.5, -0.5);
    return t;
}

namespace {

// The hand's movement (in units of the picture) for a picture of that size.
QTransform inPicture(const QTransform& unit, QSize picture)
{
    const QTransform toUnit = QTransform::fromScale(1.0 / picture.width(), 1.0 / picture.height());
    const QTransform fromUnit = QTransform::fromScale(picture.width(), picture.height());
    // QTransform maps row vectors, so toUnit applies first: picture pixels go to units, then the
    // hand moves them, then they return to pixels.
    return toUnit * unit * fromUnit;
}

QImage render(const QImage& scene, const QTransform& sceneToPicture, QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    // Black shows wherever the moved scene fails to cover the picture.
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(sceneToPicture);
    painter.drawImage(QPointF(0, 0), scene);
    return picture;
}

} // namespace

void SceneCamera::pump()
{
    const auto period = std::chrono::duration<double>(1.0 / options_.framesPerSecond);
    std::size_t shotIndex = 0;
    std::shared_ptr<const Prepared> shown = prepare(shotIndex);
    auto next = std::async(std::launch::async, [this] { return prepare(1); });
    const Clock::time_point start = Clock::now();
    double shotStart = 0;
    for (quint64 n = 0; pumping_.load(); ++n) {
        // Each frame is timed from the start as n periods, so lateness does not add up; a late
        // frame is still drawn, and the next sleep returns at once.
        std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(period * double(n)));
        const double seconds = double(n) / options_.framesPerSecond;
        // The scene changes only once its time is up and the next one is ready. Otherwise the
        // current scene keeps showing and the check repeats every frame, and shotStart records
        // when the switch actually happened.
        if (seconds - shotStart >= options_.shotSeconds && next.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            shown = next.get();
            shotStart = seconds;
            ++shotIndex;
            next = std::async(std::launch::async, [this, shotIndex] { return prepare(shotIndex + 1); });
        }
        const QTransform hand = handTransform(seconds);
        const QTransform toFrame = fill(shown->scene.size(), options_.frameSize) * inPicture(hand, options_.frameSize);
        const QImage frame = render(shown->scene, toFrame, options_.frameSize);
        {
            std::lock_guard lock(mutex_);
            current_ = shown;
            currentHand_ = hand;
            truth_.hasPage = shown->hasPage;
            // The corners go through the same toFrame as the pixels, so the truth matches the
            // delivered frame.
            truth_.corners = shown->hasPage ? toFrame.map(shown->corners) : QPolygonF();
            truth_.frameSize = options_.frameSize;
            truth_.frameNumber = n + 1;
        }
        framesProduced_.fetch_add(1);
        deliverFrame(frame);
    }
    // Waits for the scene being prepared ahead before the thread ends.
    next.wait();
}

void SceneCamera::takeStill(StillCompletion completion)
{
    std::shared_ptr<const Prepared> scene;
    QTransform hand;
    {
        std::lock_guard lock(mutex_);
        scene = current_;
        hand = currentHand_;
    }
    const QSize size = options_.stillSize;
    const int quality = options_.jpegQuality;
    dispatchGlobalAsync([scene, hand, size, quality, completion = std::move(completion)] {
        // Before the first frame, current_ is null, and the still is answered with an invalid
        // buffer.
        if (!scene) {
            completion(SampleBuffer());
            return;
        }
        const QImage upright = render(scene->scene, fill(scene->scene.size(), size) * inPicture(hand, size), size);
        // The sensor's grid is the upright picture turned a quarter counter-clockwise; the tag
        // says to turn it back.
        const QImage grid = upright.transformed(QTransform().rotate(-90));
        // jpegQuality is given in percent, for example 92 becomes 0.92.
        const QByteArray jpeg = ImageCodec::withOrientationTag(ImageCodec::encodeJpeg(grid, quality / 100.0),
                                                               ImageOrientation::Right);
        completion(SampleBuffer::fromJpegStill(jpeg));
    });
}

} // namespace plat
