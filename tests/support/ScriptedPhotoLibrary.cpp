/*
 * Implements the scripted photo library. Authorisation answers and picture deliveries both go
 * through dispatchGlobalAsync. Picker state lives from presentPicker until finish or cancel. Image
 * requests go straight out, or wait under the mutex while held until release sends them.
 */
#include "ScriptedPhotoLibrary.h"

#include "platform/core/Dispatch.h"

namespace plat {

void ScriptedPhotoLibrary::requestAuthorization(AuthorizationHandler handler)
{
    // status_ is captured when asked, so a later setAuthorization does not change an answer
    // already on its way.
    ++authorizationRequests_;
    // Answered on a thread of the library's own, as the platform does.
    dispatchGlobalAsync([handler = std::move(handler), status = status_] { handler(status); });
}

void ScriptedPhotoLibrary::presentPicker(QWidget*, QObject* context, PhotoPickerDelegate delegate)
{
    ++pickerPresentations_;
    pickerOpen_ = true;
    picked_.clear();
    lastRefusal_.reset();
    // Each presentation replaces the gate and completion of any earlier one.
    gate_ = {context, std::move(delegate.selectionGate)};
    completion_ = {context, std::move(delegate.completion)};
}

bool ScriptedPhotoLibrary::pick(const QList<PhotoAsset>& assets)
{
    for (const PhotoAsset& asset : assets) {
        // The gate sees how many are picked so far: with a gate refusing at 2, picking three keeps
        // two, records the refusal and returns false.
        if (std::optional<QString> refusal = gate_ ? gate_(int(picked_.size())) : std::nullopt) {
            lastRefusal_ = refusal;
            return false;
        }
        picked_.append(asset);
    }
    return true;
}

void ScriptedPhotoLibrary::finish()
{
    pickerOpen_ = false;
    // picked_ is emptied before the completion runs, so it starts clean if the completion reopens
    // the picker.
    const QList<PhotoAsset> picked = std::exchange(picked_, {});
    completion_(picked);
}

void ScriptedPhotoLibrary::cancel()
{
    pickerOpen_ = false;
    picked_.clear();
}

void ScriptedPhotoLibrary::requestImage(const PhotoAsset& asset, qint64 maxPixels, ImageHandler handler)
{
    Request request{asset, maxPixels, std::move(handler)};
    {
        std::lock_guard lock(mutex_);
        ++imageRequests_;
        // The lock only guards held_, waiting_ and the count; delivery itself happens outside it.
        if (held_) {
            waiting_.append(std::move(request));
            return;
        }
    }
    deliver(std::move(request));
}

void ScriptedPhotoLibrary::hold()
{
    std::lock_guard lock(mutex_);
    held_ = true;
}

void ScriptedPhotoLibrary::release()
{
    QList<Request> waiting;
    {
        std::lock_guard lock(mutex_);
        held_ = false;
        // Swapping under the lock lets requests that arrive after this point go straight out,
        // while those already waiting are sent outside the lock.
        waiting.swap(waiting_);
    }
    for (Request& request : waiting)
        deliver(std::move(request));
}

int ScriptedPhotoLibrary::imageRequests() const
{
    std::lock_guard lock(mutex_);
    return imageRequests_;
}

void ScriptedPhotoLibrary::deliver(Request request)
{
    dispatchGlobalAsync([request = std::move(request)] {
        // The picture file is loaded on the global queue's thread, not on the caller's.
        request.handler(PhotoLibrary::loadPictureFile(request.asset.identifier, request.maxPixels));
    });
}

} // namespace plat
