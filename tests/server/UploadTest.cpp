/*
 * Checks PDF uploads to a work order on the demo server. A good upload is stored under a
 * server-made name with exactly the bytes sent and appears first in the order's history. Size
 * limits and bad fields are refused with nothing left on disk or in the history. The client's file
 * name is never used as a path, and hand-written multipart bodies are parsed exactly. SetUp finds
 * the demo worker's id, that worker's first order and one named template, which every upload then
 * sends. Most tests compare storedFiles and history before and after a request.
 */
#include <set>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "DemoServerFixture.h"
#include "RawConnection.h"

namespace servertest {
namespace {

class UploadTest : public DemoServerTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first because it provides the server and client() used below. A
        // failed ASSERT in this SetUp skips the test body.
        DemoServerTest::SetUp();
        userid_ = demoUserId();
        const QList<QJsonObject> mine = orders({{"userid", userid_}});
        ASSERT_FALSE(mine.isEmpty());
        orderId_ = QString::number(mine.first().value(QStringLiteral("id")).toInteger());
        const Reply templates = client().postForm(kTemplatesPath, {{"pageNo", "1"}, {"pageSize", "500"}});
        // Looks the template up by name. If it is missing, templateId_ stays empty and the ASSERT
        // below stops the test.
        for (const QJsonValue& row : templates.data().toArray()) {
            if (row.toObject().value(QStringLiteral("templatename")).toString() == QStringLiteral("交车检查表"))
                templateId_ = QString::number(row.toObject().value(QStringLiteral("templateid")).toInteger());
        }
        ASSERT_FALSE(templateId_.isEmpty());
    }

    // The fields the capture screen sends.
    Fields appFields() const { return {{"userid", userid_}, {"workorderid", orderId_}, {"templateid", templateId_}}; }

    // A PDF-looking file of the given size whose bytes all differ from their neighbours' pattern.
    static QByteArray pdfOfSize(qint64 size)
    {
        QByteArray bytes("%PDF-1.4\n");
        bytes.reserve(size);
        // A fixed seed makes the same size give the same bytes on every run. Only the top byte of
        // each 32-bit state is kept, and the unsigned arithmetic wraps modulo 2^32.
        quint32 state = 12345;
        while (bytes.size() < size) {
            state = state * 1103515245u + 12345u;
            bytes.append(static_cast<char>(state >> 24));
        }
        // Also cuts the header for sizes under 9. For example, 4 gives "%PDF", while 4096 gives
        // the 9-byte header plus 4087 generated bytes.
        bytes.truncate(size);
        return bytes;
    }

    // Every file in the uploads folder, hidden ones included.
    static QStringList storedFiles()
    {
        // Hidden files are listed so that dot-named partial files count, and the list is sorted by
        // name so two listings compare equal.
        return QDir(QDir(dataDir()).filePath(QStringLiteral("uploads")))
            .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QJsonArray history() const
    {
        // This endpoint takes workorder_id with an underscore, unlike the upload's workorderid.
        const Reply reply = client().postForm(kOrderFilesPath, {{"userid", userid_}, {"workorder_id", orderId_}});
        expectSuccess(reply);
        return reply.data().toArray();
    }

    QString userid_;
    QString orderId_;
    QString templateId_;
};

TEST_F(UploadTest, UploadIsStoredUnderAServerNameAndListedInHistory)
{
    const QStringList before = storedFiles();
    const int historyBefore = history().size();
    // 200 KiB is 204800 bytes.
    const QByteArray pdf = pdfOfSize(200 * 1024);

    const Reply reply = client().upload(kUploadPath, appFields(), {FilePart{pdf}});
    expectSuccess(reply);
    EXPECT_EQ(reply.data().toObject().value(QStringLiteral("templatename")).toString(), QStringLiteral("交车检查表"));
    EXPECT_EQ(reply.data().toObject().value(QStringLiteral("filesize")).toInteger(), pdf.size());

    // Exactly one new file, named by the server, holding exactly the bytes sent.
    QStringList added = storedFiles();
    // Removing each earlier name leaves only the files added by this upload.
    for (const QString& name : before)
        added.removeOne(name);
    ASSERT_EQ(added.size(), 1) << added.join(QLatin1Char(' ')).toStdString();
    // The server's name shape: 8 digits, a dash, 6 digits, a dash, 16 lower-case hex characters,
    // then .pdf.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{8}-\\d{6}-[0-9a-f]{16}\\.pdf$")).match(added.first()).hasMatch())
        << added.first().toStdString();
    QFile stored(QDir(dataDir()).filePath(QStringLiteral("uploads/") + added.first()));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    // == inside EXPECT_TRUE keeps a mismatch from printing both 200 KiB arrays.
    EXPECT_TRUE(stored.readAll() == pdf);

    // The history lists it first, under the chosen template and the uploader's name.
    const QJsonArray rows = history();
    ASSERT_EQ(rows.size(), historyBefore + 1);
    const QJsonObject newest = rows.first().toObject();
    EXPECT_EQ(newest.value(QStringLiteral("templatename")).toString(), QStringLiteral("交车检查表"));
    EXPECT_EQ(QString::number(newest.value(QStringLiteral("templateid")).toInteger()), templateId_);
    EXPECT_EQ(newest.value(QStringLiteral("realname")).toString(), QStringLiteral("张伟"));
    EXPECT_EQ(newest.value(QStringLiteral("filesize")).toInteger(), pdf.size());
    const QDateTime when = QDateTime::fromString(newest.value(QStringLiteral("upload_datetime")).toString(),
                                                 QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ASSERT_TRUE(when.isValid());
    // The time string is read as local time, and it must be within two minutes of now.
    EXPECT_LE(qAbs(when.secsTo(QDateTime::currentDateTime())), 120);
}

TEST_F(UploadTest, SizeLimitAndBadUploadsAreRefusedWithoutStoringAnything)
{
    struct Case {
        std::string name;
        Fields fields;
        QList<FilePart> files;
        int errorCode; // 0: accepted
        bool asForm = false;
    };
    const QByteArray pdf = pdfOfSize(4096);
    auto without = [&](const char* field) {
        Fields fields = appFields();
        // without() drops one field. with() drops it and appends a new value, so the field moves
        // to the end of the list.
        fields.removeIf([&](const auto& pair) { return pair.first == QLatin1String(field); });
        return fields;
    };
    auto with = [&](const char* field, const QString& value) {
        Fields fields = without(field);
        fields.append({QString::fromLatin1(field), value});
        return fields;
    };
    // The limit cases pin the boundary: kUploadLimit bytes are accepted, and one byte more gets
    // 1008. The other codes follow the kind of fault: 1007 for content, 1004 to 1006 for unknown
    // ids, 1002 for non-numeric ids, 1001 for missing parts and 1009 for a body that is not a
    // single-file multipart.
    const std::vector<Case> cases{
        {"exactly at the limit", appFields(), {FilePart{pdfOfSize(kUploadLimit)}}, 0},
        {"one byte over the limit", appFields(), {FilePart{pdfOfSize(kUploadLimit + 1)}}, 1008},
        {"far over the limit", appFields(), {FilePart{pdfOfSize(kUploadLimit * 3)}}, 1008},
        {"not a PDF", appFields(), {FilePart{QByteArray("hello, this is plain text")}}, 1007},
        {"empty file", appFields(), {FilePart{QByteArray()}}, 1007},
        {"unknown order", with("workorderid", "999999"), {FilePart{pdf}}, 1005},
        {"unknown template", with("templateid", "999999"), {FilePart{pdf}}, 1006},
        {"unknown user", with("userid", "999999"), {FilePart{pdf}}, 1004},
        {"order id not a number", with("workorderid", "abc"), {FilePart{pdf}}, 1002},
        {"injection-looking order id", with("workorderid", "1 OR 1=1 --"), {FilePart{pdf}}, 1002},
        {"missing user id", without("userid"), {FilePart{pdf}}, 1001},
        {"missing template id", without("templateid"), {FilePart{pdf}}, 1001},
        {"missing file part", appFields(), {}, 1001},
        {"file under another name", appFields(), {FilePart{pdf, QStringLiteral("file")}}, 1001},
        {"two file parts", appFields(), {FilePart{pdf}, FilePart{pdf}}, 1009},
        {"not multipart", appFields(), {}, 1009, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case takes its own before-snapshot, so the file stored by the accepted first case
        // does not upset the cases after it.
        const QStringList before = storedFiles();
        const int historyBefore = history().size();
        const Reply reply = c.asForm ? client().postForm(kUploadPath, c.fields) : client().upload(kUploadPath, c.fields, c.files);
        const QStringList after = storedFiles();
        if (c.errorCode == 0) {
            expectSuccess(reply);
            EXPECT_EQ(after.size(), before.size() + 1);
            EXPECT_EQ(history().size(), historyBefore + 1);
            continue;
        }
        expectApiError(reply);
        EXPECT_EQ(reply.errorCode(), c.errorCode) << reply.errorMsg().toStdString();
        // A refused upload leaves the folder unchanged, including hidden partial files.
        EXPECT_EQ(after, before); // nothing added, nothing lost, no half-received file left
        EXPECT_EQ(history().size(), historyBefore);
    }
}

TEST_F(UploadTest, FileNameFromTheRequestIsNeverUsed)
{
    const QDir data(dataDir());
    // The target must be absent first, or the checks after the upload could not tell anything.
    ASSERT_FALSE(data.exists(QStringLiteral("../escape.pdf")));
    const QStringList before = storedFiles();

    FilePart hostile{pdfOfSize(2048)};
    hostile.fileName = QStringLiteral("../../escape.pdf");
    expectSuccess(client().upload(kUploadPath, appFields(), {hostile}));

    EXPECT_FALSE(data.exists(QStringLiteral("../escape.pdf")));
    EXPECT_FALSE(data.exists(QStringLiteral("escape.pdf")));
    EXPECT_FALSE(storedFiles().contains(QStringLiteral("escape.pdf")));
    // The upload still succeeds and is stored once, under a server name.
    EXPECT_EQ(storedFiles().size(), before.size() + 1);
}

TEST_F(UploadTest, MultipartFramingIsReadExactly)
{
    // Contents that look like the start of a delimiter, and framing as other clients write it.
    const QByteArray tricky = QByteArray("%PDF-1.4\r\n--Xy\r\n-\r\nnot at a line start: --XyZ") + pdfOfSize(20000).mid(9) +
        "\r\n--X";
    auto field = [](const QByteArray& name, const QString& value) {
        return "--XyZ\r\nContent-Disposition: form-data; name=" + name + "\r\n\r\n" + value.toUtf8() + "\r\n";
    };
    // Names are written quoted and bare, and one has an extra parameter with a ';' inside quotes.
    const QByteArray fields = field("\"userid\"", userid_) + field("workorderid", orderId_) +
        field("\"templateid\"; x=\"y;z\"", templateId_);
    // The header name is in lower case, the filename has escaped quotes and comes before name, and
    // all of these must still be parsed.
    const QByteArray file = "--XyZ\r\ncontent-disposition: form-data; filename=\"a \\\"b\\\".pdf\"; name=\"pdffile\"\r\n"
                            "Content-Type: application/pdf\r\n\r\n" +
        tricky + "\r\n";
    struct Case {
        std::string name;
        QByteArray body;
        int errorCode;
    };
    // An epilogue after the closing delimiter is accepted. A missing closing delimiter, a
    // preamble, or a part head without its blank line each get 1009.
    const std::vector<Case> cases{
        {"near-delimiters in the file, quoted and bare names", fields + file + "--XyZ--\r\n", 0},
        {"an epilogue after the end", fields + file + "--XyZ--\r\nthe end\r\n--XyZ\r\n", 0},
        {"no closing delimiter", fields + file, 1009},
        {"a preamble before the first delimiter", "preamble\r\n" + fields + file + "--XyZ--\r\n", 1009},
        {"a part head without its blank line", fields + file.left(file.indexOf("\r\n\r\n")) + "\r\n--XyZ--\r\n", 1009},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = storedFiles();
        RawConnection connection(server().port());
        // The boundary is given in quotes in the header, while the body uses it bare.
        ASSERT_TRUE(connection.send("POST " + kUploadPath.toUtf8() +
                                    " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                    "Content-Type: multipart/form-data; boundary=\"XyZ\"\r\nContent-Length: " +
                                    QByteArray::number(c.body.size()) + "\r\n\r\n" + c.body));
        const Reply reply = connection.readReply(std::chrono::seconds(5));
        EXPECT_EQ(reply.errorCode(), c.errorCode) << reply.body.toStdString();
        QStringList added = storedFiles();
        for (const QString& name : before)
            added.removeOne(name);
        // Exactly one new file on success and none on refusal.
        ASSERT_EQ(added.size(), c.errorCode == 0 ? 1 : 0);
        if (c.errorCode == 0) {
            QFile stored(QDir(dataDir()).filePath(QStringLiteral("uploads/") + added.first()));
            ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
            // The stored bytes must equal tricky exactly: the CRLF before each delimiter is
            // framing and not part of the file, but the "\r\n--X" at the end of tricky is kept.
            EXPECT_TRUE(stored.readAll() == tricky);
        }
    }
}

} // namespace
} // namespace servertest
