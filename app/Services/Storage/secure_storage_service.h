#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <optional>

// The device session id in the system's credential store, with an in-memory mirror that
// serves for the rest of the run when the store fails (never a clear-text file).
class SecureStorageService final {
public:
    static SecureStorageService &instance();

    static inline const QString sessionIdKey = QStringLiteral("vantrel_secure_session_id");

    QCoro::Task<std::optional<QString>> read();
    QCoro::Task<> write(QString value);
    // "delete" is a keyword here.
    QCoro::Task<> remove();

    // Forgets the mirror; tests start each case from nothing.
    void resetForTesting() { _mirror.clear(); }

private:
    SecureStorageService() = default;
    QHash<QString, QString> _mirror;
};
