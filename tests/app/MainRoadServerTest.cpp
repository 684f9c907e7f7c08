// The main road end to end against the stand-in workshop server on 127.0.0.1 with the scene
// camera: sign in, open an order, capture three pages, import one picture, tick two of the four
// and upload them under a chosen template; the server's PDF is read back with a PDF reader.

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "Capture/BottomCollectView.h"
#include "Capture/BottomViewCell.h"
#include "Capture/CameraSessionView.h"
#include "Capture/ChoosePDFType.h"
#include "Capture/DwoPicPreViewController.h"
#include "Capture/FounctionMenusView.h"
#include "Capture/TakePDfViewController.h"
#include "Capture/zCameraManager.h"
#include "LaunchedAppTest.h"
#include "Order/OrderListView.h"
#include "Order/OrderListViewController.h"
#include "Order/OrderListViewModel.h"
#include "PageStoreSupport.h"
#include "ScriptedPhotoLibrary.h"
#include "platform/capture/CameraBackend.h"
#include "platform/capture/SceneCamera.h"
#include "platform/graphics/ImageCodec.h"
#include "scenes/DocumentScenes.h"

namespace {

using namespace std::chrono_literals;
using Mode = plat::ProgressOverlay::Mode;

// Runs a program to its end; its standard output, or nothing when it failed.
std::optional<QByteArray> run(const QString& program, const QStringList& arguments)
{
    // The tool is found on PATH; a missing tool gives nullopt, just as a failed run does.
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(path, arguments);
    // A run counts as failed after 30 s, on a crash, or on a nonzero exit; only standard output is
    // kept.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

class MainRoadServerTest : public apptest::LaunchedAppTest {
protected:
    void SetUp() override
    {
        // Installed before the base SetUp launches the app, so the app's camera is a SceneCamera.
        // Each device it makes replaces sceneCamera_, a raw pointer whose owner is whoever
        // receives the returned device.
        plat::setCameraFactory([this] {
            plat::SceneCamera::Options options;
            options.shots = {{int(scenes::SceneClass::Wood), 21}};
            options.stillSize = QSize(1512, 2016);
            auto device = std::make_unique<plat::SceneCamera>(options);
            sceneCamera_ = device.get();
            return device;
        });
        // The scripted library also goes in before launch; library_ keeps a raw pointer for
        // driving the picker.
        auto library = std::make_unique<plat::ScriptedPhotoLibrary>();
        library_ = library.get();
        plat::PhotoLibrary::setShared(std::move(library));
        LaunchedAppTest::SetUp();
    }
    void TearDown() override
    {
        // The app is torn down before the camera factory and library are removed, and the page
        // store is deleted last.
        LaunchedAppTest::TearDown();
        plat::setCameraFactory({});
        plat::PhotoLibrary::setShared(nullptr);
        QDir(pagestoretest::store()).removeRecursively();
    }

    app::TakePDfViewController* capture() const
    {
        // Null while the top of the stack is anything other than the capture screen, including
        // mid-push.
        return nav() ? qobject_cast<app::TakePDfViewController*>(nav()->topViewController()) : nullptr;
    }
    app::BottomCollectView* strip() const { return capture()->rectangleCameraView()->bottomview(); }
    // Each checked entry gets "✓" appended, so one list comparison covers names, order and ticks.
    QStringList stripNames() const
    {
        QStringList names;
        for (const app::ImgModelRef& entry : strip()->imagenamearray())
            names << entry->imagename + (entry->checked ? QStringLiteral("✓") : QString());
        return names;
    }
    // The server's upload folder under its data directory; diffing two listings finds the new PDF.
    QStringList uploads() const { return QDir(dataDir_.path() + QStringLiteral("/uploads")).entryList(QDir::Files); }
    void shot(const char* name) { testenv::saveScreenshot(window_.get(), QString::fromLatin1(name)); }

    plat::ScriptedPhotoLibrary* library_ = nullptr;
    plat::SceneCamera* sceneCamera_ = nullptr;
};

TEST_F(MainRoadServerTest, TwoTickedPagesBecomeOnePdfOnTheServerAndLeaveThePhone)
{
    // Sign in and open the first order of the list.
    ASSERT_TRUE(signInAsDemoWorker());
    auto* list = qobject_cast<app::OrderListViewController*>(nav()->viewControllers().first());
    ASSERT_TRUE(testenv::waitUntil([&] { return list->mainview()->tableview()->numberOfRows() > 0; }, 15s));
    const QString order = *list->viewmodel()->orderModelarry().first().orderid();
    list->mainview()->tableview()->selectRow(0);
    ASSERT_TRUE(testenv::waitUntil([&] { return capture() && !nav()->isTransitioning(); }, 10s));
    ASSERT_EQ(capture()->ordermodel().orderid(), order);
    app::CameraSessionView* camera = capture()->rectangleCameraView();
    // The shutter is pressed only once the camera has produced frames.
    ASSERT_TRUE(testenv::waitUntil([&] { return sceneCamera_ && sceneCamera_->framesProduced() > 0; }, 10s));

    // Three pages through the shutter and the pop-up.
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        // Before each press the shutter must accept touches again, and afterwards the strip must
        // reach i items. This keeps the three captures from overlapping.
        ASSERT_TRUE(testenv::waitUntil([&] { return camera->takePhotoBtn()->isUserInteractionEnabled(); }, 15s));
        camera->takePhotoBtn()->sendActionsForControlEvents(plat::ControlEvent::TouchUpInside);
        ASSERT_TRUE(testenv::waitUntil([&] { return strip()->numberOfItems() == i; }, 20s));
    }

    // One picture from the library, through the menu.
    QTemporaryDir pictures;
    const QString picture = pictures.filePath(QStringLiteral("library.jpg"));
    QFile out(picture);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // A 900×1272 quadrant picture is written as a JPEG; the picker returns it at that size.
    out.write(plat::ImageCodec::encodeJpeg(pagestoretest::quadrantPicture(QSize(900, 1272), QPoint(450, 636)), 0.9));
    out.close();
    camera->caidanBtn()->sendActionsForControlEvents(plat::ControlEvent::TouchUpInside);
    testenv::runEventLoop(400ms); // the sheet slides up
    shot("mainroad-menu");
    capture()->currentMenu()->xiangcebtn()->sendActionsForControlEvents(plat::ControlEvent::TouchUpInside);
    ASSERT_TRUE(testenv::waitUntil([&] { return library_->pickerOpen(); }));
    ASSERT_TRUE(library_->pick({{picture, QSize(900, 1272)}}));
    library_->finish();
    // Three captures plus one import give four items.
    ASSERT_TRUE(testenv::waitUntil([&] { return strip()->numberOfItems() == 4; }, 10s));
    ASSERT_TRUE(testenv::waitUntil([&] { return !capture()->currentMenu(); }));

    // The pager over the second page, with its counter.
    const QStringList pages = app::HlUDIDTools::ImagenameFromGrop(order);
    // The strip must list the stored page names in store order, with none ticked yet.
    ASSERT_EQ(stripNames(), pages);
    // A click at (20, 100) inside the second cell opens the pager on that page.
    QTest::mouseClick(strip()->cellForItem(1), Qt::LeftButton, {}, QPoint(20, 100));
    auto* pager = qobject_cast<app::DwoPicPreViewController*>(capture()->presentedViewController());
    ASSERT_NE(pager, nullptr);
    testenv::runEventLoop(600ms);
    shot("mainroad-pager");
    pager->back();
    ASSERT_TRUE(testenv::waitUntil([&] { return !capture()->presentedViewController(); }));

    // Tick the second and the fourth page, and keep what the store holds for them.
    strip()->itemAction(1);
    // Ticks the fourth page; the call above ticks the second.
    strip()->itemAction(3);
    QList<QByteArray> sentJpegs;
    for (const int i : {1, 3}) {
        // The stored _big.png bytes are kept to compare later with the images taken out of the
        // PDF.
        QFile stored(*app::HlUDIDTools::orderFolderPath(order) + QLatin1Char('/') + pages[i] + QStringLiteral("_big.png"));
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        sentJpegs << stored.readAll();
    }

    // Upload under the second template of the chooser.
    const QStringList uploadsBefore = uploads();
    // The upload button opens the template chooser; the server fills it with six rows.
    camera->upbtn()->sendActionsForControlEvents(plat::ControlEvent::TouchUpInside);
    QPointer<app::ChoosePDFType> chooser = capture()->currentChooser();
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return chooser->table()->numberOfRows() == 6; }, 10s));
    chooser->table()->selectRow(1);
    // The template of the chosen row is kept for the history check at the end.
    const QJsonObject template_ = chooser->temparry().at(1);
    testenv::runEventLoop(300ms); // the card has popped in
    shot("mainroad-chooser");
    chooser->shureaction();
    // Read straight after confirming, with no wait, so the composing message must show
    // synchronously.
    EXPECT_EQ(plat::ProgressOverlay::shared()->text(), QStringLiteral("正在合成PDF"));
    shot("mainroad-composing");
    // The upload may finish before Progress mode is ever seen, so this wait only decides whether
    // to take a screenshot.
    if (testenv::waitUntil([&] { return plat::ProgressOverlay::shared()->mode() == Mode::Progress; }, 10s))
        shot("mainroad-uploading");
    ASSERT_TRUE(testenv::waitUntil([&] { return !capture()->isUploading(); }, 20s));
    testenv::runEventLoop(400ms); // the chooser has faded out
    shot("mainroad-strip-after-upload");

    // The strip holds the first and third pages, unticked, in order; the others' files are gone.
    EXPECT_EQ(stripNames(), (QStringList{pages[0], pages[2]}));
    // After the upload, both the strip and the page store keep only the unticked first and third
    // pages, in order.
    EXPECT_EQ(app::HlUDIDTools::ImagenameFromGrop(order), (QStringList{pages[0], pages[2]}));
    EXPECT_TRUE(camera->cameraMgr()->isRunning());

    // The server holds one new PDF of two pages whose pictures are the two pages' stored JPEGs.
    QStringList added = uploads();
    // Removing the files present before the upload leaves exactly the PDF this upload made.
    for (const QString& before : uploadsBefore)
        added.removeAll(before);
    ASSERT_EQ(added.size(), 1);
    const QString pdf = dataDir_.path() + QStringLiteral("/uploads/") + added.first();
    const std::optional<QByteArray> info = run(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.has_value()) << "pdfinfo (poppler-utils) reads the PDF";
    // pdfinfo's "Pages:" line must say 2; the pattern is anchored to the start of a line.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("(^|\\n)Pages:\\s+2\\n")).match(QString::fromUtf8(*info)).hasMatch())
        << info->constData();
    QTemporaryDir images;
    // -all writes each image in its own format, so embedded JPEGs come out byte for byte; sorting
    // by name keeps page order.
    ASSERT_TRUE(run(QStringLiteral("pdfimages"), {QStringLiteral("-all"), pdf, images.filePath(QStringLiteral("img"))}));
    const QStringList extracted = QDir(images.path()).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(extracted.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QFile image(images.filePath(extracted[i]));
        ASSERT_TRUE(image.open(QIODevice::ReadOnly));
        // A byte-for-byte match shows the PDF embeds each ticked page's stored file unchanged.
        EXPECT_TRUE(image.readAll() == sentJpegs[i]) << "page " << i + 1 << " is the stored picture of the ticked page";
    }
    // Renders the PDF to PNG only when a screenshot directory is set; the result is ignored.
    if (const QString dir = qEnvironmentVariable("WS_SCREENSHOT_DIR"); !dir.isEmpty())
        run(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("30"), pdf,
             dir + QStringLiteral("/mainroad-server-pdf")});

    // The history lists it for the order and the template.
    const std::optional<QJsonValue> history = ask(
        app::kWorkOrderFilesPath,
        {{QStringLiteral("workorder_id"), order}, {QStringLiteral("userid"), *app::UserDatas::sharedMemory()->userid()}});
    ASSERT_TRUE(history.has_value());
    // The first entry of the history is taken as the new upload.
    const QJsonObject newest = history->toArray().first().toObject();
    // Compared through toVariant().toString(), so a number on one side and a string on the other
    // still match.
    EXPECT_EQ(newest.value(QStringLiteral("templateid")).toVariant().toString(),
              template_.value(QStringLiteral("templateid")).toVariant().toString());
    EXPECT_EQ(newest.value(QStringLiteral("templatename")), template_.value(QStringLiteral("templatename")));
}

} // namespace
