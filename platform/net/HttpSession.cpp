/*
 * Sends HTTP requests through one network manager and turns each reply into an HttpResult.
 * postForm, get and postMultipart check the URL, build the request with makeRequest (default
 * headers, transfer timeout, cache control) and pass the reply to track, which records it in
 * replies_ and connects its progress and finished signals. finish removes the reply from replies_
 * before anything else, so each reply completes at most once, whether it ends normally, through
 * cancelAll or in the destructor. readResult decides the outcome, and this class deletes its
 * replies itself.
 */
#include "platform/net/HttpSession.h"

#include <algorithm>
#include <limits>

#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "platform/core/Release.h"

namespace plat {

namespace {

// Marks a reply aborted by cancelAll, so readResult can tell a cancellation from a transfer
// timeout, which also shows as OperationCanceledError.
const char* const kCancelledProperty = "wsCancelled";

bool isHttpUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// The media type of a Content-Type value, without parameters, in lower case.
QByteArray mediaType(const QByteArray& contentType)
{
    const qsizetype semicolon = contentType.indexOf(';');
    // Example: "Application/JSON; charset=utf-8" gives "application/json"; a value without ';' is
    // trimmed and lowered whole.
    return (semicolon < 0 ? contentType : contentType.left(semicolon)).trimmed().toLower();
}

bool isAcceptedContentType(const QByteArray& contentType)
{
    const QByteArray type = mediaType(contentType);
    return type == "application/json" || type == "text/json" || type == "text/javascript" || type == "text/plain";
}

// A quoted-string parameter of Content-Disposition: quotes and line breaks are escaped as
// RFC 7578 section 2 describes, so that a name cannot end the header early.
QByteArray dispositionParameter(const QString& value)
{
    QByteArray bytes = value.toUtf8();
    // The replacements work on the UTF-8 bytes, so a name such as a"b becomes "a%22b" inside the
    // quotes.
    bytes.replace("\"", "%22");
    bytes.replace("\r", "%0D");
    bytes.replace("\n", "%0A");
    return '"' + bytes + '"';
}

HttpResult transportFailure(HttpResult::Error error, const QString& why)
{
    // The result carries no status code and no JSON; callers that got a response set statusCode
    // themselves.
    HttpResult result;
    result.error = error;
    result.errorString = why;
    return result;
}

} // namespace

HttpSession::HttpSession(QObject* parent)
    : QObject(parent)
    , manager_(new QNetworkAccessManager(this))
{
    // Replies belong to this class: finish releases each one later and the destructor deletes the
    // ones still pending, so the manager must not delete them too.
    manager_->setAutoDeleteReplies(false);
}

HttpSession::~HttpSession()
{
    // Requests still in flight end silently: nobody is left to hear of them.
    const QSet<QNetworkReply*> pending = std::exchange(replies_, {});
    for (QNetworkReply* reply : pending) {
        // Disconnecting before the abort keeps finish from running for it, so no completion is
        // called; replies_ is already empty by then.
        reply->disconnect(this);
        reply->abort();
        delete reply;
    }
}

void HttpSession::setDefaultHeader(const QByteArray& name, const QByteArray& value)
{
    for (auto& [existing, existingValue] : defaultHeaders_) {
        // Names compare case-insensitively: setting "accept" after "Accept" replaces the value but
        // keeps the first spelling and position.
        if (existing.compare(name, Qt::CaseInsensitive) == 0) {
            existingValue = value;
            return;
        }
    }
    defaultHeaders_.append({name, value});
}

void HttpSession::setTimeout(std::chrono::milliseconds timeout)
{
    // A zero or negative timeout becomes 1 ms, so 0 never reaches setTransferTimeout, where it
    // would turn the timeout off.
    timeout_ = std::max(timeout, std::chrono::milliseconds(1));
}

QByteArray HttpSession::formEncode(const HttpFields& fields)
{
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        // Example: the pair ("a b", "x&y=1") encodes as "a%20b=x%26y%3D1". Pairs are joined with
        // '&' in list order, and an empty list gives an empty body.
        body += name.toUtf8().toPercentEncoding() + '=' + value.toUtf8().toPercentEncoding();
    }
    return body;
}

QNetworkRequest HttpSession::makeRequest(const QUrl& url) const
{
    QNetworkRequest request(url);
    for (const auto& [name, value] : defaultHeaders_)
        request.setRawHeader(name, value);
    // setTransferTimeout takes int milliseconds, so a longer duration is clamped to the int
    // maximum instead of overflowing.
    request.setTransferTimeout(int(std::min<qint64>(timeout_.count(), std::numeric_limits<int>::max())));
    if (ignoresLocalCache_)
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    return request;
}

void HttpSession::postForm(const QUrl& url, const HttpFields& fields, Completion done, QObject* context)
{
    if (!isHttpUrl(url))
        return failLater(QStringLiteral("not an http(s) URL: ") + url.toString(), std::move(done), context);
    QNetworkRequest request = makeRequest(url);
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    // No progress callback is given, so form posts report no upload progress.
    track(manager_->post(request, formEncode(fields)), {}, std::move(done), context);
}

void HttpSession::get(const QUrl& url, const HttpHeaders& headers, Completion done, QObject* context)
{
    if (!isHttpUrl(url))
        return failLater(QStringLiteral("not an http(s) URL: ") + url.toString(), std::move(done), context);
    QNetworkRequest request = makeRequest(url);
    // These are set after the defaults, so setRawHeader replaces a default field of the same name.
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    track(manager_->get(request), {}, std::move(done), context);
}

void HttpSession::postMultipart(const QUrl& url, const HttpFields& fields, const QList<HttpFilePart>& files, Progress progress,
                                Completion done, QObject* context)
{
    if (!isHttpUrl(url))
        return failLater(QStringLiteral("not an http(s) URL: ") + url.toString(), std::move(done), context);
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto& [name, value] : fields) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=" + dispositionParameter(name));
        part.setBody(value.toUtf8());
        multipart->append(part);
    }
    for (const HttpFilePart& file : files) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition",
                          "form-data; name=" + dispositionParameter(file.fieldName) +
                              "; filename=" + dispositionParameter(file.fileName));
        part.setRawHeader("Content-Type", file.contentType);
        part.setBody(file.data);
        multipart->append(part);
    }
    QNetworkReply* reply = manager_->post(makeRequest(url), multipart);
    // The multipart must outlive the upload; as a child of the reply it is freed along with the
    // reply.
    multipart->setParent(reply);
    track(reply, std::move(progress), std::move(done), context);
}

void HttpSession::cancelAll()
{
    // A copy, because an abort can run finish at once, and finish removes replies from replies_
    // during the loop.
    const QSet<QNetworkReply*> pending = replies_;
    for (QNetworkReply* reply : pending) {
        if (!replies_.contains(reply))
            continue; // finished meanwhile, from a completion run by an earlier abort
        // Set before the abort because finish may run inside abort() and reads this property
        // there.
        reply->setProperty(kCancelledProperty, true);
        reply->abort();
    }
}

void HttpSession::track(QNetworkReply* reply, Progress progress, Completion done, QObject* context)
{
    replies_.insert(reply);
    // A null context means no check. A non-null one is watched through a QPointer, and callbacks
    // are skipped once it is destroyed.
    const bool contextRequired = context != nullptr;
    const QPointer<QObject> guard(context);
    if (progress) {
        connect(reply, &QNetworkReply::uploadProgress, this,
                [progress = std::move(progress), contextRequired, guard](qint64 sent, qint64 total) {
                    // The network layer closes with a report of 0 of 0; it says nothing.
                    if (total <= 0 || (contextRequired && !guard))
                        return;
                    progress(sent, total);
                });
    }
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, done = std::move(done), contextRequired, guard] { finish(reply, done, contextRequired, guard); });
}

void HttpSession::finish(QNetworkReply* reply, const Completion& done, bool contextRequired, const QPointer<QObject>& context)
{
    // Fails for a reply that has already completed or that the destructor cleared, so a completion
    // is never called twice.
    if (!replies_.remove(reply))
        return;
    // Stops any further progress reports for this reply.
    reply->disconnect(this);
    // The result is read in full before the reply is released.
    const HttpResult result = readResult(reply, reply->property(kCancelledProperty).toBool());
    release(reply, Release::Later); // its finished() is being handled
    // Last: the completion may well destroy this session.
    if (done && (!contextRequired || context))
        done(result);
}

void HttpSession::failLater(const QString& why, Completion done, QObject* context)
{
    const bool contextRequired = context != nullptr;
    QMetaObject::invokeMethod(
        this,
        [why, done = std::move(done), contextRequired, guard = QPointer<QObject>(context)] {
            // Queued on this session, so the call is dropped if the session is destroyed first.
            if (done && (!contextRequired || guard))
                done(transportFailure(HttpResult::Error::Connection, why));
        },
        Qt::QueuedConnection);
}

HttpResult HttpSession::readResult(QNetworkReply* reply, bool cancelled)
{
    if (cancelled)
        return transportFailure(HttpResult::Error::Cancelled, QStringLiteral("cancelled"));

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // 0 when no response arrived; HttpResult keeps that value for such failures.
    const int statusCode = status.isValid() ? status.toInt() : 0;
    // The status is checked before the network error, so a 404 that also carries an error reports
    // Status with code 404 and not Connection.
    if (status.isValid() && (statusCode < 200 || statusCode > 299)) {
        HttpResult result = transportFailure(HttpResult::Error::Status, QStringLiteral("HTTP status %1").arg(statusCode));
        result.statusCode = statusCode;
        return result;
    }
    const QNetworkReply::NetworkError error = reply->error();
    // Reached with a valid status in 200..299 only when the body broke off; that status is kept in
    // the result.
    if (!status.isValid() || error != QNetworkReply::NoError) {
        // No response, or the connection failed while the body came in. A transfer timeout
        // aborts the request with OperationCanceledError (TimeoutError in later releases).
        const bool timedOut = error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError;
        HttpResult result = transportFailure(timedOut ? HttpResult::Error::Timeout : HttpResult::Error::Connection,
                                             reply->errorString());
        result.statusCode = statusCode;
        return result;
    }

    HttpResult result;
    result.statusCode = statusCode;
    const QByteArray body = reply->readAll();
    // An empty body succeeds without JSON, whatever its content type.
    if (body.isEmpty())
        return result;
    const QByteArray contentType = reply->rawHeader("Content-Type");
    if (!isAcceptedContentType(contentType)) {
        result.error = HttpResult::Error::ContentType;
        result.errorString = QStringLiteral("unacceptable content type: ") + QString::fromLatin1(contentType);
        return result;
    }
    // A single space counts as an empty reply only once its content type has passed the check.
    if (body == " ")
        return result;

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // Either a parse error or a null document gives Parse, with Qt's message for logs.
    if (parseError.error != QJsonParseError::NoError || document.isNull()) {
        result.error = HttpResult::Error::Parse;
        result.errorString = parseError.errorString();
        return result;
    }
    // Any document that is not an object is stored as an array.
    result.json = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    return result;
}

} // namespace plat
