#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include "platform/core/ContextCallback.h"

class QWidget;

namespace plat {

// Whether the app may read the user's pictures, with the platform's numbers.
enum class PhotoAuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

// One picture of the library: an identifier the library understands and its pixel size as
// stored (empty when unknown).
struct PhotoAsset {
    QString identifier;
    QSize pixelSize;
};

// What the multi-picker asks its owner.
struct PhotoPickerDelegate {
    // Asked before each further picture joins the selection, with the number selected already:
    // nothing lets it in; a text refuses it, and the picker shows that text over itself and
    // stays open.
    std::function<std::optional<QString>(int selectedCount)> selectionGate;
    // The picked pictures in selection order, once the user has finished picking (not when the
    // user cancels).
    std::function<void(const QList<PhotoAsset>& assets)> completion;
};

// The first refusal the gate gives for a selection of `count` pictures made one after the other,
// or nothing when it lets them all in. The rule every picker applies.
std::optional<QString> refusalForSelection(const ContextCallback<std::optional<QString>(int)>& gate, int count);

// The user's picture library. The desktop's is the pictures the user chooses among the files of
// the machine; tests put a scripted one in its place.
class PhotoLibrary {
public:
    using AuthorizationHandler = std::function<void(PhotoAuthorizationStatus status)>;
    // The picture upright (the JPEG orientation applied) and within the pixel cap, or a null
    // picture when it cannot be read.
    using ImageHandler = std::function<void(const QImage& picture)>;

    virtual ~PhotoLibrary();

    // The library the app uses: the one set last, else the desktop's. Main thread.
    static PhotoLibrary& shared();
    // Replaces the shared library (null: the desktop's again). Main thread, with no request of
    // the old one still under way.
    static void setShared(std::unique_ptr<PhotoLibrary> library);

    // Asks whether the app may read the pictures; the handler runs once, on a thread of the
    // library's choosing. Any thread.
    virtual void requestAuthorization(AuthorizationHandler handler) = 0;
    // Opens the multi-picker over the window of `over` (the key window when null). The delegate's
    // parts belong to the context and run on the main thread. Main thread.
    virtual void presentPicker(QWidget* over, QObject* context, PhotoPickerDelegate delegate) = 0;
    // Loads the asset's picture at its full size, scaled down only to keep within maxPixels
    // pixels (0: no cap). The handler runs once, on a worker of the library's choosing; the
    // requests do not wait for each other. Any thread.
    virtual void requestImage(const PhotoAsset& asset, qint64 maxPixels, ImageHandler handler) = 0;

    // The picture file at the path decoded as requestImage() delivers it. Any thread.
    static QImage loadPictureFile(const QString& path, qint64 maxPixels);
};

} // namespace plat
