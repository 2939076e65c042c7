/*
 * Forwards reads, writes and removals to a backend made by the keychain module, which is loaded at
 * the first such call, and answers Unavailable with the load error when the module cannot be
 * loaded.
 */
#include "keychain_secret_backend.h"

#include "host_module.h"

using namespace Qt::StringLiterals;

KeychainSecretBackend::KeychainSecretBackend(QString service)
    : _service(std::move(service))
{
}

KeychainSecretBackend::~KeychainSecretBackend() = default;

SecretBackend *KeychainSecretBackend::keychain()
{
    // The failure text starts with a fixed, non-empty prefix, so once a load has failed this test
    // stays false and the module is not tried again by this object.
    if (!_keychain && _unavailable.isEmpty()) {
        QString error;
        if (auto *create = host_module::function<keychain_module::Create>(keychain_module::fileName, keychain_module::createSymbol, error))
            _keychain.reset(create(_service));
        else
            _unavailable = u"the keychain module could not be loaded: "_s + error;
    }
    return _keychain.get();
}

QCoro::Task<SecretBackend::Result> KeychainSecretBackend::read(QString key)
{
    // keychain() has to run before _unavailable is read, since it fills in that text.
    if (SecretBackend *backend = keychain())
        co_return co_await backend->read(std::move(key));
    co_return Result{Outcome::Unavailable, {}, _unavailable};
}

QCoro::Task<SecretBackend::Result> KeychainSecretBackend::write(QString key, QString value)
{
    if (SecretBackend *backend = keychain())
        co_return co_await backend->write(std::move(key), std::move(value));
    co_return Result{Outcome::Unavailable, {}, _unavailable};
}

QCoro::Task<SecretBackend::Result> KeychainSecretBackend::remove(QString key)
{
    if (SecretBackend *backend = keychain())
        co_return co_await backend->remove(std::move(key));
    co_return Result{Outcome::Unavailable, {}, _unavailable};
}
