/*
 * Drives the capture screen of one order end to end, for each screen profile, on a scene camera
 * and the real detector. It checks the live outline against the camera's true page corners, then
 * the saved page's proportions, its brightness with enhancement, the strip's contents and the
 * guide frame. SetUp installs the camera factory before building the view controller. It also
 * saves and overrides the shared account's crop and enhance switches, clears the order's storage
 * group and waits for the first frame. TearDown deletes the window and drains the main queue
 * before resetting the factory, group and switches. The shoot helper presses the shutter and waits
 * for the strip to grow by one page.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Account/UserDatas.h"
#include "Base/VdNavigationController.h"
#include "Capture/BottomCollectView.h"
#include "Capture/BottomViewCell.h"
#include "Capture/CameraSessionView.h"
#include "Capture/ImageShowAlert.h"
#include "Capture/TakePDfViewController.h"
#include "Tools/HlUDIDTools.h"
#include "platform/capture/CameraBackend.h"
#include "platform/capture/SceneCamera.h"
#include "platform/ui/Window.h"
#include "scenes/DocumentScenes.h"
#include "support/TestEnvironment.h"
#include <QJsonObject>

// The capture screen of a demo order end to end on the scene camera and the real detector: the
// live outline on the page's true corners, the shutter, the pop-up and the new page in the store
// and the strip, straightened and upright; enhancement brightens the saved page.

namespace {

// Used both as the order id and as the storage group that SetUp and TearDown clear.
const QString kOrder = QStringLiteral("DEMO-E2E-1");

// Converts to RGB32 first so the cast of each scan line to QRgb holds whatever format the picture
// came in. The result is the mean qGray over all pixels.
double meanLuminance(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(line[x]);
    }
    return sum / (double(image.width()) * image.height());
}

// Parameterised by the screen profile name, which also ends each screenshot name.
class CaptureEndToEnd : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // Held by the fixture so the profile stays in force through TearDown and is only dropped
        // when the fixture is destroyed.
        screen_ = std::make_unique<testenv::ScreenProfileScope>(QString::fromLatin1(GetParam()));
        account_ = app::UserDatas::sharedMemory();
        // The account object is shared, so both switches are saved here and restored in TearDown.
        savedCrop_ = account_->cropImgeAuto();
        savedEnhance_ = account_->imageBlackAuto();
        // Cropping on and enhancement off, so the first shot is the plain, straightened page.
        account_->setCropImgeAuto(true);
        account_->setImageBlackAuto(false);
        app::HlUDIDTools::deleteALLWithGrop(kOrder);
        // The factory keeps a raw pointer to the camera it makes, so the test can read frame
        // counts and truth while the caller owns it.
        plat::setCameraFactory([this] {
            plat::SceneCamera::Options options;
            options.shots = {{int(scenes::SceneClass::Wood), 21}};
            options.shake = 0.003;
            options.turnDegrees = 0.2;
            options.stillSize = QSize(1512, 2688);
            auto camera = std::make_unique<plat::SceneCamera>(options);
            camera_ = camera.get();
            return camera;
        });
        auto* screen = new app::TakePDfViewController();
        const app::OrderModel order = *app::OrderModel::fromJson(
            QJsonObject{{"id", kOrder}, {"car_number", QStringLiteral("粤B·D3M01")}});
        screen->setOrdermodel(order);
        screen_controller_ = screen;
        window_ = testenv::showInWindow(new app::VdNavigationController(screen));
        // Waits for a produced frame, so the camera is running before any test step.
        ASSERT_TRUE(testenv::waitUntil([&] { return camera_ && camera_->framesProduced() > 0; }));
    }
    void TearDown() override
    {
        // The window goes first, and the drain lets queued main-thread work finish before the
        // factory and store are reset under it.
        delete window_;
        testenv::drainMainQueue();
        plat::setCameraFactory({});
        app::HlUDIDTools::deleteALLWithGrop(kOrder);
        account_->setCropImgeAuto(savedCrop_);
        account_->setImageBlackAuto(savedEnhance_);
    }

    app::CameraSessionView* cameraView() { return screen_controller_->rectangleCameraView(); }
    // For example, "capture-live-outline" on the tablet becomes "capture-live-outline-ipad".
    QString shotName(const char* what) { return QString::fromLatin1(what) + QLatin1Char('-') + QString::fromLatin1(GetParam()); }

    // Presses the shutter and waits until the pop-up has reported; returns the new page's name.
    std::optional<QString> shoot(const char* screenshot = nullptr)
    {
        app::BottomCollectView* strip = cameraView()->bottomview();
        const qsizetype before = strip->imagenamearray().size();
        cameraView()->takePhotoBtn()->sendActionsForControlEvents(plat::ControlEvent::TouchUpInside);
        // The shutter is disabled while a capture is in flight and must be enabled again once the
        // new page has reached the strip.
        EXPECT_FALSE(cameraView()->takePhotoBtn()->isUserInteractionEnabled());
        if (screenshot) {
            EXPECT_TRUE(testenv::waitUntil([&] { return screen_controller_->currentImageShowAlert() != nullptr; }));
            // The enhanced picture is in place once the bar has swept.
            testenv::runEventLoop(std::chrono::milliseconds(1600));
            testenv::saveScreenshot(window_, shotName(screenshot));
        }
        EXPECT_TRUE(testenv::waitUntil([&] { return strip->imagenamearray().size() > before; }, std::chrono::seconds(15)));
        EXPECT_TRUE(cameraView()->takePhotoBtn()->isUserInteractionEnabled());
        // No new page within the wait gives nullopt, and callers then stop at their ASSERT.
        if (strip->imagenamearray().size() == before)
            return std::nullopt;
        return strip->imagenamearray().last()->imagename;
    }

    std::unique_ptr<testenv::ScreenProfileScope> screen_;
    std::shared_ptr<app::UserDatas> account_;
    bool savedCrop_ = false, savedEnhance_ = false;
    plat::SceneCamera* camera_ = nullptr;
    app::TakePDfViewController* screen_controller_ = nullptr;
    plat::Window* window_ = nullptr;
};

TEST_P(CaptureEndToEnd, OutlineOnThePageThenAStraightUprightPageInStoreAndStrip)
{
    app::CameraSessionView* view = cameraView();
    // The live outline appears and lies on the page's true corners.
    ASSERT_TRUE(testenv::waitUntil([&] { return view->hasCoverLayer() && view->coverLayer()->path().has_value(); },
                                   std::chrono::seconds(10)));
    testenv::drainMainQueue();
    // The overlay's path has two subpaths; parts[1] is the page outline.
    const QList<QPolygonF> parts = view->coverLayer()->path()->toSubpathPolygons();
    ASSERT_EQ(parts.size(), 2);
    const plat::SceneCamera::Truth truth = camera_->lastFrameTruth();
    ASSERT_TRUE(truth.hasPage);
    const QSizeF preview = view->preview()->frame().size();
    // Aspect-fill mapping from frame to preview. For example, a 375 × 520 preview with a 1080 ×
    // 1920 frame takes scale = max(0.347, 0.271) = 0.347. The frame is then 375 × 666.7 and offset
    // y = (520 − 666.7) / 2 = −73.3.
    const double scale = std::max(preview.width() / truth.frameSize.width(), preview.height() / truth.frameSize.height());
    const QPointF offset((preview.width() - truth.frameSize.width() * scale) / 2,
                         (preview.height() - truth.frameSize.height() * scale) / 2);
    QPolygonF truthInView;
    for (const QPointF& p : truth.corners)
        truthInView << p * scale + offset;
    QPolygonF outline = parts[1];
    // Drops the closing point, which repeats the first corner, before comparing areas.
    outline.removeLast();
    EXPECT_GE(scenes::jaccard(outline, truthInView), 0.9);
    testenv::saveScreenshot(window_, shotName("capture-live-outline"));

    // The shutter: a new page, straightened (the page's proportions) and upright (portrait).
    const std::optional<QString> plain = shoot();
    ASSERT_TRUE(plain.has_value());
    EXPECT_TRUE(app::HlUDIDTools::ImagenameFromGrop(kOrder).contains(*plain));
    const std::optional<plat::Image> page = app::HlUDIDTools::getBigmageFrompath(kOrder, *plain);
    ASSERT_TRUE(page.has_value());
    const QSize size = page->uprightPixels().size();
    // 0.707 is the page's width-to-height ratio; the 5% tolerance accepts roughly 0.672 to 0.742,
    // and portrait shows the page is upright.
    EXPECT_NEAR(double(size.width()) / size.height(), 0.707, 0.707 * 0.05) << size.width() << "x" << size.height();

    // With enhancement on, the saved page is brighter.
    account_->setImageBlackAuto(true);
    const std::optional<QString> enhanced = shoot("capture-popup-enhanced");
    ASSERT_TRUE(enhanced.has_value());
    const std::optional<plat::Image> brighter = app::HlUDIDTools::getBigmageFrompath(kOrder, *enhanced);
    ASSERT_TRUE(brighter.has_value());
    // The enhanced page must be more than 10 grey levels brighter on average than the plain one.
    EXPECT_GT(meanLuminance(brighter->uprightPixels()), meanLuminance(page->uprightPixels()) + 10);

    // The strip lists both, in capture order; tick them.
    app::BottomCollectView* strip = view->bottomview();
    ASSERT_EQ(strip->numberOfItems(), 2);
    EXPECT_EQ(strip->imagenamearray()[0]->imagename, *plain);
    strip->itemAction(0);
    strip->itemAction(1);
    EXPECT_FALSE(view->upbtn()->isHidden());
    // The pop-up has faded out by now.
    testenv::runEventLoop(std::chrono::milliseconds(700));
    testenv::saveScreenshot(window_, shotName("capture-strip-ticked"));

    // Automatic cropping off: the guide frame.
    account_->setCropImgeAuto(false);
    view->autoRectImg();
    ASSERT_TRUE(testenv::waitUntil([&] { return view->coverLayer()->path().has_value(); }));
    testenv::runEventLoop(std::chrono::milliseconds(100));
    testenv::saveScreenshot(window_, shotName("capture-guide-frame"));
}

// Runs every TEST_P once on the phone profile and once on the tablet profile.
INSTANTIATE_TEST_SUITE_P(Profiles, CaptureEndToEnd, ::testing::Values("iphone", "ipad"));

} // namespace
