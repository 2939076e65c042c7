/*
 * Checks how the connector and brand-deal clients build their requests and read the answers,
 * including malformed ones a real backend would rarely give. A test scripts an answer for a method
 * and path, runs the call, and then looks at the result or error text and at the request the
 * server recorded. A scripted answer serves repeated requests, and a later one for the same route
 * takes its place, so it must be set before the call it is meant for. The last two tests need no
 * server and check label lookup and masking directly.
 */
#include "Services/Api/brand_deals_service.h"
#include "Services/Api/supabase_service.h"
#include "Services/State/studio_privacy_service.h"
#include "app/services/services_fixture.h"
#include "support/task_runner.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

using Items = QList<std::pair<QString, QString>>;

} // namespace

using ConnectorScripted = BackendFixture;

TEST_F(ConnectorScripted, FailedDriveUploadIsReportedAndTriggersNoServerBackup)
{
    server.answer("POST", u"/integrations/gdrive/ws-1/upload-backup"_s,
                  ScriptedAnswer::json(500, R"({"detail":"Drive quota exceeded"})"));
    // Scripted to succeed although it must not be called. If the client fell back to a server
    // backup after the failed upload, the request count below would be 2 instead of 1.
    server.answer("POST", u"/integrations/gdrive/ws-1/backup-now"_s, ScriptedAnswer::json(200, R"({"queued":3})"));
    EXPECT_EQ(errorOf(SupabaseService::uploadWorkspaceBackupZipToGDrive("PK\x03\x04zip", u"b.zip"_s, u"ws-1"_s)),
              "Could not sync backup to Google Drive: Drive quota exceeded");
    ASSERT_EQ(server.requestCount(), 1);
    const auto &upload = server.requests().first();
    EXPECT_EQ(upload.header("authorization"), "Bearer token-1");
    // The check stops at the media type, since the boundary that follows it is not fixed.
    EXPECT_TRUE(upload.header("content-type").startsWith("multipart/form-data"));
    EXPECT_TRUE(upload.body.contains("name=\"file\"; filename=\"b.zip\""));

    // An HTML error page holds no detail to show, so a fixed text follows the prefix and the
    // markup does not reach the user.
    server.answer("POST", u"/integrations/gdrive/ws-1/upload-backup"_s, ScriptedAnswer::text(502, "<html>bad</html>"));
    EXPECT_EQ(errorOf(SupabaseService::uploadWorkspaceBackupZipToGDrive("PK", u"b.zip"_s, u"ws-1"_s)),
              "Could not sync backup to Google Drive: the upload was refused.");
}

TEST_F(ConnectorScripted, DriveUploadAnswersAreReadTolerantly)
{
    // A 200 whose body is not JSON still counts as success, and the client supplies the success
    // object itself.
    server.answer("POST", u"/integrations/gdrive/ws-1/upload-backup"_s, ScriptedAnswer::text(200, "done"));
    // "PK" alone is no ZIP archive, yet it is sent: the client leaves that check to the backend.
    const auto plain = runTask(SupabaseService::uploadWorkspaceBackupZipToGDrive("PK", u"b.zip"_s, u"ws-1"_s));
    EXPECT_EQ(plain, (QJsonObject{{u"success"_s, true}}));
    server.answer("POST", u"/integrations/gdrive/ws-1/upload-backup"_s,
                  ScriptedAnswer::json(200, R"({"success":true,"file_name":"b.zip"})"));
    // When the body is an object, its own fields are passed on, such as the file name here.
    const auto object = runTask(SupabaseService::uploadWorkspaceBackupZipToGDrive("PK", u"b.zip"_s, u"ws-1"_s));
    EXPECT_EQ(object.value(u"file_name"_s).toString(), u"b.zip"_s);
    EXPECT_EQ(server.requestCount(), 2);
}

TEST_F(ConnectorScripted, BackupNowCountComesFromTheFirstPresentKey)
{
    // Null counts as absent, so the first row passes over queued and reads the text "7" from
    // backed_up. queued goes before count, giving 4 and not 9. Text that is no number gives 0, 5.9
    // is cut to 5, and an array or an empty object gives 0.
    const struct {
        const char *body;
        qint64 count;
    } cases[] = {
        {R"({"queued":null,"backed_up":"7"})", 7},
        {R"({"count":"many"})", 0},
        {R"([1,2,3])", 0},
        {R"({"queued":4,"count":9})", 4},
        {R"({"backed_up":5.9})", 5},
        {R"({})", 0},
    };
    for (const auto &c : cases) {
        server.answer("POST", u"/integrations/gdrive/ws-1/backup-now"_s, ScriptedAnswer::json(200, c.body));
        // The body is added to the failure message because it is what tells the rows apart.
        EXPECT_EQ(runTask(SupabaseService::backupWorkspaceToGDrive(u"ws-1"_s)), c.count) << c.body;
    }
    EXPECT_TRUE(server.requests().last().body.isEmpty());
}

TEST_F(ConnectorScripted, DriveAuthUrlTakesTheTextFormOrNothing)
{
    // A missing link gives an empty string and no error, so callers have to check for it before
    // opening anything.
    server.answer("GET", u"/integrations/gdrive/auth-url/ws-1"_s, ScriptedAnswer::json(200, "{}"));
    EXPECT_EQ(runTask(SupabaseService::startGDriveAuth(u"ws-1"_s)), QString());
    // A value that is not text is converted, so the number 12 arrives as "12".
    server.answer("GET", u"/integrations/gdrive/auth-url/ws-1"_s, ScriptedAnswer::json(200, R"({"auth_url":12})"));
    EXPECT_EQ(runTask(SupabaseService::startGDriveAuth(u"ws-1"_s)), u"12"_s);
}

TEST_F(ConnectorScripted, FailureBodiesGiveTheDetailOrTheFixedText)
{
    // The body is not JSON and has no detail, so the call's own fixed text is shown instead of the
    // server's words.
    server.answer("GET", u"/integrations/slack/status/ws-1"_s, ScriptedAnswer::text(500, "Internal Server Error"));
    EXPECT_EQ(errorOf(SupabaseService::getSlackStatus(u"ws-1"_s)), "Could not load Slack status.");
    // A detail that is a list is written out as text, with keys and values unquoted, rather than
    // dropped for the fixed message.
    server.answer("POST", u"/integrations/slack/connect"_s,
                  ScriptedAnswer::json(422, R"({"detail":[{"loc":"webhook_url","msg":"bad"}]})"));
    EXPECT_EQ(errorOf(SupabaseService::connectSlack({u"post.published"_s}, u"https://hooks.example/x"_s, u"ws-1"_s)),
              "[{loc: webhook_url, msg: bad}]");
    server.answer("DELETE", u"/webhooks/h-1"_s, ScriptedAnswer::text(503, "<html>down</html>", "text/html"));
    EXPECT_EQ(errorOf(SupabaseService::deleteWebhook(u"h-1"_s)), "Could not remove the Zap trigger.");
    // A status of 200 is not enough: the design status has to be an object, and an array is
    // reported as an error.
    server.answer("GET", u"/integrations/design/status/ws-1"_s, ScriptedAnswer::json(200, "[]"));
    EXPECT_FALSE(errorOf(SupabaseService::getDesignStatus(u"ws-1"_s)).empty());
    // Unlike the Drive link, a missing design link is an error. The check asks for some message
    // without fixing its wording.
    server.answer("GET", u"/integrations/design/figma/auth-url/ws-1"_s, ScriptedAnswer::json(200, "{}"));
    EXPECT_FALSE(errorOf(SupabaseService::startDesignAuth(u"figma"_s, u"ws-1"_s)).empty());
}

TEST_F(ConnectorScripted, WebhookListsDegradeAndTakeEitherShape)
{
    // The event types may come as a bare list or under event_types. Entries that are not text are
    // converted, so 3 becomes "3".
    server.answer("GET", u"/webhooks/event-types"_s, ScriptedAnswer::json(200, R"(["post.published",3])"));
    EXPECT_EQ(runTask(SupabaseService::getWebhookEventTypes()), (QStringList{u"post.published"_s, u"3"_s}));
    server.answer("GET", u"/webhooks/event-types"_s, ScriptedAnswer::json(200, R"({"event_types":null})"));
    EXPECT_TRUE(runTask(SupabaseService::getWebhookEventTypes()).isEmpty());
    // A failed request gives an empty list and throws nothing, so callers cannot tell it from a
    // backend without event types.
    server.answer("GET", u"/webhooks/event-types"_s, ScriptedAnswer::json(404, R"({"detail":"Not Found"})"));
    EXPECT_TRUE(runTask(SupabaseService::getWebhookEventTypes()).isEmpty());

    // Entries that are not objects are dropped: of the two here, "stray" goes and one hook
    // remains.
    server.answer("GET", u"/webhooks/list/ws-1"_s, ScriptedAnswer::json(200, R"([{"id":"h-1"},"stray"])"));
    const auto hooks = runTask(SupabaseService::listWebhooks(u"ws-1"_s));
    ASSERT_EQ(hooks.size(), 1);
    EXPECT_EQ(hooks.first().value(u"id"_s).toString(), u"h-1"_s);
    // The same list wrapped in an object is read as well.
    server.answer("GET", u"/webhooks/list/ws-1"_s, ScriptedAnswer::json(200, R"({"webhooks":[{"id":"h-2"}]})"));
    EXPECT_EQ(runTask(SupabaseService::listWebhooks(u"ws-1"_s)).size(), 1);
    server.answer("GET", u"/webhooks/list/ws-1"_s, ScriptedAnswer::text(500, "oops"));
    EXPECT_TRUE(runTask(SupabaseService::listWebhooks(u"ws-1"_s)).isEmpty());
}

TEST_F(ConnectorScripted, DesignRequestsSendOnlyTheGivenKeys)
{
    // The backend wraps the new asset in an outer object, and the method returns the inner one.
    server.answer("POST", u"/integrations/design/ws-1/import-url"_s, ScriptedAnswer::json(200, R"({"asset":{"id":"a-1"}})"));
    EXPECT_EQ(runTask(SupabaseService::importDesignUrl(u"canva"_s, std::nullopt, u"https://canva.example/d"_s, u"ws-1"_s))
                  .value(u"id"_s).toString(),
              u"a-1"_s);
    // Comparing the whole body shows that a title that was not given is left out altogether, not
    // sent as null or as empty text.
    EXPECT_EQ(server.requests().last().jsonBody(),
              (QJsonObject{{u"url"_s, u"https://canva.example/d"_s}, {u"provider"_s, u"canva"_s}}));

    server.answer("GET", u"/integrations/design/figma/ws-1/items"_s, ScriptedAnswer::json(200, R"({})"));
    // An empty file key adds no query at all, not even an empty parameter.
    EXPECT_TRUE(runTask(SupabaseService::listFigmaFrames(u"ws-1"_s, QString())).isEmpty());
    EXPECT_TRUE(server.requests().last().rawQuery.isEmpty());
    server.answer("GET", u"/integrations/design/figma/ws-1/items"_s, ScriptedAnswer::json(200, R"({"items":[{"id":"1:2"}]})"));
    EXPECT_EQ(runTask(SupabaseService::listFigmaFrames(u"ws-1"_s, u"key one"_s)).size(), 1);
    // The space in the key has to survive the encoding and come back as a single value.
    EXPECT_EQ(server.requests().last().queryItems(), (Items{{u"figma_file_key"_s, u"key one"_s}}));

    server.answer("POST", u"/integrations/design/figma/ws-1/import"_s, ScriptedAnswer::json(200, R"({"asset":{"id":"a-2"}})"));
    runTask(SupabaseService::importFigmaFrame(u"K"_s, u"1:2"_s, u"Hero"_s, u"ws-1"_s));
    // The arguments are file key, node id and title in that order. Swapping the first two would
    // still compile, as both are text, and this check would catch it.
    EXPECT_EQ(server.requests().last().jsonBody(),
              (QJsonObject{{u"file_key"_s, u"K"_s}, {u"node_id"_s, u"1:2"_s}, {u"title"_s, u"Hero"_s}}));
    // An import that returns no asset is a failure even at status 200, because the caller expects
    // one to work with.
    server.answer("POST", u"/integrations/design/figma/ws-1/import"_s, ScriptedAnswer::json(200, R"({"asset":null})"));
    EXPECT_FALSE(errorOf(SupabaseService::importFigmaFrame(u"K"_s, u"1:2"_s, std::nullopt, u"ws-1"_s)).empty());

    // Success without further data gives an empty optional, not an error, so callers must not read
    // the value unchecked.
    server.answer("POST", u"/integrations/design/figma/connect-token"_s, ScriptedAnswer::json(200, R"({"success":true})"));
    EXPECT_FALSE(runTask(SupabaseService::connectFigmaToken(u"figd_token"_s, u"ws-1"_s)).has_value());
}

TEST_F(ConnectorScripted, PathValuesStayInsideTheirSegment)
{
    // The slashes in the id are encoded and it remains one path segment. Sent raw, "a/../x" would
    // collapse and the request would address the asset "x" instead.
    server.answer("DELETE", u"/integrations/design/assets/a%2F..%2Fx"_s, ScriptedAnswer::json(200, "{}"));
    runTask(SupabaseService::deleteDesignAsset(u"a/../x"_s));
    EXPECT_EQ(server.requests().last().path, u"/integrations/design/assets/a%2F..%2Fx"_s);
}

TEST_F(ConnectorScripted, PrivacyHeadersGoWithConnectorCallsButNotWithBrandDeals)
{
    // Both switches live in a shared service object and not in the call, so they have to be set
    // before the request is made.
    runTask(StudioPrivacyService::instance().setIncognitoMode(true));
    runTask(StudioPrivacyService::instance().setAiTrainingOptOut(true));
    server.answer("GET", u"/integrations/slack/status/ws-1"_s, ScriptedAnswer::json(200, R"({"is_connected":false})"));
    runTask(SupabaseService::getSlackStatus(u"ws-1"_s));
    EXPECT_EQ(server.requests().last().header("x-incognito-mode"), "true");
    EXPECT_EQ(server.requests().last().header("x-ai-data-retention"), "none");

    // The switches are still on here, so the missing headers come from the brand-deal client and
    // not from the settings.
    server.answer("GET", u"/brand-deals/dashboard"_s, ScriptedAnswer::json(200, R"({"total_earnings":0})"));
    runTask(BrandDealsService::dashboard(u"ws-1"_s));
    EXPECT_FALSE(server.requests().last().hasHeader("x-incognito-mode"));
    EXPECT_FALSE(server.requests().last().hasHeader("x-ai-data-retention"));
    EXPECT_EQ(server.requests().last().header("content-type"), "application/json");
}

TEST_F(ConnectorScripted, SignedOutConnectorCallSendsNothing)
{
    // Both clients need a signed-in user before they contact the backend: the calls fail on their
    // own and no request is recorded.
    identity->setSignedOut();
    EXPECT_EQ(errorOf(SupabaseService::getGDriveStatus(u"ws-1"_s)), "Not authenticated");
    EXPECT_EQ(errorOf(BrandDealsService::getDeal(u"d-1"_s, u"ws-1"_s)), "Not authenticated");
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(ConnectorScripted, DealListQueryCarriesDefaultsAndOnlyTheGivenFilters)
{
    server.answer("GET", u"/brand-deals"_s, ScriptedAnswer::json(200, R"({"deals":[]})"));
    runTask(BrandDealsService::listDeals(u"ws-1"_s));
    // The list is compared in order, so this fixes the position of the defaults too: workspace,
    // sort field, direction, page and limit at indexes 0 to 4.
    const Items defaults{{u"workspace_id"_s, u"ws-1"_s}, {u"sort_by"_s, u"created_at"_s}, {u"sort_dir"_s, u"desc"_s},
                         {u"page"_s, u"1"_s}, {u"limit"_s, u"50"_s}};
    EXPECT_EQ(server.requests().last().queryItems(), defaults);

    BrandDealListFilter filter;
    filter.statuses = {u"paid"_s};
    // An empty brand name counts as no filter, so just the status is appended after the five
    // defaults.
    filter.brandName = QString();
    runTask(BrandDealsService::listDeals(u"ws-1"_s, filter));
    EXPECT_EQ(server.requests().last().queryItems(), Items(defaults) << std::pair(u"status"_s, u"paid"_s));

    // The status set above stays in the filter. Five defaults plus status, payment_status and
    // brand_name make 8 items.
    filter.paymentStatuses = {u"partially_paid"_s, u"overdue"_s};
    filter.brandName = u"Acme & Co"_s;
    filter.sortDir = u"asc"_s;
    runTask(BrandDealsService::listDeals(u"ws-1"_s, filter));
    const auto items = server.requests().last().queryItems();
    ASSERT_EQ(items.size(), 8);
    // A given direction replaces the default in its place at index 2 and is not added a second
    // time.
    EXPECT_EQ(items.at(2).second, u"asc"_s);
    // Several values of one filter travel as a single item, joined by commas.
    EXPECT_EQ(items.at(6), std::pair(u"payment_status"_s, u"partially_paid,overdue"_s));
    // The & has to be escaped in the query; otherwise it would end the value after "Acme " and
    // start another parameter.
    EXPECT_EQ(items.at(7), std::pair(u"brand_name"_s, u"Acme & Co"_s));

    // The filter keeps its earlier values, so the start date becomes the ninth item, in ISO form.
    // The page replaces its default at index 3.
    filter.startFrom = QDate(2026, 3, 1);
    filter.page = 2;
    runTask(BrandDealsService::listDeals(u"ws-1"_s, filter));
    const auto paged = server.requests().last().queryItems();
    ASSERT_EQ(paged.size(), 9);
    EXPECT_EQ(paged.at(3), std::pair(u"page"_s, u"2"_s));
    EXPECT_EQ(paged.at(8), std::pair(u"start_from"_s, u"2026-03-01"_s));
}

TEST_F(ConnectorScripted, DealFilesTheBackendWouldRefuseAreNeverSent)
{
    const QTemporaryDir dir;
    // One byte over maxFileBytes, the smallest size that has to be refused.
    QFile large(dir.filePath(u"big.pdf"_s));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    // Sparse: the size is there without writing (or, in the client, reading) its bytes.
    ASSERT_TRUE(large.resize(BrandDealsService::maxFileBytes + 1));
    large.close();
    EXPECT_EQ(errorOf(BrandDealsService::addAttachment(large.fileName(), u"d-1"_s, u"big.pdf"_s, u"ws-1"_s)),
              "The file is larger than 20 MB.");
    EXPECT_EQ(errorOf(BrandDealsService::uploadContract(large.fileName(), u"d-1"_s, u"big.pdf"_s, u"ws-1"_s)),
              "The file is larger than 20 MB.");
    // A file that has vanished since it was picked gets a message of its own.
    EXPECT_EQ(errorOf(BrandDealsService::uploadContract(dir.filePath(u"gone.pdf"_s), u"d-1"_s, u"gone.pdf"_s, u"ws-1"_s)),
              "The file could not be read.");
    // None of the three calls reached the server, so size and readability are checked before
    // anything is sent.
    EXPECT_EQ(server.requestCount(), 0);

    QFile fits(dir.filePath(u"fits.pdf"_s));
    ASSERT_TRUE(fits.open(QIODevice::WriteOnly));
    fits.write("%PDF-1.4 exactly as picked");
    fits.close();
    server.answer("POST", u"/brand-deals/d-1/contract"_s, ScriptedAnswer::json(200, R"({"contract_filename":"c.pdf"})"));
    // The file is called fits.pdf on the disk, but the upload carries the name from the argument,
    // c.pdf, as checked below.
    runTask(BrandDealsService::uploadContract(fits.fileName(), u"d-1"_s, u"c.pdf"_s, u"ws-1"_s));
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_TRUE(server.requests().last().body.contains("%PDF-1.4 exactly as picked"));
    EXPECT_TRUE(server.requests().last().body.contains("filename=\"c.pdf\""));
    EXPECT_FALSE(server.requests().last().hasHeader("x-incognito-mode"));
}

TEST_F(ConnectorScripted, DealFailuresCarryTheDetailOrTheWholeBody)
{
    server.answer("GET", u"/brand-deals/d-1"_s, ScriptedAnswer::json(404, R"({"detail":"Brand deal not found."})"));
    // Caught by hand and not through errorOf, because detail() belongs to this exception type.
    try {
        runTask(BrandDealsService::getDeal(u"d-1"_s, u"ws-1"_s));
        FAIL() << "no error";
    } catch (const BrandDealsApiException &error) {
        EXPECT_EQ(error.detail(), u"Brand deal not found."_s);
    }
    // Without a detail, brand-deal calls pass on the whole body, where the connector calls above
    // use a fixed text.
    server.answer("DELETE", u"/brand-deals/d-1"_s, ScriptedAnswer::text(502, "<html>Bad gateway</html>", "text/html"));
    EXPECT_EQ(errorOf(BrandDealsService::deleteDeal(u"d-1"_s, u"ws-1"_s)), "<html>Bad gateway</html>");
    // With an empty body there is no text to compare, so just the exception type is checked.
    server.answer("DELETE", u"/brand-deals/d-1/contract"_s, ScriptedAnswer::text(500, ""));
    EXPECT_THROW(runTask(BrandDealsService::deleteContract(u"d-1"_s, u"ws-1"_s)), BrandDealsApiException);
    // The answer is a valid object but holds no link, which has to be an error rather than an
    // empty address.
    server.answer("GET", u"/brand-deals/d-1/contract/download"_s, ScriptedAnswer::json(200, R"({"filename":"c.pdf"})"));
    EXPECT_FALSE(errorOf(BrandDealsService::getContractDownloadUrl(u"d-1"_s, u"ws-1"_s)).empty());
    // A status in the 2xx range does not by itself make the dashboard call succeed: this 201 with
    // an empty object throws.
    server.answer("GET", u"/brand-deals/dashboard"_s, ScriptedAnswer::json(201, R"({})"));
    EXPECT_THROW(runTask(BrandDealsService::dashboard(u"ws-1"_s)), BrandDealsApiException);
}

TEST_F(ConnectorScripted, DealUpdateSendsTheArgumentWorkspaceAndLeavesTheCallersMap)
{
    server.answer("PATCH", u"/brand-deals/d-1"_s, ScriptedAnswer::json(200, R"({"id":"d-1"})"));
    // Carries a workspace id that differs from the argument. The argument must win in the request,
    // while this map keeps "other".
    const QJsonObject fields{{u"brand_name"_s, u"Acme"_s}, {u"workspace_id"_s, u"other"_s}};
    runTask(BrandDealsService::updateDeal(u"d-1"_s, fields, u"ws-1"_s));
    EXPECT_EQ(server.requests().last().jsonBody().value(u"workspace_id"_s).toString(), u"ws-1"_s);
    EXPECT_EQ(fields.value(u"workspace_id"_s).toString(), u"other"_s);
    // The workspace travels in the body here, so the query stays empty.
    EXPECT_EQ(server.requests().last().queryItems(), Items());
}

TEST(DealLabels, GiveTheDisplayTextOrTheValueItself)
{
    // The last two rows are not known values and come back unchanged, so a status the client does
    // not know is still shown.
    const std::pair<QString, QString> deals[] = {{u"lead"_s, u"Lead"_s}, {u"in_progress"_s, u"In Progress"_s},
                                                 {u"awaiting_approval"_s, u"Awaiting Approval"_s},
                                                 {u"Lead"_s, u"Lead"_s}, {u"archived"_s, u"archived"_s}};
    for (const auto &[value, label] : deals)
        EXPECT_EQ(DealStatus::label(value), label) << value.toStdString();
    EXPECT_EQ(PaymentStatus::label(u"partially_paid"_s), u"Partially Paid"_s);
    // The lookup is case-sensitive. If it were not, "PAID" would give the display text instead of
    // itself.
    EXPECT_EQ(PaymentStatus::label(u"PAID"_s), u"PAID"_s);
    EXPECT_EQ(DealStatus::values().size(), 8);
    EXPECT_EQ(PaymentStatus::values().first(), u"unpaid"_s);
}

TEST(ConnectorMasking, HidesEverythingAfterTheHost)
{
    // The scheme and host stay readable, so a user can recognise the service, and the rest of the
    // address is replaced.
    EXPECT_EQ(connector_masking::maskedUrl(u"https://hooks.slack.com/services/T0/B0/secret"_s),
              u"https://hooks.slack.com/••••"_s);
    // Text without a host is masked as a whole, since no part of it can be told to be harmless.
    EXPECT_EQ(connector_masking::maskedUrl(u"not a url"_s), u"••••"_s);
    // An empty value stays empty and gets no mask, which would suggest that something is stored.
    EXPECT_EQ(connector_masking::maskedUrl(QString()), QString());
    // Keeps the last four characters of a long secret, here "mnop".
    EXPECT_EQ(connector_masking::maskedSecret(u"figd_abcdefghijklmnop"_s), u"••••mnop"_s);
    // A short secret shows nothing. Its last four characters, "hort", would give away nearly the
    // whole value.
    EXPECT_EQ(connector_masking::maskedSecret(u"short"_s), u"••••"_s);
}
