/*
 * Picks the size of the app's own top bar from two facts: the bottom inset of the key window (or
 * of the screen profile when there is no key window), and the system's major version.
 */
#include "Base/TopBarMetrics.h"

#include "platform/ui/ScreenProfile.h"
#include "platform/ui/Window.h"

namespace app {

TopBarMetrics TopBarMetrics::current()
{
    const plat::ScreenProfile& screen = plat::ScreenProfile::current();
    const plat::Window* window = plat::Window::keyWindow();
    const qreal bottomInset = window ? window->windowSafeAreaInsets().bottom() : screen.safeArea.bottom();
    const bool system11 = screen.systemVersion.section(QLatin1Char('.'), 0, 0).toInt() >= 11;
    if (system11 && bottomInset > 0)
        return {88, 44};
    return {64, 20};
}

} // namespace app
