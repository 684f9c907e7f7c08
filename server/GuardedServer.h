#pragma once

#include <functional>
#include <optional>

#include <httplib.h>

#include "ConnectionLimits.h"
#include "DeadlineStream.h"
#include "RequestGate.h"

namespace wsserver {

// The HTTP server with its connections under ConnectionLimits: every connection is read and
// written through a DeadlineStream, every request passes the gate once its head is read and
// before its body is, and a connection whose request was refused or not read to its end is closed
// after the reply.
class GuardedServer : public httplib::Server {
public:
    using Gate = std::function<std::optional<Refusal>(httplib::Request& request)>;

    explicit GuardedServer(ConnectionLimits limits = {});

    void setGate(Gate gate) { gate_ = std::move(gate); }
    // Stops accepting connections; idle ones end at once, requests in flight get the stop grace.
    // Safe to call from any thread, and again.
    void beginStop();

private:
    struct Connection;
    // The connection the calling worker serves, for the hooks (which see only the request).
    static thread_local Connection* current_;

    bool process_and_close_socket(socket_t sock) override;
    bool keepsOpen(const Connection& connection) const;

    ConnectionLimits limits_;
    StopSignal stop_;
    Gate gate_;
};

} // namespace wsserver
