/*
 * Implements the blocking test client on QNetworkAccessManager. Each request method builds a
 * QNetworkRequest from baseUrl_ plus the path and hands the reply to wait, which runs the event
 * loop until the reply finishes and copies its status, headers and body into a Reply. Reply's
 * accessors read the parsed JSON envelope, giving -1, an empty value or undefined when the body
 * was not a JSON object.
 */
#include "ServerClient.h"

#include <QCryptographicHash>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QUrl>

#include "support/TestEnvironment.h"

namespace servertest {

int Reply::errorCode() const
{
    // The code must be a JSON number; a string such as "1010" also gives -1.
    if (!envelope || !envelope->value(QStringLiteral("errorCode")).isDouble())
        return -1;
    return envelope->value(QStringLiteral("errorCode")).toInt();
}

QString Reply::errorMsg() const
{
    return envelope ? envelope->value(QStringLiteral("errorMsg")).toString() : QString();
}

QJsonValue Reply::data() const
{
    return envelope ? envelope->value(QStringLiteral("responseData")) : QJsonValue(QJsonValue::Undefined);
}

QByteArray Reply::header(const QByteArray& name) const
{
    // Case-insensitive linear search; when a header repeats, the first one wins.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

Reply ServerClient::postForm(const QString& path, const Fields& fields)
{
    QByteArray body;
    for (const auto& [key, value] : fields) {
        if (!body.isEmpty())
            body.append('&');
        // Fields keep their order and duplicates; a blank becomes %20, so a = "b c" is sent as
        // a=b%20c.
        body.append(QUrl::toPercentEncoding(key)).append('=').append(QUrl::toPercentEncoding(value));
    }
    QNetworkRequest request(QUrl(baseUrl_ + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    return wait(manager_.post(request, body));
}

Reply ServerClient::upload(const QString& path, const Fields& fields, const QList<FilePart>& files)
{
    // Created on the heap and reparented to the reply, so it lives as long as the upload and is
    // freed along with the reply.
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto& [key, value] : fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(key));
        part.setBody(value.toUtf8());
        multipart->append(part);
    }
    for (const FilePart& file : files) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(file.fieldName, file.fileName));
        part.setHeader(QNetworkRequest::ContentTypeHeader, file.contentType);
        part.setBody(file.bytes);
        multipart->append(part);
    }
    QNetworkReply* reply = manager_.post(QNetworkRequest(QUrl(baseUrl_ + path)), multipart);
    multipart->setParent(reply);
    return wait(reply);
}

Reply ServerClient::send(const QByteArray& method, const QString& path)
{
    // Sends the request with no body, whatever the method.
    return wait(manager_.sendCustomRequest(QNetworkRequest(QUrl(baseUrl_ + path)), method));
}

Reply ServerClient::signIn(const QString& username, const QString& password)
{
    // The password is sent only as the output of md5Upper.
    return postForm(QStringLiteral("/4s/login_in4mob.json"),
                    {{QStringLiteral("username"), username}, {QStringLiteral("password"), md5Upper(password)}});
}

Reply ServerClient::wait(QNetworkReply* reply)
{
    // Waits thirty seconds at most; an unfinished reply is aborted, leaving the Reply with
    // httpStatus 0 and no envelope.
    testenv::waitUntil([reply] { return reply->isFinished(); }, std::chrono::seconds(30));
    Reply result;
    if (reply->isFinished()) {
        // A reply without an HTTP status, as when the connection fails, converts to 0.
        result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.contentType = reply->rawHeader(QByteArrayLiteral("Content-Type"));
        result.headers = reply->rawHeaderPairs();
        result.body = reply->readAll();
        const QJsonDocument document = QJsonDocument::fromJson(result.body);
        if (document.isObject())
            result.envelope = document.object();
    } else {
        reply->abort();
    }
    // deleteLater frees the reply on a later pass of the event loop, which also frees a multipart
    // upload parented to it.
    reply->deleteLater();
    return result;
}

QString md5Upper(const QString& password)
{
    // For "a" this gives 0CC175B9C0F1B6A831C399E269772661.
    return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex()).toUpper();
}

} // namespace servertest
