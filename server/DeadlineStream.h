#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include <httplib.h>

#include "ConnectionLimits.h"

namespace wsserver {

using SteadyClock = std::chrono::steady_clock;

// The server's request to stop, seen by every connection: a deadline for the requests in flight
// and a descriptor that becomes readable, to wake connections waiting in poll().
class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    // Raises the signal; the first call fixes the deadline, later ones change nothing.
    void raise(std::chrono::milliseconds grace);
    bool raised() const { return raised_.load(); }
    SteadyClock::time_point deadline() const;
    int descriptor() const { return fd_; }

private:
    int fd_ = -1;
    std::atomic<bool> raised_{false};
    std::atomic<SteadyClock::rep> deadline_{0};
};

// One client connection as the HTTP library reads and writes it, under the deadlines of
// ConnectionLimits: each read and write waits no longer than the phase of the request allows,
// and a client that misses a deadline finds the connection cut.
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(int socket, const ConnectionLimits& limits, const StopSignal& stop);

    // Waits for the next request to begin and starts its head's deadline; false when the client
    // sends none within the keep-alive time, or the server stops.
    bool awaitRequest();
    // The head has been read; the body of the given length (nothing: unknown) follows.
    void beginBody(std::optional<std::uint64_t> length);
    // Whether the current request's body has been read to its end.
    bool bodyComplete() const;
    // Half-closes the connection and reads what the client still sends, for the linger time.
    void linger();

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return socket_; }

private:
    enum class Phase { Idle, Head, Body };

    // Waits until the socket is ready for the events, the deadline passes (false) or, with
    // endOnStop, the server stops (false). A stop cuts every wait at the stop deadline.
    bool waitFor(short events, SteadyClock::time_point deadline, bool endOnStop = false) const;
    // The time by which the next bytes must have arrived.
    SteadyClock::time_point readDeadline() const;
    // Fills the empty buffer: bytes read, 0 at the end of the stream, -1 on a failure or a deadline.
    ssize_t fill();

    int socket_;
    const ConnectionLimits& limits_;
    const StopSignal& stop_;
    std::array<char, 16 * 1024> buffer_{};
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    Phase phase_ = Phase::Idle;
    SteadyClock::time_point phaseStart_;
    SteadyClock::time_point lastRead_;
    std::size_t headRead_ = 0;
    std::optional<std::uint64_t> bodyLength_ = 0;
    std::uint64_t bodyRead_ = 0;
};

} // namespace wsserver
