// The capture view under load, through the real widgets on the offscreen platform:
// - live: the scene camera feeding 720 x 1280 frames at 30 a second for WS_CAPTURE_BENCH_SECONDS
//   (default 20) through a capture view: frames shown per second, the longest main-thread stall
//   (how late a 1 ms probe timer fires, and how much of that the main thread worked), the
//   outline latency from a new page's first frame to its outline shown on it, and the process's
//   CPU use;
// - the shutter: a 4032 x 3024 phone still of a scene as the camera hands it over, from the press
//   to the picture handed to the pop-up and to the pop-up painted with it (enhancement on), the
//   first shot of this fresh process and the later ones (each after the last pop-up has gone);
//   and the enhancement of the straightened page on all cores and on one thread;
// - WS_CAPTURE_BENCH_STAGES set: each step of the shutter alone, first and later.
#include <sys/resource.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

#include "Account/UserDatas.h"
#include "Capture/CameraSessionView.h"
#include "Capture/ImageShowAlert.h"
#include "Capture/zCameraManager.h"
#include "Capture/zRectangleDetectHelper.h"
#include "platform/capture/SceneCamera.h"
#include "platform/core/Dispatch.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/Window.h"
#include "platform/vision/ColorControls.h"
#include "platform/vision/UnsharpMask.h"
#include "scenes/DocumentScenes.h"

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU time of the calling thread.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Time the calling thread has spent ready to run but waiting for a core (Linux schedstat), or 0.
double runQueueWaitMs()
{
    std::FILE* file = std::fopen("/proc/thread-self/schedstat", "r");
    if (!file)
        return 0;
    unsigned long long running = 0, waiting = 0;
    const int read = std::fscanf(file, "%llu %llu", &running, &waiting);
    std::fclose(file);
    return read == 2 ? waiting / 1e6 : 0;
}

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A camera whose stills are handed over by the bench.
class HandCamera : public plat::CameraDevice {
public:
    ~HandCamera() override { shutDown(); }
    // The JPEG data of every still: each press gets a buffer of its own, as from a camera, so that
    // no shot finds the pixels an earlier one decoded.
    QByteArray jpeg;

protected:
    bool configureDevice() override { return true; }
    void applyRunning(bool) override {}
    void takeStill(StillCompletion completion) override
    {
        plat::dispatchGlobalAsync(
            [jpeg = jpeg, completion = std::move(completion)] { completion(plat::SampleBuffer::fromJpegStill(jpeg)); });
    }
};

QPolygonF outlineOf(app::CameraSessionView* view)
{
    if (!view->hasCoverLayer() || !view->coverLayer()->path())
        return {};
    const QList<QPolygonF> parts = view->coverLayer()->path()->toSubpathPolygons();
    if (parts.size() != 2)
        return {};
    QPolygonF outline = parts[1];
    outline.removeLast();
    return outline;
}

void live(plat::Window* window, int seconds)
{
    plat::SceneCamera::Options options;
    options.shotSeconds = 3.0;
    auto device = std::make_unique<plat::SceneCamera>(options);
    plat::SceneCamera* camera = device.get();
    const app::OrderModel order = *app::OrderModel::fromJson(QJsonObject{{"id", QStringLiteral("bench")}});
    auto* view = new app::CameraSessionView(window->bounds(), order, std::move(device));
    window->addSubview(view);
    view->show();
    view->start();
    runFor(1500); // the first scene is made and shown

    const QSizeF preview = view->preview()->frame().size();
    const quint64 shownBefore = view->cameraMgr()->previewLayer()->shownFrameCount();
    const quint64 producedBefore = camera->framesProduced();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer clock;
    clock.start();

    // Each gap between probe ticks is split into the main thread's own work (its CPU time) and the
    // rest: waiting for a core on a loaded machine, or sleeping. The longest own-work gap is the
    // stall the main thread's handling caused; the longest gap overall also counts the machine.
    double worstLate = 0;
    double worstLateOwnWork = 0;
    double worstOwnWork = 0;
    double worstOwnWorkGap = 0;
    int gapsOver8 = 0;
    int gapsOver8OwnWork = 0;
    qint64 last = clock.nsecsElapsed();
    double lastThreadCpu = threadCpuMs();
    const double waitedBefore = runQueueWaitMs();
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const double threadCpu = threadCpuMs();
        const double late = (now - last) / 1e6 - 1.0;
        const double own = threadCpu - lastThreadCpu;
        if (late > worstLate) {
            worstLate = late;
            worstLateOwnWork = own;
        }
        if (own > worstOwnWork) {
            worstOwnWork = own;
            worstOwnWorkGap = late;
        }
        gapsOver8 += late > 8 ? 1 : 0;
        gapsOver8OwnWork += own > 8 ? 1 : 0;
        last = now;
        lastThreadCpu = threadCpu;
    });

    // Outline latency: from the first frame of a new page to an outline on it (Jaccard 0.8 or more
    // in view space). A page that the outline still shown already fits (the last page lay in the
    // same place) is not counted. For each page the Jaccard of the first outline drawn after it
    // came says whether the first search found it, or found something else first.
    struct Page {
        double latency;
        double firstOutlineJaccard;
    };
    std::vector<Page> pages;
    QPolygonF pageSeen;
    QPolygonF outlineAtStart;
    double pageSince = -1;
    double firstJaccard = -1;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const plat::SceneCamera::Truth truth = camera->lastFrameTruth();
        const double now = clock.nsecsElapsed() / 1e9;
        if (!truth.hasPage) {
            pageSeen.clear();
            pageSince = -1;
            return;
        }
        const double scale = std::max(preview.width() / truth.frameSize.width(), preview.height() / truth.frameSize.height());
        const QPointF offset((preview.width() - truth.frameSize.width() * scale) / 2,
                             (preview.height() - truth.frameSize.height() * scale) / 2);
        QPolygonF inView;
        for (const QPointF& p : truth.corners)
            inView << p * scale + offset;
        const QPolygonF outline = outlineOf(view);
        if (pageSeen.isEmpty() || scenes::jaccard(pageSeen, inView) < 0.7) {
            pageSeen = inView; // a new page
            const bool fitsAlready = scenes::jaccard(outline, inView) >= 0.8;
            pageSince = fitsAlready ? -1 : now;
            outlineAtStart = outline;
            firstJaccard = -1;
        }
        if (pageSince < 0)
            return;
        if (firstJaccard < 0 && !outline.isEmpty() && outline != outlineAtStart)
            firstJaccard = scenes::jaccard(outline, inView);
        if (scenes::jaccard(outline, inView) >= 0.8) {
            pages.push_back({now - pageSince, firstJaccard});
            pageSince = -1;
        }
    });
    probe.start();
    watch.start();
    runFor(seconds * 1000);
    probe.stop();
    watch.stop();
    const double wall = clock.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;
    const quint64 shown = view->cameraMgr()->previewLayer()->shownFrameCount() - shownBefore;
    const quint64 produced = camera->framesProduced() - producedBefore;
    std::vector<double> latencies;
    for (const Page& page : pages)
        latencies.push_back(page.latency);
    std::sort(latencies.begin(), latencies.end());
    std::printf("live %d s: frames produced %.1f/s, shown %.1f/s; handled by the detection step %llu, dropped %llu\n", seconds,
                produced / wall, shown / wall,
                (unsigned long long)view->cameraMgr()->activeCamera().frameDelivery().deliveredCount(),
                (unsigned long long)view->cameraMgr()->activeCamera().frameDelivery().droppedCount());
    std::printf("live: longest main-thread stall %.1f ms (of it the main thread's own work %.1f ms); longest stall "
                "of the main thread's own work %.1f ms (gap %.1f ms); gaps over 8 ms: %d, of own work: %d; main thread "
                "waited for a core %.0f ms in all\n",
                worstLate, worstLateOwnWork, worstOwnWork, worstOwnWorkGap, gapsOver8, gapsOver8OwnWork,
                runQueueWaitMs() - waitedBefore);
    std::printf("live: CPU %.0f %% of one core (frame path incl. scene rendering)\n", 100 * cpu / wall);
    if (latencies.empty())
        std::printf("live: no outline latency measured\n");
    else
        std::printf("live: outline latency over %zu pages: median %.2f s, worst %.2f s\n", latencies.size(),
                    latencies[latencies.size() / 2], latencies.back());
    std::printf("live: each page's latency (Jaccard of the first outline drawn for it):");
    for (const Page& page : pages)
        std::printf(" %.2f s (%.2f)", page.latency, page.firstOutlineJaccard);
    std::printf("\n");
    view->stop();
    delete view;
}

void shutter(plat::Window* window, int shots)
{
    const scenes::Scene scene = scenes::makeScene(scenes::SceneClass::Wood, 21, QSize(3024, 4032));
    const QImage grid = scene.image.transformed(QTransform().rotate(-90));
    auto device = std::make_unique<HandCamera>();
    device->jpeg = plat::ImageCodec::withOrientationTag(plat::ImageCodec::encodeJpeg(grid, 0.92), plat::ImageOrientation::Right);
    const app::OrderModel order = *app::OrderModel::fromJson(QJsonObject{{"id", QStringLiteral("bench")}});
    auto* view = new app::CameraSessionView(window->bounds(), order, std::move(device));
    window->addSubview(view);
    view->start();
    // Each press as on the capture screen: the picture goes to a new pop-up, which shows it
    // (painted now), enhances and saves it; the next press comes once the pop-up has gone.
    QObject context;
    std::optional<plat::Image> picture;
    bool done = false;
    bool dismissed = false;
    QElapsedTimer t;
    double handedAt = 0;
    double shownAt = 0;
    // The pop-up goes (removed from its window, deleted) once it has faded out.
    QPointer<app::ImageShowAlert> alert;
    view->setScanRectangleCompleteBlock(&context, [&](const std::optional<plat::Image>& p) {
        handedAt = t.nsecsElapsed() / 1e6;
        picture = p;
        done = true;
        if (!p)
            return;
        alert = new app::ImageShowAlert();
        alert->setDissmissblock(&context, [&](const std::optional<QString>&) { dismissed = true; });
        alert->show(*p, QStringLiteral("bench"));
        alert->showimageview()->repaint();
        shownAt = t.nsecsElapsed() / 1e6;
    });
    std::vector<double> handed;
    std::vector<double> shown;
    for (int i = 0; i < shots; ++i) {
        done = false;
        dismissed = false;
        t.start();
        view->startCaptureImage();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        handed.push_back(handedAt);
        shown.push_back(picture ? shownAt : 0);
        while (picture && !dismissed)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QElapsedTimer fading;
        fading.start();
        while (alert && fading.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    const QSize size = picture ? picture->uprightPixels().size() : QSize();
    for (const auto& [what, times] : {std::pair{"handed to the pop-up", &handed}, std::pair{"shown in the pop-up", &shown}}) {
        std::printf("shutter, 4032 x 3024 still to the straightened picture (%d x %d) %s: first %.0f ms, later:", size.width(),
                    size.height(), what, (*times)[0]);
        for (size_t i = 1; i < times->size(); ++i)
            std::printf(" %.0f", (*times)[i]);
        std::printf(" ms\n");
    }
    if (picture) {
        for (int threads : {0, 1}) {
            std::vector<double> e;
            for (int i = 0; i < 4; ++i) {
                QElapsedTimer t;
                t.start();
                const plat::Image out = app::ImageShowAlert::sarpen(*picture, threads);
                e.push_back(t.nsecsElapsed() / 1e6);
            }
            std::printf("enhancement of the straightened page, %s: first %.0f ms, later %.0f %.0f %.0f ms\n",
                        threads ? "one thread" : "all cores", e[0], e[1], e[2], e[3]);
        }
    }
    delete view;
}

// Where the shutter's time goes: each step of the still path and of the enhancement alone, the
// first time in this process and later, on the same still as shutter().
void stages(int rounds)
{
    const scenes::Scene scene = scenes::makeScene(scenes::SceneClass::Wood, 21, QSize(3024, 4032));
    const QImage grid = scene.image.transformed(QTransform().rotate(-90));
    const QByteArray jpeg = plat::ImageCodec::withOrientationTag(plat::ImageCodec::encodeJpeg(grid, 0.92),
                                                                 plat::ImageOrientation::Right);
    std::vector<std::pair<const char*, std::vector<double>>> table;
    const auto timed = [&](const char* name, auto&& step) {
        QElapsedTimer t;
        t.start();
        step();
        const double ms = t.nsecsElapsed() / 1e6;
        auto row = std::find_if(table.begin(), table.end(), [&](const auto& r) { return std::strcmp(r.first, name) == 0; });
        if (row == table.end())
            row = table.insert(table.end(), {name, {}});
        row->second.push_back(ms);
    };
    for (int i = 0; i < rounds; ++i) {
        const plat::SampleBuffer still = plat::SampleBuffer::fromJpegStill(jpeg);
        std::optional<plat::RectangleFeature> feature;
        std::optional<plat::Image> picture;
        timed("search (reduced decode, contrast, detector)",
              [&] { feature = app::CameraSessionView::biggestRectangleInStill(still); });
        timed("the page's part decoded, corrected, turned upright",
              [&] { picture = app::zRectangleDetectHelper::otherPerspectiveImageFromSampleBuffer(still, feature); });
        // Automatic cropping off: the guide frame's band of the upright still (phone layout).
        timed("guide band (automatic cropping off)", [&] {
            (void)app::zRectangleDetectHelper::getCropImageFromKuangWithBuffer(plat::SampleBuffer::fromJpegStill(jpeg),
                                                                               QRectF(20, 100, 335, 473.7));
        });
        if (!picture)
            continue;
        timed("enhancement, all cores", [&] { (void)app::ImageShowAlert::sarpen(*picture); });
        timed("enhancement, one thread", [&] { (void)app::ImageShowAlert::sarpen(*picture, 1); });
        timed("the two filters one after the other", [&] {
            plat::ColorControls controls;
            controls.saturation = app::ImageShowAlert::kSaturation;
            controls.brightness = app::ImageShowAlert::kBrightness;
            controls.contrast = app::ImageShowAlert::kContrast;
            const plat::UnsharpMask sharpen{app::ImageShowAlert::kSharpenRadius, app::ImageShowAlert::kSharpenIntensity};
            (void)sharpen.apply(controls.apply(picture->uprightPixels()));
        });
    }
    std::printf("stages (first, later ... ms):\n");
    for (const auto& [name, ms] : table) {
        std::printf("  %-45s", name);
        for (double v : ms)
            std::printf(" %6.1f", v);
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    plat::ScreenProfile::setCurrent(plat::ScreenProfile::named(QStringLiteral("iphone")));
    app::UserDatas::sharedMemory()->setCropImgeAuto(true);
    app::UserDatas::sharedMemory()->setImageBlackAuto(true);
    auto window = std::make_unique<plat::Window>();
    window->makeKeyAndVisible();
    const int seconds = qEnvironmentVariableIntValue("WS_CAPTURE_BENCH_SECONDS");
    if (qEnvironmentVariableIsSet("WS_CAPTURE_BENCH_STAGES")) {
        stages(6);
        return 0;
    }
    shutter(window.get(), 6);
    live(window.get(), seconds > 0 ? seconds : 20);
    return 0;
}
