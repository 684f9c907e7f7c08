// The upload history's view model against a scripted client: the form it sends, and what each
// reply, failure or withheld request does to the rows and to the command's result.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include "Account/UserDatas.h"
#include "Order/HistoryViewModel.h"
#include "ScriptedFormClient.h"
#include "platform/core/Command.h"

namespace {

using app::HistoryViewModel;
using apptest::FormScript;

// Builds one upload record with every key a history row reads; id, templateid, userid, username
// and filesize are fixed, so the records built from it differ only in template name, uploader and
// time.
QJsonObject upload(const QString& templatename, const QString& realname, const QString& time)
{
    return QJsonObject{{"id", 9},
                       {"templateid", 3},
                       {"templatename", templatename},
                       {"userid", 42},
                       {"realname", realname},
                       {"username", "8001"},
                       {"upload_datetime", time},
                       {"filesize", 1024}};
}

// Wraps the data in the reply envelope with errorCode 0, the shape the view model takes as
// success; the failure cases build their own objects instead of calling this.
QJsonObject reply(const QJsonValue& responseData)
{
    return QJsonObject{{"errorCode", 0}, {"errorMsg", ""}, {"responseData", responseData}};
}

// The table-driven tests call SetUp and TearDown by hand for each case, so both must leave nothing
// behind that the next case could see.
class HistoryViewModelTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // Removing the saved account and unloading the shared one before setting userid "42" makes
        // each case start from the same account, not one changed by an earlier case.
        QFile::remove(app::UserDatas::archivePath());
        app::UserDatas::unloadShared();
        app::UserDatas::sharedMemory()->setUserid(QStringLiteral("42"));
        // A new script on each SetUp restarts request numbering, so every case answers or fails
        // its first request as index 0.
        script_ = std::make_shared<FormScript>();
        values_.clear();
        vm_.reset(app::ZbViewModel::make<HistoryViewModel>());
        vm_->setOrdermodel(*app::OrderModel::fromJson(QJsonObject{{"id", 17},
                                                                  {"car_number", "粤B·12345"},
                                                                  {"workordernum", "WX001"},
                                                                  {"fmtcar_jcdatetime", "2024-06-01 08:00"},
                                                                  {"realname", "陈静"}}));
        // Every request the view model sends lands in script_->requests and stays unanswered until
        // a case calls answer or fail, which lets each case decide the order of events.
        vm_->setClient(std::make_unique<apptest::ScriptedFormClient>(script_));
        // subscriber_ is the context object, so the connection ends with the fixture and the
        // lambda capturing this cannot outlive it.
        QObject::connect(vm_->refreshCommand(), &plat::Command::next, &subscriber_, [this](int v) { values_.push_back(v); });
    }
    void TearDown() override
    {
        // The view model goes first, while the account it may read is still loaded.
        vm_.reset();
        app::UserDatas::unloadShared();
    }

    // Only starts the request; rows and emitted values change when the script answers or fails it.
    void refresh() { vm_->refreshCommand()->execute(); }
    // Each row as "template|uploader|time", a missing value as "-".
    QStringList rows() const
    {
        // A missing optional shows as "-", so a row "12|-|-" means templatename 12 turned to text
        // with no uploader and no time.
        QStringList out;
        for (const app::HistoryModel& h : vm_->historyModelarry())
            out << QStringList{h.templatename().value_or("-"), h.realname().value_or("-"), h.upload_datetime().value_or("-")}
                       .join('|');
        return out;
    }

    std::shared_ptr<FormScript> script_;
    std::unique_ptr<HistoryViewModel> vm_;
    std::vector<int> values_;
    QObject subscriber_;
};

// Each prepare step changes the account or the order before the single refresh, and the fields are
// compared as an ordered list of pairs.
TEST_F(HistoryViewModelTest, TheFormCarriesExactlyTheUserAndTheOrder)
{
    struct Case {
        const char* name;
        std::function<void(HistoryViewModel&)> prepare;
        QList<std::pair<QString, QString>> expected;
    };
    const Case cases[] = {
        {"the signed-in user and the order's id", [](HistoryViewModel&) {}, {{"userid", "42"}, {"workorder_id", "17"}}},
        {"no userid in the account: an empty text",
         [](HistoryViewModel&) { app::UserDatas::sharedMemory()->setUserid(std::nullopt); },
         {{"userid", ""}, {"workorder_id", "17"}}},
        {"an order without id: an empty text",
         [](HistoryViewModel& vm) {
             vm.setOrdermodel(*app::OrderModel::fromJson(QJsonObject{{"car_number", "A"}}));
         },
         {{"userid", "42"}, {"workorder_id", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rerunning SetUp gives each case its own account, view model and script; TearDown at the
        // end keeps the next SetUp from meeting a live view model.
        SetUp();
        c.prepare(*vm_);
        refresh();
        ASSERT_EQ(script_->requests.size(), 1u);
        EXPECT_EQ(script_->last().fields(), c.expected);
        TearDown();
    }
}

TEST_F(HistoryViewModelTest, RepliesFailuresAndWithheldRequests)
{
    const QJsonObject a = upload("维修委托书", "张伟", "2024-06-01 09:00:00");
    const QJsonObject b = upload("结算单", "李娜", "2024-06-01 10:00:00");
    const QJsonObject c = upload("派工单", "王强", "2024-06-01 11:00:00");
    const QString A = "维修委托书|张伟|2024-06-01 09:00:00";
    const QString B = "结算单|李娜|2024-06-01 10:00:00";
    const QString C = "派工单|王强|2024-06-01 11:00:00";
    // Three rows from a first refresh.
    const auto three = [&](HistoryViewModelTest& t, FormScript& s) {
        t.refresh();
        s.answer(0, reply(QJsonArray{a, b, c}));
    };
    struct Case {
        const char* name;
        std::function<void(HistoryViewModelTest&, FormScript&)> run;
        QStringList rows;
        std::vector<int> values;
        size_t requests;
    };
    const Case cases[] = {
        {"two uploads become two rows in reply order",
         [&](auto& t, auto& s) {
             t.refresh();
             // Rows B then A come back as B, A: the list keeps reply order and is not sorted by
             // time.
             s.answer(0, reply(QJsonArray{b, a}));
         },
         {B, A},
         {0},
         1},
        {"a later success replaces the rows",
         [&](auto& t, auto& s) {
             three(t, s);
             t.refresh();
             s.answer(1, reply(QJsonArray{b}));
         },
         {B},
         {0, 0},
         2},
        {"a transport failure keeps the rows",
         [&](auto& t, auto& s) {
             three(t, s);
             t.refresh();
             s.fail(1);
         },
         {A, B, C},
         {0, 2},
         2},
        {"a non-zero errorCode fails even with rows",
         [&](auto& t, auto& s) {
             three(t, s);
             t.refresh();
             // A non-zero errorCode counts as failure, value 2, and the responseData rows are
             // ignored, so the earlier three rows stay.
             s.answer(1, QJsonObject{{"errorCode", 1005}, {"errorMsg", "工单不存在"}, {"responseData", QJsonArray{b}}});
         },
         {A, B, C},
         {0, 2},
         2},
        {"a reply that is not an object empties the list",
         [&](auto& t, auto& s) {
             three(t, s);
             t.refresh();
             // A reply that is an array rather than an object still emits 0 but clears the rows,
             // unlike a failure.
             s.answer(1, QJsonArray{a});
         },
         {},
         {0, 0},
         2},
        {"responseData missing, null, empty or not an array lists nothing",
         [&](auto& t, auto& s) {
             three(t, s);
             // Undefined stands for leaving responseData out; requests 1 to 4 each get one form,
             // making five requests and five values of 0 with the first.
             const QJsonValue datas[] = {QJsonValue(QJsonValue::Undefined), QJsonValue(), QJsonArray(), QJsonObject{{"0", a}}};
             for (size_t i = 0; i < std::size(datas); ++i) {
                 t.refresh();
                 QJsonObject r{{"errorCode", 0}};
                 if (!datas[i].isUndefined())
                     r.insert("responseData", datas[i]);
                 s.answer(i + 1, r);
             }
         },
         {},
         {0, 0, 0, 0, 0},
         5},
        {"elements that are not objects give no row; missing keys stay missing",
         [&](auto& t, auto& s) {
             t.refresh();
             s.answer(0,
                      reply(QJsonArray{7, "x", QJsonValue(), a, QJsonObject{{"templatename", "结算单"}, {"upload_datetime", "t"}},
                                       QJsonObject{{"templatename", 12}, {"realname", QJsonValue()}}}));
         },
         {A, "结算单|-|t", "12|-|-"},
         {0},
         1},
        {"a withheld request ends as a failure at once and keeps the rows; the next one goes out",
         [&](auto& t, auto& s) {
             three(t, s);
             // With withhold set the request never reaches the script: the command ends at once
             // with value 2 and is not counted, so the second refresh is only the second recorded
             // request.
             s.withhold = true;
             t.refresh();
             EXPECT_FALSE(t.vm_->refreshCommand()->isExecuting());
             s.withhold = false;
             t.refresh();
         },
         {A, B, C},
         {0, 2},
         2},
        {"a start while a request runs sends nothing",
         [&](auto& t, auto& s) {
             t.refresh();
             // execute returns false while request 0 is unanswered, and no second form is sent.
             EXPECT_FALSE(t.vm_->refreshCommand()->execute());
             s.answer(0, reply(QJsonArray{a}));
         },
         {A},
         {0},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.run(*this, *script_);
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(values_, c.values);
        EXPECT_EQ(script_->requests.size(), c.requests);
        TearDown();
    }
}

TEST_F(HistoryViewModelTest, AReplyAfterTheViewModelIsGoneDoesNothing)
{
    refresh();
    // The view model is destroyed while request 0 is still unanswered in the script.
    vm_.reset();
    script_->answer(0, reply(QJsonArray{upload("结算单", "李娜", "t")}));
    EXPECT_TRUE(values_.empty());
}

} // namespace
