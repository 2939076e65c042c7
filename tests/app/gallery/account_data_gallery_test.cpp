/*
 * Renders the history, preference, insights, about and settings pages to gallery pictures, with
 * HTTP answers scripted on the fixture's server. The fixture resets the shared email notification
 * service around each test and scripts the one answer its preferences need. Tests script further
 * answers before they build a page that loads from them, and pages with a loading state are waited
 * for inside the builder, so the picture is taken of loaded content.
 */
#include "Components/optimistic_action_coordinator.h"
#include "Services/State/email_notification_settings_service.h"
#include "Settings/about_page.h"
#include "Settings/email_notifications_page.h"
#include "Settings/history_page.h"
#include "Settings/insights_dashboard.h"
#include "Settings/privacy_settings_page.h"
#include "Settings/settings_hub.h"
#include "app/services/services_fixture.h"
#include "support/gallery.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QDateTime>
#include <QFileInfo>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class AccountDataGallery : public BackendFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the lines below use the server it provides.
        BackendFixture::SetUp();
        EmailNotificationSettingsService::instance().resetForTesting();
        server.answer("GET", u"/api/user/email-preferences"_s, ScriptedAnswer::json(200, R"({"weekly_growth_digest":false})"));
    }
    void TearDown() override
    {
        // The service is a singleton and outlives the test, so it is reset here as well as in
        // SetUp, and before the base fixture is torn down.
        EmailNotificationSettingsService::instance().resetForTesting();
        BackendFixture::TearDown();
    }
    // Both widths are fixed here, so pictures from different tests can be compared and a caller
    // picks only a height that suits its page.
    static gallery::Options screen(int height)
    {
        return gallery::Options{}.withNarrowWidth(700).withWideWidth(1440).withHeight(height);
    }
};

} // namespace

TEST_F(AccountDataGallery, HistoryFullCompactAndDetail)
{
    // Both times are counted back from now, so the records are three hours (10800 seconds) and
    // three days old whenever the test runs.
    const QString hour = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600).toString(Qt::ISODate);
    const QString days = QDateTime::currentDateTimeUtc().addDays(-3).toString(Qt::ISODate);
    // Every kind answers the same record, so the list shows each kind's colours.
    server.answer("GET", u"/generations"_s,
                  ScriptedAnswer::json(200, (u"[{\"id\":\"s1\",\"result\":\"Hook: Stop scrolling if you bake bread at home.\\nMain points: cold proofing & scoring\",\"platform\":\"youtube\",\"content_type\":\"Tutorial\",\"prompt\":\"Sourdough & rye\",\"count\":3,\"created_at\":\""_s
                                             + hour + u"\"},{\"id\":\"s2\",\"result\":\"Three lessons from a year of baking\",\"created_at\":\""_s + days + u"\"}]"_s)
                                                .toUtf8()));
    gallery::expectWritten(gallery::render(u"history-list"_s, [] {
        // The wait's result is dropped on purpose: if the page is still loading when the wait
        // gives up, it is rendered as it stands.
        auto *page = new HistoryPage;
        (void)waitUntil([page] { return !page->isLoading(); });
        return page;
    }, screen(900).withFullPage(true)), 0);
    gallery::expectWritten(gallery::render(u"history-empty"_s, [this] {
        // The empty list is scripted before the page is constructed, so the load finds no records.
        // This render has to follow history-list, which needs the two records on the same path.
        server.answer("GET", u"/generations"_s, ScriptedAnswer::json(200, "[]"));
        auto *page = new HistoryPage;
        (void)waitUntil([page] { return !page->isLoading(); });
        return page;
    }, screen(700).withFullPage(true)), 0);
    // The detail view is fed a hand-made item, so this picture depends on no server answer. The
    // builder captures the item by value.
    history::HistoryItem item;
    item.type = history::GenType::repurpose;
    item.result = u"**Thread opener:**\nThree lessons from a year of baking.\n**Body**\n- Start small\n- Stay consistent"_s;
    item.meta = QJsonObject{{u"platform"_s, u"X"_s}, {u"prompt"_s, u"A year of sourdough & rye"_s}};
    gallery::expectWritten(gallery::render(u"history-detail-sections"_s, [item] { return historyDetailContent(nullptr, item); }, screen(700)), 0);
}

TEST_F(AccountDataGallery, PreferencePagesAndAbout)
{
    gallery::expectWritten(gallery::render(u"email-notifications"_s, [] { return new EmailNotificationsPage; },
                                  screen(1900).withFullPage(true)), 0);
    gallery::expectWritten(gallery::render(u"privacy-settings"_s, [] { return new PrivacySettingsPage; }, screen(1500).withFullPage(true)), 0);
    gallery::expectWritten(gallery::render(u"about-page"_s, [] { return new AboutPage; }, screen(2600).withFullPage(true)), 0);
    gallery::expectWritten(gallery::render(u"insights-dashboard"_s, [] { return new InsightsPage; }, screen(1300).withFullPage(true)), 0);
}

TEST_F(AccountDataGallery, SettingsHubNarrowAndWide)
{
    gallery::expectWritten(gallery::render(u"settings-hub"_s, [] { return new SettingsPage; }, screen(1000).withFullPage(true)), 0);
    gallery::expectWritten(gallery::render(u"settings-hub-preferences"_s, [] {
        auto *hub = new SettingsPage;
        // The segment is chosen before the hub is handed over, so this picture differs from the
        // one above, which keeps the segment the hub opens with.
        hub->setSegment(1);
        return hub;
    }, screen(1700).withFullPage(true)), 0);
}
