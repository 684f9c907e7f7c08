/*
 * Parses a multipart/form-data body as it arrives, using a small state machine. feed() appends
 * bytes to buffer_ and calls step() until it needs more, then drops what was consumed. The states
 * run from a delimiter to either the closing "--" or a line break and a header block, then to
 * content up to the next delimiter, and round again. Each part's header block is reported once
 * through partStart_. Content reaches partData_ in pieces as soon as those bytes cannot be the
 * start of a delimiter. Broken and Done are final.
 */
#include "MultipartReader.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace wsserver {

namespace {

const std::string kCrLf = "\r\n";

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The parameters after the first ';' of a header value ("type; key=value; key="quoted""), keys in
// lower case; quoted values lose their quotes and backslash escapes.
std::vector<std::pair<std::string, std::string>> parameters(const std::string& value, std::string* type)
{
    std::vector<std::pair<std::string, std::string>> result;
    std::size_t pos = value.find(';');
    *type = lower(trimmed(value.substr(0, pos)));
    while (pos != std::string::npos && pos < value.size()) {
        ++pos; // past ';'
        const std::size_t equals = value.find('=', pos);
        const std::size_t nextSemicolon = value.find(';', pos);
        // A piece without '=' before the next ';', such as a bare flag, is skipped.
        if (equals == std::string::npos || (nextSemicolon != std::string::npos && nextSemicolon < equals)) {
            pos = nextSemicolon;
            continue;
        }
        const std::string key = lower(trimmed(value.substr(pos, equals - pos)));
        pos = value.find_first_not_of(" \t", equals + 1);
        std::string text;
        // For a quoted value, a backslash takes the next character literally, and anything after
        // the closing quote up to the next ';' is dropped: filename="a\"b.pdf" gives a"b.pdf.
        if (pos != std::string::npos && value[pos] == '"') {
            for (++pos; pos < value.size() && value[pos] != '"'; ++pos) {
                if (value[pos] == '\\' && pos + 1 < value.size())
                    ++pos;
                text += value[pos];
            }
            pos = value.find(';', pos);
        } else if (pos != std::string::npos) {
            const std::size_t end = value.find(';', pos);
            text = trimmed(value.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
            pos = end;
        }
        result.emplace_back(key, text);
    }
    return result;
}

bool isBoundaryCharacter(char c)
{
    static const std::string kOthers = "'()+_,-./:=? ";
    return std::isalnum(static_cast<unsigned char>(c)) || kOthers.find(c) != std::string::npos;
}

} // namespace

std::optional<std::string> MultipartReader::boundaryOf(const std::string& contentType)
{
    std::string type;
    const auto params = parameters(contentType, &type);
    // Only the first boundary parameter counts; if it is bad, a later one does not replace it.
    if (type != "multipart/form-data")
        return std::nullopt;
    for (const auto& [key, value] : params) {
        if (key != "boundary")
            continue;
        // The boundary may hold 1 to 70 letters, digits, listed punctuation or spaces, and must
        // not end in a space.
        if (value.empty() || value.size() > 70 || value.back() == ' ' ||
            !std::all_of(value.begin(), value.end(), isBoundaryCharacter))
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

MultipartReader::MultipartReader(const std::string& boundary, PartStart partStart, PartData partData)
    : delimiter_(kCrLf + "--" + boundary)
    , buffer_(kCrLf) // the first delimiter has no line break before it; this one stands in for it
    , partStart_(std::move(partStart))
    , partData_(std::move(partData))
{
}

bool MultipartReader::feed(const char* data, std::size_t size)
{
    if (state_ == State::Broken)
        return false;
    if (state_ == State::Done)
        return true;
    buffer_.append(data, size);
    std::size_t pos = 0;
    while (step(pos)) {
    }
    // Bytes past pos stay for the next call, such as a piece that may begin a delimiter or an
    // unfinished header line.
    buffer_.erase(0, pos);
    return state_ != State::Broken;
}

bool MultipartReader::step(std::size_t& pos)
{
    const std::size_t available = buffer_.size() - pos;
    switch (state_) {
    case State::Delimiter:
        if (available < delimiter_.size())
            return false;
        // Any bytes other than the delimiter here break the framing, including a preamble before
        // the first delimiter.
        if (buffer_.compare(pos, delimiter_.size(), delimiter_) != 0) {
            state_ = State::Broken;
            return false;
        }
        pos += delimiter_.size();
        state_ = State::AfterDelimiter;
        return true;
    case State::AfterDelimiter:
        if (available < 2)
            return false;
        if (buffer_.compare(pos, 2, "--") == 0) {
            state_ = State::Done;
            // Everything after the closing delimiter is consumed unread, and later feeds return
            // true without looking at their bytes.
            pos = buffer_.size(); // the epilogue says nothing
            return false;
        }
        if (buffer_.compare(pos, 2, kCrLf) != 0) {
            state_ = State::Broken;
            return false;
        }
        pos += 2;
        // Each part starts with an empty name and filename and a fresh count of header bytes.
        header_ = PartHeader();
        headerBytes_ = 0;
        state_ = State::Headers;
        return true;
    case State::Headers: {
        const std::size_t end = buffer_.find(kCrLf, pos);
        // A line still missing its CR LF counts all bytes so far, so an overlong block breaks
        // before its line ends.
        const std::size_t lineBytes = end == std::string::npos ? available : end - pos + kCrLf.size();
        if (headerBytes_ + lineBytes > kMaxHeaderBlock) {
            state_ = State::Broken;
            return false;
        }
        if (end == std::string::npos)
            return false;
        headerBytes_ += lineBytes;
        const std::string line = buffer_.substr(pos, end - pos);
        pos = end + kCrLf.size();
        if (!line.empty()) {
            readHeaderLine(line);
            return true;
        }
        // The blank line ends the block, so the callback sees the part's name and filename before
        // any of its content.
        partStart_(header_);
        state_ = State::Content;
        return true;
    }
    case State::Content: {
        const std::size_t found = buffer_.find(delimiter_, pos);
        // Without a delimiter, all but a possible start of one is content.
        const std::size_t end = found != std::string::npos ? found
            : available >= delimiter_.size()               ? buffer_.size() - (delimiter_.size() - 1)
                                                           : pos;
        if (end > pos)
            partData_(buffer_.data() + pos, end - pos);
        pos = end;
        if (found == std::string::npos)
            return false;
        state_ = State::Delimiter;
        return true;
    }
    case State::Done:
    case State::Broken:
        return false;
    }
    return false;
}

void MultipartReader::readHeaderLine(const std::string& line)
{
    const std::size_t colon = line.find(':');
    // Other part headers, such as a part's Content-Type, are ignored.
    if (colon == std::string::npos || lower(trimmed(line.substr(0, colon))) != "content-disposition")
        return;
    std::string type;
    const auto params = parameters(line.substr(colon + 1), &type);
    if (type != "form-data")
        return;
    // A repeated name or filename keeps the last value.
    for (const auto& [key, value] : params) {
        if (key == "name")
            header_.name = value;
        else if (key == "filename")
            header_.filename = value;
    }
}

} // namespace wsserver
