#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrlQuery>

#include <chrono>
#include <utility>

class QJsonObject;
class QTcpServer;
class QTcpSocket;

namespace testing_support {

// One answer the scripted server gives.
struct ScriptedAnswer {
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers{};
    QByteArray body{};
    // When not empty, the body goes out in these pieces, one every `pause`.
    QList<QByteArray> pieces{};
    std::chrono::milliseconds pause{0};
    // Hold the connection open and never answer.
    bool silent = false;
    // Hold the answer until the test calls ScriptedServer::releaseHeld().
    bool held = false;

    static ScriptedAnswer json(int status, const QByteArray &body);
    static ScriptedAnswer text(int status, const QByteArray &body,
                               const QByteArray &contentType = "text/plain; charset=utf-8");
    static ScriptedAnswer trickle(int status, QList<QByteArray> pieces, std::chrono::milliseconds pause,
                                  const QByteArray &contentType = "text/event-stream");
    static ScriptedAnswer never();
    static ScriptedAnswer heldBack(ScriptedAnswer answer);
};

// A request as it arrived.
struct ReceivedRequest {
    QByteArray method;
    QString path;                  // as sent, percent-encoding kept
    QString rawQuery;              // as sent, without "?"
    QHash<QByteArray, QByteArray> headers;   // names lower-cased, values as sent
    QByteArray body;

    bool hasHeader(const QByteArray &name) const { return headers.contains(name.toLower()); }
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    // The query's items, decoded.
    QList<std::pair<QString, QString>> queryItems() const;
    // The body read as a JSON object; empty when it is not one.
    QJsonObject jsonBody() const;
};

// A loopback port on which nothing listens, so a connection to it is refused.
quint16 closedPort();

// A loopback HTTP/1.1 server that answers what a test declared per method and path and keeps
// every request it received. Undeclared routes get 404 with a JSON detail.
class ScriptedServer final : public QObject {
    Q_OBJECT
public:
    ScriptedServer();
    ~ScriptedServer() override;

    QString baseUrl() const;       // "http://127.0.0.1:PORT"

    // The answer for a method and path (the path as sent, without its query).
    void answer(const QByteArray &method, const QString &path, ScriptedAnswer answer);
    // Answers in turn, the last one repeating.
    void answerInTurn(const QByteArray &method, const QString &path, QList<ScriptedAnswer> answers);

    const QList<ReceivedRequest> &requests() const { return _requests; }
    qsizetype requestCount() const { return _requests.size(); }
    void clearRequests() { _requests.clear(); }

    // Held answers whose requests have arrived, and sending them, in arrival order.
    qsizetype heldCount() const { return _held.size(); }
    void releaseHeld();

Q_SIGNALS:
    void requestReceived();

private:
    void accept();
    void readFrom(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const ScriptedAnswer &answer);
    ScriptedAnswer nextAnswer(const QByteArray &method, const QString &path);

    QTcpServer *_server = nullptr;
    QHash<QString, QList<ScriptedAnswer>> _answers;
    QList<ReceivedRequest> _requests;
    QHash<QTcpSocket *, QByteArray> _buffers;
    QList<std::pair<QPointer<QTcpSocket>, ScriptedAnswer>> _held;
};

} // namespace testing_support
