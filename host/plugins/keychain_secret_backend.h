#pragma once

#include "secret_backend.h"

#include <chrono>

namespace QKeychain { class Job; }

// Secrets in the desktop's keychain (Secret Service or KWallet) through QtKeychain. Never
// falls back to a clear-text file.
class KeychainSecretBackend final : public SecretBackend {
public:
    // A keychain that has not answered by then (a stuck D-Bus) counts as unavailable; long
    // enough for the user to unlock the keyring at its prompt.
    static constexpr std::chrono::seconds kAnswerTimeout{120};

    explicit KeychainSecretBackend(QString service);

    QCoro::Task<Result> read(QString key) override;
    QCoro::Task<Result> write(QString key, QString value) override;
    QCoro::Task<Result> remove(QString key) override;

private:
    QCoro::Task<Result> run(QKeychain::Job *job, bool isRead);
    QString _service;
};
