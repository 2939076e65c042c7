#pragma once

#include "Models/workspace.h"
#include "Services/State/workspace_backup_service.h"
#include "UI/icons.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;
class ShellModalBarrier;

// Exports one workspace as a backup ZIP: builds it on opening, shows what it holds, then saves
// it into the linked folder, anywhere through the save dialog, or to Google Drive.
class WorkspaceBackupDialog final : public QWidget {
    Q_OBJECT
public:
    // Shows the dialog over the context's window; completes when it closes.
    static QCoro::Task<> show(QWidget *context, Workspace workspace);
    // The open dialog of a window, for tests.
    static WorkspaceBackupDialog *current(QWidget *context);

    explicit WorkspaceBackupDialog(Workspace workspace, QWidget *parent = nullptr);

    bool isLoading() const { return _loading; }
    std::optional<QString> error() const { return _error; }
    const std::optional<WorkspaceBackupData> &backup() const { return _backup; }
    std::optional<QString> linkedFolder() const { return _linkedFolder; }
    bool driveConnected() const { return _driveConnected; }
    bool isBusy() const { return _busy; }
    bool isSyncing() const { return _syncing; }

    static QString _formatBytes(qint64 bytes);

    QCoro::Task<> startBackup() { return _startBackup(); }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> _startBackup();
    QCoro::Task<> _download();
    QCoro::Task<> _saveToFolder();
    QCoro::Task<> _syncToGDrive();
    QWidget *_statRow(AppIcon icon, const QString &label, int count);
    void render();
    void closeDialog();
    QWidget *messageHost() const;
    void snack(const QString &text, bool error = false, bool success = false);

    Workspace _workspace;
    bool _loading = true;
    std::optional<QString> _error;
    std::optional<WorkspaceBackupData> _backup;
    std::optional<QString> _linkedFolder;
    bool _folderMissing = false;
    bool _driveConnected = false;
    bool _busy = false;
    bool _syncing = false;
    QVBoxLayout *_body = nullptr;
    QPointer<ShellModalBarrier> _barrier;
    QPointer<QWidget> _host;
    QPointer<QWidget> _context;
};
