#pragma once

#include <cstdint>
#include <string>

#include "RequestGate.h"

namespace httplib {
class Server;
struct Request;
struct Response;
class ContentReader;
} // namespace httplib

namespace wsserver {

class Database;
class GuardedServer;
class UploadStore;

// Where the update manifest is served (GET), when the server has one.
inline constexpr const char* kUpdateManifestPath = "/update/manifest.json";

// The five endpoints of the workshop server, the update manifest and the answers to everything else.
class Routes {
public:
    // manifestFile: the update manifest to serve at kUpdateManifestPath; empty: none.
    Routes(Database& database, const UploadStore& uploads, std::int64_t maxUploadBytes, std::string manifestFile = {});

    // Registers the endpoints, the gate, the error and exception handlers and the request log.
    void install(GuardedServer& server);

    void login(const httplib::Request& request, httplib::Response& response);
    void workOrderList(const httplib::Request& request, httplib::Response& response);
    void allTemplates(const httplib::Request& request, httplib::Response& response);
    void workOrderFiles(const httplib::Request& request, httplib::Response& response);
    void uploadFile(const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& reader);
    // The manifest file as it is on disk now, as plain text.
    void updateManifest(const httplib::Request& request, httplib::Response& response);

private:
    Database& database_;
    const UploadStore& uploads_;
    std::string manifestFile_;
    RequestGate gate_;
};

} // namespace wsserver
