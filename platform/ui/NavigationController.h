#pragma once

#include <functional>
#include <memory>

#include "platform/core/ContextCallback.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationBarAppearance.h"
#include "platform/ui/ViewController.h"

namespace plat {

// A stack of view controllers under a navigation bar. The bar sits under the status band (the
// window's top safe-area inset) and shows the top controller's navigation item; the top
// controller's view fills the rest, or extends under a translucent bar when its
// edgesForExtendedLayout include the top edge.
//
// The stack owns its controllers. A popped controller is released once its slide has ended
// (deleteLater), so code of its own that led to the pop (a back item's action) finishes first.
// Appearance callbacks reach the controllers while the navigation controller's view is shown.
class NavigationController : public ViewController {
    Q_OBJECT
public:
    static constexpr int kSlideMilliseconds = 300;
    // An edge swipe starts with a press this close to the left edge of the content.
    static constexpr qreal kEdgeSwipeWidth = 20;

    explicit NavigationController(ViewController* root, QObject* parent = nullptr);
    ~NavigationController() override;

    QList<ViewController*> viewControllers() const;
    ViewController* topViewController() const;
    // The controller the user sees: the one this controller presents, else the top controller.
    ViewController* visibleViewController() const;
    NavigationBar* navigationBar();

    // Pushes the controller (the stack takes it over). It joins the stack and becomes a child
    // before its view loads, so its viewDidLoad already finds itself on the stack. The stack
    // changes at once; the slide runs for 0.3 s when animated and the view is on screen.
    virtual void pushViewController(ViewController* controller, bool animated);
    // Pops the top controller unless it is the root, and returns it; it stays valid until the
    // slide has ended and control is back in the event loop.
    virtual ViewController* popViewControllerAnimated(bool animated);

    // Hides or shows the bar (and its status band); the top view then fills the whole view. The
    // change is immediate, also when asked to animate.
    bool isNavigationBarHidden() const;
    void setNavigationBarHidden(bool hidden, bool animated);

    // The edge swipe that pops the top controller: a press within kEdgeSwipeWidth points of the
    // left edge of the content and a drag to the right. It starts only when the gate allows it;
    // without a gate (or once the gate's context is gone) it starts when there is something to
    // go back to. Released beyond a third of the width, or flicked, it pops; otherwise the top
    // view springs back.
    bool interactivePopEnabled() const { return popEnabled_; }
    void setInteractivePopEnabled(bool enabled) { popEnabled_ = enabled; }
    void setInteractivePopGate(QObject* context, std::function<bool()> gate) { popGate_ = {context, std::move(gate)}; }
    // Whether an edge swipe starting now would begin a pop.
    bool interactivePopShouldBegin() const;

    // Whether a slide (push, pop or edge swipe) is under way.
    bool isTransitioning() const;

    // Forwarded to the top controller.
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    struct Private;
    friend struct Private;
    std::unique_ptr<Private> d_;
    bool popEnabled_ = true;
    ContextCallback<bool()> popGate_;
};

} // namespace plat
