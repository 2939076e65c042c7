/*
 * Loads and saves a workspace's link page and asks for its media kit, each with one backend
 * request and nothing kept between calls. A refusal throws AppError with the answer's reason or a
 * fixed text, except that a load answered with 404 gives an empty object, from which a caller can
 * start a new page.
 */
#include "Services/Integrations/bio_link_service.h"

#include "Services/Backend/integration_request.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

QCoro::Task<QJsonObject> BioLinkService::getConfig(QString workspaceId)
{
    const auto answer = co_await integration_request::get(u"/bio-link/config"_s, workspaceId);
    // No page yet reads as the defaults; any other refusal must not, or a save of those
    // defaults would replace the stored page.
    if (answer.status == 404)
        co_return QJsonObject{};
    if (!answer.ok())
        throw AppError(integration_request::errorText(answer, u"Failed to load Bio Link configuration"_s));
    co_return answer.object();
}

QCoro::Task<QJsonObject> BioLinkService::saveConfig(QString description, QString title, QString handle,
                                                    QList<BioLinkItemModel> links, QString themeColor,
                                                    QString workspaceId)
{
    // The links go out in the list's order. An empty list sends an empty array, not a missing
    // field.
    QJsonArray items;
    for (const auto &link : links)
        items.append(link.toJson());
    // A save sends the whole page, so a caller must pass the unchanged fields too.
    const QJsonObject body{{u"workspace_id"_s, workspaceId},   {u"handle"_s, handle},
                           {u"bio_title"_s, title},            {u"bio_description"_s, description},
                           {u"theme_color"_s, themeColor},     {u"links"_s, items},
                           {u"social_links"_s, QJsonObject{}}};
    const auto answer = co_await integration_request::post(u"/bio-link/save"_s, body);
    if (!answer.ok())
        throw AppError(integration_request::errorText(answer, u"Failed to save Bio Link configuration"_s));
    co_return answer.object();
}

QCoro::Task<QJsonObject> BioLinkService::generateMediaKit(QString workspaceId)
{
    // The workspace id goes in the query, as this request has no JSON body to hold it.
    const backend_request::Query query{{u"workspace_id"_s, workspaceId}};
    const auto answer = co_await integration_request::postEmpty(u"/bio-link/media-kit/generate"_s, query);
    if (!answer.ok())
        throw AppError(integration_request::errorText(answer, u"Failed to generate media kit"_s));
    co_return answer.object();
}
