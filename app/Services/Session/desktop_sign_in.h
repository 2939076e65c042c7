#pragma once

#include "Platform/loopback_http_module.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

// What the hosted sign-in page sends back to the loopback server.
struct DesktopAuthResult {
    std::optional<QString> idToken{};
    std::optional<QString> accessToken{};
    std::optional<QString> firebaseIdToken{};
    std::optional<QString> error{};

    bool isSuccess() const
    {
        return (idToken && !idToken->isEmpty()) || (firebaseIdToken && !firebaseIdToken->isEmpty());
    }
};

// A short-lived HTTP server on 127.0.0.1 that waits for the browser's sign-in callback. Only
// a callback carrying this server's random state decides the result; a wrong state is
// refused with 403 and the wait goes on.
class DesktopAuthServer final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultWait{180'000};

    explicit DesktopAuthServer(QObject *parent = nullptr);
    ~DesktopAuthServer() override;

    const QString &expectedState() const { return _expectedState; }
    // Binds to a port the system chooses; gives it. Raises AppError when it cannot listen.
    quint16 start();
    // The first accepted callback, or error "cancelled" after the wait; closes the server.
    QCoro::Task<DesktopAuthResult> waitForResult();
    void close();
    bool isListening() const;

    // The origin CORS answers are given for: the hosted sign-in page's.
    void setAllowedOrigin(const QString &origin) { _allowedOrigin = origin; }
    void setWaitForTesting(std::chrono::milliseconds wait) { _wait = wait; }

    using Incoming = loopback_http_module::Request;
    using Outgoing = loopback_http_module::Response;
    // Answers one request (status, headers, body); delivers the result when it decides it.
    Outgoing answer(const Incoming &request);

signals:
    void resultDelivered();

private:
    void deliver(DesktopAuthResult result);

    QString _expectedState;
    QString _allowedOrigin;
    std::chrono::milliseconds _wait = defaultWait;
    std::unique_ptr<loopback_http_module::Server> _server;
    std::optional<DesktopAuthResult> _result;
};
