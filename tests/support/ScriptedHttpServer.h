#pragma once

#include <optional>
#include <utility>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

namespace testenv {

using RawHeaders = QList<std::pair<QByteArray, QByteArray>>;

// One part of a multipart/form-data body.
struct MultipartPart {
    RawHeaders headers;
    QByteArray body;
    QByteArray header(const QByteArray& name) const; // case-insensitive; empty when absent
};

// A request as it arrived: method, target (path and query), header fields and body.
struct RecordedRequest {
    QByteArray method;
    QByteArray path;
    RawHeaders headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const; // case-insensitive; empty when absent
    // The body read as application/x-www-form-urlencoded ("+" is a space, %XX a byte), UTF-8.
    QList<std::pair<QString, QString>> formFields() const;
    // The body split at the boundary of its multipart/form-data Content-Type; none when the
    // body is not a well-formed multipart body.
    std::optional<QList<MultipartPart>> multipartParts() const;
};

// What the server does with one request.
struct ScriptedReply {
    enum class Kind {
        Answer, // status, header fields and body, then the connection closes
        NeverAnswer, // keeps the connection open and says nothing
        Close, // closes the connection without a word
    };
    Kind kind = Kind::Answer;
    int status = 200;
    QByteArray contentType = "application/json"; // no Content-Type field when empty
    QByteArray body;
    RawHeaders extraHeaders;

    static ScriptedReply json(const QByteArray& body, int status = 200)
    {
        ScriptedReply reply;
        reply.status = status;
        reply.body = body;
        return reply;
    }
    static ScriptedReply neverAnswer()
    {
        ScriptedReply reply;
        reply.kind = Kind::NeverAnswer;
        return reply;
    }
    static ScriptedReply close()
    {
        ScriptedReply reply;
        reply.kind = Kind::Close;
        return reply;
    }
};

// A loopback HTTP/1.1 server for tests, on 127.0.0.1 and a free port, run by the main thread's
// event loop. It answers each request with the next scripted reply (the default reply once the
// script is used up) and records every complete request it received.
class ScriptedHttpServer : public QObject {
    Q_OBJECT
public:
    explicit ScriptedHttpServer(QObject* parent = nullptr);
    ~ScriptedHttpServer() override;

    bool listen();
    quint16 port() const;
    QString baseUrl() const; // "http://127.0.0.1:<port>"

    void enqueue(const ScriptedReply& reply) { script_.append(reply); }
    void setDefaultReply(const ScriptedReply& reply) { defaultReply_ = reply; }

    const QList<RecordedRequest>& requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }

    // A port on 127.0.0.1 on which nothing listens (it was free a moment ago).
    static quint16 closedPort();

signals:
    void requestReceived();

private:
    void onReadyRead(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const ScriptedReply& reply);

    QTcpServer* server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    QList<ScriptedReply> script_;
    ScriptedReply defaultReply_ = ScriptedReply::json("{}");
    QList<RecordedRequest> requests_;
};

} // namespace testenv
