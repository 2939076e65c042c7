/*
 * Starts a backend server inside the test process and gives tests its address, its key and
 * ready-made signed-in users. The constructor either leaves a running server behind or throws, so
 * the other methods can rely on one.
 */
#include "in_process_backend.h"

#include "identity/identity_service.h"
#include "server.h"

#include <QAtomicInteger>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace testing_support {

namespace {
// Shared by all backends of the process, so generated e-mails differ between them too.
QAtomicInteger<quint64> userCount;
}

InProcessBackend::InProcessBackend(const QString &dataDir) : _server(std::make_unique<backend::Server>())
{
    backend::Server::Options options;
    // Without a folder nothing is meant to outlive the server.
    options.inMemory = dataDir.isEmpty();
    options.dataDir = dataDir;
    QString error;
    if (!_server->start(options, &error))
        throw std::runtime_error("the in-process backend did not start: " + error.toStdString());
    _server->identity().settings().passwordCost = kTestPasswordCost;
}

// Defined here, where backend::Server is a complete type, as the unique_ptr needs to delete it.
InProcessBackend::~InProcessBackend() = default;

QString InProcessBackend::baseUrl() const { return _server->baseUrl(); }

QString InProcessBackend::identityUrl() const { return baseUrl() + u"/"_s; }

QString InProcessBackend::apiKey() const { return _server->options().apiKey; }

backend::Server &InProcessBackend::server() { return *_server; }

InProcessBackend::TestUser InProcessBackend::createUser(const QString &email,
                                                        const QString &password,
                                                        bool emailVerified)
{
    // fetchAndAddRelaxed returns the value before the addition, so the first generated name is
    // user-1. Relaxed order is enough, as only the number's uniqueness matters.
    const auto address = email.isEmpty()
                             ? u"user-%1@example.test"_s.arg(userCount.fetchAndAddRelaxed(1) + 1)
                             : email;
    auto &identity = _server->identity();
    const auto user = identity.createAccount(address, password, emailVerified);
    const auto session = identity.signInDirectly(user.uid);
    return {user.uid, user.email, password, session.idToken, session.refreshToken};
}

} // namespace testing_support
