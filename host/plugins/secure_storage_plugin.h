#pragma once

#include "engine/facilities.h"

#include <QHash>

#include <memory>

class SecretBackend;

// Small secrets in the system keychain under the service "Vantrel AI". When no keychain
// answers, secrets live in memory for the rest of the run (never in a clear-text file), and
// one diagnostic line says so. A keychain that answers but refuses raises std::runtime_error.
class SecureStoragePlugin final : public engine::SecureStorage {
    Q_OBJECT
public:
    static constexpr char kPluginName[] = "secure_storage";
    static constexpr char kServiceName[] = "Vantrel AI";

    // The system keychain.
    explicit SecureStoragePlugin(QObject *parent = nullptr);
    explicit SecureStoragePlugin(std::unique_ptr<SecretBackend> backend, QObject *parent = nullptr);
    ~SecureStoragePlugin() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // Whether secrets are held in memory because no keychain answered.
    bool isInMemory() const { return _inMemory; }

private:
    void fallBackToMemory(const QString &detail);

    std::unique_ptr<SecretBackend> _backend;
    bool _inMemory = false;
    QHash<QString, QString> _memory;
};
