// Rectangle detector: accuracy on generated document scenes per scene class (mean Jaccard index of
// the found and the true page, a missed page scoring 0; the share of no-page scenes where a page
// is wrongly found) and speed on one thread (the search on a 1280 x 720 frame with the contrast
// step before it; the whole still path on a 4032 x 3024 JPEG: decode, contrast, search, then
// the picture corrected and turned upright). Run it with bench/run-detector.

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>

#include "Capture/zRectangleDetectHelper.h"
#include "platform/capture/SampleBuffer.h"
#include "platform/vision/ColorControls.h"
#include "platform/vision/DocumentDetector.h"
#include "scenes/DocumentScenes.h"

namespace {

// The contrast step the app runs before every search.
QImage withContrast(const QImage& input) {
    plat::ColorControls controls;
    controls.contrast = 1.1;
    return controls.apply(input);
}

QPolygonF seenCorners(const plat::RectangleFeature& f, int height) {
    auto down = [height](QPointF p) { return QPointF(p.x(), height - p.y()); };
    return QPolygonF{down(f.topLeft), down(f.topRight), down(f.bottomRight), down(f.bottomLeft)};
}

// With WS_DETECTOR_BENCH_DUMP set to a folder, every scene scoring below 0.9 (and every wrong
// find) is written there with the true page in green and the found one in red.
void dumpScene(const scenes::Scene& scene, scenes::SceneClass sceneClass, int seed, const QPolygonF& found, double iou) {
    const QString dir = QString::fromLocal8Bit(qgetenv("WS_DETECTOR_BENCH_DUMP"));
    if (dir.isEmpty())
        return;
    QImage picture = scene.image.copy();
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::green, 3));
    painter.drawPolygon(scene.corners);
    painter.setPen(QPen(Qt::red, 3));
    painter.drawPolygon(found);
    painter.end();
    picture.save(QString("%1/%2-%3-%4.jpg").arg(dir, scenes::className(sceneClass)).arg(seed).arg(int(iou * 100)), "JPEG", 80);
}

int scenesPerClass() {
    const QByteArray n = qgetenv("WS_DETECTOR_BENCH_SCENES");
    return n.isEmpty() ? 40 : std::max(1, n.toInt());
}

void reportAccuracy() {
    plat::DocumentDetector detector;
    const int count = scenesPerClass();
    std::printf("\nAccuracy on %d generated 1280x720 scenes per class (seeds 1000..%d)\n", count, 1000 + count - 1);
    std::printf("%-10s %12s %12s %10s\n", "class", "mean IoU", "min IoU", "missed");
    double sumAll = 0;
    int pagesAll = 0;
    for (auto sceneClass : scenes::allClasses()) {
        double sum = 0, worst = 1;
        int missed = 0, wrong = 0;
        for (int i = 0; i < count; ++i) {
            const auto scene = scenes::makeScene(sceneClass, std::uint32_t(1000 + i));
            const auto found = detector.featuresInImage(withContrast(scene.image));
            if (!scene.hasPage) {
                wrong += found.isEmpty() ? 0 : 1;
                if (!found.isEmpty())
                    dumpScene(scene, sceneClass, 1000 + i, seenCorners(found.first(), scene.image.height()), 0);
                continue;
            }
            const QPolygonF outline = found.isEmpty() ? QPolygonF() : seenCorners(found.first(), scene.image.height());
            const double iou = found.isEmpty() ? 0.0 : scenes::jaccard(outline, scene.visiblePage);
            if (iou < 0.9)
                dumpScene(scene, sceneClass, 1000 + i, outline, iou);
            missed += found.isEmpty() ? 1 : 0;
            sum += iou;
            worst = std::min(worst, iou);
        }
        const QByteArray name = scenes::className(sceneClass).toUtf8();
        if (sceneClass == scenes::SceneClass::NoPage) {
            std::printf("%-10s wrong finds %d of %d (%.1f %%)\n", name.constData(), wrong, count, 100.0 * wrong / count);
        } else {
            std::printf("%-10s %12.4f %12.4f %10d\n", name.constData(), sum / count, worst, missed);
            sumAll += sum;
            pagesAll += count;
        }
    }
    std::printf("%-10s %12.4f\n\n", "overall", sumAll / pagesAll);
    std::fflush(stdout);
}

void BM_SearchFrame1280x720WithContrast(benchmark::State& state) {
    std::vector<QImage> frames;
    for (auto sceneClass : scenes::allClasses())
        frames.push_back(scenes::makeScene(sceneClass, 77).image);
    plat::DocumentDetector detector;
    size_t i = 0;
    for (auto _ : state) {
        auto found = detector.featuresInImage(withContrast(frames[i++ % frames.size()]));
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_SearchFrame1280x720WithContrast)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The still path of a capture with automatic cropping, as the capture view runs it: the still's
// stored pixels decoded (once per still), the contrast step, the search, the biggest rectangle,
// then the picture: perspective-corrected and turned upright.
void BM_StillPath4032x3024Jpeg(benchmark::State& state) {
    const auto scene = scenes::makeScene(scenes::SceneClass::Desk, 5, QSize(4032, 3024));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    scene.image.save(&buffer, "JPEG", 90);
    plat::DocumentDetector detector;
    for (auto _ : state) {
        // Each still arrives as a new buffer.
        const plat::SampleBuffer still = plat::SampleBuffer::fromJpegStill(jpeg);
        const QImage stored = still.stillPixels();
        const auto features = detector.featuresInImage(app::zRectangleDetectHelper::imageFilteredUsingContrastOnImage(stored));
        const auto feature = app::zRectangleDetectHelper::biggestRectangleFeatureInFeatures(features);
        auto picture = app::zRectangleDetectHelper::otherPerspectiveImageFromSampleBuffer(still, feature);
        if (!feature || !picture)
            state.SkipWithError("no page found on the still");
        benchmark::DoNotOptimize(picture);
    }
}
BENCHMARK(BM_StillPath4032x3024Jpeg)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    cv::setNumThreads(1);
    benchmark::Initialize(&argc, argv);
    reportAccuracy();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
