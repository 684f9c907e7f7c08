#include "RawConnection.h"

#include <algorithm>
#include <cerrno>

#include <QJsonDocument>
#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace servertest {

namespace {

using Clock = std::chrono::steady_clock;

// The limit for a whole sendUntilAnswered call, not for each chunk.
constexpr auto kSendTimeout = std::chrono::seconds(10);

// Returns -1 with errno kept from the failing call; close could change errno, so it is saved and
// restored, and connectionRefused relies on that.
int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int millisecondsUntil(Clock::time_point deadline)
{
    // Rounds up, so 0.3 ms left becomes 1 ms rather than a zero wait; a passed deadline gives 0,
    // which makes poll return at once.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<qint64>(left, 0));
}

// Restarts poll after an interruption by a signal, with the time then left. It returns true for
// any event, hang-ups and errors included, so the caller's recv must handle 0 and -1.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    pollfd entry{fd, events, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, millisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0;
    }
}

} // namespace

// A failed connect leaves fd_ at -1, and every method then returns its empty result without
// touching a socket.
RawConnection::RawConnection(quint16 port)
    : fd_(connectTo(port))
{
}

RawConnection::~RawConnection()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool RawConnection::send(const QByteArray& bytes)
{
    // An empty array counts as sent, even on a failed connection.
    return sendUntilAnswered(bytes) == bytes.size() || bytes.isEmpty();
}

qint64 RawConnection::sendUntilAnswered(const QByteArray& bytes, qint64 fillerBytes, char filler)
{
    if (fd_ < 0)
        return 0;
    // Filler goes out in 64 KiB chunks from this one buffer, so a huge fillerBytes needs no more
    // memory than that.
    const QByteArray fillerChunk(64 * 1024, filler);
    const qint64 total = bytes.size() + fillerBytes;
    qint64 sent = 0;
    const Clock::time_point deadline = Clock::now() + kSendTimeout;
    while (sent < total) {
        // POLLIN is watched along with POLLOUT, so any reply that becomes readable ends the
        // sending, as it would for a client that reads while it sends.
        pollfd entry{fd_, POLLOUT | POLLIN, 0};
        if (::poll(&entry, 1, millisecondsUntil(deadline)) <= 0 || (entry.revents & (POLLIN | POLLERR | POLLHUP)))
            break; // answered, failed or timed out
        const char* data = nullptr;
        qint64 size = 0;
        // The given bytes go first, over as many partial sends as needed, then the filler; 10
        // bytes plus 100000 of filler go out as at least 10, 65536 and 34464.
        if (sent < bytes.size()) {
            data = bytes.constData() + sent;
            size = bytes.size() - sent;
        } else {
            data = fillerChunk.constData();
            size = std::min<qint64>(fillerChunk.size(), total - sent);
        }
        // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE instead of raising SIGPIPE;
        // EAGAIN and EINTR just retry after the next poll.
        const ssize_t n = ::send(fd_, data, static_cast<size_t>(size), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            break;
        // n is -1 on those retries, so the count never goes down.
        sent += std::max<ssize_t>(n, 0);
    }
    return sent;
}

bool RawConnection::readMore(Clock::time_point deadline)
{
    char buffer[16 * 1024];
    if (fd_ < 0 || !waitFor(fd_, POLLIN, deadline))
        return false;
    // A recv of 0 (the peer closed) or an error ends reading, and readReply returns what it has so
    // far.
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0)
        return false;
    pending_.append(buffer, n);
    return true;
}

Reply RawConnection::readReply(std::chrono::milliseconds within)
{
    const Clock::time_point deadline = Clock::now() + within;
    Reply reply;
    qsizetype headEnd = -1;
    // Waits for the blank line that ends the head; if it never comes, the reply returns with
    // httpStatus still 0.
    while ((headEnd = pending_.indexOf("\r\n\r\n")) < 0) {
        if (!readMore(deadline))
            return reply;
    }
    // Lines are split on \n and trimmed, which drops the \r; the status comes from the second word
    // of the first line, so HTTP/1.1 405 Method Not Allowed gives 405.
    const QList<QByteArray> lines = pending_.left(headEnd).split('\n');
    const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
    qint64 length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0)
            continue;
        reply.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        // Without Content-Length the length stays 0, and only the head is consumed.
        if (reply.headers.last().first.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = reply.headers.last().second.toLongLong();
    }
    pending_.remove(0, headEnd + 4);
    // If the body arrives cut short, the reply returns with its headers but httpStatus 0.
    while (pending_.size() < length) {
        if (!readMore(deadline))
            return reply;
    }
    reply.httpStatus = statusLine.size() > 1 ? statusLine[1].toInt() : 0;
    reply.contentType = reply.header("Content-Type");
    reply.body = pending_.left(length);
    // Only this reply's bytes are removed; anything sent after it stays in pending_ for the next
    // readReply.
    pending_.remove(0, length);
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    if (document.isObject())
        reply.envelope = document.object();
    return reply;
}

bool RawConnection::closedWithin(std::chrono::milliseconds within)
{
    const Clock::time_point deadline = Clock::now() + within;
    char buffer[16 * 1024];
    // Discards whatever arrives; end of stream or a hard error counts as closed, and a timeout as
    // still open.
    while (fd_ >= 0 && waitFor(fd_, POLLIN, deadline)) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            return true;
    }
    return false;
}

// True only when connect failed with ECONNREFUSED; any other failure, or a successful connect,
// gives false.
bool connectionRefused(quint16 port)
{
    const int fd = connectTo(port);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == ECONNREFUSED;
}

} // namespace servertest
