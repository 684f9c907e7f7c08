/*
 * Runs the loopback server and parses what it records. Each accepted socket gets a byte buffer in
 * buffers_. onReadyRead adds incoming bytes until a full head and its Content-Length body are
 * there, then records the request, takes the next scripted reply (or the default) and has respond
 * write it. The helpers for header lookup, urlencoded forms and multipart bodies read the recorded
 * bytes afterwards.
 */
#include "support/ScriptedHttpServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace testenv {

namespace {

// Returns the first field with that name, so later duplicates are ignored; an absent field and an
// empty value both give an empty array.
QByteArray findHeader(const RawHeaders& headers, const QByteArray& name)
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        // Any other code gets this generic phrase, so 201 goes out as "HTTP/1.1 201 Status".
        return "Status";
    }
}

// "name: value" lines after the first line of a head, up to its end.
RawHeaders parseHeaderLines(const QList<QByteArray>& lines)
{
    RawHeaders headers;
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        // colon > 0 drops lines with no colon and lines starting with one; a trailing '\r' left by
        // splitting at '\n' is removed by trimmed().
        if (colon > 0)
            headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return headers;
}

} // namespace

QByteArray MultipartPart::header(const QByteArray& name) const
{
    return findHeader(headers, name);
}

QByteArray RecordedRequest::header(const QByteArray& name) const
{
    return findHeader(headers, name);
}

QList<std::pair<QString, QString>> RecordedRequest::formFields() const
{
    QList<std::pair<QString, QString>> fields;
    if (body.isEmpty())
        return fields;
    const auto decode = [](QByteArray bytes) {
        // '+' is replaced before percent-decoding, so an encoded plus survives: "a+b%2B" becomes
        // "a b+".
        bytes.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
    };
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        // A pair with no '=' gives the name with an empty value; "a&&b" yields an empty name
        // between the two.
        if (equals < 0)
            fields.append({decode(pair), QString()});
        else
            fields.append({decode(pair.left(equals)), decode(pair.mid(equals + 1))});
    }
    return fields;
}

std::optional<QList<MultipartPart>> RecordedRequest::multipartParts() const
{
    const QByteArray contentType = header("Content-Type");
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data"))
        return std::nullopt;
    const qsizetype at = contentType.indexOf("boundary=");
    if (at < 0)
        return std::nullopt;
    // Skips the 9 characters of "boundary="; for `multipart/form-data; boundary="xy"; q=1` the
    // steps below leave xy.
    QByteArray boundary = contentType.mid(at + 9);
    if (const qsizetype semicolon = boundary.indexOf(';'); semicolon >= 0)
        boundary = boundary.left(semicolon);
    boundary = boundary.trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2)
        boundary = boundary.mid(1, boundary.size() - 2);

    const QByteArray delimiter = "--" + boundary;
    const QByteArray separator = "\r\n" + delimiter;
    // The body must open with the first delimiter and CRLF; a preamble before it makes the body
    // count as malformed.
    if (!body.startsWith(delimiter + "\r\n"))
        return std::nullopt;
    QList<MultipartPart> parts;
    qsizetype pos = delimiter.size() + 2;
    for (;;) {
        const qsizetype next = body.indexOf(separator, pos);
        // A body with no closing delimiter never reaches the "--" check and is rejected here.
        if (next < 0)
            return std::nullopt;
        const QByteArray chunk = body.mid(pos, next - pos);
        const qsizetype headEnd = chunk.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return std::nullopt;
        MultipartPart part;
        part.headers = parseHeaderLines(chunk.left(headEnd).split('\n'));
        part.body = chunk.mid(headEnd + 4);
        parts.append(part);
        pos = next + separator.size();
        // After each separator, "--" ends the body, CRLF starts another part, and anything else is
        // malformed.
        if (body.mid(pos, 2) == "--")
            return parts; // the closing delimiter
        if (body.mid(pos, 2) != "\r\n")
            return std::nullopt;
        pos += 2;
    }
}

ScriptedHttpServer::ScriptedHttpServer(QObject* parent)
    : QObject(parent)
    , server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, [this] {
        // Drains every pending connection, since one signal can stand for several.
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            buffers_.insert(socket, {});
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                buffers_.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    server_->close();
    for (QTcpSocket* socket : buffers_.keys()) {
        // Disconnecting first stops the disconnected handler, which abort() would set off, from
        // editing buffers_ and scheduling deleteLater on a socket deleted right here.
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
}

bool ScriptedHttpServer::listen()
{
    // Port 0 lets the system pick a free port; port() reads it back.
    return server_->listen(QHostAddress::LocalHost, 0);
}

quint16 ScriptedHttpServer::port() const
{
    return server_->serverPort();
}

QString ScriptedHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

quint16 ScriptedHttpServer::closedPort()
{
    QTcpServer probe;
    // 0 means no port could be found.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void ScriptedHttpServer::onReadyRead(QTcpSocket* socket)
{
    // The buffer accumulates across readyRead calls until a whole request is present.
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    RecordedRequest request;
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    request.headers = parseHeaderLines(lines.mid(1));
    // With no Content-Length field, toLongLong gives 0 and the body is empty.
    const qsizetype length = request.header("Content-Length").toLongLong();
    if (buffer.size() < headEnd + 4 + length)
        return; // the body is still on its way
    request.body = buffer.mid(headEnd + 4, length);
    // Only this request's bytes are removed; anything after it stays in the buffer.
    buffer.remove(0, headEnd + 4 + length);

    requests_.append(request);
    // A reply is used up only once a complete request has been recorded.
    const ScriptedReply reply = script_.isEmpty() ? defaultReply_ : script_.takeFirst();
    respond(socket, reply);
    // Emitted after recording and writing, so a listener already finds the request in requests().
    emit requestReceived();
}

void ScriptedHttpServer::respond(QTcpSocket* socket, const ScriptedReply& reply)
{
    switch (reply.kind) {
    case ScriptedReply::Kind::NeverAnswer:
        // The socket stays open until the client closes it or the server is destroyed.
        return;
    case ScriptedReply::Kind::Close:
        socket->abort();
        return;
    case ScriptedReply::Kind::Answer:
        break;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (!reply.contentType.isEmpty())
        out += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto& [name, value] : reply.extraHeaders)
        out += name + ": " + value + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += reply.body;
    socket->write(out);
    // disconnectFromHost closes only after the pending write has been sent.
    socket->disconnectFromHost();
}

} // namespace testenv
