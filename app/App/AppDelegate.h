#pragma once

#include <chrono>

#include <QObject>

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Application.h"

namespace app {

// Posted with a boolean object whenever somebody signs in (true) or out (false); the window's
// root follows it.
inline const QString kLoginStateChange = QStringLiteral("loginStateChange");

class AppDelegate : public QObject, public plat::ApplicationDelegate {
    Q_OBJECT
public:
    explicit AppDelegate(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    // How long after launch the update check runs.
    static constexpr std::chrono::milliseconds kUpdateCheckDelay{300};

    // The launch sequence; always true. Its last step schedules the update check, which does not
    // run once the delegate is gone.
    bool didFinishLaunchingWithOptions() override;
    void initkeyboard();

    // The crash reporter's application identifier, from the user default "CrashReporterAppID".
    static QString crashReporterAppId();

private:
    // The root switch: a fresh order list in the navigation controller when signed in, a fresh
    // sign-in screen when not.
    void loginStateChanged(bool signedIn);
};

} // namespace app
