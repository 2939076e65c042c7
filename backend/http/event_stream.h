#pragma once

#include "http/responder.h"

#include <QObject>

class QJsonValue;
class QTcpSocket;

namespace backend {

class RequestContext;

// A text/event-stream answer. The route writes frames while the client listens; close()
// ends the answer and the connection. The stream deletes itself once closed or abandoned.
class EventStream final : public QObject {
    Q_OBJECT
public:
    // Takes the request's connection over and sends the head at once. The handler then
    // returns Response::takenOver().
    static EventStream *open(RequestContext &context, QObject *parent = nullptr);
    // The same over a connection taken earlier (answerAfterWork). When its client has left
    // meanwhile, the stream is born finished: it writes nothing and says clientGone().
    static EventStream *open(Responder responder, QObject *parent = nullptr);
    ~EventStream() override;

    bool isOpen() const;
    // One frame: "event: <name>" (left out when empty) and one "data:" line per line of data.
    void send(const QString &event, const QString &data);
    void sendJson(const QString &event, const QJsonValue &data);
    void comment(const QString &text);  // a ":" line, keeps idle connections alive
    void close();

    // Formats one frame; exposed for tests.
    static QByteArray frame(const QString &event, const QString &data);

signals:
    void clientGone();  // the client left before close(): stop producing
    void closed();      // the stream ended, either way

private:
    EventStream(Responder responder, QObject *parent);
    void finish(bool clientLeft);

    Responder _responder;
    bool _open = true;
};

} // namespace backend
