/*
 * Implements the shared server client. Each request first passes the connectivity gate
 * (networkStats_, fed by the reachability monitor), then goes out on one lazily made HttpSession
 * with its parameters as form fields, multipart fields or query text. The completion built by
 * outcome turns a transport failure into the fixed code 3 and hands a parsed reply to
 * returnWithResult, which decodes the envelope and calls exactly one callback. Progress messages
 * are shown at send time and dismissed or replaced in the completion when isShow is set. The
 * remaining statics are string and JSON helpers, and clearUpaction empties the user defaults.
 */
#include "Network/NetworkModel.h"

#include <cmath>
#include <limits>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMetaType>
#include <QRegularExpression>
#include <QUrl>

#include "Base/HUD.h"
#include "platform/core/Bundle.h"
#include "platform/core/UserDefaults.h"
#include "platform/net/HttpSession.h"
#include "platform/net/Reachability.h"

namespace app {

namespace {

const QString kNoNetworkMessage = QStringLiteral("没有可用网络，请在设置中开启网络");
const QString kLoadingMessage = QStringLiteral("正在加载");
const QString kUploadingMessage = QStringLiteral("正在上传");
const QString kConnectionErrorMessage = QStringLiteral("网络连接异常");
// Given to failedBlock both for a transport failure and for an errorCode that has no integer
// value.
constexpr qint64 kTransportFailureCode = 3;

// A parameter value as it is sent: text as it is, a number as its decimal text, a boolean as 1 or 0.
QString paramText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    // Checked before toString(), which would give "true" or "false" for a boolean; e.g. true gives
    // "1", 42 gives "42", and an invalid or null variant gives empty text.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return value.toString();
}

// One field per pair, in the given order with duplicates kept; no params gives an empty field
// list.
plat::HttpFields fieldsOf(const std::optional<RequestParams>& param)
{
    plat::HttpFields fields;
    if (param) {
        for (const auto& [name, value] : *param)
            fields.append({name, paramText(value)});
    }
    return fields;
}

// The URL text with exactly these thirteen characters percent-encoded: # % ^ { } " [ ] | \ < >
// and the space; every other character stays as it is.
QString encodeGetUrl(const QString& url)
{
    static const QString encoded = QStringLiteral("#%^{}\"[]|\\<> ");
    QString out;
    out.reserve(url.size());
    for (const QChar c : url) {
        // Each listed character becomes % and two upper-case hex digits: a space becomes %20, #
        // becomes %23.
        if (encoded.contains(c))
            out += QLatin1Char('%') + QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// The integer value of an "errorCode": a number's integer part, or a text of an optionally signed
// whole number. None for anything else (other texts, arrays, objects).
std::optional<qint64> errorCodeValue(const QJsonValue& code)
{
    // Booleans count as well, so false means success (0) and true fails with code 1.
    if (code.isBool())
        return code.toBool() ? 1 : 0;
    if (code.isDouble()) {
        const double truncated = std::trunc(code.toDouble());
        // Values at or beyond the qint64 range are clamped before the cast, because converting an
        // out-of-range double to an integer is undefined; e.g. 2.9 gives 2 and -0.5 gives 0, a
        // success.
        if (truncated >= double(std::numeric_limits<qint64>::max()))
            return std::numeric_limits<qint64>::max();
        if (truncated <= double(std::numeric_limits<qint64>::min()))
            return std::numeric_limits<qint64>::min();
        return qint64(truncated);
    }
    if (code.isString()) {
        static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
        // Surrounding white space is allowed: " -5 " gives -5, while "5a" and "1.0" give nothing.
        const QString text = code.toString().trimmed();
        if (!wholeNumber.match(text).hasMatch())
            return std::nullopt;
        bool ok = false;
        const qint64 value = text.toLongLong(&ok);
        if (ok)
            return value;
        // The pattern matched, so toLongLong can only have failed by overflow; the sign picks the
        // limit, e.g. twenty nines gives the qint64 maximum.
        return text.startsWith(QLatin1Char('-')) ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    }
    return std::nullopt;
}

// What a finished request does: its message first (only with isShow), then its callback.
plat::HttpSession::Completion outcome(bool isGet, bool controlHud, bool isShow, NetworkModel::FinishedBlock finshedBlock,
                                      NetworkModel::FailedBlock failedBlock)
{
    // Captures copies of the flags and both blocks, so the completion stays valid after the
    // sending call has returned.
    return [=](const plat::HttpResult& result) {
        if (!result.ok()) {
            if (isGet) {
                // A failed GET shows its message whatever controlHud says, and calls nothing.
                if (isShow)
                    HUDShowError(kConnectionErrorMessage);
                return;
            }
            if (isShow && !controlHud)
                HUDShowError(kConnectionErrorMessage);
            if (failedBlock)
                failedBlock(kTransportFailureCode, kConnectionErrorMessage, std::nullopt);
            return;
        }
        // These lambdas capture by reference; that holds because returnWithResult calls them
        // before it returns, still inside this completion.
        NetworkModel::returnWithResult(
            result.json, false,
            [&](const std::optional<QJsonValue>& reply, const std::optional<QJsonObject>& data) {
                // Dismisses the status or progress message shown when the request was sent.
                if (isShow)
                    HUDDismiss();
                if (finshedBlock)
                    finshedBlock(reply, data);
            },
            [&](qint64 code, const std::optional<QString>& msg, const std::optional<QJsonObject>& data) {
                // An errorMsg that is not text shows an empty error message.
                if (isShow && !controlHud)
                    HUDShowError(msg.value_or(QString()));
                if (failedBlock)
                    failedBlock(code, msg, data);
            });
    };
}

} // namespace

NetworkModel& NetworkModel::sharedNetworkModel()
{
    // Made once, whatever thread asks first, and kept until the process ends.
    static NetworkModel* instance = new NetworkModel();
    return *instance;
}

NetworkModel::NetworkModel() = default;
NetworkModel::~NetworkModel() = default;

// The version headers are read from the bundle once per made session, and "enc" and "device" are
// fixed; every request on the session carries all four.
std::unique_ptr<plat::HttpSession> NetworkModel::makeHttpSession(std::chrono::milliseconds timeout)
{
    auto session = std::make_unique<plat::HttpSession>();
    session->setTimeout(timeout);
    session->setDefaultHeader("app-version",
                              plat::Bundle::infoValue(QStringLiteral("CFBundleShortVersionString")).toString().toUtf8());
    session->setDefaultHeader("versioncode", plat::Bundle::infoValue(QStringLiteral("CFBundleVersion")).toString().toUtf8());
    session->setDefaultHeader("enc", "true");
    session->setDefaultHeader("device", "ios");
    return session;
}

plat::HttpSession& NetworkModel::httpsession()
{
    // Made on first use, and again after setHttpsession(nullptr) left the slot empty.
    if (!session_)
        session_ = makeHttpSession();
    return *session_;
}

void NetworkModel::setHttpsession(std::unique_ptr<plat::HttpSession> session)
{
    session_ = std::move(session);
}

bool NetworkModel::NexhttpRequest(int type, const std::optional<RequestParams>& param, const QString& url, bool controlHud,
                                  bool isShow, FinishedBlock finshedBlock, FailedBlock failedBlock)
{
    // The gate comes before the type check, so with no connection even an invalid type shows the
    // no-network message; NotDetermined (-1) and both reachable states pass.
    if (networkStats() == NotReachable) {
        if (isShow)
            HUDShowInfo(kNoNetworkMessage);
        return false;
    }
    // Checked before any HUD call, so a bad type leaves no loading status behind.
    if (type != 0 && type != 1)
        return false; // no such request: nothing shown, nothing sent

    if (isShow)
        HUDShowStatus(kLoadingMessage);

    if (type == 1) {
        httpsession().postForm(QUrl(url), fieldsOf(param),
                               outcome(false, controlHud, isShow, std::move(finshedBlock), std::move(failedBlock)));
        return true;
    }

    // Only the URL itself is encoded; the parameters are appended afterwards with their text as it
    // is.
    QString getUrl = encodeGetUrl(url);
    if (param)
        getUrl = JsonTogetParamter(*param, getUrl);
    // TolerantMode makes QUrl correct rather than reject raw characters still in the text, such as
    // those from parameter values.
    httpsession().get(QUrl(getUrl, QUrl::TolerantMode), {{"Content-Type", "application/json; charset=utf-8"}},
                      outcome(true, controlHud, isShow, std::move(finshedBlock), std::move(failedBlock)));
    return true;
}

bool NetworkModel::NexhttpUpload(int type, const std::optional<RequestParams>& param, const QList<QByteArray>& files,
                                 const QString& url, bool controlHud, bool isShow, FinishedBlock finshedBlock,
                                 FailedBlock failedBlock)
{
    // Same gate as NexhttpRequest, but type is not checked, so any type still sends the fields.
    if (networkStats() == NotReachable) {
        if (isShow)
            HUDShowInfo(kNoNetworkMessage);
        return false;
    }
    if (isShow)
        HUDShowProgress(kUploadingMessage, 0);

    QList<plat::HttpFilePart> parts;
    // Only type 1 attaches files; for any other type the files are ignored and only the fields are
    // sent.
    if (type == 1) {
        for (const QByteArray& file : files)
            parts.append({QStringLiteral("pdffile"), QStringLiteral("pdffile.pdf"), "application/pdf", file});
    }
    plat::HttpSession::Progress progress;
    if (isShow) {
        progress = [](qint64 sent, qint64 total) {
            // A total of 0 or less means the size is unknown and would divide by zero, so such
            // reports are skipped; e.g. 512 of 2048 bytes shows 0.25.
            if (total > 0)
                HUDShowProgress(kUploadingMessage, double(sent) / double(total));
        };
    }
    httpsession().postMultipart(QUrl(url), fieldsOf(param), parts, std::move(progress),
                                outcome(false, controlHud, isShow, std::move(finshedBlock), std::move(failedBlock)));
    return true;
}

// The decrypt flag has no effect; the reply is decoded as it arrived.
void NetworkModel::returnWithResult(const std::optional<QJsonValue>& result, bool /*decrypt*/, const FinishedBlock& successblock,
                                    const FailedBlock& failblock)
{
    // Every success passes the whole parsed reply as result; data is the reply object when there
    // is one.
    const auto succeed = [&](const std::optional<QJsonObject>& data) {
        if (successblock)
            successblock(result, data);
    };
    if (!result || !result->isObject())
        return succeed(std::nullopt); // an array, or no reply at all

    const QJsonObject reply = result->toObject();
    const QJsonValue code = reply.value(QStringLiteral("errorCode"));
    // For example {"errorCode":0} and {"errorCode":"0"} succeed, {"errorCode":"E1"} fails with 3,
    // and {"errorCode":7,"errorMsg":5} fails with 7 and no message.
    if (code.isUndefined() || code.isNull())
        return succeed(reply);

    const QJsonValue message = reply.value(QStringLiteral("errorMsg"));
    const std::optional<QString> msg = message.isString() ? std::optional<QString>(message.toString()) : std::nullopt;
    const std::optional<qint64> value = errorCodeValue(code);
    if (!value) {
        // A code that says neither success nor which failure: never taken for a success.
        if (failblock)
            failblock(kTransportFailureCode, msg ? msg : std::optional<QString>(kConnectionErrorMessage), reply);
        return;
    }
    if (*value == 0)
        return succeed(reply);
    if (failblock)
        failblock(*value, msg, reply);
}

// The characters go everywhere, inside JSON string values too; e.g. the text { "a b": 1 } becomes
// {"ab":1}.
QString NetworkModel::DataTOjsonString(const QString& text)
{
    QString out = text;
    out.remove(QLatin1Char('\\'));
    out.remove(QLatin1Char(' '));
    out.remove(QLatin1Char('\n'));
    out.remove(QLatin1Char('\r'));
    return out;
}

std::optional<QJsonValue> NetworkModel::dictionaryWithJsonString(const QString& text)
{
    // A null text returns without parsing; an empty one is parsed, fails and gives nothing as
    // well.
    if (text.isNull())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // A parse error or a null document gives nothing; otherwise the top level is returned as an
    // object or as an array.
    if (error.error != QJsonParseError::NoError || document.isNull())
        return std::nullopt;
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

QString NetworkModel::JsonTogetParamter(const RequestParams& param, const QString& url)
{
    QString out = url;
    bool first = true;
    for (const auto& [key, value] : param) {
        // For example, url "u" with (a, 1) and (b, true) gives "u?a=1&b=1".
        out += (first ? QLatin1Char('?') : QLatin1Char('&')) + key + QLatin1Char('=') + paramText(value);
        first = false;
    }
    return out;
}

void NetworkModel::cancelAllRequest()
{
    // Makes no session when none exists yet, since then there is nothing to cancel.
    if (session_)
        session_->cancelAll();
}

void NetworkModel::startMonitoring()
{
    plat::Reachability& monitor = plat::Reachability::shared();
    // Each report is stored in the atomic networkStats_, so the gate reads the latest state
    // without a lock.
    monitor.setStatusChangeBlock(this, [this](int status) { setNetworkStats(status); });
    monitor.startMonitoring();
}

void NetworkModel::clearUpaction()
{
    plat::UserDefaults& defaults = plat::UserDefaults::standard();
    // Every key goes, the stored server address and a configured update manifest URL included; the
    // defaults are written to disk after each removal.
    for (const QString& key : defaults.allKeys()) {
        defaults.removeObjectForKey(key);
        defaults.synchronize();
    }
}

} // namespace app
