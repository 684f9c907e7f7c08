#include "App/AppDelegate.h"

#include "Account/LoginViewController.h"
#include "Account/UserDatas.h"
#include "Base/VdNavigationController.h"
#include "Network/NetworkModel.h"
#include "Network/ServerBaseURL.h"
#include "Order/OrderListViewController.h"
#include "Tools/PageStoreRepair.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Dispatch.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "platform/system/CrashReporter.h"
#include "platform/ui/Font.h"
#include "platform/ui/KeyboardManager.h"

namespace app {

namespace {
const QString kCrashReporterAppIdKey = QStringLiteral("CrashReporterAppID");
const QString kDefaultCrashReporterAppId = QStringLiteral("4f1c9a07e2");
} // namespace

QString AppDelegate::crashReporterAppId()
{
    const QString configured = plat::UserDefaults::standard().stringForKey(kCrashReporterAppIdKey);
    return configured.isEmpty() ? kDefaultCrashReporterAppId : configured;
}

bool AppDelegate::didFinishLaunchingWithOptions()
{
    // Before anything reads or writes the documents folder: what a stopped run left there.
    plat::removeAtomicWriteLeftovers(plat::documentsDirectory());
    pagestore::repairAfterInterruption();

    // 1. The server address kept from the last successful server check.
    const QString stored = storedServerAddress();
    if (!stored.isEmpty())
        setServerBaseURL(stored);

    // 2. Crash reports, before the first screen.
    plat::CrashReporter::start(crashReporterAppId());

    // 3. Every text field is served by the keyboard manager.
    initkeyboard();

    // 4. Start connectivity monitoring: every request's gate reads the last reported state.
    NetworkModel::sharedNetworkModel().startMonitoring();

    // 5. The root follows every sign-in and sign-out for the rest of the process.
    plat::NotificationCenter::defaultCenter().addObserver(
        this, kLoginStateChange, [this](const plat::Notification& note) { loginStateChanged(note.object.toBool()); });

    // 6. The first root follows the archived account (its first use loads the archive).
    const bool signedIn = UserDatas::sharedMemory()->userid().has_value();
    plat::NotificationCenter::defaultCenter().post(kLoginStateChange, signedIn);

    // 7. The update check, once launch has returned and the first root is on screen.
    plat::dispatchMainAfter(int(kUpdateCheckDelay.count()), this, [] { NetworkModel::sharedNetworkModel().checkUpdate(); });
    return true;
}

void AppDelegate::initkeyboard()
{
    plat::KeyboardManager& manager = plat::KeyboardManager::shared();
    manager.setEnable(true);
    manager.setShouldResignOnTouchOutside(true);
    manager.setShouldToolbarUsesTextFieldTintColor(true);
    manager.setToolbarManageBehaviour(plat::ToolbarManageBehaviour::BySubviews);
    manager.setEnableAutoToolbar(true);
    manager.setShouldShowToolbarPlaceholder(true);
    manager.setPlaceholderFont(plat::Font::systemFontOfSize(14));
    manager.setKeyboardDistanceFromTextField(10);
}

void AppDelegate::loginStateChanged(bool signedIn)
{
    plat::Window* w = window();
    if (!w)
        return;
    if (signedIn) {
        auto* navigation = new VdNavigationController(new OrderListViewController());
        w->setRootViewController(navigation);
        w->setBackgroundColor(plat::Color::clear());
    } else {
        w->setRootViewController(new LoginViewController());
    }
    w->makeKeyAndVisible();
}

} // namespace app
