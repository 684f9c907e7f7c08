/*
 * The constructor ties the two setup hooks to the load-finished signal. viewDidLoad adds a back
 * item when another screen lies below this one, and backBtn pops the screen.
 */
#include "Base/ZbViewController.h"

#include "platform/ui/NavigationController.h"

namespace app {

ZbViewController::ZbViewController(QObject* parent)
    : plat::ViewController(parent)
{
    // Bound to this controller: the connection ends with it.
    connect(this, &plat::ViewController::viewDidLoadReturned, this, [this] {
        zb_addSubviews();
        zb_bindViewModel();
    });
}

void ZbViewController::viewDidLoad()
{
    plat::ViewController::viewDidLoad();
    plat::NavigationController* nav = navigationController();
    // A count of 2 or more means another screen lies below this one; the root gets no back item.
    if (nav && nav->viewControllers().size() >= 2) {
        navigationItem()->setLeftBarButtonItem(
            new plat::BarButtonItem(QStringLiteral("backimg"), plat::BarButtonItem::Style::Done, this, [this] { backBtn(); }));
    }
}

void ZbViewController::backBtn()
{
    // Does nothing once the screen has left its navigation stack.
    if (plat::NavigationController* nav = navigationController())
        nav->popViewControllerAnimated(true);
}

} // namespace app
