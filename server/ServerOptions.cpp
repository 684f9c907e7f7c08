/*
 * Parses the command line into ServerOptions, stopping at the first problem and reporting it
 * through the optional error string. Arguments are matched one at a time, and an option that takes
 * a value consumes the next argument. --port and --data must both appear, and a repeated option
 * overwrites its earlier value.
 */
#include "ServerOptions.h"

#include <charconv>
#include <string_view>

namespace wsserver {

namespace {

// Largest upload limit in MiB; 4096 MiB converted to bytes stays well within int64.
constexpr std::int64_t kMaxUploadMbLimit = 4096;

std::optional<std::int64_t> wholeNumber(std::string_view text)
{
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars accepts neither a leading '+' nor whitespace, and the whole text must be
    // consumed, so "12a", " 12" and "" are rejected. A leading '-' parses, so the callers check
    // ranges.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

} // namespace

std::string usageText()
{
    return "usage: workshop-server --port N --data DIR [--demo] [--max-upload-mb N] [--manifest FILE]\n"
           "  --port N           port on 127.0.0.1 to listen on (0 picks a free one)\n"
           "  --data DIR         folder of the database and the uploaded files (created when missing)\n"
           "  --demo             seed a demo workshop when the database is empty\n"
           "  --max-upload-mb N  largest accepted PDF in MiB (default 128)\n"
           "  --manifest FILE    serve the file as the app's update manifest (GET /update/manifest.json)\n";
}

std::optional<ServerOptions> parseOptions(int argc, const char* const* argv, std::string* error)
{
    ServerOptions options;
    bool havePort = false;
    bool haveData = false;
    auto fail = [error](std::string message) -> std::optional<ServerOptions> {
        if (error)
            *error = std::move(message);
        return std::nullopt;
    };

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // The argument after an option that takes a value.
        auto value = [&]() -> std::optional<std::string_view> {
            if (i + 1 >= argc)
                return std::nullopt;
            // Moves i past the value so the loop does not read it again as an option. When the
            // option is the last argument, it gives nullopt.
            return std::string_view(argv[++i]);
        };
        if (arg == "--help" || arg == "-h") {
            // The empty message tells the caller this is --help rather than an error.
            return fail(std::string());
        } else if (arg == "--demo") {
            options.demo = true;
        } else if (arg == "--port") {
            const auto text = value();
            const auto port = text ? wholeNumber(*text) : std::nullopt;
            if (!port || *port < 0 || *port > 65535)
                return fail("--port needs a number from 0 to 65535");
            options.port = static_cast<int>(*port);
            havePort = true;
        } else if (arg == "--data") {
            const auto text = value();
            if (!text || text->empty())
                return fail("--data needs a folder");
            options.dataDir = std::string(*text);
            haveData = true;
        } else if (arg == "--max-upload-mb") {
            const auto text = value();
            const auto mb = text ? wholeNumber(*text) : std::nullopt;
            if (!mb || *mb < 1 || *mb > kMaxUploadMbLimit)
                return fail("--max-upload-mb needs a number from 1 to " + std::to_string(kMaxUploadMbLimit));
            // For example, --max-upload-mb 5 gives 5,242,880 bytes.
            options.maxUploadBytes = *mb * 1024 * 1024;
        } else if (arg == "--manifest") {
            const auto text = value();
            if (!text || text->empty())
                return fail("--manifest needs a file");
            options.manifestFile = std::string(*text);
        } else {
            // Anything not matched, including a stray positional argument, fails.
            return fail("unknown argument: " + std::string(arg));
        }
    }
    if (!havePort)
        return fail("--port is required");
    if (!haveData)
        return fail("--data is required");
    return options;
}

} // namespace wsserver
