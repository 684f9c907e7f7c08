#pragma once

#include "platform/photos/PhotoLibrary.h"

namespace plat {

// The desktop's picture library: the picture files of the machine. It is always authorised; its
// multi-picker is the toolkit's file dialog over JPEG and PNG files, starting in the user's
// pictures folder; pictures load on the global queue.
class DesktopPhotoLibrary : public PhotoLibrary {
public:
    void requestAuthorization(AuthorizationHandler handler) override;
    void presentPicker(QWidget* over, QObject* context, PhotoPickerDelegate delegate) override;
    void requestImage(const PhotoAsset& asset, qint64 maxPixels, ImageHandler handler) override;
};

} // namespace plat
