#pragma once

#include "secret_backend.h"

#include <chrono>
#include <memory>

// Secrets in the desktop's keychain (Secret Service or KWallet) through QtKeychain, which lives
// in the keychain module (data/keychain_support.so) loaded at the first read or write. Never
// falls back to a clear-text file; without the module, every answer is "unavailable".
class KeychainSecretBackend final : public SecretBackend {
public:
    // A keychain that has not answered by then (a stuck D-Bus) counts as unavailable; long
    // enough for the user to unlock the keyring at its prompt.
    static constexpr std::chrono::seconds kAnswerTimeout{120};

    explicit KeychainSecretBackend(QString service);
    ~KeychainSecretBackend() override;

    QCoro::Task<Result> read(QString key) override;
    QCoro::Task<Result> write(QString key, QString value) override;
    QCoro::Task<Result> remove(QString key) override;

private:
    // The module's backend, made at the first call; null when the module cannot be loaded.
    SecretBackend *keychain();

    QString _service;
    std::unique_ptr<SecretBackend> _keychain;
    QString _unavailable;   // why the module could not be loaded, once it was tried
};

namespace keychain_module {

inline constexpr char fileName[] = "keychain_support.so";
inline constexpr char createSymbol[] = "vantrel_keychain_backend";
using Create = SecretBackend *(const QString &service);

} // namespace keychain_module
