/*
 * Keeps the running delegate in a file-level pointer and drives the app's life cycle. main builds
 * the QApplication and then the delegate, sets it as current and hands it a new Window. It maps Qt
 * application-state changes and aboutToQuit to the delegate's callbacks, calls the launch handler
 * and runs the event loop. After the loop ends, the window is destroyed before the current
 * delegate is cleared, while the delegate itself still exists.
 */
#include "platform/ui/Application.h"

#include <QApplication>

namespace plat::Application {

namespace {
// Stays null until setDelegate is called.
ApplicationDelegate* current = nullptr;
}

ApplicationDelegate* delegate()
{
    return current;
}

void setDelegate(ApplicationDelegate* d)
{
    current = d;
}

int main(int argc, char** argv, const std::function<std::unique_ptr<ApplicationDelegate>()>& makeDelegate)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("workshop-scan"));
    QApplication::setOrganizationName(QStringLiteral("workshop-scan"));

    std::unique_ptr<ApplicationDelegate> d = makeDelegate();
    setDelegate(d.get());
    auto window = std::make_unique<Window>();
    d->setWindow(window.get());

    // Hidden and Suspended both map to didEnterBackground; no state change here calls
    // applicationWillEnterForeground.
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &app, [&d](Qt::ApplicationState state) {
        switch (state) {
        case Qt::ApplicationActive:
            d->applicationDidBecomeActive();
            break;
        case Qt::ApplicationInactive:
            d->applicationWillResignActive();
            break;
        case Qt::ApplicationHidden:
        case Qt::ApplicationSuspended:
            d->applicationDidEnterBackground();
            break;
        }
    });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&d] { d->applicationWillTerminate(); });

    // The handler's return value is not used.
    d->didFinishLaunchingWithOptions();
    const int code = QApplication::exec();
    // The window goes first, while d is still alive and current.
    window.reset();
    setDelegate(nullptr);
    return code;
}

} // namespace plat::Application
