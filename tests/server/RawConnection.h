#pragma once

#include <chrono>

#include <QByteArray>

#include "ServerClient.h"

namespace servertest {

// A plain TCP connection to the server on 127.0.0.1, for requests no HTTP client would send:
// broken framing, slow trickles, bodies that never end.
class RawConnection {
public:
    explicit RawConnection(quint16 port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return fd_ >= 0; }
    // Sends all bytes; false when the connection failed first.
    bool send(const QByteArray& bytes);
    // Sends the bytes and then `fillerBytes` more of `filler`, stopping early as soon as the
    // server answers (as a client does that reads while it sends); the bytes sent.
    qint64 sendUntilAnswered(const QByteArray& bytes, qint64 fillerBytes = 0, char filler = 'x');
    // Reads one reply (status line, headers and a body of its Content-Length), waiting at most
    // `within`; httpStatus 0 when none came.
    Reply readReply(std::chrono::milliseconds within);
    // Whether the server ends the connection within the time (what it sends meanwhile is dropped).
    bool closedWithin(std::chrono::milliseconds within);

private:
    // Reads more bytes into pending_ until the deadline; false at the end, on a failure or a timeout.
    bool readMore(std::chrono::steady_clock::time_point deadline);

    int fd_ = -1;
    QByteArray pending_;
};

// Whether a connection to the port on 127.0.0.1 is refused (nobody accepts there).
bool connectionRefused(quint16 port);

} // namespace servertest
