// Everything that calls Qt WebSockets, in a module of its own: the studio loads that library
// only when a screen first follows a job over its socket.
#include "Services/Backend/web_socket.h"

#include <QNetworkRequest>
#include <QWebSocket>

#include <type_traits>

namespace {

// Carries text messages over one QWebSocket and passes its message, error and disconnect signals
// on as those of WebSocketClient. The socket is a member, so it lives exactly as long as the
// client, which belongs to the parent given to vantrel_web_socket_create.
class QtWebSocketClient final : public WebSocketClient {
public:
    explicit QtWebSocketClient(QObject *parent)
        : WebSocketClient(parent)
        , _socket(QString(), QWebSocketProtocol::VersionLatest)
    {
        connect(&_socket, &QWebSocket::textMessageReceived, this, &WebSocketClient::textMessageReceived);
        connect(&_socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this, &WebSocketClient::failed);
        connect(&_socket, &QWebSocket::disconnected, this, &WebSocketClient::closed);
    }

    void open(const QUrl &url, const QList<std::pair<QByteArray, QByteArray>> &headers) override
    {
        QNetworkRequest request(url);
        // These headers travel with the opening handshake, so they have to be complete before
        // open.
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        _socket.open(request);
    }
    void close() override { _socket.close(); }
    // Drops the connection at once, where close goes through the closing handshake.
    void abort() override { _socket.abort(); }
    void sendTextMessage(const QString &text) override
    {
        // Text sent before the connection stands, or once it is closing, is dropped without a
        // signal.
        if (_socket.state() == QAbstractSocket::ConnectedState)
            _socket.sendTextMessage(text);
    }

private:
    QWebSocket _socket;
};

} // namespace

extern "C" Q_DECL_EXPORT WebSocketClient *vantrel_web_socket_create(QObject *parent)
{
    return new QtWebSocketClient(parent);
}

static_assert(std::is_same_v<decltype(vantrel_web_socket_create), web_socket_module::Create>);
