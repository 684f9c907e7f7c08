// The capture screen's function menu, page pager, delete-all and album import, each driven the
// way the worker drives it, with its effect on the strip, the store, the account and the camera.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include "Capture/BottomViewCell.h"
#include "Capture/DwoPicPreViewController.h"
#include "Capture/FounctionMenusView.h"
#include "CaptureScreenFixture.h"
#include "Order/HistoryOrderListViewController.h"
#include "platform/core/Bundle.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"

namespace {

using apptest::CaptureScreenFixture;
using Mode = plat::ProgressOverlay::Mode;
using namespace std::chrono_literals;

// Compares the button's normal-state background picture with the bundle picture of that name. The
// icon state is therefore read from what the button shows, not from a flag on the screen.
bool shows(const plat::Button* button, const char* image)
{
    return button->backgroundImageForState(plat::ControlState::Normal) == plat::Bundle::imageNamed(QString::fromLatin1(image));
}

// Opens the menu with the menu button and taps one of its buttons; returns the menu, which is
// closing by then when the button acts.
QPointer<app::FounctionMenusView> tapInMenu(CaptureScreenFixture& f, plat::Button* (app::FounctionMenusView::*button)() const,
                                            bool acts = true)
{
    // The menu is created by this tap, so `currentMenu()` is read only afterwards.
    f.cameraView()->caidanBtn()->sendActionsForControlEvents(plat::ControlEvent::TouchUpInside);
    // A `QPointer` clears itself when the closing menu is deleted, so callers can wait on it or
    // test it after the menu is gone.
    QPointer<app::FounctionMenusView> menu = f.screen->currentMenu();
    EXPECT_NE(menu, nullptr);
    // With no menu there is nothing to tap. The null pointer is returned, and the failure is
    // already recorded by the check above.
    if (!menu)
        return menu;
    ((*menu).*button)()->sendActionsForControlEvents(plat::ControlEvent::TouchUpInside);
    // A menu that is already deleted counts as closing. With `acts` false the button must leave
    // the menu open, as the torch button does on a camera without a torch.
    EXPECT_EQ(!menu || menu->isClosing(), acts) << "each action closes the menu";
    return menu;
}

// Each pass builds its own fixture, so the torch state and the change count of one camera never
// reach the other pass.
TEST(CaptureScreenMenu, TheTorchFollowsTheRealTorch)
{
    for (const bool hasTorch : {true, false}) {
        SCOPED_TRACE(hasTorch ? "a camera with a torch" : "a camera without a torch");
        plat::ScriptedCamera::Capabilities caps;
        caps.torch = hasTorch;
        CaptureScreenFixture f(QStringLiteral("iphone"), caps);
        f.open();
        // Without a torch the tap must do nothing, so the menu is expected to stay open.
        QPointer<app::FounctionMenusView> menu = tapInMenu(f, &app::FounctionMenusView::flashbtn, hasTorch);
        EXPECT_EQ(f.screen->turnlight(), hasTorch);
        EXPECT_EQ(f.camera->torchMode(), hasTorch ? plat::TorchMode::On : plat::TorchMode::Off);
        if (hasTorch) {
            EXPECT_TRUE(menu && shows(menu->flashbtn(), "flighton")) << "the icon shows the torch after the change";
        } else {
            // Zero changes shows the camera was never asked to switch, not merely that it ended up
            // off.
            EXPECT_EQ(f.camera->torchChanges(), 0);
        }
        // Only the menu that stayed open, in the no-torch pass, still needs closing. Waiting for
        // the pointer to clear makes the next `currentMenu()` a freshly built menu.
        if (menu && !menu->isClosing())
            menu->close();
        ASSERT_TRUE(testenv::waitUntil([&] { return !menu; }));

        // Opening the menu again shows the torch as it is; a second tap turns it off.
        f.cameraView()->caidanBtn()->sendActionsForControlEvents(plat::ControlEvent::TouchUpInside);
        ASSERT_NE(f.screen->currentMenu(), nullptr);
        // The fresh menu takes its icon from the screen's torch state: on after one tap with a
        // torch, off without one.
        EXPECT_TRUE(shows(f.screen->currentMenu()->flashbtn(), hasTorch ? "flighton" : "flightoff"));
        f.screen->currentMenu()->close();
        ASSERT_TRUE(testenv::waitUntil([&] { return !f.screen->currentMenu(); }));
        if (hasTorch) {
            // The second tap goes through a new menu and switches the torch back off.
            tapInMenu(f, &app::FounctionMenusView::flashbtn);
            EXPECT_FALSE(f.screen->turnlight());
            EXPECT_EQ(f.camera->torchMode(), plat::TorchMode::Off);
        }
    }
}

TEST(CaptureScreenMenu, TheSwitchesAreFlippedAndArchived)
{
    CaptureScreenFixture f;
    // Both switches start on, so each tap must show up as a change to off.
    f.account->setCropImgeAuto(true);
    f.account->setImageBlackAuto(true);
    f.open();
    tapInMenu(f, &app::FounctionMenusView::autocropbtn);
    EXPECT_FALSE(f.account->cropImgeAuto());
    // `loadArchived` reads the archive back, proving the tap was written out. The crop switch is
    // off there while the enhance switch is still on, so only the tapped switch changed.
    EXPECT_FALSE(app::UserDatas::loadArchived()->cropImgeAuto());
    EXPECT_TRUE(app::UserDatas::loadArchived()->imageBlackAuto());
    // With auto crop off, the camera view keeps no detection timer running.
    EXPECT_FALSE(f.cameraView()->isGateTimerActive()) << "the camera view took the switch: no detection";

    tapInMenu(f, &app::FounctionMenusView::autoimgehandbtn);
    EXPECT_FALSE(f.account->imageBlackAuto());
    EXPECT_FALSE(app::UserDatas::loadArchived()->imageBlackAuto());
    // The second tap's menu must be gone before a new one is opened and inspected.
    ASSERT_TRUE(testenv::waitUntil([&] { return !f.screen->currentMenu(); }));

    // The next menu shows the new switches.
    f.cameraView()->caidanBtn()->sendActionsForControlEvents(plat::ControlEvent::TouchUpInside);
    // The new menu picks its icons from the account, here both in their off pictures.
    EXPECT_TRUE(shows(f.screen->currentMenu()->autocropbtn(), "cropoff"));
    EXPECT_TRUE(shows(f.screen->currentMenu()->autoimgehandbtn(), "handimgoff"));
}

TEST(CaptureScreenMenu, HistoryPresentsTheOrdersUploadsAndTheCameraComesBack)
{
    CaptureScreenFixture f;
    f.open();
    tapInMenu(f, &app::FounctionMenusView::historyorderbtn);
    // The history screen is presented by the navigation controller, not by the capture screen.
    auto* history = qobject_cast<app::HistoryOrderListViewController*>(
        f.screen->navigationController()->presentedViewController());
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(history->ordermodel().has_value());
    EXPECT_EQ(history->ordermodel()->orderid(), CaptureScreenFixture::kOrder);
    // Covering the screen stops the camera, and `backAction` must bring it back.
    EXPECT_TRUE(testenv::waitUntil([&] { return !f.cameraRunning(); })) << "the screen is covered: the camera stops";
    history->backAction();
    EXPECT_TRUE(testenv::waitUntil([&] { return f.cameraRunning(); }));
}

TEST(CaptureScreenMenu, TheAlbumOpensThePickerOnlyWhenAuthorised)
{
    // The denied pass checks that a refused authorisation never reaches the picker.
    for (const auto status : {plat::PhotoAuthorizationStatus::Authorized, plat::PhotoAuthorizationStatus::Denied}) {
        const bool authorised = status == plat::PhotoAuthorizationStatus::Authorized;
        SCOPED_TRACE(authorised ? "authorised" : "denied");
        CaptureScreenFixture f;
        f.library->setAuthorization(status);
        f.open();
        tapInMenu(f, &app::FounctionMenusView::xiangcebtn);
        // Each tap asks for authorisation exactly once, whatever the answer.
        EXPECT_EQ(f.library->authorizationRequests(), 1);
        if (authorised) {
            EXPECT_TRUE(testenv::waitUntil([&] { return f.library->pickerOpen(); }));
        } else {
            // Draining before and after the menu goes lets any late main-thread step run, so a
            // picker shown late would still be counted.
            testenv::drainMainQueue();
            ASSERT_TRUE(testenv::waitUntil([&] { return !f.screen->currentMenu(); }));
            testenv::drainMainQueue();
            EXPECT_EQ(f.library->pickerPresentations(), 0);
        }
    }
}

TEST(CaptureScreenPager, ATappedPageOpensThePagerAndItsDeletionsReachStripAndStore)
{
    CaptureScreenFixture f;
    const QStringList pages{f.savePage(Qt::red), f.savePage(Qt::green), f.savePage(Qt::blue)};
    f.open();
    // Index 2 is the third saved page, the blue one.
    f.strip()->itemAction(2); // C ticked
    // The click lands inside the second cell and opens the pager on that page.
    QTest::mouseClick(f.strip()->cellForItem(1), Qt::LeftButton, {}, QPoint(20, 100));
    auto* pager = qobject_cast<app::DwoPicPreViewController*>(f.screen->presentedViewController());
    ASSERT_NE(pager, nullptr);
    // The pager gets every page name in saved order, not just the tapped one.
    EXPECT_EQ(pager->photos(), pages);
    EXPECT_EQ(pager->DwoPiccurrentIndex(), 1);
    EXPECT_EQ(pager->filegropname(), CaptureScreenFixture::kOrder);

    // Deleting B, the page on screen: its files go, the strip keeps A and C (C still ticked).
    pager->select();
    // `select` asks to delete the page on screen; answering the alert with button 1 carries it
    // out.
    pager->alertViewClickedButtonAtIndex(1);
    // The tick follows the page, not its position: C keeps its tick after B is removed.
    EXPECT_EQ(f.stripState(), (QStringList{pages[0], pages[2] + QStringLiteral("✓")}));
    EXPECT_EQ(app::HlUDIDTools::ImagenameFromGrop(CaptureScreenFixture::kOrder), (QStringList{pages[0], pages[2]}));
    // Once the files are gone the lookup returns an empty optional.
    EXPECT_FALSE(app::HlUDIDTools::getBigmageFrompath(CaptureScreenFixture::kOrder, pages[1]).has_value());

    // Deleting the rest empties the strip and hides delete-all and upload.
    pager->select();
    // After B goes the pager shows another page. Two more rounds remove the two left, whichever is
    // shown.
    pager->alertViewClickedButtonAtIndex(1);
    pager->select();
    pager->alertViewClickedButtonAtIndex(1);
    EXPECT_EQ(f.strip()->numberOfItems(), 0);
    EXPECT_TRUE(f.cameraView()->deleteallBtn()->isHidden());
    EXPECT_TRUE(f.cameraView()->upbtn()->isHidden());
    EXPECT_TRUE(app::HlUDIDTools::ImagenameFromGrop(CaptureScreenFixture::kOrder).isEmpty());
    // With its last page gone the pager is dismissed and the camera starts again.
    EXPECT_TRUE(testenv::waitUntil([&] { return f.screen->presentedViewController() == nullptr && f.cameraRunning(); }));
}

TEST(CaptureScreenDeleteAll, ConfirmEmptiesStripAndStoreCancelKeepsThem)
{
    // Cancel is tried first and confirm second, each on its own fixture holding two pages.
    for (const char* answer : {"取消", "确定"}) {
        SCOPED_TRACE(answer);
        const bool confirm = QString::fromUtf8(answer) == QStringLiteral("确定");
        CaptureScreenFixture f;
        f.savePage(Qt::red);
        f.savePage(Qt::green);
        f.open();
        f.cameraView()->deleteallBtn()->sendActionsForControlEvents(plat::ControlEvent::TouchUpInside);
        // The confirmation is an alert view inside the window, not a presented controller.
        auto* alert = f.window->findChild<plat::AlertView*>();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->message(), QStringLiteral("你确定要删除所有图片吗？"));
        testenv::tapAlertButton(f.window, alert, QString::fromUtf8(answer));
        if (confirm) {
            // Confirmed deletion completes asynchronously, so the strip is waited on. The drain
            // below then lets a cancel show that nothing changes late.
            ASSERT_TRUE(testenv::waitUntil([&] { return f.strip()->numberOfItems() == 0; }));
        }
        testenv::drainMainQueue();
        EXPECT_EQ(f.strip()->numberOfItems(), confirm ? 0 : 2);
        EXPECT_EQ(app::HlUDIDTools::ImagenameFromGrop(CaptureScreenFixture::kOrder).size(), confirm ? 0 : 2);
        // The upload button is hidden exactly when the strip is empty.
        EXPECT_EQ(f.cameraView()->upbtn()->isHidden(), confirm);
    }
}

// Picture files for the scripted library.
class ImportFixture : public ::testing::Test {
protected:
    // The size is left empty, so the importer must read it from the file itself.
    plat::PhotoAsset file(const char* name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return {path, QSize()};
    }
    // A picture whose stored pixels are turned a quarter, tagged to be seen upright (portrait).
    plat::PhotoAsset turnedJpeg(const char* name)
    {
        // 400×300 stored pixels tagged as turned right appear upright as 300×400, the size checked
        // further down.
        const QImage stored = pagestoretest::quadrantPicture(QSize(400, 300), QPoint(200, 150));
        return file(
            name, plat::ImageCodec::withOrientationTag(plat::ImageCodec::encodeJpeg(stored, 0.9), plat::ImageOrientation::Right));
    }
    plat::PhotoAsset png(const char* name, QColor colour)
    {
        // 300×420 with no orientation tag, so it should be stored unchanged.
        return file(name, plat::ImageCodec::encodePng(pagestoretest::solidPicture(QSize(300, 420), colour)));
    }

    // `dir` is declared before `f`, so the fixture is destroyed first and the files outlive its
    // teardown.
    QTemporaryDir dir;
    CaptureScreenFixture f;
};

TEST_F(ImportFixture, PicturesBecomePagesUprightAndOneThatFailsIsCounted)
{
    f.open();
    // Three assets; the middle one cannot be decoded.
    f.screen->importPickedAssets({turnedJpeg("turned.jpg"), file("broken.jpg", "not a picture"), png("green.png", Qt::green)});
    // The busy message stays while requests are under way.
    EXPECT_EQ(f.overlay()->mode(), Mode::Status);
    EXPECT_EQ(f.overlay()->text(), QStringLiteral("正在处理"));
    // The overlay leaves its busy status only when the last request has finished, which may take
    // up to 10 s.
    ASSERT_TRUE(testenv::waitUntil([&] { return f.overlay()->mode() != Mode::Status; }, 10s));
    EXPECT_EQ(f.overlay()->mode(), Mode::Error);
    // The error counts only the failures: 1 of the 3 assets.
    EXPECT_EQ(f.overlay()->text(), QStringLiteral("1张图片无法导入"));

    const QStringList stored = app::HlUDIDTools::ImagenameFromGrop(CaptureScreenFixture::kOrder);
    // The undecodable asset yields no page, so two of three are stored.
    ASSERT_EQ(stored.size(), 2);
    QStringList listed;
    for (const app::ImgModelRef& entry : f.strip()->imagenamearray())
        listed << entry->imagename;
    // Compared as sets, because imports may finish in any order.
    EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()), QSet<QString>(stored.begin(), stored.end()));
    QList<QSize> sizes;
    for (const QString& name : stored)
        sizes << app::HlUDIDTools::getBigmageFrompath(CaptureScreenFixture::kOrder, name)->uprightPixels().size();
    EXPECT_TRUE(sizes.contains(QSize(300, 400))) << "the turned picture is stored upright";
    EXPECT_TRUE(sizes.contains(QSize(300, 420)));
    EXPECT_FALSE(f.cameraView()->upbtn()->isHidden());
}

TEST_F(ImportFixture, TheBusyMessageEndsWithTheLastRequestAlsoWithNoPicture)
{
    f.open();
    // An empty pick never shows the busy message at all.
    f.screen->importPickedAssets({});
    EXPECT_EQ(f.overlay()->mode(), Mode::Hidden);

    // `hold` keeps the library's requests from finishing, so the busy status can be seen after a
    // drain. `release` lets both finish.
    f.library->hold();
    f.screen->importPickedAssets({png("a.png", Qt::red), png("b.png", Qt::blue)});
    testenv::drainMainQueue();
    EXPECT_EQ(f.overlay()->mode(), Mode::Status);
    f.library->release();
    ASSERT_TRUE(testenv::waitUntil([&] { return f.strip()->numberOfItems() == 2; }, 10s));
    // The overlay is hidden after the last page lands, so the main queue is drained before
    // checking.
    testenv::drainMainQueue();
    EXPECT_EQ(f.overlay()->mode(), Mode::Hidden);
}

TEST_F(ImportFixture, ThePickerTakesTwentyAndThePageLimitHolds)
{
    f.library->setAuthorization(plat::PhotoAuthorizationStatus::Authorized);
    // With the limit at 80 this saves 79 pages; hues 0, 4, 8, … keep them apart.
    for (int i = 0; i < app::TakePDfViewController::kMaxStripPages - 1; ++i)
        f.savePage(QColor::fromHsv(i * 4, 200, 200));
    f.open();
    tapInMenu(f, &app::FounctionMenusView::xiangcebtn);
    ASSERT_TRUE(testenv::waitUntil([&] { return f.library->pickerOpen(); }));
    const plat::PhotoAsset red = png("red.png", Qt::red);
    // 21 copies of one asset exceed the picker's limit: the pick is refused and the picker stays
    // open.
    EXPECT_FALSE(f.library->pick(QList<plat::PhotoAsset>(21, red)));
    EXPECT_EQ(f.library->lastRefusal(), QStringLiteral("最多连选20张"));
    EXPECT_TRUE(f.library->pickerOpen());

    // Two more pictures for a strip of 79: the 80th is listed, the 81st saved and warned about.
    f.library->cancel();
    // After the picker is cancelled, the import is fed directly with two assets.
    f.screen->importPickedAssets({red, png("blue.png", Qt::blue)});
    ASSERT_TRUE(testenv::waitUntil([&] { return f.overlay()->mode() == Mode::Hidden; }, 10s));
    // The strip stops at the limit while the store keeps all 81 pages, and the screen warns.
    EXPECT_EQ(f.strip()->numberOfItems(), app::TakePDfViewController::kMaxStripPages);
    EXPECT_EQ(app::HlUDIDTools::ImagenameFromGrop(CaptureScreenFixture::kOrder).size(), 81);
    EXPECT_EQ(f.alertMessage(), QStringLiteral("最多80张照片，请及时清理"));
}

} // namespace
