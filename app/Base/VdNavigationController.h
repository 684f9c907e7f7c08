#pragma once

#include "platform/ui/NavigationController.h"

namespace app {

// The navigation controller of the signed-in state. The first time the class is used it sets the
// look of every navigation bar of the app; the edge swipe back starts only when there is
// something to go back to; every controller pushed above the root hides the bottom bar.
class VdNavigationController : public plat::NavigationController {
    Q_OBJECT
public:
    explicit VdNavigationController(plat::ViewController* root, QObject* parent = nullptr);

    // Sets the app-wide navigation bar appearance; runs once per process, whoever calls it.
    static void initialize();

    // The edge swipe's gate: true only with more than one child controller.
    bool gestureRecognizerShouldBegin() const;
    void pushViewController(plat::ViewController* controller, bool animated) override;
    // Pops the top controller, animated.
    void back();

protected:
    void viewDidLoad() override;
};

} // namespace app
