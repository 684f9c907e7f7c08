#include "Base/OwnTopBar.h"

#include "platform/ui/Application.h"
#include "platform/ui/ScreenProfile.h"

namespace app {

namespace {

// The insets of the app delegate's window; the screen's own while there is none (outside the app).
plat::EdgeInsets windowSafeArea()
{
    if (plat::ApplicationDelegate* delegate = plat::Application::delegate())
        if (plat::Window* window = delegate->window())
            return window->windowSafeAreaInsets();
    return plat::ScreenProfile::current().safeArea;
}

bool systemAtLeast11()
{
    return plat::ScreenProfile::current().systemVersion.section(QLatin1Char('.'), 0, 0).toInt() >= 11;
}

} // namespace

OwnTopBar OwnTopBar::current()
{
    if (systemAtLeast11() && windowSafeArea().bottom() > 0)
        return {88, 44};
    return {64, 20};
}

} // namespace app
