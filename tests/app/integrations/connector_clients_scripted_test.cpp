/*
 * Pins down what the connector services put on the wire and how they turn answers into results or
 * errors, without a real backend. A test scripts an answer for a method and path, runs the service
 * through runTask() or errorOf(), then looks at the result or at the request the server recorded.
 * The answer has to be in place before the call starts. Failures follow different rules per
 * operation: some raise the backend's detail or a fixed text, others fall back to an empty or
 * false result. The last test reads and writes the record types directly and needs no server.
 */
#include "Services/Integrations/apify_service.h"
#include "Services/Integrations/bio_link_service.h"
#include "Services/Integrations/calendly_service.h"
#include "Services/Integrations/gcalendar_service.h"
#include "Services/Integrations/gsheets_service.h"
#include "Services/Integrations/notion_service.h"
#include "Services/Integrations/semrush_service.h"
#include "Services/Integrations/stock_images_service.h"
#include "Utils/app_error.h"
#include "app/services/services_fixture.h"
#include "support/task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Adds nothing to BackendFixture; it gives these tests a suite name of their own.
class ConnectorClientsScripted : public BackendFixture {};

} // namespace

TEST_F(ConnectorClientsScripted, SendsOnlyTheTwoPlainHeadersAndAnEmptyBearerWhenSignedOut)
{
    // Both privacy settings are switched on first, so the missing x- headers checked below cannot
    // be put down to the settings being off.
    runTask(StudioPrivacyService::instance().setIncognitoMode(true));
    runTask(StudioPrivacyService::instance().setAiTrainingOptOut(true));
    server.answer("GET", u"/notion/status"_s, ScriptedAnswer::json(401, R"({"detail":"Missing token"})"));
    identity->setSignedOut();
    EXPECT_EQ(errorOf(NotionService::getStatus(u"w 1&x"_s)), "Missing token");
    // One request means that the 401 was not retried and that changing the privacy settings sent
    // nothing to this server. It also guards the first() call below.
    ASSERT_EQ(server.requestCount(), 1);
    const auto &request = server.requests().first();
    // Signed out, the header is still sent: the scheme and its space remain, with no token after
    // them.
    EXPECT_EQ(request.header("Authorization"), "Bearer ");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_FALSE(request.hasHeader("x-incognito-mode"));
    EXPECT_FALSE(request.hasHeader("x-ai-data-retention"));
    // The workspace id travels as one query value whatever it holds.
    EXPECT_EQ(request.queryItems(), (QList<std::pair<QString, QString>>{{u"workspace_id"_s, u"w 1&x"_s}}));
}

TEST_F(ConnectorClientsScripted, FailuresTakeTheDetailOrTheFixedTextEvenForBodiesThatAreNoJson)
{
    // One refused call: method and path say where the answer is scripted, message is the exact
    // error text expected.
    struct Case {
        const char *name;
        QByteArray method;
        QString path;
        ScriptedAnswer answer;
        // A callable rather than a task, so the request starts in the loop, after its answer has
        // been scripted.
        std::function<QCoro::Task<>()> run;
        std::string message;
    };
    // Makes the call shared by the four Notion rows. The inner lambda awaits the sync and drops
    // its JSON result, which gives the Task<> that Case::run needs. It captures nothing, so the
    // coroutine does not depend on the lambda object staying alive.
    const auto sync = [] { return [] () -> QCoro::Task<> { co_await NotionService::triggerSync(u"w1"_s); }; };
    // The usual rule is that a JSON object with a detail gives that detail and anything else gives
    // the operation's fixed text: {"error":"x"} reads as "Notion sync failed", {"detail":"Choose a
    // database"} as "Choose a database". Three operations differ. Saving a Calendly link keeps its
    // fixed text even when there is a detail. The feed search puts its fixed text in front and
    // adds the detail or, failing that, the raw body. The token check never shows a raw body,
    // because it could repeat the token.
    const QList<Case> cases = {
        {"plain text body", "POST", u"/notion/sync-now"_s, ScriptedAnswer::text(500, "Internal Server Error"), sync(),
         "Notion sync failed"},
        {"object without detail", "POST", u"/notion/sync-now"_s, ScriptedAnswer::json(500, R"({"error":"x"})"), sync(),
         "Notion sync failed"},
        {"json list", "POST", u"/notion/sync-now"_s, ScriptedAnswer::json(500, R"([1,2])"), sync(), "Notion sync failed"},
        {"detail", "POST", u"/notion/sync-now"_s, ScriptedAnswer::json(400, R"({"detail":"Choose a database"})"), sync(),
         "Choose a database"},
        {"oauth url html", "GET", u"/gsheets/oauth/start"_s, ScriptedAnswer::text(502, "<html>bad gateway</html>", "text/html"),
         [] () -> QCoro::Task<> { co_await GSheetsService::getOAuthUrl(u"w1"_s); }, "Failed to get Google Sheets OAuth URL"},
        {"save link ignores detail", "POST", u"/calendly/save-link"_s, ScriptedAnswer::json(400, R"({"detail":"Bad link"})"),
         [] () -> QCoro::Task<> { co_await CalendlyService::saveLink(u"x"_s, u"w1"_s); }, "Failed to save Calendly link"},
        {"schedule event", "POST", u"/gcalendar/schedule-event"_s, ScriptedAnswer::text(500, "oops"),
         [] () -> QCoro::Task<> { co_await GCalendarService::scheduleEvent(u"c"_s, QDateTime::currentDateTime(), u"t"_s, u"w1"_s); },
         "Google Calendar scheduling failed"},
        {"semrush key", "POST", u"/semrush/verify-key"_s, ScriptedAnswer::text(422, "nope"),
         [] () -> QCoro::Task<> { co_await SemrushService::verifyKey(u"k"_s, u"w1"_s); }, "Failed to verify Semrush API key"},
        {"bio save", "POST", u"/bio-link/save"_s, ScriptedAnswer::json(409, R"({"detail":"That handle is already taken."})"),
         [] () -> QCoro::Task<> {
             // The values sent do not matter, since the scripted 409 decides the outcome and its
             // detail must reach the caller.
             co_await BioLinkService::saveConfig(QString(), QString(), u"h"_s, QList<BioLinkItemModel>(), u"#000000"_s, u"w1"_s);
         },
         "That handle is already taken."},
        {"bio read", "GET", u"/bio-link/config"_s, ScriptedAnswer::text(500, "down"),
         [] () -> QCoro::Task<> { co_await BioLinkService::getConfig(u"w1"_s); }, "Failed to load Bio Link configuration"},
        {"media kit", "POST", u"/bio-link/media-kit/generate"_s, ScriptedAnswer::text(500, "down"),
         [] () -> QCoro::Task<> { co_await BioLinkService::generateMediaKit(u"w1"_s); }, "Failed to generate media kit"},
        {"apify refusal detail", "POST", u"/apify/verify-token"_s, ScriptedAnswer::json(422, R"({"detail":"bad"})"),
         [] () -> QCoro::Task<> { co_await ApifyService::verifyToken(u"t"_s); }, "bad"},
        {"apify refusal never echoes its body", "POST", u"/apify/verify-token"_s,
         ScriptedAnswer::text(401, "token=apify_api_secret rejected"),
         [] () -> QCoro::Task<> { co_await ApifyService::verifyToken(u"t"_s); }, "Failed to verify the Apify token."},
        {"apify feeds raw body", "POST", u"/apify/search-top-feeds"_s, ScriptedAnswer::text(400, "Connect first"),
         [] () -> QCoro::Task<> { co_await ApifyService::searchTopFeeds(u"x"_s, u"q"_s, u"w1"_s); },
         "Failed to search top feeds: Connect first"},
        {"apify feeds detail", "POST", u"/apify/search-top-feeds"_s,
         ScriptedAnswer::json(400, R"({"detail":"Connect your Apify account first."})"),
         [] () -> QCoro::Task<> { co_await ApifyService::searchTopFeeds(u"x"_s, u"q"_s, u"w1"_s); },
         "Failed to search top feeds: Connect your Apify account first."},
    };
    for (const auto &c : cases) {
        // Several rows share a path, so the answer is set again for each row right before its
        // call.
        server.answer(c.method, c.path, c.answer);
        EXPECT_EQ(errorOf(c.run()), c.message) << c.name;
    }
}

// These operations swallow a refusal, unlike those in the table above. A caller gets an empty or
// false result and cannot tell it from a real one.
TEST_F(ConnectorClientsScripted, DegradingAndIgnoringOperationsNeverRaiseOnARefusal)
{
    const auto refused = ScriptedAnswer::text(500, "Internal Server Error");
    for (const auto &path : {u"/notion/disconnect"_s, u"/gsheets/disconnect"_s, u"/gcalendar/disconnect"_s,
                             u"/calendly/disconnect"_s, u"/calendly/book-call"_s})
        server.answer("POST", path, refused);
    for (const auto &path : {u"/semrush/keywords"_s, u"/stock-images/search"_s})
        server.answer("GET", path, refused);
    server.answer("POST", u"/calendly/book-call"_s, ScriptedAnswer::json(404, R"({"detail":"Not Found"})"));

    // The disconnects return nothing to compare: the check is that runTask() comes back without an
    // exception.
    runTask(NotionService::disconnect(u"w1"_s));
    runTask(GSheetsService::disconnect(u"w1"_s));
    runTask(GCalendarService::disconnect(u"w1"_s));
    runTask(CalendlyService::disconnect(u"w1"_s));
    // Keyword and image searches read as empty on a 500, whereas the Notion database and Calendly
    // event type lists raise.
    EXPECT_TRUE(runTask(SemrushService::getKeywords(u"q"_s, u"w1"_s)).isEmpty());
    EXPECT_TRUE(runTask(StockImagesService::searchImages(u"q"_s)).isEmpty());
    // A workspace without a page reads as the defaults.
    server.answer("GET", u"/bio-link/config"_s, ScriptedAnswer::json(404, R"({"detail":"Not Found"})"));
    // Only the 404 is taken this way; a 500 on the same path raises, as the "bio read" row shows.
    EXPECT_TRUE(runTask(BioLinkService::getConfig(u"w1"_s)).isEmpty());
    // A refused booking is reported in the result instead of being raised.
    EXPECT_EQ(runTask(CalendlyService::bookCall(std::nullopt, u"Brand"_s, std::nullopt, u"w1"_s)),
              (QJsonObject{{u"success"_s, false}}));
    const auto book = server.requests().last().jsonBody();
    // isNull() is false for a missing key, so both fields must be present in the body with an
    // explicit null.
    EXPECT_TRUE(book.value(u"deal_id"_s).isNull());
    EXPECT_TRUE(book.value(u"booking_url"_s).isNull());
    EXPECT_EQ(book.value(u"brand_name"_s).toString(), u"Brand"_s);
}

TEST_F(ConnectorClientsScripted, RequestsCarryTheFieldsAndEncodingsTheBackendExpects)
{
    // The smallest bodies the readers accept, since this test is about the requests.
    server.answer("GET", u"/semrush/keywords"_s, ScriptedAnswer::json(200, R"({"keywords":[]})"));
    server.answer("GET", u"/stock-images/search"_s, ScriptedAnswer::json(200, R"({"images":[]})"));
    server.answer("POST", u"/apify/search-top-feeds"_s, ScriptedAnswer::json(200, R"({})"));
    server.answer("POST", u"/bio-link/save"_s, ScriptedAnswer::json(200, R"({"message":"ok"})"));
    server.answer("POST", u"/bio-link/media-kit/generate"_s, ScriptedAnswer::json(200, R"({"media_kit":{}})"));
    server.answer("POST", u"/gcalendar/schedule-event"_s, ScriptedAnswer::json(200, R"({"success":true})"));

    runTask(SemrushService::getKeywords(u"tea & cake"_s, u"w1"_s));
    const auto keywords = server.requests().last();
    // The raw query keeps the encoding visible: the ampersand becomes %26 and a space %20, not a
    // plus sign. The country is added by the service, as the caller passes none. Comparing the
    // full string fixes the parameter order as well.
    EXPECT_EQ(keywords.rawQuery, u"query=tea%20%26%20cake&country=us&workspace_id=w1"_s);

    runTask(StockImagesService::searchImages(u"a&b c"_s));
    // Source and page are likewise filled in by the service.
    EXPECT_EQ(server.requests().last().rawQuery, u"query=a%26b%20c&source=all&page=1"_s);

    // An answer without items reads as an empty list and not as an error.
    EXPECT_TRUE(runTask(ApifyService::searchTopFeeds(u"tiktok"_s, u"coffee"_s, u"w1"_s)).isEmpty());
    const auto feeds = server.requests().last().jsonBody();
    // The limit has to go out as a JSON number; the text "12" would fail here.
    EXPECT_TRUE(feeds.value(u"max_results"_s).isDouble());
    EXPECT_EQ(feeds.value(u"max_results"_s).toInt(), 12);
    EXPECT_EQ(feeds.value(u"platform"_s).toString(), u"tiktok"_s);

    runTask(BioLinkService::saveConfig(u"d"_s, u"t"_s, u"h"_s, {}, u"#112233"_s, u"w1"_s));
    const auto save = server.requests().last().jsonBody();
    // An empty list must be sent as [] and not left out: a missing key reads as undefined, which
    // differs from an empty array. The same holds for social_links, which is sent as {} although
    // saveConfig() was given no value for it.
    EXPECT_EQ(save.value(u"links"_s), QJsonValue(QJsonArray{}));
    EXPECT_EQ(save.value(u"social_links"_s), QJsonValue(QJsonObject{}));
    // The title is the second argument of saveConfig(), so "t" is expected here and not "d".
    EXPECT_EQ(save.value(u"bio_title"_s).toString(), u"t"_s);

    runTask(BioLinkService::generateMediaKit(u"w1"_s));
    // This POST carries the workspace in the query and has no body at all.
    EXPECT_EQ(server.requests().last().rawQuery, u"workspace_id=w1"_s);
    EXPECT_TRUE(server.requests().last().body.isEmpty());

    // 9:00 in a zone one hour east of UTC goes out as 08:00Z.
    const QDateTime nine(QDate(2026, 3, 2), QTime(9, 0), QTimeZone(3600));
    runTask(GCalendarService::scheduleEvent(u"c"_s, nine, u"t"_s, u"w1"_s));
    EXPECT_EQ(server.requests().last().jsonBody().value(u"scheduled_time"_s).toString(), u"2026-03-02T08:00:00Z"_s);
}

// A status that could not be read fails with its reason; only a 404 reads as not configured.
TEST_F(ConnectorClientsScripted, AStatusReadThatFailsIsNotTakenForAConnectorThatIsOff)
{
    using StatusRead = QCoro::Task<QJsonObject> (*)(QString);
    // One status read with its path and fallback text. The plain function pointer makes the
    // services share one exact signature, with the workspace id taken by value.
    struct Service {
        const char *name;
        QString path;
        StatusRead read;
        std::string fixedText;
    };
    const QList<Service> services = {
        {"Notion", u"/notion/status"_s, NotionService::getStatus, "Failed to read the Notion status"},
        {"Sheets", u"/gsheets/status"_s, GSheetsService::getStatus, "Failed to read the Google Sheets status"},
        {"Calendar", u"/gcalendar/status"_s, GCalendarService::getStatus, "Failed to read the Google Calendar status"},
        {"Calendly", u"/calendly/status"_s, CalendlyService::getStatus, "Failed to read the Calendly status"},
        {"Apify", u"/apify/status"_s, ApifyService::getStatus, "Failed to read the Apify status"},
        {"Semrush", u"/semrush/status"_s, SemrushService::getStatus, "Failed to read the Semrush status"},
    };
    // Four answers are tried in turn: a 500 without a detail gives the fixed text, a 403 gives its
    // detail, a 404 gives a result of not configured, and a 200 is passed through.
    for (const Service &s : services) {
        // Names the connector in any failure of this round, since the checks below do not print
        // it.
        SCOPED_TRACE(s.name);
        server.answer("GET", s.path, ScriptedAnswer::text(500, "Internal Server Error"));
        EXPECT_EQ(errorOf(s.read(u"w1"_s)), s.fixedText);
        server.answer("GET", s.path, ScriptedAnswer::json(403, R"({"detail":"No access to this workspace"})"));
        EXPECT_EQ(errorOf(s.read(u"w1"_s)), "No access to this workspace");
        server.answer("GET", s.path, ScriptedAnswer::json(404, R"({"detail":"Not Found"})"));
        // The whole object is compared, so the 404's detail must not appear in the result.
        EXPECT_EQ(runTask(s.read(u"w1"_s)), (QJsonObject{{u"configured"_s, false}}));
        server.answer("GET", s.path, ScriptedAnswer::json(200, R"({"configured":true})"));
        EXPECT_EQ(runTask(s.read(u"w1"_s)), (QJsonObject{{u"configured"_s, true}}));
    }
}

// A list that could not be read fails with its reason instead of reading as an empty one.
TEST_F(ConnectorClientsScripted, AListReadThatFailsIsNotTakenForAnEmptyList)
{
    using ListRead = QCoro::Task<QList<QJsonObject>> (*)(QString);
    // Same layout as the status table, for reads that return a list of objects.
    struct Service {
        const char *name;
        QString path;
        ListRead read;
        std::string fixedText;
    };
    // For these lists an empty result would look like an account with nothing in it, so a failed
    // read has to raise.
    const QList<Service> services = {
        {"Notion databases", u"/notion/databases"_s, NotionService::getDatabases, "Failed to read the Notion databases"},
        {"Calendly event types", u"/calendly/event-types"_s, CalendlyService::getEventTypes,
         "Failed to read the Calendly event types"},
    };
    for (const Service &s : services) {
        SCOPED_TRACE(s.name);
        server.answer("GET", s.path, ScriptedAnswer::text(500, "Internal Server Error"));
        EXPECT_EQ(errorOf(s.read(u"w1"_s)), s.fixedText);
        server.answer("GET", s.path, ScriptedAnswer::json(400, R"({"detail":"Not connected for this workspace."})"));
        // The detail wins over the fixed text, so the user learns that the connector is not
        // connected.
        EXPECT_EQ(errorOf(s.read(u"w1"_s)), "Not connected for this workspace.");
    }
}

TEST_F(ConnectorClientsScripted, AnswersOfTheWrongShapeFail)
{
    server.answer("GET", u"/gsheets/oauth/start"_s, ScriptedAnswer::json(200, R"({"other":1})"));
    // A missing auth_url does not raise: the caller gets an empty address and has to check for it.
    EXPECT_EQ(runTask(GSheetsService::getOAuthUrl(u"w1"_s)), QString());
    server.answer("GET", u"/notion/oauth/start"_s, ScriptedAnswer::json(200, R"({"auth_url":5})"));
    // A value of the wrong type does raise. The tests here ask only for some message and leave its
    // wording open.
    EXPECT_FALSE(errorOf(NotionService::getOAuthUrl(u"w1"_s)).empty());
    // The list arrives as an object instead of an array, which must not be read as an empty list.
    server.answer("GET", u"/notion/databases"_s, ScriptedAnswer::json(200, R"({"databases":{"id":"x"}})"));
    EXPECT_FALSE(errorOf(NotionService::getDatabases(u"w1"_s)).empty());
}

TEST_F(ConnectorClientsScripted, OneBadRecordFailsTheWholeList)
{
    // The keywords field holds the complete response body, and fails says whether reading it must
    // raise.
    struct Case {
        const char *name;
        QByteArray keywords;
        bool fails;
    };
    // In the first row record "a" is valid and "b" has a volume of 10.5: the call raises and "a"
    // is not returned on its own. The last row is the counterpart, where the volume 10 and the
    // price 2 are both accepted.
    const QList<Case> cases = {
        {"fractional volume", R"({"keywords":[{"keyword":"a"},{"keyword":"b","search_volume":10.5}]})", true},
        {"fractional difficulty", R"({"keywords":[{"keyword_difficulty":2.5}]})", true},
        {"question not text", R"({"keywords":[{"related_questions":[1]}]})", true},
        {"whole numbers", R"({"keywords":[{"search_volume":10,"cpc":2}]})", false},
    };
    for (const auto &c : cases) {
        server.answer("GET", u"/semrush/keywords"_s, ScriptedAnswer::json(200, c.keywords));
        // errorOf() gives an empty text when nothing was raised, so a non-empty one has to match
        // the expected failure.
        EXPECT_EQ(!errorOf(SemrushService::getKeywords(u"q"_s, u"w1"_s)).empty(), c.fails) << c.name;
    }
    // The feeds follow the same rule: the first item is valid, the second has text where a count
    // belongs, and the whole call fails.
    server.answer("POST", u"/apify/search-top-feeds"_s,
                  ScriptedAnswer::json(200, R"({"items":[{"likes_count":3},{"views_count":"many"}]})"));
    EXPECT_FALSE(errorOf(ApifyService::searchTopFeeds(u"x"_s, u"q"_s, u"w1"_s)).empty());
}

// A plain TEST, because fromJson() and toJson() work on values alone and need neither server nor
// identity.
TEST(ConnectorRecords, ReadersTakeDefaultsAndCheckTypes)
{
    // A whole number is accepted for the price and read as 2.0. The intent is missing from the
    // input and takes its default.
    const auto keyword = SemrushKeyword::fromJson(QJsonObject{{u"cpc"_s, 2}, {u"search_volume"_s, 40}});
    EXPECT_EQ(keyword.cpc, 2.0);
    EXPECT_EQ(keyword.searchVolume, 40);
    EXPECT_EQ(keyword.intent, u"Informational"_s);

    // Feed counts are cut to whole numbers, so 3.9 likes become 3, while a fractional keyword
    // volume is refused. A numeric id does not raise either.
    const auto feed = ApifyFeedItem::fromJson(QJsonObject{{u"likes_count"_s, 3.9}, {u"id"_s, 7}});
    EXPECT_EQ(feed.likes, 3);
    EXPECT_EQ(feed.platform, u"social"_s);
    EXPECT_EQ(feed.author, u"Creator"_s);
    EXPECT_EQ(feed.link, u"#"_s);
    // Text is not converted to a number, even when it holds digits only.
    EXPECT_THROW(ApifyFeedItem::fromJson(QJsonObject{{u"views_count"_s, u"10"_s}}), AppError);
    // Unlike the id, a media address that is not text is refused.
    EXPECT_THROW(ApifyFeedItem::fromJson(QJsonObject{{u"media_url"_s, 1}}), AppError);

    // The text "true" is not the boolean true: it reads as not featured, and without an error.
    // Only a real boolean, as in the check further down, turns it on.
    const auto bio = BioLinkItemModel::fromJson(QJsonObject{{u"is_featured"_s, u"true"_s}, {u"title"_s, u"Shop"_s}});
    EXPECT_FALSE(bio.featured);
    EXPECT_EQ(bio.icon, u"link"_s);
    EXPECT_TRUE(BioLinkItemModel::fromJson(QJsonObject{{u"is_featured"_s, true}}).featured);
    // Clicks must be whole, so 1.5 raises here instead of being cut as the feed's likes are.
    EXPECT_THROW(BioLinkItemModel::fromJson(QJsonObject{{u"clicks_count"_s, 1.5}}), AppError);
    const BioLinkItemModel item{.id = u"1"_s, .title = u"T"_s, .url = u"https://x.y"_s, .icon = u"star"_s,
                                .featured = true, .clicks = 3};
    // The round trip is compared in JSON form. It would not notice a field that both directions
    // leave out, which is why the size is checked too: six keys for the six fields set above.
    EXPECT_EQ(BioLinkItemModel::fromJson(item.toJson()).toJson(), item.toJson());
    EXPECT_EQ(item.toJson().size(), 6);
}
