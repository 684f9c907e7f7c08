/*
 * Maps the workshop server's HTTP endpoints onto database queries and upload storage, and answers
 * each request with a JSON envelope. install registers each handler on a GuardedServer and wraps
 * it in guarded, so a thrown ApiError becomes an error reply and any other std::exception becomes
 * a 500. It also installs a RequestGate that checks path, method and body length before a body is
 * read, and an error handler for requests that never reach a handler. Handlers read fields through
 * RequestFields, validate them, query Database and reply through replyData. uploadFile streams a
 * multipart body, writes its single pdffile part to an IncomingFile, checks the fields, commits
 * the file through UploadStore and records it in the database.
 */
#include "Routes.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

#include <httplib.h>

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include "ApiReply.h"
#include "Database.h"
#include "GuardedServer.h"
#include "IncomingFile.h"
#include "MultipartReader.h"
#include "RequestFields.h"
#include "Secrets.h"
#include "UploadStore.h"

namespace wsserver {

namespace {

// Each path is registered through exactly() in install and is also passed to the gate in the
// constructor, so a new endpoint must be added in both places.
const std::string kLoginPath = "/4s/login_in4mob.json";
const std::string kWorkOrderListPath = "/4s/workorder/public/workorderlist.json";
const std::string kWorkOrderFilesPath = "/4s/workorder/public/getWorkOrderFiles.json";
const std::string kAllTemplatePath = "/4s/workorder/public/alltemplate.json";
const std::string kUploadFilePath = "/4s/workorder/public/uploadfile.json";

// Order pages default to 20 rows and are cut to 100. Template pages default to 500 and are cut at
// 500, so a template request asking for 1000 rows gets 500.
constexpr std::int64_t kOrderPageSize = 20;
constexpr std::int64_t kOrderPageSizeCap = 100;
constexpr std::int64_t kTemplatePageSize = 500;
constexpr std::int64_t kTemplatePageSizeCap = 500;
// Bounds pageNo so that (pageNo - 1) * pageSize is at most 999,999 * 500, far inside int64.
constexpr std::int64_t kHighestPageNo = 1'000'000;
// Largest value, in bytes, of a plain multipart field in uploadFile; a longer value makes the
// whole upload fail.
constexpr std::size_t kUploadFieldBytes = 256;

QString timeText(const QDateTime& when)
{
    // Second-resolution text form that is stored and returned as upload_datetime.
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString badField(const char* name)
{
    // Error text naming the field, used with kBadField for each field that fails validation.
    return QStringLiteral("参数格式错误：%1").arg(QString::fromUtf8(name));
}

struct PageRequest {
    std::int64_t pageNo = 1;
    std::int64_t pageSize = 20;
    // Rows to skip: pageNo 3 with pageSize 20 skips 40 rows.
    std::int64_t offset() const { return (pageNo - 1) * pageSize; }
};

// pageNo from 1 (default 1); pageSize from 1, larger sizes are cut to the cap.
PageRequest pageOf(const RequestFields& fields, std::int64_t defaultSize, std::int64_t sizeCap)
{
    PageRequest page;
    // A missing pageNo means the first page. Out-of-range values are rejected rather than clamped,
    // unlike pageSize.
    page.pageNo = fields.number("pageNo").value_or(1);
    if (page.pageNo < 1 || page.pageNo > kHighestPageNo)
        throw ApiError(kBadField, badField("pageNo"));
    page.pageSize = fields.number("pageSize").value_or(defaultSize);
    if (page.pageSize < 1)
        throw ApiError(kBadField, badField("pageSize"));
    // For example, pageSize 250 on the order list becomes 100, and the reply reports 100.
    page.pageSize = std::min(page.pageSize, sizeCap);
    return page;
}

// An absent field gives nullopt, meaning no filter. A value outside kLowestStatus..kHighestStatus
// is an error rather than an empty result.
std::optional<int> statusOf(const RequestFields& fields, const char* name)
{
    const auto code = fields.number(name);
    if (!code)
        return std::nullopt;
    if (*code < kLowestStatus || *code > kHighestStatus)
        throw ApiError(kBadField, badField(name));
    return static_cast<int>(*code);
}

// The user named by an optional "userid" field, which must exist when given.
std::optional<User> optionalUser(Database& database, const RequestFields& fields)
{
    const auto id = fields.optionalId("userid");
    if (!id)
        return std::nullopt;
    // A userid that is given but unknown is an error, so a filter never silently matches nothing.
    auto user = database.userById(*id);
    if (!user)
        throw ApiError(kUnknownUser, QStringLiteral("用户不存在"));
    return user;
}

QJsonValue idOrNull(const std::optional<std::int64_t>& id)
{
    // A missing id is sent as JSON null, not 0.
    return id ? QJsonValue(qint64(*id)) : QJsonValue(QJsonValue::Null);
}

QJsonObject orderJson(const WorkOrder& order)
{
    // A null adviser becomes JSON null, and the entry time keeps only its first 16 characters.
    return QJsonObject{
        {QStringLiteral("id"), qint64(order.id)},
        {QStringLiteral("workordernum"), order.workordernum},
        {QStringLiteral("car_number"), order.carNumber},
        {QStringLiteral("realname"), order.adviser.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(order.adviser)},
        {QStringLiteral("fmtcar_jcdatetime"), order.entryTime.left(16)},
        {QStringLiteral("status"), order.status},
        {QStringLiteral("userid"), idOrNull(order.workerId)},
    };
}

QJsonObject templateJson(const Template& entry)
{
    return QJsonObject{
        {QStringLiteral("templateid"), qint64(entry.id)},
        {QStringLiteral("templatename"), entry.name},
    };
}

QJsonObject historyJson(const HistoryEntry& entry)
{
    return QJsonObject{
        {QStringLiteral("id"), qint64(entry.id)},
        {QStringLiteral("templateid"), qint64(entry.templateId)},
        {QStringLiteral("templatename"), entry.templateName},
        {QStringLiteral("userid"), qint64(entry.userId)},
        {QStringLiteral("realname"), entry.uploaderName},
        {QStringLiteral("username"), entry.uploaderUsername},
        {QStringLiteral("upload_datetime"), entry.uploadedAt},
        {QStringLiteral("filesize"), qint64(entry.size)},
    };
}

// The route pattern (a regular expression) that matches exactly this path.
std::string exactly(const std::string& path)
{
    // Escapes only '.', the one regular-expression metacharacter the route paths contain. For
    // example, "/a.json" becomes "/a\.json", so "/aXjson" no longer matches.
    std::string pattern;
    for (const char c : path) {
        if (c == '.')
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// The path as one printable log line: control characters become '?', long paths are cut.
std::string printable(const std::string& path)
{
    // Cuts to 200 bytes before scanning, so the log line stays bounded. Bytes 0x80 and above pass
    // through unchanged.
    std::string line = path.substr(0, 200);
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    return line;
}

// The methods the HTTP library parses a request line of; any other leaves the request unparsed.
bool libraryKnowsMethod(const std::string& method)
{
    for (const char* known : {"GET", "HEAD", "POST", "PUT", "DELETE", "CONNECT", "OPTIONS", "TRACE", "PATCH", "PRI"}) {
        if (method == known)
            return true;
    }
    return false;
}

// Whether the text is an HTTP method name (a token, RFC 9110 5.6.2).
bool isMethodToken(const std::string& text)
{
    static const std::string kSymbols = "!#$%&'*+-.^_`|~";
    // Empty text is not a token. For example, "FOO" is a token and "GE T" is not.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || kSymbols.find(c) != std::string::npos;
    });
}

// Runs a handler and turns what it throws into an error envelope.
template <typename Run>
void guarded(httplib::Response& response, Run&& run)
{
    // An ApiError keeps its own code and message. Any other std::exception is logged to stderr and
    // answered with a generic 500 whose body carries none of the exception text. Anything else
    // propagates to the server's exception handler.
    try {
        run();
    } catch (const ApiError& error) {
        replyError(response, error.code(), error.message());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "workshop-server: request failed: %s\n", error.what());
        replyError(response, kServerFailure, QStringLiteral("服务器内部错误"), 500);
    }
}

} // namespace

// The gate learns the four form endpoints, the upload endpoint with its byte limit, and the
// manifest path only when a file was given. manifestFile_ is declared before gate_, so it has
// already been moved in when the gate's argument reads it; reordering the members would break
// this.
Routes::Routes(Database& database, const UploadStore& uploads, std::int64_t maxUploadBytes, std::string manifestFile)
    : database_(database)
    , uploads_(uploads)
    , manifestFile_(std::move(manifestFile))
    , gate_({kLoginPath, kWorkOrderListPath, kAllTemplatePath, kWorkOrderFilesPath}, kUploadFilePath, maxUploadBytes,
            manifestFile_.empty() ? std::vector<std::string>() : std::vector<std::string>{kUpdateManifestPath})
{
}

void Routes::install(GuardedServer& server)
{
    using httplib::Request;
    using httplib::Response;
    // Adapts a member handler to the library's two-argument handler and runs it inside guarded.
    // Each lambda captures this, so the Routes object must outlive the server.
    auto form = [this](void (Routes::*handler)(const Request&, Response&)) {
        return [this, handler](const Request& request, Response& response) {
            guarded(response, [&] { (this->*handler)(request, response); });
        };
    };
    server.Post(exactly(kLoginPath), form(&Routes::login));
    server.Post(exactly(kWorkOrderListPath), form(&Routes::workOrderList));
    server.Post(exactly(kAllTemplatePath), form(&Routes::allTemplates));
    server.Post(exactly(kWorkOrderFilesPath), form(&Routes::workOrderFiles));
    // The upload route takes the three-argument form with a ContentReader, so its body is streamed
    // in chunks rather than buffered whole.
    server.Post(exactly(kUploadFilePath),
                [this](const Request& request, Response& response, const httplib::ContentReader& reader) {
                    guarded(response, [&] { uploadFile(request, response, reader); });
                });
    // Without a manifest file this route is not registered, and a GET on the path falls to the
    // error handler.
    if (!manifestFile_.empty())
        server.Get(exactly(kUpdateManifestPath), form(&Routes::updateManifest));

    // Paths, methods and body lengths are checked before a body is read.
    server.setGate([this](Request& request) { return gate_.check(request); });

    // Unknown paths, bodies too large and requests that cannot be read still get an envelope.
    server.set_error_handler([this](const Request& request, Response& response) {
        // An envelope already written by a handler or by guarded is kept as it is.
        if (!response.body.empty())
            return;
        // A request line with a method the HTTP library does not know is left unparsed but for
        // its parts: it gets the answer to any method other than POST.
        if (response.status == 400 && request.path.empty() && !libraryKnowsMethod(request.method) &&
            isMethodToken(request.method) && (request.version == "HTTP/1.1" || request.version == "HTTP/1.0")) {
            // Drops the query string and percent-decodes the path, keeping '+' as is, so the gate
            // judges the same path a parsed request would carry.
            const std::string path = httplib::detail::decode_url(request.target.substr(0, request.target.find('?')), false);
            // If the gate refuses this method on this path, its refusal replaces the generic 400;
            // otherwise the switch below answers.
            if (const auto refusal = gate_.methodAndPath(request.method, path)) {
                refusal->writeTo(response);
                return;
            }
        }
        // Keeps the library's status and maps 404 and 413 to their own error codes. Every other
        // status gets the bad-request code.
        const int status = response.status;
        switch (status) {
        case 404:
            replyError(response, kUnknownPath, QStringLiteral("接口不存在"), status);
            break;
        case 413:
            replyError(response, kTooLarge, QStringLiteral("请求数据过大"), status);
            break;
        default:
            replyError(response, kBadRequest, QStringLiteral("请求格式错误"), status);
            break;
        }
    });
    // Reached only by exceptions that escape guarded, such as ones not derived from
    // std::exception. The reply carries no detail of the exception.
    server.set_exception_handler([](const Request&, Response& response, std::exception_ptr) {
        replyError(response, kServerFailure, QStringLiteral("服务器内部错误"), 500);
    });
    // One line per request: method, path and status; never a field, a password or a session id.
    server.set_logger([](const Request& request, const Response& response) {
        std::fprintf(stderr, "%s %s %d\n", printable(request.method).c_str(), printable(request.path).c_str(), response.status);
    });

    // The gate refuses longer bodies before they are read; this holds should one get past it.
    server.set_payload_max_length(static_cast<std::size_t>(gate_.maxUploadBytes()) + RequestGate::kUploadFramingBytes);
}

// Fields come only from the body. When no user matches, verifyNothing spends one key derivation,
// so an unknown username and a wrong password cost about the same time and get the same error.
void Routes::login(const httplib::Request& request, httplib::Response& response)
{
    // Credentials come in the body only: a URL with them ends up in logs and histories.
    const RequestFields fields = RequestFields::fromFormBody(request);
    const QString username = fields.requiredText("username");
    const QString password = fields.requiredText("password");
    const std::optional<User> user = database_.userByUsername(username);
    bool accepted = false;
    if (user)
        accepted = verifyPassword(password, user->passwordHash);
    else
        verifyNothing(password);
    if (!accepted)
        throw ApiError(kWrongCredentials, QStringLiteral("工号或密码错误"));
    // accepted can be true only when user holds a value, so dereferencing user here is always
    // valid. The session id is 32 random bytes, sent as 64 hex characters, and this handler does
    // not store it.
    replyData(response,
              QJsonObject{
                  {QStringLiteral("sessionid"), randomHex(32)},
                  {QStringLiteral("userid"), qint64(user->id)},
                  {QStringLiteral("realname"), user->realname},
                  {QStringLiteral("username"), user->username},
              });
}

void Routes::workOrderList(const httplib::Request& request, httplib::Response& response)
{
    const RequestFields fields = RequestFields::fromForm(request);
    const PageRequest page = pageOf(fields, kOrderPageSize, kOrderPageSizeCap);
    OrderQuery query;
    query.plate = fields.text("car_number").value_or(QString());
    query.status = statusOf(fields, "status");
    query.maxStatus = statusOf(fields, "ltandeqstatus");
    // A userid sets the worker filter to that user's id. An unknown userid is an error, not an
    // empty list.
    if (const auto user = optionalUser(database_, fields))
        query.workerId = user->id;
    query.offset = page.offset();
    query.limit = page.pageSize;

    const Page<WorkOrder> orders = database_.workOrders(query);
    QJsonArray results;
    for (const WorkOrder& order : orders.rows)
        results.append(orderJson(order));
    // totalCount is the database's count for the whole query, while results holds at most pageSize
    // rows.
    replyData(response,
              QJsonObject{
                  {QStringLiteral("results"), results},
                  {QStringLiteral("pageNo"), qint64(page.pageNo)},
                  {QStringLiteral("pageSize"), qint64(page.pageSize)},
                  {QStringLiteral("totalCount"), qint64(orders.total)},
              });
}

void Routes::allTemplates(const httplib::Request& request, httplib::Response& response)
{
    const RequestFields fields = RequestFields::fromForm(request);
    // Called only to reject an unknown userid; the template query does not use the user.
    optionalUser(database_, fields);
    const PageRequest page = pageOf(fields, kTemplatePageSize, kTemplatePageSizeCap);
    const Page<Template> templates = database_.templates(page.offset(), page.pageSize);
    QJsonArray rows;
    for (const Template& entry : templates.rows)
        rows.append(templateJson(entry));
    // Replies with a bare array, without page numbers or a total.
    replyData(response, rows);
}

void Routes::workOrderFiles(const httplib::Request& request, httplib::Response& response)
{
    const RequestFields fields = RequestFields::fromForm(request);
    optionalUser(database_, fields);
    const std::int64_t orderId = fields.requiredId("workorder_id");
    // An unknown order is an error, which tells it apart from an order with no uploads: that one
    // gives an empty array.
    if (!database_.workOrderById(orderId))
        throw ApiError(kUnknownOrder, QStringLiteral("工单不存在"));
    QJsonArray rows;
    for (const HistoryEntry& entry : database_.uploadsOfOrder(orderId))
        rows.append(historyJson(entry));
    replyData(response, rows);
}

void Routes::updateManifest(const httplib::Request&, httplib::Response& response)
{
    // Read at every request, so that a manifest changed on disk is served at once.
    QFile file(QString::fromStdString(manifestFile_));
    // A missing or unreadable file gets a 500 envelope. Otherwise the file's bytes are sent
    // unchanged, not wrapped in an envelope.
    if (!file.open(QIODevice::ReadOnly))
        return replyError(response, kServerFailure, QStringLiteral("更新信息不可用"), 500);
    const QByteArray text = file.readAll();
    response.set_content(text.constData(), static_cast<std::size_t>(text.size()), "text/plain; charset=utf-8");
}

void Routes::uploadFile(const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& reader)
{
    // The gate let only multipart bodies through, their boundary in its header.
    const std::string boundary = request.get_header_value(RequestGate::kBoundaryHeader);
    if (boundary.empty())
        throw ApiError(kBadUpload, QStringLiteral("上传数据格式错误：需要multipart/form-data"));

    // The plain fields are kept (each within a small size); the one "pdffile" part is written
    // straight to a temporary file, counted, and dropped as soon as it is too large.
    std::multimap<std::string, std::string> plainFields;
    // fileParts counts every pdffile part, so a second one is detected even though only the first
    // is written.
    std::unique_ptr<IncomingFile> file;
    int fileParts = 0;
    bool tooLarge = false;
    bool fieldTooLong = false;
    enum class Part { Field, Pdf, Ignored } part = Part::Ignored;
    std::string* fieldValue = nullptr;

    MultipartReader multipart(
        boundary,
        [&](const MultipartReader::PartHeader& header) {
            if (header.name == "pdffile") {
                // The first pdffile part opens a new IncomingFile in the uploads folder, and each
                // later pdffile part is ignored.
                part = ++fileParts == 1 ? Part::Pdf : Part::Ignored;
                if (part == Part::Pdf)
                    file = std::make_unique<IncomingFile>(uploads_.folder());
            } else if (header.filename.empty() && plainFields.size() < 16) {
                part = Part::Field;
                // Points at the value inside the multimap. A multimap's elements keep their
                // addresses as later fields are inserted, so the pointer stays valid.
                fieldValue = &plainFields.emplace(header.name, std::string())->second;
            } else {
                part = Part::Ignored;
            }
        },
        [&](const char* data, std::size_t size) {
            if (part == Part::Pdf && !tooLarge) {
                // Stops once the file would pass the limit. With a 10 MiB limit, a chunk taking
                // the file from 9.9 to 10.1 MiB sets tooLarge and discards what was written, and
                // later chunks of that part are skipped.
                if (file->size() + static_cast<std::int64_t>(size) > gate_.maxUploadBytes()) {
                    tooLarge = true;
                    file->discard();
                } else {
                    file->write(data, size);
                }
            } else if (part == Part::Field) {
                // A value that would pass 256 bytes stops growing and marks the request. The error
                // is raised only after the whole body has been read.
                if (fieldValue->size() + size > kUploadFieldBytes)
                    fieldTooLong = true;
                else
                    fieldValue->append(data, size);
            }
        });
    // A body that breaks the framing stops the reading where it breaks it.
    const bool read = reader([&](const char* data, std::size_t size) { return multipart.feed(data, size); });
    // Reports a format error when the reader fails or when the multipart reader does not report
    // the body as complete.
    if (!read || !multipart.complete())
        throw ApiError(kBadUpload, QStringLiteral("上传数据格式错误"));
    if (fieldTooLong)
        throw ApiError(kBadField, QStringLiteral("参数过长"));

    // The order of the checks decides which error a client sees when several apply: missing ids
    // first, then the file count, the size, a write failure and finally the content.
    const RequestFields fields(std::move(plainFields));
    const std::int64_t userId = fields.requiredId("userid");
    const std::int64_t orderId = fields.requiredId("workorderid");
    const std::int64_t templateId = fields.requiredId("templateid");
    if (fileParts == 0)
        throw ApiError(kMissingField, QStringLiteral("缺少上传文件：pdffile"));
    if (fileParts > 1)
        throw ApiError(kBadUpload, QStringLiteral("一次只能上传一个文件"));
    if (tooLarge)
        throw ApiError(kTooLarge, gate_.tooLargeMessage());
    if (!file->ok())
        throw ApiError(kServerFailure, QStringLiteral("保存文件失败"));
    // Only the leading bytes are checked for the PDF signature; the rest of the file is not
    // parsed.
    if (!file->head().startsWith("%PDF-"))
        throw ApiError(kNotPdf, QStringLiteral("上传的文件不是PDF"));

    // The database lookups come only after the file has passed every check.
    const std::optional<User> user = database_.userById(userId);
    if (!user)
        throw ApiError(kUnknownUser, QStringLiteral("用户不存在"));
    if (!database_.workOrderById(orderId))
        throw ApiError(kUnknownOrder, QStringLiteral("工单不存在"));
    const std::optional<Template> chosen = database_.templateById(templateId);
    if (!chosen)
        throw ApiError(kUnknownTemplate, QStringLiteral("模板不存在"));

    const QDateTime now = QDateTime::currentDateTime();
    Upload upload;
    upload.workOrderId = orderId;
    upload.templateId = templateId;
    upload.userId = userId;
    upload.size = file->size();
    upload.uploadedAt = timeText(now);
    // A null name means the file could not be committed under its new name.
    upload.storedName = uploads_.commit(*file, now);
    if (upload.storedName.isNull())
        throw ApiError(kServerFailure, QStringLiteral("保存文件失败"));
    // If recording fails, the committed file is removed and the exception rethrown, so no stored
    // file is left without a row.
    try {
        upload.id = database_.addUpload(upload);
    } catch (...) {
        uploads_.remove(upload.storedName);
        throw;
    }

    replyData(response,
              QJsonObject{
                  {QStringLiteral("id"), qint64(upload.id)},
                  {QStringLiteral("workorder_id"), qint64(orderId)},
                  {QStringLiteral("templateid"), qint64(templateId)},
                  {QStringLiteral("templatename"), chosen->name},
                  {QStringLiteral("upload_datetime"), upload.uploadedAt},
                  {QStringLiteral("filesize"), qint64(upload.size)},
              });
}

} // namespace wsserver
