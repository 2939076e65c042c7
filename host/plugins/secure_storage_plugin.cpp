#include "secure_storage_plugin.h"

#include "engine/log.h"
#include "keychain_secret_backend.h"
#include "sealed_file_secret_backend.h"

#include <QPointer>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void raiseRefused(const char *what, const QString &detail)
{
    throw std::runtime_error(QString(u"The system keychain refused to "_s + QLatin1StringView(what)
                                     + u" the secret: "_s + detail).toStdString());
}

} // namespace

SecureStoragePlugin::SecureStoragePlugin(QObject *parent)
    : SecureStoragePlugin(std::make_unique<KeychainSecretBackend>(QString::fromLatin1(kServiceName)),
                          std::make_unique<SealedFileSecretBackend>(SealedFileSecretBackend::defaultFolder()),
                          u"sealed files in %1, readable by this user only"_s.arg(SealedFileSecretBackend::defaultFolder()),
                          parent)
{
}

SecureStoragePlugin::SecureStoragePlugin(std::unique_ptr<SecretBackend> backend, QObject *parent)
    : SecureStoragePlugin(std::move(backend), nullptr, {}, parent)
{
}

SecureStoragePlugin::SecureStoragePlugin(std::unique_ptr<SecretBackend> backend, std::unique_ptr<SecretBackend> fallback,
                                         QString fallbackPlace, QObject *parent)
    : engine::SecureStorage(parent)
    , _backend(std::move(backend))
    , _fallback(std::move(fallback))
    , _fallbackPlace(std::move(fallbackPlace))
    , _active(_backend.get())
{
}

SecureStoragePlugin::~SecureStoragePlugin() = default;

void SecureStoragePlugin::fallBackToMemory(const QString &detail)
{
    if (_inMemory)
        return;
    _inMemory = true;
    _active = nullptr;
    qCWarning(lcStorage).noquote() << u"No system keychain answered (%1); secrets are kept in memory for this run only."_s
                                          .arg(detail.isEmpty() ? u"no detail"_s : detail);
}

QCoro::Task<std::optional<SecretBackend::Result>> SecureStoragePlugin::run(Op op, const QString &key, const QString &value)
{
    QString unavailable;
    while (_active) {
        QPointer self = this;
        SecretBackend *store = _active;
        SecretBackend::Result result;
        if (op == Op::read)
            result = co_await store->read(key);
        else if (op == Op::write)
            result = co_await store->write(key, value);
        else
            result = co_await store->remove(key);
        if (!self)
            co_return std::nullopt;
        if (result.outcome != SecretBackend::Outcome::Unavailable)
            co_return result;
        unavailable = result.detail;
        if (store == _backend.get() && _fallback) {
            _active = _fallback.get();
            qCWarning(lcStorage).noquote()
                << u"No system keychain answered (%1); secrets are kept in %2."_s.arg(
                       unavailable.isEmpty() ? u"no detail"_s : unavailable, _fallbackPlace);
            continue;
        }
        fallBackToMemory(unavailable);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> SecureStoragePlugin::read(QString key)
{
    if (!_inMemory) {
        QPointer self = this;
        const QString noValue;
        const auto result = co_await run(Op::read, key, noValue);
        if (!self)
            co_return std::nullopt;
        if (result) {
            switch (result->outcome) {
            case SecretBackend::Outcome::Done: co_return result->value;
            case SecretBackend::Outcome::NotFound: co_return std::nullopt;
            case SecretBackend::Outcome::Refused: raiseRefused("read", result->detail);
            case SecretBackend::Outcome::Unavailable: break;
            }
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
        const auto result = co_await run(Op::write, key, value);
        if (!self)
            co_return;
        if (result) {
            if (result->outcome == SecretBackend::Outcome::Refused)
                raiseRefused("store", result->detail);
            co_return;
        }
    }
    _memory.insert(key, value);
}

QCoro::Task<> SecureStoragePlugin::remove(QString key)
{
    if (!_inMemory) {
        QPointer self = this;
        const QString noValue;
        const auto result = co_await run(Op::remove, key, noValue);
        if (!self)
            co_return;
        if (result) {
            if (result->outcome == SecretBackend::Outcome::Refused)
                raiseRefused("remove", result->detail);
            co_return;
        }
    }
    _memory.remove(key);
}
