// Page store benchmarks:
// - composing 20 and 80 stored pages of about 800 KB into a PDF, side by side with img2pdf on the
//   same JPEG files (in-process and as a whole process, both against the img2pdf process);
// - the composing process's peak memory against the PDF's size plus 50 MB;
// - saving one 12-megapixel page (thumbnail and capped picture): median time and the number of
//   encodings the size cap needed.
// Run with bench/run; `page_store_bench --help` lists Google Benchmark's own flags.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "Tools/HlUDIDTools.h"
#include "platform/core/Paths.h"
#include "platform/graphics/ImageCodec.h"

namespace {

using app::HlUDIDTools;

// The order under which prepareStore saves the pages, and from which each composing child reads
// them back.
constexpr char kOrder[] = "BENCH-1";
constexpr int kMaxPages = 80;
// A4 photographed at about 150 dpi; the grain puts its best-quality JPEG near the 800 KB cap.
const QSize kPagePixels(1240, 1754);
constexpr int kPageGrain = 32;
// A 12-megapixel phone photo of a page, with lighter grain than the pages above.
const QSize k12MpPixels(4000, 3000);
constexpr int k12MpGrain = 12;
// Bytes in a mebibyte. The memory table gives both the PDF and the peak in these units, so its 50
// MB margin is 50 MiB.
constexpr double kMiB = 1024.0 * 1024.0;

// main and prepareStore fill this before any benchmark runs; the benchmarks and printTable only
// read it.
struct Setup {
    QString work; // scratch folder for output files
    QStringList names; // the stored pages, in capture order
    QStringList pictures; // their picture files (JPEG data)
    // Sizes in bytes of the smallest and largest picture file, and their mean, printed in the
    // table's heading.
    qint64 smallestPage = 0;
    qint64 largestPage = 0;
    double meanPageBytes = 0;
} setup;

// A photographed page: paper under uneven light, lines of print, and sensor grain.
QImage pagePicture(QSize size, quint32 seed, int grain)
{
    QImage image(size, QImage::Format_RGB32);
    // Each seed gives its own picture, the same on every run: the state starts from the seed and
    // advances by shift-and-xor steps, one 32-bit draw per pixel.
    quint32 state = seed * 2654435761u + 1;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    const int w = size.width();
    const int h = size.height();
    // Height of one band of text: with the 1754 rows of kPagePixels it is 25, and it is never
    // under 4 for small pictures.
    const int lineHeight = std::max(4, h / 70);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const int row = y / lineHeight;
        // Ink goes only in odd bands after the seventh, and only below the first quarter of each
        // band, which leaves gaps between lines and a blank top.
        const bool printed = row > 6 && row % 2 == 1 && (y % lineHeight) > lineHeight / 4;
        // Lines start at a tenth of the width and cover 60 to 99 percent of the next seven tenths,
        // varying by band and seed; for w = 1240 at 60 percent the end is 124 + 868 * 60 / 100 =
        // 644.
        const int lineEnd = w / 10 + (w * 7 / 10) * (60 + int((row * 37 + seed) % 40)) / 100;
        for (int x = 0; x < w; ++x) {
            // Paper brightness starts at 236 at the top left and falls by up to 30 across and 22
            // down; this is the uneven light.
            int light = 236 - 30 * x / w - 22 * y / h;
            if (printed && x > w / 10 && x < lineEnd)
                light = 55;
            const quint32 r = next();
            // The low part of the draw gives grain from -grain to +grain, the same on all
            // channels; bits from 8 up give a tint c from -2 to 2, added to red and taken from
            // blue.
            const int n = int(r % (2 * grain + 1)) - grain;
            const int c = int((r >> 8) % 5) - 2;
            line[x] = qRgb(std::clamp(light + n + c, 0, 255), std::clamp(light + n, 0, 255), std::clamp(light + n - c, 0, 255));
        }
    }
    return image;
}

// Reads a field of /proc/self/status, such as VmHWM (the peak resident memory), in kB: for the
// line "VmHWM:   51234 kB" it returns 51234. It returns -1 when the file cannot be opened or has
// no such line.
qint64 statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(strlen(field))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Saves kMaxPages pages through the store with seeds 1 to kMaxPages and records their names,
// picture paths and sizes. Any failure ends the process, since every benchmark reads these pages.
void prepareStore()
{
    setup.names.clear();
    setup.pictures.clear();
    const QString folder = *HlUDIDTools::orderFolderPath(kOrder);
    double total = 0;
    for (int i = 0; i < kMaxPages; ++i) {
        const QString name = HlUDIDTools::newPageName(kOrder);
        if (!HlUDIDTools::SaveImageBigAndSmal(plat::Image(pagePicture(kPagePixels, quint32(i + 1), kPageGrain)), kOrder, name)) {
            std::fprintf(stderr, "cannot save page %d\n", i);
            std::exit(1);
        }
        setup.names << name;
        setup.pictures << folder + "/" + name + "_big.png";
        const qint64 bytes = HlUDIDTools::fileSizeAtPath(setup.pictures.last());
        // The first page sets the minimum; otherwise the initial 0 would stay the smallest.
        setup.smallestPage = i == 0 ? bytes : std::min(setup.smallestPage, bytes);
        setup.largestPage = std::max(setup.largestPage, bytes);
        total += double(bytes);
    }
    setup.meanPageBytes = total / kMaxPages;
}

// Arguments for img2pdf over the same first pages as ours, writing to output.
QStringList img2pdfArguments(int pages, const QString& output)
{
    // The same page as ours (1190 x 1684 points), the picture stretched over it.
    return QStringList{"--pagesize", "1190ptx1684pt", "--fit", "exact", "-o", output} + setup.pictures.mid(0, pages);
}

// Runs a program to its end with no time limit. A failed start, a crash or a nonzero exit code
// prints its standard error and returns false; standard output is stored only on success.
bool runProcess(const QString& program, const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

// Our composition in this process: the PDF composed from the store and written to a file.
void BM_ComposeInProcess(benchmark::State& state)
{
    // state.range(0) is the page count registered below, 20 or 80.
    const QStringList names = setup.names.mid(0, int(state.range(0)));
    const QString output = setup.work + "/ours.pdf";
    qsizetype size = 0;
    // Each iteration both composes and writes the file, so the time includes the write; the size
    // kept is the last iteration's.
    for (auto _ : state) {
        const std::optional<QByteArray> pdf = HlUDIDTools::createPDFFromImgs(names, kOrder);
        QFile file(output);
        if (!pdf || !file.open(QIODevice::WriteOnly) || file.write(*pdf) != pdf->size()) {
            // CollectingReporter leaves out a skipped run, so the table shows -1 for it.
            state.SkipWithError("composition failed");
            break;
        }
        size = pdf->size();
    }
    // Decimal megabytes, not MiB.
    state.counters["pdf_MB"] = double(size) / 1e6;
}

// Our composition as a whole process (start, compose, write the file), as img2pdf is measured.
void BM_ComposeProcess(benchmark::State& state)
{
    // Runs this same executable. main sees --compose and calls composeChild, which reads the store
    // under the documents folder passed here.
    const QString self = QCoreApplication::applicationFilePath();
    const QStringList arguments{"--compose", QString::number(state.range(0)), "--documents", plat::documentsDirectory(),
                                "--out",     setup.work + "/ours-process.pdf"};
    // The time includes starting the process and its application object, just as img2pdf's time
    // does.
    for (auto _ : state) {
        if (!runProcess(self, arguments)) {
            state.SkipWithError("composing process failed");
            break;
        }
    }
}

void BM_Img2pdfProcess(benchmark::State& state)
{
    // Searched for on PATH; when img2pdf is missing the run is skipped and its table cells show
    // -1.
    const QString img2pdf = QStandardPaths::findExecutable("img2pdf");
    if (img2pdf.isEmpty()) {
        state.SkipWithError("img2pdf is not installed (scripts/setup)");
        return;
    }
    const QStringList arguments = img2pdfArguments(int(state.range(0)), setup.work + "/img2pdf.pdf");
    for (auto _ : state) {
        if (!runProcess(img2pdf, arguments)) {
            state.SkipWithError("img2pdf failed");
            break;
        }
    }
    // The size of the last file written, in decimal megabytes like pdf_MB above.
    state.counters["pdf_MB"] = double(QFileInfo(setup.work + "/img2pdf.pdf").size()) / 1e6;
}

// Saving one 12-megapixel page through the store: thumbnail, size cap, two atomic writes.
void BM_Save12MpPage(benchmark::State& state)
{
    // Built once outside the timed loop, so only the save is measured.
    const QImage pixels = pagePicture(k12MpPixels, 1201, k12MpGrain);
    const plat::Image picture(pixels);
    for (auto _ : state) {
        // Each repetition saves to the same order and name, replacing the previous files.
        if (!HlUDIDTools::SaveImageBigAndSmal(picture, "BENCH-12MP", "1")) {
            state.SkipWithError("saving failed");
            break;
        }
    }
    // How many encodings the cap needed for this picture, and what it kept.
    int encodings = 0;
    // Runs the cap once more, outside the timing, with an encoder that counts its calls and then
    // defers to plat::ImageCodec::encodeJpeg.
    const QByteArray capped = HlUDIDTools::compressOriginalImage(pixels, 800, [&encodings](const QImage& image, double quality) {
        ++encodings;
        return plat::ImageCodec::encodeJpeg(image, quality);
    });
    state.counters["encodings"] = encodings;
    state.counters["picture_KB"] = double(capped.size()) / 1000.0;
}

// MinTime and UseRealTime become part of each run's name ("/min_time:2.000/real_time"), and
// printTable rebuilds that name to find the results. Changing either one here means changing it
// there too.
BENCHMARK(BM_ComposeInProcess)->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ComposeProcess)->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Img2pdfProcess)->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
// Seven single saves, reported only as aggregates; printTable reads the median, whose name ends in
// "real_time_median".
BENCHMARK(BM_Save12MpPage)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// Keeps what the console shows, for the table at the end.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    CollectingReporter()
        : ConsoleReporter(OO_Tabular) // no colour codes: the output is read as text
    {
    }
    // Keeps each run that did not fail, keyed by its full name, with a later run of the same name
    // replacing an earlier one; the console then prints as usual.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (!run.error_occurred)
                results[run.benchmark_name()] = run;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Returns a copy of the run, or nothing when the run was skipped or never ran.
    std::optional<Run> find(const std::string& name) const
    {
        const auto it = results.find(name);
        return it == results.end() ? std::nullopt : std::optional<Run>(it->second);
    }
    std::map<std::string, Run> results;
};

// The child process: composes the first n pages of the store and writes the PDF, then reports
// its size and the process's peak memory.
int composeChild(int pages, const QString& documents, const QString& output)
{
    // Set before any access to the store, so the child finds the pages the parent prepared.
    plat::setDocumentsDirectory(documents);
    // The peak before composing, so the table can show how much of the final peak the process had
    // already reached.
    const qint64 baseline = statusKiB("VmHWM:");
    const QStringList names = HlUDIDTools::ImagenameFromGrop(kOrder).mid(0, pages);
    QString reason;
    const std::optional<QByteArray> pdf = HlUDIDTools::createPDFFromImgs(names, kOrder, &reason);
    if (!pdf) {
        std::fprintf(stderr, "composition failed: %s\n", qPrintable(reason));
        return 1;
    }
    QFile file(output);
    if (!file.open(QIODevice::WriteOnly) || file.write(*pdf) != pdf->size())
        return 1;
    // One line of space-separated key=value fields, read back by measureMemory, with sizes in
    // bytes and KiB.
    std::printf("pdf_bytes=%lld baseline_kib=%lld peak_kib=%lld\n", qint64(pdf->size()), baseline, statusKiB("VmHWM:"));
    return 0;
}

// One child's report: the PDF size in bytes, and the peak memory before and after composing in
// KiB.
struct Memory {
    qint64 pdfBytes = 0;
    qint64 baselineKiB = 0;
    qint64 peakKiB = 0;
};

// Composes in a fresh child process, so the peak it reads is not raised by the benchmarks run in
// this one. Returns nothing when the child fails; fields missing from its output stay 0.
std::optional<Memory> measureMemory(int pages)
{
    QByteArray out;
    if (!runProcess(
            QCoreApplication::applicationFilePath(),
            {"--compose", QString::number(pages), "--documents", plat::documentsDirectory(), "--out", setup.work + "/memory.pdf"},
            &out))
        return std::nullopt;
    Memory m;
    // Fields without exactly one '=' are skipped, and so are unknown keys.
    for (const QByteArray& field : out.trimmed().split(' ')) {
        const QList<QByteArray> kv = field.split('=');
        if (kv.size() != 2)
            continue;
        if (kv[0] == "pdf_bytes")
            m.pdfBytes = kv[1].toLongLong();
        else if (kv[0] == "baseline_kib")
            m.baselineKiB = kv[1].toLongLong();
        else if (kv[0] == "peak_kib")
            m.peakKiB = kv[1].toLongLong();
    }
    return m;
}

void printTable(const CollectingReporter& reporter)
{
    // The run's real time in milliseconds, the unit registered above, or -1 when no run of that
    // name was kept.
    const auto ms = [&](const std::string& name) -> double {
        const std::optional<benchmark::BenchmarkReporter::Run> run = reporter.find(name);
        return run ? run->GetAdjustedRealTime() : -1;
    };
    std::printf("\nPage store benchmark: %d stored pages of %dx%d pixels, %.0f KB on average (%.0f to %.0f KB)\n\n", kMaxPages,
                kPagePixels.width(), kPagePixels.height(), setup.meanPageBytes / 1000.0, double(setup.smallestPage) / 1000.0,
                double(setup.largestPage) / 1000.0);
    std::printf("| pages | ours in-process ms | ours process ms | img2pdf process ms | img2pdf/ours (process) | img2pdf/ours "
                "(in-process) |\n");
    std::printf("|------:|-------------------:|----------------:|-------------------:|-----------------------:|------------------"
                "--------:|\n");
    for (const int pages : {20, 80}) {
        const std::string arg = "/" + std::to_string(pages) + "/min_time:2.000/real_time";
        const double ours = ms("BM_ComposeInProcess" + arg);
        const double oursProcess = ms("BM_ComposeProcess" + arg);
        const double theirs = ms("BM_Img2pdfProcess" + arg);
        // A ratio above 1 means img2pdf took longer. A missing or zero time of ours prints 0.
        std::printf("| %5d | %18.1f | %15.1f | %18.1f | %22.2f | %25.2f |\n", pages, ours, oursProcess, theirs,
                    oursProcess > 0 ? theirs / oursProcess : 0.0, ours > 0 ? theirs / ours : 0.0);
    }

    std::printf("\n| pages | PDF MB | baseline MB | peak MB (VmHWM) | limit MB (PDF + 50) | within |\n");
    std::printf("|------:|-------:|------------:|----------------:|--------------------:|:------:|\n");
    // Each page count starts a new child process, after all benchmarks have finished.
    for (const int pages : {20, 80}) {
        const std::optional<Memory> m = measureMemory(pages);
        if (!m) {
            std::printf("| %5d | measurement failed |\n", pages);
            continue;
        }
        const double pdf = double(m->pdfBytes) / kMiB;
        const double peak = double(m->peakKiB) / 1024.0;
        // The limit is the PDF in MiB plus 50: for a PDF of 64,000,000 bytes it is 61.0 + 50 =
        // 111.0.
        std::printf("| %5d | %6.1f | %11.1f | %15.1f | %19.1f | %6s |\n", pages, pdf, double(m->baselineKiB) / 1024.0, peak,
                    pdf + 50, peak <= pdf + 50 ? "yes" : "NO");
    }

    // The median aggregate of the seven repetitions registered above.
    const std::optional<benchmark::BenchmarkReporter::Run> save = reporter.find(
        "BM_Save12MpPage/iterations:1/repeats:7/real_time_median");
    if (save) {
        const auto counter = [&](const char* name) {
            const auto it = save->counters.find(name);
            // A counter missing from the run prints as -1.
            return it == save->counters.end() ? -1.0 : double(it->second);
        };
        std::printf("\n| save one 12 MP page | median ms | encodings by the cap | stored picture KB |\n");
        std::printf("|---------------------|----------:|---------------------:|------------------:|\n");
        std::printf("| %dx%d pixels     | %9.1f | %20.0f | %17.0f |\n", k12MpPixels.width(), k12MpPixels.height(),
                    save->GetAdjustedRealTime(), counter("encodings"), counter("picture_KB"));
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Rendering is offscreen unless a platform is set, so the program runs without a display, in
    // the child as well.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);

    const QStringList arguments = QCoreApplication::arguments();
    // Child mode is checked before Google Benchmark reads the arguments, because it would reject
    // --compose, --documents and --out as unrecognized.
    if (const qsizetype at = arguments.indexOf("--compose"); at >= 0 && at + 1 < arguments.size()) {
        const qsizetype documents = arguments.indexOf("--documents");
        const qsizetype out = arguments.indexOf("--out");
        // A child started without all three values exits with code 2.
        if (documents < 0 || out < 0 || documents + 1 >= arguments.size() || out + 1 >= arguments.size())
            return 2;
        return composeChild(arguments[at + 1].toInt(), arguments[documents + 1], arguments[out + 1]);
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    // The scratch folder, with the store under it, is removed when work goes out of scope at the
    // end of main.
    QTemporaryDir work;
    if (!work.isValid())
        return 2;
    setup.work = work.path();
    plat::setDocumentsDirectory(work.filePath("Documents"));
    // The store is prepared once, and every benchmark and every memory child reads the same pages.
    prepareStore();

    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printTable(reporter);
    benchmark::Shutdown();
    return 0;
}
