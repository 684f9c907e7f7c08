#pragma once

#include <QPointer>

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace plat {

// The app's window: sized from the screen profile, showing its root view controller's view.
class Window : public View {
    Q_OBJECT
public:
    explicit Window(QWidget* parent = nullptr);
    ~Window() override;

    ViewController* rootViewController() const { return root_; }
    // Shows the controller's view over the whole window. The window owns the controller; the
    // replaced root is released once control returns to the event loop, never while its own code
    // is still running.
    void setRootViewController(ViewController* controller);
    void makeKeyAndVisible();
    static Window* keyWindow();

    EdgeInsets windowSafeAreaInsets() const;

protected:
    void layoutSubviews() override;

private:
    QPointer<ViewController> root_;
};

} // namespace plat
