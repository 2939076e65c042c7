#pragma once

// The entry of the module that holds every call into Qt HTTP Server (see Platform/app_module.h):
// the studio loads that library, and Qt WebSockets behind it, only when a sign-in in the
// browser starts.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <utility>

namespace loopback_http_module {

inline constexpr char name[] = "loopback_http";
inline constexpr char listenSymbol[] = "vantrel_loopback_http_listen";

struct Request {
    QByteArray method{};   // "GET", "POST", "OPTIONS" or "OTHER"
    QString path{};
    QList<std::pair<QString, QString>> query{};
    QByteArray contentType{};
    QByteArray origin{};
    QByteArray body{};
};

struct Response {
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers{};
    QByteArray body{};
};

using Handler = std::function<Response(const Request &)>;

// A server on 127.0.0.1 that answers every request through its handler. Deleting it closes
// the connections it holds.
class Server : public QObject {
public:
    using QObject::QObject;
    virtual bool isListening() const = 0;
    // Closes the port; connections already made are still answered.
    virtual void stopListening() = 0;
};

// Listens on a port the system chooses and gives it; null when it cannot listen.
using Listen = Server *(Handler handler, quint16 &port);

} // namespace loopback_http_module
