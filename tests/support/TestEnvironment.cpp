/*
 * Provides the shared helpers of the GUI tests and the test program's main. main runs first: it
 * builds an offscreen QApplication, creates the temporary folder that tempRoot points to for the
 * whole run, and routes documents, settings and the update manifest URL there before Google Test
 * starts. The wait helpers pump the event loop and deferred deletions in small slices, and
 * ScreenProfileScope and ShownWindow swap the current screen profile and restore it when
 * destroyed.
 */
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWidget>

#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/AlertCard.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"
#include "support/ScriptedHttpServer.h"

namespace testenv {

namespace {
// Null until main points it at its QTemporaryDir; documentsDirectory and defaultsFile dereference
// it, so they may only be called while main runs.
QTemporaryDir* tempRoot = nullptr;
}

QString documentsDirectory()
{
    return QDir(tempRoot->path()).filePath(QStringLiteral("Documents"));
}

QString defaultsFile()
{
    return QDir(tempRoot->path()).filePath(QStringLiteral("defaults.ini"));
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents alone does not deliver the DeferredDelete events posted by deleteLater, so
        // objects released in the last slice are deleted before the condition is checked again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

void runEventLoop(std::chrono::milliseconds duration)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < duration.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

void drainMainQueue()
{
    // Three passes let events posted while handling earlier ones, and the deletions they trigger,
    // be delivered too.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void jumpTo(QAbstractAnimation* animation, int ms)
{
    ASSERT_NE(animation, nullptr);
    // Pausing first keeps a running animation from moving past the set time on its next tick.
    if (animation->state() == QAbstractAnimation::Running)
        animation->pause();
    animation->setCurrentTime(ms);
}

void tapOver(plat::Window* window, const QWidget* widget)
{
    // mapTo needs the window to be an ancestor of the widget; the centre of the widget's rect
    // becomes a point in window coordinates.
    const QPoint at = widget->mapTo(window, widget->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
}

void tapAlertButton(plat::Window* window, const plat::AlertCard* alert, const QString& title)
{
    for (int i = 0; i < alert->numberOfButtons(); ++i) {
        if (alert->buttonTitleAtIndex(i) == title) {
            tapOver(window, alert->buttonAt(i));
            return;
        }
    }
    ADD_FAILURE() << "no button " << title.toStdString();
}

void saveScreenshot(QWidget* widget, const QString& name)
{
    const QByteArray dir = qgetenv("WS_SCREENSHOT_DIR");
    if (dir.isEmpty() || !widget)
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    widget->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(name + QStringLiteral(".png")));
}

ScreenProfileScope::ScreenProfileScope(const plat::ScreenProfile& profile)
    : saved_(plat::ScreenProfile::current())
{
    plat::ScreenProfile::setCurrent(profile);
}

ScreenProfileScope::ScreenProfileScope(const QString& profileName)
    : ScreenProfileScope(plat::ScreenProfile::named(profileName))
{
}

ScreenProfileScope::~ScreenProfileScope()
{
    plat::ScreenProfile::setCurrent(saved_);
}

void ScreenProfileScope::set(const plat::ScreenProfile& profile)
{
    plat::ScreenProfile::setCurrent(profile);
}

plat::Window* showInWindow(plat::ViewController* root)
{
    auto* window = new plat::Window();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    return window;
}

ShownWindow::ShownWindow(const QString& profileName)
    : screen_(profileName)
    , window_(std::make_unique<plat::Window>())
{
    window_->makeKeyAndVisible();
    // A window that is never exposed is recorded rather than asserted, so the fixture decides how
    // to fail.
    exposed_ = QTest::qWaitForWindowExposed(window_.get());
}

ShownWindow::~ShownWindow()
{
    // Reset explicitly so the window is destroyed before drainMainQueue runs; left to the implicit
    // member destruction it would go only after this body.
    window_.reset();
    drainMainQueue();
    // screen_ goes last: the profile is restored once the window and its deferred deletions are gone.
}

} // namespace testenv

int main(int argc, char** argv)
{
    // The platform plugin must be chosen before QApplication is built; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir root;
    // Without a temporary folder the tests cannot be kept away from real files, so the run fails
    // with exit code 2.
    if (!root.isValid())
        return 2;
    testenv::tempRoot = &root;
    // Never the user's own files: every test of this run works in the temporary folder.
    plat::setDocumentsDirectory(testenv::documentsDirectory());
    plat::UserDefaults::setFile(testenv::defaultsFile());
    // Nothing leaves the machine: a launch's update check asks a loopback port where nobody listens
    // unless a test points it elsewhere ("UpdateManifestURL", the app's setting).
    plat::UserDefaults::standard().setObject(
        QStringLiteral("http://127.0.0.1:%1/update/manifest.json").arg(testenv::ScriptedHttpServer::closedPort()),
        QStringLiteral("UpdateManifestURL"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
