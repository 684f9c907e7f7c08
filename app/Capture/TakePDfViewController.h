#pragma once

#include <optional>

#include <QJsonValue>
#include <QPointer>
#include <QStringList>

#include "Base/ZbViewController.h"
#include "Capture/ImgModel.h"
#include "Order/OrderModel.h"
#include "platform/graphics/Image.h"
#include "platform/photos/PhotoLibrary.h"

namespace app {

class CameraSessionView;
class ChoosePDFType;
class FounctionMenusView;
class ImageShowAlert;

// The capture screen of one work order: the live camera view with its shutter, the picture pop-up
// and the order's page strip; the function menu (torch, album import, the two capture switches,
// the upload history), the page pager, deleting every page, and the PDF job that uploads the
// ticked pages as one PDF under a chosen template. The order list sets the order before the
// screen's view loads.
//
// The PDF job: one at a time. It takes the names of the ticked pages when it starts, stops the
// camera, composes the PDF off the main thread and uploads it; after a reply the server client
// reports as a success exactly those pages are deleted, by name (pages ticked meanwhile stay).
// However it ends, the camera runs again while the screen is on screen.
//
// Main thread only; work that leaves it (composing, deleting every page, loading imported
// pictures) comes back through the main queue and does nothing once the screen is gone.
class TakePDfViewController : public ZbViewController {
    Q_OBJECT
public:
    // The strip holds at most this many pages; later pages are saved but not listed until the
    // screen opens again.
    static constexpr int kMaxStripPages = 80;
    // At most this many pictures are picked from the library at a time.
    static constexpr int kMaxPickedPictures = 20;
    // Imported pictures are loaded no larger than this many pixels.
    static constexpr qint64 kImportMaxPixels = 48'000'000;

    explicit TakePDfViewController(QObject* parent = nullptr);
    ~TakePDfViewController() override;

    const OrderModel& ordermodel() const { return ordermodel_; }
    void setOrdermodel(const OrderModel& order) { ordermodel_ = order; }

    // The camera view, made on first use with the screen view's frame and the order.
    CameraSessionView* rectangleCameraView();
    // Adds a saved page to the end of the strip.
    void addImageToBottom(const QString& pageName);
    // Runs the PDF job for the ticked pages under the template (its id as the server sent it).
    // Ignored while a job runs. A missing template id warns as the chooser does; without a user
    // id in the account nothing is sent and the worker is told to sign in again.
    void UpPDFToServer(const QJsonValue& templateId);
    // Whether the torch was last switched on from the menu (as the torch reported it).
    bool turnlight() const { return turnlight_; }
    // Whether a PDF job runs.
    bool isUploading() const { return job_.has_value(); }

    // The multi-picker's selection gate: refuses a further picture once kMaxPickedPictures are
    // selected, with the text the picker shows.
    static std::optional<QString> pickerSelectionGate(int selectedCount);
    // The multi-picker's completion: imports the pictures as pages of the order, in the order
    // their pictures arrive. A picture that cannot be loaded or saved is skipped; the busy
    // message ends when the last one is done, and then says how many could not be imported.
    void importPickedAssets(const QList<plat::PhotoAsset>& assets);

    // What shows while it is up (tests): the picture pop-up, the function menu, the chooser.
    ImageShowAlert* currentImageShowAlert() const;
    FounctionMenusView* currentMenu() const;
    ChoosePDFType* currentChooser() const;

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

protected:
    void viewDidLoad() override;

private:
    struct PdfJob {
        QStringList names; // the ticked pages when the job started, in strip order
        QString userid;
        QJsonValue templateId;
    };

    QString group() const;
    void pictureTaken(const std::optional<plat::Image>& picture);
    void shutterBack();
    void showStrip();
    // Drops the strip's entries of these pages.
    void removeFromStrip(const QStringList& names);

    void openMenu();
    void flashAction();
    void albumAction();
    void openPicker();
    void autoCropAction();
    void autoEnhanceAction();
    void historyAction();
    void openPager(const ImgModelList& entries, int index);
    void pageDeletedInPager(const QString& name);
    void deleteAllQuestion();
    void deleteAll();

    void uploadStart();
    QStringList tickedNames();
    void pdfComposed(const std::optional<QByteArray>& pdf);
    void uploadSucceeded();
    void endJob();

    OrderModel ordermodel_;
    QPointer<CameraSessionView> rectangleCameraView_;
    QPointer<ImageShowAlert> alert_;
    QPointer<FounctionMenusView> menu_;
    QPointer<ChoosePDFType> chooser_;
    bool turnlight_ = false;
    bool onScreen_ = false;
    std::optional<PdfJob> job_;
};

} // namespace app
