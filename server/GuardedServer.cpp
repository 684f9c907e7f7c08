#include "GuardedServer.h"

#include <sys/socket.h>
#include <unistd.h>

namespace wsserver {

struct GuardedServer::Connection {
    DeadlineStream& stream;
    bool lastRequest = false;
    bool headRead = false; // the head was read and the gate consulted
    std::optional<Refusal> refusal;
};

thread_local GuardedServer::Connection* GuardedServer::current_ = nullptr;

GuardedServer::GuardedServer(ConnectionLimits limits)
    : limits_(limits)
{
    new_task_queue = [workers = limits_.workers] { return new httplib::ThreadPool(static_cast<size_t>(workers)); };
    set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(limits_.keepAlive).count());

    using httplib::Request;
    using httplib::Response;
    // A refused request is answered before routing, so before the HTTP library reads its body.
    set_pre_routing_handler([](const Request&, Response& response) {
        if (!current_ || !current_->refusal)
            return HandlerResponse::Unhandled;
        current_->refusal->writeTo(response);
        return HandlerResponse::Handled;
    });
    // A client waiting for "100 Continue" before sending its body gets the refusal instead.
    set_expect_100_continue_handler([](const Request&, Response& response) {
        if (!current_ || !current_->refusal)
            return 100;
        current_->refusal->writeTo(response);
        return response.status;
    });
    // Runs as the reply's headers are made: the client learns that the connection ends, and the
    // length of a reply the library writes without one (the answer to "Expect").
    set_post_routing_handler([this](const Request&, Response& response) {
        if (!response.body.empty() && !response.has_header("Content-Length"))
            response.set_header("Content-Length", std::to_string(response.body.size()));
        if (current_ && !keepsOpen(*current_)) {
            response.headers.erase("Keep-Alive");
            response.headers.erase("Connection");
            response.set_header("Connection", "close");
        }
    });
}

void GuardedServer::beginStop()
{
    stop_.raise(limits_.stopGrace);
    stop();
}

bool GuardedServer::keepsOpen(const Connection& connection) const
{
    return connection.headRead && !connection.refusal && connection.stream.bodyComplete() && !connection.lastRequest &&
        !stop_.raised();
}

bool GuardedServer::process_and_close_socket(socket_t sock)
{
    DeadlineStream stream(sock, limits_, stop_);
    Connection connection{stream};
    current_ = &connection;
    bool open = true;
    bool unfinished = false; // a request whose bytes were not all read
    for (std::size_t served = 0; open && served < keep_alive_max_count_; ++served) {
        if (!stream.awaitRequest())
            break;
        connection.lastRequest = served + 1 == keep_alive_max_count_;
        connection.headRead = false;
        connection.refusal.reset();
        bool closedByClient = false;
        const bool answered = process_request(stream, connection.lastRequest, closedByClient, [&](httplib::Request& request) {
            connection.headRead = true;
            if (gate_)
                connection.refusal = gate_(request);
            stream.beginBody(declaredBodyLength(request));
        });
        open = answered && !closedByClient && keepsOpen(connection);
        unfinished = !connection.headRead || !stream.bodyComplete();
    }
    current_ = nullptr;
    if (unfinished)
        stream.linger();
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return true;
}

} // namespace wsserver
