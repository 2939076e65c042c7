/*
 * Drives a workspace's Google Calendar connection through the backend, with one request per method
 * and the workspace id in each. The consent address, the sync and the scheduling throw AppError on
 * a refusal, while disconnect drops the answer. scheduleEvent passes its time through utcText
 * first and is the one method here that asks for the strict token source.
 */
#include "Services/Integrations/gcalendar_service.h"

#include "Services/Backend/integration_request.h"

using namespace Qt::StringLiterals;

QCoro::Task<QJsonObject> GCalendarService::getStatus(QString workspaceId)
{
    const auto answer = co_await integration_request::get(u"/gcalendar/status"_s, workspaceId);
    co_return integration_request::statusOrNotConfigured(answer, u"Failed to read the Google Calendar status"_s);
}

QCoro::Task<QString> GCalendarService::getOAuthUrl(QString workspaceId)
{
    const auto answer = co_await integration_request::get(u"/gcalendar/oauth/start"_s, workspaceId);
    if (!answer.ok())
        throw AppError(integration_request::errorText(answer, u"Failed to get Google Calendar OAuth URL"_s));
    co_return integration_request::textOrEmpty(answer, u"auth_url"_s);
}

QCoro::Task<QJsonObject> GCalendarService::triggerSync(QString workspaceId)
{
    const QJsonObject body{{u"workspace_id"_s, workspaceId}};
    const auto answer = co_await integration_request::post(u"/gcalendar/sync-now"_s, body);
    if (!answer.ok())
        throw AppError(integration_request::errorText(answer, u"Google Calendar sync failed"_s));
    co_return answer.object();
}

QCoro::Task<> GCalendarService::disconnect(QString workspaceId)
{
    const QJsonObject body{{u"workspace_id"_s, workspaceId}};
    co_await integration_request::post(u"/gcalendar/disconnect"_s, body);
}

QString GCalendarService::utcText(const QDateTime &when)
{
    // toUTC() keeps the instant and changes only the zone, then Qt::ISODate writes it to whole
    // seconds: 14:30:15 at UTC+2 ends in T12:30:15Z. Milliseconds are dropped, and an invalid time
    // gives an empty text.
    return when.toUTC().toString(Qt::ISODate);
}

QCoro::Task<QJsonObject> GCalendarService::scheduleEvent(QString content, QDateTime when, QString title,
                                                         QString workspaceId)
{
    const QJsonObject body{{u"workspace_id"_s, workspaceId},
                           {u"title"_s, title},
                           {u"content"_s, content},
                           {u"scheduled_time"_s, utcText(when)}};
    // The empty Query only fills the third place so that Strict can be given as the fourth
    // argument; the other posts here leave both at their defaults.
    const auto answer = co_await integration_request::post(u"/gcalendar/schedule-event"_s, body, backend_request::Query(),
                                                        backend_request::TokenSource::Strict);
    if (!answer.ok())
        throw AppError(integration_request::errorText(answer, u"Google Calendar scheduling failed"_s));
    co_return answer.object();
}
