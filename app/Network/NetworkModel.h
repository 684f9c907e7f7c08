#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

namespace plat {
class HttpSession;
}

namespace app {

// Endpoint paths; every URL is serverBaseURL() followed by one of them.
inline const QString kLoginPath = QStringLiteral("/4s/login_in4mob.json");
inline const QString kWorkOrderListPath = QStringLiteral("/4s/workorder/public/workorderlist.json");
inline const QString kWorkOrderFilesPath = QStringLiteral("/4s/workorder/public/getWorkOrderFiles.json");
inline const QString kAllTemplatePath = QStringLiteral("/4s/workorder/public/alltemplate.json");
inline const QString kUploadFilePath = QStringLiteral("/4s/workorder/public/uploadfile.json");

// Request parameters in the order they are sent (field name → value; a number goes as its
// decimal text).
using RequestParams = QList<std::pair<QString, QVariant>>;

// The app's one client of the workshop server: one HTTP session, the reply envelope
// ("errorCode", "errorMsg", "responseData") decoded into a success or a failure callback, the
// progress messages of a request on demand, and the last connectivity state.
class NetworkModel : public QObject {
    Q_OBJECT
public:
    // (result, data): result is the parsed reply (nothing for an empty body); data is the same
    // reply when it is a JSON object, else nothing.
    using FinishedBlock = std::function<void(const std::optional<QJsonValue>& result, const std::optional<QJsonObject>& data)>;
    // (code, msg, data): 3 and "网络连接异常" for a transport failure (cancellation included);
    // otherwise the reply's "errorCode" and "errorMsg" (nothing when it is not a text) and the
    // reply itself.
    using FailedBlock =
        std::function<void(qint64 code, const std::optional<QString>& msg, const std::optional<QJsonObject>& data)>;

    // Connectivity states.
    enum : int { NotDetermined = -1, NotReachable = 0, ReachableViaWWAN = 1, ReachableViaWiFi = 2 };

    // A request fails when nothing moves for this long.
    static constexpr std::chrono::milliseconds kRequestTimeout{12000};

    static NetworkModel& sharedNetworkModel();

    // Type 1: a form-encoded POST of param to url; type 0: a GET with param in the query.
    // controlHud: the caller shows failure messages itself; isShow: show progress messages.
    // Returns false when nothing was sent (no connection, or a type other than 0 and 1); neither
    // callback runs then. Otherwise exactly one callback runs later on the main thread, except
    // after a failed GET, which only shows its message.
    bool NexhttpRequest(int type, const std::optional<RequestParams>& param, const QString& url, bool controlHud, bool isShow,
                        FinishedBlock finshedBlock, FailedBlock failedBlock);
    // A multipart POST: one field per parameter, then (type 1) one "pdffile" part named
    // "pdffile.pdf" of type "application/pdf" per file. Returns false when nothing was sent
    // because there is no connection (neither callback runs); otherwise exactly one callback runs.
    bool NexhttpUpload(int type, const std::optional<RequestParams>& param, const QList<QByteArray>& files, const QString& url,
                       bool controlHud, bool isShow, FinishedBlock finshedBlock, FailedBlock failedBlock);

    // The envelope decoding of a reply that arrived: calls exactly one of the callbacks, shows nothing.
    // A reply object succeeds when its "errorCode" is absent, null, or has the integer value 0 (the
    // integer part of a number, a whole-number text, false); any other integer value fails with that
    // code. A code that has no integer value (other texts, arrays, objects) fails with 3 and the
    // "errorMsg", or "网络连接异常" when that is not a text: it is never taken for a success.
    // Anything but an object (an array, nothing) succeeds without data.
    static void returnWithResult(const std::optional<QJsonValue>& result, bool decrypt, const FinishedBlock& successblock,
                                 const FailedBlock& failblock);
    // A copy without backslashes, spaces, line feeds and carriage returns.
    static QString DataTOjsonString(const QString& text);
    // The JSON value of the text, or nothing when the text is null or not JSON.
    static std::optional<QJsonValue> dictionaryWithJsonString(const QString& text);
    // url, then "?k=v" for the first pair and "&k=v" for every further one, nothing encoded.
    static QString JsonTogetParamter(const RequestParams& param, const QString& url);

    void cancelAllRequest();
    // Follows the machine's connectivity; reports land in networkStats().
    void startMonitoring();
    // Removes every key of the user defaults.
    void clearUpaction();
    // Fetches the update manifest (updateManifestURL()) through the session, which from now on
    // ignores locally cached data, and shows the update dialog when the manifest offers a build
    // above the running one. No gate, no progress message; any failure ends it without a sign.
    // Main thread only.
    void checkUpdate();

    int networkStats() const { return networkStats_.load(); }
    void setNetworkStats(int state) { networkStats_.store(state); }
    // The session, made on first use by makeHttpSession (also after a null one was set).
    plat::HttpSession& httpsession();
    void setHttpsession(std::unique_ptr<plat::HttpSession> session);
    // A session as the client uses it: the app's default header fields ("app-version",
    // "versioncode", "enc", "device") and the given idle timeout.
    static std::unique_ptr<plat::HttpSession> makeHttpSession(std::chrono::milliseconds timeout = kRequestTimeout);

private:
    NetworkModel();
    ~NetworkModel() override;

    // Not determined until the monitor reports; that state passes the gate.
    std::atomic<int> networkStats_{NotDetermined};
    std::unique_ptr<plat::HttpSession> session_;
};

} // namespace app
