#pragma once

#include <chrono>
#include <functional>

#include <QString>

class QWidget;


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

// Saves a screenshot of the widget to $WS_SCREENSHOT_DIR/<name>.png when that variable is set.
void saveScreenshot(QWidget* widget, const QString& name);

} // namespace testenv
