// Rectangle detector: accuracy on generated document scenes per scene class (mean Jaccard index of
// the found and the true page, a missed page scoring 0; the share of no-page scenes where a page
// is wrongly found), reported apart for the seeds the detector was tuned on and for held-out seeds,
// whose figures are the ones that count; the stability across search sizes on the held-out seeds;
// and speed on one thread (the search on a 1280 x 720 frame with the contrast step before it; the
// whole still path on a 4032 x 3024 JPEG: decode, contrast, search, then the picture corrected and
// turned upright). Run it with bench/run-detector.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>

#include "Capture/zRectangleDetectHelper.h"
#include "platform/capture/SampleBuffer.h"
#include "platform/vision/ColorControls.h"
#include "platform/vision/DocumentDetector.h"
#include "scenes/DocumentScenes.h"

namespace {

constexpr int kTuningFirstSeed = 1000;
constexpr int kHeldOutFirstSeed = 5000;
// Search sizes the stability figure compares (on a 1280-pixel frame: every reduction factor from 4
// to 8), and the change of result that counts as unstable.
const std::vector<int> kStabilitySizes = {160, 192, 224, 256, 288, 320};
constexpr double kStableJaccard = 0.95;

// The contrast step the app runs before every search.
QImage withContrast(const QImage& input)
{
    plat::ColorControls controls;
    controls.contrast = 1.1;
    return controls.apply(input);
}

QPolygonF seenCorners(const plat::RectangleFeature& f, int height)
{
    auto down = [height](QPointF p) { return QPointF(p.x(), height - p.y()); };
    return QPolygonF{down(f.topLeft), down(f.topRight), down(f.bottomRight), down(f.bottomLeft)};
}

int envInt(const char* name, int fallback)
{
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? fallback : std::max(0, v.toInt());
}

// With WS_DETECTOR_BENCH_DUMP set to a folder, every scene scoring below 0.9 (below
// WS_DETECTOR_BENCH_DUMP_BELOW when set; above 1 draws every scene) and every wrong find is written
// there with the true page in green and the found one in red.
double dumpBelow()
{
    static const double below = [] {
        bool ok = false;
        const double v = qEnvironmentVariable("WS_DETECTOR_BENCH_DUMP_BELOW").toDouble(&ok);
        return ok ? v : 0.9;
    }();
    return below;
}

void dumpScene(const scenes::Scene& scene, scenes::SceneClass sceneClass, int seed, const QPolygonF& found, double iou)
{
    const QString dir = QString::fromLocal8Bit(qgetenv("WS_DETECTOR_BENCH_DUMP"));
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return;
    QImage picture = scene.image.copy();
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::green, 3));
    painter.drawPolygon(scene.corners);
    painter.setPen(QPen(Qt::red, 3));
    painter.drawPolygon(found);
    painter.end();
    picture.save(QString("%1/%2-%3-%4.png").arg(dir, scenes::className(sceneClass)).arg(seed).arg(int(iou * 100)));
}

// The outline found at one search size; empty when nothing was found.
QPolygonF outlineAt(int searchSize, const QImage& picture)
{
    plat::DocumentDetector detector(searchSize);
    const auto found = detector.featuresInImage(picture);
    return found.isEmpty() ? QPolygonF() : seenCorners(found.first(), picture.height());
}

struct SceneResult {
    int seed = 0;
    double iou = 0;
    bool found = false;
    bool unstable = false; // the result moved by more than kStableJaccard between two search sizes
    std::vector<double> iouBySize; // at each of kStabilitySizes (-1 when nothing was found)
};

// With WS_DETECTOR_BENCH_LIST_UNSTABLE=1 the stability is judged on the tuning seeds too, and every
// unstable scene is listed with its Jaccard index at each search size.
bool listUnstable()
{
    static const bool list = envInt("WS_DETECTOR_BENCH_LIST_UNSTABLE", 0) != 0;
    return list;
}

SceneResult judgeScene(scenes::SceneClass sceneClass, int seed, int searchSize, bool stability)
{
    const auto scene = scenes::makeScene(sceneClass, std::uint32_t(seed));
    const QImage picture = withContrast(scene.image);
    SceneResult result;
    result.seed = seed;
    const QPolygonF outline = outlineAt(searchSize, picture);
    result.found = !outline.isEmpty();
    if (scene.hasPage)
        result.iou = result.found ? scenes::jaccard(outline, scene.visiblePage) : 0.0;
    if (scene.hasPage ? result.iou < dumpBelow() : result.found)
        dumpScene(scene, sceneClass, seed, outline, result.iou);
    if (stability) {
        std::vector<QPolygonF> outlines{outline};
        for (int size : kStabilitySizes) {
            const QPolygonF atSize = size == searchSize ? outline : outlineAt(size, picture);
            if (size != searchSize)
                outlines.push_back(atSize);
            result.iouBySize.push_back(atSize.isEmpty()    ? -1.0
                                           : scene.hasPage ? scenes::jaccard(atSize, scene.visiblePage)
                                                           : 0.0);
        }
        for (size_t i = 0; i < outlines.size() && !result.unstable; ++i)
            for (size_t j = i + 1; j < outlines.size() && !result.unstable; ++j) {
                const bool bothEmpty = outlines[i].isEmpty() && outlines[j].isEmpty();
                result.unstable = !bothEmpty && scenes::jaccard(outlines[i], outlines[j]) < kStableJaccard;
            }
    }
    return result;
}

// Judges `count` scenes of every class from `firstSeed` on, on up to `threads` threads; the results
// by class, then seed.
std::vector<std::vector<SceneResult>> judgeScenes(const std::vector<scenes::SceneClass>& classes, int firstSeed, int count,
                                                  int searchSize, bool stability, int threads)
{
    std::vector<std::vector<SceneResult>> results(classes.size(), std::vector<SceneResult>(size_t(count)));
    std::atomic<size_t> next{0};
    const size_t jobs = classes.size() * size_t(count);
    auto work = [&] {
        for (size_t job = next++; job < jobs; job = next++) {
            const size_t c = job / size_t(count), i = job % size_t(count);
            results[c][i] = judgeScene(classes[c], firstSeed + int(i), searchSize, stability);
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (auto& t : pool)
        t.join();
    return results;
}

void printTable(const char* title, const std::vector<scenes::SceneClass>& classes,
                const std::vector<std::vector<SceneResult>>& results, bool stability)
{
    std::printf("%s\n", title);
    std::printf("%-10s %10s %10s %8s%s\n", "class", "mean IoU", "min IoU", "missed", stability ? "  unstable" : "");
    double sumAll = 0;
    int pagesAll = 0, unstableAll = 0, scenesAll = 0;
    for (size_t c = 0; c < classes.size(); ++c) {
        const auto& rs = results[c];
        const int count = int(rs.size());
        double sum = 0, worst = 1;
        int missed = 0, found = 0, unstable = 0;
        for (const auto& r : rs) {
            sum += r.iou;
            worst = std::min(worst, r.iou);
            missed += r.found ? 0 : 1;
            found += r.found ? 1 : 0;
            unstable += r.unstable ? 1 : 0;
        }
        unstableAll += unstable;
        scenesAll += count;
        const QByteArray name = scenes::className(classes[c]).toUtf8();
        char unstableText[32] = "";
        if (stability)
            std::snprintf(unstableText, sizeof unstableText, "  %8d", unstable);
        if (classes[c] == scenes::SceneClass::NoPage) {
            std::printf("%-10s wrong finds %d of %d (%.1f %%)%s\n", name.constData(), found, count, 100.0 * found / count,
                        unstableText);
        } else {
            std::printf("%-10s %10.4f %10.4f %8d%s\n", name.constData(), sum / count, worst, missed, unstableText);
            sumAll += sum;
            pagesAll += count;
        }
    }
    if (pagesAll > 0)
        std::printf("%-10s %10.4f\n", "overall", sumAll / pagesAll);
    if (stability && scenesAll > 0)
        std::printf("stability: %d of %d scenes (%.2f %%) change by more than %.2f Jaccard across search sizes 160..320\n",
                    unstableAll, scenesAll, 100.0 * unstableAll / scenesAll, 1 - kStableJaccard);
    std::printf("\n");
    if (stability && listUnstable()) {
        for (size_t c = 0; c < classes.size(); ++c)
            for (size_t i = 0; i < results[c].size(); ++i) {
                if (!results[c][i].unstable)
                    continue;
                std::printf("unstable %s %d:", scenes::className(classes[c]).toUtf8().constData(), results[c][i].seed);
                for (size_t k = 0; k < kStabilitySizes.size(); ++k)
                    std::printf(" %d=%.2f", kStabilitySizes[k], results[c][i].iouBySize[k]);
                std::printf("\n");
            }
        std::printf("\n");
    }
    std::fflush(stdout);
}

// WS_DETECTOR_BENCH_CLASSES: a comma-separated list of class names to judge (all by default).
std::vector<scenes::SceneClass> chosenClasses()
{
    const QString names = QString::fromLocal8Bit(qgetenv("WS_DETECTOR_BENCH_CLASSES"));
    std::vector<scenes::SceneClass> classes;
    for (auto c : scenes::allClasses())
        if (names.isEmpty() || names.split(',').contains(scenes::className(c)))
            classes.push_back(c);
    return classes;
}

void reportAccuracy()
{
    // The tuning seeds judged start at WS_DETECTOR_BENCH_FIRST_TUNING (to look at one scene without
    // judging every one before it) and never reach the held-out seeds.
    const int firstTuning = std::clamp(envInt("WS_DETECTOR_BENCH_FIRST_TUNING", kTuningFirstSeed), kTuningFirstSeed,
                                       kHeldOutFirstSeed - 1);
    const int tuning = std::min(envInt("WS_DETECTOR_BENCH_TUNING", 100), kHeldOutFirstSeed - firstTuning);
    const int heldOut = envInt("WS_DETECTOR_BENCH_SCENES", 40);
    const int threads = std::max(1, envInt("WS_DETECTOR_BENCH_THREADS", 1));
    const int searchSize = envInt("WS_DETECTOR_BENCH_SEARCH", 213);
    const auto classes = chosenClasses();
    std::printf("\nAccuracy on generated 1280x720 scenes, search size %d px\n\n", searchSize);
    if (tuning > 0) {
        const QByteArray title =
            QString("Tuning seeds %1..%2 (%3 a class)").arg(firstTuning).arg(firstTuning + tuning - 1).arg(tuning).toUtf8();
        const bool stability = listUnstable();
        printTable(title.constData(), classes, judgeScenes(classes, firstTuning, tuning, searchSize, stability, threads),
                   stability);
    }
    if (heldOut > 0) {
        const QByteArray title = QString("Held-out seeds %1..%2 (%3 a class): the figures that count")
                                     .arg(kHeldOutFirstSeed)
                                     .arg(kHeldOutFirstSeed + heldOut - 1)
                                     .arg(heldOut)
                                     .toUtf8();
        printTable(title.constData(), classes, judgeScenes(classes, kHeldOutFirstSeed, heldOut, searchSize, true, threads), true);
    }
}

void BM_SearchFrame1280x720WithContrast(benchmark::State& state)
{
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

// The search alone, on frames that have had the contrast step already: the detector's own share of
// a frame, on one thread.
void BM_SearchFrame1280x720(benchmark::State& state)
{
    std::vector<QImage> frames;
    for (auto sceneClass : scenes::allClasses())
        frames.push_back(withContrast(scenes::makeScene(sceneClass, 77).image));
    plat::DocumentDetector detector;
    size_t i = 0;
    for (auto _ : state) {
        auto found = detector.featuresInImage(frames[i++ % frames.size()]);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_SearchFrame1280x720)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The still path of a capture with automatic cropping, as the capture view runs it: the still's
// stored pixels decoded (once per still), the contrast step, the search, the biggest rectangle,
// then the picture: perspective-corrected and turned upright.
void BM_StillPath4032x3024Jpeg(benchmark::State& state)
{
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

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    cv::setNumThreads(1);
    benchmark::Initialize(&argc, argv);
    reportAccuracy();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
