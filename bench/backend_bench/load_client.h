#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>

#include <chrono>

namespace bench {

struct Reply {
    int status = 0;
    qsizetype length = 0;  // of the body, also when it was not kept
    QByteArray body;
};

// The bytes of one HTTP/1.1 request that keeps its connection open.
QByteArray requestText(const QByteArray &method, const QByteArray &path,
                       const QList<QPair<QByteArray, QByteArray>> &headers = {},
                       const QByteArray &body = {});

// One kept-alive loopback connection with blocking reads, so the client costs little next to
// the servers it measures. Raises std::runtime_error when the peer goes away.
class Connection {
public:
    explicit Connection(quint16 port);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    enum class Body { Keep, Discard };
    Reply send(const QByteArray &request, Body body = Body::Keep);

private:
    qsizetype receive(char *into, qsizetype capacity);
    int _fd = -1;
    QByteArray _buffer;   // what arrived beyond the answer being read
    QByteArray _scratch;  // where discarded bodies go
};

// Sends a JSON body (with a bearer token unless empty) and gives the JSON answer; raises
// std::runtime_error unless the answer is 200.
QJsonObject call(Connection &connection, const QByteArray &method, const QByteArray &path,
                 const QByteArray &token, const QJsonObject &body);

struct Load {
    qint64 requests = 0;
    qint64 failures = 0;  // an answer that was not 200 or not of the expected size
    std::chrono::duration<double> elapsed{};
    double perSecond() const { return elapsed.count() > 0 ? requests / elapsed.count() : 0; }
};

// Sends one request over and over from several connections at once for a while.
Load drive(quint16 port, const QByteArray &request, qsizetype expectedBytes, int connections,
           std::chrono::milliseconds duration);

} // namespace bench
