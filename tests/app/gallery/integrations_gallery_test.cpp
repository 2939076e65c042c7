/*
 * Renders the integration pages to gallery pictures and passes each result of gallery::render to
 * gallery::expectWritten. The fixture starts the scripted server, loads one workspace and clears
 * the shared singletons around each test. A test registers JSON answers by method and path, then
 * hands render a factory that builds a page, waits where the page has loading flags, and returns
 * it. Answers have to be registered before the render that needs them, because the factory waits
 * for loading to finish before the page is handed over.
 */
#include "Developer/messaging_bot_settings_page.h"
#include "Integrations/bio_link_editor_page.h"
#include "Integrations/calendly_setup_page.h"
#include "Integrations/drive_setup_page.h"
#include "Integrations/gsheets_setup_page.h"
#include "Integrations/integrations_page.h"
#include "Integrations/linkedin_connected_app_page.h"
#include "Integrations/nle_setup_page.h"
#include "Integrations/notion_setup_page.h"
#include "Integrations/slack_setup_page.h"
#include "Integrations/social_channel_setup_page.h"
#include "Integrations/zapier_setup_page.h"
#include "Models/social_channel.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/app_theme.h"
#include "app/services/services_fixture.h"
#include "support/gallery.h"
#include "support/task_runner.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class IntegrationsGallery : public BackendFixture {
protected:
    // The base fixture goes first because the scripted server is used right below. The workspace
    // answer is registered before refresh runs, so the refresh finds "w-acme", the id most pages
    // here are built with.
    void SetUp() override
    {
        BackendFixture::SetUp();
        AppTheme::applyBaseFont();
        // The service is a process-wide singleton, so a workspace left by an earlier test would
        // otherwise still be present when the refresh starts.
        WorkspaceContextService::instance().resetForTesting();
        server.answer("GET", u"/workspaces"_s, ScriptedAnswer::json(200, R"([{"id":"w-acme","name":"Acme Studio"}])"));
        runTask(WorkspaceContextService::instance().refresh());
    }
    // Undoes SetUp in reverse: the singletons are cleared while the base fixture is still up, and
    // the base is torn down last.
    void TearDown() override
    {
        WorkspaceContextService::instance().resetForTesting();
        AppTheme::instance().clearForTesting();
        BackendFixture::TearDown();
    }
    // Shared picture settings for the whole suite. Only the height differs between pages, so
    // callers pass that and keep the same pair of widths, 700 and 1280.
    static gallery::Options screen(int height)
    {
        return gallery::Options{}.withFullPage(true).withNarrowWidth(700).withWideWidth(1280).withHeight(height);
    }
};

} // namespace

TEST_F(IntegrationsGallery, HubInEveryLayout)
{
    // The first half of each pair becomes the end of the picture name, so grid3x2 is written as
    // "integrations-hub-grid". Names must stay distinct, or two layouts would share one picture
    // name.
    const QList<std::pair<QString, IntegrationViewLayout>> layouts = {
        {u"grid"_s, IntegrationViewLayout::grid3x2}, {u"list"_s, IntegrationViewLayout::list},
        {u"compact"_s, IntegrationViewLayout::compactGrid}, {u"rows"_s, IntegrationViewLayout::compactList}};
    for (const auto &[name, layout] : layouts) {
        gallery::expectWritten(gallery::render(u"integrations-hub-"_s + name, [layout] {
            auto *page = new IntegrationsPage;
            // The layout is applied before the page is returned, so the picture shows the
            // requested layout and not the one the page starts with.
            page->setViewLayout(layout);
            return page;
        }, screen(1500)));
    }
}

TEST_F(IntegrationsGallery, ConnectorSetupPage)
{
    // The database_id "d1" matches the first entry of the database list below, so the connected
    // page has a selected database that can be found in the list.
    server.answer("GET", u"/notion/status"_s,
                  ScriptedAnswer::json(200, R"({"configured":true,"workspace_name":"Team HQ","database_id":"d1","last_synced_at":"2026-01-02T10:00:00Z"})"));
    // The second database has an id but no title, which puts an entry with a missing name through
    // the page.
    server.answer("GET", u"/notion/databases"_s,
                  ScriptedAnswer::json(200, R"({"databases":[{"id":"d1","title":"Content Calendar"},{"id":"d2"}]})"));
    server.answer("GET", u"/gsheets/status"_s, ScriptedAnswer::json(200, R"({"configured":false})"));
    gallery::expectWritten(gallery::render(u"integrations-notion-connected"_s, [] {
        // Two flags are polled because status and database list are loaded separately. Waiting for
        // loading() alone could take the picture while the list is still on its way.
        auto *page = new NotionSetupPage(u"w-acme"_s, u"Acme Studio"_s);
        (void)waitUntil([page] { return !page->loading() && !page->loadingDatabases(); });
        return page;
    }, screen(800)));
    // Shows the state before connecting: the status answer says configured is false, so there is
    // no follow-up list to wait for and one flag is enough.
    gallery::expectWritten(gallery::render(u"integrations-gsheets-connect"_s, [] {
        auto *page = new GSheetsSetupPage(u"w-acme"_s, u"Acme Studio"_s);
        (void)waitUntil([page] { return !page->loading(); });
        return page;
    }, screen(700)));
    server.answer("GET", u"/calendly/status"_s,
                  ScriptedAnswer::json(200, R"({"configured":true,"is_oauth":true,"user_name":"Ana Ruiz","event_type_uri":"e1","calendly_url":"https://calendly.com/ana/sponsor"})"));
    // The uri "e1" is the same as event_type_uri in the status answer, which ties the saved choice
    // to an entry of this list.
    server.answer("GET", u"/calendly/event-types"_s,
                  ScriptedAnswer::json(200, R"({"event_types":[{"uri":"e1","name":"Sponsor call","duration":30,"scheduling_url":"https://calendly.com/ana/sponsor"}]})"));
    gallery::expectWritten(gallery::render(u"integrations-calendly-connected"_s, [] {
        // The wait also asks for a non-empty list of event types, so the scripted answer must keep
        // at least one entry; with an empty array the condition would never become true.
        auto *page = new CalendlySetupPage(u"w-acme"_s, u"Acme Studio"_s);
        (void)waitUntil([page] { return !page->loading() && !page->eventTypes().isEmpty(); });
        return page;
    }, screen(700)));
}

TEST_F(IntegrationsGallery, BackendConnectorPages)
{
    // The workspace id is part of the path. That lets "w-acme" be connected and "w-idle" not
    // connected in the same test, with neither answer replacing the other.
    server.answer("GET", u"/integrations/gdrive/status/w-acme"_s,
                  ScriptedAnswer::json(200, R"({"is_connected":true,"folder_path":"/VantrelAI-Backup/Acme Studio","last_sync_at":"2026-12-01 10:00","counts":{"posts":12,"drafts":3}})"));
    gallery::expectWritten(gallery::render(u"integrations-drive-connected"_s, [] {
        auto *page = new GoogleDriveSetupPage(u"w-acme"_s, u"Acme Studio"_s);
        (void)waitUntil([page] { return !page->loading(); });
        return page;
    }, screen(900)));
    server.answer("GET", u"/integrations/gdrive/status/w-idle"_s, ScriptedAnswer::json(200, R"({"is_connected":false})"));
    gallery::expectWritten(gallery::render(u"integrations-drive-not-connected"_s, [] {
        auto *page = new GoogleDriveSetupPage(u"w-idle"_s, u"Idle Studio"_s);
        (void)waitUntil([page] { return !page->loading(); });
        return page;
    }, screen(900)));
    // The first hook has a last_triggered_at and the second has none, so the list covers both a
    // hook that has fired and one with no recorded run.
    server.answer("GET", u"/webhooks/list/w-acme"_s,
                  ScriptedAnswer::json(200, R"([{"id":1,"event_type":"post.published","hook_url":"https://hooks.zapier.com/hooks/catch/1/a/","last_triggered_at":"2026-12-01T08:00:00Z"},{"id":2,"event_type":"deal.closed","hook_url":"https://hooks.zapier.com/hooks/catch/1/b/"}])"));
    // Three event types are offered while the hooks above use two of them; "generation.done" is
    // the one without a hook.
    server.answer("GET", u"/webhooks/event-types"_s, ScriptedAnswer::json(200, R"(["post.published","deal.closed","generation.done"])"));
    gallery::expectWritten(gallery::render(u"integrations-zapier"_s, [] {
        auto *page = new ZapierSetupPage(u"w-acme"_s);
        (void)waitUntil([page] { return !page->loading(); });
        return page;
    }, screen(800)));
    server.answer("GET", u"/integrations/slack/status/w-acme"_s,
                  ScriptedAnswer::json(200, R"({"is_connected":true,"event_types":["post.published","deal.closed"],"last_used_at":"2026-12-01 09:30","webhook_url":"https://hooks.slack.com/services/T1/B1/x"})"));
    gallery::expectWritten(gallery::render(u"integrations-slack-connected"_s, [] {
        auto *page = new SlackSetupPage(u"w-acme"_s);
        (void)waitUntil([page] { return !page->loading(); });
        return page;
    }, screen(800)));
    // Unlike the Drive and Slack paths, this one carries no workspace id, and the page is likewise
    // built without one.
    server.answer("GET", u"/linkedin/status"_s, ScriptedAnswer::json(200, R"({"connected":false})"));
    gallery::expectWritten(gallery::render(u"integrations-linkedin"_s, [] {
        auto *page = new LinkedinConnectedAppPage;
        (void)waitUntil([page] { return !page->loading(); });
        return page;
    }, screen(1250)));
    // Covers a connected and an unconnected channel. The connected state is passed to the
    // constructor, so no server answer is registered and no wait is needed.
    for (const auto &[channel, connected] : {std::pair{u"instagram"_s, true}, std::pair{u"reddit"_s, false}}) {
        gallery::expectWritten(gallery::render(u"integrations-channel-"_s + channel, [channel, connected] {
            // The result of find is dereferenced at once, so both ids in the loop must exist in
            // social_channels.
            return new SocialChannelSetupPage(*social_channels::find(channel), u"w-acme"_s, connected);
        }, screen(1000)));
    }
}

TEST_F(IntegrationsGallery, BioLinkEditorNleAndApprovalBots)
{
    // Link "a" is featured, while link "b" leaves is_featured out altogether, so the editor meets
    // both forms of the field.
    server.answer("GET", u"/bio-link/config"_s, ScriptedAnswer::json(200, R"({"handle":"acme-studio","bio_title":"Acme Studio",
        "bio_description":"Official creator link page for content & sponsorships.","theme_color":"#A259FF",
        "public_url":"http://127.0.0.1:8710/bio/acme-studio",
        "links":[{"id":"a","title":"Shop the drop","url":"https://shop.example","is_featured":true,"clicks_count":42},
                 {"id":"b","title":"Latest video","url":"https://video.example/1","clicks_count":7}],
        "media_kit":{"estimated_monthly_reach":"48K","suggested_rate_dedicated":"$900"}})"));
    gallery::expectWritten(gallery::render(u"integrations-bio-link-editor"_s, [] {
        auto *page = new BioLinkEditorPage(u"w-acme"_s, u"Acme Studio"_s);
        (void)waitUntil([page] { return !page->loading(); });
        return page;
    }, screen(1500)));
    // This page is built from an id alone and returned at once, with no scripted answer and no
    // wait.
    gallery::expectWritten(gallery::render(u"integrations-nle-setup"_s, [] { return new NleSetupPage(u"premiere"_s); }, screen(1500)));

    server.answer("GET", u"/bot-webhooks/settings/w-acme"_s, ScriptedAnswer::json(200, R"({"whatsapp_enabled":true,
        "whatsapp_verify_token":"Zq8mW2rT5yXb7nKc4vLp1A","whatsapp_webhook_url":"http://127.0.0.1:8710/bot-webhooks/whatsapp/w-acme",
        "telegram_webhook_url":"http://127.0.0.1:8710/bot-webhooks/telegram/w-acme","whatsapp_access_token_masked":"••••abcd"})"));
    // Inside the raw string the backslash before each inner quote reaches the JSON parser, which
    // turns it into a plain quote. Removing it would end the comment text early and break the
    // JSON.
    server.answer("GET", u"/bot-webhooks/history/w-acme"_s, ScriptedAnswer::json(200, R"({"events":[
        {"action":"approved","channel":"whatsapp","comment":"Approved! Looks ready for publication."},
        {"action":"dispatched","channel":"whatsapp","comment":"Review card for \"Brand Launch Video Draft\" sent to +1 415 555 0199"}]})"));
    // The two answers above are registered once and serve all four tabs, since each pass builds a
    // new page for the same workspace.
    for (int tab : {0, 1, 2, 3}) {
        gallery::expectWritten(gallery::render(u"integrations-approval-bots-tab"_s + QString::number(tab), [tab] {
            auto *page = new MessagingBotSettingsPage(u"w-acme"_s);
            (void)waitUntil([page] { return !page->settingsLoading() && !page->historyLoading(); });
            // The tab is chosen after both settings and history have loaded, so every tab is
            // pictured with its data in place.
            page->selectTab(tab);
            return page;
        }, screen(900)));
    }
}
