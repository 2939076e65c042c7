#include "Services/Integrations/apify_service.h"

#include "Services/Backend/integration_request.h"

using namespace Qt::StringLiterals;

QCoro::Task<QJsonObject> ApifyService::verifyToken(QString apiToken)
{
    const QJsonObject body{{u"token"_s, apiToken}};
    const auto answer = co_await integration_request::post(u"/apify/verify-token"_s, body);
    // The refusal's own body may echo what was sent: only its detail is shown.
    if (!answer.ok())
        throw AppError(integration_request::errorText(answer, u"Failed to verify the Apify token."_s));
    co_return answer.object();
}

QCoro::Task<QJsonObject> ApifyService::getStatus(QString workspaceId)
{
    const auto answer = co_await integration_request::get(u"/apify/status"_s, workspaceId);
    co_return integration_request::statusOrNotConfigured(answer, u"Failed to read the Apify status"_s);
}

QCoro::Task<QList<ApifyFeedItem>> ApifyService::searchTopFeeds(QString platform, QString query, QString workspaceId)
{
    const QJsonObject body{{u"workspace_id"_s, workspaceId},
                           {u"platform"_s, platform},
                           {u"query"_s, query},
                           {u"max_results"_s, maxFeedResults}};
    const auto answer = co_await integration_request::post(u"/apify/search-top-feeds"_s, body);
    // A refusal in the server's usual shape is read for its detail: the user sees no JSON.
    if (!answer.ok())
        throw AppError(u"Failed to search top feeds: "_s + integration_request::errorText(answer, answer.text()));
    QList<ApifyFeedItem> items;
    for (const auto &object : integration_request::objectsUnder(answer, u"items"_s))
        items.append(ApifyFeedItem::fromJson(object));
    co_return items;
}
