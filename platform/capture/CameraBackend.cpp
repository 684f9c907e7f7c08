/*
 * Builds the app's camera. A factory set with setCameraFactory comes first; otherwise WS_CAMERA,
 * and in builds with Qt Multimedia whether a Qt camera is available, decide between the Qt and
 * scene back ends. The factory is read and replaced under one mutex.
 */
#include "platform/capture/CameraBackend.h"

#include <mutex>

#include "platform/capture/SceneCamera.h"
#ifdef WS_HAVE_QT_MULTIMEDIA
#include "platform/capture/QtCamera.h"
#endif

namespace plat {

namespace {

std::mutex factoryMutex;
CameraFactory factoryOverride;

} // namespace

QString chosenCameraBackend()
{
    const QString setting = qEnvironmentVariable("WS_CAMERA").trimmed().toLower();
    if (setting == QLatin1String("scene"))
        return QStringLiteral("scene");
#ifdef WS_HAVE_QT_MULTIMEDIA
    // An explicit "qt" wins even when no camera is available; any other value uses Qt only when a
    // camera is available.
    if (setting == QLatin1String("qt") || QtCamera::isAvailable())
        return QStringLiteral("qt");
#endif
    return QStringLiteral("scene");
}

std::unique_ptr<CameraDevice> makeCameraDevice()
{
    {
        std::lock_guard lock(factoryMutex);
        // The factory runs while the lock is held, so it must not call setCameraFactory.
        if (factoryOverride)
            return factoryOverride();
    }
#ifdef WS_HAVE_QT_MULTIMEDIA
    if (chosenCameraBackend() == QLatin1String("qt"))
        return std::make_unique<QtCamera>();
#endif
    return std::make_unique<SceneCamera>();
}

void setCameraFactory(CameraFactory factory)
{
    std::lock_guard lock(factoryMutex);
    factoryOverride = std::move(factory);
}

} // namespace plat
