/*
 * Drives the capture screen. rectangleCameraView creates the camera view lazily, and viewDidLoad
 * wires it to the shutter, back, delete-all, upload, pager and menu actions. A shutter press
 * disables the button and starts a capture. A missing picture restores the shutter at once. A
 * taken one goes through an ImageShowAlert, whose dismiss block adds the saved page to the bottom
 * strip and then restores the shutter. The camera starts as the screen appears and stops as it
 * disappears, and the navigation bar is hidden only in between.
 */
#include "Capture/TakePDfViewController.h"

#include "Capture/BottomCollectView.h"
#include "Capture/CameraSessionView.h"
#include "Capture/ChoosePDFType.h"
#include "Capture/FounctionMenusView.h"
#include "Capture/ImageShowAlert.h"
#include "Other/Category/ButtonExtension.h"
#include "Tools/HlUDIDTools.h"
#include "platform/ui/NavigationController.h"

namespace app {

TakePDfViewController::TakePDfViewController(QObject* parent)
    : ZbViewController(parent)
{
}

TakePDfViewController::~TakePDfViewController() = default;

QString TakePDfViewController::group() const
{
    // An order without an id gives an empty group name, which is still passed on for saving.
    return ordermodel_.orderid().value_or(QString());
}

CameraSessionView* TakePDfViewController::rectangleCameraView()
{
    // Created on the first call, with the view's frame at that moment. Every later call returns
    // the same view, so all handlers act on one camera.
    if (!rectangleCameraView_)
        rectangleCameraView_ = new CameraSessionView(view()->frame(), ordermodel_);
    return rectangleCameraView_;
}

void TakePDfViewController::viewDidLoad()
{
    ZbViewController::viewDidLoad();
    view()->setBackgroundColor(plat::Color(Qt::black));
    CameraSessionView* camera = rectangleCameraView();
    view()->addSubview(camera);

    ButtonExtension::addActionBlock(camera->takePhotoBtn(), this, [this](plat::Button* shutter) {
        // The shutter stays disabled until shutterBack, which keeps captures one at a time.
        shutter->setUserInteractionEnabled(false);
        rectangleCameraView()->startCaptureImage();
    });
    ButtonExtension::addActionBlock(camera->backBtn(), this, [this](plat::Button*) {
        if (plat::NavigationController* navigation = navigationController())
            navigation->popViewControllerAnimated(true);
    });
    ButtonExtension::addActionBlock(camera->deleteallBtn(), this, [this](plat::Button*) { deleteAllQuestion(); });
    ButtonExtension::addActionBlock(camera->upbtn(), this, [this](plat::Button*) { uploadStart(); });
    camera->setScanRectangleCompleteBlock(this, [this](const std::optional<plat::Image>& picture) { pictureTaken(picture); });
    camera->bottomview()->setImgtolookblock(this, [this](ImgModelList& entries, int index) { openPager(entries, index); });
    ButtonExtension::addActionBlock(camera->caidanBtn(), this, [this](plat::Button*) { openMenu(); });
}

void TakePDfViewController::pictureTaken(const std::optional<plat::Image>& picture)
{
    if (!picture) {
        // No picture: the shutter comes back and the camera runs on.
        shutterBack();
        return;
    }
    // Each picture gets its own alert, and alert_ tracks only the latest.
    auto* alert = new ImageShowAlert();
    alert_ = alert;
    alert->show(*picture, group());
    // The dismissal arrives later, from the alert's main-thread timer, and this block then runs
    // whether or not the save succeeded.
    alert->setDissmissblock(this, [this](const std::optional<QString>& pageName) {
        if (pageName)
            addImageToBottom(*pageName);
        shutterBack();
    });
}

void TakePDfViewController::shutterBack()
{
    CameraSessionView* camera = rectangleCameraView();
    // The camera is started again and the shutter re-enabled on both the failed and the successful
    // path.
    camera->start();
    camera->takePhotoBtn()->setUserInteractionEnabled(true);
}

void TakePDfViewController::addImageToBottom(const QString& pageName)
{
    CameraSessionView* camera = rectangleCameraView();
    BottomCollectView* strip = camera->bottomview();
    // When the strip already holds kMaxStripPages entries, the saved page is left out of the strip
    // and a warning is shown. The shutter still comes back.
    if (strip->imagenamearray().size() >= kMaxStripPages) {
        HlUDIDTools::ShowAlertWarn(QStringLiteral("最多80张照片，请及时清理"), this);
        return;
    }
    // The new entry is unticked. It is appended, then the strip reloads and scrolls to show it.
    strip->imagenamearray().append(makeImgModel(pageName));
    strip->reloadData();
    strip->scrollToLastItem(true);
    // Called after each strip change, so the bottom buttons follow the page count.
    camera->switchBottombtn();
}

void TakePDfViewController::showStrip()
{
    CameraSessionView* camera = rectangleCameraView();
    camera->bottomview()->reloadData();
    camera->switchBottombtn();
}

void TakePDfViewController::removeFromStrip(const QStringList& names)
{
    ImgModelList& entries = rectangleCameraView()->bottomview()->imagenamearray();
    // Entries are matched by page name, so every entry whose name is listed is removed, whatever
    // its tick state.
    entries.removeIf([&](const ImgModelRef& entry) { return names.contains(entry->imagename); });
}

void TakePDfViewController::viewWillAppear(bool animated)
{
    ZbViewController::viewWillAppear(animated);
    if (plat::NavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(true, animated);
}

void TakePDfViewController::viewDidAppear(bool animated)
{
    ZbViewController::viewDidAppear(animated);
    // Also restarts the camera each time the screen comes back, for example after the pager or
    // another screen is popped.
    onScreen_ = true;
    rectangleCameraView()->start();
}

void TakePDfViewController::viewWillDisappear(bool animated)
{
    ZbViewController::viewWillDisappear(animated);
    onScreen_ = false;
    // The bar is shown again for the next screen, and the camera is stopped so it does not run
    // while off-screen.
    if (plat::NavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(false, animated);
    rectangleCameraView()->stop();
}

ImageShowAlert* TakePDfViewController::currentImageShowAlert() const
{
    return alert_;
}

FounctionMenusView* TakePDfViewController::currentMenu() const
{
    return menu_;
}

ChoosePDFType* TakePDfViewController::currentChooser() const
{
    return chooser_;
}

} // namespace app
