// The template chooser: its card on both profiles, the request it sends, the rows it takes in,
// choosing and confirming, and how it ends its refreshing when the list does not come.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTest>

#include "Account/UserDatas.h"
#include "Capture/ChoosePDFType.h"
#include "Network/NetworkModel.h"
#include "Network/ServerBaseURL.h"
#include "Other/Category/NexRuntimeFont.h"
#include "platform/net/HttpSession.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "support/ScriptedHttpServer.h"
#include "support/TestEnvironment.h"

namespace {

using app::ChoosePDFType;
using namespace std::chrono_literals;

// Frames are produced by scaling, so each edge is compared within 1e-3.
void expectRect(const QRectF& actual, const QRectF& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-3) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-3) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-3) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-3) << what;
}

// Wraps data in a success reply: `errorCode` 0, an empty `errorMsg`, then `responseData`, as
// compact JSON.
QByteArray envelope(const QJsonValue& responseData)
{
    QJsonObject reply{{QStringLiteral("errorCode"), 0}, {QStringLiteral("errorMsg"), QString()}};
    reply.insert(QStringLiteral("responseData"), responseData);
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

QJsonObject row(const QJsonValue& id, const QString& name)
{
    return {{QStringLiteral("templateid"), id}, {QStringLiteral("templatename"), name}};
}

// A chooser made as the capture screen makes it, over a screen in a key window, talking to a
// scripted server on 127.0.0.1.
class ChooserFixture {
public:
    // A `nullopt` user id leaves the account without one; the default is "7".
    explicit ChooserFixture(const QString& profile = QStringLiteral("iphone"),
                            std::optional<QString> userid = QStringLiteral("7"))
        : screen_(profile)
    {
        app::NexRuntimeFont::load();
        // Dismissing any overlay left by another test keeps the later `isShowing` checks
        // meaningful.
        plat::ProgressOverlay::dismiss();
        QFile::remove(app::UserDatas::archivePath());
        app::UserDatas::unloadShared();
        app::UserDatas::sharedMemory()->setUserid(userid);
        EXPECT_TRUE(server.listen());
        app::setServerBaseURL(server.baseUrl());
        app::NetworkModel::sharedNetworkModel().setNetworkStats(app::NetworkModel::NotDetermined);
        app::NetworkModel::sharedNetworkModel().setHttpsession(app::NetworkModel::makeHttpSession());
        // Warnings are presented on `root`, which is where `warning()` looks for them.
        root = new plat::ViewController();
        window.reset(testenv::showInWindow(root));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The chooser is made but not shown, so a test can queue the reply before `show` sends the
        // request.
        chooser = app::ZbView::make<ChoosePDFType>();
        chooser->setShureupblock(&owner, [this](const QJsonValue& id) { chosen.append(id); });
    }
    ~ChooserFixture()
    {
        delete chooser.data();
        window.reset();
        testenv::drainMainQueue();
        app::NetworkModel::sharedNetworkModel().setHttpsession(nullptr);
        app::NetworkModel::sharedNetworkModel().setNetworkStats(app::NetworkModel::NotDetermined);
        app::setServerBaseURL(QString());
        QFile::remove(app::UserDatas::archivePath());
        app::UserDatas::unloadShared();
    }

    template <typename T = plat::View>
    T* part(const char* name) const
    {
        return chooser->findChild<T*>(QString::fromLatin1(name));
    }
    void tap(const char* button) const
    {
        auto* b = part<plat::Button>(button);
        ASSERT_NE(b, nullptr) << button;
        // The click goes through mouse handling at the button's centre rather than calling its
        // action.
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }
    // Opens the chooser with the reply queued for its request and waits until it was taken in.
    bool openWith(const testenv::ScriptedReply& reply)
    {
        // The reply is queued before `show`, because `show` sends the request.
        server.enqueue(reply);
        chooser->show();
        return settled();
    }
    bool settled() const
    {
        return testenv::waitUntil(
            [&] { return !chooser->freshHeader()->isRefreshing() && !chooser->freshHeader()->isStartPending(); }, 10s);
    }
    // The name shown on each row and whether it carries the mark.
    QStringList shownRows() const
    {
        QStringList rows;
        for (int i = 0; i < chooser->table()->numberOfRows(); ++i) {
            plat::TableViewCell* cell = chooser->table()->cellForRow(i);
            // A row with no cell is listed as "?".
            if (!cell) {
                rows << QStringLiteral("?");
                continue;
            }
            // A reused row shows only what its present row puts in.
            const QList<plat::Label*> names = cell->contentView()->findChildren<plat::Label*>(QString(),
                                                                                              Qt::FindDirectChildrenOnly);
            const bool marked = cell->contentView()->findChild<plat::ImageView*>(QString(), Qt::FindDirectChildrenOnly) !=
                nullptr;
            rows << (names.size() == 1 ? names.first()->text() : QStringLiteral("%1 labels").arg(names.size())) +
                    (marked ? QStringLiteral("*") : QString());
        }
        return rows;
    }
    // The warning presented over the screen, if any.
    QString warning() const
    {
        auto* alert = qobject_cast<plat::AlertController*>(root->presentedViewController());
        return alert ? alert->message() : QString();
    }
    // Gone means the `QPointer` has cleared and no chooser is left anywhere in the window.
    bool gone() const { return !chooser && !window->findChild<ChoosePDFType*>(); }

    testenv::ScreenProfileScope screen_;
    testenv::ScriptedHttpServer server;
    QObject owner;
    plat::ViewController* root = nullptr;
    std::unique_ptr<plat::Window> window;
    QPointer<ChoosePDFType> chooser;
    QList<QJsonValue> chosen;
};

struct LayoutCase {
    const char* profile;
    QRectF card;
    qreal titleHeight, buttonRowHeight, rowHeight;
};

TEST(ChoosePDFType, CardLayoutOnPhoneAndTablet)
{
    // Worked example on iphone: x = (375 − 290) / 2 = 42.5 and y = (667 − 330) / 2 = 168.5. On
    // ipad: (768 − 400) / 2 = 184 and (1024 − 480) / 2 = 272, with fixed heights. On plus, each
    // height scales by 736/667, so the title is about 44.14.
    const std::vector<LayoutCase> cases = {
        // 290/375 × 330/667 of a 375 × 667 screen; 400/768 × 480/1024 of 768 × 1024.
        {"iphone", QRectF(42.5, 168.5, 290, 330), 40, 45, 50},
        {"ipad", QRectF(184, 272, 400, 480), 40, 50, 55},
        // 414 × 736.
        {"iphone-plus",
         QRectF((414 - 414 * 290 / 375.0) / 2, (736 - 736 * 330 / 667.0) / 2, 414 * 290 / 375.0, 736 * 330 / 667.0),
         736 * 40 / 667.0, 736 * 45 / 667.0, 736 * 50 / 667.0},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.profile);
        ChooserFixture f{QString::fromLatin1(c.profile)};
        f.openWith(testenv::ScriptedReply::json(envelope(QJsonArray{row(1, QStringLiteral("结算单"))})));
        ChoosePDFType* chooser = f.chooser;
        // Both the chooser and its cover are placed on the window itself, not on the root
        // controller's view.
        EXPECT_EQ(chooser->superview(), f.window.get());
        EXPECT_EQ(chooser->coverView()->superview(), f.window.get());
        EXPECT_EQ(chooser->frame(), QRectF(QPointF(0, 0), plat::ScreenProfile::current().size));
        expectRect(chooser->alertview()->frame(), c.card, "card");
        EXPECT_EQ(chooser->alertview()->cornerRadius(), 5);

        auto* title = f.part<plat::Label>("title");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), QStringLiteral("*请选择模板类型*"));
        EXPECT_EQ(title->textColor().resolved(), QColor(Qt::red));
        EXPECT_EQ(title->textFont(), plat::Font::systemFontOfSize(15));
        const qreal w = c.card.width();
        const qreal hairline = plat::ScreenProfile::current().hairline();
        expectRect(title->frame(), QRectF(0, 0, w, c.titleHeight), "title");
        // The title line is one hairline high, sitting on the title's bottom edge.
        expectRect(f.part("titleLine")->frame(), QRectF(0, c.titleHeight - hairline, w, hairline), "title line");
        expectRect(f.part("buttonRow")->frame(), QRectF(0, c.card.height() - c.buttonRowHeight, w, c.buttonRowHeight), "buttons");
        expectRect(f.part("cancel")->frame(), QRectF(0, 0, w / 2, c.buttonRowHeight), "cancel");
        expectRect(f.part("confirm")->frame(), QRectF(w / 2, 0, w / 2, c.buttonRowHeight), "confirm");
        // The divider is centred: on iphone x = (290 − hairline) / 2.
        expectRect(f.part("rowDivider")->frame(), QRectF((w - hairline) / 2, 0, hairline, c.buttonRowHeight), "divider");
        EXPECT_EQ(f.part<plat::Button>("confirm")->currentTitle(), QStringLiteral("确认"));
        EXPECT_EQ(f.part<plat::Button>("cancel")->titleColorForState(plat::ControlState::Normal).resolved(), QColor(51, 51, 51));
        // The table fills the space between the title and the button row: on iphone 330 − 40 − 45
        // = 245 high.
        expectRect(chooser->table()->frame(), QRectF(0, c.titleHeight, w, c.card.height() - c.titleHeight - c.buttonRowHeight),
                   "table");
        EXPECT_NEAR(chooser->table()->rowHeight(), c.rowHeight, 1e-3);

        chooser->table()->selectRow(0);
        plat::TableViewCell* cell = chooser->table()->cellForRow(0);
        ASSERT_NE(cell, nullptr);
        auto* mark = cell->findChild<plat::ImageView*>(QStringLiteral("selecton"));
        ASSERT_NE(mark, nullptr);
        // The mark sits 50 points from the card's right edge, at 240 on iphone.
        expectRect(mark->frame(), QRectF(w - 50, 10, 30, 30), "mark");
        EXPECT_FALSE(mark->image().isNull()) << "the mark has its picture";
        // The row is chosen, but the cell shows no selection highlight; only the mark shows it.
        EXPECT_FALSE(cell->isSelected()) << "no selection highlight";
        auto* name = cell->findChild<plat::Label*>(QStringLiteral("templatename"));
        ASSERT_NE(name, nullptr);
        EXPECT_DOUBLE_EQ(name->frame().left(), 20);
        // The name is centred vertically in its row: at 25 on iphone.
        EXPECT_NEAR(name->frame().center().y(), c.rowHeight / 2, 1e-6);
        testenv::runEventLoop(600ms);
        testenv::saveScreenshot(f.window.get(), QStringLiteral("chooser-") + QString::fromLatin1(c.profile));
    }
}

TEST(ChoosePDFType, RequestCarriesPageAndUserFieldsAsText)
{
    struct Case {
        const char* name;
        std::optional<QString> userid;
        QList<std::pair<QString, QString>> fields;
    };
    // Fields go as text. An empty user id still sends an empty `userid` field; with no user id the
    // field is left out.
    const std::vector<Case> cases = {
        {"signed in", QStringLiteral("17"), {{"pageNo", "1"}, {"pageSize", "500"}, {"userid", "17"}}},
        {"empty user id", QString(""), {{"pageNo", "1"}, {"pageSize", "500"}, {"userid", ""}}},
        {"no user id", std::nullopt, {{"pageNo", "1"}, {"pageSize", "500"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChooserFixture f{QStringLiteral("iphone"), c.userid};
        ASSERT_TRUE(f.openWith(testenv::ScriptedReply::json(envelope(QJsonArray{}))));
        // Opening sends exactly one request.
        ASSERT_EQ(f.server.requests().size(), 1);
        const testenv::RecordedRequest& request = f.server.requests().first();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/4s/workorder/public/alltemplate.json");
        EXPECT_TRUE(request.header("Content-Type").startsWith("application/x-www-form-urlencoded"));
        EXPECT_EQ(request.formFields(), c.fields);
    }
}

TEST(ChoosePDFType, RowsThatAreNotObjectsAreSkippedAndNamesShowAsPlainText)
{
    ChooserFixture f;
    // Of the seven entries only indices 0, 4 and 5 are objects and are kept. The one without a
    // name shows empty text, and the markup stays literal.
    const QJsonArray rows{row(1, QStringLiteral("维修委托书")),
                          5,
                          QStringLiteral("结算单"),
                          QJsonValue(),
                          QJsonObject{{QStringLiteral("templateid"), 2}},
                          row(QStringLiteral("t3"), QStringLiteral("<b>派工单</b>")),
                          QJsonArray{}};
    ASSERT_TRUE(f.openWith(testenv::ScriptedReply::json(envelope(rows))));
    EXPECT_EQ(f.chooser->temparry().size(), 3);
    EXPECT_EQ(f.shownRows(), (QStringList{QStringLiteral("维修委托书"), QString(), QStringLiteral("<b>派工单</b>")}));
}

TEST(ChoosePDFType, ChoosingMovesTheMarkAndConfirmPassesTheIdAsTheServerSentIt)
{
    ChooserFixture f;
    // Ids mix numbers and text, so the test shows each is passed on as sent.
    const QJsonArray rows{row(11, QStringLiteral("A")), row(QStringLiteral("22"), QStringLiteral("B")),
                          row(33, QStringLiteral("C"))};
    ASSERT_TRUE(f.openWith(testenv::ScriptedReply::json(envelope(rows))));
    // Choosing row 2 and then row 0 leaves the mark on row 0 only.
    f.chooser->table()->selectRow(2);
    f.chooser->table()->selectRow(0);
    EXPECT_EQ(f.shownRows(), (QStringList{"A*", "B", "C"}));
    f.tap("confirm");
    ASSERT_EQ(f.chosen.size(), 1);
    // A numeric id arrives as a JSON double; `toInteger` reads 11.
    EXPECT_TRUE(f.chosen[0].isDouble()) << "a number stays a number";
    EXPECT_EQ(f.chosen[0].toInteger(), 11);
    EXPECT_TRUE(f.chooser->isClosing());
    // A second confirm while it fades out does nothing.
    f.chooser->shureaction();
    f.tap("confirm");
    EXPECT_EQ(f.chosen.size(), 1);
    EXPECT_TRUE(testenv::waitUntil([&] { return f.gone(); }));
    EXPECT_TRUE(f.window->findChildren<plat::View*>().size() > 0);
    // Each view still directly in the window must be visible, so no transparent cover remains.
    for (plat::View* v : f.window->findChildren<plat::View*>(QString(), Qt::FindDirectChildrenOnly))
        EXPECT_NE(v->alpha(), 0.0) << "no faded cover is left in the window";
}

TEST(ChoosePDFType, TextIdReachesTheBlockAsText)
{
    ChooserFixture f;
    ASSERT_TRUE(f.openWith(testenv::ScriptedReply::json(envelope(QJsonArray{row(1, "A"), row(QStringLiteral("22"), "B")}))));
    f.chooser->table()->selectRow(1);
    f.chooser->shureaction();
    ASSERT_EQ(f.chosen.size(), 1);
    // The text id "22" reaches the block as text, not as a number.
    EXPECT_EQ(f.chosen[0], QJsonValue(QStringLiteral("22")));
}

TEST(ChoosePDFType, ConfirmWarnsWithoutAUsableChoiceAndStaysOpen)
{
    struct Case {
        const char* name;
        QJsonArray rows;
        std::optional<int> choose;
    };
    // Each case has no usable id: no rows, nothing chosen, or a chosen row whose id is missing,
    // null or empty.
    const std::vector<Case> cases = {
        {"empty list", QJsonArray{}, std::nullopt},
        {"nothing chosen", QJsonArray{row(1, "A")}, std::nullopt},
        {"row without id", QJsonArray{row(1, "A"), QJsonObject{{QStringLiteral("templatename"), "B"}}}, 1},
        {"row with a null id", QJsonArray{row(QJsonValue(), "A")}, 0},
        {"row with an empty id", QJsonArray{row(QString(), "A")}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChooserFixture f;
        ASSERT_TRUE(f.openWith(testenv::ScriptedReply::json(envelope(c.rows))));
        if (c.choose)
            f.chooser->table()->selectRow(*c.choose);
        f.tap("confirm");
        EXPECT_EQ(f.warning(), QStringLiteral("请先选择上传单据的模板类型"));
        EXPECT_TRUE(f.chosen.isEmpty());
        EXPECT_FALSE(f.chooser->isClosing());
        // The warning leaves the chooser in the window.
        EXPECT_EQ(f.chooser->superview(), f.window.get());
    }
}

TEST(ChoosePDFType, ReloadingForgetsTheChoice)
{
    ChooserFixture f;
    ASSERT_TRUE(f.openWith(testenv::ScriptedReply::json(envelope(QJsonArray{row(1, "A"), row(2, "B")}))));
    f.chooser->table()->selectRow(1);
    // Selecting the row makes the chooser chooseable.
    ASSERT_TRUE(f.chooser->chooseable());
    f.server.enqueue(testenv::ScriptedReply::json(envelope(QJsonArray{row(1, "A"), row(2, "B"), row(3, "C")})));
    // Refreshing sends a new request that takes the queued three-row reply and clears the earlier
    // choice.
    f.chooser->freshHeader()->beginRefreshing();
    ASSERT_TRUE(f.settled());
    EXPECT_EQ(f.chooser->table()->numberOfRows(), 3);
    EXPECT_FALSE(f.chooser->chooseable());
    EXPECT_EQ(f.shownRows(), (QStringList{"A", "B", "C"}));
    f.chooser->shureaction();
    EXPECT_EQ(f.warning(), QStringLiteral("请先选择上传单据的模板类型"));
    EXPECT_TRUE(f.chosen.isEmpty());
}

TEST(ChoosePDFType, CancelClosesWithoutAChoice)
{
    ChooserFixture f;
    ASSERT_TRUE(f.openWith(testenv::ScriptedReply::json(envelope(QJsonArray{row(1, "A")}))));
    f.chooser->table()->selectRow(0);
    f.tap("cancel");
    EXPECT_TRUE(f.chooser->isClosing());
    f.tap("confirm");
    EXPECT_TRUE(testenv::waitUntil([&] { return f.gone(); }));
    EXPECT_TRUE(f.chosen.isEmpty());
}

TEST(ChoosePDFType, RefreshingEndsWhenTheListDoesNotCome)
{
    struct Case {
        const char* name;
        std::optional<testenv::ScriptedReply> reply; // nothing: no connection
    };
    const std::vector<Case> cases = {
        {"server error reply", testenv::ScriptedReply::json(R"({"errorCode":1004,"errorMsg":"用户不存在"})")},
        {"HTTP failure", testenv::ScriptedReply::json("oops", 500)},
        {"connection closed", testenv::ScriptedReply::close()},
        {"reply that is not a list", testenv::ScriptedReply::json(envelope(QJsonObject{{"a", 1}}))},
        {"withheld: no network", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChooserFixture f;
        // With no reply queued, the network is marked unreachable, so the request is held back and
        // nothing reaches the server.
        if (!c.reply)
            app::NetworkModel::sharedNetworkModel().setNetworkStats(app::NetworkModel::NotReachable);
        else
            f.server.enqueue(*c.reply);
        f.chooser->show();
        EXPECT_TRUE(f.settled());
        EXPECT_EQ(f.chooser->table()->numberOfRows(), 0);
        // The transport may try a closed connection once more.
        if (c.reply)
            EXPECT_GE(f.server.requests().size(), 1);
        else
            EXPECT_TRUE(f.server.requests().isEmpty());
        EXPECT_FALSE(plat::ProgressOverlay::shared()->isShowing()) << "no message";
        // Pulling again works once the list comes.
        app::NetworkModel::sharedNetworkModel().setNetworkStats(app::NetworkModel::NotDetermined);
        f.server.enqueue(testenv::ScriptedReply::json(envelope(QJsonArray{row(1, "A")})));
        f.chooser->freshHeader()->beginRefreshing();
        EXPECT_TRUE(f.settled());
        EXPECT_EQ(f.chooser->table()->numberOfRows(), 1);
    }
}

TEST(ChoosePDFType, AChooserClosedBeforeTheReplyIgnoresIt)
{
    ChooserFixture f;
    f.server.enqueue(testenv::ScriptedReply::json(envelope(QJsonArray{row(1, "A")})));
    f.chooser->show();
    // Dismissing straight after `show` makes the chooser close before its reply arrives.
    f.chooser->dismiss();
    ASSERT_TRUE(testenv::waitUntil([&] { return f.gone(); }));
    // The wait's result is not checked; it only gives the request time to reach the server before
    // the pause that lets the reply be handled.
    testenv::waitUntil([&] { return f.server.requests().size() == 1; });
    testenv::runEventLoop(100ms);
    EXPECT_TRUE(f.chosen.isEmpty());
}

} // namespace
