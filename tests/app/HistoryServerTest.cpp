// The upload history end to end: the demo worker signed in against the stand-in workshop server on
// 127.0.0.1 uploads a PDF for an order through the server client, then opens the history screen of
// that order and of one without uploads, with the network gone and with the server stopped.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include "LaunchedAppTest.h"
#include "Order/HistoryHeadParentView.h"
#include "Order/HistoryOrderListViewController.h"
#include "Order/HistoryParentTableViewCell.h"
#include "Order/HistoryViewModel.h"
#include "Order/OrderListViewController.h"
#include "Order/OrderListViewModel.h"
#include "platform/core/Command.h"
#include "platform/ui/Label.h"

namespace {

using namespace std::chrono_literals;

const QString kNetworkText = QStringLiteral("网络不可用，请检查网络后再试");

class HistoryServerTest : public apptest::LaunchedAppTest {
protected:
    // The history screen of the order, presented full screen from the navigation controller as
    // the capture screen presents it, once it is in place; results_ collects the results of its
    // requests from here on.
    void open(const app::OrderModel& order)
    {
        auto* history = new app::HistoryOrderListViewController();
        history->setOrdermodel(order);
        history->setModalPresentationStyle(plat::ModalPresentationStyle::FullScreen);
        results_.clear();
        QObject::connect(history->viewmodel()->refreshCommand(), &plat::Command::next, history,
                         [this](int value) { results_.push_back(value); });
        bool inPlace = false;
        history_ = history;
        ASSERT_TRUE(nav()->presentViewController(history, true, [&] { inPlace = true; }));
        ASSERT_TRUE(testenv::waitUntil([&] { return inPlace; }));
    }

    // Waits for the n-th result of the open screen and for its header to stop.
    bool result(size_t n) const
    {
        return testenv::waitUntil([&] { return results_.size() >= n && !history_->mainview()->freshHeader()->isRefreshing(); },
                                  15s);
    }

    // The worker pulls the list down; it must be draggable, placeholder or not.
    void pull() const
    {
        ASSERT_TRUE(table()->isScrollEnabled());
        apptest::pullDown(table());
    }

    void close()
    {
        tap(history_->backArea());
        EXPECT_TRUE(testenv::waitUntil([&] { return !history_ && !nav()->presentedViewController(); }));
    }

    plat::TableView* table() const { return history_->mainview()->tableview(); }
    QString placeholder() const { return apptest::placeholderText(table()); }

    // Orders of the demo worker's list without any upload, asked of the server directly.
    QList<app::OrderModel> ordersWithoutUploads(int wanted) const
    {
        QList<app::OrderModel> found;
        for (const app::OrderModel& order : nav()->findChild<app::OrderListViewModel*>()->orderModelarry()) {
            const std::optional<QJsonValue> files = ask(
                app::kWorkOrderFilesPath,
                {{QStringLiteral("workorder_id"), *order.orderid()}, {QStringLiteral("userid"), userid()}});
            if (files && files->toArray().isEmpty())
                found << order;
            if (found.size() == wanted)
                break;
        }
        return found;
    }

    static QString userid() { return app::UserDatas::sharedMemory()->userid().value_or(QString()); }

    // Uploads a small PDF for the order under the template through the app's server client; the
    // reply's "responseData".
    QJsonObject upload(const QString& orderid, const QString& templateid) const
    {
        std::optional<QJsonObject> uploaded;
        bool failed = false;
        const app::RequestParams fields{{QStringLiteral("userid"), userid()},
                                        {QStringLiteral("workorderid"), orderid},
                                        {QStringLiteral("templateid"), templateid}};
        EXPECT_TRUE(app::NetworkModel::sharedNetworkModel().NexhttpUpload(
            1, fields, {QByteArrayLiteral("%PDF-1.4\n%%EOF\n")}, app::serverBaseURL() + app::kUploadFilePath, false, false,
            [&](const std::optional<QJsonValue>&, const std::optional<QJsonObject>& data) {
                uploaded = data.value_or(QJsonObject()).value(QStringLiteral("responseData")).toObject();
            },
            [&](qint64, const std::optional<QString>&, const std::optional<QJsonObject>&) { failed = true; }));
        EXPECT_TRUE(testenv::waitUntil([&] { return uploaded || failed; }, 15s));
        EXPECT_FALSE(failed);
        return uploaded.value_or(QJsonObject());
    }

    std::vector<int> results_;
    QPointer<app::HistoryOrderListViewController> history_;
};

TEST_F(HistoryServerTest, AnUploadShowsInItsOrdersHistory)
{
    ASSERT_TRUE(signInAsDemoWorker());
    auto* orders = nav()->findChild<app::OrderListViewModel*>();
    ASSERT_NE(orders, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return !orders->orderModelarry().isEmpty(); }, 15s));
    const QList<app::OrderModel> fresh = ordersWithoutUploads(2);
    ASSERT_EQ(fresh.size(), 2);
    const app::OrderModel& target = fresh.at(0);
    const app::OrderModel& empty = fresh.at(1);

    // An upload under the first template.
    const QJsonArray templates = ask(app::kAllTemplatePath,
                                     {{QStringLiteral("pageNo"), QStringLiteral("1")},
                                      {QStringLiteral("pageSize"), QStringLiteral("500")},
                                      {QStringLiteral("userid"), userid()}})
                                     .value_or(QJsonValue())
                                     .toArray();
    ASSERT_FALSE(templates.isEmpty());
    const QJsonObject chosen = templates.first().toObject();
    const QJsonObject uploaded = upload(*target.orderid(),
                                        QString::number(chosen.value(QStringLiteral("templateid")).toInteger()));
    const QString uploadedAt = uploaded.value(QStringLiteral("upload_datetime")).toString();
    ASSERT_FALSE(uploadedAt.isEmpty());

    // The order's history lists it: template, uploader and time, under the order's header.
    ASSERT_NO_FATAL_FAILURE(open(target));
    ASSERT_TRUE(result(1));
    EXPECT_EQ(results_, std::vector<int>{0});
    ASSERT_EQ(table()->numberOfRows(), 1);
    auto* cell = qobject_cast<app::HistoryParentTableViewCell*>(table()->cellForRow(0));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->ordertypelab()->text(), chosen.value(QStringLiteral("templatename")).toString());
    EXPECT_EQ(cell->upuserlab()->text(), QStringLiteral("上传人:") + testenv::kDemoRealname);
    EXPECT_EQ(cell->addtimelab()->text(), QStringLiteral("时间:") + uploadedAt);
    EXPECT_EQ(history_->mainview()->myhead()->carlab()->text(), QStringLiteral("车牌号:") + *target.car_number());
    EXPECT_EQ(placeholder(), QString());
    testenv::saveScreenshot(window_.get(), QStringLiteral("history-server-rows"));
    close();

    // An order without uploads.
    ASSERT_NO_FATAL_FAILURE(open(empty));
    ASSERT_TRUE(result(1));
    EXPECT_EQ(table()->numberOfRows(), 0);
    EXPECT_EQ(placeholder(), QStringLiteral("暂无数据"));
    close();

    // No network when the screen opens: the request is withheld, the header stops and the
    // placeholder says so; with the network back, a pull lists the upload.
    reachability_->push(plat::Reachability::NotReachable);
    ASSERT_TRUE(testenv::waitUntil([] { return app::NetworkModel::sharedNetworkModel().networkStats() == 0; }));
    ASSERT_NO_FATAL_FAILURE(open(target));
    ASSERT_TRUE(result(1));
    EXPECT_EQ(results_, std::vector<int>{2});
    EXPECT_EQ(placeholder(), kNetworkText);
    reachability_->push(plat::Reachability::ReachableViaWiFi);
    ASSERT_TRUE(testenv::waitUntil([] { return app::NetworkModel::sharedNetworkModel().networkStats() != 0; }));
    pull();
    ASSERT_TRUE(result(2));
    EXPECT_EQ(table()->numberOfRows(), 1);
    EXPECT_EQ(placeholder(), QString());
    close();

    // A stopped server: the request fails and the placeholder asks to check the network; the next
    // pull after the server is back lists the upload.
    ASSERT_TRUE(server_->stop());
    ASSERT_NO_FATAL_FAILURE(open(target));
    ASSERT_TRUE(result(1));
    EXPECT_EQ(results_, std::vector<int>{2});
    EXPECT_EQ(table()->numberOfRows(), 0);
    EXPECT_EQ(placeholder(), kNetworkText);
    testenv::saveScreenshot(window_.get(), QStringLiteral("history-server-network"));
    ASSERT_TRUE(restartServer()) << server_->failure().toStdString();
    pull();
    ASSERT_TRUE(result(2));
    ASSERT_EQ(table()->numberOfRows(), 1);
    EXPECT_EQ(qobject_cast<app::HistoryParentTableViewCell*>(table()->cellForRow(0))->addtimelab()->text(),
              QStringLiteral("时间:") + uploadedAt);

    // Stopped again while rows show: the failed pull keeps them.
    ASSERT_TRUE(server_->stop());
    pull();
    ASSERT_TRUE(result(3));
    EXPECT_EQ(results_.back(), 2);
    EXPECT_EQ(table()->numberOfRows(), 1);
    close();
}

} // namespace
