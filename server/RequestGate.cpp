/*
 * Decides from a request's head alone whether it may go on. check() tries the path and method,
 * then the body's coding and declared length, then the size limit of its endpoint. On an upload it
 * moves the multipart boundary into kBoundaryHeader. A Refusal carries the status, error code,
 * message and Allow methods that writeTo() puts on the response.
 */
#include "RequestGate.h"

#include <algorithm>
#include <charconv>

#include <httplib.h>

#include "MultipartReader.h"

namespace wsserver {

void Refusal::writeTo(httplib::Response& response) const
{
    // Allow is written only when it is set, as for the 405 refusals.
    if (allow)
        response.set_header("Allow", allow);
    replyError(response, code, message, httpStatus);
}

std::optional<std::uint64_t> declaredBodyLength(const httplib::Request& request)
{
    if (request.has_header("Transfer-Encoding"))
        return std::nullopt;
    const auto [first, last] = request.headers.equal_range("Content-Length");
    if (first == last)
        return 0;
    const std::string& text = first->second;
    std::uint64_t length = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, length);
    // from_chars into an unsigned type takes no sign, so "-1" and "+1" fail, as does "10, 10" from
    // folded headers.
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    // Repeated Content-Length headers must match the first as text, so "5" together with "05"
    // counts as undeclared.
    if (!std::all_of(first, last, [&](const auto& header) { return header.second == text; }))
        return std::nullopt;
    return length;
}

RequestGate::RequestGate(std::vector<std::string> formPaths, std::string uploadPath, std::int64_t maxUploadBytes,
                         std::vector<std::string> readOnlyPaths)
    : formPaths_(std::move(formPaths))
    , uploadPath_(std::move(uploadPath))
    , maxUploadBytes_(maxUploadBytes)
    , readOnlyPaths_(std::move(readOnlyPaths))
{
}

QString RequestGate::tooLargeMessage() const
{
    // The limit shows in whole MiB, rounded down: 20 971 520 bytes shows as 20.
    return QStringLiteral("文件过大，不能超过%1MB").arg(maxUploadBytes_ / (1024 * 1024));
}

std::optional<Refusal> RequestGate::methodAndPath(const std::string& method, const std::string& path) const
{
    // Read-only paths are matched first, so a path in both lists takes only GET and HEAD.
    if (std::find(readOnlyPaths_.begin(), readOnlyPaths_.end(), path) != readOnlyPaths_.end()) {
        if (method != "GET" && method != "HEAD")
            return Refusal{405, kWrongMethod, QStringLiteral("请使用GET请求"), "GET, HEAD"};
        return std::nullopt;
    }
    // An unknown path gets 404 whatever its method.
    if (path != uploadPath_ && std::find(formPaths_.begin(), formPaths_.end(), path) == formPaths_.end())
        return Refusal{404, kUnknownPath, QStringLiteral("接口不存在")};
    if (method != "POST")
        return Refusal{405, kWrongMethod, QStringLiteral("请使用POST请求"), "POST"};
    return std::nullopt;
}

std::optional<Refusal> RequestGate::check(httplib::Request& request) const
{
    // The header is dropped before any return, so a client's copy never reaches a handler.
    request.headers.erase(kBoundaryHeader);
    if (auto refusal = methodAndPath(request.method, request.path))
        return refusal;
    // A coded body is only known to fit once it has been decoded.
    if (request.has_header("Content-Encoding"))
        return Refusal{415, kBadRequest, QStringLiteral("不支持压缩的请求数据")};
    // The length of a body is checked before it is read, so it must be declared.
    if (request.has_header("Transfer-Encoding"))
        return Refusal{411, kBadRequest, QStringLiteral("请求需要Content-Length")};
    const std::optional<std::uint64_t> length = declaredBodyLength(request);
    if (!length)
        return Refusal{400, kBadRequest, QStringLiteral("请求格式错误")};
    // A request with neither Content-Length nor Transfer-Encoding has no body (RFC 9112, 6.3), but
    // the HTTP library would wait for the connection to close to find its end. Say so explicitly.
    if (!request.has_header("Content-Length"))
        request.set_header("Content-Length", "0");

    // Read-only paths fall here too, so their bodies get the form limit.
    if (request.path != uploadPath_) {
        if (*length > kFormBodyBytes)
            return Refusal{413, kTooLarge, QStringLiteral("请求数据过大")};
        return std::nullopt;
    }
    // Upload errors come as API errors, with HTTP status 200.
    if (*length > static_cast<std::uint64_t>(maxUploadBytes_) + kUploadFramingBytes)
        return Refusal{200, kTooLarge, tooLargeMessage()};
    const std::optional<std::string> boundary = MultipartReader::boundaryOf(request.get_header_value("Content-Type"));
    if (!boundary)
        return Refusal{200, kBadUpload, QStringLiteral("上传数据格式错误：需要multipart/form-data")};
    // Removing the multipart type keeps the HTTP library from parsing the body itself.
    request.headers.erase("Content-Type");
    request.set_header(kBoundaryHeader, *boundary);
    return std::nullopt;
}

} // namespace wsserver
