/*
 * A test owns one OrderListScreen. Constructing it resets the shared account and fills in a fixed
 * user. It builds the list controller with its view model wired to the shared script, wraps it in
 * a navigation controller and shows it. Destruction undoes the account and network state. Tests
 * drive the script through waitForRequests and loadFirstPage, and read the screen through view,
 * table and vm.
 */
#pragma once

// The order-list screen in the app's navigation controller, shown in a window on a screen profile,
// its view model talking to a scripted client.

#include <gtest/gtest.h>

#include <memory>

#include <QFile>
#include <QTest>

#include "Account/UserDatas.h"
#include "Base/VdNavigationController.h"
#include "Network/NetworkModel.h"
#include "Order/OrderListView.h"
#include "Order/OrderListViewController.h"
#include "Order/OrderListViewModel.h"
#include "Other/Category/NexRuntimeFont.h"
#include "ScriptedOrderListClient.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "support/TestEnvironment.h"

namespace apptest {

class OrderListScreen {
public:
    explicit OrderListScreen(const QString& profile)
        : screen_(profile)
    {
        app::NexRuntimeFont::load();
        // Removing the archive before unloading the shared account makes sharedMemory start from
        // an empty record rather than one left by an earlier test.
        QFile::remove(app::UserDatas::archivePath());
        app::UserDatas::unloadShared();
        auto account = app::UserDatas::sharedMemory();
        account->setUserid(QStringLiteral("42"));
        account->setUsername(QStringLiteral("8001"));
        account->setRealname(QStringLiteral("张伟"));
        app::NetworkModel::sharedNetworkModel().setNetworkStats(app::NetworkModel::NotDetermined);
        list = new app::OrderListViewController();
        // The client goes in before the navigation controller is built and shown, so any request
        // the screen sends on appearing reaches the script.
        list->viewmodel()->setClient(std::make_unique<ScriptedOrderListClient>(script));
        nav = new app::VdNavigationController(list);
        window.reset(testenv::showInWindow(nav));
        exposed = QTest::qWaitForWindowExposed(window.get());
    }
    ~OrderListScreen()
    {
        window.reset();
        testenv::drainMainQueue();
        app::NetworkModel::sharedNetworkModel().setNetworkStats(app::NetworkModel::NotDetermined);
        QFile::remove(app::UserDatas::archivePath());
        app::UserDatas::unloadShared();
    }

    app::OrderListView* view() const { return list->mainview(); }
    plat::TableView* table() const { return list->mainview()->tableview(); }
    app::OrderListViewModel* vm() const { return list->viewmodel(); }

    // Waits for the n-th request (counting from 1) to go out.
    bool waitForRequests(size_t n) const
    {
        // Counts the requests the script has recorded, so n = 1 is met as soon as the first one
        // goes out; returns false if waitUntil gives up.
        return testenv::waitUntil([&] { return script->requests.size() >= n; });
    }
    // Answers the first refresh with n rows and waits until the table shows them.
    bool loadFirstPage(int n, const QString& prefix = QStringLiteral("粤B·1000"))
    {
        if (!waitForRequests(1))
            return false;
        script->succeed(0, OrderListScript::rows(prefix, n));
        // Checked right after succeed with no wait, so this depends on the reply reaching the
        // table inside succeed.
        return table()->numberOfRows() == n;
    }

    // Declared first, so the screen profile is in effect before the window is built and ends only
    // after every other member is gone.
    testenv::ScreenProfileScope screen_;
    std::shared_ptr<OrderListScript> script = std::make_shared<OrderListScript>();
    app::OrderListViewController* list = nullptr;
    app::VdNavigationController* nav = nullptr;
    std::unique_ptr<plat::Window> window;
    bool exposed = false;
};

} // namespace apptest
