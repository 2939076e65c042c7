/*
 * Reads and changes a workspace's Calendly connection through the backend, with one request per
 * method and no state between calls. The methods differ mainly in what a refusal does: the consent
 * address, the event types and both ways of storing a booking page throw AppError, disconnect
 * passes over it, and bookCall returns a failure object. A caller that needs to know why something
 * failed can therefore rely only on the throwing ones.
 */
#include "Services/Integrations/calendly_service.h"

#include "Services/Backend/integration_request.h"

using namespace Qt::StringLiterals;

namespace {

// Turns an absent text into JSON null. A text that is present but empty stays an empty string, so
// the two remain distinct in the body.
QJsonValue orNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue();
}

} // namespace

QCoro::Task<QJsonObject> CalendlyService::getStatus(QString workspaceId)
{
    const auto answer = co_await integration_request::get(u"/calendly/status"_s, workspaceId);
    co_return integration_request::statusOrNotConfigured(answer, u"Failed to read the Calendly status"_s);
}

QCoro::Task<QString> CalendlyService::getOAuthUrl(QString workspaceId)
{
    const auto answer = co_await integration_request::get(u"/calendly/oauth/start"_s, workspaceId);
    if (!answer.ok())
        throw AppError(integration_request::errorText(answer, u"Failed to get Calendly OAuth URL"_s));
    co_return integration_request::textOrEmpty(answer, u"auth_url"_s);
}

QCoro::Task<QList<QJsonObject>> CalendlyService::getEventTypes(QString workspaceId)
{
    const auto answer = co_await integration_request::get(u"/calendly/event-types"_s, workspaceId);
    if (!answer.ok())
        throw AppError(integration_request::errorText(answer, u"Failed to read the Calendly event types"_s));
    co_return integration_request::objectsUnder(answer, u"event_types"_s);
}

QCoro::Task<QJsonObject> CalendlyService::selectEventType(QString eventTypeUri, QString schedulingUrl,
                                                          QString workspaceId)
{
    const QJsonObject body{{u"workspace_id"_s, workspaceId},
                           {u"event_type_uri"_s, eventTypeUri},
                           {u"scheduling_url"_s, schedulingUrl}};
    const auto answer = co_await integration_request::post(u"/calendly/select-event-type"_s, body);
    if (!answer.ok())
        throw AppError(integration_request::errorText(answer, u"Failed to select Calendly event type"_s));
    co_return answer.object();
}

QCoro::Task<QJsonObject> CalendlyService::saveLink(QString bookingLink, QString workspaceId)
{
    const QJsonObject body{{u"workspace_id"_s, workspaceId}, {u"calendly_url"_s, bookingLink}};
    const auto answer = co_await integration_request::post(u"/calendly/save-link"_s, body);
    if (!answer.ok())
        throw AppError(u"Failed to save Calendly link"_s);
    co_return answer.object();
}

QCoro::Task<> CalendlyService::disconnect(QString workspaceId)
{
    const QJsonObject body{{u"workspace_id"_s, workspaceId}};
    // A refusal status goes unnoticed here, but an exception thrown by post() still reaches the
    // caller.
    co_await integration_request::post(u"/calendly/disconnect"_s, body);
}

QCoro::Task<QJsonObject> CalendlyService::bookCall(std::optional<QString> bookingUrl, std::optional<QString> brandName,
                                                   std::optional<QString> dealId, std::optional<QString> workspaceId)
{
    // All four keys are present in each request: a call without a deal sends deal_id as null
    // instead of leaving the key out.
    const QJsonObject body{{u"workspace_id"_s, orNull(workspaceId)},
                           {u"deal_id"_s, orNull(dealId)},
                           {u"brand_name"_s, orNull(brandName)},
                           {u"booking_url"_s, orNull(bookingUrl)}};
    const auto answer = co_await integration_request::post(u"/calendly/book-call"_s, body);
    // Only an answered refusal becomes this object. An exception from post() is not caught, so a
    // caller must still be ready for one.
    if (!answer.ok())
        co_return QJsonObject{{u"success"_s, false}};
    co_return answer.object();
}
