/*
 * Adds a list of databases and a chosen one to the connector page, all kept as page state that
 * outside code reads through const accessors. The overrides plug this connector's own requests,
 * status fields and widgets into the base class, while listing and choosing databases are separate
 * coroutines with a loading flag and an error of their own.
 */
#pragma once

#include "Integrations/connector_setup_page.h"

#include <QList>

// Connects the workspace to a Notion workspace and picks the database its content calendar
// goes to.
class NotionSetupPage final : public ConnectorSetupPage {
    Q_OBJECT
public:
    NotionSetupPage(QString workspaceId, QString workspaceName, QWidget *parent = nullptr);

    const std::optional<QString> &databaseId() const { return _databaseId; }
    const std::optional<QString> &databaseTitle() const { return _databaseTitle; }
    const QList<QJsonObject> &databases() const { return _databases; }
    bool loadingDatabases() const { return _loadingDatabases; }
    QCoro::Task<> fetchDatabases();
    // The id is taken by value, so the coroutine's frame keeps its own copy across suspensions.
    QCoro::Task<> selectDatabase(QString databaseId);

protected:
    QCoro::Task<QJsonObject> fetchStatus() override;
    QCoro::Task<QString> fetchOAuthUrl() override;
    QCoro::Task<QJsonObject> sendSync() override;
    void applyStatus(const QJsonObject &status) override;
    void clearConnection() override;
    QString accountValue() const override;
    void afterConnectedStatus() override;
    void addContentBeforeLastSynced(QVBoxLayout *column) override;

private:
    std::optional<QString> _notionWorkspace;
    std::optional<QString> _databaseId;
    std::optional<QString> _databaseTitle;
    QList<QJsonObject> _databases;
    bool _loadingDatabases = false;
    std::optional<QString> _databasesError;
};
