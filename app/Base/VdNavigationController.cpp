/*
 * Keeps one navigation stack for the signed-in screens. Building it applies the shared navigation
 * bar look, at most once per process. Once its view loads, content stays below the bars and the
 * edge swipe back is gated on what lies below the top screen. Every push onto a non-empty stack
 * hides the bottom bar.
 */
#include "Base/VdNavigationController.h"

#include <mutex>

#include "Base/TqColorManager.h"
#include "platform/ui/NavigationBar.h"

namespace app {

VdNavigationController::VdNavigationController(plat::ViewController* root, QObject* parent)
    : plat::NavigationController(root, parent)
{
    // No bar exists before this controller's view loads, so the look is in place for the first.
    initialize();
}

void VdNavigationController::initialize()
{
    // A function-local once_flag makes repeated construction and direct calls share one setup,
    // even across threads.
    static std::once_flag once;
    std::call_once(once, [] {
        plat::NavigationBarAppearance& look = plat::NavigationBar::appearance();
        TqColorManager& colors = TqColorManager::sharedMemory();
        look.barTintColor = colors.TqWhite();
        look.translucent = false;
        look.titleColor = colors.TqBlackText();
        look.titleFont = plat::Font::systemFontOfSize(18);
        look.tintColor = QColor::fromRgbF(0.2f, 0.2f, 0.2f, 1.0f);
    });
}

void VdNavigationController::viewDidLoad()
{
    plat::NavigationController::viewDidLoad();
    // Content is laid out below the opaque bar, not under it.
    setEdgesForExtendedLayout(plat::RectEdgeNone);
    setInteractivePopGate(this, [this] { return gestureRecognizerShouldBegin(); });
}

bool VdNavigationController::gestureRecognizerShouldBegin() const
{
    // With only the root there is nothing to pop, so the swipe is refused; two or more children
    // allow it.
    return childViewControllers().size() > 1;
}

void VdNavigationController::pushViewController(plat::ViewController* controller, bool animated)
{
    // An empty stack means this controller becomes the root, which keeps the bottom bar; the flag
    // is set before the base push.
    if (controller && !viewControllers().isEmpty())
        controller->setHidesBottomBarWhenPushed(true);
    plat::NavigationController::pushViewController(controller, animated);
}

void VdNavigationController::back()
{
    popViewControllerAnimated(true);
}

} // namespace app
