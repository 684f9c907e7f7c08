#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace wsserver {

// A multipart/form-data body read as it arrives. Part contents go straight to a callback; the
// reader itself holds no more than one part's header block and a delimiter's length of bytes,
// whatever the body, and a body that breaks the framing is refused where it breaks it.
class MultipartReader {
public:
    struct PartHeader {
        std::string name; // the Content-Disposition's form-data name
        std::string filename; // empty for a plain field
    };
    using PartStart = std::function<void(const PartHeader& header)>;
    using PartData = std::function<void(const char* data, std::size_t size)>;

    // The largest header block of one part.
    static constexpr std::size_t kMaxHeaderBlock = 8 * 1024;

    // The boundary of a "multipart/form-data; boundary=..." content type; nothing for another
    // type or a boundary that is not one (1 to 70 characters of those allowed).
    static std::optional<std::string> boundaryOf(const std::string& contentType);

    MultipartReader(const std::string& boundary, PartStart partStart, PartData partData);

    // Takes the next bytes of the body; false once the body is found malformed (and from then on).
    bool feed(const char* data, std::size_t size);
    // Whether the closing delimiter has been read; what follows it is ignored.
    bool complete() const { return state_ == State::Done; }

private:
    enum class State { Delimiter, AfterDelimiter, Headers, Content, Done, Broken };

    // One step from `pos` in the buffer; false when it needs more bytes or the body has ended.
    bool step(std::size_t& pos);
    void readHeaderLine(const std::string& line);

    State state_ = State::Delimiter;
    std::string delimiter_; // CR LF "--" boundary
    std::string buffer_;
    std::size_t headerBytes_ = 0;
    PartHeader header_;
    PartStart partStart_;
    PartData partData_;
};

} // namespace wsserver
