#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace wsserver {

// How long, how slowly and how much a client may send: the bounds that keep slow, stalled or
// oversized requests from holding the server's workers or its memory.
struct ConnectionLimits {
    // Connections served at once; more wait for a free worker.
    int workers = 16;
    // Waiting for a request to begin, the first one of a connection too.
    std::chrono::milliseconds keepAlive{2000};
    // The request line and the headers must have arrived this long after their first byte...
    std::chrono::milliseconds headDeadline{2000};
    // ...and be no longer than this together.
    std::size_t headBytes = 64 * 1024;
    // A body may take this long to start; from then on it must arrive at the rate below on average.
    std::chrono::milliseconds bodyGrace{2000};
    std::int64_t bodyBytesPerSecond = 16 * 1024;
    // No byte moving either way for this long ends the connection.
    std::chrono::milliseconds idle{5000};
    // Requests in flight when the server is asked to stop get this long to finish.
    std::chrono::milliseconds stopGrace{2000};
    // After a reply that left part of a body unread, what the client still sends is read (and
    // dropped) this long, so that it gets to read the reply before the connection is reset.
    std::chrono::milliseconds linger{1000};
};

} // namespace wsserver
