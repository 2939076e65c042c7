#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The workspace's Calendly booking page and event type, used for calls about brand deals.
class CalendlyService {
public:
    CalendlyService() = delete;

    // {"configured": false} on a 404; any other refusal raises with its reason.
    static QCoro::Task<QJsonObject> getStatus(QString workspaceId);
    // The consent address to open in the browser; empty when the answer names none.
    static QCoro::Task<QString> getOAuthUrl(QString workspaceId);
    // Raises with the reason on a refusal: a list that could not be read is not an empty one.
    static QCoro::Task<QList<QJsonObject>> getEventTypes(QString workspaceId);
    static QCoro::Task<QJsonObject> selectEventType(QString eventTypeUri, QString schedulingUrl,
                                                    QString workspaceId);
    // A refusal always gives "Failed to save Calendly link".
    static QCoro::Task<QJsonObject> saveLink(QString bookingLink, QString workspaceId);
    // The answer is not looked at.
    static QCoro::Task<> disconnect(QString workspaceId);
    // Degrades to {"success": false} on a refusal.
    static QCoro::Task<QJsonObject> bookCall(std::optional<QString> bookingUrl, std::optional<QString> brandName,
                                             std::optional<QString> dealId, std::optional<QString> workspaceId);
};
