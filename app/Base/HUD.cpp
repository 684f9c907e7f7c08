#include "Base/HUD.h"

#include "platform/ui/ProgressOverlay.h"

namespace app {

// The overlay keeps the order of calls from any thread, so these call it directly.

void HUDShowInfo(const QString& message)
{
    plat::ProgressOverlay::setOffsetFromCenter(QPointF(0, 0));
    plat::ProgressOverlay::showInfo(message);
}

void HUDShowError(const QString& message)
{
    plat::ProgressOverlay::showError(message);
}

void HUDShowStatus(const QString& message)
{
    plat::ProgressOverlay::setOffsetFromCenter(QPointF(0, 0));
    plat::ProgressOverlay::showStatus(message);
}

void HUDShowProgress(const QString& message, double progress)
{
    plat::ProgressOverlay::showProgress(message, progress);
}

void HUDDismiss()
{
    plat::ProgressOverlay::dismiss();
}

} // namespace app
