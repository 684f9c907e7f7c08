#pragma once

#include <optional>
#include <utility>

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QNetworkAccessManager>
#include <QString>

namespace servertest {

using Fields = QList<std::pair<QString, QString>>;

// One answer of the server, as it arrived.
struct Reply {
    int httpStatus = 0; // 0 when no HTTP answer arrived at all
    QByteArray contentType;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::optional<QJsonObject> envelope; // the body when it is a JSON object

    int errorCode() const; // -1 when there is no envelope or no number there
    QString errorMsg() const;
    QJsonValue data() const; // "responseData"
    QByteArray header(const QByteArray& name) const; // empty when missing
};

// A file part of a multipart upload.
struct FilePart {
    QByteArray bytes;
    QString fieldName = QStringLiteral("pdffile");
    QString fileName = QStringLiteral("pdffile.pdf");
    QString contentType = QStringLiteral("application/pdf");
};

// A blocking HTTP client of the server for tests (it runs the event loop while it waits).
class ServerClient {
public:
    explicit ServerClient(QString baseUrl)
        : baseUrl_(std::move(baseUrl))
    {
    }

    // A form-encoded POST, every key and value percent-encoded.
    Reply postForm(const QString& path, const Fields& fields);
    // A multipart/form-data POST: the fields, then the file parts.
    Reply upload(const QString& path, const Fields& fields, const QList<FilePart>& files);
    // A request of any method without a body (GET, PUT, DELETE, ...).
    Reply send(const QByteArray& method, const QString& path);

    // Signs in with the work number and the plain password (sent as its upper-case MD5 text);
    // the reply's envelope.
    Reply signIn(const QString& username, const QString& password);

private:
    Reply wait(class QNetworkReply* reply);

    QString baseUrl_;
    QNetworkAccessManager manager_;
};

// The upper-case MD5 hex text of the password's UTF-8 bytes, as the app sends it.
QString md5Upper(const QString& password);

} // namespace servertest
