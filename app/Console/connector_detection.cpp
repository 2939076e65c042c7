/*
 * Matches the words of a prompt against a fixed table of connectors and decides which connector
 * actions may start without a question. detectRelevantConnector goes through the table and turns
 * the first fitting row into a pending request; mayRunWithoutAsking is the later check, made right
 * before the run. Both depend on the row's writes flag and on the choices per workspace that
 * ConnectorPermissionService holds, so the code here keeps no state beyond the constant table.
 */
#include "Console/connector_detection.h"

#include "Services/State/connector_permission_service.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace connector_detection {

namespace {

// One connector, with the request text and parameters that a match hands on unchanged. The table
// fills rows by position, so a new field must be matched by the order of the initialisers.
// Keywords have to be in lower case, since they are compared with a lower-cased description.
struct Row {
    QString id, name;
    QStringList keywords;
    QString action, permission;
    QVariantMap parameters;
    bool writes;
};

const QList<Row> &rows()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QList<Row> table = {
        {u"notion"_s, u"Notion"_s, {u"notion"_s, u"brief"_s, u"wiki"_s, u"notion page"_s},
         u"Fetch Workspace Briefs & Knowledge Base"_s,
         u"Permission requested to read pages, content briefs, and databases from your Notion workspace for this project."_s,
         {{u"query"_s, u"workspace briefs"_s}, {u"filter"_s, u"active_databases"_s}}, false},
        {u"google_drive"_s, u"Google Drive"_s, {u"google drive"_s, u"gdrive"_s, u"drive folder"_s, u"raw footage"_s, u"drive files"_s},
         u"Access Cloud Storage & Brand Media"_s,
         u"Permission requested to browse your Google Drive directory and reference media assets."_s,
         {{u"folder"_s, u"brand_assets"_s}, {u"mode"_s, u"read"_s}}, false},
        {u"google_sheets"_s, u"Google Sheets"_s, {u"google sheets"_s, u"gsheets"_s, u"spreadsheet"_s, u"sheets table"_s, u"export to sheets"_s},
         u"Read & Append Content Planning Rows"_s,
         u"Permission requested to read and append rows in your Google Sheets content schedule."_s,
         {{u"spreadsheet"_s, u"content_calendar"_s}, {u"mode"_s, u"read_write"_s}}, true},
        {u"google_calendar"_s, u"Google Calendar"_s, {u"google calendar"_s, u"gcalendar"_s, u"calendar schedule"_s, u"publishing schedule"_s},
         u"Query Publishing Calendar & Timings"_s,
         u"Permission requested to inspect your Google Calendar to recommend optimum posting slots."_s,
         {{u"timeRange"_s, u"next_7_days"_s}, {u"calendarId"_s, u"primary"_s}}, false},
        {u"calendly"_s, u"Calendly"_s, {u"calendly"_s, u"booking link"_s, u"schedule call"_s},
         u"Fetch Booking Availability Slots"_s, u"Permission requested to query meeting slots from Calendly."_s,
         {{u"event_type"_s, u"discovery_call"_s}}, false},
        {u"slack"_s, u"Slack"_s, {u"slack"_s, u"notify team"_s, u"slack channel"_s},
         u"Send Workspace Updates & Alerts"_s,
         u"Permission requested to deliver updates and drafts to your connected Slack channel."_s,
         {{u"channel"_s, u"#content-approvals"_s}}, true},
        {u"zapier"_s, u"Zapier"_s, {u"zapier"_s, u"zap"_s, u"webhook"_s},
         u"Trigger Automation Workflow"_s, u"Permission requested to trigger your Zapier webhook pipeline."_s,
         {{u"trigger"_s, u"content_pipeline"_s}}, true},
        {u"canva"_s, u"Canva"_s, {u"canva"_s, u"canva design"_s, u"canva template"_s},
         u"Import Brand Visual Templates"_s,
         u"Permission requested to inspect graphics templates from your Canva account."_s,
         {{u"type"_s, u"social_graphic"_s}}, false},
        {u"figma"_s, u"Figma"_s, {u"figma"_s, u"figma design"_s, u"figma component"_s},
         u"Inspect Vector Frames & Components"_s,
         u"Permission requested to inspect component frames from your Figma team file."_s,
         {{u"file_type"_s, u"design_assets"_s}}, false},
    };
    return table;
}

} // namespace

bool isReadOnly(const QString &connectorId)
{
    for (const Row &row : rows()) {
        if (row.id == connectorId)
            return !row.writes;
    }
    // Connectors outside the table are not known to only read.
    return false;
}

std::optional<ConnectorApprovalRequest> detectRelevantConnector(const QString &description,
                                                                const std::optional<QString> &workspaceId)
{
    if (!workspaceId || workspaceId->isEmpty())
        return std::nullopt;
    const QString text = description.toLower();
    auto &service = ConnectorPermissionService::instance();
    // Row order decides between several matches: for "calendar schedule from the figma file"
    // Google Calendar is proposed, and Figma only when Google Calendar is switched off for the
    // workspace.
    for (const Row &row : rows()) {
        if (row.writes || !service.isToggledOn(*workspaceId, row.id))
            continue;
        for (const QString &keyword : row.keywords) {
            // A plain substring search, not a search for whole words: "briefs" matches the Notion
            // keyword "brief".
            if (text.contains(keyword))
                return ConnectorApprovalRequest{row.id, row.name, row.action, row.permission, row.parameters, u"pending"_s};
        }
    }
    return std::nullopt;
}

bool mayRunWithoutAsking(const QString &workspaceId, const QString &connectorId)
{
    // Checked before useForRun, so a connector that writes, or one the table does not list, is
    // refused without the stored choice being used.
    if (!isReadOnly(connectorId))
        return false;
    return ConnectorPermissionService::instance().useForRun(workspaceId, connectorId);
}

} // namespace connector_detection
