#pragma once

// The upload-history screen presented full screen over a plain root screen in a window on a screen
// profile, its view model talking to a scripted client.

#include <memory>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include "Account/UserDatas.h"
#include "Network/NetworkModel.h"
#include "Order/HistoryOrderListViewController.h"
#include "Order/HistoryOrderListview.h"
#include "Order/HistoryViewModel.h"
#include "Other/Category/NexRuntimeFont.h"
#include "ScriptedFormClient.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "support/TestEnvironment.h"

namespace apptest {

class HistoryScreen {
public:
    explicit HistoryScreen(const plat::ScreenProfile& profile)
        : screen_(profile)
    {
        app::NexRuntimeFont::load();
        QFile::remove(app::UserDatas::archivePath());
        app::UserDatas::unloadShared();
        app::UserDatas::sharedMemory()->setUserid(QStringLiteral("42"));
        app::NetworkModel::sharedNetworkModel().setNetworkStats(app::NetworkModel::NotDetermined);
        root = new plat::ViewController();
        window.reset(testenv::showInWindow(root));
        exposed = QTest::qWaitForWindowExposed(window.get());
        history = new app::HistoryOrderListViewController();
        history->setOrdermodel(order());
        history->viewmodel()->setClient(std::make_unique<ScriptedFormClient>(script));
        presented = root->presentViewController(history, false);
    }
    explicit HistoryScreen(const QString& profileName = QStringLiteral("iphone"))
        : HistoryScreen(plat::ScreenProfile::named(profileName))
    {
    }
    ~HistoryScreen()
    {
        window.reset();
        testenv::drainMainQueue();
        app::NetworkModel::sharedNetworkModel().setNetworkStats(app::NetworkModel::NotDetermined);
        QFile::remove(app::UserDatas::archivePath());
        app::UserDatas::unloadShared();
    }

    // The order the screen is opened for.
    static app::OrderModel order()
    {
        return *app::OrderModel::fromJson(QJsonObject{{"id", 17},
                                                      {"car_number", "粤B·12345"},
                                                      {"workordernum", "WX20240601017"},
                                                      {"fmtcar_jcdatetime", "2024-06-01 08:30"},
                                                      {"realname", "陈静"}});
    }
    // n uploads: templates "单据1".."单据n", uploader 张伟, times 09:01:00 on.
    static QJsonArray uploads(int n)
    {
        QJsonArray out;
        for (int i = 1; i <= n; ++i)
            out.append(
                QJsonObject{{"templatename", QStringLiteral("单据%1").arg(i)},
                            {"realname", "张伟"},
                            {"upload_datetime", QStringLiteral("2024-06-01 09:%1:00").arg(i % 60, 2, 10, QLatin1Char('0'))}});
        return out;
    }

    app::HistoryOrderListview* view() const { return history->mainview(); }
    plat::TableView* table() const { return history->mainview()->tableview(); }

    // Waits for the n-th request (counting from 1) to go out.
    bool waitForRequests(size_t n) const
    {
        return testenv::waitUntil([&] { return script->requests.size() >= n; });
    }
    // Answers request `index` with a successful reply listing these uploads.
    void succeed(size_t index, const QJsonArray& rows) const
    {
        script->answer(index, QJsonObject{{"errorCode", 0}, {"responseData", rows}});
    }
    // Answers the first request with n uploads; true once the table shows them.
    bool loadFirst(int n) const
    {
        if (!waitForRequests(1))
            return false;
        succeed(0, uploads(n));
        return table()->numberOfRows() == n;
    }

    testenv::ScreenProfileScope screen_;
    std::shared_ptr<FormScript> script = std::make_shared<FormScript>();
    plat::ViewController* root = nullptr;
    app::HistoryOrderListViewController* history = nullptr;
    std::unique_ptr<plat::Window> window;
    bool exposed = false;
    bool presented = false;
};

} // namespace apptest
