#pragma once

#include "Models/integration_records.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

// A workspace's Semrush API key (checked and kept by the backend) and keyword research.
class SemrushService {
public:
    SemrushService() = delete;

    // The key goes to the backend once; the app keeps no copy.
    static QCoro::Task<QJsonObject> verifyKey(QString apiKey, QString workspaceId);
    // {"configured": false} on a 404; any other refusal raises with its reason.
    static QCoro::Task<QJsonObject> getStatus(QString workspaceId);
    // Degrades to an empty list on a refusal; one keyword that fails its reader fails the search.
    static QCoro::Task<QList<SemrushKeyword>> getKeywords(QString query, QString workspaceId);
};
