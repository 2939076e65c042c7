/*
 * Runs two Google connector pages, one for Sheets and one for Calendar, on a common base page.
 * Each hands the base its texts and look, then answers the base's hooks: the fetch and sync hooks
 * pass the request for the workspace to a service, applyStatus copies the reply into optional
 * fields, and accountValue reads them back for display. Sheets adds a second path of its own: the
 * typed spreadsheet address goes to the service, and the answer replaces the stored link. An empty
 * optional means that nothing is known from the service yet, or that the connection was cleared.
 */
#include "Integrations/gsheets_setup_page.h"

#include "Components/long_form_common.h"
#include "Services/Integrations/gcalendar_service.h"
#include "Services/Integrations/gsheets_service.h"
#include "Theme/accent_tokens.h"
#include "Theme/app_theme.h"
#include "UI/icons.h"
#include "Utils/detached_task.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Both pages show the same text, so it is kept once here.
const QString kOpenedGoogle = u"Opened Google authorization window. Complete sign-in in your browser."_s;

} // namespace

GSheetsSetupPage::GSheetsSetupPage(QString workspaceId, QString workspaceName, QWidget *parent)
    : ConnectorSetupPage(std::move(workspaceId), std::move(workspaceName), u"gsheets"_s,
                          ConnectorTexts{
                              .pageTitle = u"Google Sheets Integration"_s,
                              .headerTitle = u"Google Sheets Live Sync"_s,
                              .connectTitle = u"1-Click Google Sheets OAuth"_s,
                              .connectDescription = u"Connect Google Sheets to automatically create a \"VantrelAI Content Planner\" spreadsheet in your Google Drive and log every generated and scheduled post."_s,
                              .connectLabel = u"Sign in with Google (Sheets OAuth)"_s,
                              .connectBusyLabel = u"Connecting Google..."_s,
                              .linkOpened = kOpenedGoogle,
                              .oauthFailurePrefix = u"Google Sheets OAuth failed: "_s,
                              .accountLabel = u"Linked Content Spreadsheet:"_s,
                              .syncDone = u"Google Sheets sync completed!"_s,
                              .disconnected = u"Google Sheets disconnected."_s,
                          },
                          ConnectorLook{u"gsheets"_s, AccentToken::sheets, AppIcon::folder}, true, parent)
{
    // begin() runs in this constructor and not in the base one: only by now are this class's
    // fields built and virtual calls able to reach its overrides.
    setObjectName(u"GSheetsSetupPage"_s);
    begin();
}

// None of these three is a coroutine itself; they pass on the service's task, so an error surfaces
// where that task is awaited.
QCoro::Task<QJsonObject> GSheetsSetupPage::fetchStatus() { return GSheetsService::getStatus(workspaceId()); }
QCoro::Task<QString> GSheetsSetupPage::fetchOAuthUrl() { return GSheetsService::getOAuthUrl(workspaceId()); }
QCoro::Task<QJsonObject> GSheetsSetupPage::sendSync() { return GSheetsService::triggerSync(workspaceId()); }

void GSheetsSetupPage::applyStatus(const QJsonObject &status)
{
    // Both fields are overwritten on each status, so a value from an earlier one does not linger.
    _spreadsheetLink = optionalText(status, u"spreadsheet_url"_s);
    _spreadsheetTitle = optionalText(status, u"spreadsheet_title"_s);
}

void GSheetsSetupPage::clearConnection()
{
    _spreadsheetLink.reset();
    _spreadsheetTitle.reset();
}

// The fallback shows only while no title is stored.
QString GSheetsSetupPage::accountValue() const { return _spreadsheetTitle.value_or(u"Google Spreadsheet"_s); }

void GSheetsSetupPage::addContentBeforeLastSynced(QVBoxLayout *column)
{
    // A missing link and an empty one are treated alike: no line is added, so the page never
    // offers a link that leads nowhere.
    if (_spreadsheetLink && !_spreadsheetLink->isEmpty())
        addLinkLine(column, *_spreadsheetLink, AccentToken::sheets, u"spreadsheetLink"_s);
}

void GSheetsSetupPage::addContentAfterLastSynced(QVBoxLayout *column)
{
    // The new widgets get the column's own widget as parent, so they are deleted along with it.
    QWidget *owner = column->parentWidget();
    column->addWidget(divider(owner));
    column->addWidget(long_form_ui::label(u"Switch to Custom Spreadsheet:"_s, u"body-md-medium"_s, owner));
    // The row gets a pointer to _customSpreadsheet, so the text lives in the page, where
    // linkCustomSpreadsheet() reads it. The pointer and the captured `this` both need the page to
    // outlive the row.
    addFieldRow(column, &_customSpreadsheet, u"customSpreadsheetField"_s, u"https://docs.google.com/spreadsheets/d/..."_s,
                u"linkSpreadsheetButton"_s, u"Link"_s, u"Linking..."_s, _linking, [this] { return linkCustomSpreadsheet(); });
}

QCoro::Task<> GSheetsSetupPage::linkCustomSpreadsheet()
{
    // Input of blanks alone counts as empty and stops here, before _linking is set or a request is
    // sent.
    const QString typed = _customSpreadsheet.trimmed();
    if (typed.isEmpty()) {
        showMessage(u"Please enter a Google Sheets URL or ID."_s);
        co_return;
    }
    // The page may be deleted while the request is running. After the co_await, `self` has to be
    // tested before any member is touched, on the success path and in the handler alike.
    QPointer self = this;
    // The flag changes before the redraw because the field row is built from it; the same order
    // holds when it is cleared below.
    _linking = true;
    redraw();
    try {
        // A local lives in the coroutine frame and so stays valid while the coroutine is
        // suspended.
        const QString workspace = workspaceId();
        const QJsonObject answer = co_await GSheetsService::linkSpreadsheet(typed, workspace);
        if (!self)
            co_return;
        _spreadsheetLink = optionalText(answer, u"spreadsheet_url"_s);
        _linking = false;
        redraw();
        showMessage(u"Linked custom Google Spreadsheet!"_s);
    } catch (...) {
        if (!self)
            co_return;
        _linking = false;
        redraw();
        // std::current_exception() yields the error only inside the handler, so the text is made
        // here.
        showMessage(u"Failed to link spreadsheet: "_s + rawErrorText(std::current_exception()));
    }
}

GCalendarSetupPage::GCalendarSetupPage(QString workspaceId, QString workspaceName, QWidget *parent)
    : ConnectorSetupPage(std::move(workspaceId), std::move(workspaceName), u"gcalendar"_s,
                          ConnectorTexts{
                              .pageTitle = u"Google Calendar Integration"_s,
                              .headerTitle = u"Google Calendar Sync"_s,
                              .connectTitle = u"1-Click Google Calendar OAuth"_s,
                              .connectDescription = u"Connect your Google Account to automatically sync scheduled social media posts and publication reminders directly into your Google Calendar."_s,
                              .connectLabel = u"Sign in with Google (Calendar OAuth)"_s,
                              .connectBusyLabel = u"Connecting Google..."_s,
                              .linkOpened = kOpenedGoogle,
                              .oauthFailurePrefix = u"Google Calendar OAuth failed: "_s,
                              .accountLabel = u"Linked Calendar:"_s,
                              .syncDone = u"Google Calendar sync completed!"_s,
                              .disconnected = u"Google Calendar disconnected."_s,
                          },
                          ConnectorLook{u"gcalendar"_s, AccentToken::google, AppIcon::user}, true, parent)
{
    // As in the Sheets page, begin() comes last, once the object's own fields exist.
    setObjectName(u"GCalendarSetupPage"_s);
    begin();
}

QCoro::Task<QJsonObject> GCalendarSetupPage::fetchStatus() { return GCalendarService::getStatus(workspaceId()); }
QCoro::Task<QString> GCalendarSetupPage::fetchOAuthUrl() { return GCalendarService::getOAuthUrl(workspaceId()); }
QCoro::Task<QJsonObject> GCalendarSetupPage::sendSync() { return GCalendarService::triggerSync(workspaceId()); }

void GCalendarSetupPage::applyStatus(const QJsonObject &status)
{
    _calendarName = optionalText(status, u"calendar_summary"_s);
}

// Stands in until a status brings the calendar's name.
QString GCalendarSetupPage::accountValue() const { return _calendarName.value_or(u"Primary Calendar"_s); }
