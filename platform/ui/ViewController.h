#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QPointer>
#include <QString>

#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

namespace plat {

class NavigationController;

enum RectEdge { RectEdgeNone = 0, RectEdgeTop = 1, RectEdgeLeft = 2, RectEdgeBottom = 4, RectEdgeRight = 8, RectEdgeAll = 15 };

// How a presented controller's view covers the window: both cover all of it. A full-screen
// presentation hides the presenter from the user's point of view (the presenter gets its
// disappear and appear callbacks); an over-full-screen one (alerts) leaves it showing beneath.
enum class ModalPresentationStyle { FullScreen, OverFullScreen };
// How an animated presentation comes and goes: sliding up from the bottom edge, or fading.
enum class ModalTransitionStyle { CoverVertical, CrossDissolve };

// Manages one screen: its view is made on first use (loadView, then viewDidLoad), and it shows
// its navigation item while it is on top of a navigation stack.
//
// Modal presentation: a controller presents at most one other controller, whose view covers the
// whole window above everything the presenter shows. The presentation state changes at once; an
// animated transition then runs for kModalTransitionMilliseconds while the window is on screen.
// A presenter owns the controller it presents and releases it once its dismissal has ended and
// control is back in the event loop, never while its own code runs. Main thread only.
class ViewController : public QObject {
    Q_OBJECT
public:
    static constexpr int kModalTransitionMilliseconds = 300;

    explicit ViewController(QObject* parent = nullptr);
    ~ViewController() override;

    View* view();
    bool isViewLoaded() const { return view_ != nullptr; }

    QString title() const;
    void setTitle(const QString& title);
    NavigationItem* navigationItem() { return &navigationItem_; }

    // The nearest navigation controller among this controller and its ancestors' stacks.
    NavigationController* navigationController() const;
    ViewController* parentViewController() const { return parent_; }
    QList<ViewController*> childViewControllers() const;
    void addChildViewController(ViewController* child);
    void removeFromParentViewController();

    bool hidesBottomBarWhenPushed() const { return hidesBottomBar_; }
    void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBar_ = hides; }
    int edgesForExtendedLayout() const { return extendedEdges_; }
    void setEdgesForExtendedLayout(int edges) { extendedEdges_ = edges; }

    // Presents the controller over the window of this controller's view (the key window when this
    // view is in none) and calls completion once it is in place. Refused, with nothing shown and
    // no completion, when this controller already presents one, when there is no window, or when
    // the controller is null, this one, already presented (or still going away), the child of a
    // container, or has its view in a superview already. Returns
    // whether it was accepted. An accepted controller is owned by this one; a refused controller
    // that nobody owns (no QObject parent) is released once control is back in the event loop.
    bool presentViewController(ViewController* controller, bool animated, std::function<void()> completion = {});
    // Dismisses the controller this one presents, or, when it presents none, this controller from
    // its presenter; controllers presented above the dismissed one go with it. Completion runs
    // when the dismissed views are gone, before the controllers are released. With nothing to
    // dismiss nothing happens and completion is not called.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    ViewController* presentedViewController() const { return presented_; }
    ViewController* presentingViewController() const { return presenting_; }
    ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
    void setModalPresentationStyle(ModalPresentationStyle style) { presentationStyle_ = style; }
    ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
    void setModalTransitionStyle(ModalTransitionStyle style) { transitionStyle_ = style; }

    // Appearance callbacks, called by the container that shows the controller.
    virtual void viewWillAppear(bool animated) { Q_UNUSED(animated) }
    virtual void viewDidAppear(bool animated) { Q_UNUSED(animated) }
    virtual void viewWillDisappear(bool animated) { Q_UNUSED(animated) }
    virtual void viewDidDisappear(bool animated) { Q_UNUSED(animated) }

signals:
    // Sent each time viewDidLoad has returned, after the whole of the subclass's override.
    void viewDidLoadReturned();

protected:
    // Makes the view; the default is a plain view of the screen's size.
    virtual void loadView();
    virtual void viewDidLoad() {}
    void setView(View* view);

private:
    friend class NavigationController;
    struct Modal;
    QPointer<View> view_;
    NavigationItem navigationItem_;
    ViewController* parent_ = nullptr;
    QList<QPointer<ViewController>> children_;
    bool hidesBottomBar_ = false;
    int extendedEdges_ = RectEdgeAll;
    QPointer<ViewController> presented_;
    QPointer<ViewController> presenting_;
    ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::FullScreen;
    ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::CoverVertical;
    std::unique_ptr<Modal> modal_; // set while this controller's view is up as a presented one
};

} // namespace plat
