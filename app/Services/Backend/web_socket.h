#pragma once

// A WebSocket client for the screens, without Qt WebSockets in the app: the client lives in
// the web_socket module (see Platform/app_module.h), loaded the first time a socket is made.

#include <QByteArray>
#include <QList>
#include <QObject>

#include <utility>

class QUrl;

class WebSocketClient : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // A client, a child of parent. Raises AppError when the module cannot be loaded.
    static WebSocketClient *create(QObject *parent);

    // Opens the connection with these headers on its handshake.
    virtual void open(const QUrl &url, const QList<std::pair<QByteArray, QByteArray>> &headers) = 0;
    virtual void close() = 0;
    // Drops the connection at once, without the closing handshake.
    virtual void abort() = 0;
    // Sends a text frame on an open connection; nothing while it is not open.
    virtual void sendTextMessage(const QString &text) = 0;

signals:
    void textMessageReceived(const QString &text);
    // The connection could not be made or broke off.
    void failed();
    // The connection ended, by either side or after a failure.
    void closed();
};

namespace web_socket_module {

inline constexpr char name[] = "web_socket";
inline constexpr char createSymbol[] = "vantrel_web_socket_create";
using Create = WebSocketClient *(QObject *parent);

} // namespace web_socket_module
