#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "platform/capture/CameraDevice.h"

namespace plat {

// The camera the app uses, chosen by the setting WS_CAMERA:
//   "qt"     the machine's default video input (Qt Multimedia);
//   "scene"  the scene camera (generated document scenes, no hardware);
//   unset or "auto": the machine's camera when it has one, else the scene camera.
// An unknown value counts as "auto". Main thread.
std::unique_ptr<CameraDevice> makeCameraDevice();
// The back end that makeCameraDevice() would choose now: "qt" or "scene".
QString chosenCameraBackend();

// Replaces how makeCameraDevice() makes cameras (tests); an empty factory restores the setting.
using CameraFactory = std::function<std::unique_ptr<CameraDevice>()>;
void setCameraFactory(CameraFactory factory);

} // namespace plat
