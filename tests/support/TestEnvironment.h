#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QString>

#include "platform/ui/ScreenProfile.h"

class QAbstractAnimation;
class QWidget;

namespace plat {
class AlertCard;
class ViewController;
class Window;
} // namespace plat

namespace testenv {

// The temporary documents folder and settings file of this test run.
QString documentsDirectory();
QString defaultsFile();

// Runs the event loop until the condition holds or the time runs out; returns the condition.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(5));
// Runs the event loop for the given time (for animations and timers that have nothing to tell).
void runEventLoop(std::chrono::milliseconds duration);
// Delivers everything already posted to the main queue, and deferred deletions.
void drainMainQueue();

// Shows an animation as it is at a moment of its run: paused there (fails the test on no animation).
void jumpTo(QAbstractAnimation* animation, int ms);

// Clicks the window where the widget is, so that the click lands on whatever is on top there.
void tapOver(plat::Window* window, const QWidget* widget);
// Taps the alert's button with that title where it shows in the window; fails the test when the
// alert has no such button.
void tapAlertButton(plat::Window* window, const plat::AlertCard* alert, const QString& title);

// Saves a screenshot of the widget to $WS_SCREENSHOT_DIR/<name>.png when that variable is set.
void saveScreenshot(QWidget* widget, const QString& name);

// Makes a profile the current screen profile for as long as it lives, and puts back the one that
// was current before when it goes.
class ScreenProfileScope {
public:
    explicit ScreenProfileScope(const plat::ScreenProfile& profile);
    // One of the built-in profiles (plat::ScreenProfile::named).
    explicit ScreenProfileScope(const QString& profileName);
    ~ScreenProfileScope();
    ScreenProfileScope(const ScreenProfileScope&) = delete;
    ScreenProfileScope& operator=(const ScreenProfileScope&) = delete;

    // Another profile for the rest of the scope; the one restored at the end stays the same.
    void set(const plat::ScreenProfile& profile);

private:
    plat::ScreenProfile saved_;
};

// A new window showing the controller as its root, made key and visible; the caller owns it.
plat::Window* showInWindow(plat::ViewController* root);

// An empty key window, shown on a built-in screen profile and waited for until it is exposed.
// When it goes, the window is released, the main queue drained, and the previous profile restored.
class ShownWindow {
public:
    explicit ShownWindow(const QString& profileName = QStringLiteral("iphone"));
    ~ShownWindow();
    ShownWindow(const ShownWindow&) = delete;
    ShownWindow& operator=(const ShownWindow&) = delete;

    plat::Window* get() const { return window_.get(); }
    plat::Window* operator->() const { return window_.get(); }
    // Whether the window was exposed in time; a fixture asserts this before its test runs.
    bool exposed() const { return exposed_; }

private:
    ScreenProfileScope screen_;
    std::unique_ptr<plat::Window> window_;
    bool exposed_ = false;
};

} // namespace testenv
