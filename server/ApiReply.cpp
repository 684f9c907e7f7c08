/*
 * Builds the JSON envelope shared by every reply and writes it into an httplib response as compact
 * UTF-8 with the JSON content type. replyData and replyError both go through write and differ only
 * in status, code, message and data.
 */
#include "ApiReply.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace wsserver {

namespace {

void write(httplib::Response& response, int httpStatus, ErrorCode code, const QString& message, const QJsonValue& data)
{
    const QJsonObject envelope{
        {QStringLiteral("errorCode"), int(code)},
        {QStringLiteral("errorMsg"), message},
        {QStringLiteral("responseData"), data},
    };
    response.status = httpStatus;
    // set_content replaces any body already in the response.
    response.set_content(QJsonDocument(envelope).toJson(QJsonDocument::Compact).toStdString(), kJsonContentType);
}

} // namespace

void replyData(httplib::Response& response, const QJsonValue& data)
{
    write(response, 200, kOk, QString(), data);
}

void replyError(httplib::Response& response, ErrorCode code, const QString& message, int httpStatus)
{
    // The HTTP status stays 200 unless the caller passes another, so clients read failure from
    // errorCode.
    write(response, httpStatus, code, message, QJsonValue::Null);
}

} // namespace wsserver
