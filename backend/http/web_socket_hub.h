#pragma once

#include "http/path_pattern.h"
#include "http/request_context.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QWebSocket;

namespace backend {

// Dispatches upgraded WebSocket connections by path. Every socket must carry a valid ID
// token (query parameter "token" or an "Authorization: Bearer" header); otherwise, or on an
// unknown path, it is closed with the policy-violation code. The hub owns accepted sockets
// and deletes each once it disconnects.
class WebSocketHub final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(QWebSocket *socket, const AuthUser &user,
                                       const QHash<QString, QString> &params)>;
    // Verifies a token; raises an exception when it is not acceptable.
    using TokenVerifier = std::function<AuthUser(const QString &token)>;

    explicit WebSocketHub(QObject *parent = nullptr);
    ~WebSocketHub() override;

    void add(const QString &pattern, Handler handler);
    void setTokenVerifier(TokenVerifier verifier) { _verifier = std::move(verifier); }
    void accept(std::unique_ptr<QWebSocket> socket);
    int openCount() const;

private:
    struct Entry {
        PathPattern pattern;
        Handler handler;
    };
    std::vector<Entry> _entries;
    TokenVerifier _verifier;
};

} // namespace backend
