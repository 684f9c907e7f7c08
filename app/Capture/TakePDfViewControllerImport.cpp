// The capture screen's import of pictures from the photo library.

#include "Capture/TakePDfViewController.h"

#include <memory>

#include "Base/HUD.h"
#include "Tools/HlUDIDTools.h"
#include "platform/core/Dispatch.h"

namespace app {

namespace {

const QString kProcessing = QStringLiteral("正在处理");

// One import's count of requests still under way and of pictures that did not become pages.
// Main thread only.
struct ImportProgress {
    int pending = 0;
    int failed = 0;
};

} // namespace

void TakePDfViewController::albumAction()
{
    QPointer<TakePDfViewController> self(this);
    // Anything but Authorized ends here with no message; otherwise the picker opens from the main
    // queue, and only while the screen still exists.
    plat::PhotoLibrary::shared().requestAuthorization([self](plat::PhotoAuthorizationStatus status) {
        if (status != plat::PhotoAuthorizationStatus::Authorized)
            return;
        plat::dispatchMainAsync([self] {
            if (self)
                self->openPicker();
        });
    });
}

void TakePDfViewController::openPicker()
{
    plat::PhotoPickerDelegate delegate;
    delegate.selectionGate = &TakePDfViewController::pickerSelectionGate;
    delegate.completion = [this](const QList<plat::PhotoAsset>& assets) { importPickedAssets(assets); };
    plat::PhotoLibrary::shared().presentPicker(view(), this, std::move(delegate));
}

std::optional<QString> TakePDfViewController::pickerSelectionGate(int selectedCount)
{
    // selectedCount is how many are already selected: at 19 a further picture is allowed, at 20 it
    // is refused.
    if (selectedCount >= kMaxPickedPictures)
        return QStringLiteral("最多连选20张");
    return std::nullopt;
}

void TakePDfViewController::importPickedAssets(const QList<plat::PhotoAsset>& assets)
{
    // The busy message goes up even for an empty selection, which then dismisses it at once.
    HUDShowStatus(kProcessing);
    if (assets.isEmpty()) {
        HUDDismiss();
        return;
    }
    // Every request's callback shares this, and the callbacks outlive this call; pending starts at
    // the number of assets.
    auto progress = std::make_shared<ImportProgress>();
    progress->pending = int(assets.size());
    QPointer<TakePDfViewController> self(this);
    const QString order = group();
    for (const plat::PhotoAsset& asset : assets) {
        plat::PhotoLibrary::shared().requestImage(asset, kImportMaxPixels, [self, progress, order](const QImage& picture) {
            // Saved where the library delivers it; the store hands out the name, so parallel
            // saves never collide.
            std::optional<QString> name;
            if (!picture.isNull()) {
                const QString candidate = HlUDIDTools::newPageName(order);
                if (HlUDIDTools::SaveImageBigAndSmal(plat::Image(picture), order, candidate))
                    name = candidate;
            }
            // Counting happens on the main queue only. A saved page stays on disk even when the
            // screen has gone; only its strip entry is skipped.
            plat::dispatchMainAsync([self, progress, name] {
                if (!name)
                    ++progress->failed;
                else if (self)
                    self->addImageToBottom(*name);
                // Whichever reply comes last closes the message: with 3 pictures and one failure,
                // the third reply shows the error with 1.
                if (--progress->pending > 0)
                    return;
                if (progress->failed > 0)
                    HUDShowError(QStringLiteral("%1张图片无法导入").arg(progress->failed));
                else
                    HUDDismiss();
            });
        });
    }
}

} // namespace app
