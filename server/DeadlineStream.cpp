/*
 * Gives the HTTP library a socket on which every read and write waits in poll() only until a
 * deadline. The deadlines are the keep-alive time before a request, a fixed limit for the head,
 * time earned by the body's byte rate, and the idle limit between reads. The server calls
 * awaitRequest before each request and beginBody after its head; these switch the phase that
 * readDeadline uses. read and fill then serve bytes from a 16 KiB buffer that is refilled only
 * when empty. StopSignal is shared by all connections: raising it writes to an eventfd, which
 * wakes every poll, and fixes one deadline that cuts every later wait.
 */
#include "DeadlineStream.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wsserver {

namespace {

// An address family other than IPv4 or IPv6 leaves port untouched and returns an empty text.
std::string addressText(const sockaddr_storage& address, int* port)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        *port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        *port = ntohs(v6.sin6_port);
    }
    return text;
}

int millisecondsUntil(SteadyClock::time_point deadline, SteadyClock::time_point now)
{
    // Rounding up turns a deadline 0.3 ms away into a 1 ms poll rather than a 0 ms poll that would
    // spin. The 60 s cap bounds one poll, and waitFor's loop polls again afterwards.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    return static_cast<int>(std::clamp<std::int64_t>(left, 0, 60'000));
}

} // namespace

StopSignal::StopSignal()
    : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (fd_ < 0)
        throw std::runtime_error("cannot create the stop signal");
}

StopSignal::~StopSignal()
{
    ::close(fd_);
}

// compare_exchange replaces only the value 0, so the first call's deadline stays. raised_ is set
// after the deadline, so a thread that sees it raised also finds the deadline. The eventfd is
// never read, so its counter stays nonzero and keeps the descriptor readable for every poller.
void StopSignal::raise(std::chrono::milliseconds grace)
{
    SteadyClock::rep unset = 0;
    deadline_.compare_exchange_strong(unset, (SteadyClock::now() + grace).time_since_epoch().count());
    raised_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(fd_, &one, sizeof one);
}

SteadyClock::time_point StopSignal::deadline() const
{
    return SteadyClock::time_point(SteadyClock::duration(deadline_.load()));
}

DeadlineStream::DeadlineStream(int socket, const ConnectionLimits& limits, const StopSignal& stop)
    : socket_(socket)
    , limits_(limits)
    , stop_(stop)
    , lastRead_(SteadyClock::now())
{
}

// Loops because poll may return for the stop descriptor, for EINTR, or for socket events that were
// not asked for. Each turn recomputes the limit, so a stop raised during the wait shortens it on
// the next turn.
bool DeadlineStream::waitFor(short events, SteadyClock::time_point deadline, bool endOnStop) const
{
    for (;;) {
        const bool stopping = stop_.raised();
        if (stopping && endOnStop)
            return false;
        const SteadyClock::time_point limit = stopping ? std::min(deadline, stop_.deadline()) : deadline;
        const SteadyClock::time_point now = SteadyClock::now();
        if (now >= limit)
            return false;
        pollfd fds[2] = {{socket_, events, 0}, {stop_.descriptor(), POLLIN, 0}};
        // Once stopping, the signal stays readable: only the socket is watched then.
        const int ready = ::poll(fds, stopping ? 1 : 2, millisecondsUntil(limit, now));
        // EINTR only repeats the loop; any other poll failure ends the wait as if the deadline had
        // passed.
        if (ready < 0 && errno != EINTR)
            return false;
        // Hang-up and error count as ready, so the caller's recv or send sees the failure at once
        // instead of waiting out the deadline.
        if (ready > 0 && (fds[0].revents & (events | POLLHUP | POLLERR | POLLNVAL)))
            return true;
    }
}

SteadyClock::time_point DeadlineStream::readDeadline() const
{
    // idle bounds the gap since the last bytes arrived; in the head phase, the whole head must
    // also arrive within headDeadline of its start.
    SteadyClock::time_point deadline = lastRead_ + limits_.idle;
    if (phase_ == Phase::Head) {
        deadline = std::min(deadline, phaseStart_ + limits_.headDeadline);
    } else if (phase_ == Phase::Body) {
        // What has arrived buys time at the minimum rate; the grace covers a slow start.
        const auto earned = std::chrono::milliseconds(
            static_cast<std::int64_t>(bodyRead_ * 1000 / static_cast<std::uint64_t>(limits_.bodyBytesPerSecond)));
        deadline = std::min(deadline, phaseStart_ + std::max<SteadyClock::duration>(limits_.bodyGrace, earned));
    }
    return deadline;
}

bool DeadlineStream::awaitRequest()
{
    if (stop_.raised())
        return false;
    // Bytes already buffered from the previous read count as a started request, so there is no
    // wait. With endOnStop, a stop ends an idle connection at once rather than at the stop
    // deadline.
    if (begin_ == end_ && !waitFor(POLLIN, SteadyClock::now() + limits_.keepAlive, true))
        return false;
    phase_ = Phase::Head;
    phaseStart_ = SteadyClock::now();
    // Resetting lastRead_ starts the idle limit from this request instead of from the last read of
    // the previous one.
    lastRead_ = phaseStart_;
    headRead_ = 0;
    bodyLength_ = 0;
    bodyRead_ = 0;
    return true;
}

void DeadlineStream::beginBody(std::optional<std::uint64_t> length)
{
    phase_ = Phase::Body;
    phaseStart_ = SteadyClock::now();
    bodyLength_ = length;
    bodyRead_ = 0;
}

bool DeadlineStream::bodyComplete() const
{
    // Outside the body phase nothing is pending. A body of unknown length never counts as
    // complete.
    return phase_ != Phase::Body || (bodyLength_ && bodyRead_ >= *bodyLength_);
}

// Shutting only the write side tells the client the response is over while its input is still
// drained. Closing with unread data could make the kernel send a reset that destroys the response
// in flight. The drain ends at end of stream, on a hard error or at the linger deadline.
void DeadlineStream::linger()
{
    ::shutdown(socket_, SHUT_WR);
    const SteadyClock::time_point deadline = SteadyClock::now() + limits_.linger;
    while (waitFor(POLLIN, deadline)) {
        const ssize_t n = ::recv(socket_, buffer_.data(), buffer_.size(), MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return;
    }
}

bool DeadlineStream::is_readable() const
{
    return begin_ < end_ || waitFor(POLLIN, readDeadline());
}

bool DeadlineStream::is_writable() const
{
    return waitFor(POLLOUT, SteadyClock::now() + limits_.idle);
}

// EAGAIN after poll reported readiness, or EINTR, just waits again under the current read
// deadline.
ssize_t DeadlineStream::fill()
{
    for (;;) {
        if (!waitFor(POLLIN, readDeadline()))
            return -1;
        const ssize_t n = ::recv(socket_, buffer_.data(), buffer_.size(), MSG_DONTWAIT);
        if (n > 0) {
            begin_ = 0;
            end_ = static_cast<std::size_t>(n);
            lastRead_ = SteadyClock::now();
            return n;
        }
        if (n == 0)
            return 0;
        if (errno != EAGAIN && errno != EINTR)
            return -1;
    }
}

ssize_t DeadlineStream::read(char* ptr, size_t size)
{
    if (begin_ == end_) {
        const ssize_t filled = fill();
        if (filled <= 0)
            return filled;
    }
    // Serves at most what is buffered. In the head phase, a read that would pass headBytes fails
    // with -1 before copying: with a limit of 8192 and 8000 bytes already taken, a 300-byte read
    // fails.
    std::size_t n = std::min(size, end_ - begin_);
    if (phase_ == Phase::Head) {
        if (headRead_ + n > limits_.headBytes)
            return -1;
        headRead_ += n;
    } else if (phase_ == Phase::Body) {
        bodyRead_ += n;
    }
    std::copy_n(buffer_.data() + begin_, n, ptr);
    begin_ += n;
    return static_cast<ssize_t>(n);
}

// Returns size only once everything is sent, and -1 on any failure even if some bytes already went
// out. Each chunk gets its own idle deadline, so a slow but steady reader keeps the connection.
ssize_t DeadlineStream::write(const char* ptr, size_t size)
{
    std::size_t sent = 0;
    while (sent < size) {
        if (!waitFor(POLLOUT, SteadyClock::now() + limits_.idle))
            return -1;
        const ssize_t n = ::send(socket_, ptr + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return -1;
        if (n > 0)
            sent += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(size);
}

void DeadlineStream::get_remote_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // On failure, ip and port keep whatever values the caller passed in.
    if (::getpeername(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        ip = addressText(address, &port);
}

void DeadlineStream::get_local_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        ip = addressText(address, &port);
}

} // namespace wsserver
