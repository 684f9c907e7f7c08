/*
 * Creates the view lazily and keeps the links between parent and child controllers. view() builds
 * the view once through loadView and viewDidLoad. addChildViewController and
 * removeFromParentViewController keep children_ and parent_ in step, and the destructor unlinks
 * both directions before it releases the view.
 */
#include "platform/ui/ViewController.h"

#include "platform/core/Release.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/detail/ModalPresentation.h"

namespace plat {

ViewController::ViewController(QObject* parent)
    : QObject(parent)
{
}

ViewController::~ViewController()
{
    // A presented view leaves the window now, not when its deferred deletion comes.
    if (modal_ && view_)
        view_->hide();
    // Children lose their link to this controller so they cannot reach back into it after it is
    // destroyed.
    for (const auto& child : children_)
        if (child)
            child->parent_ = nullptr;
    if (parent_)
        parent_->children_.removeAll(this);
    release(view_);
}

View* ViewController::view()
{
    if (!view_) {
        loadView();
        // If a loadView override sets no view, a plain view of the screen's size is used instead.
        if (!view_)
            setView(new View(QRectF(QPointF(), ScreenProfile::current().size)));
        viewDidLoad();
        emit viewDidLoadReturned();
    }
    return view_;
}

void ViewController::loadView()
{
    setView(new View(QRectF(QPointF(), ScreenProfile::current().size)));
    view_->setBackgroundColor(QColor(Qt::white));
}

void ViewController::setView(View* view)
{
    view_ = view;
}

QString ViewController::title() const
{
    return navigationItem_.title();
}

void ViewController::setTitle(const QString& title)
{
    navigationItem_.setTitle(title);
}

NavigationController* ViewController::navigationController() const
{
    // Starts at the parent and walks up the parent_ links only.
    for (ViewController* p = parent_; p; p = p->parent_)
        if (auto* nav = qobject_cast<NavigationController*>(p))
            return nav;
    return nullptr;
}

QList<ViewController*> ViewController::childViewControllers() const
{
    QList<ViewController*> result;
    // Skips children already destroyed, whose QPointers have become null.
    for (const auto& c : children_)
        if (c)
            result.append(c);
    return result;
}

void ViewController::addChildViewController(ViewController* child)
{
    // Adding a child to its own parent again is ignored. Otherwise the child is unlinked from any
    // old parent and becomes this controller's QObject child, so it is deleted along with this
    // controller.
    if (!child || child->parent_ == this)
        return;
    child->removeFromParentViewController();
    child->parent_ = this;
    child->setParent(this);
    children_.append(child);
}

void ViewController::removeFromParentViewController()
{
    if (!parent_)
        return;
    parent_->children_.removeAll(this);
    parent_ = nullptr;
    setParent(nullptr);
}

} // namespace plat
