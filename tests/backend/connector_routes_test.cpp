/*
 * Drives the connector, webhook, brand-deal and design routes of a backend running in the test
 * process through real HTTP requests. A shared fixture signs up an owner, a read-only member and
 * an outsider around one workspace, so most expected statuses follow from who asks: 200, 403 or
 * 404. Connecting a service takes a fixed order: ask for a link, take the state out of its query,
 * then post a decision with that state. Some tests move the server's clock to check expiry, or
 * query the database directly to see what was really stored.
 */
#include "http_client.h"

#include "clock.h"
#include "server.h"
#include "store/database.h"
#include "store/workspace_store.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <chrono>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using User = testing_support::InProcessBackend::TestUser;

namespace {

// Googletest builds a new fixture object for each test, so each test works with its own backend
// object, accounts and workspace, and connections made in one test are not set up for another.
class ConnectorRoutes : public ::testing::Test {
protected:
    // The workspace name is a script tag, so pages that print the name can be checked for
    // escaping. The stranger is given no share, which makes that account the outsider in the
    // access checks.
    void SetUp() override
    {
        owner = backend.createUser(u"owner@example.com"_s);
        reader = backend.createUser(u"reader@example.com"_s);
        stranger = backend.createUser();
        const auto created =
            call("POST", u"/workspaces/create"_s, owner, QJsonObject{{u"name"_s, u"<script>alert(1)</script>"_s}});
        // A fatal failure in SetUp keeps googletest from running the test body, so no test goes on
        // with an empty workspace id.
        ASSERT_EQ(created.status, 200) << created.body.toStdString();
        workspace = created.object().value(u"id"_s).toString();
        // The share is written through the store rather than a route, and it needs the workspace
        // id read just above. It is dated with the server's own clock, the same one that tests
        // later advance.
        backend::WorkspaceStore(backend.server().database())
            .share(workspace, reader.uid, u"read"_s, backend.server().clock().now());
    }

    // Sends a request signed in as the given user. Requests that must go out without a token use
    // http directly instead.
    Answer call(const QByteArray &verb, const QString &path, const User &who, const QJsonObject &body = {})
    {
        Headers headers{{"Authorization", "Bearer " + who.idToken.toUtf8()}};
        QByteArray data;
        // POST and PATCH go out as JSON even without fields, in which case the body is "{}". A GET
        // or DELETE without fields carries neither a body nor a content type.
        if (!body.isEmpty() || verb == "PATCH" || verb == "POST") {
            headers.append(QPair<QByteArray, QByteArray>("Content-Type", "application/json"));
            data = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        return http.send(verb, backend.baseUrl() + path, data, headers);
    }

    // Builds a multipart body with a single part named "file" by hand. The file name is inserted
    // as given, so a test can pass one with path parts in it, such as "../../evil.zip".
    Answer upload(const QString &path, const User &who, const QByteArray &bytes, const QByteArray &fileName)
    {
        const QByteArray boundary = "conna-boundary";
        // The part states no content type of its own, which leaves the server just the file name
        // and the bytes to judge by. The empty line after the part's headers and the two dashes
        // after the last boundary are required by the multipart format.
        const QByteArray body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + fileName
                                + "\"\r\n\r\n" + bytes + "\r\n--" + boundary + "--\r\n";
        return http.send("POST", backend.baseUrl() + path, body,
                         {{"Authorization", "Bearer " + who.idToken.toUtf8()},
                          {"Content-Type", "multipart/form-data; boundary=" + boundary}});
    }

    // Returns the state with its percent escapes removed, because decide() encodes it again.
    // Without full decoding, an escape such as %2B would be sent on as %252B and the state would
    // no longer match.
    QString stateOf(const QString &authUrl) const
    {
        return QUrlQuery(QUrl(authUrl)).queryItemValue(u"state"_s, QUrl::FullyDecoded);
    }
    // Posts the consent form as a browser would, with no Authorization header, so the state alone
    // ties the decision to a user and workspace. The decision is not encoded and must be plain
    // form text such as "allow" or "deny".
    Answer decide(const QString &state, const QByteArray &decision)
    {
        return http.send("POST", backend.baseUrl() + u"/integrations/consent"_s,
                         "state=" + QUrl::toPercentEncoding(state) + "&decision=" + decision,
                         {{"Content-Type", "application/x-www-form-urlencoded"}});
    }
    // Reads the first column of each row straight from the server's database, joined by line
    // breaks, to show what is stored and not just what the routes reveal. A query without rows
    // gives an empty string.
    QString storedText(const QString &sql)
    {
        QStringList rows;
        auto query = backend.server().database().exec(sql);
        while (query.next())
            rows << query.value(0).toString();
        return rows.join(u'\n');
    }

    // Members are destroyed in reverse order, so the client goes away before the backend it talks
    // to.
    testing_support::InProcessBackend backend;
    Http http;
    User owner, reader, stranger;
    QString workspace;
};

} // namespace

// Checks each route as the stranger first, who must get 404 rather than 403, and then as the
// reader, whose answer depends on whether the route needs write access.
TEST_F(ConnectorRoutes, EveryWorkspaceRouteRefusesStrangersAndWritesNeedWriteAccess)
{
    const struct {
        QByteArray verb;
        QString path;
        // True where the reader must be refused. This does not follow from the verb: the auth-url
        // routes are GET requests, yet they begin a connection and so count as writes.
        bool writes;
    } routes[] = {
        {"GET", u"/integrations/gdrive/status/%1"_s, false},
        {"GET", u"/integrations/gdrive/auth-url/%1"_s, true},
        {"DELETE", u"/integrations/gdrive/%1"_s, true},
        {"POST", u"/integrations/gdrive/%1/backup-now"_s, true},
        {"GET", u"/integrations/gdrive/%1/files"_s, false},
        {"POST", u"/workspaces/%1/channels/tiktok/connect-link"_s, true},
        {"DELETE", u"/workspaces/%1/channels/tiktok"_s, true},
        {"GET", u"/integrations/slack/status/%1"_s, false},
        {"DELETE", u"/integrations/slack/disconnect/%1"_s, true},
        {"GET", u"/webhooks/list/%1"_s, false},
        {"GET", u"/integrations/design/status/%1"_s, false},
        {"GET", u"/integrations/design/canva/auth-url/%1"_s, true},
        {"DELETE", u"/integrations/design/figma/%1"_s, true},
        {"GET", u"/integrations/design/%1/assets"_s, false},
        {"GET", u"/brand-deals?workspace_id=%1"_s, false},
        {"GET", u"/brand-deals/dashboard?workspace_id=%1"_s, false},
    };
    // The reader's 200 on the read routes is expected although nothing has been connected yet, so
    // status and list routes have to answer for an empty workspace too.
    for (const auto &route : routes) {
        const auto path = route.path.arg(workspace);
        EXPECT_EQ(call(route.verb, path, stranger).status, 404) << path.toStdString();
        if (route.writes)
            EXPECT_EQ(call(route.verb, path, reader).status, 403) << path.toStdString();
        else
            EXPECT_EQ(call(route.verb, path, reader).status, 200) << path.toStdString();
    }
    // One body serves three routes: Slack takes webhook_url and event_types, the webhook
    // registration takes event_type and hook_url, and deals take the brand and campaign names.
    // Each route therefore has to accept fields it does not use.
    const QJsonObject inWorkspace{{u"workspace_id"_s, workspace}, {u"brand_name"_s, u"A"_s}, {u"campaign_name"_s, u"B"_s},
                                  {u"webhook_url"_s, u"https://hooks.example/x"_s},
                                  {u"event_types"_s, QJsonArray{u"post.published"_s}},
                                  {u"event_type"_s, u"post.published"_s}, {u"hook_url"_s, u"https://hooks.example/y"_s}};
    for (const auto &path : {u"/integrations/slack/connect"_s, u"/webhooks/register"_s, u"/brand-deals"_s}) {
        // The owner's 200 for the same body shows that its fields are valid, so the 404 and 403
        // before it come from the access check and not from the content.
        EXPECT_EQ(call("POST", path, stranger, inWorkspace).status, 404) << path.toStdString();
        EXPECT_EQ(call("POST", path, reader, inWorkspace).status, 403) << path.toStdString();
        EXPECT_EQ(call("POST", path, owner, inWorkspace).status, 200) << path.toStdString();
    }
}

// Uses three links in turn: one that is denied, one that is left to expire and one that is
// allowed. The connection status is read after the denial and after the approval.
TEST_F(ConnectorRoutes, ConsentPageEscapesWhatItShowsAndConnectsOnlyOnce)
{
    const auto link = call("GET", u"/integrations/gdrive/auth-url/"_s + workspace, owner).object().value(u"auth_url"_s).toString();
    ASSERT_TRUE(link.startsWith(backend.baseUrl()));
    // The page is opened without a token, as it would be from a link in a browser.
    const auto page = http.get(link);
    EXPECT_EQ(page.status, 200);
    // Both forms are looked for, because the raw tag would also be missing from a page that left
    // the name out. Finding the escaped form proves that the name was printed.
    EXPECT_FALSE(page.body.contains("<script>alert(1)</script>"));
    EXPECT_TRUE(page.body.contains("&lt;script&gt;"));
    EXPECT_TRUE(page.body.contains("owner@example.com"));

    const auto state = stateOf(link);
    // Denying is a valid outcome and answers 200, but it uses the state up, so the "allow" that
    // follows with the same state must fail with 400.
    EXPECT_EQ(decide(state, "deny").status, 200);
    EXPECT_FALSE(call("GET", u"/integrations/gdrive/status/"_s + workspace, owner).object().value(u"is_connected"_s).toBool());
    EXPECT_EQ(decide(state, "allow").status, 400) << "a state serves one decision";

    const auto again = call("GET", u"/integrations/gdrive/auth-url/"_s + workspace, owner).object().value(u"auth_url"_s).toString();
    // Eleven minutes after it was issued, an unused state must be refused, which keeps the
    // lifetime of a state from growing beyond that.
    backend.server().clock().advance(std::chrono::minutes(11));
    EXPECT_EQ(decide(stateOf(again), "allow").status, 400) << "states expire";
    // The clock goes back before the next link is requested, so that the fresh state is issued and
    // decided under the same clock.
    backend.server().clock().reset();

    const auto fresh = call("GET", u"/integrations/gdrive/auth-url/"_s + workspace, owner).object().value(u"auth_url"_s).toString();
    // The escapes decode to "<b>x", a state that was never issued. The error page must not repeat
    // it as markup, and the request must leave the fresh state usable for the decision below.
    const auto bogus = http.get(backend.baseUrl() + u"/integrations/consent?state=%3Cb%3Ex"_s);
    EXPECT_EQ(bogus.status, 400);
    EXPECT_FALSE(bogus.body.contains("<b>x"));
    EXPECT_EQ(decide(stateOf(fresh), "allow").status, 200);
    EXPECT_TRUE(call("GET", u"/integrations/gdrive/status/"_s + workspace, owner).object().value(u"is_connected"_s).toBool());
    EXPECT_TRUE(call("GET", u"/integrations/gdrive/status/"_s + workspace, owner).object().value(u"note"_s).toString()
                    .contains(u"local Vantrel backend"_s));
}

// Stores a hook address and an access token through the routes, then looks for them in the answers
// and, for the token, in the database. The test sends in between must leave a record without being
// delivered.
TEST_F(ConnectorRoutes, SecretsStayServerSideAndTestsAreOnlyRecorded)
{
    // The same address is used for Slack and for the webhook, so searching for its last path
    // segment covers both.
    const QString hookSecret = u"https://hooks.example/services/T1/B2/very-secret-path"_s;
    ASSERT_EQ(call("POST", u"/integrations/slack/connect"_s, owner,
                   QJsonObject{{u"workspace_id"_s, workspace}, {u"webhook_url"_s, hookSecret},
                               {u"event_types"_s, QJsonArray{u"post.published"_s}}}).status, 200);
    const auto registered = call("POST", u"/webhooks/register"_s, owner,
                                 QJsonObject{{u"workspace_id"_s, workspace}, {u"event_type"_s, u"post.failed"_s},
                                             {u"hook_url"_s, hookSecret}});
    ASSERT_EQ(registered.status, 200);
    const auto test = call("POST", u"/webhooks/"_s + registered.object().value(u"id"_s).toString() + u"/test"_s, owner);
    EXPECT_EQ(test.status, 200);
    // The request itself succeeds, but the answer must not claim a delivery. The row read from
    // connector_deliveries below is the trace it leaves.
    EXPECT_FALSE(test.object().value(u"delivered"_s).toBool());
    EXPECT_EQ(call("POST", u"/integrations/slack/test"_s, owner, QJsonObject{{u"workspace_id"_s, workspace}}).status, 200);
    // Sorting makes the expected text independent of the order of the calls: the webhook was
    // tested first and Slack second, yet "slack" comes first here.
    EXPECT_EQ(storedText(u"SELECT target FROM connector_deliveries ORDER BY target"_s), u"slack\nwebhook"_s);

    // Both lists are read as the owner, so the address must stay hidden even from the account that
    // entered it.
    for (const QString &path : QStringList{u"/integrations/slack/status/"_s + workspace, u"/webhooks/list/"_s + workspace})
        EXPECT_FALSE(call("GET", path, owner).body.contains("very-secret-path")) << path.toStdString();
    EXPECT_FALSE(registered.body.contains("very-secret-path"));

    const QString token = u"figd_super_secret_token_1234"_s;
    const auto figma = call("POST", u"/integrations/design/figma/connect-token"_s, owner,
                            QJsonObject{{u"workspace_id"_s, workspace}, {u"personal_access_token"_s, token}});
    ASSERT_EQ(figma.status, 200);
    // The token is looked for in three places: the answer to the connect call, the stored link,
    // where it must not stand in plain text, and the status read later.
    EXPECT_FALSE(figma.body.contains(token.toUtf8()));
    EXPECT_FALSE(storedText(u"SELECT data FROM connector_links"_s).contains(token));
    EXPECT_FALSE(call("GET", u"/integrations/design/status/"_s + workspace, owner).body.contains(token.toUtf8()));
}

// The steps build on each other: the first upload must happen before the drive is connected, and
// the type and size checks after it, since an unconnected workspace is refused with 400 whatever
// the file holds.
TEST_F(ConnectorRoutes, DriveUploadChecksTypeAndSize)
{
    const auto path = u"/integrations/gdrive/%1/upload-backup"_s.arg(workspace);
    EXPECT_EQ(upload(path, owner, "PK\x03\x04zip", "b.zip").status, 400) << "not connected yet";
    const auto link = call("GET", u"/integrations/gdrive/auth-url/"_s + workspace, owner).object().value(u"auth_url"_s).toString();
    ASSERT_EQ(decide(stateOf(link), "allow").status, 200);
    // The name ends in .zip but the content does not start with the ZIP signature "PK\x03\x04", so
    // the type has to be judged by the bytes.
    EXPECT_EQ(upload(path, owner, "plain text", "b.zip").status, 415);
    http.setAnswerLimit(std::chrono::seconds(60));   // 50 MB through loopback on a busy machine
    // The body is 4 + 50 * 1024 * 1024 = 52,428,804 bytes long and starts with a valid signature,
    // so it passes as a ZIP and is refused for its size alone.
    EXPECT_EQ(upload(path, owner, QByteArray("PK\x03\x04", 4) + QByteArray(50 * 1024 * 1024, 'z'), "b.zip").status, 413);
    // Restores the usual wait, so a hanging answer in the remaining requests is noticed sooner
    // than after a minute.
    http.setAnswerLimit(testing_support::kWaitLimit);
    // Of the name "../../evil.zip" just the last part may be kept. The answer must report
    // "evil.zip", with no directory left in it.
    const auto stored = upload(path, owner, QByteArray("PK\x03\x04", 4) + "zip", "../../evil.zip");
    ASSERT_EQ(stored.status, 200) << stored.body.toStdString();
    EXPECT_EQ(stored.object().value(u"file_name"_s).toString(), u"evil.zip"_s);
    // The drive is connected and the bytes carry the right signature, so what remains to refuse
    // this upload is the reader's lack of write access.
    EXPECT_EQ(upload(path, reader, QByteArray("PK\x03\x04", 4), "b.zip").status, 403);
}

// Puts two files into the drive, one uploaded and one made by backup-now, then lists them, fetches
// the uploaded one and tries its id from another workspace.
TEST_F(ConnectorRoutes, StoredBackupsAreListedAndHandedBackAsTheyWereStoredInTheirWorkspaceOnly)
{
    const auto link = call("GET", u"/integrations/gdrive/auth-url/"_s + workspace, owner).object().value(u"auth_url"_s).toString();
    ASSERT_EQ(decide(stateOf(link), "allow").status, 200);
    const QByteArray zip = QByteArray("PK\x03\x04", 4) + "the archive";
    ASSERT_EQ(upload(u"/integrations/gdrive/%1/upload-backup"_s.arg(workspace), owner, zip, "acme_backup.zip").status, 200);
    ASSERT_EQ(call("POST", u"/integrations/gdrive/%1/backup-now"_s.arg(workspace), owner).status, 200);

    // The list is requested as the reader, because seeing the files needs no more than read
    // access.
    const auto listed = call("GET", u"/integrations/gdrive/%1/files"_s.arg(workspace), reader);
    ASSERT_EQ(listed.status, 200) << listed.body.toStdString();
    const QJsonArray files = listed.object().value(u"files"_s).toArray();
    ASSERT_EQ(files.size(), 2);
    // The upload is found by its kind and not by its position, so the test does not depend on the
    // order of the list.
    QString uploadId;
    for (const QJsonValue &file : files)
        if (file[u"kind"_s].toString() == u"upload"_s)
            uploadId = file[u"id"_s].toString();
    ASSERT_FALSE(uploadId.isEmpty());
    const auto fetched = call("GET", u"/integrations/gdrive/%1/files/%2"_s.arg(workspace, uploadId), owner);
    ASSERT_EQ(fetched.status, 200);
    // The download must match the upload byte for byte, including the signature at its start.
    EXPECT_EQ(fetched.body, zip);
    EXPECT_EQ(fetched.header("Content-Type"), "application/zip");
    EXPECT_TRUE(fetched.header("Content-Disposition").contains("acme_backup.zip"));

    // Another workspace's id does not reach this one's files.
    const auto other = call("POST", u"/workspaces/create"_s, stranger, QJsonObject{{u"name"_s, u"Other"_s}});
    // The stranger owns this second workspace and so passes its access check. The 404 below
    // therefore has to come from the file not belonging to it.
    const QString otherWorkspace = other.object().value(u"id"_s).toString();
    EXPECT_EQ(call("GET", u"/integrations/gdrive/%1/files/%2"_s.arg(otherWorkspace, uploadId), stranger).status, 404);
    EXPECT_EQ(call("GET", u"/integrations/gdrive/%1/files/no-such"_s.arg(workspace), owner).status, 404);
}

// Follows a connect link through its page and decision for several channels, and compares the
// workspace's connected_accounts after each step.
TEST_F(ConnectorRoutes, ChannelConnectPageIsBoundToItsChannelAndWorkspaceAndConnectsOnce)
{
    const auto pathOf = [this](const QString &channel) {
        return u"/workspaces/%1/channels/%2/connect-link"_s.arg(workspace, channel);
    };
    EXPECT_EQ(call("POST", pathOf(u"myspace"_s), owner).status, 404);
    const auto linked = call("POST", pathOf(u"x_twitter"_s), owner);
    ASSERT_EQ(linked.status, 200) << linked.body.toStdString();
    // Not const, because page and post capture it by reference. Assigning a new state further down
    // makes both lambdas use the newer link.
    QString state = linked.object().value(u"state"_s).toString();
    ASSERT_FALSE(state.isEmpty());
    // The answer gives the state twice, on its own and inside the link, and the two must agree.
    EXPECT_EQ(stateOf(linked.object().value(u"url"_s).toString()), state);
    const auto page = [this, &state](const QString &channel) {
        return http.send("GET", backend.baseUrl() + u"/connect/"_s + channel + u"?state="_s + QString::fromLatin1(QUrl::toPercentEncoding(state)), {}, {});
    };
    const auto post = [this, &state](const QString &channel, const QByteArray &decision) {
        return http.send("POST", backend.baseUrl() + u"/connect/"_s + channel,
                         "state=" + QUrl::toPercentEncoding(state) + "&decision=" + decision,
                         {{"Content-Type", "application/x-www-form-urlencoded"}});
    };
    const auto shown = page(u"x_twitter"_s);
    ASSERT_EQ(shown.status, 200);
    EXPECT_TRUE(shown.body.contains("&lt;script&gt;")) << "the workspace name is escaped";
    EXPECT_FALSE(shown.body.contains("<script>"));
    EXPECT_EQ(page(u"youtube"_s).status, 400) << "a state opens only its own channel";
    // These tries with the wrong channel must not use the state up, as the same state is still
    // allowed for x_twitter below.
    EXPECT_EQ(post(u"youtube"_s, "allow").status, 400);

    // Fetches the workspace again on each call, so the values show the server's present state and
    // not a copy from before the decision.
    const auto accounts = [this] {
        return call("GET", u"/workspaces/"_s + workspace, owner).object().value(u"connected_accounts"_s).toObject();
    };
    ASSERT_EQ(post(u"x_twitter"_s, "allow").status, 200);
    // One connection sets two keys, x_twitter and twitter, and disconnecting must clear both.
    // Comparing with a QJsonValue also fails for a missing key, which would read as undefined, so
    // after the disconnect the keys must still be there and hold false.
    EXPECT_EQ(accounts().value(u"x_twitter"_s), QJsonValue(true));
    EXPECT_EQ(accounts().value(u"twitter"_s), QJsonValue(true));
    EXPECT_EQ(post(u"x_twitter"_s, "allow").status, 400) << "the link works once";

    EXPECT_EQ(call("DELETE", u"/workspaces/%1/channels/x_twitter"_s.arg(workspace), owner).status, 200);
    EXPECT_EQ(accounts().value(u"x_twitter"_s), QJsonValue(false));
    EXPECT_EQ(accounts().value(u"twitter"_s), QJsonValue(false));

    // A refused consent changes nothing.
    state = call("POST", pathOf(u"reddit"_s), owner).object().value(u"state"_s).toString();
    ASSERT_EQ(post(u"reddit"_s, "deny").status, 200);
    // The key must be absent altogether and not merely false, since this channel has never been
    // connected here.
    EXPECT_FALSE(accounts().contains(u"reddit"_s));

    // The channels that publish through the user's own account connect and disconnect that
    // account too, so its status, which the workspace pages write back, says the same.
    const auto statusOf = [this](const QString &channel) {
        return call("GET", u"/"_s + channel + u"/status"_s, owner).object().value(u"connected"_s);
    };
    for (const QString channel : {u"youtube"_s, u"reddit"_s}) {
        state = call("POST", pathOf(channel), owner).object().value(u"state"_s).toString();
        ASSERT_EQ(post(channel, "allow").status, 200) << channel.toStdString();
        EXPECT_EQ(accounts().value(channel), QJsonValue(true)) << channel.toStdString();
        EXPECT_EQ(statusOf(channel), QJsonValue(true)) << channel.toStdString();
        EXPECT_EQ(call("DELETE", u"/workspaces/%1/channels/%2"_s.arg(workspace, channel), owner).status, 200);
        EXPECT_EQ(statusOf(channel), QJsonValue(false)) << channel.toStdString();
    }
}

// Covers paging and sorting of deals, then values that must be refused with 422 in the query and
// in an update, and last the fields that a client cannot set.
TEST_F(ConnectorRoutes, DealsPageAndRefuseBadInput)
{
    for (int i = 0; i < 3; ++i) {
        const QJsonObject deal{{u"workspace_id"_s, workspace}, {u"brand_name"_s, u"Brand %1"_s.arg(i)},
                               {u"campaign_name"_s, u"C"_s}, {u"deal_value"_s, i * 100}};
        ASSERT_EQ(call("POST", u"/brand-deals"_s, owner, deal).status, 200);
    }
    // The deals are worth 0, 100 and 200. Sorted upwards with two per page, the first page holds
    // Brand 0 and Brand 1, so the second holds just Brand 2, while total still counts all three.
    const auto page = call("GET", u"/brand-deals?workspace_id=%1&sort_by=deal_value&sort_dir=asc&page=2&limit=2"_s.arg(workspace), owner);
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.object().value(u"total"_s).toInt(), 3);
    ASSERT_EQ(page.object().value(u"deals"_s).toArray().size(), 1);
    EXPECT_EQ(page.object().value(u"deals"_s).toArray().first().toObject().value(u"brand_name"_s).toString(), u"Brand 2"_s);

    // Each query breaks one rule: an unknown sort field, an unknown direction, a limit that is too
    // large, and a page below 1, as pages are counted from one.
    const QString badQueries[] = {u"&sort_by=data"_s, u"&sort_dir=sideways"_s, u"&limit=1000"_s, u"&page=0"_s};
    for (const auto &query : badQueries)
        EXPECT_EQ(call("GET", u"/brand-deals?workspace_id="_s + workspace + query, owner).status, 422) << query.toStdString();
    const QJsonObject badFields[] = {
        {{u"status"_s, u"won"_s}},
        {{u"payment_status"_s, u"maybe"_s}},
        {{u"deal_value"_s, -5}},
        {{u"start_date"_s, u"next week"_s}},
        {{u"brand_name"_s, u""_s}},
    };
    const auto dealId = page.object().value(u"deals"_s).toArray().first().toObject().value(u"id"_s).toString();
    // Each entry is copied, so the workspace id can be added without touching the const table. One
    // field is wrong at a time, which ties the 422 to that field.
    for (auto fields : badFields) {
        fields.insert(u"workspace_id"_s, workspace);
        EXPECT_EQ(call("PATCH", u"/brand-deals/"_s + dealId, owner, fields).status, 422)
            << QJsonDocument(fields).toJson().toStdString();
    }
    // Keys that belong to the server are ignored rather than refused: the answer keeps the deal's
    // id, and contract_filename stays null. A missing key would read as undefined, not null, so
    // the answer has to include it.
    QJsonObject serverKeys{{u"workspace_id"_s, workspace}, {u"id"_s, u"mine"_s}, {u"contract_filename"_s, u"x.pdf"_s}};
    const auto kept = call("PATCH", u"/brand-deals/"_s + dealId, owner, serverKeys).object();
    EXPECT_EQ(kept.value(u"id"_s).toString(), dealId);
    EXPECT_TRUE(kept.value(u"contract_filename"_s).isNull());
}

TEST_F(ConnectorRoutes, DealsWithoutAStartDateSortLastAndStartFiltersSkipThem)
{
    const std::pair<QString, QString> deals[] = {{u"Later"_s, u"2031-01-05"_s}, {u"Undated"_s, QString()},
                                                 {u"Sooner"_s, u"2031-01-01"_s}};
    for (const auto &[name, start] : deals) {
        QJsonObject deal{{u"workspace_id"_s, workspace}, {u"brand_name"_s, name}, {u"campaign_name"_s, u"C"_s},
                         {u"status"_s, start.isEmpty() ? u"lead"_s : u"confirmed"_s}};
        // The undated deal leaves the field out instead of sending an empty string. It is also the
        // one with status "lead", which the status filters below rely on.
        if (!start.isEmpty())
            deal.insert(u"start_date"_s, start);
        ASSERT_EQ(call("POST", u"/brand-deals"_s, owner, deal).status, 200);
    }
    // Returns the brand names in the order of the answer, so comparing the lists checks the
    // sorting as well as the filter.
    const auto names = [&](const QString &query) {
        QStringList out;
        const auto answer = call("GET", u"/brand-deals?workspace_id="_s + workspace + query, owner);
        for (const QJsonValue &deal : answer.object().value(u"deals"_s).toArray())
            out << deal.toObject().value(u"brand_name"_s).toString();
        return out;
    };
    struct Case { QString query; QStringList names; };
    // Undated comes last in both directions, so descending order is not simply the ascending list
    // reversed. A start_from of 2031-01-02 drops Sooner, dated the day before, and Undated as
    // well. Statuses joined by a comma match a deal that has either of them.
    const Case cases[] = {
        {u"&sort_by=start_date&sort_dir=asc"_s, {u"Sooner"_s, u"Later"_s, u"Undated"_s}},
        {u"&sort_by=start_date&sort_dir=desc"_s, {u"Later"_s, u"Sooner"_s, u"Undated"_s}},
        {u"&sort_by=start_date&sort_dir=asc&start_from=2031-01-02"_s, {u"Later"_s}},
        {u"&sort_by=brand_name&sort_dir=asc&status=lead,confirmed"_s, {u"Later"_s, u"Sooner"_s, u"Undated"_s}},
        {u"&sort_by=brand_name&sort_dir=asc&status=lead"_s, {u"Undated"_s}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(names(c.query), c.names) << c.query.toStdString();
    // One unknown value spoils the whole list: "lead,won" is refused although "lead" is valid by
    // itself.
    for (const QString &bad : {u"&start_from=soon"_s, u"&status=lead,won"_s, u"&payment_status=maybe"_s})
        EXPECT_EQ(call("GET", u"/brand-deals?workspace_id="_s + workspace + bad, owner).status, 422) << bad.toStdString();
}

// A contract is uploaded by the owner and fetched through a temporary link requested by the
// reader. Afterwards the link is tried past its lifetime and the deal is looked up under another
// workspace.
TEST_F(ConnectorRoutes, DealDownloadLinksExpireAndStayInTheirWorkspace)
{
    const QJsonObject fields{{u"workspace_id"_s, workspace}, {u"brand_name"_s, u"A"_s}, {u"campaign_name"_s, u"B"_s}};
    const auto deal = call("POST", u"/brand-deals"_s, owner, fields).object().value(u"id"_s).toString();
    const QString query = u"?workspace_id="_s + workspace;
    ASSERT_EQ(upload(u"/brand-deals/"_s + deal + u"/contract"_s + query, owner, "%PDF-1.7 body", "c.pdf").status, 200);
    EXPECT_EQ(upload(u"/brand-deals/"_s + deal + u"/contract"_s + query, reader, "%PDF-1.7 body", "c.pdf").status, 403);
    const auto link = call("GET", u"/brand-deals/"_s + deal + u"/contract/download"_s + query, reader);
    ASSERT_EQ(link.status, 200) << "readers may download";
    const auto url = link.object().value(u"url"_s).toString();
    // The link is opened without a token, so the last part of its path is what grants access. That
    // is why it has to expire.
    const auto file = http.get(url);
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(file.body, "%PDF-1.7 body");
    EXPECT_TRUE(file.header("Content-Disposition").startsWith("attachment"));
    // The last path segment is the link's token. The table keeps a hash, so the token itself must
    // not appear there.
    EXPECT_FALSE(storedText(u"SELECT token_hash FROM brand_deal_links"_s).contains(url.section(u'/', -1)));

    backend.server().clock().advance(std::chrono::minutes(11));
    EXPECT_EQ(http.get(url).status, 404);
    backend.server().clock().reset();

    // A deal id from one workspace does not resolve under another.
    const auto other = call("POST", u"/workspaces/create"_s, stranger, QJsonObject{{u"name"_s, u"Other"_s}}).object()
                           .value(u"id"_s).toString();
    EXPECT_EQ(call("GET", u"/brand-deals/"_s + deal + u"?workspace_id="_s + other, stranger).status, 404);
    EXPECT_EQ(call("DELETE", u"/brand-deals/"_s + deal + u"?workspace_id="_s + other, stranger).status, 404);
    // Reading the deal once more shows that the refused DELETE under the other workspace did not
    // remove it.
    EXPECT_EQ(call("GET", u"/brand-deals/"_s + deal + query, owner).status, 200);
}

// Imports one design by its address and one by its id from a connected service. Both must end as
// picture files that the backend itself serves.
TEST_F(ConnectorRoutes, DesignImportsAddAPictureFileTheLibraryServesAndLists)
{
    const auto base = u"/integrations/design/"_s;
    const auto link = call("GET", base + u"canva/auth-url/"_s + workspace, owner).object().value(u"auth_url"_s).toString();
    ASSERT_EQ(decide(stateOf(link), "allow").status, 200);
    // Importing by address works here for a provider that the test has not connected. The consent
    // given above was for canva, which the second import uses.
    const auto fromLink = call("POST", base + workspace + u"/import-url"_s, owner,
                               QJsonObject{{u"provider"_s, u"adobe_express"_s}, {u"url"_s, u"https://express.adobe.com/id/abc"_s}});
    ASSERT_EQ(fromLink.status, 200) << fromLink.body.toStdString();
    const auto fromItem = call("POST", base + u"canva/"_s + workspace + u"/import"_s, owner,
                               QJsonObject{{u"design_id"_s, u"canva-sample-1"_s}, {u"title"_s, u"Banner"_s}});
    ASSERT_EQ(fromItem.status, 200) << fromItem.body.toStdString();
    for (const auto *answer : {&fromLink, &fromItem}) {
        const auto asset = answer->object().value(u"asset"_s).toObject();
        const auto file = asset.value(u"file_url"_s).toString();
        ASSERT_TRUE(file.startsWith(backend.baseUrl())) << file.toStdString();
        EXPECT_EQ(asset.value(u"thumbnail_url"_s).toString(), file);
        const auto served = http.get(file);
        EXPECT_EQ(served.status, 200);
        // These are the first four bytes of the PNG signature, so an error page or a text
        // placeholder served with status 200 would not pass.
        EXPECT_TRUE(served.body.startsWith("\x89PNG")) << "the asset is a real picture";
    }
    EXPECT_EQ(fromLink.object().value(u"asset"_s).toObject().value(u"source_url"_s).toString(),
              u"https://express.adobe.com/id/abc"_s);
    const auto listed = call("GET", base + workspace + u"/assets"_s, owner).object().value(u"assets"_s).toArray();
    ASSERT_EQ(listed.size(), 2);
    const auto id = fromItem.object().value(u"asset"_s).toObject().value(u"id"_s).toString();
    // The path names no workspace, so the server has to find it from the asset before it can
    // refuse the reader. This comes before the owner's delete, while the asset still exists.
    EXPECT_EQ(call("DELETE", base + u"assets/"_s + id, reader).status, 403);
    EXPECT_EQ(call("DELETE", base + u"assets/"_s + id, owner).status, 200);
    EXPECT_EQ(call("GET", base + workspace + u"/assets"_s, owner).object().value(u"assets"_s).toArray().size(), 1);
    // An address with the file scheme must be refused as invalid input, so an import cannot name a
    // path on the server's own disk.
    EXPECT_EQ(call("POST", base + workspace + u"/import-url"_s, owner,
                   QJsonObject{{u"provider"_s, u"canva"_s}, {u"url"_s, u"file:///etc/passwd"_s}}).status, 422);
}
