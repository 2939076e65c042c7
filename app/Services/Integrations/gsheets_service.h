#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

// The workspace's linked Google spreadsheet; the backend holds the grant and does the syncing.
class GSheetsService {
public:
    GSheetsService() = delete;

    // Degrades to {"configured": false} on a refusal.
    static QCoro::Task<QJsonObject> getStatus(QString workspaceId);
    // The consent address to open in the browser; empty when the answer names none.
    static QCoro::Task<QString> getOAuthUrl(QString workspaceId);
    // Takes a spreadsheet's address or its bare id.
    static QCoro::Task<QJsonObject> linkSpreadsheet(QString spreadsheetUrlOrId, QString workspaceId);
    static QCoro::Task<QJsonObject> triggerSync(QString workspaceId);
    // The answer is not looked at.
    static QCoro::Task<> disconnect(QString workspaceId);
};
