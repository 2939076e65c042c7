#pragma once

#include <QPointer>
#include <QString>

#include <memory>

class QHttpServerResponder;
class QTcpSocket;

namespace backend {

// A request's connection taken over to answer later. The client may close it meanwhile, and
// Qt then deletes its socket while QHttpServerResponder still points at it: whatever answers
// asks connected() first, so a late answer to a client that left is dropped, never written.
class Responder {
public:
    Responder();
    // `logLine` and `receivedMs` are the request's, for the log line of an answer dropped.
    Responder(std::unique_ptr<QHttpServerResponder> responder, QString logLine, qint64 receivedMs);
    Responder(Responder &&other) noexcept;
    Responder &operator=(Responder &&other) noexcept;
    ~Responder();

    // False once the client closed the connection (or the responder moved away).
    bool connected() const;
    // The socket while it is there, else null.
    QTcpSocket *socket() const;
    // Only while connected(); throws std::logic_error otherwise.
    QHttpServerResponder &get() const;

    // Logs, once, that the answer went nowhere because the client had left.
    void logClientLeft();

private:
    std::unique_ptr<QHttpServerResponder> _responder;
    QPointer<QTcpSocket> _socket;
    QString _logLine;
    qint64 _receivedMs = 0;
};

} // namespace backend
