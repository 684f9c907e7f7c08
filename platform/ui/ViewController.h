#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/View.h"

namespace plat {

class NavigationController;

enum RectEdge { RectEdgeNone = 0, RectEdgeTop = 1, RectEdgeLeft = 2, RectEdgeBottom = 4, RectEdgeRight = 8, RectEdgeAll = 15 };

// Manages one screen: its view is made on first use (loadView, then viewDidLoad), and it shows
// its navigation item while it is on top of a navigation stack.
class ViewController : public QObject {
    Q_OBJECT
public:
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
    QPointer<View> view_;
    NavigationItem navigationItem_;
    ViewController* parent_ = nullptr;
    QList<QPointer<ViewController>> children_;
    bool hidesBottomBar_ = false;
    int extendedEdges_ = RectEdgeAll;
};

} // namespace plat
