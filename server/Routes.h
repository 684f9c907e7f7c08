#pragma once

#include <cstdint>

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

// The five endpoints of the workshop server and the answers to everything else.
class Routes {
public:
    Routes(Database& database, const UploadStore& uploads, std::int64_t maxUploadBytes);

    // Registers the endpoints, the gate, the error and exception handlers and the request log.
    void install(GuardedServer& server);

    void login(const httplib::Request& request, httplib::Response& response);
    void workOrderList(const httplib::Request& request, httplib::Response& response);
    void allTemplates(const httplib::Request& request, httplib::Response& response);
    void workOrderFiles(const httplib::Request& request, httplib::Response& response);
    void uploadFile(const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& reader);

private:
    Database& database_;
    const UploadStore& uploads_;
    RequestGate gate_;
};

} // namespace wsserver
