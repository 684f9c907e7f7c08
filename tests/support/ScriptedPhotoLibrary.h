#pragma once

#include <mutex>
#include <optional>

#include <QList>
#include <QPointer>
#include <QString>

#include "platform/photos/PhotoLibrary.h"

namespace plat {

// A photo library driven from test code. Its pictures are files (the identifier is the path),
// loaded as the desktop library loads them; its authorisation answer is set by the test; its
// picker is a record of the delegate that the test drives like a user. Picture deliveries can be
// held back and let go when the test likes, each on the global queue.
class ScriptedPhotoLibrary : public PhotoLibrary {
public:
    void setAuthorization(PhotoAuthorizationStatus status) { status_ = status; }
    int authorizationRequests() const { return authorizationRequests_; }

    // Whether a picker is open (presented and neither finished nor cancelled).
    bool pickerOpen() const { return pickerOpen_; }
    int pickerPresentations() const { return pickerPresentations_; }
    // The user picks these pictures one after the other through the gate: false, with the
    // picker left open and the refusal recorded, when the gate refuses one.
    bool pick(const QList<PhotoAsset>& assets);
    std::optional<QString> lastRefusal() const { return lastRefusal_; }
    // The user finishes (the completion gets the picked pictures) or cancels; the picker closes.
    void finish();
    void cancel();

    // While held, requested pictures wait until release().
    void hold();
    void release();
    int imageRequests() const;

    void requestAuthorization(AuthorizationHandler handler) override;
    void presentPicker(QWidget* over, QObject* context, PhotoPickerDelegate delegate) override;
    void requestImage(const PhotoAsset& asset, qint64 maxPixels, ImageHandler handler) override;

private:
    struct Request {
        PhotoAsset asset;
        qint64 maxPixels;
        ImageHandler handler;
    };
    static void deliver(Request request);

    PhotoAuthorizationStatus status_ = PhotoAuthorizationStatus::Authorized;
    int authorizationRequests_ = 0;
    bool pickerOpen_ = false;
    int pickerPresentations_ = 0;
    ContextCallback<std::optional<QString>(int)> gate_;
    ContextCallback<void(const QList<PhotoAsset>&)> completion_;
    QList<PhotoAsset> picked_;
    std::optional<QString> lastRefusal_;
    bool held_ = false;
    mutable std::mutex mutex_;
    QList<Request> waiting_;
    int imageRequests_ = 0;
};

} // namespace plat
