#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace plat {

// Form fields, query pairs or header fields, in the order they are sent.
using HttpFields = QList<std::pair<QString, QString>>;
using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// One file part of a multipart/form-data body.
struct HttpFilePart {
    QString fieldName;
    QString fileName;
    QByteArray contentType;
    QByteArray data;
};

// How a request ended.
struct HttpResult {
    enum class Error {
        None,
        Connection, // no connection, or it broke before the reply was complete
        Timeout, // nothing moved for the session's timeout
        Cancelled, // cancelAll
        Status, // HTTP status outside 200..299
        ContentType, // a non-empty body of a type that is not JSON or plain text
        Parse, // a body that is not a JSON object or array
    };

    Error error = Error::None;
    int statusCode = 0; // 0 when no response arrived
    // The reply when the request succeeded with a body: a JSON object or array, keys with null
    // values kept. None for an empty body or a single space (which is no error).
    std::optional<QJsonValue> json;
    QString errorString; // what went wrong, for logs

    bool ok() const { return error == Error::None; }
};

// One HTTP session on the main thread: default header fields sent with every request, an idle
// timeout, replies read as JSON. Every completion and progress callback runs on the main thread,
// never after the session is gone, and never after the context object given with the request is
// gone. A completion is called exactly once otherwise, cancellation included.
//
// A reply is accepted when its status is 200..299 and, for a non-empty body, its content type is
// "application/json", "text/json", "text/javascript" or "text/plain" (parameters allowed) and the
// body is a JSON object or array. An empty body, or one that is a single space, is a success
// without a reply.
class HttpSession : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(const HttpResult& result)>;
    // Bytes of the request body sent so far and the body's total size (always above 0); the
    // last report before the completion has sent equal to total.
    using Progress = std::function<void(qint64 sent, qint64 total)>;

    static constexpr std::chrono::milliseconds kDefaultTimeout{60000};

    explicit HttpSession(QObject* parent = nullptr);
    ~HttpSession() override;

    // Sent with every request; a later value for the same name replaces the earlier one.
    void setDefaultHeader(const QByteArray& name, const QByteArray& value);
    const HttpHeaders& defaultHeaders() const { return defaultHeaders_; }

    // A request fails with Error::Timeout when no data moves in either direction for this long.
    void setTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds timeout() const { return timeout_; }

    // Whether requests skip any locally cached data and always ask the server.
    void setIgnoresLocalCache(bool ignore) { ignoresLocalCache_ = ignore; }
    bool ignoresLocalCache() const { return ignoresLocalCache_; }

    // POST of the fields as application/x-www-form-urlencoded (UTF-8, every byte but the
    // unreserved ones percent-escaped, so that "&", "=", "+", "%" and spaces survive).
    void postForm(const QUrl& url, const HttpFields& fields, Completion done, QObject* context = nullptr);
    // GET with extra header fields (they replace default fields of the same name).
    void get(const QUrl& url, const HttpHeaders& headers, Completion done, QObject* context = nullptr);
    // POST of a multipart/form-data body: the fields first (UTF-8 text), then the file parts.
    void postMultipart(const QUrl& url, const HttpFields& fields, const QList<HttpFilePart>& files, Progress progress,
                       Completion done, QObject* context = nullptr);

    // Cancels every request in flight; each completes with Error::Cancelled.
    void cancelAll();
    int requestsInFlight() const { return int(replies_.size()); }

    // The form body of postForm.
    static QByteArray formEncode(const HttpFields& fields);

private:
    QNetworkRequest makeRequest(const QUrl& url) const;
    void track(QNetworkReply* reply, Progress progress, Completion done, QObject* context);
    void finish(QNetworkReply* reply, const Completion& done, bool contextRequired, const QPointer<QObject>& context);
    // Completes a request that could not be started (an invalid URL) on the next turn of the loop.
    void failLater(const QString& why, Completion done, QObject* context);
    static HttpResult readResult(QNetworkReply* reply, bool cancelled);

    QNetworkAccessManager* manager_;
    HttpHeaders defaultHeaders_;
    std::chrono::milliseconds timeout_ = kDefaultTimeout;
    bool ignoresLocalCache_ = false;
    QSet<QNetworkReply*> replies_;
};

} // namespace plat
