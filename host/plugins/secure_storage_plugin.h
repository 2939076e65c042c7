#pragma once

#include "engine/facilities.h"
#include "secret_backend.h"

#include <QHash>

#include <memory>


// Small secrets in the system keychain under the service "Vantrel AI". When no keychain
// answers, secrets go to the fallback store (sealed files of the user's own, so a returning
// start stays signed in); without one, or when it cannot hold them either, they live in memory
// for the rest of the run. Never in a clear-text file; one diagnostic line says where they went.
// A store that answers but refuses raises std::runtime_error.
class SecureStoragePlugin final : public engine::SecureStorage {
    Q_OBJECT
public:
    static constexpr char kPluginName[] = "secure_storage";
    static constexpr char kServiceName[] = "Vantrel AI";

    // The system keychain, with sealed files under the data folder as its fallback.
    explicit SecureStoragePlugin(QObject *parent = nullptr);
    explicit SecureStoragePlugin(std::unique_ptr<SecretBackend> backend, QObject *parent = nullptr);
    // `fallbackPlace` names where the fallback keeps them, for the diagnostic line.
    SecureStoragePlugin(std::unique_ptr<SecretBackend> backend, std::unique_ptr<SecretBackend> fallback,
                        QString fallbackPlace, QObject *parent = nullptr);
    ~SecureStoragePlugin() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // Whether secrets are held in memory because no keychain answered.
    bool isInMemory() const { return _inMemory; }

    // Whether secrets go to the fallback store because no keychain answered.
    bool isInFallback() const { return _active == _fallback.get() && _fallback; }

private:
    enum class Op { read, write, remove };
    // The operation on the store in use, moving on to the next when one is unavailable; none
    // when they all are (the memory then serves).
    QCoro::Task<std::optional<SecretBackend::Result>> run(Op op, const QString &key, const QString &value);
    void fallBackToMemory(const QString &detail);

    std::unique_ptr<SecretBackend> _backend;
    std::unique_ptr<SecretBackend> _fallback;
    QString _fallbackPlace;
    SecretBackend *_active = nullptr;   // the keychain, then the fallback
    bool _inMemory = false;
    QHash<QString, QString> _memory;
};
