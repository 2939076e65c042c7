/*
 * Runs HTTP requests against a backend started inside the test process and checks who may read,
 * change and delete a workspace and its posts, projects and saved generations. The fixture sets up
 * one owner with a workspace and a post, plus a second user who has no right until a test shares
 * the workspace with them. Requests go out through one helper that signs them as a given user,
 * while shares are written straight into the server's store. The plain tests need no server: they
 * call the CSV, header, multipart, post text and upload functions directly with hand-made input.
 */
#include "http_client.h"

#include "clock.h"
#include "generate/post_text.h"
#include "http/header_parameters.h"
#include "http/request_context.h"
#include "routes/multipart_form.h"
#include "server.h"
#include "store/post_csv.h"
#include "store/workspace_store.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;

namespace {

// GoogleTest builds a new fixture object for each test, so rights granted or posts added in one
// test do not carry over through these members.
class ContentRoutes : public ::testing::Test {
protected:
    // A failed assertion here is fatal, and GoogleTest then skips the test body, so the tests may
    // rely on a workspace and a post id being present.
    void SetUp() override
    {
        owner = backend.createUser();
        other = backend.createUser();
        const auto created = call("POST", u"/workspaces/create"_s, owner, QJsonObject{{u"name"_s, u"Mine"_s}});
        ASSERT_EQ(created.status, 200) << created.body.toStdString();
        workspace = created.object().value(u"id"_s).toString();
        const QJsonObject post{{u"workspace_id"_s, workspace}, {u"platform"_s, u"x"_s}, {u"text"_s, u"hi"_s}};
        // The status is not looked at here. An answer without an id yields an empty string, which
        // the assertion below turns into a failure.
        postId = call("POST", u"/social-posts/create"_s, owner, post).object().value(u"id"_s).toString();
        ASSERT_FALSE(postId.isEmpty());
    }

    // Signs the request as the given user and sends the body as compact JSON. The headers come in
    // by value, so adding to them leaves the caller's list as it was, and a test can pass the same
    // list twice.
    Answer call(const QByteArray &verb, const QString &path,
                const testing_support::InProcessBackend::TestUser &who, const QJsonObject &body = {},
                Headers headers = {})
    {
        headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + who.idToken.toUtf8())));
        QByteArray data;
        // An empty object counts as no body: neither data nor a content type is sent, which is
        // what the GET and DELETE calls rely on.
        if (!body.isEmpty()) {
            headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
            data = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        return http.send(verb, backend.baseUrl() + path, data, headers);
    }

    // Writes the right into the running server's own database instead of going through a share
    // link. The time comes from the server's clock, so the record agrees with what the routes see.
    // A second call for the same user is expected to replace the earlier right.
    void share(const QString &access)
    {
        backend::WorkspaceStore(backend.server().database())
            .share(workspace, other.uid, access, backend.server().clock().now());
    }

    testing_support::InProcessBackend backend;
    Http http;
    testing_support::InProcessBackend::TestUser owner, other;
    QString workspace, postId;
};

} // namespace

TEST_F(ContentRoutes, StrangerSeesNothingAndChangesNothing)
{
    const QString wsPath = u"/workspaces/"_s + workspace;
    const QJsonObject rename{{u"name"_s, u"stolen"_s}};
    // The answers are 404 and not 403, so a stranger cannot tell an existing workspace from one
    // that does not exist.
    EXPECT_EQ(call("GET", wsPath, other).status, 404);
    EXPECT_EQ(call("PATCH", wsPath, other, rename).status, 404);
    EXPECT_EQ(call("DELETE", wsPath, other).status, 404);
    EXPECT_EQ(call("GET", wsPath + u"/summary"_s, other).status, 404);
    EXPECT_EQ(call("GET", u"/social-posts?workspace_id="_s + workspace, other).status, 404);
    EXPECT_EQ(call("PATCH", u"/social-posts/"_s + postId, other, QJsonObject{{u"text"_s, u"x"_s}}).status, 404);
    // This body holds post ids and no workspace id, so the route can only learn which workspace is
    // meant from the posts themselves.
    const QJsonObject bulk{{u"action"_s, u"delete"_s}, {u"post_ids"_s, QJsonArray{postId}}};
    EXPECT_EQ(call("POST", u"/social-posts/bulk"_s, other, bulk).status, 404);
    EXPECT_EQ(call("GET", wsPath + u"/social-posts/export-csv"_s, other).status, 404);
    EXPECT_TRUE(call("GET", u"/workspaces"_s, other).array().isEmpty());
    // A user who has just been created and owns nothing still gets a normal answer from the list
    // route.
    EXPECT_EQ(call("GET", u"/workspaces"_s, backend.createUser()).status, 200);
    // Reading back as the owner shows that the refused calls had no effect: the name is still the
    // one from the setup and its single post is still there.
    EXPECT_EQ(call("GET", wsPath, owner).object().value(u"name"_s).toString(), u"Mine"_s);
    EXPECT_EQ(call("GET", u"/social-posts?workspace_id="_s + workspace, owner).array().size(), 1);
    // Sent without a token, so it is the missing sign-in that is reported, not the workspace.
    EXPECT_EQ(http.get(backend.baseUrl() + wsPath).status, 401);
}

TEST_F(ContentRoutes, ReadShareReadsButCannotWriteAndWriteShareCannotDelete)
{
    share(u"read"_s);
    const QString wsPath = u"/workspaces/"_s + workspace;
    const auto seen = call("GET", wsPath, other);
    EXPECT_EQ(seen.status, 200);
    EXPECT_EQ(seen.object().value(u"access"_s).toString(), u"read"_s);
    EXPECT_EQ(call("GET", u"/workspaces"_s, other).array().first().toObject().value(u"access"_s).toString(), u"read"_s);
    // Someone who may read already knows that the workspace exists, so a refused change is
    // answered with 403 and a reason instead of the stranger's 404.
    const auto refused = call("PATCH", wsPath, other, QJsonObject{{u"name"_s, u"x"_s}});
    EXPECT_EQ(refused.status, 403);
    EXPECT_FALSE(refused.detail().isEmpty());
    const QJsonObject post{{u"workspace_id"_s, workspace}, {u"platform"_s, u"x"_s}, {u"text"_s, u"y"_s}};
    EXPECT_EQ(call("POST", u"/social-posts/create"_s, other, post).status, 403);
    EXPECT_EQ(call("PATCH", u"/social-posts/"_s + postId, other, QJsonObject{{u"text"_s, u"x"_s}}).status, 403);

    // The same user now gets the higher right, and calls that were refused above must succeed.
    share(u"write"_s);
    EXPECT_EQ(call("PATCH", wsPath, other, QJsonObject{{u"tone"_s, u"calm"_s}}).status, 200);
    EXPECT_EQ(call("POST", u"/social-posts/create"_s, other, post).status, 200);
    EXPECT_EQ(call("DELETE", wsPath, other).status, 403);
    // Editors may remove posts, never the workspace itself.
    const QJsonObject bulk{{u"action"_s, u"delete"_s}, {u"post_ids"_s, QJsonArray{postId}}};
    EXPECT_EQ(call("POST", u"/social-posts/bulk"_s, other, bulk).status, 200);
    EXPECT_EQ(call("DELETE", wsPath, owner).status, 200);
    // The share must not outlive the workspace: its former editor now gets the same answer as a
    // stranger.
    EXPECT_EQ(call("GET", wsPath, other).status, 404);
}

TEST_F(ContentRoutes, ProjectCreationHonoursTheIdempotencyKey)
{
    const QJsonObject body{{u"project_name"_s, u"P"_s}, {u"workspace_id"_s, workspace}};
    const Headers key{{"Idempotency-Key", "abc-1"}};
    const auto first = call("POST", u"/projects/create"_s, owner, body, key).object().value(u"id"_s).toString();
    const auto again = call("POST", u"/projects/create"_s, owner, body, key).object().value(u"id"_s).toString();
    EXPECT_EQ(first, again);
    // Equal ids alone would not rule out a second stored project, so the list is counted as well.
    EXPECT_EQ(call("GET", u"/projects"_s, owner).array().size(), 1);
    // The same key from another user is theirs alone, and needs write access to the workspace.
    EXPECT_EQ(call("POST", u"/projects/create"_s, other, body, key).status, 404);
    // Without a workspace in the body nothing stands in this user's way, and the key they share
    // with the owner must not hand them the owner's project.
    const auto theirs = call("POST", u"/projects/create"_s, other, QJsonObject{{u"project_name"_s, u"Q"_s}}, key);
    EXPECT_NE(theirs.object().value(u"id"_s).toString(), first);
    EXPECT_EQ(call("DELETE", u"/projects/"_s + first, other).status, 404);
    const QJsonObject update{{u"project_id"_s, first}, {u"data"_s, QJsonObject{{u"is_favorite"_s, true}}}};
    EXPECT_EQ(call("PATCH", u"/projects/update"_s, other, update).status, 404);
}

TEST_F(ContentRoutes, GenerationsBelongToTheirUser)
{
    const QJsonObject body{{u"type"_s, u"script"_s}, {u"result"_s, u"r"_s}, {u"prompt"_s, u"p"_s}};
    const auto saved = call("POST", u"/generations"_s, owner, body);
    EXPECT_EQ(saved.status, 201);
    const auto id = saved.object().value(u"id"_s).toString();
    EXPECT_TRUE(call("GET", u"/generations?type=script"_s, other).array().isEmpty());
    EXPECT_EQ(call("DELETE", u"/generations/"_s + id, other).status, 404);
    // Deleting without an id clears only the caller's own generations. It succeeds even though
    // this user has none, and the owner's entry must still be listed afterwards.
    EXPECT_EQ(call("DELETE", u"/generations"_s, other).status, 200);
    EXPECT_EQ(call("GET", u"/generations?type=script"_s, owner).array().size(), 1);
    EXPECT_EQ(call("GET", u"/generations?type=hooks"_s, owner).array().size(), 0);
}

TEST(PostCsv, ParsesQuotedFieldsAndReportsBadFiles)
{
    // The blank line gives no record and the last line counts without a line end, so three records
    // remain. In the second one, the two commas after the quoted field make two empty fields, and
    // the line break inside the quotes stays part of the text.
    const auto records = backend::post_csv::parse("a,\"b,1\",\"say \"\"hi\"\"\"\r\n\"multi\nline\",,\r\n\r\nlast");
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records.at(0), (QStringList{u"a"_s, u"b,1"_s, u"say \"hi\""_s}));
    EXPECT_EQ(records.at(1), (QStringList{u"multi\nline"_s, QString(), QString()}));
    EXPECT_EQ(records.at(2), (QStringList{u"last"_s}));
    // Both a quote that is still open at the end of the data and text right after a closing quote
    // make the parser throw instead of guessing.
    EXPECT_THROW(backend::post_csv::parse("\"open"), std::runtime_error);
    EXPECT_THROW(backend::post_csv::parse("\"a\"b"), std::runtime_error);

    const auto noHeader = backend::post_csv::read("status\r\ndraft\r\n");
    EXPECT_EQ(noHeader.errors.size(), 2);
    // The header counts as row 1, so the bad time in the first post is reported for row 2. The
    // empty time in row 3 is accepted, as a post need not be scheduled.
    const auto badTime = backend::post_csv::read("platform,text,scheduled_at\nx,hi,tomorrow\nx,ok,\n");
    EXPECT_EQ(badTime.errors, QStringList{u"Row 2: scheduled_at is not an ISO-8601 time."_s});
}

// Texts a spreadsheet would run, and the ones a CSV reader trips on.
const QStringList kAwkwardTexts = {
    u"=HYPERLINK(\"http://x\",\"y\")"_s, u"+1 more"_s, u"-5 degrees"_s, u"@here"_s, u"\tTabbed"_s,
    u"\rreturn first"_s, u"'=already marked"_s, u"plain, with a comma"_s, u"two\nlines \"quoted\""_s,
    u"windows\r\nline end"_s, u"  padded  "_s, u"caf\u00e9 \u263a"_s,
};

// Two demands pull against each other here: no exported field may start with a character that
// makes a spreadsheet run it, yet the import must return the exact text. The sample that already
// starts with an apostrophe checks that the reader does not strip a mark the user typed.
TEST(PostCsv, TheExportDisarmsFormulasAndTheImportTakesBackWhatItWrote)
{
    QJsonArray posts;
    for (const auto &text : kAwkwardTexts)
        posts.append(QJsonObject{{u"platform"_s, u"x"_s}, {u"status"_s, u"scheduled"_s}, {u"text"_s, text},
                                 {u"title"_s, u"=1+1"_s}, {u"scheduled_at"_s, u"2026-03-02T09:00:00.000Z"_s}});
    const auto csv = backend::post_csv::write(posts);
    const auto records = backend::post_csv::parse(csv);
    // One record more than there are posts, for the header, which is why the loop below starts at
    // 1.
    ASSERT_EQ(records.size(), posts.size() + 1);
    for (qsizetype r = 1; r < records.size(); ++r) {
        for (const auto &field : records.at(r))
            EXPECT_FALSE(!field.isEmpty() && QStringView(u"=+-@\t\r").contains(field.front())) << field.toStdString();
    }
    const auto back = backend::post_csv::read(csv);
    ASSERT_TRUE(back.errors.isEmpty()) << back.errors.join(u"; "_s).toStdString();
    // Whole objects are compared, so a changed time format or an added key would fail just as a
    // changed text would.
    EXPECT_EQ(back.posts, posts);
}

TEST_F(ContentRoutes, ExportedPostsImportAsTheyWere)
{
    const auto copy = call("POST", u"/workspaces/create"_s, owner, {{u"name"_s, u"Copy"_s}}).object().value(u"id"_s).toString();
    // With the post from the setup, the workspace then holds 13 posts: that one and the 12 awkward
    // texts.
    for (const auto &text : kAwkwardTexts)
        ASSERT_EQ(call("POST", u"/social-posts/create"_s, owner,
                       {{u"workspace_id"_s, workspace}, {u"platform"_s, u"x"_s}, {u"text"_s, text}}).status, 200);
    const auto exported = call("GET", u"/workspaces/"_s + workspace + u"/social-posts/export-csv"_s, owner);
    ASSERT_EQ(exported.status, 200);
    const QByteArray boundary = "csv-boundary";
    // Built by hand because the helper sends only JSON. The file name contains a semicolon, so the
    // upload also goes through the quoted header parameters that are tested on their own below.
    const auto imported = http.send(
        "POST", backend.baseUrl() + u"/workspaces/"_s + copy + u"/social-posts/import-csv"_s,
        "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"posts; march.csv\"\r\n"
            "Content-Type: text/csv\r\n\r\n" + exported.body + "\r\n--" + boundary + "--\r\n",
        {{"Authorization", "Bearer " + owner.idToken.toUtf8()}, {"Content-Type", "multipart/form-data; boundary=" + boundary}});
    ASSERT_EQ(imported.status, 200) << imported.body.toStdString();
    const auto texts = [this](const QString &id) {
        QStringList list;
        for (const auto &post : call("GET", u"/social-posts?workspace_id="_s + id, owner).array())
            list.append(post.toObject().value(u"text"_s).toString());
        // Sorted, because the import need not keep the order of the posts. Duplicates stay in the
        // list, so a post lost or taken in twice still shows.
        list.sort();
        return list;
    };
    EXPECT_EQ(texts(copy), texts(workspace));
}

TEST(Multipart, QuotedParametersKeepTheirSemicolonsAndQuotes)
{
    // The optional tells a missing parameter from an empty one: filename="" gives an empty value,
    // while a filename that appears only inside the quoted name gives none. Parameter names match
    // in either case. A backslash is dropped before a quote or another backslash but kept before
    // other characters, so back\slash.txt stays whole. A quote left open runs to the end of the
    // value.
    const struct {
        QByteArray value;
        QByteArray name;
        std::optional<QByteArray> expected;
    } parameters[] = {
        {"form-data; name=\"file\"; filename=\"Q3 plan; final.pdf\"", "filename", "Q3 plan; final.pdf"},
        {"form-data; name=\"file\"; filename=\"Q3 plan; final.pdf\"", "name", "file"},
        {"form-data; name=file; FILENAME=\"a \\\"b\\\" c.txt\"", "filename", "a \"b\" c.txt"},
        {"form-data; filename=\"C:\\\\x\\\\y.txt\"", "filename", "C:\\x\\y.txt"},
        {"form-data; filename=\"back\\slash.txt\"", "filename", "back\\slash.txt"},
        {"form-data; filename=\"\"", "filename", ""},
        {"form-data; name=\"a;filename=b\"", "filename", std::nullopt},
        {"multipart/form-data; boundary=\"x; y\"", "boundary", "x; y"},
        {"text/html; charset = utf-8 ; q=1", "charset", "utf-8"},
        {"form-data; name=\"open", "name", "open"},
        {"form-data", "name", std::nullopt},
    };
    for (const auto &c : parameters)
        EXPECT_EQ(backend::headerParameter(c.value, c.name), c.expected) << c.value.toStdString();

    backend::RequestContext::Raw raw;
    // The boundary itself contains a semicolon and a space, so the parts are found only if it is
    // read as a quoted parameter.
    raw.headers = {{"Content-Type", "multipart/form-data; boundary=\"b; 1\""}};
    raw.body = "--b; 1\r\nContent-Disposition: form-data; name=\"file\"; filename=\"Q3 plan; final.pdf\"\r\n"
               "Content-Type: application/pdf\r\n\r\n%PDF-1.4\r\n--b; 1--\r\n";
    const auto parts = backend::multipartParts(backend::RequestContext(std::move(raw)));
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts.first().name, u"file"_s);
    EXPECT_EQ(parts.first().fileName, u"Q3 plan; final.pdf"_s);
    // The line break before the closing boundary belongs to the delimiter and must not end up in
    // the file's data.
    EXPECT_EQ(parts.first().data, "%PDF-1.4");
}

TEST(PostText, DeterministicAndWithinThePlatformLength)
{
    backend::post_text::Brand brand{.name = u"Nordic Trails"_s, .niche = u"hiking gear"_s,
                                    .tone = u"bold"_s, .audience = u"weekend hikers"_s};
    for (const auto &platform : {u"x"_s, u"bluesky"_s, u"instagram"_s, u"linkedin"_s, u"threads"_s}) {
        const auto topic = u"choosing boots for wet autumn trails in the mountains"_s;
        const auto text = backend::post_text::generate(topic, platform, brand);
        // The same topic, platform and brand must give the same text, which would fail if chance
        // or the time played a part.
        EXPECT_EQ(text, backend::post_text::generate(topic, platform, brand));
        EXPECT_LE(text.size(), backend::post_text::rulesFor(platform).maxLength) << platform.toStdString();
        EXPECT_TRUE(text.contains(u'#')) << text.toStdString();
    }
    // Hashtags are made from several words by joining them with capitals: "trail snacks" becomes
    // #TrailSnacks, and the brand name gives #NordicTrails.
    const auto post = backend::post_text::generate(u"trail snacks"_s, u"instagram"_s, brand);
    EXPECT_TRUE(post.contains(u"Nordic Trails"_s));
    EXPECT_TRUE(post.contains(u"weekend hikers"_s));
    EXPECT_TRUE(post.contains(u"#TrailSnacks"_s));
    EXPECT_TRUE(post.contains(u"#NordicTrails"_s));
}

TEST(Uploads, ImageTypesByMagicBytesAndStoredNames)
{
    EXPECT_EQ(backend::uploads::imageTypeOf("\x89PNG\r\n\x1a\nrest"), "image/png");
    EXPECT_EQ(backend::uploads::imageTypeOf("\xff\xd8\xff\xe0"), "image/jpeg");
    EXPECT_EQ(backend::uploads::imageTypeOf("GIF89a..."), "image/gif");
    // The length is given because the data contains zero bytes, at which a plain C string would
    // end. The four parts of 4 bytes each make 16.
    EXPECT_EQ(backend::uploads::imageTypeOf(QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16)), "image/webp");
    // Content that is not recognised gives an empty type instead of an error.
    EXPECT_EQ(backend::uploads::imageTypeOf("<svg></svg>"), "");
    EXPECT_TRUE(backend::uploads::isStoredName(u"0f8fad5b-d9cb-469f-a165-70867728950e.png"_s));
    // The same name passes one line above, so it is the leading path that makes this one fail.
    EXPECT_FALSE(backend::uploads::isStoredName(u"../0f8fad5b-d9cb-469f-a165-70867728950e.png"_s));
    EXPECT_FALSE(backend::uploads::isStoredName(u"secret.txt"_s));
}
