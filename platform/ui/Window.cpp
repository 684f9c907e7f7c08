/*
 * Implements the app window. It holds one root controller whose view fills the window's bounds,
 * and layoutSubviews keeps it doing so. The window most recently made key is kept in a
 * function-local static QPointer, which becomes null when that window is destroyed.
 */
#include "platform/ui/Window.h"

#include <QGuiApplication>

#include "platform/core/Release.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/ViewController.h"

namespace plat {

namespace {
QPointer<Window>& keySlot()
{
    static QPointer<Window> key;
    return key;
}
} // namespace

Window::Window(QWidget* parent)
    : View(QRectF(QPointF(), ScreenProfile::current().size), parent)
{
    setWindowTitle(QStringLiteral("Workshop Scan"));
    setBackgroundColor(QColor(Qt::white));
    setFixedSize(roundedRect(frame()).size());
}

Window::~Window()
{
    // The root controller is deleted here when it still exists; a null pointer means it is already
    // gone, and deleting null does nothing.
    delete root_.data();
}

void Window::setRootViewController(ViewController* controller)
{
    // Setting the same controller again does nothing, so its view is not added a second time.
    if (controller == root_)
        return;
    ViewController* old = root_;
    root_ = controller;
    if (controller) {
        controller->setParent(this);
        // view() loads the controller's view first if it is not loaded yet.
        View* v = controller->view();
        addSubview(v);
        v->setFrame(bounds());
        v->show();
    }
    if (old) {
        if (old->isViewLoaded())
            old->view()->hide();
        release(old, Release::Later); // possibly the controller whose code asked for the switch
    }
}

void Window::makeKeyAndVisible()
{
    keySlot() = this;
    show();
    // The offscreen platform used by the tests has no window stacking to change.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        raise();
    activateWindow();
}

Window* Window::keyWindow()
{
    return keySlot();
}

EdgeInsets Window::windowSafeAreaInsets() const
{
    return ScreenProfile::current().safeArea;
}

void Window::layoutSubviews()
{
    // Keeps the root view filling the window when the bounds change, and never forces an unloaded
    // view to load.
    if (root_ && root_->isViewLoaded())
        root_->view()->setFrame(bounds());
}

} // namespace plat
