/*
 * Has the backend check a Semrush key and looks up keywords through it. A refused verifyKey throws
 * with a reason, while a refused getKeywords looks to the caller just like a search without hits.
 */
#include "Services/Integrations/semrush_service.h"

#include "Services/Backend/integration_request.h"

using namespace Qt::StringLiterals;

QCoro::Task<QJsonObject> SemrushService::verifyKey(QString apiKey, QString workspaceId)
{
    const QJsonObject body{{u"workspace_id"_s, workspaceId}, {u"api_key"_s, apiKey}};
    const auto answer = co_await integration_request::post(u"/semrush/verify-key"_s, body);
    if (!answer.ok())
        throw AppError(integration_request::errorText(answer, u"Failed to verify Semrush API key"_s));
    co_return answer.object();
}

QCoro::Task<QJsonObject> SemrushService::getStatus(QString workspaceId)
{
    const auto answer = co_await integration_request::get(u"/semrush/status"_s, workspaceId);
    co_return integration_request::statusOrNotConfigured(answer, u"Failed to read the Semrush status"_s);
}

QCoro::Task<QList<SemrushKeyword>> SemrushService::getKeywords(QString query, QString workspaceId)
{
    // The country is fixed to "us" for each search; callers have no way to choose another.
    const backend_request::Query items{{u"query"_s, query}, {u"country"_s, u"us"_s}, {u"workspace_id"_s, workspaceId}};
    const auto answer = co_await integration_request::getWithQuery(u"/semrush/keywords"_s, items);
    if (!answer.ok())
        co_return QList<SemrushKeyword>{};
    QList<SemrushKeyword> keywords;
    // Records are read in the order of the answer. If fromJson throws, the keywords gathered so
    // far are lost with the local list.
    for (const auto &object : integration_request::objectsUnder(answer, u"keywords"_s))
        keywords.append(SemrushKeyword::fromJson(object));
    co_return keywords;
}
