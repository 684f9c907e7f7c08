// The order list's view model against a scripted client: the requests it sends and what each
// reply, failure or withheld request does to the rows, the page number and the commands.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include <QFile>
#include <QPointer>

#include "Account/UserDatas.h"
#include "Order/OrderListViewModel.h"
#include "ScriptedOrderListClient.h"
#include "platform/core/Command.h"

namespace {

using app::OrderListViewModel;
using apptest::OrderListScript;

// Each SetUp builds a fresh view model with user id 42 and a client sharing script_. It records
// every value either command emits into values_, marked by which command sent it.
class OrderListViewModelTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // Removing the archive and unloading the shared account gives each run a fresh account,
        // which also undoes a case that cleared the user id.
        QFile::remove(app::UserDatas::archivePath());
        app::UserDatas::unloadShared();
        app::UserDatas::sharedMemory()->setUserid(QStringLiteral("42"));
        vm_.reset(app::ZbViewModel::make<OrderListViewModel>());
        vm_->setClient(std::make_unique<apptest::ScriptedOrderListClient>(script_));
        for (plat::Command* c : {vm_->refreshCommand(), vm_->loadMoreCommand()}) {
            // subscriber_ is the context object, so the connection ends with the fixture. c is
            // compared with the current refreshCommand to mark refresh values true.
            QObject::connect(c, &plat::Command::next, &subscriber_,
                             [this, c](int v) { values_.push_back({c == vm_->refreshCommand(), v}); });
        }
    }
    void TearDown() override
    {
        vm_.reset();
        app::UserDatas::unloadShared();
    }

    void refresh() { vm_->refreshCommand()->execute(); }
    void loadMore() { vm_->loadMoreCommand()->execute(); }
    QStringList plates() const
    {
        QStringList out;
        // Plates go through displayText, so a missing plate shows as (null).
        for (const app::OrderModel& o : vm_->orderModelarry())
            out << app::displayText(o.car_number());
        return out;
    }
    // (from the refresh command, value)
    std::vector<std::pair<bool, int>> values_;
    std::shared_ptr<OrderListScript> script_ = std::make_shared<OrderListScript>();
    std::unique_ptr<OrderListViewModel> vm_;
    QObject subscriber_;
};

TEST_F(OrderListViewModelTest, RequestShapes)
{
    struct Case {
        const char* name;
        std::function<void(OrderListViewModel&)> prepare;
        QList<std::pair<QString, QString>> expected; // in order; absent keys are not sent
    };
    // The full parameter list for a refresh of the given page with no filters and my orders
    // ticked.
    const auto withUserid = [](QString page) {
        return QList<std::pair<QString, QString>>{{"pageNo", page}, {"pageSize", "20"}, {"car_number", ""},
                                                  {"status", ""}, {"ltandeqstatus", "6"}, {"userid", "42"}};
    };
    const Case cases[] = {
        {"the first refresh with the start values", [](OrderListViewModel&) {}, withUserid("1")},
        {"my orders unticked: no userid key",
         [](OrderListViewModel& vm) { vm.setMychecked(false); },
         {{"pageNo", "1"}, {"pageSize", "20"}, {"car_number", ""}, {"status", ""}, {"ltandeqstatus", "6"}}},
        {"no userid in the account: no userid key",
         [](OrderListViewModel&) { app::UserDatas::sharedMemory()->setUserid(std::nullopt); },
         {{"pageNo", "1"}, {"pageSize", "20"}, {"car_number", ""}, {"status", ""}, {"ltandeqstatus", "6"}}},
        {"plate and status filters",
         [](OrderListViewModel& vm) {
             vm.setCarnumstr(QStringLiteral("粤B 1"));
             vm.setStatus(QStringLiteral("5"));
         },
         {{"pageNo", "1"}, {"pageSize", "20"}, {"car_number", "粤B 1"}, {"status", "5"}, {"ltandeqstatus", "6"}, {"userid", "42"}}},
    };
    // Each case calls SetUp and TearDown itself on top of the fixture's own, so every case starts
    // with a new view model, account and script.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.prepare(*vm_);
        refresh();
        ASSERT_EQ(script_->requests.size(), 1u);
        QList<std::pair<QString, QString>> sent;
        // Values are compared as strings in the order sent, so both key order and key presence are
        // checked.
        for (const auto& [key, value] : script_->last().params)
            sent.append({key, value.toString()});
        EXPECT_EQ(sent, c.expected);
        TearDown();
        // A fresh script keeps requests from earlier cases out of the size check; the next SetUp
        // hands it to the new client.
        script_ = std::make_shared<OrderListScript>();
    }
}

TEST_F(OrderListViewModelTest, RepliesFailuresAndInterleavings)
{
    using Script = OrderListScript;
    struct Case {
        const char* name;
        std::function<void(OrderListViewModelTest&, Script&)> run;
        QStringList plates;
        qint64 pageNo;
        std::vector<std::pair<bool, int>> values;
        std::vector<qint64> pagesAsked;
    };
    const auto page1 = [](OrderListViewModelTest& t, Script& s) {
        t.refresh();
        s.succeed(0, Script::rows("A", 2));
    };
    // In values, cases expect 0 after a success and 2 after a failure or withheld request.
    // pagesAsked lists the pageNo field of each request the script recorded.
    const Case cases[] = {
        {"a refresh takes in page 1", page1, {"A1", "A2"}, 1, {{true, 0}}, {1}},
        {"a load-more appends the next page",
         [&](auto& t, auto& s) {
             page1(t, s);
             t.loadMore();
             s.succeed(1, Script::rows("B", 1));
         },
         {"A1", "A2", "B1"}, 2, {{true, 0}, {false, 0}}, {1, 2}},
        {"a refresh answered with no rows empties the list",
         [&](auto& t, auto& s) {
             page1(t, s);
             t.refresh();
             // An empty results array still counts as success and replaces the rows.
             s.succeed(1, QJsonArray());
         },
         {}, 1, {{true, 0}, {true, 0}}, {1, 1}},
        {"a failed refresh keeps the rows",
         [&](auto& t, auto& s) {
             page1(t, s);
             t.refresh();
             s.fail(1);
         },
         {"A1", "A2"}, 1, {{true, 0}, {true, 2}}, {1, 1}},
        {"a non-zero errorCode fails even with rows",
         [&](auto& t, auto& s) {
             t.refresh();
             // A non-zero errorCode makes the reply a failure, so its rows are not taken in.
             s.answer(0, QJsonObject{{"errorCode", 1004},
                                     {"responseData", QJsonObject{{"results", Script::rows("X", 1)}}}});
         },
         {}, 1, {{true, 2}}, {1}},
        {"replies without rows, and elements that are not objects, add nothing",
         [&](auto& t, auto& s) {
             page1(t, s);
             t.loadMore();
             // A top-level array has no results, and the second reply's elements are not objects,
             // so neither adds rows. Each still moves pageNo on, ending at 3.
             s.answer(1, QJsonArray{1, 2});
             t.loadMore();
             s.answer(2, QJsonObject{{"responseData", QJsonObject{{"results", QJsonArray{7, "x", QJsonValue()}}}}});
         },
         {"A1", "A2"}, 3, {{true, 0}, {false, 0}, {false, 0}}, {1, 2, 3}},
        {"a refresh withheld by the connectivity gate ends as a failure and the next one goes out",
         [&](auto& t, auto& s) {
             // A withheld request is never recorded, so the next one is request 0 and pagesAsked
             // has one entry.
             s.withhold = true;
             t.refresh();
             s.withhold = false;
             t.refresh();
             s.succeed(0, Script::rows("A", 1));
         },
         {"A1"}, 1, {{true, 2}, {true, 0}}, {1}},
        {"a failed load-more asks for the same page again",
         [&](auto& t, auto& s) {
             page1(t, s);
             t.loadMore();
             // After the failure, the next load-more asks for page 2 again, and pageNo reaches 2
             // only on the later success.
             s.fail(1);
             t.loadMore();
             s.succeed(2, Script::rows("B", 1));
         },
         {"A1", "A2", "B1"}, 2, {{true, 0}, {false, 2}, {false, 0}}, {1, 2, 2}},
        {"a withheld load-more asks for the same page again",
         [&](auto& t, auto& s) {
             page1(t, s);
             s.withhold = true;
             t.loadMore();
             s.withhold = false;
             t.loadMore();
             s.succeed(1, Script::rows("B", 1));
         },
         {"A1", "A2", "B1"}, 2, {{true, 0}, {false, 2}, {false, 0}}, {1, 2}},
        {"a load-more from before the latest refresh adds no rows but still ends",
         [&](auto& t, auto& s) {
             page1(t, s);
             // The refresh (request 2) is answered before the older load-more (request 1). The
             // stale rows are dropped, so the list is N1 with pageNo 1, yet the load-more still
             // emits 0 and stops.
             t.loadMore();  // request 1, page 2
             t.refresh();   // request 2, page 1
             s.succeed(2, Script::rows("N", 1));
             s.succeed(1, Script::rows("OLD", 3));
         },
         {"N1"}, 1, {{true, 0}, {true, 0}, {false, 0}}, {1, 2, 1}},
        {"a stale load-more that fails leaves the new page number alone",
         [&](auto& t, auto& s) {
             page1(t, s);
             t.loadMore();
             t.refresh();
             s.succeed(2, Script::rows("N", 1));
             // The stale failure emits 2 but leaves pageNo at the refresh's 1.
             s.fail(1);
         },
         {"N1"}, 1, {{true, 0}, {true, 0}, {false, 2}}, {1, 2, 1}},
        {"a start while the same command runs sends nothing",
         [&](auto& t, auto& s) {
             t.refresh();
             // The second refresh comes while the first runs, so only one request exists and one
             // value is emitted.
             t.refresh();
             s.succeed(0, Script::rows("A", 1));
         },
         {"A1"}, 1, {{true, 0}}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // script_ is replaced before SetUp so the new client shares it; values_ is cleared here
        // because SetUp does not clear it.
        script_ = std::make_shared<OrderListScript>();
        values_.clear();
        SetUp();
        c.run(*this, *script_);
        EXPECT_EQ(plates(), c.plates);
        EXPECT_EQ(vm_->pageNo(), c.pageNo);
        EXPECT_EQ(values_, c.values);
        std::vector<qint64> asked;
        for (const auto& r : script_->requests)
            asked.push_back(r.field(QStringLiteral("pageNo")).toLongLong());
        EXPECT_EQ(asked, c.pagesAsked);
        // Every case must end with both commands idle, however its last request ended.
        EXPECT_FALSE(vm_->refreshCommand()->isExecuting());
        EXPECT_FALSE(vm_->loadMoreCommand()->isExecuting());
        TearDown();
    }
}

TEST_F(OrderListViewModelTest, AReplyAfterTheViewModelIsGoneDoesNothing)
{
    refresh();
    // The script still holds the reply path after the view model is destroyed; answering it must
    // not reach values_.
    vm_.reset();
    script_->succeed(0, OrderListScript::rows("A", 1));
    EXPECT_TRUE(values_.empty());
}

TEST_F(OrderListViewModelTest, TheSelectionReachesSubscribersWhileTheyLive)
{
    // A number id 5 is read as the text "5".
    const app::OrderModel order = *app::OrderModel::fromJson(QJsonObject{{"id", 5}});
    std::vector<app::OrderModel> seen;
    {
        // screen is the connection's context, so when it goes out of scope the connection is
        // dropped and the second selectOrder reaches no one.
        QObject screen;
        QObject::connect(vm_.get(), &OrderListViewModel::cellselectSubject, &screen,
                         [&](const app::OrderModel& o) { seen.push_back(o); });
        vm_->selectOrder(order);
    }
    vm_->selectOrder(order);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].orderid(), QStringLiteral("5"));
}

} // namespace
