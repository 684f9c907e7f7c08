// The capture screen's PDF job against a scripted server: what each failure keeps, deletes and
// shows, and that the camera runs again; one job at a time; missing ids send nothing.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "Capture/ChoosePDFType.h"
#include "CaptureScreenFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"

namespace {

using apptest::CaptureScreenFixture;
using Mode = plat::ProgressOverlay::Mode;
using namespace std::chrono_literals;

QByteArray envelope(const QJsonValue& data, int code = 0, const QString& message = QString())
{
    // The reply shape the server sends: errorCode 0 and an empty errorMsg by default, with the
    // payload under responseData.
    return QJsonDocument(QJsonObject{{"errorCode", code}, {"errorMsg", message}, {"responseData", data}}).toJson();
}

// Four pages A, B, C, D (red, green, blue, yellow) with B and D ticked, on an open screen.
struct FourPages {
    FourPages()
    {
        // The pages are saved before the screen opens, so the strip lists all four when it opens.
        for (const QColor& colour : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue), QColor(Qt::yellow)})
            pages << f.savePage(colour);
        f.open();
        // itemAction toggles a tick. Indices 1 and 3 are B and D, and
        // NothingIsSentWithoutTicksOrIds calls it on them again to untick them.
        f.strip()->itemAction(1);
        f.strip()->itemAction(3);
    }

    // The strip described with letters: "A", "B✓" ...
    QStringList stripLetters() const
    {
        QStringList letters;
        for (QString entry : f.stripState()) {
            for (int i = 0; i < pages.size(); ++i)
                entry.replace(pages[i], QString(QChar('A' + i)));
            letters << entry;
        }
        return letters;
    }
    // The letters of the pages of which no file is left in the store.
    QString deletedLetters() const
    {
        const QString folder = *app::HlUDIDTools::orderFolderPath(CaptureScreenFixture::kOrder) + QLatin1Char('/');
        QString gone;
        for (int i = 0; i < pages.size(); ++i) {
            // A page counts as deleted only when both its _small and _big files are gone; if
            // either file is left, its letter is not added.
            if (!QFile::exists(folder + pages[i] + "_small.png") && !QFile::exists(folder + pages[i] + "_big.png"))
                gone += QChar('A' + i);
        }
        return gone;
    }

    CaptureScreenFixture f;
    QStringList pages;
};

TEST(PdfJob, FailureTable)
{
    enum class Fault { None, ErrorReply, ServerStopped, Withheld, UnreadablePage, TickedDuringUpload };
    struct Case {
        const char* name;
        Fault fault;
        // The number of requests the scripted server must have recorded, 0 when the job stops
        // before sending.
        int requests;
        QStringList strip;
        QString deleted;
        Mode overlay;
        QString overlayText;
        QString alert;
    };
    // The strip expected when nothing is deleted: B and D keep their ticks.
    const QStringList untouched{"A", "B✓", "C", "D✓"};
    const std::vector<Case> cases = {
        {"success", Fault::None, 1, {"A", "C"}, "BD", Mode::Hidden, {}, {}},
        {"server error reply", Fault::ErrorReply, 1, untouched, "", Mode::Error, QStringLiteral("模板不存在"), {}},
        {"server stopped", Fault::ServerStopped, 0, untouched, "", Mode::Error, QStringLiteral("网络连接异常"), {}},
        {"withheld request",
         Fault::Withheld,
         0,
         untouched,
         "",
         Mode::Info,
         QStringLiteral("没有可用网络，请在设置中开启网络"),
         {}},
        {"unreadable page",
         Fault::UnreadablePage,
         0,
         untouched,
         "",
         Mode::Hidden,
         {},
         QStringLiteral("PDF合成失败：有图片无法读取，请删除该图片后重试")},
        {"a page ticked during the upload", Fault::TickedDuringUpload, 1, {"A✓", "C"}, "BD", Mode::Hidden, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FourPages job;
        CaptureScreenFixture& f = job.f;
        const QStringList& pages = job.pages;

        switch (c.fault) {
        case Fault::None:
            // Success: B and D, the ticked pages, leave both the strip and the store.
            f.server.enqueue(testenv::ScriptedReply::json(envelope(QJsonObject{{"id", 1}})));
            break;
        case Fault::ErrorReply:
            // An error envelope keeps every page and shows its errorMsg in the error overlay.
            f.server.enqueue(testenv::ScriptedReply::json(envelope(QJsonValue(), 1006, QStringLiteral("模板不存在"))));
            break;
        case Fault::ServerStopped:
            // A closed port makes the request fail before the server can record it.
            app::setServerBaseURL(QStringLiteral("http://127.0.0.1:%1").arg(testenv::ScriptedHttpServer::closedPort()));
            break;
        case Fault::Withheld:
            // With the network marked unreachable, the job sends nothing and shows an info
            // overlay.
            app::NetworkModel::sharedNetworkModel().setNetworkStats(app::NetworkModel::NotReachable);
            break;
        case Fault::UnreadablePage: {
            // D's _big file is overwritten with text, so composing fails before any request is
            // sent. The pages stay, and an alert gives the reason instead of an overlay.
            QFile big(*app::HlUDIDTools::orderFolderPath(CaptureScreenFixture::kOrder) + QStringLiteral("/") + pages[3] +
                      QStringLiteral("_big.png"));
            ASSERT_TRUE(big.open(QIODevice::WriteOnly | QIODevice::Truncate));
            big.write("not a picture");
            break;
        }
        case Fault::TickedDuringUpload:
            // The expected strip "A✓ C" shows that only the pages ticked when the job started are
            // deleted and the new tick on A survives. The connection uses f.screen as its context
            // object.
            f.server.enqueue(testenv::ScriptedReply::json(envelope(QJsonObject{{"id", 1}})));
            // The request has arrived and its reply is on its way: the worker ticks A now.
            QObject::connect(&f.server, &testenv::ScriptedHttpServer::requestReceived, f.screen,
                             [&] { f.strip()->itemAction(0); });
            break;
        }
        ASSERT_TRUE(f.camera->waitUntilApplied());
        // Camera states applied before the job, so the check further down looks only at this job's
        // states.
        const size_t appliedBefore = f.camera->appliedRunning().size();

        // Template id 3 is sent as the templateid part.
        f.screen->UpPDFToServer(QJsonValue(3));
        EXPECT_TRUE(f.screen->isUploading());
        EXPECT_FALSE(f.cameraRunning()) << "the camera stops while the job runs";
        // Waits up to 15 s for the job to end, whatever its outcome.
        ASSERT_TRUE(testenv::waitUntil([&] { return !f.screen->isUploading(); }, 15s));

        EXPECT_EQ(f.server.requests().size(), c.requests);
        if (c.requests == 1) {
            const testenv::RecordedRequest& request = f.server.requests().first();
            EXPECT_EQ(request.path, "/4s/workorder/public/uploadfile.json");
            const std::optional<QList<testenv::MultipartPart>> parts = request.multipartParts();
            ASSERT_TRUE(parts.has_value());
            QStringList fields;
            for (const testenv::MultipartPart& part : *parts)
                fields << QString::fromUtf8(part.header("Content-Disposition"));
            // The part order and names are fixed: userid, workorderid, templateid, then the PDF as
            // pdffile.pdf.
            EXPECT_EQ(fields,
                      (QStringList{R"(form-data; name="userid")", R"(form-data; name="workorderid")",
                                   R"(form-data; name="templateid")", R"(form-data; name="pdffile"; filename="pdffile.pdf")"}));
            ASSERT_EQ(parts->size(), 4);
            // The user id as the fixture's account holds it; the work-order id is the fixture's
            // kOrder.
            EXPECT_EQ((*parts)[0].body, "7");
            EXPECT_EQ((*parts)[1].body, CaptureScreenFixture::kOrder.toUtf8());
            EXPECT_EQ((*parts)[2].body, "3");
            EXPECT_TRUE((*parts)[3].body.startsWith("%PDF-"));
        }
        EXPECT_EQ(job.stripLetters().join(' ').toStdString(), c.strip.join(' ').toStdString());
        EXPECT_EQ(job.deletedLetters().toStdString(), c.deleted.toStdString());
        EXPECT_EQ(f.overlay()->mode(), c.overlay);
        if (c.overlay != Mode::Hidden) {
            EXPECT_EQ(f.overlay()->text().toStdString(), c.overlayText.toStdString());
        }
        EXPECT_EQ(f.alertMessage().toStdString(), c.alert.toStdString());
        EXPECT_TRUE(f.cameraRunning()) << "the camera runs again";
        ASSERT_TRUE(f.camera->waitUntilApplied());
        const std::vector<bool> applied = f.camera->appliedRunning();
        // Exactly false, then true, since the job began: the camera was stopped once and started
        // once.
        EXPECT_EQ(std::vector<bool>(applied.begin() + long(appliedBefore), applied.end()), (std::vector<bool>{false, true}));
        // The upload button is hidden exactly when the strip is empty.
        EXPECT_EQ(f.cameraView()->upbtn()->isHidden(), f.strip()->numberOfItems() == 0);
    }
}

TEST(PdfJob, OneJobAtATimeAndADoubleConfirmUploadsOnce)
{
    FourPages job;
    CaptureScreenFixture& f = job.f;
    // The replies are served in order: first the template list the chooser loads, then the
    // upload's reply.
    f.server.enqueue(testenv::ScriptedReply::json(
        envelope(QJsonArray{QJsonObject{{"templateid", 3}, {"templatename", QStringLiteral("结算单")}}})));
    f.server.enqueue(testenv::ScriptedReply::json(envelope(QJsonObject{{"id", 1}})));

    f.cameraView()->upbtn()->sendActionsForControlEvents(plat::ControlEvent::TouchUpInside);
    QPointer<app::ChoosePDFType> chooser = f.screen->currentChooser();
    ASSERT_NE(chooser, nullptr);
    // A second press while the chooser is open makes no second chooser.
    f.cameraView()->upbtn()->sendActionsForControlEvents(plat::ControlEvent::TouchUpInside);
    // The second press leaves the chooser that is already open in place.
    EXPECT_EQ(f.screen->currentChooser(), chooser.data());
    // The chooser fills its table from the server's reply, so the test waits for the single row,
    // template 3.
    ASSERT_TRUE(testenv::waitUntil([&] { return chooser->table()->numberOfRows() == 1; }, 10s));
    chooser->table()->selectRow(0);
    chooser->shureaction();
    // Confirming twice must still start only one upload.
    chooser->shureaction();
    ASSERT_TRUE(f.screen->isUploading());
    // Presses and template choices during the job change nothing.
    f.cameraView()->upbtn()->sendActionsForControlEvents(plat::ControlEvent::TouchUpInside);
    // A direct call with template 4 while the job runs is ignored as well.
    f.screen->UpPDFToServer(QJsonValue(4));
    ASSERT_TRUE(testenv::waitUntil([&] { return !f.screen->isUploading(); }, 15s));
    // Runs queued main-thread work first, so any late second upload would already have been sent
    // when the requests are counted.
    testenv::drainMainQueue();
    ASSERT_EQ(f.server.requests().size(), 2);
    EXPECT_EQ(f.server.requests()[0].path, "/4s/workorder/public/alltemplate.json");
    EXPECT_EQ(f.server.requests()[1].path, "/4s/workorder/public/uploadfile.json");
    // B and D were deleted once, and A and C remain.
    EXPECT_EQ(job.stripLetters().join(' ').toStdString(), "A C");
    EXPECT_TRUE(f.cameraRunning());
}

TEST(PdfJob, NothingIsSentWithoutTicksOrIds)
{
    struct Case {
        const char* name;
        bool untickAll;
        // nullopt leaves the account with no user id.
        std::optional<QString> userid;
        // An undefined value, a null value and an empty string all count as a missing template id.
        QJsonValue templateId;
        QString alert;
    };
    const std::vector<Case> cases = {
        {"no page ticked", true, QStringLiteral("7"), QJsonValue(3), QStringLiteral("请先选择需要上传的图片")},
        {"no template id", false, QStringLiteral("7"), QJsonValue(), QStringLiteral("请先选择上传单据的模板类型")},
        {"a null template id", false, QStringLiteral("7"), QJsonValue(QJsonValue::Null),
         QStringLiteral("请先选择上传单据的模板类型")},
        {"an empty template id", false, QStringLiteral("7"), QJsonValue(QString()), QStringLiteral("请先选择上传单据的模板类型")},
        {"no user id", false, std::nullopt, QJsonValue(3), QStringLiteral("登录信息已失效，请重新登录")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FourPages job;
        CaptureScreenFixture& f = job.f;
        f.account->setUserid(c.userid);
        if (c.untickAll) {
            // Toggling B and D again leaves no page ticked.
            f.strip()->itemAction(1);
            f.strip()->itemAction(3);
            // The upload button says so before any chooser opens.
            f.cameraView()->upbtn()->sendActionsForControlEvents(plat::ControlEvent::TouchUpInside);
            EXPECT_EQ(f.screen->currentChooser(), nullptr);
            EXPECT_EQ(f.alertMessage().toStdString(), c.alert.toStdString());
            // The alert is dismissed, so the alert checked after UpPDFToServer must have been
            // presented again.
            f.screen->presentedViewController()->dismissViewControllerAnimated(false);
            testenv::drainMainQueue();
        }
        // Each case lacks one thing. The call must refuse with that case's alert and leave the
        // camera, the store and the strip as they were.
        f.screen->UpPDFToServer(c.templateId);
        EXPECT_FALSE(f.screen->isUploading());
        EXPECT_EQ(f.alertMessage().toStdString(), c.alert.toStdString());
        EXPECT_TRUE(f.server.requests().isEmpty());
        EXPECT_TRUE(f.cameraRunning());
        EXPECT_EQ(job.deletedLetters().toStdString(), "");
        EXPECT_EQ(f.strip()->numberOfItems(), 4);
    }
}

} // namespace
