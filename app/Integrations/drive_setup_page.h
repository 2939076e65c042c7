#pragma once

#include "Integrations/setup_page_shell.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QStringList>

#include <optional>

// Connects the workspace to the user's Google Drive and backs the whole workspace up into it:
// the ZIP is built here and stored by the backend.
class GoogleDriveSetupPage final : public SetupPageShell {
    Q_OBJECT
public:
    GoogleDriveSetupPage(QString workspaceId, QString workspaceName, QWidget *parent = nullptr);

    bool busy() const { return _busy; }
    bool connected() const;
    // The folder tree the page shows, line by line.
    static QStringList folderTree(const QString &workspaceName);
    // "posts: 12 · drafts: 3" with the keys in `order` first, or "0" for no counts.
    static QString countsText(const QJsonValue &counts, const QStringList &order = {});

    QCoro::Task<> checkStatus();
    QCoro::Task<> connectDrive();
    QCoro::Task<> disconnectDrive();
    QCoro::Task<> backupNow();

protected:
    void buildBody(QVBoxLayout *column) override;
    void refresh() override;

private:
    QString _workspaceId;
    QString _workspaceName;
    QJsonObject _status;
    bool _busy = false;
};
