/*
 * Guards a connection that is answered later. The QPointer turns null when Qt deletes the socket,
 * so the connection's state is asked through it, not through Qt's responder. An answer then goes
 * through get(), or is recorded by logClientLeft().
 */
#include "http/responder.h"

#include "http/request_log.h"

#include <QHttpServerResponder>
#include <QTcpSocket>

#include <stdexcept>

namespace backend {

Responder::Responder() = default;

Responder::Responder(std::unique_ptr<QHttpServerResponder> responder, QString logLine, qint64 receivedMs)
    : _responder(std::move(responder)),
      _socket(_responder ? _responder->socket() : nullptr),
      _logLine(std::move(logLine)),
      _receivedMs(receivedMs)
{
}

// A moved-from object is known by its null _responder, which connected(), socket() and
// logClientLeft() test first.
Responder::Responder(Responder &&other) noexcept = default;
Responder &Responder::operator=(Responder &&other) noexcept = default;

// Destroying Qt's responder frees its own state only; it never reaches for the socket.
Responder::~Responder() = default;

bool Responder::connected() const
{
    return _responder && _socket && _socket->state() == QAbstractSocket::ConnectedState;
}

QTcpSocket *Responder::socket() const { return _responder ? _socket.data() : nullptr; }

QHttpServerResponder &Responder::get() const
{
    if (!connected())
        throw std::logic_error("the connection has closed");
    return *_responder;
}

void Responder::logClientLeft()
{
    if (!_responder || _logLine.isEmpty())
        return;
    request_log::write(_logLine, request_log::clientClosedRequest, _receivedMs);
    _logLine.clear();
}

} // namespace backend
