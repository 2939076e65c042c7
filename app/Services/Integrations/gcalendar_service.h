#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

// Events in the Google Calendar the workspace connected; the backend holds the grant.
class GCalendarService {
public:
    GCalendarService() = delete;

    // Degrades to {"configured": false} on a refusal.
    static QCoro::Task<QJsonObject> getStatus(QString workspaceId);
    // The consent address to open in the browser; empty when the answer names none.
    static QCoro::Task<QString> getOAuthUrl(QString workspaceId);
    static QCoro::Task<QJsonObject> triggerSync(QString workspaceId);
    // The answer is not looked at.
    static QCoro::Task<> disconnect(QString workspaceId);
    // The time goes out in UTC with a trailing "Z", whatever zone it was given in.
    static QCoro::Task<QJsonObject> scheduleEvent(QString content, QDateTime when, QString title,
                                                  QString workspaceId);

    // The text form of a time as scheduleEvent sends it.
    static QString utcText(const QDateTime &when);
};
