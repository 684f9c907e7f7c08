#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "ApiReply.h"

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace wsserver {

// The answer to a request the server turns away before reading its body.
struct Refusal {
    int httpStatus = 400;
    ErrorCode code = kBadRequest;
    QString message;
    const char* allow = nullptr; // the methods the path takes, for an Allow header

    void writeTo(httplib::Response& response) const;
};

// The length of the request's body: 0 without one, nothing when it is not declared as one plain
// Content-Length (a transfer coding, a value that is not a number, two values that differ).
std::optional<std::uint64_t> declaredBodyLength(const httplib::Request& request);

// What the server accepts once it has a request's head and before it reads a byte of its body:
// the paths, POST only (GET and HEAD on the read-only paths), bodies of a declared length within
// the limit of the endpoint, no content coding. Nothing it lets through can make the server hold
// more than those limits.
class RequestGate {
public:
    // The largest form body.
    static constexpr std::uint64_t kFormBodyBytes = 8 * 1024;
    // Room for the multipart framing and the plain fields around the PDF of an upload.
    static constexpr std::uint64_t kUploadFramingBytes = 1024 * 1024;
    // Where check() leaves the boundary of an upload's multipart body. The HTTP library parses a
    // body of a multipart type itself, holding what it cannot place yet without bound; the upload
    // reads the raw body instead. Any header of this name from the client is dropped first.
    static constexpr const char* kBoundaryHeader = "X-Workshop-Multipart-Boundary";

    // Read-only paths take GET and HEAD, with at most a form body's length.
    RequestGate(std::vector<std::string> formPaths, std::string uploadPath, std::int64_t maxUploadBytes,
                std::vector<std::string> readOnlyPaths = {});

    // Nothing when the request may go on (the request then declares its body length, and an
    // upload carries its boundary in kBoundaryHeader instead of a multipart type).
    std::optional<Refusal> check(httplib::Request& request) const;
    // The refusal of an unknown path, or of a method the known path does not take.
    std::optional<Refusal> methodAndPath(const std::string& method, const std::string& path) const;

    // The worker's message for a file over the limit.
    QString tooLargeMessage() const;
    std::int64_t maxUploadBytes() const { return maxUploadBytes_; }

private:
    std::vector<std::string> formPaths_;
    std::string uploadPath_;
    std::int64_t maxUploadBytes_;
    std::vector<std::string> readOnlyPaths_;
};

} // namespace wsserver
