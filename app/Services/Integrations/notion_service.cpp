/*
 * Connects a workspace to Notion through the backend, chooses the database it works with, and
 * starts syncs or sends single records. Each method makes one request that names the workspace,
 * and nothing is remembered here, so the chosen database is not checked before a sync or an
 * export. Refusals throw AppError with the answer's reason or a fixed text, apart from the status,
 * which a shared helper reads, and disconnect, which drops the answer.
 */
#include "Services/Integrations/notion_service.h"

#include "Services/Backend/integration_request.h"

using namespace Qt::StringLiterals;

QCoro::Task<QJsonObject> NotionService::getStatus(QString workspaceId)
{
    const auto answer = co_await integration_request::get(u"/notion/status"_s, workspaceId);
    co_return integration_request::statusOrNotConfigured(answer, u"Failed to read the Notion status"_s);
}

QCoro::Task<QString> NotionService::getOAuthUrl(QString workspaceId)
{
    const auto answer = co_await integration_request::get(u"/notion/oauth/start"_s, workspaceId);
    if (!answer.ok())
        throw AppError(integration_request::errorText(answer, u"Failed to get Notion OAuth URL"_s));
    co_return integration_request::textOrEmpty(answer, u"auth_url"_s);
}

QCoro::Task<QList<QJsonObject>> NotionService::getDatabases(QString workspaceId)
{
    const auto answer = co_await integration_request::get(u"/notion/databases"_s, workspaceId);
    if (!answer.ok())
        throw AppError(integration_request::errorText(answer, u"Failed to read the Notion databases"_s));
    co_return integration_request::objectsUnder(answer, u"databases"_s);
}

QCoro::Task<QJsonObject> NotionService::selectDatabase(QString databaseId, std::optional<QString> databaseTitle,
                                                       QString workspaceId)
{
    // database_title is sent in either case: null when the caller gives no title, and an empty
    // string when the title given is empty.
    const QJsonObject body{{u"workspace_id"_s, workspaceId},
                           {u"database_id"_s, databaseId},
                           {u"database_title"_s, databaseTitle ? QJsonValue(*databaseTitle) : QJsonValue()}};
    const auto answer = co_await integration_request::post(u"/notion/select-database"_s, body);
    if (!answer.ok())
        throw AppError(integration_request::errorText(answer, u"Failed to select Notion database"_s));
    co_return answer.object();
}

QCoro::Task<QJsonObject> NotionService::triggerSync(QString workspaceId)
{
    const QJsonObject body{{u"workspace_id"_s, workspaceId}};
    const auto answer = co_await integration_request::post(u"/notion/sync-now"_s, body);
    if (!answer.ok())
        throw AppError(integration_request::errorText(answer, u"Notion sync failed"_s));
    co_return answer.object();
}

QCoro::Task<> NotionService::disconnect(QString workspaceId)
{
    const QJsonObject body{{u"workspace_id"_s, workspaceId}};
    // Returning normally means only that post() did not throw, not that the backend agreed to
    // disconnect.
    co_await integration_request::post(u"/notion/disconnect"_s, body);
}

QCoro::Task<QJsonObject> NotionService::exportRecord(QJsonValue content, QString recordId, QString table,
                                                     QString workspaceId)
{
    // The content is nested as the JSON value it is: an object stays an object, a text stays a
    // string and null stays null. An undefined value would drop the content key altogether,
    // because QJsonObject does not store undefined.
    const QJsonObject body{{u"workspace_id"_s, workspaceId},
                           {u"record_id"_s, recordId},
                           {u"table"_s, table},
                           {u"content"_s, content}};
    // Asks for the strict token source, unlike the other posts here, which take the default one.
    // The empty Query is passed only to reach that argument.
    const auto answer = co_await integration_request::post(u"/notion/export-record"_s, body, backend_request::Query(),
                                                        backend_request::TokenSource::Strict);
    if (!answer.ok())
        throw AppError(integration_request::errorText(answer, u"Notion export failed"_s));
    co_return answer.object();
}
