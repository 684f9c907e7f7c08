#pragma once

#include <exception>
#include <string>

#include <QJsonValue>
#include <QString>

namespace httplib {
struct Response;
}

namespace wsserver {

// "errorCode" values of the reply envelope; 0 is success. (3 is left alone: the app uses it for
// a failed transport.)
enum ErrorCode : int {
    kOk = 0,
    kMissingField = 1001,
    kBadField = 1002,
    kWrongCredentials = 1003,
    kUnknownUser = 1004,
    kUnknownOrder = 1005,
    kUnknownTemplate = 1006,
    kNotPdf = 1007,
    kTooLarge = 1008,
    kBadUpload = 1009,
    kWrongMethod = 1010,
    kUnknownPath = 1011,
    kBadRequest = 1012,
    kServerFailure = 1013,
};

// A request the server answers with a non-zero "errorCode" and a message for the worker.
class ApiError : public std::exception {
public:
    ApiError(ErrorCode code, QString message)
        : code_(code)
        , message_(std::move(message))
        , what_(message_.toStdString())
    {
    }
    ErrorCode code() const { return code_; }
    const QString& message() const { return message_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    ErrorCode code_;
    QString message_;
    std::string what_;
};

// The JSON content type of every reply.
inline constexpr const char* kJsonContentType = "application/json; charset=utf-8";

// Writes the envelope {"errorCode": 0, "errorMsg": "", "responseData": data} with HTTP status 200.
void replyData(httplib::Response& response, const QJsonValue& data);
// Writes the envelope {"errorCode": code, "errorMsg": message, "responseData": null}.
void replyError(httplib::Response& response, ErrorCode code, const QString& message, int httpStatus = 200);

} // namespace wsserver
