/*
 * Opens integration, developer and history screens against a scripted backend and checks how each
 * passes through its PageFrame's load states. One table holds a row per screen, and a single test
 * drives each row from a refused connection to error, through Retry and a held-back answer to
 * loading, and on to idle once the answer is released. A second test covers the custom MCP page,
 * where a reload leaves the frame idle while the page itself is loading. The fixture's window owns
 * the page under test, so a failed assertion still leaves it to TearDown.
 */
#include "Developer/admin_console_page.h"
#include "Developer/custom_mcp_page.h"
#include "Developer/developer_mcp_page.h"
#include "Developer/messaging_bot_settings_page.h"
#include "Integrations/apify_setup_page.h"
#include "Integrations/bio_link_editor_page.h"
#include "Integrations/calendly_setup_page.h"
#include "Integrations/design_integrations_page.h"
#include "Integrations/drive_setup_page.h"
#include "Integrations/gsheets_setup_page.h"
#include "Integrations/notion_setup_page.h"
#include "Integrations/slack_setup_page.h"
#include "Integrations/zapier_setup_page.h"
#include "Settings/history_page.h"
#include "UI/Layout/page_frame.h"
#include "app/services/services_fixture.h"
#include "support/widget_helpers.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// A screen that reads its state from the backend on opening: how to make it, the read whose
// answer is held back while the test looks at the spinner, the other reads it needs, and the
// title action (if any) that must wait while the frame loads.
struct FrameLoadCase {
    // Goes into the failure trace, since all rows run inside one test and a bare failure would not
    // tell which screen broke.
    const char *name;
    // Returns a new page without a parent; the caller must take ownership at once.
    std::function<QWidget *()> make;
    QString heldPath;
    QByteArray heldBody;
    QList<std::pair<QString, QByteArray>> otherReads;
    // Object name of a widget inside the frame's title bar. Left empty, as in the Apify and
    // History rows, the enabled checks are skipped.
    QString titleAction = {};
};

const QList<FrameLoadCase> &frameLoadCases()
{
    static const QList<FrameLoadCase> cases = {
        {"Slack", [] { return new SlackSetupPage(u"w-1"_s); }, u"/integrations/slack/status/w-1"_s,
         R"({"is_connected":true})", {{u"/webhooks/event-types"_s, "[]"}}, u"refreshButton"_s},
        {"Drive", [] { return new GoogleDriveSetupPage(u"w-1"_s, u"Acme"_s); }, u"/integrations/gdrive/status/w-1"_s,
         R"({"is_connected":false})", {}, u"refreshButton"_s},
        {"Zapier", [] { return new ZapierSetupPage(u"w-1"_s); }, u"/webhooks/list/w-1"_s, "[]",
         {{u"/webhooks/event-types"_s, "[]"}}, u"refreshButton"_s},
        {"Notion", [] { return new NotionSetupPage(u"w-1"_s, u"Acme"_s); }, u"/notion/status"_s,
         R"({"configured":false})", {}, u"refreshStatusButton"_s},
        {"Sheets", [] { return new GSheetsSetupPage(u"w-1"_s, u"Acme"_s); }, u"/gsheets/status"_s,
         R"({"configured":false})", {}, u"refreshStatusButton"_s},
        {"Calendar", [] { return new GCalendarSetupPage(u"w-1"_s, u"Acme"_s); }, u"/gcalendar/status"_s,
         R"({"configured":false})", {}, u"refreshStatusButton"_s},
        {"Calendly", [] { return new CalendlySetupPage(u"w-1"_s, u"Acme"_s); }, u"/calendly/status"_s,
         R"({"configured":false})", {}, u"refreshStatusButton"_s},
        {"DeveloperMcp", [] { return new DeveloperMcpPage; }, u"/developer/apps"_s, "[]", {}, u"refresh"_s},
        {"CustomMcp", [] { return new CustomMcpPage; }, u"/api/custom-mcps"_s, R"({"servers":[]})",
         {{u"/api/custom-mcps/templates"_s, R"({"templates":[]})"}}, u"refresh"_s},
        {"Apify", [] { return new ApifySetupPage(u"w-1"_s); }, u"/apify/status"_s, R"({"configured":false})", {}},
        {"Design", [] { return new DesignIntegrationsPage(u"w-1"_s, u"Acme"_s, u"all"_s); },
         u"/integrations/design/status/w-1"_s, "{}", {{u"/integrations/design/w-1/assets"_s, R"({"assets":[]})"}},
         u"refreshButton"_s},
        {"BioLink", [] { return new BioLinkEditorPage(u"w-1"_s, u"Acme"_s); }, u"/bio-link/config"_s, "{}", {},
         u"openPublicPage"_s},
        {"Bots", [] { return new MessagingBotSettingsPage(u"w-1"_s); }, u"/bot-webhooks/settings/w-1"_s, "{}",
         {{u"/bot-webhooks/history/w-1"_s, R"({"events":[]})"}}},
        {"AdminConsole", [] { return new AdminConsolePage; }, u"/admin/dashboard/stats"_s, R"({"total_users":1})",
         {{u"/admin/content/flags"_s, "[]"}, {u"/admin/users"_s, "[]"}, {u"/health"_s, R"({"status":"ok"})"}}},
        {"History", [] { return new HistoryPage; }, u"/generations"_s, "[]", {}},
    };
    return cases;
}

class FrameLoadState : public BackendFixture {
protected:
    // The page has to go while the server and the event loop still work: it is destroyed first,
    // pump() then runs what its destruction left queued, and only then does the base fixture tear
    // down.
    void TearDown() override
    {
        window.reset();
        pump();
        BackendFixture::TearDown();
    }
    // Nothing listens on this port, so a read fails at the connection itself and not through a
    // scripted error answer.
    void useClosedBackend() { ApiConfig::setBaseUrlForTesting(u"http://127.0.0.1:%1"_s.arg(closedPort())); }
    void useServer() { ApiConfig::setBaseUrlForTesting(server.baseUrl()); }

    std::unique_ptr<QWidget> window;
};

} // namespace

// The backend is down when the screen opens, then back: the frame's spinner, its failure with
// a Retry, the spinner again while the Retry reads, and the screen's body once it has read.
TEST_F(FrameLoadState, EveryScreenWaitsFailsWithARetryAndRecoversThroughTheFrame)
{
    for (const FrameLoadCase &c : frameLoadCases()) {
        SCOPED_TRACE(c.name);
        for (const auto &[path, body] : c.otherReads)
            server.answer("GET", path, ScriptedAnswer::json(200, body));
        // Only the first read waits: a screen that reads the path again gets its answer at once.
        server.answerInTurn("GET", c.heldPath,
                            {ScriptedAnswer::heldBack(ScriptedAnswer::json(200, c.heldBody)), ScriptedAnswer::json(200, c.heldBody)});

        // Chosen before the page is made, because opening it starts the first read. That read
        // never reaches the server, so the held answer scripted above is still unused when Retry
        // asks for it.
        useClosedBackend();
        QWidget *page = c.make();
        window.reset(page);
        showAndWait(page, {1000, 800});
        auto *frame = page->findChild<PageFrame *>();
        ASSERT_TRUE(frame);
        auto *action = c.titleAction.isEmpty() ? nullptr : frame->titleBar()->findChild<QWidget *>(c.titleAction);
        if (!c.titleAction.isEmpty())
            ASSERT_TRUE(action);

        ASSERT_TRUE(waitUntil([frame] { return frame->loadState() == PageFrame::LoadState::error; }));
        auto *retry = page->findChild<QPushButton *>(u"retryButton"_s);
        if (!retry)
            retry = page->findChild<QPushButton *>(u"adminConsoleRetry"_s);
        ASSERT_TRUE(retry);
        EXPECT_TRUE(isShown(retry));
        EXPECT_TRUE(isShown(page->findChild<QWidget *>(u"pageError"_s)));

        // The address has to change before the click, since the click sends the new read.
        useServer();
        click(retry);
        // Once the server holds the request, the answer can't arrive until releaseHeld(), so the
        // loading state is stable and the checks below don't race with it.
        ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
        EXPECT_EQ(frame->loadState(), PageFrame::LoadState::loading);
        // isEnabledTo(page) also takes in the ancestors below the page, so the action counts as
        // disabled when a parent widget is what gets disabled.
        if (action)
            EXPECT_FALSE(action->isEnabledTo(page)) << "the title's actions wait for the read";

        server.releaseHeld();
        ASSERT_TRUE(waitUntil([frame] { return frame->loadState() == PageFrame::LoadState::idle; }));
        pump();
        EXPECT_FALSE(isShown(page->findChild<QWidget *>(u"pageError"_s)));
        if (action)
            EXPECT_TRUE(action->isEnabledTo(page));

        // The next row starts with no page alive and an empty request log, so a leftover of one
        // screen can't be mistaken for a read of the next.
        window.reset();
        pump();
        server.clearRequests();
    }
}

// Only the first read of the custom MCP servers blanks the page; a reload keeps the cards.
TEST_F(FrameLoadState, TheCustomMcpPageWaitsUnderTheFrameOnlyForItsFirstRead)
{
    server.answer("GET", u"/api/custom-mcps/templates"_s, ScriptedAnswer::json(200, R"({"templates":[]})"));
    const QByteArray servers = R"({"servers":[{"id":"s1","name":"Docs","server_url":"https://mcp.example.test"}]})";
    // Both reads are held, so the test can look at the page in the middle of the first load and
    // again in the middle of the reload.
    server.answerInTurn("GET", u"/api/custom-mcps"_s,
                        {ScriptedAnswer::heldBack(ScriptedAnswer::json(200, servers)),
                         ScriptedAnswer::heldBack(ScriptedAnswer::json(200, servers))});
    auto *page = new CustomMcpPage;
    window.reset(page);
    showAndWait(page, {1000, 800});
    auto *frame = page->findChild<PageFrame *>();
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
    EXPECT_EQ(frame->loadState(), PageFrame::LoadState::loading);
    EXPECT_TRUE(findLabel(page->findChild<QWidget *>(u"pageLoading"_s), u"Loading MCP servers…"_s));
    server.releaseHeld();
    ASSERT_TRUE(waitUntil([page] { return !page->isLoading() && page->servers().size() == 1; }));
    EXPECT_EQ(frame->loadState(), PageFrame::LoadState::idle);

    click(frame->titleBar()->findChild<QWidget *>(u"refresh"_s));
    // The first held answer has been released by now, so a count of 1 here is the reload's
    // request.
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
    EXPECT_TRUE(page->isLoading());
    EXPECT_EQ(frame->loadState(), PageFrame::LoadState::idle) << "a reload keeps the cards in sight";
    server.releaseHeld();
    ASSERT_TRUE(waitUntil([page] { return !page->isLoading(); }));
}
