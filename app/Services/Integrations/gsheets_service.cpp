/*
 * Drives a workspace's link to a Google spreadsheet through the backend, with one request per
 * method and the workspace id in each. The consent address, the linking and the sync throw
 * AppError on a refusal, with the answer's reason or a fixed text.
 */
#include "Services/Integrations/gsheets_service.h"

#include "Services/Backend/integration_request.h"

using namespace Qt::StringLiterals;

QCoro::Task<QJsonObject> GSheetsService::getStatus(QString workspaceId)
{
    const auto answer = co_await integration_request::get(u"/gsheets/status"_s, workspaceId);
    co_return integration_request::statusOrNotConfigured(answer, u"Failed to read the Google Sheets status"_s);
}

QCoro::Task<QString> GSheetsService::getOAuthUrl(QString workspaceId)
{
    const auto answer = co_await integration_request::get(u"/gsheets/oauth/start"_s, workspaceId);
    if (!answer.ok())
        throw AppError(integration_request::errorText(answer, u"Failed to get Google Sheets OAuth URL"_s));
    // An answer without auth_url still counts as a success, so the caller must check for an empty
    // text before opening the browser.
    co_return integration_request::textOrEmpty(answer, u"auth_url"_s);
}

QCoro::Task<QJsonObject> GSheetsService::linkSpreadsheet(QString spreadsheetUrlOrId, QString workspaceId)
{
    // The text goes out unchanged under spreadsheet_url even when it is a bare id; telling the two
    // forms apart is left to the backend.
    const QJsonObject body{{u"workspace_id"_s, workspaceId}, {u"spreadsheet_url"_s, spreadsheetUrlOrId}};
    const auto answer = co_await integration_request::post(u"/gsheets/link-sheet"_s, body);
    if (!answer.ok())
        throw AppError(integration_request::errorText(answer, u"Failed to link Google Spreadsheet"_s));
    co_return answer.object();
}

QCoro::Task<QJsonObject> GSheetsService::triggerSync(QString workspaceId)
{
    const QJsonObject body{{u"workspace_id"_s, workspaceId}};
    const auto answer = co_await integration_request::post(u"/gsheets/sync-now"_s, body);
    if (!answer.ok())
        throw AppError(integration_request::errorText(answer, u"Google Sheets sync failed"_s));
    co_return answer.object();
}

QCoro::Task<> GSheetsService::disconnect(QString workspaceId)
{
    const QJsonObject body{{u"workspace_id"_s, workspaceId}};
    co_await integration_request::post(u"/gsheets/disconnect"_s, body);
}
