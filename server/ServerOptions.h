#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace wsserver {

// What the command line asks for:
//   workshop-server --port N --data DIR [--demo] [--max-upload-mb N] [--manifest FILE]
struct ServerOptions {
    int port = 0; // 0 picks a free port
    std::string dataDir; // the database and the uploaded files
    bool demo = false; // seed the demo workshop into an empty database
    std::int64_t maxUploadBytes = 128LL * 1024 * 1024;
    std::string manifestFile; // the update manifest to serve; empty: none
};

// The options of the command line, or nothing with the reason in *error (also for --help, whose
// error text is empty).
std::optional<ServerOptions> parseOptions(int argc, const char* const* argv, std::string* error);

// The usage text printed for --help and for a bad command line.
std::string usageText();

} // namespace wsserver
