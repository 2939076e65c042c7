#pragma once

#include "Models/integration_records.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

// The workspace's hosted link-in-bio page and its sponsor media kit.
class BioLinkService {
public:
    BioLinkService() = delete;

    // An empty map when the workspace has no page (404); another refusal raises.
    static QCoro::Task<QJsonObject> getConfig(QString workspaceId);
    static QCoro::Task<QJsonObject> saveConfig(QString description, QString title, QString handle,
                                               QList<BioLinkItemModel> links, QString themeColor,
                                               QString workspaceId);
    static QCoro::Task<QJsonObject> generateMediaKit(QString workspaceId);
};
