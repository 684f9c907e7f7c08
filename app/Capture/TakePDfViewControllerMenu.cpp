// The capture screen's function menu, page pager and deleting every page.

#include "Capture/TakePDfViewController.h"

#include "Account/UserDatas.h"
#include "Capture/BottomCollectView.h"
#include "Capture/CameraSessionView.h"
#include "Capture/DwoPicPreViewController.h"
#include "Capture/FounctionMenusView.h"
#include "Capture/zCameraManager.h"
#include "Order/HistoryOrderListViewController.h"
#include "Other/Category/AlertViewExtension.h"
#include "Tools/HlUDIDTools.h"
#include "platform/core/Dispatch.h"
#include "platform/ui/NavigationController.h"

namespace app {

void TakePDfViewController::openMenu()
{
    // A new menu is made on each opening; menu_ only tracks it for currentMenu().
    auto* menu = new FounctionMenusView();
    menu_ = menu;
    // The menu asks these two whether the torch exists and whether it is on, read from the live
    // camera.
    menu->setTorchSource(this,
                         {
                             [this] { return rectangleCameraView()->cameraMgr()->cameraHasTorch(); },
                             [this] { return rectangleCameraView()->cameraMgr()->torchMode() == plat::TorchMode::On; },
                         });
    // Each action runs, then the menu closes.
    const auto act = [this, menu](void (TakePDfViewController::*action)()) {
        // Builds a slot from a member function pointer. For the album the menu closes before the
        // picker appears, since the picker opens later from the main queue.
        return [this, menu, action] {
            (this->*action)();
            menu->close();
        };
    };
    connect(menu, &FounctionMenusView::flashTapped, this, act(&TakePDfViewController::flashAction));
    connect(menu, &FounctionMenusView::albumTapped, this, act(&TakePDfViewController::albumAction));
    connect(menu, &FounctionMenusView::autoCropTapped, this, act(&TakePDfViewController::autoCropAction));
    connect(menu, &FounctionMenusView::autoEnhanceTapped, this, act(&TakePDfViewController::autoEnhanceAction));
    connect(menu, &FounctionMenusView::historyTapped, this, act(&TakePDfViewController::historyAction));
    // The menu shows the torch as the flag has it, not as the camera reports it.
    menu->ShowView(turnlight_);
}

void TakePDfViewController::flashAction()
{
    zCameraManager* camera = rectangleCameraView()->cameraMgr();
    // The request follows the flag, then the flag is read back: with no torch, setTorchMode does
    // nothing, the mode stays Off and the flag stays false.
    camera->setTorchMode(turnlight_ ? plat::TorchMode::Off : plat::TorchMode::On);
    // The flag follows the torch: one that could not be switched keeps its state.
    turnlight_ = camera->torchMode() == plat::TorchMode::On;
}

void TakePDfViewController::autoCropAction()
{
    const std::shared_ptr<UserDatas> account = UserDatas::sharedMemory();
    // The stored setting is flipped, saved, then applied to the camera view; auto enhance below
    // only flips and saves.
    account->setCropImgeAuto(!account->cropImgeAuto());
    account->save(*account);
    rectangleCameraView()->autoRectImg();
}

void TakePDfViewController::autoEnhanceAction()
{
    const std::shared_ptr<UserDatas> account = UserDatas::sharedMemory();
    account->setImageBlackAuto(!account->imageBlackAuto());
    account->save(*account);
}

void TakePDfViewController::historyAction()
{
    auto* history = new HistoryOrderListViewController();
    history->setOrdermodel(ordermodel_);
    history->setModalPresentationStyle(plat::ModalPresentationStyle::FullScreen);
    // Presented from the navigation controller when there is one, else from this screen.
    plat::ViewController* presenter = navigationController();
    (presenter ? presenter : this)->presentViewController(history, true);
}

void TakePDfViewController::openPager(const ImgModelList& entries, int index)
{
    QStringList names;
    // The pager gets names only, in the entries' order, so index refers to the same list.
    for (const ImgModelRef& entry : entries)
        names.append(entry->imagename);
    auto* pager = new DwoPicPreViewController();
    pager->setFilegropname(group());
    pager->setDwoPiccurrentIndex(index);
    pager->setPhotos(names);
    // Each page deleted in the pager is deleted from disk and from the strip here.
    connect(pager, &DwoPicPreViewController::pageDeleted, this, &TakePDfViewController::pageDeletedInPager);
    pager->setModalPresentationStyle(plat::ModalPresentationStyle::FullScreen);
    presentViewController(pager, true);
}

void TakePDfViewController::pageDeletedInPager(const QString& name)
{
    HlUDIDTools::deleteSmallABigimg(group(), name);
    removeFromStrip({name});
    showStrip();
}

void TakePDfViewController::deleteAllQuestion()
{
    AlertViewExtension::showAlertViewWithTitle(QStringLiteral("提示"), QStringLiteral("你确定要删除所有图片吗？"),
                                               QStringLiteral("取消"), {QStringLiteral("确定")}, this,
                                               [this](int) { deleteAll(); }, {});
}

void TakePDfViewController::deleteAll()
{
    QPointer<TakePDfViewController> self(this);
    // The files are deleted off the main thread; the strip is cleared afterwards on the main queue
    // only if the screen still exists, while the files go regardless.
    plat::dispatchGlobalAsync([self, group = group()] {
        HlUDIDTools::deleteALLWithGrop(group);
        plat::dispatchMainAsync([self] {
            if (!self)
                return;
            // The strip's list is cleared in place before redrawing.
            self->rectangleCameraView()->bottomview()->imagenamearray().clear();
            self->showStrip();
        });
    });
}

} // namespace app
