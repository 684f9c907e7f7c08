#pragma once

#include <functional>
#include <memory>

#include "platform/ui/Window.h"

namespace plat {

// What the app supplies to the platform: the launch handler and the life-cycle callbacks.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    // Runs once, on the main thread, when the window exists and the event loop is about to start.
    virtual bool didFinishLaunchingWithOptions() = 0;
    virtual void applicationWillResignActive() {}
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    virtual void applicationDidBecomeActive() {}
    virtual void applicationWillTerminate() {}

    Window* window() const { return window_; }
    void setWindow(Window* window) { window_ = window; }

private:
    Window* window_ = nullptr;
};

namespace Application {
// Runs the app: makes the application object and the window (sized from the screen profile),
// hands the window to the delegate, calls its launch handler, then runs the event loop until the
// last window closes. Returns the loop's exit code.
int main(int argc, char** argv, const std::function<std::unique_ptr<ApplicationDelegate>()>& makeDelegate);
// The running app's delegate (null outside Application::main unless set).
ApplicationDelegate* delegate();
void setDelegate(ApplicationDelegate* delegate);
} // namespace Application

} // namespace plat
