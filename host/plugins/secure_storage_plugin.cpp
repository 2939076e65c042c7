/*
 * Passes secrets to a backend, the system keychain by default, and turns its outcomes into values,
 * empty answers or exceptions. The first Unavailable answer moves the plugin to an in-memory table
 * for the rest of its life, and the call that met it is completed there. The table starts empty
 * and takes nothing over from the backend.
 */
#include "secure_storage_plugin.h"

#include "engine/log.h"
#include "keychain_secret_backend.h"

#include <QPointer>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Thrown inside a coroutine, the error reaches whoever awaits the task. Since this does not
// return, the switch cases that call it cannot run on into the next one.
[[noreturn]] void raiseRefused(const char *what, const QString &detail)
{
    throw std::runtime_error(QString(u"The system keychain refused to "_s + QLatin1StringView(what)
                                     + u" the secret: "_s + detail).toStdString());
}

} // namespace

SecureStoragePlugin::SecureStoragePlugin(QObject *parent)
    : SecureStoragePlugin(std::make_unique<KeychainSecretBackend>(QString::fromLatin1(kServiceName)), parent)
{
}

SecureStoragePlugin::SecureStoragePlugin(std::unique_ptr<SecretBackend> backend, QObject *parent)
    : engine::SecureStorage(parent)
    , _backend(std::move(backend))
{
}

// Defined here because the header only declares SecretBackend, and the unique_ptr needs the whole
// type to delete it.
SecureStoragePlugin::~SecureStoragePlugin() = default;

void SecureStoragePlugin::fallBackToMemory(const QString &detail)
{
    // Several calls can be waiting on the backend at once and all come back Unavailable; only the
    // first logs.
    if (_inMemory)
        return;
    _inMemory = true;
    qCWarning(lcStorage).noquote() << u"No system keychain answered (%1); secrets are kept in memory for this run only."_s
                                          .arg(detail.isEmpty() ? u"no detail"_s : detail);
}

QCoro::Task<std::optional<QString>> SecureStoragePlugin::read(QString key)
{
    if (!_inMemory) {
        // The plugin can be destroyed while the backend is awaited. The result lives in the
        // coroutine's frame, but members may be touched only after self has been tested.
        QPointer self = this;
        const auto result = co_await _backend->read(key);
        if (!self)
            co_return std::nullopt;
        switch (result.outcome) {
        case SecretBackend::Outcome::Done: co_return result.value;
        case SecretBackend::Outcome::NotFound: co_return std::nullopt;
        case SecretBackend::Outcome::Refused: raiseRefused("read", result.detail);
        case SecretBackend::Outcome::Unavailable: fallBackToMemory(result.detail); break;
        }
    }
    const auto found = _memory.constFind(key);
    if (found == _memory.cend())
        co_return std::nullopt;
    co_return *found;
}

QCoro::Task<> SecureStoragePlugin::write(QString key, QString value)
{
    if (!_inMemory) {
        QPointer self = this;
        // Key and value are copied, not moved, because the insert below needs them if the backend
        // turns out to be unavailable.
        const auto result = co_await _backend->write(key, value);
        if (!self)
            co_return;
        switch (result.outcome) {
        case SecretBackend::Outcome::Done:
        // Here NotFound ends the call just as Done does; only Unavailable goes on to the table.
        case SecretBackend::Outcome::NotFound: co_return;
        case SecretBackend::Outcome::Refused: raiseRefused("store", result.detail);
        case SecretBackend::Outcome::Unavailable: fallBackToMemory(result.detail); break;
        }
    }
    _memory.insert(key, value);
}

QCoro::Task<> SecureStoragePlugin::remove(QString key)
{
    if (!_inMemory) {
        QPointer self = this;
        const auto result = co_await _backend->remove(key);
        if (!self)
            co_return;
        switch (result.outcome) {
        case SecretBackend::Outcome::Done:
        case SecretBackend::Outcome::NotFound: co_return;
        case SecretBackend::Outcome::Refused: raiseRefused("remove", result.detail);
        case SecretBackend::Outcome::Unavailable: fallBackToMemory(result.detail); break;
        }
    }
    // Removing a key that the table does not hold does nothing, so this too succeeds for an absent
    // secret.
    _memory.remove(key);
}
