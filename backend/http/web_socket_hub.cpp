/*
 * Hands each upgraded WebSocket to the handler of its path, after checking host, path and token in
 * that order and stopping at the first refusal. Handlers are registered beforehand with add and
 * the verifier is set separately; without a verifier, sockets that get as far as the token check
 * are refused. Sockets become children of the hub before the checks, and that parentage is also
 * what the count of open ones rests on.
 */
#include "http/web_socket_hub.h"

#include "http/loopback_host.h"
#include "http/router.h"
#include "log.h"

#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>

using namespace Qt::StringLiterals;

namespace backend {

WebSocketHub::WebSocketHub(QObject *parent) : QObject(parent) {}

WebSocketHub::~WebSocketHub() = default;

void WebSocketHub::add(const QString &pattern, Handler handler)
{
    _entries.push_back({PathPattern(pattern), std::move(handler)});
}

int WebSocketHub::openCount() const
{
    // Refused sockets count too until their deletion has run.
    return int(findChildren<QWebSocket *>(Qt::FindDirectChildrenOnly).size());
}

void WebSocketHub::accept(std::unique_ptr<QWebSocket> owned)
{
    if (!owned)
        return;
    auto *socket = owned.release();
    socket->setParent(this);
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);

    const auto refuse = [socket](const QString &reason) {
        // Closed from the event loop: Qt is still finishing the upgrade on this socket.
        QTimer::singleShot(0, socket, [socket, reason] {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, reason);
        });
    };

    if (!isLoopbackHost(socket->request().rawHeader("Host")))
        return refuse(foreignHostDetail());

    const auto url = socket->requestUrl();
    QStringList segments;
    // Split while still encoded and decoded afterwards, so an encoded slash stays inside its
    // segment: "/a%2Fb/c" gives "a/b" and "c".
    for (const auto &piece : url.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts))
        segments.append(QUrl::fromPercentEncoding(piece.toUtf8()));

    const Entry *best = nullptr;
    QHash<QString, QString> params;
    for (const auto &entry : _entries) {
        auto matched = entry.pattern.match(segments);
        // On equal specificity the entry added first stays.
        if (matched && (!best || entry.pattern.specificity() > best->pattern.specificity())) {
            best = &entry;
            params = std::move(*matched);
        }
    }
    if (!best)
        return refuse(u"Not Found"_s);

    auto token = QUrlQuery(url).queryItemValue(u"token"_s, QUrl::FullyDecoded);
    // The header is read only when the query has no token.
    if (token.isEmpty())
        token = bearerTokenOf(socket->request().rawHeader("Authorization"));
    if (token.isEmpty() || !_verifier)
        return refuse(u"Not authenticated"_s);
    AuthUser user;
    try {
        user = _verifier(token);
    } catch (const std::exception &) {
        return refuse(u"Invalid token"_s);
    }
    try {
        best->handler(socket, user, params);
    } catch (const std::exception &error) {
        qCWarning(lcBackend).noquote() << "WebSocket handler failed on" << url.path() << ":"
                                       << error.what();
        socket->close(QWebSocketProtocol::CloseCodeBadOperation, u"Internal error"_s);
    }
}

} // namespace backend
