#pragma once

#include <functional>

#include <QFont>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/ViewController.h"

namespace plat {

class NavigationBar;

// The look of every navigation bar of the app, set once through NavigationBar::appearance().
struct NavigationBarAppearance {
    Color barTintColor = QColor(248, 248, 248);
    bool translucent = true;
    Color titleColor = QColor(Qt::black);
    Font titleFont = Font::boldSystemFontOfSize(17);
    Color tintColor = QColor(0, 122, 255); // bar button items and the back arrow
};

// A stack of view controllers under a navigation bar; the top one's view fills the rest.
class NavigationController : public ViewController {
    Q_OBJECT
public:
    explicit NavigationController(ViewController* root, QObject* parent = nullptr);
    ~NavigationController() override;

    QList<ViewController*> viewControllers() const;
    ViewController* topViewController() const;
    NavigationBar* navigationBar();

    // Pushes the controller (the stack takes it over); the state changes at once, the slide runs
    // for 0.3 s when animated.
    virtual void pushViewController(ViewController* controller, bool animated);
    // Pops the top controller unless it is the root; the popped one is released afterwards.
    virtual ViewController* popViewControllerAnimated(bool animated);

    // The edge swipe that pops the top controller. It starts only when the gate allows it;
    // without a gate it starts when there is something to go back to.
    bool interactivePopEnabled() const { return popEnabled_; }
    void setInteractivePopEnabled(bool enabled) { popEnabled_ = enabled; }
    void setInteractivePopGate(std::function<bool()> gate) { popGate_ = std::move(gate); }
    // Whether an edge swipe starting now would begin a pop.
    bool interactivePopShouldBegin() const;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    struct Private;
    std::unique_ptr<Private> d_;
    bool popEnabled_ = true;
    std::function<bool()> popGate_;
};

} // namespace plat
