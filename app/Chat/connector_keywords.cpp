/*
 * Decides whether a text should lead to a permission request for a connected tool, and fills in
 * that request. Detection walks a fixed table from top to bottom and stops at the first row that
 * is both switched on and mentioned. The connector id ties the parts together: it selects the
 * table row, the workspace's switch in ConnectorPermissionService and the wording of the request.
 * Detection does not fetch the wording itself; the caller passes it in, and chatDescriptions is
 * the set made for the chat.
 */
#include "Chat/connector_keywords.h"

#include "Components/connector_approval_card.h"
#include "Services/State/connector_permission_service.h"

#include <QList>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace connector_keywords {

namespace {

// One connector with its trigger words and the values copied into a request. Keywords must be
// lower case, because only the searched text is lowered, and a keyword with a capital could not
// match.
struct Row {
    QString id;
    QStringList keywords;
    QString name;
    QString title;
    QVariantMap params;
};

// The order of the rows is a priority. Take "Export this brief to Google Sheets": "brief" selects
// Notion first if it is switched on, and Google Sheets is reached only when it is off. Moving a
// row or adding a broad keyword near the top therefore changes the results for the rows below.
const QList<Row> &table()
{
    static const QList<Row> rows = {
        {u"notion"_s, {u"notion"_s, u"brief"_s, u"wiki"_s, u"notion page"_s}, u"Notion"_s,
         u"Fetch Workspace Briefs & Knowledge Base"_s, {{u"query"_s, u"workspace briefs"_s}, {u"filter"_s, u"active_databases"_s}}},
        {u"google_drive"_s, {u"google drive"_s, u"gdrive"_s, u"drive folder"_s, u"raw footage"_s, u"drive files"_s},
         u"Google Drive"_s, u"Access Cloud Storage & Brand Media"_s, {{u"folder"_s, u"brand_assets"_s}, {u"mode"_s, u"read"_s}}},
        {u"google_sheets"_s, {u"google sheets"_s, u"gsheets"_s, u"spreadsheet"_s, u"sheets table"_s, u"export to sheets"_s},
         u"Google Sheets"_s, u"Read & Append Content Planning Rows"_s,
         {{u"spreadsheet"_s, u"content_calendar"_s}, {u"mode"_s, u"read_write"_s}}},
        {u"google_calendar"_s, {u"google calendar"_s, u"gcalendar"_s, u"calendar schedule"_s, u"publishing schedule"_s},
         u"Google Calendar"_s, u"Query Publishing Calendar & Timings"_s,
         {{u"timeRange"_s, u"next_7_days"_s}, {u"calendarId"_s, u"primary"_s}}},
        {u"calendly"_s, {u"calendly"_s, u"booking link"_s, u"schedule call"_s}, u"Calendly"_s,
         u"Fetch Booking Availability Slots"_s, {{u"event_type"_s, u"discovery_call"_s}}},
        {u"slack"_s, {u"slack"_s, u"notify team"_s, u"slack channel"_s}, u"Slack"_s, u"Send Workspace Updates & Alerts"_s,
         {{u"channel"_s, u"#content-approvals"_s}}},
        {u"zapier"_s, {u"zapier"_s, u"zap"_s, u"webhook"_s}, u"Zapier"_s, u"Trigger Automation Workflow"_s,
         {{u"trigger"_s, u"content_pipeline"_s}}},
        {u"canva"_s, {u"canva"_s, u"canva design"_s, u"canva template"_s}, u"Canva"_s, u"Import Brand Visual Templates"_s,
         {{u"type"_s, u"social_graphic"_s}}},
        {u"figma"_s, {u"figma"_s, u"figma design"_s, u"figma component"_s}, u"Figma"_s,
         u"Inspect Vector Frames & Components"_s, {{u"file_type"_s, u"design_assets"_s}}},
    };
    return rows;
}

} // namespace

// The keys are the same ids as in the table. A new connector needs an entry in both places, or its
// chat request has an empty description. The map is built on the first call and lives until the
// program ends, so the reference stays valid.
const QHash<QString, QString> &chatDescriptions()
{
    static const QHash<QString, QString> texts = {
        {u"notion"_s, u"The RAG agent needs permission to read pages, content briefs, and databases from your Notion workspace."_s},
        {u"google_drive"_s, u"The RAG agent needs permission to browse your Google Drive directory and reference media assets."_s},
        {u"google_sheets"_s, u"The RAG agent needs permission to read and append rows in your Google Sheets content schedule."_s},
        {u"google_calendar"_s,
         u"The RAG agent needs permission to inspect your Google Calendar to recommend optimum posting slots."_s},
        {u"calendly"_s, u"The RAG agent needs permission to query meeting slots from Calendly."_s},
        {u"slack"_s, u"The RAG agent needs permission to deliver this draft to your connected Slack channel."_s},
        {u"zapier"_s, u"The RAG agent needs permission to trigger your Zapier webhook pipeline."_s},
        {u"canva"_s, u"The RAG agent needs permission to inspect graphics templates from your Canva account."_s},
        {u"figma"_s, u"The RAG agent needs permission to inspect component frames from your Figma team file."_s},
    };
    return texts;
}

std::optional<ConnectorApprovalRequest> detectRelevantConnector(const QString &text, const QString &workspaceId,
                                                                const QHash<QString, QString> &descriptions)
{
    const QString lower = text.toLower();
    const ConnectorPermissionService &permissions = ConnectorPermissionService::instance();
    for (const Row &row : table()) {
        // Tested before the keywords, so a connector that is off is passed over and a later row
        // can still match the same text.
        if (!permissions.isToggledOn(workspaceId, row.id))
            continue;
        for (const QString &keyword : row.keywords) {
            // A plain substring search without word boundaries: "spreadsheet" also matches
            // "spreadsheets".
            if (lower.contains(keyword)) {
                ConnectorApprovalRequest request;
                request.connectorId = row.id;
                request.connectorName = row.name;
                request.action = row.title;
                // An id missing from the caller's map gives an empty string here, not a failure.
                request.description = descriptions.value(row.id);
                request.parameters = row.params;
                request.status = u"pending"_s;
                return request;
            }
        }
    }
    // Reached when no connector is switched on, when no keyword occurs, and for an empty text.
    return std::nullopt;
}

} // namespace connector_keywords
