// The capture screen with an order of 80 pages at the store's size (pictures capped at 800 KB):
// - the PDF job for all 80 pages against the stand-in server on loopback, from the confirmed
//   template to the success (goal: under 1.5 s), with the composition alone beside it;
// - the page pager opened on page 40, and moved one page (goal: under 50 ms each): the time the
//   main thread is busy, and the time until the page's picture is shown (decoded off the main
//   thread);
// - one tick toggled in a strip of 80 pages, drawn (goal: under 4 ms).
// Usage: pdf_job_bench <workshop-server executable> [rounds]. Run with bench/run-pdfjob.

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "Account/UserDatas.h"
#include "Base/VdNavigationController.h"
#include "Capture/BottomCollectView.h"
#include "Capture/CameraSessionView.h"
#include "Capture/DwoPicPreViewController.h"
#include "Capture/TakePDfViewController.h"
#include "Network/NetworkModel.h"
#include "Network/ServerBaseURL.h"
#include "Other/Category/NexRuntimeFont.h"
#include "Tools/HlUDIDTools.h"
#include "platform/capture/CameraBackend.h"
#include "platform/capture/SceneCamera.h"
#include "platform/core/Paths.h"
#include "platform/net/HttpSession.h"
#include "platform/ui/PagingZoomView.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/Window.h"

namespace {

constexpr int kPages = 80;
const QString kBackup = QStringLiteral("bench-pages");

// Runs the event loop in slices of up to 5 ms until done() holds. There is no time limit, so a
// condition that never holds leaves the benchmark hanging.
void spin(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A page photographed: paper with lines of text and grain, at a camera's page size.
QImage pagePicture(int index)
{
    QImage image(1512, 2016, QImage::Format_RGB32);
    image.fill(QColor(236, 232, 224));
    QPainter painter(&image);
    // Seeded by index, so each page is distinct and the same on every run. The bars are 400 to
    // 1199 pixels wide, one every 48 rows.
    QRandomGenerator random(quint32(index + 1));
    for (int y = 160; y < 1900; y += 48)
        painter.fillRect(120, y, 400 + int(random.bounded(800)), 18, QColor(40, 40, 40));
    painter.end();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Grain from -12 to 11, the same on all three channels.
            const int n = int(random.bounded(24)) - 12;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + n, 0, 255), std::clamp(qGreen(p) + n, 0, 255), std::clamp(qBlue(p) + n, 0, 255));
        }
    }
    return image;
}

// Posts a form to the server and waits for the answer. Returns the reply's responseData, or
// nothing when the request failed or the reply was not JSON.
std::optional<QJsonValue> ask(const QString& path, const plat::HttpFields& fields)
{
    plat::HttpSession session;
    std::optional<QJsonValue> data;
    bool done = false;
    session.postForm(QUrl(app::serverBaseURL() + path), fields, [&](const plat::HttpResult& r) {
        if (r.ok() && r.json)
            data = r.json->toObject().value(QStringLiteral("responseData"));
        done = true;
    });
    spin([&] { return done; });
    return data;
}

// Times in milliseconds, one per round.
struct Stats {
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    void print(const char* what, double goal) const
    {
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        // The median is the element at half the count: with 5 rounds it is the third, with 4 the
        // upper of the middle two. It needs at least one time, which rounds >= 1 ensures.
        std::printf("%-58s median %8.2f ms  min %8.2f  max %8.2f  (goal < %.0f ms, %zu rounds)\n", what, s[s.size() / 2],
                    s.front(), s.back(), goal, s.size());
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Both variables are set before the application object is created.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir documents;
    qputenv("WS_DOCUMENTS", documents.path().toUtf8());
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: pdf_job_bench <workshop-server> [rounds]\n");
        return 2;
    }
    // Rounds come from the second argument, at least 1, and default to 5.
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    plat::ScreenProfile::setCurrent(plat::ScreenProfile::named(QStringLiteral("iphone")));
    app::NexRuntimeFont::load();

    // The stand-in server on loopback with the demo workshop.
    QTemporaryDir serverData;
    QProcess server;
    // Port 0 lets the server take a free port, which it reports on its first line of output.
    server.start(QString::fromLocal8Bit(argv[1]), {"--port", "0", "--data", serverData.path(), "--demo"});
    if (!server.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    const QByteArray first = server.readLine().trimmed();
    app::setServerBaseURL(QStringLiteral("http://") + QString::fromLatin1(first.mid(first.lastIndexOf(' ') + 1)));
    // The password is sent as its md532BitUpper hash, and the userid from the reply is stored in
    // UserDatas.
    const QJsonObject login = ask(app::kLoginPath,
                                  {{"username", "8001"}, {"password", app::HlUDIDTools::md532BitUpper(QStringLiteral("123456"))}})
                                  ->toObject();
    const QString userid = login.value("userid").toVariant().toString();
    app::UserDatas::sharedMemory()->setUserid(userid);
    // The first work order that matches the list's filter; its pages are the ones composed and
    // uploaded.
    const QString order = ask(app::kWorkOrderListPath, {{"pageNo", "1"}, {"pageSize", "1"}, {"ltandeqstatus", "6"}})
                              ->toObject()
                              .value("results")
                              .toArray()
                              .first()
                              .toObject()
                              .value("id")
                              .toVariant()
                              .toString();
    // The first template, passed to the upload in every round.
    const QJsonValue templateId =
        ask(app::kAllTemplatePath, {{"pageNo", "1"}, {"pageSize", "500"}})->toArray().first().toObject().value("templateid");

    // 80 pages saved as the store saves them, kept aside to restore before each round.
    QStringList names;
    for (int i = 0; i < kPages; ++i) {
        names << app::HlUDIDTools::newPageName(order);
        app::HlUDIDTools::SaveImageBigAndSmal(plat::Image(pagePicture(i)), order, names.last());
    }
    const QString folder = *app::HlUDIDTools::orderFolderPath(order);
    const QString backup = documents.filePath(kBackup);
    QDir().mkpath(backup);
    // Every file the store wrote in the order's folder is copied aside and counted in the size
    // printed below.
    qint64 bytes = 0;
    for (const QString& file : QDir(folder).entryList(QDir::Files)) {
        QFile::copy(folder + "/" + file, backup + "/" + file);
        bytes += QFileInfo(folder + "/" + file).size();
    }
    std::printf("80 pages, %.1f MB stored; server %s\n", double(bytes) / 1e6, qPrintable(app::serverBaseURL()));

    // The scene camera, so the capture screen needs no hardware.
    plat::setCameraFactory([] { return std::make_unique<plat::SceneCamera>(); });
    const app::OrderModel orderModel = *app::OrderModel::fromJson(QJsonObject{{"id", order}});
    Stats compose, job, pagerOpenMain, pagerOpenShown, pagerMoveMain, pagerMoveShown, tickOnly, tick;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        // The composition alone, timed before any screen exists.
        const std::optional<QByteArray> pdf = app::HlUDIDTools::createPDFFromImgs(names, order);
        compose.add(timer.nsecsElapsed() / 1e6);
        if (!pdf)
            return 1;

        auto* screen = new app::TakePDfViewController();
        screen->setOrdermodel(orderModel);
        auto window = std::make_unique<plat::Window>();
        window->setRootViewController(new app::VdNavigationController(screen));
        window->makeKeyAndVisible();
        // Waits until the camera view has made its manager before anything is measured.
        spin([&] { return screen->rectangleCameraView()->cameraMgr() != nullptr; });
        app::BottomCollectView* strip = screen->rectangleCameraView()->bottomview();

        // One tick in the strip of 80, the strip drawn.
        QImage frame(window->size(), QImage::Format_ARGB32_Premultiplied);
        QImage stripFrame(strip->size(), QImage::Format_ARGB32_Premultiplied);
        strip->render(&stripFrame);
        // tickOnly times the toggle alone. With no restart in between, tick times the toggle and
        // the drawing together.
        timer.restart();
        strip->itemAction(40);
        tickOnly.add(timer.nsecsElapsed() / 1e6);
        strip->render(&stripFrame);
        tick.add(timer.nsecsElapsed() / 1e6);
        // Undoes the toggle before the pager and the upload.
        strip->itemAction(40);

        // The pager on page 40, then one page on.
        QStringList stripNames;
        for (const app::ImgModelRef& entry : strip->imagenamearray())
            stripNames << entry->imagename;
        // Index 39 is page 40, counting from zero; the pager gets the names in the strip's order.
        auto* pager = new app::DwoPicPreViewController();
        pager->setFilegropname(order);
        pager->setDwoPiccurrentIndex(39);
        pager->setPhotos(stripNames);
        timer.restart();
        // The main-thread time covers only the presenting call. The shown time keeps the same
        // timer running until the picture has been loaded.
        screen->presentViewController(pager, false);
        pagerOpenMain.add(timer.nsecsElapsed() / 1e6);
        spin([&] { return pager->DwoPiccollectionView()->isPageLoaded(39); });
        pagerOpenShown.add(timer.nsecsElapsed() / 1e6);
        timer.restart();
        // Page index 40, the next page; the window is drawn before the main-thread time is taken.
        pager->DwoPiccollectionView()->scrollToPage(40, false);
        window->render(&frame);
        pagerMoveMain.add(timer.nsecsElapsed() / 1e6);
        spin([&] { return pager->DwoPiccollectionView()->isPageLoaded(40); });
        pagerMoveShown.add(timer.nsecsElapsed() / 1e6);
        bool dismissed = false;
        // The dismissal completes through its callback, which is awaited so that the upload starts
        // with the capture screen alone.
        screen->dismissViewControllerAnimated(false, [&] { dismissed = true; });
        spin([&] { return dismissed; });

        // Every page ticked and uploaded.
        for (int i = 0; i < strip->numberOfItems(); ++i)
            strip->itemAction(i);
        // Timed from the upload call until the screen reports no upload in progress. A successful
        // upload leaves the strip empty, which is checked below.
        timer.restart();
        screen->UpPDFToServer(templateId);
        spin([&] { return !screen->isUploading(); });
        job.add(timer.nsecsElapsed() / 1e6);
        if (strip->numberOfItems() != 0) {
            std::fprintf(stderr, "the upload failed\n");
            return 1;
        }
        // Destroys the window and then runs deferred deletions, so objects queued with deleteLater
        // are gone before the next round builds its screen.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        plat::ProgressOverlay::dismiss();
        // The folder is recreated and refilled from the copy, so the next round finds the same 80
        // pages; QFile::copy leaves files that already exist as they are.
        QDir().mkpath(folder);
        for (const QString& file : QDir(backup).entryList(QDir::Files))
            QFile::copy(backup + "/" + file, folder + "/" + file);
    }
    compose.print("composing the PDF of 80 pages (global queue, alone)", 1500);
    job.print("PDF job of 80 pages: confirm to success (compose + upload)", 1500);
    pagerOpenMain.print("pager opened on page 40: main thread", 50);
    pagerOpenShown.print("pager opened on page 40: until its picture shows", 50);
    pagerMoveMain.print("pager moved one page: main thread, drawn", 50);
    pagerMoveShown.print("pager moved one page: until its picture shows", 50);
    tickOnly.print("a tick toggled in a strip of 80 (the strip reloaded)", 4);
    tick.print("a tick toggled in a strip of 80, the strip drawn", 4);
    // The server is stopped only after all rounds. On an early return, the QProcess destructor
    // ends it.
    server.terminate();
    server.waitForFinished(5000);
    return 0;
}
