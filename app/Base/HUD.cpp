#include "Base/HUD.h"

#include "platform/core/Dispatch.h"
#include "platform/ui/ProgressOverlay.h"

namespace app {

namespace {
void onMainThread(plat::Block work)
{
    if (plat::isMainThread())
        work();
    else
        plat::dispatchMainAsync(std::move(work));
}
} // namespace

void HUDShowInfo(const QString& message)
{
    onMainThread([message] {
        plat::ProgressOverlay::setOffsetFromCenter(QPointF(0, 0));
        plat::ProgressOverlay::showInfo(message);
    });
}

void HUDShowError(const QString& message)
{
    onMainThread([message] { plat::ProgressOverlay::showError(message); });
}

void HUDShowStatus(const QString& message)
{
    onMainThread([message] {
        plat::ProgressOverlay::setOffsetFromCenter(QPointF(0, 0));
        plat::ProgressOverlay::showStatus(message);
    });
}

void HUDShowProgress(const QString& message, double progress)
{
    onMainThread([message, progress] { plat::ProgressOverlay::showProgress(message, progress); });
}

void HUDDismiss()
{
    onMainThread([] { plat::ProgressOverlay::dismiss(); });
}

} // namespace app
