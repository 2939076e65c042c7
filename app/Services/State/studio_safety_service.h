#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

// Two workflow safeguards of this installation, both on by default.
class StudioSafetyService final : public QObject {
    Q_OBJECT
public:
    static StudioSafetyService &instance();

    static inline const QString autoSaveKey = QStringLiteral("safety_auto_save_workspace_enabled");
    static inline const QString autoFailoverKey = QStringLiteral("safety_auto_failover_recovery_enabled");

    QCoro::Task<> ensureLoaded();
    bool isLoaded() const { return _loaded; }

    bool autoSaveWorkspace() const { return _autoSaveWorkspace; }
    bool autoFailoverRecovery() const { return _autoFailoverRecovery; }

    // Set, notify, then write; a failed write raises AppError and the value stays in memory.
    QCoro::Task<> setAutoSave(bool on);
    QCoro::Task<> setAutoFailover(bool on);

    void resetForTesting();

Q_SIGNALS:
    void changed();

private:
    StudioSafetyService() = default;

    bool _autoSaveWorkspace = true;
    bool _autoFailoverRecovery = true;
    bool _loaded = false;
};
