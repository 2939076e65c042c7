#pragma once

#include "identity/password_hash.h"

#include <QString>

#include <memory>

namespace backend { class Server; }

namespace testing_support {

// Enough to exercise the hashing; far below the production cost so suites stay fast.
inline constexpr backend::password_hash::Cost kTestPasswordCost{1, 8 * 1024};

// A vantrel_backend running inside the test process: in-memory storage (or the data folder
// given), a free loopback port, a low password-hashing cost so suites stay fast. Clients reach
// it over real HTTP.
class InProcessBackend {
public:
    explicit InProcessBackend(const QString &dataDir = {});
    ~InProcessBackend();
    InProcessBackend(const InProcessBackend &) = delete;
    InProcessBackend &operator=(const InProcessBackend &) = delete;

    QString baseUrl() const;      // "http://127.0.0.1:PORT", no trailing slash
    QString identityUrl() const;  // baseUrl() + "/", the prefix of the identity REST paths
    QString apiKey() const;       // the identity API key the server accepts
    backend::Server &server();

    struct TestUser {
        QString uid, email, password, idToken, refreshToken;
    };
    // Creates an account directly in the store and signs it in; a unique e-mail when empty.
    TestUser createUser(const QString &email = {},
                        const QString &password = QStringLiteral("secret-pass-1"),
                        bool emailVerified = true);

private:
    std::unique_ptr<backend::Server> _server;
};

} // namespace testing_support
