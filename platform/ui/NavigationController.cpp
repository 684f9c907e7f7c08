// Minimal stack; the bar, the slide and the edge swipe are still to come.
#include "platform/ui/NavigationController.h"

namespace plat {

struct NavigationController::Private {
    QList<QPointer<ViewController>> stack;
};

NavigationController::NavigationController(ViewController* root, QObject* parent)
    : ViewController(parent)
    , d_(std::make_unique<Private>())
{
    if (root)
        pushViewController(root, false);
}

NavigationController::~NavigationController() = default;

QList<ViewController*> NavigationController::viewControllers() const
{
    QList<ViewController*> result;
    for (const auto& c : d_->stack)
        if (c)
            result.append(c);
    return result;
}

ViewController* NavigationController::topViewController() const
{
    const auto all = viewControllers();
    return all.isEmpty() ? nullptr : all.last();
}

NavigationBar* NavigationController::navigationBar()
{
    return nullptr;
}

void NavigationController::pushViewController(ViewController* controller, bool)
{
    if (!controller)
        return;
    addChildViewController(controller);
    d_->stack.append(controller);
    view()->addSubview(controller->view());
}

ViewController* NavigationController::popViewControllerAnimated(bool)
{
    if (d_->stack.size() < 2)
        return nullptr;
    ViewController* top = d_->stack.takeLast();
    top->removeFromParentViewController();
    top->deleteLater();
    return top;
}

bool NavigationController::interactivePopShouldBegin() const
{
    if (!popEnabled_)
        return false;
    return popGate_ ? popGate_() : d_->stack.size() > 1;
}

void NavigationController::loadView()
{
    ViewController::loadView();
}

void NavigationController::viewDidLoad()
{
    ViewController::viewDidLoad();
}

} // namespace plat
