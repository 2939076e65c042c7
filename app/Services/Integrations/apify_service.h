#pragma once

#include "Models/integration_records.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

// The user's Apify API token (checked and kept by the backend) and the search of
// top-performing social posts through it.
class ApifyService {
public:
    ApifyService() = delete;

    static constexpr int maxFeedResults = 12;

    // The token goes to the backend once; the app keeps no copy.
    static QCoro::Task<QJsonObject> verifyToken(QString apiToken);
    // {"configured": false} on a 404; any other refusal raises with its reason.
    static QCoro::Task<QJsonObject> getStatus(QString workspaceId);
    // One item that fails its reader fails the whole search.
    static QCoro::Task<QList<ApifyFeedItem>> searchTopFeeds(QString platform, QString query, QString workspaceId);
};
