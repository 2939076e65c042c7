#pragma once

#include <QtGlobal>

class QString;
class QTcpSocket;

namespace backend::request_log {

// What the log shows for an answer whose client closed the connection first.
constexpr int clientClosedRequest = 499;

// Milliseconds on a monotonic clock: when a request arrived.
qint64 nowMs();

// Keeps a request's "METHOD /path" on its connection until the answer is written, which may
// be long after the handler returned.
void hold(QTcpSocket *socket, const QString &request, qint64 receivedMs);

// Writes the held request's line, "METHOD /path STATUS N ms", once.
void answered(QTcpSocket *socket, int status);

// The line of a request answered without a held entry (a WebSocket upgrade).
void write(const QString &request, int status, qint64 receivedMs);

} // namespace backend::request_log
