/*
 * Runs the Notion, Google Sheets and Calendly setup pages against a scripted HTTP server and
 * checks what they show, send and keep. Tests script answers by method and path, open a page in a
 * shown window, let its first status read end, then call the page's tasks or click its widgets.
 * Results are read from two sides: the page's accessors and named child widgets, and the requests
 * the server recorded. Answers have to be scripted before the step that asks for them, and opening
 * a page already reads its status.
 */
#include "Integrations/calendly_setup_page.h"
#include "Integrations/gsheets_setup_page.h"
#include "Integrations/notion_setup_page.h"
#include "UI/Feedback/app_state_views.h"
#include "Utils/detached_task.h"
#include "app/services/services_fixture.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Holds one window at a time. Each open replaces the previous page, so pointers kept from an
// earlier open or find must not be used after it.
class ConnectorSetupTest : public BackendFixture {
protected:
    template <typename Page>
    Page *open()
    {
        // The workspace id given here is the one the disconnect test later expects in the request
        // body.
        auto *page = new Page(u"w-acme"_s, u"Acme"_s);
        // The new page is built before reset deletes the old one, so a test looping over cases
        // gets a fresh page with no state left from the case before.
        window.reset(page);
        showAndWait(page, {900, 800});
        // EXPECT is used because an ASSERT cannot return from a function that yields a value. The
        // wait covers the page's own loading flag; the Notion database list has a second flag, and
        // tests that need the list wait for it separately.
        EXPECT_TRUE(waitUntil([page] { return !page->loading(); }));
        pump();
        return page;
    }
    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        // An absent name, or a widget of another class than T, gives null, which the tests use to
        // prove that something is not on the page. Hidden children are found too, so presence
        // alone does not mean visible.
        return window->findChild<T *>(name);
    }
    qsizetype requestsTo(const QString &path) const
    {
        qsizetype count = 0;
        // Only the path is compared, so requests of any method count; the comparison adds 0 or 1.
        for (const auto &request : server.requests())
            count += request.path == path;
        return count;
    }
    QJsonObject lastBodyTo(const QString &path) const
    {
        // Searches from the newest request back, so the first match is the latest one. If nothing
        // matches, or the body is no JSON object, the result is an empty object and a string
        // looked up in it is empty.
        for (auto it = server.requests().crbegin(); it != server.requests().crend(); ++it)
            if (it->path == path)
                return QJsonDocument::fromJson(it->body).object();
        return {};
    }
    void TearDown() override
    {
        // The page is destroyed and its remaining events are run while the base fixture is still
        // up; the base teardown has to come last.
        window.reset();
        pump();
        BackendFixture::TearDown();
    }
    std::unique_ptr<QWidget> window;
};

} // namespace

TEST_F(ConnectorSetupTest, OnlyABooleanTrueConfiguredConnectsAndAbsentKeysFallBack)
{
    struct Case { int status; QByteArray body; bool connected; QString account; };
    // In the third case configured is the string "true", not a boolean, so the page stays
    // disconnected although a workspace name is there. The 404 also reads as disconnected rather
    // than as an error. A missing workspace_name falls back to "Notion Workspace"; the account is
    // compared only for connected cases.
    const QList<Case> cases = {
        {200, R"({"configured":true,"workspace_name":"Team HQ"})", true, u"Team HQ"_s},
        {200, R"({"configured":true})", true, u"Notion Workspace"_s},
        {200, R"({"configured":"true","workspace_name":"Team HQ"})", false, {}},
        {404, R"({"detail":"no such route"})", false, {}},
    };
    for (const Case &c : cases) {
        server.answer("GET", u"/notion/status"_s, ScriptedAnswer::json(c.status, c.body));
        server.answer("GET", u"/notion/databases"_s, ScriptedAnswer::json(200, R"({"databases":[]})"));
        auto *page = open<NotionSetupPage>();
        EXPECT_EQ(page->connected(), c.connected) << c.body.toStdString();
        EXPECT_EQ(find<QLabel>(u"statusPill"_s)->text(), c.connected ? u"CONNECTED"_s : u"DISCONNECTED"_s);
        EXPECT_EQ(bool(find(u"connectCard"_s)), !c.connected);
        if (c.connected)
            EXPECT_EQ(find<QLabel>(u"accountValue"_s)->text(), c.account);
        EXPECT_TRUE(page->lastMessage().isEmpty()) << "a status read shows no message";
    }
    // A status the backend could not give is no disconnected connector: the reason, with a Retry.
    server.answer("GET", u"/notion/status"_s, ScriptedAnswer::json(500, R"({"detail":"boom"})"));
    auto *failed = open<NotionSetupPage>();
    EXPECT_FALSE(failed->connected());
    // The pill may be absent or merely hidden. The first half of the condition keeps isVisibleTo
    // from being called on null.
    EXPECT_FALSE(find(u"statusPill"_s) && find(u"statusPill"_s)->isVisibleTo(failed));
    auto *error = failed->findChild<AppErrorView *>();
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->message().contains(u"boom"_s)) << error->message().toStdString();
    EXPECT_TRUE(find(u"retryButton"_s));
}

TEST_F(ConnectorSetupTest, NotionListsDatabasesAndAnUntitledChoiceIsSentAsContentCalendar)
{
    // The stored id "gone" is deliberately not among the databases listed below, so no entry can
    // be preselected.
    server.answer("GET", u"/notion/status"_s,
                  ScriptedAnswer::json(200, R"({"configured":true,"database_id":"gone","database_title":"Old"})"));
    server.answer("GET", u"/notion/databases"_s,
                  ScriptedAnswer::json(200, R"({"databases":[{"id":"d1","title":"Plans"},{"id":"d2"}]})"));
    server.answer("POST", u"/notion/select-database"_s, ScriptedAnswer::json(200, "{}"));
    auto *page = open<NotionSetupPage>();
    // The list is read apart from the status, so it may still be on its way when open returns. The
    // size is checked with the flag because the flag alone could be false before that read has
    // begun.
    ASSERT_TRUE(waitUntil([page] { return !page->loadingDatabases() && page->databases().size() == 2; }));
    auto *dropdown = find<QComboBox>(u"databaseDropdown"_s);
    ASSERT_TRUE(dropdown);
    EXPECT_EQ(dropdown->currentIndex(), -1) << "the held id is not listed: the hint shows";
    EXPECT_EQ(dropdown->itemText(1), u"Untitled Database"_s);
    // The second database has no title, and the page fills the gap in two ways: the dropdown shows
    // "Untitled Database", while the request, the stored title and the message all use "Content
    // Calendar".
    runTask(page->selectDatabase(u"d2"_s));
    EXPECT_EQ(lastBodyTo(u"/notion/select-database"_s).value(u"database_title"_s).toString(), u"Content Calendar"_s);
    EXPECT_EQ(page->databaseTitle(), u"Content Calendar"_s);
    EXPECT_EQ(page->lastMessage(), u"Linked Notion database \"Content Calendar\""_s);
    // The dropdown is looked up again because a redraw after the selection may have replaced the
    // earlier widget. Index 1 is d2.
    EXPECT_EQ(find<QComboBox>(u"databaseDropdown"_s)->currentIndex(), 1);
}

TEST_F(ConnectorSetupTest, NotionDatabasesThatCouldNotBeReadAreNotNoneFound)
{
    server.answer("GET", u"/notion/status"_s, ScriptedAnswer::json(200, R"({"configured":true})"));
    server.answer("GET", u"/notion/databases"_s, ScriptedAnswer::json(200, R"({"databases":[{"id":"d1","title":"Plans"}]})"));
    auto *page = open<NotionSetupPage>();
    ASSERT_TRUE(waitUntil([page] { return !page->loadingDatabases() && page->databases().size() == 1; }));

    // The backend stops answering: the list's read fails and says so instead of "No databases found".
    ApiConfig::setBaseUrlForTesting(u"http://127.0.0.1:%1"_s.arg(closedPort()));
    runTask(page->fetchDatabases());
    pump();
    // Widgets dropped with deleteLater remain children until this event is delivered. Without it,
    // find could return the line from before the failed read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *line = find<QLabel>(u"databaseLine"_s);
    ASSERT_TRUE(line);
    // Only the start is fixed; the rest of the text is the network error, which the test does not
    // pin down.
    EXPECT_TRUE(line->text().startsWith(u"Failed to load databases: "_s)) << line->text().toStdString();

    // The page's refresh reads the status and the list again.
    ApiConfig::setBaseUrlForTesting(server.baseUrl());
    // An empty list is now a successful answer, so the same label has to change from the failure
    // text to "No databases found."
    server.answer("GET", u"/notion/databases"_s, ScriptedAnswer::json(200, R"({"databases":[]})"));
    click(find<QToolButton>(u"refreshStatusButton"_s));
    ASSERT_TRUE(waitUntil([page] { return !page->loading() && !page->loadingDatabases() && page->databases().isEmpty(); }));
    pump();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(find<QLabel>(u"databaseLine"_s)->text().startsWith(u"No databases found."_s));
}

TEST_F(ConnectorSetupTest, SyncAndDisconnectReportTheBackendsAnswer)
{
    server.answer("GET", u"/notion/status"_s,
                  ScriptedAnswer::json(200, R"({"configured":true,"last_synced_at":"2026-01-02T10:00:00Z"})"));
    server.answer("GET", u"/notion/databases"_s, ScriptedAnswer::json(200, R"({"databases":[]})"));
    auto *page = open<NotionSetupPage>();
    ASSERT_TRUE(find<QLabel>(u"lastSyncedLine"_s));
    EXPECT_EQ(find<QLabel>(u"lastSyncedLine"_s)->text(), u"Last synchronized: 2026-01-02T10:00:00Z"_s);

    struct SyncCase { int status; QByteArray body; QString message; bool lastLine; };
    // The cases build on each other because they share one page. The first success carries no
    // last_synced_at and removes the line, the second brings "now" and restores it, and the 502
    // leaves it standing. The 502 body has no detail, so the message falls back to a fixed text.
    const QList<SyncCase> syncs = {
        {200, R"({})", u"Notion sync completed!"_s, false},
        {200, R"({"message":"12 rows","last_synced_at":"now"})", u"12 rows"_s, true},
        {502, R"({})", u"Sync failed: Exception: Notion sync failed"_s, true},   // last synced unchanged
    };
    for (const SyncCase &c : syncs) {
        server.answer("POST", u"/notion/sync-now"_s, ScriptedAnswer::json(c.status, c.body));
        runTask(page->triggerSync());
        EXPECT_EQ(page->lastMessage(), c.message);
        EXPECT_FALSE(page->syncing());
        EXPECT_EQ(bool(find(u"lastSyncedLine"_s)), c.lastLine) << c.body.toStdString();
    }

    // A refused disconnect shows the backend's detail after "Exception: " and must leave the
    // connection as it was, card included.
    server.answer("POST", u"/notion/disconnect"_s, ScriptedAnswer::json(500, R"({"detail":"Token revoke failed"})"));
    runTask(page->disconnect());
    EXPECT_EQ(page->lastMessage(), u"Disconnect failed: Exception: Token revoke failed"_s);
    EXPECT_TRUE(page->connected());
    EXPECT_TRUE(find(u"connectedCard"_s));

    // The same page tries again, so this also shows that the earlier failure does not block a
    // second attempt. Success drops the held databases as well as the connection.
    server.answer("POST", u"/notion/disconnect"_s, ScriptedAnswer::json(200, R"({"ok":true})"));
    runTask(page->disconnect());
    EXPECT_EQ(page->lastMessage(), u"Notion disconnected successfully."_s);
    EXPECT_FALSE(page->connected());
    EXPECT_TRUE(page->databases().isEmpty());
    EXPECT_TRUE(find(u"connectCard"_s));
    EXPECT_EQ(lastBodyTo(u"/notion/disconnect"_s).value(u"workspace_id"_s).toString(), u"w-acme"_s);
}

TEST_F(ConnectorSetupTest, AnOlderStatusAnswerArrivingLastIsIgnored)
{
    // Answers are used up in order: the first goes to the read that open triggers, the second,
    // held back, to the detached read, and the third to the read after it. The held one says
    // connected, so it would show if it were applied late.
    server.answerInTurn("GET", u"/notion/status"_s,
                        {ScriptedAnswer::json(200, R"({"configured":false})"),
                         ScriptedAnswer::heldBack(ScriptedAnswer::json(200, R"({"configured":true})")),
                         ScriptedAnswer::json(200, R"({"configured":false})")});
    auto *page = open<NotionSetupPage>();
    // Started detached because its answer comes only after releaseHeld further down; waiting for
    // it to finish here could not end.
    detached_task::runDetached(page->loadStatus(), u"first"_s);
    // Proves that the older request has reached the server before the newer one is sent. Otherwise
    // the two could swap answers and the test would check nothing.
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
    runTask(page->loadStatus());
    EXPECT_FALSE(page->connected());
    server.releaseHeld();
    // The expected result is that nothing changes, so there is no condition to wait for; a fixed
    // time lets the late answer arrive.
    pump(50);
    EXPECT_FALSE(page->connected()) << "the newer read said not connected";
    EXPECT_FALSE(page->loading());
}

TEST_F(ConnectorSetupTest, AuthorisationOpensOnlyAWebLinkAndAnEmptyOneSaysNothing)
{
    server.answer("GET", u"/notion/status"_s, ScriptedAnswer::json(200, R"({"configured":false})"));
    struct Case { int status; QByteArray body; QString message; };
    // An empty auth_url ends quietly with no message, whereas an error status without a detail
    // gives the fixed failure text. In both cases the connect button must be usable again
    // afterwards.
    const QList<Case> cases = {
        {200, R"({"auth_url":""})", {}},
        {500, R"({})", u"OAuth failed: Exception: Failed to get Notion OAuth URL"_s},
    };
    auto *page = open<NotionSetupPage>();
    for (const Case &c : cases) {
        server.answer("GET", u"/notion/oauth/start"_s, ScriptedAnswer::json(c.status, c.body));
        runTask(page->startOAuth());
        EXPECT_EQ(page->lastMessage(), c.message);
        EXPECT_FALSE(page->connecting());
        EXPECT_TRUE(find<QPushButton>(u"connectButton"_s)->isEnabled());
    }
}

TEST_F(ConnectorSetupTest, SheetsLinksATypedSpreadsheetAndKeepsTheTitleUntilTheNextRead)
{
    server.answer("GET", u"/gsheets/status"_s,
                  ScriptedAnswer::json(200, R"({"configured":true,"spreadsheet_url":"https://docs.google.com/spreadsheets/d/a","spreadsheet_title":"Planner"})"));
    auto *page = open<GSheetsSetupPage>();
    EXPECT_EQ(find<QLabel>(u"accountValue"_s)->text(), u"Planner"_s);
    ASSERT_TRUE(find(u"spreadsheetLink"_s));

    // Blanks count as no input. The page refuses them itself, which the request count of 0
    // confirms.
    page->setCustomSpreadsheet(u"   "_s);
    runTask(page->linkCustomSpreadsheet());
    EXPECT_EQ(page->lastMessage(), u"Please enter a Google Sheets URL or ID."_s);
    EXPECT_EQ(requestsTo(u"/gsheets/link-sheet"_s), 0);

    struct Case { int status; QByteArray body; QString message; std::optional<QString> link; };
    // Order matters, since each case starts from the link the one before left. The page opens with
    // the link ending in /a, the first case moves it to /b, the 400 keeps /b, and a success
    // without spreadsheet_url clears it, so nullopt means that no link widget is shown.
    const QList<Case> cases = {
        {200, R"({"spreadsheet_url":"https://docs.google.com/spreadsheets/d/b","spreadsheet_title":"Ignored"})",
         u"Linked custom Google Spreadsheet!"_s, u"https://docs.google.com/spreadsheets/d/b"_s},
        {400, R"({})", u"Failed to link spreadsheet: Exception: Failed to link Google Spreadsheet"_s,
         u"https://docs.google.com/spreadsheets/d/b"_s},
        {200, R"({"ok":true})", u"Linked custom Google Spreadsheet!"_s, std::nullopt},
    };
    for (const Case &c : cases) {
        server.answer("POST", u"/gsheets/link-sheet"_s, ScriptedAnswer::json(c.status, c.body));
        auto *field = find<QLineEdit>(u"customSpreadsheetField"_s);
        // The field keeps its text after a link attempt, so without clearing it the typed text
        // would be added to that of the previous case.
        field->clear();
        QTest::keyClicks(field, u" 1AbC "_s);
        runTask(page->linkCustomSpreadsheet());
        EXPECT_EQ(page->lastMessage(), c.message);
        EXPECT_FALSE(page->linking());
        EXPECT_TRUE(find<QPushButton>(u"linkSpreadsheetButton"_s)->isEnabled());
        EXPECT_EQ(page->spreadsheetLink(), c.link);
        EXPECT_EQ(bool(find(u"spreadsheetLink"_s)), c.link.has_value());
        // The link answer's "Ignored" title must not appear; the account still shows the title
        // from the status read.
        EXPECT_EQ(find<QLabel>(u"accountValue"_s)->text(), u"Planner"_s);
        EXPECT_EQ(find<QLineEdit>(u"customSpreadsheetField"_s)->text(), u" 1AbC "_s) << "the field keeps its text";
    }
    // The blanks around the typed " 1AbC " are trimmed from what is sent, although the field goes
    // on showing them.
    EXPECT_EQ(lastBodyTo(u"/gsheets/link-sheet"_s).value(u"spreadsheet_url"_s).toString(), u"1AbC"_s);
}

// A list the backend refused is said to have failed, with its reason; the page's refresh reads it again.
TEST_F(ConnectorSetupTest, AListTheBackendRefusedSaysItFailedUntilARefreshReadsIt)
{
    // One row per page type. The flag picks the page because open takes its type as a template
    // argument, which a table cannot hold; the widgets are then found by name alone.
    struct Case {
        const char *name;
        QString statusPath;
        QByteArray status;
        QString listPath;
        QByteArray list;
        QString errorName, errorStart, dropdownName;
        bool notion;
    };
    const QList<Case> cases = {
        {"Notion", u"/notion/status"_s, R"({"configured":true})", u"/notion/databases"_s,
         R"({"databases":[{"id":"d1","title":"Plans"}]})", u"databaseLine"_s, u"Failed to load databases: "_s,
         u"databaseDropdown"_s, true},
        {"Calendly", u"/calendly/status"_s, R"({"configured":true,"is_oauth":true})", u"/calendly/event-types"_s,
         R"({"event_types":[{"uri":"e1","name":"Call","duration":30}]})", u"eventTypesError"_s,
         u"Failed to load event types: "_s, u"eventTypeDropdown"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.answer("GET", c.statusPath, ScriptedAnswer::json(200, c.status));
        server.answer("GET", c.listPath, ScriptedAnswer::json(502, R"({"detail":"Upstream timed out"})"));
        if (c.notion)
            open<NotionSetupPage>();
        else
            open<CalendlySetupPage>();
        // Waits for the error label itself, so the same line serves both pages without using
        // accessors that only one of them may have.
        ASSERT_TRUE(waitUntil([&] { return find<QLabel>(c.errorName) != nullptr; }));
        const QString shown = find<QLabel>(c.errorName)->text();
        EXPECT_EQ(shown, c.errorStart + u"Exception: Upstream timed out"_s);
        EXPECT_FALSE(find(c.dropdownName));

        server.answer("GET", c.listPath, ScriptedAnswer::json(200, c.list));
        click(find<QToolButton>(u"refreshStatusButton"_s));
        ASSERT_TRUE(waitUntil([&] { return find(c.dropdownName) != nullptr; }));
        pump();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The Notion label may remain with another text after the refresh, so its presence is no
        // failure; only a label that still starts with the error text is.
        EXPECT_FALSE(find(c.errorName) && find<QLabel>(c.errorName)->text().startsWith(c.errorStart));
    }
}

TEST_F(ConnectorSetupTest, CalendlyReadsEventTypesOnlyForAnAccountConnection)
{
    struct Case { QByteArray status; QString label, value; bool dropdown, bookingLine; };
    // The first row is a pasted link without an account, which shows a booking line and no
    // dropdown. The second is an account connection, which shows a dropdown but no booking line,
    // as its status carries no link.
    const QList<Case> cases = {
        {R"({"configured":true,"is_oauth":false,"calendly_url":"https://calendly.com/me/call"})",
         u"Custom Booking Link:"_s, u"Direct URL"_s, false, true},
        {R"({"configured":true,"is_oauth":true,"user_name":"Ana","event_type_uri":"gone"})",
         u"Connected Account:"_s, u"Ana"_s, true, false},
    };
    server.answer("GET", u"/calendly/event-types"_s,
                  ScriptedAnswer::json(200, R"({"event_types":[{"uri":"e1","name":"Sponsor call","duration":30,"scheduling_url":"https://calendly.com/me/sponsor"},{"uri":"e2","name":"No link","duration":15}]})"));
    for (const Case &c : cases) {
        // Without this the request counts below would include those of the previous case.
        server.clearRequests();
        server.answer("GET", u"/calendly/status"_s, ScriptedAnswer::json(200, c.status));
        auto *page = open<CalendlySetupPage>();
        if (c.dropdown)
            ASSERT_TRUE(waitUntil([page] { return page->eventTypes().size() == 2; }));
        // For the pasted link there is nothing to wait for, so a short pause gives an unwanted
        // event type request time to turn up before it is counted.
        pump(20);
        EXPECT_EQ(find<QLabel>(u"accountLabel"_s)->text(), c.label);
        EXPECT_EQ(find<QLabel>(u"accountValue"_s)->text(), c.value);
        EXPECT_EQ(requestsTo(u"/calendly/event-types"_s), c.dropdown ? 1 : 0);
        EXPECT_EQ(bool(find(u"eventTypeDropdown"_s)), c.dropdown);
        EXPECT_EQ(bool(find(u"bookingLink"_s)), c.bookingLine);
        EXPECT_FALSE(find(u"syncButton"_s));
        EXPECT_FALSE(find(u"lastSyncedLine"_s));
    }
    // The window still holds the page of the last case, the account connection. The rest of the
    // test needs its dropdown, so that case has to stay last.
    auto *page = static_cast<CalendlySetupPage *>(window.get());
    EXPECT_EQ(find<QComboBox>(u"eventTypeDropdown"_s)->currentIndex(), -1);
    EXPECT_EQ(find<QComboBox>(u"eventTypeDropdown"_s)->itemText(0), u"Sponsor call (30 min)"_s);
    runTask(page->selectEventType(u"e2"_s));
    EXPECT_EQ(requestsTo(u"/calendly/select-event-type"_s), 0) << "no scheduling link, nothing sent";
    server.answer("POST", u"/calendly/select-event-type"_s, ScriptedAnswer::json(200, "{}"));
    runTask(page->selectEventType(u"e1"_s));
    EXPECT_EQ(page->lastMessage(), u"Selected Calendly booking event type!"_s);
    // The chosen type's scheduling_url becomes both the booking link and the manual link; the
    // select answer is an empty object, so the value comes from the list read earlier.
    EXPECT_EQ(page->bookingLink(), u"https://calendly.com/me/sponsor"_s);
    EXPECT_EQ(page->manualLink(), u"https://calendly.com/me/sponsor"_s);
    EXPECT_TRUE(find(u"bookingLink"_s));
}

TEST_F(ConnectorSetupTest, CalendlyPastedLinkConnectsAtOnceAndDisconnectEmptiesTheField)
{
    server.answer("GET", u"/calendly/status"_s, ScriptedAnswer::json(200, R"({"configured":false})"));
    auto *page = open<CalendlySetupPage>();
    page->setManualLink(u"  "_s);
    runTask(page->saveManualLink());
    EXPECT_EQ(page->lastMessage(), u"Please enter a Calendly link."_s);
    EXPECT_EQ(requestsTo(u"/calendly/save-link"_s), 0);

    // The detail "bad" is not shown: a failed save uses a fixed text, unlike the Notion
    // disconnect, which shows the backend's detail.
    server.answer("POST", u"/calendly/save-link"_s, ScriptedAnswer::json(400, R"({"detail":"bad"})"));
    QTest::keyClicks(find<QLineEdit>(u"manualLinkField"_s), u"not a link"_s);
    runTask(page->saveManualLink());
    EXPECT_EQ(page->lastMessage(), u"Failed to save Calendly link: Exception: Failed to save Calendly link"_s);
    EXPECT_FALSE(page->connected());

    server.answer("POST", u"/calendly/save-link"_s, ScriptedAnswer::json(200, R"({"calendly_url":"https://calendly.com/me"})"));
    runTask(page->saveManualLink());
    EXPECT_EQ(page->lastMessage(), u"Calendly booking link saved!"_s);
    // The status route is still scripted as not configured, so the connected state can only come
    // from the save's own answer.
    EXPECT_TRUE(page->connected());
    EXPECT_EQ(find<QLabel>(u"accountLabel"_s)->text(), u"Custom Booking Link:"_s);
    EXPECT_TRUE(find(u"testBookingButton"_s));

    server.answer("POST", u"/calendly/disconnect"_s, ScriptedAnswer::json(200, "{}"));
    runTask(page->disconnect());
    EXPECT_EQ(page->lastMessage(), u"Calendly disconnected."_s);
    // The saved link must not stay behind in the field once the connection is gone.
    EXPECT_TRUE(find<QLineEdit>(u"manualLinkField"_s)->text().isEmpty());
}
