/*
 * Drives the Drive, Slack, webhook, design-tool and brand-deal calls of SupabaseService and
 * BrandDealsService end to end against the backend that LiveBackend supplies. The fixture creates
 * a workspace before each test, and its id then goes into the calls. runTask yields a call's
 * result, while errorOf yields the message of a call that is meant to fail. Links the backend
 * hands out, for consent or download, are opened by a plain request outside the clients, as a
 * browser would do. Steps inside a test build on one another, so counts and flags checked late
 * depend on the calls before them.
 */
#include "Services/Api/api_service.h"
#include "Services/Api/brand_deals_service.h"
#include "Services/Api/supabase_service.h"
#include "app/api/api_fixtures.h"
#include "support/task_runner.h"

#include <QFile>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace testing_support;
using api_tests::LiveBackend;

namespace {

// What a plain HTTP request gave back. A status of 0 means no HTTP status was received: the
// reply's attribute is then an invalid QVariant, which toInt() turns into 0.
struct Fetched {
    int status = 0;
    QByteArray body{};
};

// Requests an address without going through the clients, so no sign-in token is attached and the
// result shows what the link alone grants. An empty form makes it a GET, anything else a POST.
// Error statuses are returned like any other, which lets callers check for a 404.
Fetched fetch(const QString &url, const QByteArray &form = {})
{
    // Replies are children of their manager and are deleted with it when this function ends, so
    // status and body have to be copied out before the return.
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    QNetworkReply *reply = nullptr;
    if (form.isEmpty()) {
        reply = network.get(request);
    } else {
        // The body is a bare byte array, so the header has to say that it holds form fields.
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/x-www-form-urlencoded"_s);
        reply = network.post(request, form);
    }
    // EXPECT and not ASSERT, because gtest's fatal checks need a function that returns void. If
    // the wait runs out, the code carries on with the reply as it stands.
    EXPECT_TRUE(waitUntil([reply] { return reply->isFinished(); }));
    Fetched fetched{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    reply->deleteLater();
    return fetched;
}

// Opens the consent page of a connect link and allows it, as the user would in the browser.
void consent(const QString &link)
{
    const auto page = fetch(link);
    // A failed ASSERT leaves this helper but not the test that called it, so the test's later
    // checks would still run and fail on the missing connection.
    ASSERT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("local Vantrel backend"));
    // The state is taken out of the link fully decoded and percent-encoded again for the form, so
    // characters such as & or + in it cannot break the body. The answer goes to the same address
    // with the query removed.
    const auto state = QUrlQuery(QUrl(link)).queryItemValue(u"state"_s, QUrl::FullyDecoded);
    const auto answer = fetch(QUrl(link).adjusted(QUrl::RemoveQuery).toString(),
                              "state=" + QUrl::toPercentEncoding(state) + "&decision=allow");
    EXPECT_EQ(answer.status, 200);
}

// Begins with the signature of a ZIP local file header and has no archive behind it. The Drive
// test expects this to be accepted and "not a zip" to be refused.
const QByteArray zipBytes = QByteArray("PK\x03\x04", 4) + "local zip body";
// Uploaded as both attachment and contract, then compared byte for byte with what the download
// links return.
const QByteArray pdfBytes = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n";

// A file the user picked: uploads stream it from the disk.
QString pickedFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // There is no explicit close: the QFile destructor flushes and closes on return, so the bytes
    // are on the disk before a client opens the path.
    file.write(bytes);
    return path;
}

} // namespace

// Adds a workspace of its own to each test. gtest builds a new fixture object per test, so no id
// carries over from one to the next.
class ConnectorLive : public LiveBackend {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since creating the workspace is already a call to the
        // backend.
        LiveBackend::SetUp();
        // The angle brackets in the name must survive unchanged: the Drive test expects them as
        // they are in folder_path.
        workspace = runTask(ApiService::createWorkspace(QJsonObject{{u"name"_s, u"Studio <b>"_s}}));
    }
    // Belongs to the user signed in during SetUp. After switchToNewUser it names a workspace the
    // current user cannot reach, which the refusal checks rely on.
    QString workspace;
};

TEST_F(ConnectorLive, DriveConnectsBacksUpAndDisconnects)
{
    EXPECT_FALSE(runTask(SupabaseService::getGDriveStatus(workspace)).value(u"is_connected"_s).toBool());
    EXPECT_EQ(errorOf(SupabaseService::backupWorkspaceToGDrive(workspace)),
              "Google Drive is not connected for this workspace.");

    // Starting the auth only yields a link. The connection exists once the consent page has been
    // answered, so the status is read again afterwards.
    consent(runTask(SupabaseService::startGDriveAuth(workspace)));
    auto status = runTask(SupabaseService::getGDriveStatus(workspace));
    EXPECT_TRUE(status.value(u"is_connected"_s).toBool());
    EXPECT_EQ(status.value(u"folder_path"_s).toString(), u"Vantrel AI/Studio <b>"_s);

    // Puts a post into the new workspace before the backup, which is then expected to report 1.
    runTask(ApiService::createSocialPost(QJsonObject{{u"workspace_id"_s, workspace}, {u"content"_s, u"Hi"_s},
                                                     {u"platform"_s, u"linkedin"_s}}));
    EXPECT_EQ(runTask(SupabaseService::backupWorkspaceToGDrive(workspace)), 1);
    const auto uploaded = runTask(SupabaseService::uploadWorkspaceBackupZipToGDrive(zipBytes, u"backup.zip"_s, workspace));
    EXPECT_TRUE(uploaded.value(u"success"_s).toBool());
    EXPECT_EQ(uploaded.value(u"file_name"_s).toString(), u"backup.zip"_s);
    // The reason for the refusal is appended to a fixed prefix, so the user sees both what failed
    // and why.
    EXPECT_EQ(errorOf(SupabaseService::uploadWorkspaceBackupZipToGDrive("not a zip", u"backup.zip"_s, workspace)),
              "Could not sync backup to Google Drive: The backup must be a ZIP file.");

    status = runTask(SupabaseService::getGDriveStatus(workspace));
    // Failed attempts are not counted. Two ZIP uploads were tried and one was refused, giving
    // uploads 1; the backup tried before connecting failed too, giving server_backups 1.
    EXPECT_EQ(status.value(u"counts"_s).toObject(), (QJsonObject{{u"uploads"_s, 1}, {u"server_backups"_s, 1}}));
    EXPECT_FALSE(status.value(u"last_sync_at"_s).toString().isEmpty());

    runTask(SupabaseService::disconnectGDrive(workspace));
    EXPECT_FALSE(runTask(SupabaseService::getGDriveStatus(workspace)).value(u"is_connected"_s).toBool());

    // The id is unchanged, so the refusal depends on who asks. The text is that of a missing
    // workspace and does not reveal that it exists.
    switchToNewUser();
    EXPECT_EQ(errorOf(SupabaseService::getGDriveStatus(workspace)), "Workspace not found.");
}

TEST_F(ConnectorLive, SlackKeepsItsWebhookServerSideAndRecordsTests)
{
    // A refused address must leave nothing behind: the test message sent next still finds Slack
    // unconnected.
    EXPECT_EQ(errorOf(SupabaseService::connectSlack({u"post.published"_s}, u"http://hooks.example/x"_s, workspace)),
              "The Slack webhook URL must be an https:// address.");
    EXPECT_EQ(errorOf(SupabaseService::testSlack(workspace)), "Slack is not connected for this workspace.");
    runTask(SupabaseService::connectSlack({u"post.published"_s, u"post.failed"_s},
                                          u"https://hooks.slack.example/services/T1/B2/secret"_s, workspace));
    auto status = runTask(SupabaseService::getSlackStatus(workspace));
    EXPECT_TRUE(status.value(u"is_connected"_s).toBool());
    // The path of the webhook address is its secret part, so the status gives back the scheme and
    // host and masks the rest.
    EXPECT_EQ(status.value(u"webhook_url"_s).toString(), u"https://hooks.slack.example/••••"_s);
    EXPECT_EQ(status.value(u"event_types"_s).toArray().size(), 2);
    // Connecting does not count as a use. The time stays null until testSlack has sent its
    // message.
    EXPECT_TRUE(status.value(u"last_used_at"_s).isNull());
    runTask(SupabaseService::testSlack(workspace));
    EXPECT_FALSE(runTask(SupabaseService::getSlackStatus(workspace)).value(u"last_used_at"_s).toString().isEmpty());
    runTask(SupabaseService::disconnectSlack(workspace));
    EXPECT_FALSE(runTask(SupabaseService::getSlackStatus(workspace)).value(u"is_connected"_s).toBool());
}

TEST_F(ConnectorLive, ZapTriggersRegisterTestAndGo)
{
    const auto types = runTask(SupabaseService::getWebhookEventTypes());
    // Fatal on purpose, as the registration below needs this event type.
    ASSERT_TRUE(types.contains(u"post.published"_s));
    EXPECT_EQ(errorOf(SupabaseService::registerWebhook(u"nope"_s, u"https://hooks.zapier.example/1"_s, workspace)),
              "Unknown event type.");
    const auto saved =
        runTask(SupabaseService::registerWebhook(u"post.published"_s, u"https://hooks.zapier.example/a/secret"_s, workspace));
    const auto id = saved.value(u"id"_s).toString();
    // Even the answer to the registration itself holds the masked address, just as the Slack
    // status does.
    EXPECT_EQ(saved.value(u"hook_url"_s).toString(), u"https://hooks.zapier.example/••••"_s);
    auto hooks = runTask(SupabaseService::listWebhooks(workspace));
    ASSERT_EQ(hooks.size(), 1);
    EXPECT_TRUE(hooks.first().value(u"last_triggered_at"_s).isNull());
    runTask(SupabaseService::testWebhook(id));
    EXPECT_FALSE(runTask(SupabaseService::listWebhooks(workspace)).first().value(u"last_triggered_at"_s).isNull());

    switchToNewUser();
    // The call passes just the hook's id, so the refusal shows that access is checked through the
    // workspace the hook belongs to.
    EXPECT_EQ(errorOf(SupabaseService::deleteWebhook(id)), "Workspace not found.");
    EXPECT_TRUE(runTask(SupabaseService::listWebhooks(workspace)).isEmpty());  // refused, degrades
    identity->signInAs(user.uid, user.idToken);
    runTask(SupabaseService::deleteWebhook(id));
    EXPECT_TRUE(runTask(SupabaseService::listWebhooks(workspace)).isEmpty());
    // An empty list could also come from a failed call, as seen above for the second user. This
    // error is what proves that the hook is gone.
    EXPECT_EQ(errorOf(SupabaseService::testWebhook(id)), "Zap trigger not found.");
}

TEST_F(ConnectorLive, DesignToolsConnectBrowseAndImport)
{
    auto status = runTask(SupabaseService::getDesignStatus(workspace));
    // The two flags are independent: a provider can be configured on the backend while this
    // workspace has no connection to it.
    for (const auto &provider : {u"canva"_s, u"figma"_s, u"adobe_express"_s}) {
        EXPECT_TRUE(status.value(provider).toObject().value(u"configured"_s).toBool());
        EXPECT_FALSE(status.value(provider).toObject().value(u"is_connected"_s).toBool());
    }
    EXPECT_EQ(errorOf(SupabaseService::connectFigmaToken(u"bad token"_s, workspace)),
              "That does not look like a Figma personal access token.");
    // The result is an optional that this backend fills. The scripted tests cover an answer that
    // leaves it empty.
    EXPECT_TRUE(runTask(SupabaseService::connectFigmaToken(u"figd_0123456789abcdefghij"_s, workspace)).has_value());
    const auto frames = runTask(SupabaseService::listFigmaFrames(workspace, u"FILEKEY"_s));
    // Fatal, because first() must not be called on an empty list.
    ASSERT_EQ(frames.size(), 2);
    const auto frame = runTask(SupabaseService::importFigmaFrame(u"FILEKEY"_s, frames.first().value(u"id"_s).toString(),
                                                                  u"Hero"_s, workspace));
    EXPECT_EQ(frame.value(u"title"_s).toString(), u"Hero"_s);
    EXPECT_EQ(frame.value(u"provider"_s).toString(), u"figma"_s);

    // Connections are held per provider: Figma is connected by now, and Canva still refuses.
    EXPECT_EQ(errorOf(SupabaseService::listCanvaDesigns(workspace)), "Canva is not connected for this workspace.");
    // Canva is connected through a consent page, where Figma above took a pasted token.
    consent(runTask(SupabaseService::startDesignAuth(u"canva"_s, workspace)));
    const auto designs = runTask(SupabaseService::listCanvaDesigns(workspace));
    ASSERT_FALSE(designs.isEmpty());
    runTask(SupabaseService::importCanvaDesign(designs.first().value(u"id"_s).toString(), std::nullopt, workspace));
    // Importing by link needs no connection; adobe_express was not connected in this test.
    const auto linked = runTask(SupabaseService::importDesignUrl(u"adobe_express"_s, u"Flyer"_s,
                                                                 u"https://express.example/d/1"_s, workspace));
    EXPECT_EQ(linked.value(u"source_url"_s).toString(), u"https://express.example/d/1"_s);
    EXPECT_EQ(errorOf(SupabaseService::importDesignUrl(u"canva"_s, std::nullopt, u"javascript:alert(1)"_s, workspace)),
              "The design link must be an https:// address.");

    // One Figma frame, one Canva design and one linked flyer make 3. The refused javascript: link
    // added nothing.
    EXPECT_EQ(runTask(SupabaseService::listDesignAssets(workspace)).size(), 3);
    runTask(SupabaseService::deleteDesignAsset(linked.value(u"id"_s).toString()));
    EXPECT_EQ(runTask(SupabaseService::listDesignAssets(workspace)).size(), 2);

    status = runTask(SupabaseService::getDesignStatus(workspace));
    EXPECT_TRUE(status.value(u"canva"_s).toObject().value(u"is_connected"_s).toBool());
    runTask(SupabaseService::disconnectDesign(u"figma"_s, workspace));
    status = runTask(SupabaseService::getDesignStatus(workspace));
    EXPECT_FALSE(status.value(u"figma"_s).toObject().value(u"is_connected"_s).toBool());
    EXPECT_EQ(errorOf(SupabaseService::startDesignAuth(u"sketch"_s, workspace)), "Unknown design tool.");
}

TEST_F(ConnectorLive, ForwardsReachApiService)
{
    // The workspace was created through ApiService in SetUp, so finding it here shows that both
    // services read the same data.
    EXPECT_EQ(runTask(SupabaseService::getWorkspaces()).size(), 1);
    EXPECT_TRUE(runTask(SupabaseService::getSocialPosts(workspace)).isEmpty());
    EXPECT_TRUE(runTask(SupabaseService::getProjects(workspace)).isEmpty());
}

TEST_F(ConnectorLive, DealsRoundTripWithFiltersAndDashboard)
{
    // The second deal starts 7 days from the current date, so it counts as upcoming whenever the
    // test runs.
    const auto today = QDate::currentDate();
    const QJsonObject first{{u"brand_name"_s, u"Acme"_s}, {u"campaign_name"_s, u"Spring"_s}, {u"deal_value"_s, 1000},
                            {u"status"_s, u"paid"_s}, {u"payment_status"_s, u"paid"_s}};
    // Leaves out payment_status. The filter on "unpaid" below finds this deal, so that is the
    // value it gets by default.
    const QJsonObject second{{u"brand_name"_s, u"Bolt Drinks"_s}, {u"campaign_name"_s, u"Summer"_s},
                             {u"deal_value"_s, 500}, {u"status"_s, u"confirmed"_s},
                             {u"start_date"_s, today.addDays(7).toString(Qt::ISODate)}};
    const QJsonObject third{{u"brand_name"_s, u"acme labs"_s}, {u"campaign_name"_s, u"Launch"_s}, {u"deal_value"_s, 250},
                            {u"status"_s, u"completed"_s}, {u"payment_status"_s, u"invoiced"_s}};
    const auto created = runTask(BrandDealsService::createDeal(first, workspace));
    runTask(BrandDealsService::createDeal(second, workspace));
    runTask(BrandDealsService::createDeal(third, workspace));
    EXPECT_EQ(created.value(u"workspace_id"_s).toString(), workspace);
    EXPECT_EQ(errorOf(BrandDealsService::createDeal(QJsonObject{{u"brand_name"_s, u"X"_s}}, workspace)),
              "campaign_name is required.");

    // Keeps the order of the answer, so comparing the lists checks the sorting as well as the
    // filtering.
    const auto names = [](const QJsonObject &answer) {
        QStringList list;
        for (const QJsonValue &deal : answer.value(u"deals"_s).toArray())
            list << deal.toObject().value(u"brand_name"_s).toString();
        return list;
    };
    EXPECT_EQ(names(runTask(BrandDealsService::listDeals(workspace))).size(), 3);
    BrandDealListFilter filter;
    // The name filter ignores case and matches parts of a name, so it finds "acme labs" and
    // "Acme". Rising deal value puts 250 before 1000.
    filter.brandName = u"ACME"_s;
    filter.sortBy = u"deal_value"_s;
    filter.sortDir = u"asc"_s;
    EXPECT_EQ(names(runTask(BrandDealsService::listDeals(workspace, filter))), (QStringList{u"acme labs"_s, u"Acme"_s}));
    // Clears the brand name and sorting, which would otherwise combine with the next filter.
    filter = {};
    filter.statuses = {u"confirmed"_s};
    EXPECT_EQ(names(runTask(BrandDealsService::listDeals(workspace, filter))), QStringList{u"Bolt Drinks"_s});
    filter = {};
    filter.paymentStatuses = {u"unpaid"_s};
    EXPECT_EQ(names(runTask(BrandDealsService::listDeals(workspace, filter))), QStringList{u"Bolt Drinks"_s});

    const auto board = runTask(BrandDealsService::dashboard(workspace));
    // The confirmed deal is the active one. The paid and the completed deal both count as
    // completed, and the unpaid and the invoiced one are pending payments.
    EXPECT_EQ(board.value(u"active_deals"_s).toObject().value(u"count"_s).toInt(), 1);
    EXPECT_EQ(board.value(u"completed_deals"_s).toObject().value(u"count"_s).toInt(), 2);
    EXPECT_EQ(board.value(u"upcoming_campaigns"_s).toObject().value(u"count"_s).toInt(), 1);
    EXPECT_EQ(board.value(u"pending_payments"_s).toObject().value(u"count"_s).toInt(), 2);
    EXPECT_EQ(board.value(u"pending_payments"_s).toObject().value(u"deals"_s).toArray().size(), 2);
    const auto earned = board.value(u"total_earnings"_s).toObject().value(u"by_currency"_s).toArray();
    // No deal names a currency, so the single entry shows the default, USD. Its total is the paid
    // deal's 1000; the open 500 and 250 are left out.
    ASSERT_EQ(earned.size(), 1);
    EXPECT_EQ(earned.first().toObject().value(u"currency"_s).toString(), u"USD"_s);
    EXPECT_DOUBLE_EQ(earned.first().toObject().value(u"total"_s).toDouble(), 1000);
    const auto due = board.value(u"pending_payments"_s).toObject().value(u"deals"_s).toArray();
    QList<double> outstanding;
    for (const QJsonValue &summary : due)
        outstanding << summary.toObject().value(u"outstanding"_s).toDouble();
    // Sorted so that the check does not depend on the order in which the backend lists pending
    // deals.
    std::sort(outstanding.begin(), outstanding.end());
    EXPECT_EQ(outstanding, (QList<double>{250, 500}));

    const auto id = created.value(u"id"_s).toString();
    // An update changes just the fields it is given: brand_name is not sent and keeps its value.
    const auto updated = runTask(BrandDealsService::updateDeal(id, QJsonObject{{u"notes"_s, u"Renewal"_s}}, workspace));
    EXPECT_EQ(updated.value(u"notes"_s).toString(), u"Renewal"_s);
    EXPECT_EQ(updated.value(u"brand_name"_s).toString(), u"Acme"_s);
    EXPECT_EQ(runTask(BrandDealsService::getDeal(id, workspace)).value(u"notes"_s).toString(), u"Renewal"_s);
    runTask(BrandDealsService::deleteDeal(id, workspace));
    EXPECT_EQ(errorOf(BrandDealsService::getDeal(id, workspace)), "Brand deal not found.");
}

TEST_F(ConnectorLive, DealFilesAreCheckedStoredAndServedThroughScopedLinks)
{
    const QJsonObject fields{{u"brand_name"_s, u"Acme"_s}, {u"campaign_name"_s, u"Spring"_s}};
    const auto deal = runTask(BrandDealsService::createDeal(fields, workspace)).value(u"id"_s).toString();

    // Has to outlive the uploads, because its destructor deletes the picked files.
    const QTemporaryDir dir;
    const auto attachment =
        runTask(BrandDealsService::addAttachment(pickedFile(dir, u"brief.pdf"_s, pdfBytes), deal, u"brief.pdf"_s, workspace));
    const auto attachmentId = attachment.value(u"id"_s).toString();
    const auto stored = runTask(BrandDealsService::getDeal(deal, workspace));
    ASSERT_EQ(stored.value(u"attachments"_s).toArray().size(), 1);
    EXPECT_EQ(stored.value(u"attachments"_s).toArray().first().toObject().value(u"filename"_s).toString(), u"brief.pdf"_s);
    const auto link = runTask(BrandDealsService::getAttachmentDownloadUrl(attachmentId, deal, workspace));
    const auto downloaded = fetch(link);
    EXPECT_EQ(downloaded.status, 200);
    EXPECT_EQ(downloaded.body, pdfBytes);
    // A single added character makes the link unknown, and the answer is 404 rather than the file.
    EXPECT_EQ(fetch(link + u"x"_s).status, 404);

    // The length is given because the bytes include a zero, at which a plain conversion would
    // stop: 4 leading bytes, a space and 7 letters make 12.
    const auto program = pickedFile(dir, u"setup.exe"_s, QByteArray("MZ\x90\x00 program", 12));
    EXPECT_EQ(errorOf(BrandDealsService::addAttachment(program, deal, u"setup.exe"_s, workspace)),
              "This file type is not accepted. Use PDF, Word, Excel, an image or plain text.");

    const auto contract = pickedFile(dir, u"contract.pdf"_s, pdfBytes);
    const auto withContract = runTask(BrandDealsService::uploadContract(contract, deal, u"contract.pdf"_s, workspace));
    // The contract sits in fields of the deal itself, while attachments form a list.
    EXPECT_EQ(withContract.value(u"contract_filename"_s).toString(), u"contract.pdf"_s);
    EXPECT_FALSE(withContract.value(u"contract_storage_path"_s).toString().isEmpty());
    EXPECT_EQ(fetch(runTask(BrandDealsService::getContractDownloadUrl(deal, workspace))).body, pdfBytes);

    // Another user's workspace does not reach this deal or its files.
    const auto owner = user;
    switchToNewUser();
    const auto otherWorkspace = runTask(ApiService::createWorkspace(QJsonObject{{u"name"_s, u"Other"_s}}));
    // Two different barriers. With the user's own workspace the workspace check passes and the
    // deal is not found in it; with the first user's workspace the call already stops at the
    // workspace.
    EXPECT_EQ(errorOf(BrandDealsService::getContractDownloadUrl(deal, otherWorkspace)), "Brand deal not found.");
    EXPECT_EQ(errorOf(BrandDealsService::getAttachmentDownloadUrl(attachmentId, deal, workspace)), "Workspace not found.");
    // The deletions below need the owner again.
    identity->signInAs(owner.uid, owner.idToken);

    runTask(BrandDealsService::deleteContract(deal, workspace));
    EXPECT_TRUE(runTask(BrandDealsService::getDeal(deal, workspace)).value(u"contract_filename"_s).isNull());
    runTask(BrandDealsService::deleteAttachment(attachmentId, deal, workspace));
    // This link was handed out before the deletion and worked then, so removing the attachment
    // also ends links already issued.
    EXPECT_EQ(fetch(link).status, 404);
    EXPECT_TRUE(runTask(BrandDealsService::getDeal(deal, workspace)).value(u"attachments"_s).toArray().isEmpty());
}
