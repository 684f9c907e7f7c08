#include "platform/photos/DesktopPhotoLibrary.h"

#include <QApplication>
#include <QFileDialog>
#include <QImageReader>
#include <QMessageBox>
#include <QPointer>
#include <QStandardPaths>

#include "platform/core/Dispatch.h"
#include "platform/core/Release.h"

namespace plat {

namespace {

const QString kPictureFilter = QStringLiteral("Images (*.jpg *.jpeg *.png *.JPG *.JPEG *.PNG)");

// The file dialog as a multi-picker: "Open" asks the gate for the chosen files in turn; a refusal
// shows its text over the dialog, which stays open.
class PickerDialog : public QFileDialog {
public:
    PickerDialog(QWidget* parent, ContextCallback<std::optional<QString>(int)> gate)
        : QFileDialog(parent, QString(), QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), kPictureFilter)
        , gate_(std::move(gate))
    {
        setFileMode(QFileDialog::ExistingFiles);
        setAcceptMode(QFileDialog::AcceptOpen);
        // The toolkit's own dialog, so that "Open" passes through the gate.
        setOption(QFileDialog::DontUseNativeDialog, true);
    }

    void accept() override
    {
        if (const std::optional<QString> refusal = refusalForSelection(gate_, int(selectedFiles().size()))) {
            QMessageBox::warning(this, QString(), *refusal);
            return;
        }
        QFileDialog::accept();
    }

private:
    ContextCallback<std::optional<QString>(int)> gate_;
};

} // namespace

void DesktopPhotoLibrary::requestAuthorization(AuthorizationHandler handler)
{
    // A desktop has no separate permission for pictures: the user chooses each file.
    dispatchGlobalAsync([handler = std::move(handler)] {
        if (handler)
            handler(PhotoAuthorizationStatus::Authorized);
    });
}

void DesktopPhotoLibrary::presentPicker(QWidget* over, QObject* context, PhotoPickerDelegate delegate)
{
    QWidget* parent = over ? over->window() : QApplication::activeWindow();
    auto* dialog = new PickerDialog(parent, {context, std::move(delegate.selectionGate)});
    ContextCallback<void(const QList<PhotoAsset>&)> completion(context, std::move(delegate.completion));
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, completion](int result) {
        const QStringList files = dialog->selectedFiles();
        release(dialog, Release::Later);
        if (result != QDialog::Accepted)
            return;
        QList<PhotoAsset> assets;
        for (const QString& file : files)
            assets.append({file, QImageReader(file).size()});
        completion(assets);
    });
    dialog->open();
}

void DesktopPhotoLibrary::requestImage(const PhotoAsset& asset, qint64 maxPixels, ImageHandler handler)
{
    dispatchGlobalAsync([path = asset.identifier, maxPixels, handler = std::move(handler)] {
        const QImage picture = loadPictureFile(path, maxPixels);
        if (handler)
            handler(picture);
    });
}

} // namespace plat
