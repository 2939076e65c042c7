/*
 * Runs the connector services end to end against the backend that LiveBackend sets up, so that
 * requests, stored state and error texts are checked together. The fixture makes a workspace for
 * the test, and its id goes into most service calls. OAuth connectors are connected by asking the
 * service for an address and handing it to consent(), which plays the part of the browser. Steps
 * inside a test build on each other: connect, choose a database, sheet or event type, then sync,
 * export or book, with errorOf() collecting the refusals expected while a step is still missing.
 */
#include "Services/Api/api_service.h"
#include "Services/Integrations/apify_service.h"
#include "Services/Integrations/bio_link_service.h"
#include "Services/Integrations/calendly_service.h"
#include "Services/Integrations/gcalendar_service.h"
#include "Services/Integrations/gsheets_service.h"
#include "Services/Integrations/notion_service.h"
#include "Services/Integrations/semrush_service.h"
#include "Services/Integrations/stock_images_service.h"
#include "app/api/api_fixtures.h"
#include "support/task_runner.h"

#include <QNetworkAccessManager>
#include <QTimeZone>
#include <QNetworkReply>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace testing_support;
using api_tests::LiveBackend;

namespace {

// Accepts the consent page that an authorisation address opens, as the user would in the browser.
int consent(const QString &link)
{
    // Decoded fully because it is encoded again for the form body below. A state of "a%2Bb" in the
    // link becomes "a+b" here and "a%2Bb" in the body; without the decoding its percent sign would
    // be encoded a second time.
    const auto state = QUrlQuery(QUrl(link)).queryItemValue(u"state"_s, QUrl::FullyDecoded);
    QNetworkAccessManager network;
    // The form goes to the same path without the query, since the state travels in the body.
    QNetworkRequest request{QUrl(link).adjusted(QUrl::RemoveQuery)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/x-www-form-urlencoded"_s);
    QNetworkReply *reply = network.post(request, "state=" + QUrl::toPercentEncoding(state) + "&decision=allow");
    // A timeout only records a failure and the function goes on. The status attribute is then
    // unset and reads as 0, so a caller comparing with 200 fails too.
    EXPECT_TRUE(waitUntil([reply] { return reply->isFinished(); }));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

// Gives a test a workspace owned by the signed-in user, created anew because GoogleTest builds a
// fresh fixture object for each test.
class ConnectorClientsLive : public LiveBackend {
protected:
    void SetUp() override
    {
        // The override replaces the base SetUp, so it has to be called by hand, and before the
        // first request is sent.
        LiveBackend::SetUp();
        workspace = runTask(ApiService::createWorkspace(QJsonObject{{u"name"_s, u"Studio"_s}}));
    }
    QString workspace;
};

} // namespace

TEST_F(ConnectorClientsLive, OAuthConnectorsConnectThroughTheConsentPageAndDisconnect)
{
    // One row of the table below: the three calls share a signature across the connectors, so a
    // single loop can run them all.
    struct Service {
        const char *name;
        std::function<QCoro::Task<QJsonObject>(QString)> status;
        std::function<QCoro::Task<QString>(QString)> start;
        std::function<QCoro::Task<>(QString)> disconnect;
    };
    // Connectors that open a consent page. Apify and Semrush take a key instead and have their own
    // test.
    const QList<Service> services = {
        {"notion", NotionService::getStatus, NotionService::getOAuthUrl, NotionService::disconnect},
        {"gsheets", GSheetsService::getStatus, GSheetsService::getOAuthUrl, GSheetsService::disconnect},
        {"gcalendar", GCalendarService::getStatus, GCalendarService::getOAuthUrl, GCalendarService::disconnect},
        {"calendly", CalendlyService::getStatus, CalendlyService::getOAuthUrl, CalendlyService::disconnect},
    };
    // The status is read before connecting, after consent and after disconnecting, so it must go
    // from false to true and back to false.
    for (const auto &service : services) {
        EXPECT_FALSE(runTask(service.status(workspace)).value(u"configured"_s).toBool()) << service.name;
        const auto link = runTask(service.start(workspace));
        // Fatal on purpose: consent() posts to whatever address it gets, so a link outside the
        // test backend must stop the test here.
        ASSERT_TRUE(link.startsWith(backend.baseUrl())) << service.name;
        EXPECT_EQ(consent(link), 200) << service.name;
        EXPECT_TRUE(runTask(service.status(workspace)).value(u"configured"_s).toBool()) << service.name;
        runTask(service.disconnect(workspace));
        EXPECT_FALSE(runTask(service.status(workspace)).value(u"configured"_s).toBool()) << service.name;
    }
    // Another user's workspace is out of reach (a 404): the status reads as not configured, the
    // start raises the detail. Signed out, the status cannot be read at all and says why.
    switchToNewUser();
    // The id still belongs to the first user, while the requests now carry the new user's
    // identity.
    EXPECT_FALSE(runTask(NotionService::getStatus(workspace)).value(u"configured"_s).toBool());
    EXPECT_EQ(errorOf(NotionService::getOAuthUrl(workspace)), "Workspace not found.");
    identity->setSignedOut();
    EXPECT_EQ(errorOf(NotionService::getStatus(workspace)), "Not authenticated");
}

TEST_F(ConnectorClientsLive, NotionExportsIntoTheChosenDatabase)
{
    // Without a connection the list raises an error instead of coming back empty.
    EXPECT_EQ(errorOf(NotionService::getDatabases(workspace)), "Notion is not connected for this workspace.");
    consent(runTask(NotionService::getOAuthUrl(workspace)));
    const auto databases = runTask(NotionService::getDatabases(workspace));
    // Stops the test before first() is called on an empty list.
    ASSERT_FALSE(databases.isEmpty());
    const auto id = databases.first().value(u"id"_s).toString();
    // Being connected is not enough: an export also needs a selected database. The same call
    // succeeds once selectDatabase() has run.
    EXPECT_EQ(errorOf(NotionService::exportRecord(u"Hi"_s, u"r1"_s, u"posts"_s, workspace)),
              "Choose a Notion database first.");
    runTask(NotionService::selectDatabase(id, u"Calendar"_s, workspace));
    EXPECT_EQ(runTask(NotionService::exportRecord(u"Hi"_s, u"r1"_s, u"posts"_s, workspace)).value(u"success"_s), true);
    const auto synced = runTask(NotionService::triggerSync(workspace));
    // The title given to selectDatabase() is stored with the selection, which is why it turns up
    // in the sync message and again in the status.
    EXPECT_TRUE(synced.value(u"message"_s).toString().contains(u"Calendar"_s));
    const auto status = runTask(NotionService::getStatus(workspace));
    EXPECT_EQ(status.value(u"database_title"_s).toString(), u"Calendar"_s);
    EXPECT_EQ(status.value(u"last_synced_at"_s), synced.value(u"last_synced_at"_s));
}

TEST_F(ConnectorClientsLive, SheetsCalendarAndCalendlyKeepTheirState)
{
    consent(runTask(GSheetsService::getOAuthUrl(workspace)));
    // Consent alone does not allow a sync; a spreadsheet has to be linked first.
    EXPECT_EQ(errorOf(GSheetsService::triggerSync(workspace)), "Link a spreadsheet first.");
    EXPECT_EQ(errorOf(GSheetsService::linkSpreadsheet(u"not a sheet"_s, workspace)),
              "That is not a Google spreadsheet address or id.");
    // A full browser address is accepted, and the id is the part between "/d/" and "/edit".
    const auto linked = runTask(GSheetsService::linkSpreadsheet(
        u"https://docs.google.com/spreadsheets/d/1AbCdEfGhIjKlMnOpQrStUv/edit#gid=0"_s, workspace));
    EXPECT_EQ(linked.value(u"spreadsheet_id"_s).toString(), u"1AbCdEfGhIjKlMnOpQrStUv"_s);
    EXPECT_FALSE(runTask(GSheetsService::triggerSync(workspace)).value(u"last_synced_at"_s).toString().isEmpty());
    EXPECT_EQ(runTask(GSheetsService::getStatus(workspace)).value(u"spreadsheet_url"_s), linked.value(u"spreadsheet_url"_s));

    consent(runTask(GCalendarService::getOAuthUrl(workspace)));
    // A May morning of next year: the calendar takes only times still ahead.
    const int year = QDate::currentDate().year() + 1;
    // Berlin is on summer time in May, two hours ahead of UTC, so 09:30 there must be stored as
    // 07:30Z.
    const QDateTime when(QDate(year, 5, 4), QTime(9, 30), QTimeZone(u"Europe/Berlin"_s.toUtf8()));
    const auto event = runTask(GCalendarService::scheduleEvent(u"Post it"_s, when, u"Launch"_s, workspace));
    EXPECT_EQ(event.value(u"scheduled_time"_s).toString(), u"%1-05-04T07:30:00Z"_s.arg(year));
    // The message opens with the number of events, here the one just scheduled. The space after
    // the digit keeps a count such as 10 from matching.
    EXPECT_TRUE(runTask(GCalendarService::triggerSync(workspace)).value(u"message"_s).toString().startsWith(u"1 "_s));

    // The refusal shows the fixed text of saveLink(), which does not pass on the backend's detail.
    EXPECT_EQ(errorOf(CalendlyService::saveLink(u"https://evil.example/x"_s, workspace)), "Failed to save Calendly link");
    EXPECT_EQ(runTask(CalendlyService::saveLink(u"https://calendly.com/me/30min"_s, workspace)).value(u"calendly_url"_s),
              u"https://calendly.com/me/30min"_s);
    // A pasted link is enough to count as configured, but it is no OAuth connection, so the event
    // types stay out of reach until consent is given.
    auto status = runTask(CalendlyService::getStatus(workspace));
    EXPECT_TRUE(status.value(u"configured"_s).toBool());
    EXPECT_FALSE(status.value(u"is_oauth"_s).toBool());
    EXPECT_EQ(errorOf(CalendlyService::getEventTypes(workspace)), "Connect Calendly to list event types.");
    consent(runTask(CalendlyService::getOAuthUrl(workspace)));
    const auto types = runTask(CalendlyService::getEventTypes(workspace));
    ASSERT_FALSE(types.isEmpty());
    const auto uri = types.first().value(u"uri"_s).toString();
    const auto scheduling = types.first().value(u"scheduling_url"_s).toString();
    // Selecting an event type also replaces the link saved above: calendly_url changes from the
    // pasted address to the scheduling address of the event type.
    runTask(CalendlyService::selectEventType(uri, scheduling, workspace));
    status = runTask(CalendlyService::getStatus(workspace));
    EXPECT_EQ(status.value(u"event_type_uri"_s).toString(), uri);
    EXPECT_EQ(status.value(u"calendly_url"_s).toString(), scheduling);
    EXPECT_EQ(runTask(CalendlyService::bookCall(scheduling, u"Acme"_s, std::nullopt, workspace)).value(u"success"_s), true);
}

TEST_F(ConnectorClientsLive, KeyBasedConnectorsCheckTheKeyAndServeLocalData)
{
    EXPECT_FALSE(runTask(ApifyService::getStatus(workspace)).value(u"configured"_s).toBool());
    // Only the start of the message is compared, so its remaining words may change.
    EXPECT_TRUE(QString::fromStdString(errorOf(ApifyService::verifyToken(u"not-a-token"_s)))
                    .startsWith(u"That is not an Apify API token"_s));
    const auto check = runTask(ApifyService::verifyToken(u"apify_api_abcdefghij0123456789XYZ"_s));
    EXPECT_EQ(check.value(u"valid"_s), true);
    EXPECT_EQ(check.value(u"email"_s).toString(), user.email);
    // verifyToken() takes no workspace, yet a valid token makes the status of this one configured.
    EXPECT_TRUE(runTask(ApifyService::getStatus(workspace)).value(u"configured"_s).toBool());
    const auto feeds = runTask(ApifyService::searchTopFeeds(u"instagram"_s, u"coffee"_s, workspace));
    // The caller names no count; the answer has to fill the service's own limit. The check also
    // guards the first() calls below.
    ASSERT_EQ(feeds.size(), ApifyService::maxFeedResults);
    EXPECT_EQ(feeds.first().platform, u"instagram"_s);
    EXPECT_TRUE(feeds.first().text.contains(u"coffee"_s));

    EXPECT_EQ(errorOf(SemrushService::verifyKey(u"short"_s, workspace)), "A Semrush API key is 32 letters a-f and digits.");
    // A refused key must not be kept, so the status is still off.
    EXPECT_FALSE(runTask(SemrushService::getStatus(workspace)).value(u"configured"_s).toBool());
    EXPECT_FALSE(runTask(SemrushService::verifyKey(u"0123456789abcdef0123456789abcdef"_s, workspace))
                     .value(u"message"_s).toString().isEmpty());
    EXPECT_TRUE(runTask(SemrushService::getStatus(workspace)).value(u"configured"_s).toBool());
    const auto keywords = runTask(SemrushService::getKeywords(u"tea & cake"_s, workspace));
    ASSERT_FALSE(keywords.isEmpty());
    // The ampersand has to survive the trip. Sent unencoded it would end the query value, and the
    // backend would see only "tea ".
    EXPECT_EQ(keywords.first().keyword, u"tea & cake"_s);

    // The number of images is left open; whatever comes back must have an address.
    for (const auto &image : runTask(StockImagesService::searchImages(u"workspace"_s)))
        EXPECT_FALSE(image.fullUrl.isEmpty());
}

TEST_F(ConnectorClientsLive, BioPageSavesItsLinksAndBuildsAMediaKit)
{
    EXPECT_FALSE(runTask(BioLinkService::getConfig(workspace)).value(u"configured"_s).toBool());
    // The kit is built from the saved page, so it is refused before the first save.
    EXPECT_EQ(errorOf(BioLinkService::generateMediaKit(workspace)), "Save your bio page first.");
    // The id is left empty for a link that has not been saved yet. The two clicks are what the
    // media kit has to report at the end.
    const BioLinkItemModel shop{.id = {}, .title = u"Shop"_s, .url = u"https://example.com/shop"_s, .icon = u"link"_s,
                                .featured = true, .clicks = 2};
    const BioLinkItemModel unsafe{.id = {}, .title = u"Bad"_s, .url = u"javascript:alert(1)"_s, .icon = u"link"_s,
                                  .featured = false, .clicks = 0};
    // The scheme alone decides here: the same arguments with the shop link are accepted next.
    EXPECT_EQ(errorOf(BioLinkService::saveConfig(u"Hi"_s, u"Me"_s, u"me-studio"_s, {unsafe}, u"#112233"_s, workspace)),
              "Each link needs an http or https address.");
    const auto saved = runTask(BioLinkService::saveConfig(u"Hi"_s, u"Me"_s, u"me-studio"_s, {shop}, u"#112233"_s, workspace));
    // The public address is the backend's base address, "/bio/" and the handle passed to
    // saveConfig().
    EXPECT_EQ(saved.value(u"config"_s).toObject().value(u"public_url"_s).toString(), backend.baseUrl() + u"/bio/me-studio"_s);
    const auto config = runTask(BioLinkService::getConfig(workspace));
    const auto links = config.value(u"links"_s).toArray();
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(BioLinkItemModel::fromJson(links.first().toObject()).title, u"Shop"_s);
    const auto kit = runTask(BioLinkService::generateMediaKit(workspace));
    // The total comes from the saved links: one link with 2 clicks gives 2.
    EXPECT_EQ(kit.value(u"media_kit"_s).toObject().value(u"total_clicks"_s).toInt(), 2);
}
