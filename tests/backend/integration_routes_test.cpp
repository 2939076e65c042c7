/*
 * Tests the routes that connect a workspace to outside services, and its public bio page, over
 * HTTP against an in-process backend. Every test starts with a workspace, its owner, a user with
 * read access and one with no access, and compares what they are allowed to do. Services using
 * OAuth are connected by consent(), which plays the user's part on the consent page; the others
 * take a token or key. Some checks go past the routes to the database or the workspace store, to
 * count rows or change a share.
 */
#include "http_client.h"

#include "clock.h"
#include "http/router.h"
#include "server.h"
#include "store/database.h"
#include "store/workspace_store.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimeZone>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using TestUser = testing_support::InProcessBackend::TestUser;

namespace {

// Both have the form that the verify routes accept: a prefix followed by a long tail, and 32
// hexadecimal digits in mixed case. The credentials test also searches answers for these exact
// texts, so they must be unlikely to occur there by chance.
const QString kApifyToken = u"apify_api_abcdefghij0123456789XYZ"_s;
const QString kSemrushKey = u"0123456789abcdef0123456789ABCDEF"_s;

class IntegrationRoutes : public ::testing::Test {
protected:
    // The workspace name contains markup on purpose, so that the consent page can be checked for
    // escaping. A failed ASSERT in here keeps the test body from running with an empty workspace
    // id.
    void SetUp() override
    {
        owner = backend.createUser();
        reader = backend.createUser();
        stranger = backend.createUser();
        workspace = call("POST", u"/workspaces/create"_s, owner, QJsonObject{{u"name"_s, u"<b>Mine</b>"_s}})
                        .object().value(u"id"_s).toString();
        ASSERT_FALSE(workspace.isEmpty());
        // Grants read access directly in the store, without going through a route.
        backend::WorkspaceStore(backend.server().database())
            .share(workspace, reader.uid, u"read"_s, backend.server().clock().now());
    }

    // Sends a request as the given user. With an empty body it sends neither data nor a
    // Content-Type, so a POST made this way has no JSON at all, not an empty object.
    Answer call(const QByteArray &verb, const QString &path, const TestUser &who, const QJsonObject &body = {})
    {
        Headers headers{qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + who.idToken.toUtf8()))};
        QByteArray data;
        if (!body.isEmpty()) {
            headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
            data = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        return http.send(verb, backend.baseUrl() + path, data, headers);
    }
    // Starts the query itself, so the path must not have one yet. Tests that need further
    // parameters write out the whole query.
    QString inWorkspace(const QString &path) const { return path + u"?workspace_id="_s + workspace; }
    // Takes the body by value and returns the changed copy, so one record can be sent repeatedly.
    // A workspace_id already in it would be overwritten.
    QJsonObject withWorkspace(QJsonObject body = {}) const
    {
        body.insert(u"workspace_id"_s, workspace);
        return body;
    }
    // Sends no Authorization header: the consent form is posted as a browser would, and the state
    // alone ties it to the user who asked.
    Answer postForm(const QString &path, const QByteArray &form)
    {
        const Headers headers{qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded"))};
        return http.send("POST", backend.baseUrl() + path, form, headers);
    }
    // Starts a connection and answers its consent page as the user would.
    Answer consent(const QString &service, const QByteArray &decision = "allow")
    {
        const auto start = call("GET", inWorkspace(u"/"_s + service + u"/oauth/start"_s), owner);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_EQ(start.status, 200) << start.body.toStdString();
        const QUrl link(start.object().value(u"auth_url"_s).toString());
        // Kept in a member, like the page below, so that a test can look at the page or send the
        // same state again after consent() has returned.
        state = QUrlQuery(link).queryItemValue(u"state"_s, QUrl::FullyDecoded);
        page = http.get(link.toString());
        EXPECT_EQ(page.status, 200) << page.body.toStdString();
        // The state was fully decoded above and must be encoded again for the form, or a character
        // such as + or & would change its meaning.
        return postForm(link.path(), "state=" + QUrl::toPercentEncoding(state) + "&decision=" + decision);
    }
    // Text for every field the route requires, so that the body passes its checks and the
    // caller's right decides the answer.
    QJsonObject requiredFieldsOf(const QString &path)
    {
        QJsonObject fields;
        for (const auto &entry : backend.server().router().entries()) {
            // Compares the pattern as plain text, so a route with placeholders in its path would
            // have to be asked for by its pattern. If nothing matches, the result is an empty
            // object.
            if (entry.pattern != path || !entry.body)
                continue;
            for (const auto &field : entry.body->fields()) {
                if (field.isRequired)
                    fields.insert(field.name, u"x"_s);
            }
        }
        return fields;
    }
    // Asks as the owner. A refused request has no such key and therefore also reads as false.
    bool configured(const QString &service)
    {
        return call("GET", inWorkspace(u"/"_s + service + u"/status"_s), owner).object().value(u"configured"_s).toBool();
    }

    // Declared before http, so the server outlives the client that talks to it.
    testing_support::InProcessBackend backend;
    Http http;
    TestUser owner, reader, stranger;
    QString workspace, state;
    Answer page;
};

} // namespace

// Checks three callers against a table of routes: no access gives 404, read access gives 403 on
// routes that need more, and a missing token gives 401. The owner makes no call, so no service
// gets connected on the way.
TEST_F(IntegrationRoutes, EveryWorkspaceRouteChecksTheCallersRight)
{
    struct Case {
        QByteArray verb;
        QString path;
        // Tells whether the route needs more than read access. It does not follow from the verb:
        // the GET that starts a Notion connection does, while the POST that searches feeds does
        // not.
        bool writes;
    };
    const QList<Case> cases = {
        {"GET", u"/notion/status"_s, false},       {"GET", u"/notion/oauth/start"_s, true},
        {"GET", u"/notion/databases"_s, false},    {"POST", u"/notion/select-database"_s, true},
        {"POST", u"/notion/sync-now"_s, true},     {"POST", u"/notion/disconnect"_s, true},
        {"POST", u"/notion/export-record"_s, true}, {"GET", u"/gsheets/status"_s, false},
        {"POST", u"/gsheets/link-sheet"_s, true},  {"GET", u"/gcalendar/status"_s, false},
        {"POST", u"/gcalendar/schedule-event"_s, true}, {"GET", u"/calendly/event-types"_s, false},
        {"POST", u"/calendly/save-link"_s, true},  {"POST", u"/calendly/book-call"_s, true},
        {"GET", u"/apify/status"_s, false},        {"POST", u"/apify/search-top-feeds"_s, false},
        {"POST", u"/semrush/verify-key"_s, true},  {"GET", u"/semrush/keywords"_s, false},
        {"GET", u"/bio-link/config"_s, false},     {"POST", u"/bio-link/save"_s, true},
        {"POST", u"/bio-link/media-kit/generate"_s, true},
    };
    for (const auto &c : cases) {
        // Tells whether the workspace goes into the query instead of the body. Generating the
        // media kit is a POST, but it takes the workspace from the query and is sent without a
        // body.
        const bool get = c.verb == "GET" || c.path.contains(u"media-kit"_s);
        const auto path = get ? inWorkspace(c.path) : c.path;
        const auto body = get ? QJsonObject{} : withWorkspace(requiredFieldsOf(c.path));
        EXPECT_EQ(call(c.verb, path, stranger, body).status, 404) << c.path.toStdString();
        // The reader's answer on other routes is not checked, as it depends on more than the
        // right: a feed search without a stored token gives 400, for example.
        if (c.writes) {
            EXPECT_EQ(call(c.verb, path, reader, body).status, 403) << c.path.toStdString();
        }
        // Sent without a body even where the route requires fields, so 401 also shows that the
        // caller is checked before the content.
        EXPECT_EQ(http.send(c.verb, backend.baseUrl() + path).status, 401) << c.path.toStdString();
    }
}

// Takes each service through the full cycle in one workspace: not configured, configured after
// consent, and not configured after disconnecting.
TEST_F(IntegrationRoutes, ConsentConnectsEachOAuthServiceAndDisconnectForgetsIt)
{
    for (const auto &service : {u"notion"_s, u"gsheets"_s, u"gcalendar"_s, u"calendly"_s}) {
        EXPECT_FALSE(configured(service)) << service.toStdString();
        // Uses up the state, which is why posting it once more below must be refused with 400.
        const auto done = consent(service);
        EXPECT_EQ(done.status, 200) << service.toStdString();
        EXPECT_TRUE(configured(service)) << service.toStdString();
        // The page names the workspace escaped, and says it is the local stand-in.
        EXPECT_TRUE(page.body.contains("&lt;b&gt;Mine&lt;/b&gt;")) << page.body.toStdString();
        EXPECT_FALSE(page.body.contains("<b>Mine"));
        EXPECT_TRUE(page.body.contains("local Vantrel AI backend"));
        // A state is used once.
        EXPECT_EQ(postForm(u"/oauth-local/consent"_s, "state=" + QUrl::toPercentEncoding(state) + "&decision=allow").status, 400);
        // Undoes the connection within the same round, and the status route must show it.
        EXPECT_EQ(call("POST", u"/"_s + service + u"/disconnect"_s, owner, withWorkspace()).status, 200);
        EXPECT_FALSE(configured(service)) << service.toStdString();
    }
}

// A call booked from the booking service's home page, by a workspace that has no booking link
// of its own, is recorded for the deal; with a connection its link is kept when none is sent.
TEST_F(IntegrationRoutes, ACallIsRecordedWithOrWithoutAConnection)
{
    auto &database = backend.server().database();
    // Counts the rows afresh at each call, so the number reflects the requests made so far.
    const auto bookings = [&] {
        return database.scalar(u"SELECT COUNT(*) FROM integration_items WHERE workspace_id = ?"_s, {workspace}).toInt();
    };
    const QJsonObject call1{{u"deal_id"_s, u"d1"_s}, {u"brand_name"_s, u"Harbour Beans"_s},
                            {u"booking_url"_s, u"https://calendly.com"_s}};
    const auto unconnected = call("POST", u"/calendly/book-call"_s, owner, withWorkspace(call1));
    EXPECT_EQ(unconnected.status, 200) << unconnected.body.toStdString();
    EXPECT_TRUE(unconnected.object().value(u"success"_s).toBool());
    // The answer alone would not prove it: the call must be stored as a row although no connection
    // exists yet.
    EXPECT_EQ(bookings(), 1);

    ASSERT_EQ(consent(u"calendly"_s).status, 200);
    // The booking address is an explicit JSON null, which must be treated like a missing one and
    // not refused as the wrong type.
    const QJsonObject call2{{u"deal_id"_s, u"d2"_s}, {u"brand_name"_s, u"Harbour Beans"_s}, {u"booking_url"_s, QJsonValue()}};
    EXPECT_EQ(call("POST", u"/calendly/book-call"_s, owner, withWorkspace(call2)).status, 200);
    EXPECT_EQ(call("POST", u"/calendly/book-call"_s, reader, withWorkspace(call2)).status, 403);
}

// Fills both tables that hold integration data for the workspace and then deletes it through the
// route. Rows left behind would keep a connection for a workspace that no longer exists.
TEST_F(IntegrationRoutes, DeletingTheWorkspaceForgetsItsConnectionsAndWhatTheySynced)
{
    ASSERT_EQ(consent(u"notion"_s).status, 200);
    const auto databases = call("GET", inWorkspace(u"/notion/databases"_s), owner).object().value(u"databases"_s).toArray();
    ASSERT_FALSE(databases.isEmpty());
    // An export is refused until a database is chosen, so this step has to come before the record.
    const QJsonObject chosen{{u"database_id"_s, databases.first().toObject().value(u"id"_s)}};
    ASSERT_EQ(call("POST", u"/notion/select-database"_s, owner, withWorkspace(chosen)).status, 200);
    const QJsonObject record{{u"record_id"_s, u"r1"_s}, {u"table"_s, u"posts"_s}, {u"content"_s, u"Hello"_s}};
    ASSERT_EQ(call("POST", u"/notion/export-record"_s, owner, withWorkspace(record)).status, 200);
    auto &database = backend.server().database();
    // Adds up both tables. The workspace id is found in a column called scope in one and
    // workspace_id in the other.
    const auto held = [&] {
        return database.scalar(u"SELECT COUNT(*) FROM integration_connections WHERE scope = ?"_s, {workspace}).toInt()
               + database.scalar(u"SELECT COUNT(*) FROM integration_items WHERE workspace_id = ?"_s, {workspace}).toInt();
    };
    // One connection and one exported record make 2. Without this check, the zero at the end could
    // also come from nothing having been stored.
    ASSERT_GT(held(), 1);
    ASSERT_EQ(call("DELETE", u"/workspaces/"_s + workspace, owner).status, 200);
    EXPECT_EQ(held(), 0);
}

// Goes through consents that must not lead to a connection: declined, with an invented state, by a
// user who has lost the right, and for a workspace that has been deleted.
TEST_F(IntegrationRoutes, DeclinedOrForgedConsentConnectsNothing)
{
    // Declining is a valid answer and gives 200, so only the status route shows that nothing was
    // connected.
    EXPECT_EQ(consent(u"notion"_s, "deny").status, 200);
    EXPECT_FALSE(configured(u"notion"_s));
    EXPECT_EQ(postForm(u"/oauth-local/consent"_s, "state=made-up&decision=allow").status, 400);
    // The state decodes to a script tag. The refusal page must not repeat it unescaped.
    const auto page = http.get(backend.baseUrl() + u"/oauth-local/consent?state=%3Cscript%3E"_s);
    EXPECT_EQ(page.status, 400);
    EXPECT_FALSE(page.body.contains("<script>"));
    // The grant is bound to the asking user's right at the moment of consent; a removed
    // workspace takes its pending consents with it.
    backend::WorkspaceStore store(backend.server().database());
    // Starting a connection needs write access, so the reader is raised for a moment to obtain a
    // state.
    store.share(workspace, reader.uid, u"write"_s, backend.server().clock().now());
    // Starts a connection but does not answer it, and returns the state as a ready-made form
    // field.
    const auto stateOf = [&](const TestUser &who) -> QByteArray {
        const QUrl link(call("GET", inWorkspace(u"/gsheets/oauth/start"_s), who).object().value(u"auth_url"_s).toString());
        return "state=" + QUrl::toPercentEncoding(QUrlQuery(link).queryItemValue(u"state"_s, QUrl::FullyDecoded));
    };
    // Both states must be fetched before the share is lowered and the workspace deleted, since
    // neither could be obtained afterwards.
    const auto readersState = stateOf(reader);
    const auto ownersState = stateOf(owner);
    store.share(workspace, reader.uid, u"read"_s, backend.server().clock().now());
    // The state itself is still valid; what fails is the reader's present right, hence 403 and not
    // 400.
    EXPECT_EQ(postForm(u"/oauth-local/consent"_s, readersState + "&decision=allow").status, 403);
    EXPECT_FALSE(configured(u"gsheets"_s));
    // Integer division leaves the first digit of the status, so any 2xx is accepted.
    ASSERT_EQ(call("DELETE", u"/workspaces/"_s + workspace, owner).status / 100, 2);
    // The user is still the owner who asked, but the pending consent went with the workspace, so
    // the state is now as unknown as an invented one.
    EXPECT_EQ(postForm(u"/oauth-local/consent"_s, ownersState + "&decision=allow").status, 400);
}

// Follows the order the routes demand: connect, choose a database, export, sync. Trying a step too
// early must be refused.
TEST_F(IntegrationRoutes, NotionKeepsTheChosenDatabaseAndExportedRecords)
{
    EXPECT_EQ(call("GET", inWorkspace(u"/notion/databases"_s), owner).status, 400);
    consent(u"notion"_s);
    const auto databases = call("GET", inWorkspace(u"/notion/databases"_s), owner).object().value(u"databases"_s).toArray();
    ASSERT_FALSE(databases.isEmpty());
    const auto id = databases.first().toObject().value(u"id"_s).toString();
    const QJsonObject record{{u"record_id"_s, u"r1"_s}, {u"table"_s, u"posts"_s}, {u"content"_s, u"Hello"_s}};
    EXPECT_EQ(call("POST", u"/notion/export-record"_s, owner, withWorkspace(record)).detail(),
              u"Choose a Notion database first."_s);
    // Only an id from the offered list can be chosen; an unknown one gives 404.
    EXPECT_EQ(call("POST", u"/notion/select-database"_s, owner, withWorkspace({{u"database_id"_s, u"nope"_s}})).status, 404);
    // The title is optional, and an explicit null counts as not given.
    EXPECT_EQ(call("POST", u"/notion/select-database"_s, owner,
                   withWorkspace({{u"database_id"_s, id}, {u"database_title"_s, QJsonValue()}})).status, 200);
    EXPECT_EQ(call("POST", u"/notion/export-record"_s, owner, withWorkspace(record)).status, 200);
    const auto synced = call("POST", u"/notion/sync-now"_s, owner, withWorkspace()).object();
    // The record was sent twice, but the first attempt was refused for want of a database, so only
    // one is there to be counted.
    EXPECT_EQ(synced.value(u"synced_count"_s).toInt(), 1);
    const auto status = call("GET", inWorkspace(u"/notion/status"_s), owner).object();
    EXPECT_EQ(status.value(u"database_id"_s).toString(), id);
    // The time answered by the sync must have been stored, not just made up for that one answer.
    EXPECT_EQ(status.value(u"last_synced_at"_s).toString(), synced.value(u"last_synced_at"_s).toString());
}

// First sends malformed and well-formed credentials, then reads the status routes. These may say
// that something is configured, but must not repeat the value.
TEST_F(IntegrationRoutes, CredentialsOfTheWrongFormAreRefusedAndNoneIsEverAnswered)
{
    struct Case {
        const char *name;
        QString path;
        QJsonObject body;
        int status;
    };
    // The Apify bodies name no workspace because that token belongs to the account, while the
    // Semrush key is stored for a workspace. The key that is not hex has the right length of 32,
    // so only its first two letters can be the reason for the refusal. The wrong Apify prefix
    // likewise comes with the same tail as the good token.
    const QList<Case> cases = {
        {"apify short", u"/apify/verify-token"_s, {{u"token"_s, u"apify_api_short"_s}}, 422},
        {"apify prefix", u"/apify/verify-token"_s, {{u"token"_s, u"xyz_api_abcdefghij0123456789XYZ"_s}}, 422},
        {"apify good", u"/apify/verify-token"_s, {{u"token"_s, kApifyToken}}, 200},
        {"semrush not hex", u"/semrush/verify-key"_s, withWorkspace({{u"api_key"_s, u"zz23456789abcdef0123456789abcdef"_s}}), 422},
        {"semrush short", u"/semrush/verify-key"_s, withWorkspace({{u"api_key"_s, u"0123"_s}}), 422},
        {"semrush good", u"/semrush/verify-key"_s, withWorkspace({{u"api_key"_s, kSemrushKey}}), 200},
    };
    for (const auto &c : cases) {
        const auto answer = call("POST", c.path, owner, c.body);
        EXPECT_EQ(answer.status, c.status) << c.name << answer.body.toStdString();
    }
    // Requested after the loop, when the good credentials have been stored.
    const QList<Answer> answers = {call("GET", inWorkspace(u"/apify/status"_s), owner),
                                   call("GET", inWorkspace(u"/semrush/status"_s), owner)};
    for (const auto &answer : answers) {
        EXPECT_TRUE(answer.object().value(u"configured"_s).toBool());
        EXPECT_FALSE(answer.body.contains(kApifyToken.toUtf8()));
        EXPECT_FALSE(answer.body.contains(kSemrushKey.toUtf8()));
    }
    // The Apify token is the account's: another user has none.
    EXPECT_FALSE(call("GET", inWorkspace(u"/apify/status"_s), reader).object().value(u"configured"_s).toBool());
}

// With no real service behind them, the results must be repeatable, respect the request and be
// recognisable as invented.
TEST_F(IntegrationRoutes, FeedsAndKeywordsAreDeterministicLocalData)
{
    const QJsonObject search{{u"platform"_s, u"tiktok"_s}, {u"query"_s, u"coffee"_s}, {u"max_results"_s, 12}};
    // The very search that succeeds below is refused with 400 while no token is stored.
    EXPECT_EQ(call("POST", u"/apify/search-top-feeds"_s, owner, withWorkspace(search)).status, 400);
    call("POST", u"/apify/verify-token"_s, owner, {{u"token"_s, kApifyToken}});
    const auto first = call("POST", u"/apify/search-top-feeds"_s, owner, withWorkspace(search)).object();
    const auto again = call("POST", u"/apify/search-top-feeds"_s, owner, withWorkspace(search)).object();
    EXPECT_EQ(first.value(u"items"_s).toArray().size(), 12);
    // Compares the whole arrays, so the order and every field of the items must repeat as well.
    EXPECT_EQ(first.value(u"items"_s), again.value(u"items"_s));
    EXPECT_TRUE(first.value(u"note"_s).toString().contains(u"local"_s));

    // Writes out the whole query, as inWorkspace() would add a second question mark. The %20 must
    // arrive decoded, as the first keyword shows.
    const auto keywords = call("GET", u"/semrush/keywords?query=cold%20brew&country=us&workspace_id="_s + workspace, owner);
    ASSERT_EQ(keywords.status, 200) << keywords.body.toStdString();
    const auto list = keywords.object().value(u"keywords"_s).toArray();
    ASSERT_FALSE(list.isEmpty());
    EXPECT_EQ(list.first().toObject().value(u"keyword"_s).toString(), u"cold brew"_s);
    for (const auto &keyword : list)
        EXPECT_TRUE(keyword.toObject().value(u"sample"_s).toBool()) << "invented figures are marked as samples";
    // Leaves out the query parameter, which the route requires.
    EXPECT_EQ(call("GET", inWorkspace(u"/semrush/keywords"_s), owner).status, 422);
}

// Sends saves that must be refused first and a valid one afterwards. The media-kit request in
// between relies on none of the refused ones having been stored.
TEST_F(IntegrationRoutes, BioPageChecksItsLinksAndHandleAndServesAnEscapedPage)
{
    // Never saved: no colour or kit of the backend's own, so the editor's defaults apply.
    const auto unsaved = call("GET", inWorkspace(u"/bio-link/config"_s), owner).object();
    // Tests for the key itself: an empty or null value would read the same through toString(), but
    // an editor could take it for a saved choice.
    EXPECT_FALSE(unsaved.contains(u"theme_color"_s));
    EXPECT_FALSE(unsaved.contains(u"media_kit"_s));
    // A link with a script scheme would run when a visitor clicks it, and escaping the page's text
    // would not prevent that.
    const QJsonArray badLinks{QJsonObject{{u"title"_s, u"x"_s}, {u"url"_s, u"javascript:alert(1)"_s}}};
    EXPECT_EQ(call("POST", u"/bio-link/save"_s, owner, withWorkspace({{u"handle"_s, u"maker"_s}, {u"links"_s, badLinks}})).status, 422);
    // In turn a space, too short with 2 characters, an underscore, a slash, and too long with 31
    // characters. The handle becomes part of the public address.
    for (const auto *handle : {"a b", "ab", "my_brand", "a/b", "abcdefghijklmnopqrstuvwxyz01234"})
        EXPECT_EQ(call("POST", u"/bio-link/save"_s, owner, withWorkspace({{u"handle"_s, QString::fromLatin1(handle)}})).status, 422)
            << handle;
    EXPECT_EQ(call("POST", u"/bio-link/save"_s, owner, withWorkspace({{u"handle"_s, u"maker"_s}, {u"theme_color"_s, u"red"_s}})).status, 422);
    // There is no saved page yet from which to make a kit, so the answer is 400.
    EXPECT_EQ(call("POST", u"/bio-link/media-kit/generate?workspace_id="_s + workspace, owner).status, 400);

    // The title carries markup and the address an ampersand, as text and attribute values both
    // need escaping on the page. The 4 clicks come back as the kit's total.
    const QJsonArray links{QJsonObject{{u"title"_s, u"<i>Shop</i>"_s}, {u"url"_s, u"https://example.com/?a=1&b=2"_s},
                                       {u"is_featured"_s, true}, {u"clicks_count"_s, 4}}};
    const QJsonObject config{{u"handle"_s, u"maker"_s}, {u"bio_title"_s, u"Maker"_s}, {u"links"_s, links}};
    const auto saved = call("POST", u"/bio-link/save"_s, owner, withWorkspace(config));
    ASSERT_EQ(saved.status, 200) << saved.body.toStdString();
    const auto publicUrl = saved.object().value(u"config"_s).toObject().value(u"public_url"_s).toString();
    EXPECT_EQ(publicUrl, backend.baseUrl() + u"/bio/maker"_s);
    // Fetched without a token, since the page is meant for visitors.
    const auto page = http.get(publicUrl);
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("&lt;i&gt;Shop&lt;/i&gt;"));
    EXPECT_TRUE(page.body.contains("href=\"https://example.com/?a=1&amp;b=2\""));

    const auto kit = call("POST", u"/bio-link/media-kit/generate?workspace_id="_s + workspace, owner).object();
    // The page has a single link, so the total equals its 4 clicks.
    EXPECT_EQ(kit.value(u"media_kit"_s).toObject().value(u"total_clicks"_s).toInt(), 4);
    // The kit must have been stored with the page, not just answered once.
    EXPECT_EQ(call("GET", inWorkspace(u"/bio-link/config"_s), owner).object().value(u"media_kit"_s),
              kit.value(u"media_kit"_s));

    const auto other = call("POST", u"/workspaces/create"_s, owner, QJsonObject{{u"name"_s, u"Other"_s}}).object().value(u"id"_s).toString();
    // The handle differs from the saved one only in its capital letter. It counts as taken, even
    // though the same user owns both workspaces.
    EXPECT_EQ(call("POST", u"/bio-link/save"_s, owner,
                   QJsonObject{{u"workspace_id"_s, other}, {u"handle"_s, u"Maker"_s}}).status, 409);
}

// Times are judged by the backend's clock and answered in UTC, whatever offset the caller used.
TEST_F(IntegrationRoutes, CalendarTakesOnlyTimesStillAheadAndStoresThemInUtc)
{
    ASSERT_EQ(consent(u"gcalendar"_s).status, 200);
    // Taken from the server's clock, the one that decides what lies in the future; the machine's
    // own time could differ from it.
    const auto now = backend.server().clock().now();
    const auto schedule = [&](const QDateTime &when) {
        return call("POST", u"/gcalendar/schedule-event"_s, owner,
                    withWorkspace({{u"title"_s, u"Launch"_s}, {u"content"_s, u"Post"_s},
                                   {u"scheduled_time"_s, when.toString(Qt::ISODate)}}));
    };
    const auto past = schedule(now.addSecs(-60));
    EXPECT_EQ(past.status, 422);
    // The text must name the field, so that this 422 can be told from one about a missing or
    // malformed value.
    EXPECT_EQ(past.detail(), u"scheduled_time must lie in the future."_s);
    // Two hours ahead of UTC: nine o'clock there is seven o'clock UTC.
    const QDateTime ahead(now.date().addDays(2), QTime(9, 0), QTimeZone(2 * 3600));
    // The date lies two days on, so 09:00 there is in the future at whatever hour the test runs.
    const auto stored = schedule(ahead);
    ASSERT_EQ(stored.status, 200) << stored.body.toStdString();
    EXPECT_EQ(stored.object().value(u"scheduled_time"_s).toString(),
              ahead.toUTC().toString(Qt::ISODate));
    // Checks the hour as fixed text too: the comparison above computes its expected value with the
    // same Qt conversion that a server might use.
    EXPECT_TRUE(stored.object().value(u"scheduled_time"_s).toString().endsWith(u"T07:00:00Z"_s));
}
