// The capture screen's PDF job: the upload button, the template chooser, composing and uploading.

#include "Capture/TakePDfViewController.h"

#include "Account/UserDatas.h"
#include "Base/HUD.h"
#include "Capture/BottomCollectView.h"
#include "Capture/CameraSessionView.h"
#include "Capture/ChoosePDFType.h"
#include "Network/NetworkModel.h"
#include "Network/ServerBaseURL.h"
#include "Tools/HlUDIDTools.h"
#include "platform/core/Dispatch.h"

namespace app {

namespace {

const QString kNothingTicked = QStringLiteral("请先选择需要上传的图片");
const QString kNoTemplate = QStringLiteral("请先选择上传单据的模板类型");
const QString kSignInAgain = QStringLiteral("登录信息已失效，请重新登录");
const QString kComposing = QStringLiteral("正在合成PDF");
const QString kComposeFailed = QStringLiteral("PDF合成失败：有图片无法读取，请删除该图片后重试");

bool isMissing(const QJsonValue& id)
{
    // An undefined, null or empty-string id is missing; a number, even 0, counts as present.
    return id.isUndefined() || id.isNull() || (id.isString() && id.toString().isEmpty());
}

} // namespace

QStringList TakePDfViewController::tickedNames()
{
    QStringList names;
    // Walks the strip in order, so the names follow strip order; this also makes the camera view
    // if it does not exist yet.
    for (const ImgModelRef& entry : rectangleCameraView()->bottomview()->imagenamearray()) {
        if (entry->checked)
            names.append(entry->imagename);
    }
    return names;
}

void TakePDfViewController::uploadStart()
{
    // A chooser that is already closing does not block a new one.
    if (job_ || (chooser_ && !chooser_->isClosing()))
        return; // one job, and one chooser, at a time
    // Checked here so the chooser only opens with something ticked; UpPDFToServer checks again
    // because ticks can change while the chooser is up.
    if (tickedNames().isEmpty()) {
        HlUDIDTools::ShowAlertWarn(kNothingTicked, this);
        return;
    }
    auto* chooser = ZbView::make<ChoosePDFType>();
    chooser_ = chooser;
    chooser->show();
    chooser->setShureupblock(this, [this](const QJsonValue& templateId) { UpPDFToServer(templateId); });
}

void TakePDfViewController::UpPDFToServer(const QJsonValue& templateId)
{
    if (job_)
        return;
    if (isMissing(templateId)) {
        HlUDIDTools::ShowAlertWarn(kNoTemplate, this);
        return;
    }
    const std::optional<QString> userid = UserDatas::sharedMemory()->userid();
    if (!userid) {
        HlUDIDTools::ShowAlertWarn(kSignInAgain, this);
        return;
    }
    const QStringList names = tickedNames();
    if (names.isEmpty()) {
        HlUDIDTools::ShowAlertWarn(kNothingTicked, this);
        return;
    }

    // From here isUploading() is true; the names are fixed now, so pages ticked later are neither
    // sent nor deleted.
    job_ = PdfJob{names, *userid, templateId};
    rectangleCameraView()->stop();
    HUDShowStatus(kComposing);
    QPointer<TakePDfViewController> self(this);
    // The order's group is copied so the background work reads nothing from the screen.
    plat::dispatchGlobalAsync([self, names, group = group()] {
        std::optional<QByteArray> pdf = HlUDIDTools::createPDFFromImgs(names, group);
        plat::dispatchMainAsync([self, pdf = std::move(pdf)] {
            // With the screen gone only the busy message is cleared; there is no job left to end.
            if (self)
                self->pdfComposed(pdf);
            else
                HUDDismiss();
        });
    });
}

void TakePDfViewController::pdfComposed(const std::optional<QByteArray>& pdf)
{
    HUDDismiss();
    if (!pdf) {
        HlUDIDTools::ShowAlertWarn(kComposeFailed, this);
        endJob();
        return;
    }
    // The user id comes from when the job started, not from the account now.
    const RequestParams params = {
        {QStringLiteral("userid"), job_->userid},
        {QStringLiteral("workorderid"), group()},
        {QStringLiteral("templateid"), job_->templateId.toVariant()},
    };
    QPointer<TakePDfViewController> self(this);
    const QStringList sent = job_->names;
    const QString order = group();
    const bool leaving = NetworkModel::sharedNetworkModel().NexhttpUpload(
        1, params, {*pdf}, serverBaseURL() + kUploadFilePath, false, true,
        [self, sent, order](const std::optional<QJsonValue>&, const std::optional<QJsonObject>&) {
            // The server holds these pages now: they leave the phone even if the screen has gone.
            for (const QString& name : sent)
                HlUDIDTools::deleteSmallABigimg(order, name);
            if (self)
                self->uploadSucceeded();
        },
        [self](qint64, const std::optional<QString>&, const std::optional<QJsonObject>&) {
            // On failure every page stays, both on disk and in the strip.
            if (self)
                self->endJob();
        });
    // False means the request was not sent; the job ends here so the camera runs again.
    if (!leaving)
        endJob(); // withheld: the server client has said why
}

void TakePDfViewController::uploadSucceeded()
{
    // Only the pages sent are dropped from the strip, before the camera restarts and the strip is
    // redrawn.
    removeFromStrip(job_->names);
    endJob();
    showStrip();
}

void TakePDfViewController::endJob()
{
    job_.reset();
    // Off screen the camera is left stopped.
    if (onScreen_)
        rectangleCameraView()->start();
}

} // namespace app
