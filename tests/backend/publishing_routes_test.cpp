/*
 * Takes the publishing routes for LinkedIn, Reddit and YouTube through their whole course:
 * connecting an account on a consent page, sending or scheduling a post, and the scheduler sending
 * it when its time comes. A sent post can leave two rows, a job in platform_posts and a record in
 * social_posts that the workspace calendar shows, and many of the tests check that the two agree.
 * Requests go through call() and multipart(), which sign as the fixture's current user. Time comes
 * from the server's own clock, which the tests move forward so that they need not wait. The
 * scheduler runs by itself in the background, so its results are polled for and not expected at
 * once.
 */
#include "http_client.h"

#include "clock.h"
#include "jobs/publishing_scheduler.h"
#include "server.h"
#include "store/database.h"
#include "store/post_store.h"
#include "store/workspace_store.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <QSqlQuery>
#include <QUrlQuery>

#include <cstdlib>
#include <functional>

#include "support/task_runner.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using User = testing_support::InProcessBackend::TestUser;

namespace {

// Makes the scheduler of the backend built next look every few milliseconds.
struct FastScheduler {
    // The interval is set through a static function, not on a scheduler object, so it must be in
    // place before the backend starts.
    FastScheduler() { backend::PublishingScheduler::setIntervalForTesting(std::chrono::milliseconds(10)); }
    ~FastScheduler() { backend::PublishingScheduler::setIntervalForTesting(std::chrono::milliseconds(0)); }
};

using Fields = QList<std::pair<QString, QByteArray>>;
// One file part of a form: the form field it belongs to, the name and type the sender claims, and
// the content, which need not match either.
struct File {
    QString field, fileName;
    QByteArray type, bytes;
};

// Each test gets a backend of its own with one user who has no connected accounts yet.
class PublishingRoutes : public ::testing::Test {
protected:
    void SetUp() override { user = backend.createUser(u"poster@example.com"_s); }

    // Signs with whoever is the current user, so a test switches users by assigning the member.
    // The headers are taken by value because the token is appended to them.
    Answer call(const QByteArray &verb, const QString &path, const QByteArray &body = {}, Headers headers = {})
    {
        headers.append({"Authorization", "Bearer " + user.idToken.toUtf8()});
        return http.send(verb, backend.baseUrl() + path, body, headers);
    }

    // Writes the form by hand, so tests can send file names, types and content that don't fit
    // together. A field becomes a boundary line, a disposition header with its name, an empty line
    // and the value. The values go in as they are, so none of them may contain the boundary.
    Answer multipart(const QString &path, const Fields &fields, const QList<File> &files = {})
    {
        QByteArray body;
        const QByteArray boundary = "----vantrel-test-boundary";
        for (const auto &[name, value] : fields) {
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name.toUtf8() + "\"\r\n\r\n"
                    + value + "\r\n";
        }
        // A file part differs from a field in having a file name and a content type of its own.
        for (const auto &file : files) {
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + file.field.toUtf8()
                    + "\"; filename=\"" + file.fileName.toUtf8() + "\"\r\nContent-Type: " + file.type + "\r\n\r\n"
                    + file.bytes + "\r\n";
        }
        // The two extra dashes at the end mark the last boundary; without them the form is
        // incomplete.
        body += "--" + boundary + "--\r\n";
        return call("POST", path, body, {{"Content-Type", "multipart/form-data; boundary=" + boundary}});
    }

    // Walks the consent page the connect link opens, as a browser would.
    void connect(const QString &platform, const QByteArray &decision = "allow")
    {
        const auto link = call("GET", u"/%1/connect-url"_s.arg(platform)).object().value(u"url"_s).toString();
        ASSERT_TRUE(link.startsWith(backend.baseUrl())) << link.toStdString();
        // The page is opened without a token, as a browser following a link would do. The state in
        // the link is all that tells the server who asked.
        const auto page = http.get(link);
        ASSERT_EQ(page.status, 200);
        // The page has to name the account, so that the person can see whom they are connecting.
        EXPECT_TRUE(page.body.contains(user.email.toUtf8())) << page.body.toStdString();
        // The state is decoded from the link and encoded again for the form, so characters such as
        // + or & arrive unchanged.
        const auto state = QUrlQuery(QUrl(link)).queryItemValue(u"state"_s, QUrl::FullyDecoded);
        const auto answer = http.send("POST", backend.baseUrl() + u"/%1/connect"_s.arg(platform),
                                      "state=" + QUrl::toPercentEncoding(state) + "&decision=" + decision,
                                      {{"Content-Type", "application/x-www-form-urlencoded"}});
        // A denial is a valid decision too and is answered with 200; only the status route shows
        // the difference.
        ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
        // Kept so that a test can send the same state a second time.
        lastState = state;
    }

    // Takes the owner as an argument, because some cases need a workspace that the current user
    // does not own.
    QString createWorkspace(const User &owner)
    {
        return http.postJson(backend.baseUrl() + u"/workspaces/create"_s, QJsonObject{{u"name"_s, u"W"_s}}, owner.idToken)
            .object()
            .value(u"id"_s)
            .toString();
    }
    // Lists the posts as the current user sees them, which is also what the calendar is checked
    // against.
    QJsonArray workspacePosts(const QString &workspace)
    {
        return call("GET", u"/social-posts?workspace_id="_s + workspace).array();
    }
    // Counts the jobs of all users that still wait to be sent, read straight from the table.
    int waitingJobs()
    {
        return backend.server().database().scalar(u"SELECT COUNT(*) FROM platform_posts WHERE status = 'scheduled'"_s).toInt();
    }
    // Counts from the server's clock and not the computer's, so the time stays right after a test
    // has moved that clock. A negative number gives a time in the past.
    QByteArray inMinutes(int minutes)
    {
        return backend.server().clock().now().addSecs(60 * minutes).toString(Qt::ISODateWithMs).toUtf8();
    }

    // Must stay above the backend. Members are built in the order they are declared, so the short
    // interval is set before the backend starts, and they are destroyed in reverse, so it is reset
    // only after the backend is gone.
    FastScheduler fast;
    testing_support::InProcessBackend backend;
    Http http;
    User user;
    QString lastState;
};

} // namespace

TEST_F(PublishingRoutes, ConsentPageConnectsOnlyTheUserWhoAskedAndOnlyOnce)
{
    // Denying comes first, so the check after it shows that opening the page and answering it is
    // not enough. The allowed connection then leaves its state behind for the replay.
    for (const auto &platform : {u"linkedin"_s, u"reddit"_s, u"youtube"_s}) {
        const auto before = call("GET", u"/%1/status"_s.arg(platform)).object();
        EXPECT_FALSE(before.value(u"connected"_s).toBool()) << platform.toStdString();
        EXPECT_TRUE(before.value(u"configured"_s).toBool());
        connect(platform, "deny");
        EXPECT_FALSE(call("GET", u"/%1/status"_s.arg(platform)).object().value(u"connected"_s).toBool());
        connect(platform);
        EXPECT_TRUE(call("GET", u"/%1/status"_s.arg(platform)).object().value(u"connected"_s).toBool());
        // A used state cannot connect again.
        const auto replay = http.send("POST", backend.baseUrl() + u"/%1/connect"_s.arg(platform),
                                      "state=" + QUrl::toPercentEncoding(lastState) + "&decision=allow",
                                      {{"Content-Type", "application/x-www-form-urlencoded"}});
        EXPECT_EQ(replay.status, 400);
    }
    // The name shown is the part of the user's address before the @.
    EXPECT_EQ(call("GET", u"/reddit/status"_s).object().value(u"username"_s).toString(), u"poster"_s);
    EXPECT_FALSE(call("GET", u"/youtube/status"_s).object().value(u"channel_title"_s).toString().isEmpty());

    // Another user stays unconnected.
    const auto other = backend.createUser();
    EXPECT_FALSE(http.get(backend.baseUrl() + u"/linkedin/status"_s, other.idToken).object().value(u"connected"_s).toBool());

    EXPECT_EQ(call("POST", u"/linkedin/disconnect"_s).status, 200);
    EXPECT_FALSE(call("GET", u"/linkedin/status"_s).object().value(u"connected"_s).toBool());
    const auto platforms = call("GET", u"/platforms"_s).object().value(u"platforms"_s).toArray();
    // The list has a fixed order in which LinkedIn is first and Reddit second. Only LinkedIn was
    // disconnected, so the other connection must still stand.
    ASSERT_EQ(platforms.size(), 6);
    EXPECT_FALSE(platforms.at(0).toObject().value(u"connected"_s).toBool());
    EXPECT_TRUE(platforms.at(1).toObject().value(u"connected"_s).toBool());
}

TEST_F(PublishingRoutes, PlatformListSaysWhichPlatformsPublishAndWhyOthersDoNotYet)
{
    const auto platforms = call("GET", u"/platforms"_s).object().value(u"platforms"_s).toArray();
    struct Expected { const char *id, *name; bool supported; };
    // Rows are compared by position, so this is also the order in which the platforms must be
    // listed.
    const Expected expected[] = {{"linkedin", "LinkedIn", true}, {"reddit", "Reddit", true},
                                 {"youtube", "YouTube", true},   {"instagram", "Instagram", false},
                                 {"twitter", "X", false},        {"tiktok", "TikTok", false}};
    // Fatal, because the loop uses the answer's index on the array above and a longer list would
    // read past its end.
    ASSERT_EQ(platforms.size(), int(std::size(expected)));
    for (int i = 0; i < platforms.size(); ++i) {
        const auto platform = platforms.at(i).toObject();
        const auto &e = expected[i];
        EXPECT_EQ(platform.value(u"id"_s).toString(), QString::fromLatin1(e.id));
        EXPECT_EQ(platform.value(u"display_name"_s).toString(), QString::fromLatin1(e.name)) << e.id;
        // Compares the JSON values themselves. With toBool() a missing field would read as false
        // and pass for the unsupported platforms.
        EXPECT_EQ(platform.value(u"publish_supported"_s), QJsonValue(e.supported)) << e.id;
        const auto reason = platform.value(u"coming_soon_reason"_s);
        // The two sides must be opposites: an unsupported platform needs a reason that is not
        // empty, and a supported one must not have any.
        EXPECT_EQ(reason.isString() && !reason.toString().isEmpty(), !e.supported) << e.id;
    }
}

TEST_F(PublishingRoutes, ConsentPageEscapesWhatItEchoesAndRefusesStrangeStates)
{
    // The encoded state reads as a script element. It must be refused, and the error page must not
    // repeat it as live markup.
    const auto page = http.get(backend.baseUrl() + u"/linkedin/connect?state=%3Cscript%3Ealert(1)%3C%2Fscript%3E"_s);
    EXPECT_EQ(page.status, 400);
    EXPECT_FALSE(page.body.contains("<script>"));
    // A state made for one platform does not connect another.
    const auto link = call("GET", u"/linkedin/connect-url"_s).object().value(u"url"_s).toString();
    const auto state = QUrlQuery(QUrl(link)).queryItemValue(u"state"_s, QUrl::FullyDecoded);
    EXPECT_EQ(http.get(backend.baseUrl() + u"/reddit/connect?state="_s + state).status, 400);
    // The link has not been used to connect, so its age is the only thing that changed. Eleven
    // minutes is already too old.
    backend.server().clock().advance(std::chrono::minutes(11));
    EXPECT_EQ(http.get(link).status, 400) << "the state expired";
    backend.server().clock().reset();
}

TEST_F(PublishingRoutes, PublishingNeedsAConnectionAndValidFields)
{
    // Nothing is connected yet, so good text is still refused. The same form passes once the
    // account is connected.
    EXPECT_EQ(multipart(u"/linkedin/posts/publish-now"_s, {{u"text"_s, "Hello"}}).status, 400);
    connect(u"linkedin"_s);
    connect(u"reddit"_s);
    const auto published = multipart(u"/linkedin/posts/publish-now"_s, {{u"text"_s, "Hello"}});
    ASSERT_EQ(published.status, 200) << published.body.toStdString();
    EXPECT_EQ(published.object().value(u"status"_s).toString(), u"published"_s);
    EXPECT_EQ(multipart(u"/linkedin/posts/publish-now"_s, {{u"text"_s, " "}}).status, 422);
    // Name and type both claim a PNG but the bytes are plain text, so the route has to look at the
    // content to answer 415.
    EXPECT_EQ(multipart(u"/linkedin/posts/publish-now"_s, {{u"text"_s, "x"}},
                        {{u"image"_s, u"a.png"_s, "image/png", "not an image"}}).status,
              415);
    // The time must be a timestamp; words such as "tomorrow" are not interpreted.
    EXPECT_EQ(multipart(u"/linkedin/posts/schedule"_s, {{u"text"_s, "x"}, {u"publish_at"_s, "tomorrow"}}).status, 422);

    struct Case {
        const char *name;
        Fields fields;
        int status;
    };
    // A subreddit may be written with or without its r/ prefix. The refused rows are a name that
    // is a path, a title of blanks only and a link whose scheme is not a web one.
    const Case reddit[] = {
        {"valid", {{u"subreddit"_s, "r/baking"}, {u"title"_s, "Bread"}, {u"text"_s, "Body"}}, 200},
        {"with link", {{u"subreddit"_s, "baking"}, {u"title"_s, "Bread"}, {u"url"_s, "https://example.com/b"}}, 200},
        {"bad subreddit", {{u"subreddit"_s, "../etc"}, {u"title"_s, "Bread"}}, 422},
        {"no title", {{u"subreddit"_s, "baking"}, {u"title"_s, " "}}, 422},
        {"script link", {{u"subreddit"_s, "baking"}, {u"title"_s, "T"}, {u"url"_s, "javascript:alert(1)"}}, 422},
    };
    for (const auto &c : reddit)
        EXPECT_EQ(multipart(u"/reddit/posts/publish-now"_s, c.fields).status, c.status) << c.name;
}

TEST_F(PublishingRoutes, SchedulerPublishesAtTheGivenTimeAndUpdatesTheWorkspacePost)
{
    connect(u"linkedin"_s);
    const auto workspace = http.postJson(backend.baseUrl() + u"/workspaces/create"_s,
                                         QJsonObject{{u"name"_s, u"W"_s}}, user.idToken)
                               .object()
                               .value(u"id"_s)
                               .toString();
    const auto postId = http.postJson(backend.baseUrl() + u"/social-posts/create"_s,
                                      QJsonObject{{u"workspace_id"_s, workspace}, {u"platform"_s, u"linkedin"_s},
                                                  {u"text"_s, u"Launch day"_s}},
                                      user.idToken)
                            .object()
                            .value(u"id"_s)
                            .toString();
    ASSERT_FALSE(postId.isEmpty());
    // Five minutes ahead by the server's clock, which stands still for this purpose until the test
    // advances it.
    const auto at = backend.server().clock().now().addSecs(300);
    // Naming an existing post ties the job to it, so the scheduler's result appears on that post
    // and no second one is needed.
    const auto scheduled = multipart(u"/linkedin/posts/schedule"_s,
                                     {{u"text"_s, "Launch day"},
                                      {u"publish_at"_s, at.toString(Qt::ISODateWithMs).toUtf8()},
                                      {u"social_post_id"_s, postId.toUtf8()}});
    ASSERT_EQ(scheduled.status, 200) << scheduled.body.toStdString();
    EXPECT_EQ(scheduled.object().value(u"status"_s).toString(), u"scheduled"_s);
    // Reads the stored post directly, so the checks see what the scheduler wrote without another
    // request.
    backend::PostStore posts(backend.server().database());
    EXPECT_EQ(posts.get(postId).value(u"status"_s).toString(), u"scheduled"_s);

    // Not yet: the scheduler runs but the time has not come.
    EXPECT_FALSE(testing_support::waitUntil(
        [&] { return posts.get(postId).value(u"status"_s).toString() == u"published"_s; }, std::chrono::milliseconds(100)));
    // One second more than the 300 of the schedule, which makes the post due.
    backend.server().clock().advance(std::chrono::seconds(301));
    // The scheduler picks the post up on its next look, some milliseconds later, so the status has
    // to be polled.
    EXPECT_TRUE(testing_support::waitUntil(
        [&] { return posts.get(postId).value(u"status"_s).toString() == u"published"_s; }));
    EXPECT_FALSE(posts.get(postId).value(u"published_at"_s).toString().isEmpty());

    // Another user's post cannot be mirrored.
    user = backend.createUser();
    // The new user needs a connection of their own; without one the request could fail for that
    // reason instead of the foreign post.
    connect(u"linkedin"_s);
    EXPECT_EQ(multipart(u"/linkedin/posts/schedule"_s,
                        {{u"text"_s, "x"}, {u"publish_at"_s, at.toString(Qt::ISODateWithMs).toUtf8()},
                         {u"social_post_id"_s, postId.toUtf8()}})
                  .status,
              404);
}

TEST_F(PublishingRoutes, ScheduledPostFailsWhenTheAccountIsDisconnectedFirst)
{
    connect(u"reddit"_s);
    const auto at = backend.server().clock().now().addSecs(60);
    const auto scheduled = multipart(u"/reddit/posts/schedule"_s,
                                     {{u"subreddit"_s, "baking"}, {u"title"_s, "Bread"},
                                      {u"publish_at"_s, at.toString(Qt::ISODateWithMs).toUtf8()}});
    ASSERT_EQ(scheduled.status, 200) << scheduled.body.toStdString();
    // The account was still connected when the post was accepted, so the lack of a connection can
    // only show when the post comes due.
    call("POST", u"/reddit/disconnect"_s);
    backend.server().clock().advance(std::chrono::seconds(61));
    // Called directly, so the test gets the number of posts handled. The second call finds
    // nothing, because a post that could not be sent does not stay in the queue to be tried again.
    EXPECT_EQ(backend::publishDuePosts(backend.server().context()), 1);
    EXPECT_EQ(backend::publishDuePosts(backend.server().context()), 0) << "a post is handled once";
}

TEST_F(PublishingRoutes, APostRemovedWithItsWorkspaceIsNotSent)
{
    connect(u"linkedin"_s);
    const auto workspace = http.postJson(backend.baseUrl() + u"/workspaces/create"_s,
                                         QJsonObject{{u"name"_s, u"W"_s}}, user.idToken)
                               .object()
                               .value(u"id"_s)
                               .toString();
    const auto at = backend.server().clock().now().addSecs(300);
    // Only the workspace is named here, so the route creates the post itself and returns its id in
    // social_post_id.
    const auto scheduled = multipart(u"/linkedin/posts/schedule"_s,
                                     {{u"text"_s, "Launch day"},
                                      {u"publish_at"_s, at.toString(Qt::ISODateWithMs).toUtf8()},
                                      {u"workspace_id"_s, workspace.toUtf8()}});
    ASSERT_EQ(scheduled.status, 200) << scheduled.body.toStdString();
    ASSERT_EQ(call("DELETE", u"/workspaces/"_s + workspace).status, 200);
    // The removal may finish off the request thread.
    ASSERT_TRUE(testing_support::waitUntil([&] {
        // An empty object means that the post is gone. The test goes on only then, because
        // advancing the clock earlier could let the job run before the removal is complete.
        return backend::PostStore(backend.server().database()).get(scheduled.object().value(u"social_post_id"_s).toString()).isEmpty();
    }));

    backend.server().clock().advance(std::chrono::seconds(301));
    // The returned count is not checked, since what matters is that nothing was published, whether
    // the job was deleted or merely passed over.
    backend::publishDuePosts(backend.server().context());
    const auto sent = backend.server().database().scalar(
        u"SELECT COUNT(*) FROM platform_posts WHERE status = 'published'"_s, {});
    EXPECT_EQ(sent.toInt(), 0);
    EXPECT_EQ(backend::publishDuePosts(backend.server().context()), 0) << "nothing is left waiting";
}

TEST_F(PublishingRoutes, YouTubeUploadIsStoredAndServedBack)
{
    connect(u"youtube"_s);
    // The length is given because the data begins with zero bytes, at which a plain string would
    // end: 4 bytes and 25 characters make 29. The literal is split because the f of "ftyp" is a
    // hex digit and would otherwise become part of the \x18 escape.
    const QByteArray video("\x00\x00\x00\x18" "ftypmp42 fake video bytes", 29);
    // The file name tries to climb out of its folder. The upload must still succeed and be
    // reachable under a link of this backend.
    const auto uploaded = multipart(u"/youtube/upload"_s,
                                    {{u"title"_s, "My video"}, {u"description"_s, "About"}, {u"tags"_s, "a, b"},
                                     {u"privacy_status"_s, "unlisted"}},
                                    {{u"video"_s, u"../../clip.mp4"_s, "video/mp4", video}});
    ASSERT_EQ(uploaded.status, 200) << uploaded.body.toStdString();
    const auto url = uploaded.object().value(u"video_url"_s).toString();
    ASSERT_TRUE(url.startsWith(backend.baseUrl()));
    const auto served = http.get(url);
    EXPECT_EQ(served.status, 200);
    // The same bytes must come back, including the zeros at the start.
    EXPECT_EQ(served.body, video);
    EXPECT_EQ(served.header("Content-Type"), "video/mp4");
    // The encoded slashes turn into a path only after decoding, so this checks that the route
    // doesn't follow them out of the video folder.
    EXPECT_EQ(http.get(backend.baseUrl() + u"/youtube/videos/..%2F..%2Fsecret"_s).status, 404);

    // A file sent as plain bytes is served as the video type of its name, else as plain bytes.
    struct Named {
        QString name;
        QByteArray type;
    };
    // The capital letters in the first name show that the ending is matched without regard to
    // case. An ending that is no video type stays plain bytes.
    const Named named[] = {{u"clip.MOV"_s, "video/quicktime"}, {u"clip.webm"_s, "video/webm"},
                           {u"clip.exe"_s, "application/octet-stream"}};
    for (const Named &n : named) {
        const auto sent = multipart(u"/youtube/upload"_s, {{u"title"_s, "Named"}},
                                    {{u"video"_s, n.name, "application/octet-stream", video}});
        ASSERT_EQ(sent.status, 200) << sent.body.toStdString();
        EXPECT_EQ(http.get(sent.object().value(u"video_url"_s).toString()).header("Content-Type"), n.type)
            << n.name.toStdString();
    }
    EXPECT_EQ(multipart(u"/youtube/upload"_s, {{u"title"_s, "No file"}}).status, 422);
    // The file is fine here, so the unknown privacy value is what gets the form refused.
    EXPECT_EQ(multipart(u"/youtube/upload"_s, {{u"title"_s, "T"}, {u"privacy_status"_s, "everyone"}},
                        {{u"video"_s, u"v.mp4"_s, "video/mp4", video}})
                  .status,
              422);
}

TEST_F(PublishingRoutes, EachPostSentIntoAWorkspaceIsRecordedThereWithItsOwnJob)
{
    // All three accounts are connected up front, since the loop below sends to each platform in
    // turn.
    for (const auto &platform : {u"linkedin"_s, u"reddit"_s, u"youtube"_s})
        connect(platform);
    const auto workspace = createWorkspace(user);
    const QByteArray into = workspace.toUtf8();
    const QByteArray video("\x00\x00\x00\x18" "ftypmp42 fake video bytes", 29);
    // One form to send, together with the text its record should have afterwards.
    struct Send {
        Fields fields;
        QString text;  // what the calendar shows
    };
    // Two sends to the same platform and workspace. The files go with both of them and are empty
    // except for YouTube.
    struct Case {
        QString platform, path;
        Send first, second;
        QList<File> files;
    };
    // What a record shows depends on the platform: LinkedIn its text, Reddit the text or else the
    // link, YouTube the title. The second Reddit post has no text, so its link is expected. The
    // url inside the first one's platform data differs from anything else sent, so it can be
    // recognised later.
    const QList<Case> cases = {
        {u"linkedin"_s, u"/linkedin/posts/schedule"_s,
         {{{u"text"_s, "First launch"}, {u"publish_at"_s, inMinutes(10)}, {u"workspace_id"_s, into}}, u"First launch"_s},
         {{{u"text"_s, "Second launch"}, {u"publish_at"_s, inMinutes(20)}, {u"workspace_id"_s, into}}, u"Second launch"_s},
         {}},
        {u"reddit"_s, u"/reddit/posts/schedule"_s,
         {{{u"subreddit"_s, "baking"}, {u"title"_s, "Bread"}, {u"text"_s, "Sourdough"}, {u"publish_at"_s, inMinutes(10)},
           {u"workspace_id"_s, into}, {u"platform_data"_s, R"({"subreddit":"baking","is_link":false,"url":"https://x.io"})"}},
          u"Sourdough"_s},
         {{{u"subreddit"_s, "baking"}, {u"title"_s, "Rye"}, {u"url"_s, "https://example.com/rye"},
           {u"publish_at"_s, inMinutes(20)}, {u"workspace_id"_s, into}},
          u"https://example.com/rye"_s},
         {}},
        {u"youtube"_s, u"/youtube/upload"_s,
         {{{u"title"_s, "Tour"}, {u"publish_at"_s, inMinutes(10)}, {u"workspace_id"_s, into},
           {u"platform_data"_s, R"({"privacy":"unlisted"})"}},
          u"Tour"_s},
         {{{u"title"_s, "Second tour"}, {u"publish_at"_s, inMinutes(20)}, {u"workspace_id"_s, into}}, u"Second tour"_s},
         {{u"video"_s, u"tour.mp4"_s, "video/mp4", video}}},
    };
    for (const Case &c : cases) {
        // Maps each record to the job that the route answered with. If the second send reused the
        // first one's record, it would overwrite that key and leave one entry where two are
        // expected.
        QHash<QString, QJsonObject> jobOfPost;
        for (const Send &send : {c.first, c.second}) {
            const auto sent = multipart(c.path, send.fields, c.files);
            ASSERT_EQ(sent.status, 200) << c.path.toStdString() << sent.body.toStdString();
            const auto job = sent.object();
            ASSERT_FALSE(job.value(u"social_post_id"_s).toString().isEmpty()) << c.path.toStdString();
            jobOfPost.insert(job.value(u"social_post_id"_s).toString(), job);
        }
        ASSERT_EQ(jobOfPost.size(), 2) << c.platform.toStdString() << ": the second send made a post of its own";

        QStringList texts;
        for (const auto &value : workspacePosts(workspace)) {
            const auto post = value.toObject();
            // All platforms share one workspace, so the list also holds the posts of the earlier
            // rounds.
            if (post.value(u"platform"_s).toString() != c.platform)
                continue;
            texts << post.value(u"text"_s).toString();
            // A record that neither send returned would be one too many, so it fails here.
            ASSERT_TRUE(jobOfPost.contains(post.value(u"id"_s).toString())) << c.platform.toStdString();
            const auto job = jobOfPost.value(post.value(u"id"_s).toString());
            EXPECT_EQ(post.value(u"status"_s).toString(), u"scheduled"_s);
            EXPECT_EQ(post.value(u"scheduled_at"_s).toString(), job.value(u"publish_at"_s).toString())
                << c.platform.toStdString() << ": the calendar and the job agree";
        }
        // Both lists are sorted because the order of the calendar is not what this test is about.
        texts.sort();
        QStringList expected{c.first.text, c.second.text};
        expected.sort();
        EXPECT_EQ(texts, expected) << c.platform.toStdString();
    }

    // The sender's own fields are kept as it sent them; the video's link is the record's.
    for (const auto &value : workspacePosts(workspace)) {
        const auto post = value.toObject();
        const auto data = post.value(u"platform_data"_s).toObject();
        // The link was sent inside the platform data next to is_link false, and it must survive as
        // it was.
        if (post.value(u"text"_s).toString() == u"Sourdough"_s)
            EXPECT_EQ(data.value(u"url"_s).toString(), u"https://x.io"_s);
        if (post.value(u"text"_s).toString() == u"Tour"_s) {
            EXPECT_EQ(data.value(u"privacy"_s).toString(), u"unlisted"_s);
            // The form had no link for the video, so this one comes from the stored upload.
            EXPECT_TRUE(post.value(u"video_url"_s).toString().startsWith(backend.baseUrl()));
        }
    }

    // Three platforms with two posts each.
    EXPECT_EQ(waitingJobs(), 6);
    // The posts were set for 10 and 20 minutes ahead, so after 21 minutes both groups are due.
    backend.server().clock().advance(std::chrono::minutes(21));
    // Polls the calendar and not the jobs, so it also waits for the result to reach the records.
    EXPECT_TRUE(testing_support::waitUntil([&] {
        for (const auto &value : workspacePosts(workspace)) {
            if (value.toObject().value(u"status"_s).toString() != u"published"_s)
                return false;
        }
        return true;
    }));
    EXPECT_EQ(waitingJobs(), 0);
}

TEST_F(PublishingRoutes, APostThatCannotBeRecordedIsNotSentEither)
{
    connect(u"linkedin"_s);
    const auto owner = backend.createUser();
    const auto shared = createWorkspace(owner);
    // Shared through the store directly, which gives the user the right to read without going
    // through an invitation.
    backend::WorkspaceStore(backend.server().database()).share(shared, user.uid, u"read"_s, backend.server().clock().now());
    const auto foreign = createWorkspace(backend.createUser());
    struct Case {
        const char *name;
        Fields record;
        int status;
    };
    // The last three rows name a fresh workspace of the user's own, so the bad field is the only
    // cause left. An offset is in seconds: 90000 would be 25 hours, more than a whole day.
    const Case cases[] = {
        {"a workspace the user only reads", {{u"workspace_id"_s, shared.toUtf8()}}, 403},
        {"another user's workspace", {{u"workspace_id"_s, foreign.toUtf8()}}, 404},
        {"a post that does not exist", {{u"social_post_id"_s, "no-such-post"}}, 404},
        {"platform data that is no object", {{u"workspace_id"_s, createWorkspace(user).toUtf8()}, {u"platform_data"_s, "[1]"}}, 422},
        {"an offset that is no number", {{u"workspace_id"_s, createWorkspace(user).toUtf8()}, {u"local_utc_offset"_s, "east"}}, 422},
        {"an offset past any zone's", {{u"workspace_id"_s, createWorkspace(user).toUtf8()}, {u"local_utc_offset"_s, "90000"}}, 422},
    };
    for (const Case &c : cases) {
        // Each case runs both ways, because publishing at once must make the same checks before
        // anything is sent.
        for (const bool scheduling : {true, false}) {
            Fields fields{{u"text"_s, "Hello"}};
            if (scheduling)
                fields.append({u"publish_at"_s, inMinutes(30)});
            fields.append(c.record);
            const auto answer =
                multipart(scheduling ? u"/linkedin/posts/schedule"_s : u"/linkedin/posts/publish-now"_s, fields);
            EXPECT_EQ(answer.status, c.status) << c.name << " " << answer.body.toStdString();
        }
    }
    // Both tables must be empty: a refusal leaves neither a job that would still go out nor a
    // record of a post that was never sent.
    EXPECT_EQ(backend.server().database().scalar(u"SELECT COUNT(*) FROM platform_posts"_s).toInt(), 0);
    EXPECT_EQ(backend.server().database().scalar(u"SELECT COUNT(*) FROM social_posts"_s).toInt(), 0);
}

TEST_F(PublishingRoutes, ASenderThatNamesItsOffsetHasTheRecordInItsWallClockTime)
{
    connect(u"linkedin"_s);
    const auto workspace = createWorkspace(user);
    const QDateTime now = backend.server().clock().now().toUTC();
    // A full hour three days ahead lies in the future whatever time the test runs at, and makes
    // the shifted times easy to read.
    const QDateTime runsAt = QDateTime(now.date().addDays(3), QTime(8, 0), QTimeZone::utc());
    const QString runsAtUtc = runsAt.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u'Z';
    const QByteArray runsAtText = runsAtUtc.toUtf8();
    // Moves the instant by the offset and prints it without a Z, as a clock on the wall there
    // would show it. For 08:00 UTC an offset of 3600 gives 09:00 on the same day, and -34200,
    // which is nine and a half hours, gives 22:30 on the day before.
    const auto wall = [](const QDateTime &utc, int offset) {
        return utc.addSecs(offset).toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
    };
    struct Case {
        const char *name;
        QByteArray offset;  // empty: none sent
        QString expectedScheduled;
    };
    const Case cases[] = {
        {"no offset keeps UTC", "", runsAtUtc},
        {"an hour east", "3600", wall(runsAt, 3600)},
        {"half-hour zone west", "-34200", wall(runsAt, -34200)},
    };
    for (const Case &c : cases) {
        // The case name doubles as the text of the post, so its record can be found again in the
        // calendar.
        Fields fields{{u"text"_s, c.name}, {u"publish_at"_s, runsAtText}, {u"workspace_id"_s, workspace.toUtf8()}};
        if (!c.offset.isEmpty())
            fields.append({u"local_utc_offset"_s, c.offset});
        const auto scheduled = multipart(u"/linkedin/posts/schedule"_s, fields);
        ASSERT_EQ(scheduled.status, 200) << c.name << scheduled.body.toStdString();
        // The offset changes only how the record is written. The job keeps the instant in UTC, or
        // the post would go out at a different time.
        EXPECT_EQ(scheduled.object().value(u"publish_at"_s).toString(), runsAtUtc)
            << c.name << ": the job runs on the instant sent";

        // The suffix keeps this record apart from the scheduled one of the same case.
        Fields atOnce{{u"text"_s, QByteArray(c.name) + " now"}, {u"workspace_id"_s, workspace.toUtf8()}};
        if (!c.offset.isEmpty())
            atOnce.append({u"local_utc_offset"_s, c.offset});
        ASSERT_EQ(multipart(u"/linkedin/posts/publish-now"_s, atOnce).status, 200) << c.name;
    }
    for (const Case &c : cases) {
        for (const auto &value : workspacePosts(workspace)) {
            const auto post = value.toObject();
            if (post.value(u"text"_s).toString() == QLatin1StringView(c.name))
                EXPECT_EQ(post.value(u"scheduled_at"_s).toString(), c.expectedScheduled) << c.name;
            if (post.value(u"text"_s).toString() == QLatin1StringView(c.name) + u" now"_s) {
                const QString published = post.value(u"published_at"_s).toString();
                // The Z marks UTC, so it may be there only when no offset was sent; on a wall
                // clock time it would name the wrong instant.
                EXPECT_EQ(published.endsWith(u'Z'), c.offset.isEmpty()) << c.name << published.toStdString();
                const int offset = c.offset.toInt();
                // The first 23 characters are the date and time up to the milliseconds, without a
                // possible Z. They are read as if they were UTC and the offset is taken off again:
                // with 3600, a shown 13:00 comes back as 12:00. Without an offset toInt() gives 0
                // and nothing moves.
                const QDateTime shownAsUtc =
                    QDateTime::fromString(published.left(23) + u'Z', Qt::ISODateWithMs).addSecs(-offset);
                // The reference was taken at the start of the test, so a few seconds may have
                // passed by the time the posts were sent.
                EXPECT_LT(std::abs(shownAsUtc.secsTo(now)), 5) << c.name << published.toStdString();
            }
        }
    }
}

TEST_F(PublishingRoutes, SendingAWorkspacePostAgainReplacesWhatItStillWaitedToSend)
{
    connect(u"reddit"_s);
    const auto workspace = createWorkspace(user);
    const auto postId = http.postJson(backend.baseUrl() + u"/social-posts/create"_s,
                                      QJsonObject{{u"workspace_id"_s, workspace}, {u"platform"_s, u"reddit"_s},
                                                  {u"text"_s, u"Body"_s}, {u"image_url"_s, u"https://example.com/a.png"_s}},
                                      user.idToken)
                            .object()
                            .value(u"id"_s)
                            .toString();
    ASSERT_FALSE(postId.isEmpty());
    // Used with a time for scheduling and without one for publishing at once, always for the same
    // workspace post.
    const Fields submission{{u"subreddit"_s, "baking"}, {u"title"_s, "Bread"}, {u"text"_s, "Body"},
                            {u"social_post_id"_s, postId.toUtf8()}};
    // Works on a copy, so each schedule carries exactly one publish_at.
    const auto at = [&](int minutes) {
        Fields fields = submission;
        fields.append({u"publish_at"_s, inMinutes(minutes)});
        return fields;
    };
    ASSERT_EQ(multipart(u"/reddit/posts/schedule"_s, at(10)).status, 200);
    const auto later = multipart(u"/reddit/posts/schedule"_s, at(60));
    ASSERT_EQ(later.status, 200) << later.body.toStdString();
    // The job for 10 minutes ahead has been replaced, not joined by a second one; otherwise the
    // same post would go out twice.
    EXPECT_EQ(waitingJobs(), 1);
    auto posts = workspacePosts(workspace);
    ASSERT_EQ(posts.size(), 1);
    // The calendar must show the time of the job that is left.
    EXPECT_EQ(posts.first().toObject().value(u"scheduled_at"_s).toString(), later.object().value(u"publish_at"_s).toString());

    // Published at once: nothing waits any more, and the post keeps its picture.
    ASSERT_EQ(multipart(u"/reddit/posts/publish-now"_s, submission).status, 200);
    EXPECT_EQ(waitingJobs(), 0);
    posts = workspacePosts(workspace);
    ASSERT_EQ(posts.size(), 1);
    const auto post = posts.first().toObject();
    EXPECT_EQ(post.value(u"status"_s).toString(), u"published"_s);
    // The post is out, so the planned time is cleared and only the time of publishing remains.
    EXPECT_TRUE(post.value(u"scheduled_at"_s).isNull());
    EXPECT_FALSE(post.value(u"published_at"_s).toString().isEmpty());
    EXPECT_EQ(post.value(u"image_url"_s).toString(), u"https://example.com/a.png"_s);
}

TEST_F(PublishingRoutes, ChangingAScheduledPostInTheWorkspaceTakesTheJobWaitingOnItAlong)
{
    connect(u"linkedin"_s);
    const auto workspace = createWorkspace(user);
    const auto json = [](const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); };
    const Headers asJson{{"Content-Type", "application/json"}};
    // Sends a list with a single id, so the bulk route can be compared with changing one post
    // directly.
    const auto bulk = [&](const QString &postId, QJsonObject body) {
        body.insert(u"post_ids"_s, QJsonArray{postId});
        return call("POST", u"/social-posts/bulk"_s, json(body), asJson);
    };
    const auto later = [&](int minutes) { return QString::fromUtf8(inMinutes(minutes)); };
    // Reads the times of the jobs that still wait for this post, in milliseconds since the epoch.
    // An empty list means that nothing will be sent for it.
    const auto jobTimes = [&](const QString &postId) {
        QList<qint64> times;
        auto query = backend.server().database().exec(
            u"SELECT publish_at FROM platform_posts WHERE social_post_id = ? AND status = 'scheduled'"_s, {postId});
        while (query.next())
            times << query.value(0).toLongLong();
        return times;
    };
    // A way to change the post, and whether a job should still wait for it afterwards.
    struct Case {
        const char *name;
        std::function<Answer(const QString &postId)> change;
        bool stillWaiting;
    };
    // The functions run later, inside the loop, so their times count from the clock at that point.
    // Both ways of moving a post must keep its job, while a draft or a deleted post must lose it.
    const QList<Case> cases = {
        {"dropped on another day of the calendar",
         [&](const QString &id) {
             return call("PATCH", u"/social-posts/"_s + id,
                         json({{u"scheduled_at"_s, later(90)}, {u"status"_s, u"scheduled"_s}}), asJson);
         },
         true},
        {"rescheduled with others",
         [&](const QString &id) { return bulk(id, {{u"action"_s, u"reschedule"_s}, {u"scheduled_at"_s, later(120)}}); },
         true},
        {"moved back to draft",
         [&](const QString &id) { return call("PATCH", u"/social-posts/"_s + id, json({{u"status"_s, u"draft"_s}}), asJson); },
         false},
        {"moved to drafts with others",
         [&](const QString &id) { return bulk(id, {{u"action"_s, u"status"_s}, {u"status"_s, u"draft"_s}}); }, false},
        {"deleted", [&](const QString &id) { return bulk(id, {{u"action"_s, u"delete"_s}}); }, false},
    };
    // Each case schedules a new post of its own, so the change made by one doesn't carry over to
    // the next.
    for (const Case &c : cases) {
        const auto scheduled = multipart(u"/linkedin/posts/schedule"_s, {{u"text"_s, "Launch"},
                                                                         {u"publish_at"_s, inMinutes(10)},
                                                                         {u"workspace_id"_s, workspace.toUtf8()}});
        ASSERT_EQ(scheduled.status, 200) << scheduled.body.toStdString();
        const auto postId = scheduled.object().value(u"social_post_id"_s).toString();
        const auto changed = c.change(postId);
        ASSERT_EQ(changed.status, 200) << c.name << " " << changed.body.toStdString();

        const auto times = jobTimes(postId);
        if (!c.stillWaiting) {
            EXPECT_TRUE(times.isEmpty()) << c.name << ": nothing is sent for it any more";
            // With no job left there is no time to compare, and after a deletion there is no
            // record either.
            continue;
        }
        ASSERT_EQ(times.size(), 1) << c.name;
        QJsonObject post;
        for (const auto &value : workspacePosts(workspace)) {
            if (value.toObject().value(u"id"_s).toString() == postId)
                post = value.toObject();
        }
        const auto shown = QDateTime::fromString(post.value(u"scheduled_at"_s).toString(), Qt::ISODateWithMs);
        // The calendar holds text and the job a number, so the text is parsed and both are
        // compared as the same instant.
        EXPECT_EQ(times.first(), shown.toMSecsSinceEpoch()) << c.name << ": the job goes when the calendar says";
        // The post began at 10 minutes ahead and was moved to 90 or 120, so more than 80 shows
        // that the job really moved. Agreement alone would also hold if neither side had changed.
        EXPECT_GT(times.first(), backend.server().clock().now().addSecs(60 * 80).toMSecsSinceEpoch()) << c.name;
    }

    // Moved to a time already gone, the job would go out at once: refused, and nothing changes.
    const auto scheduled = multipart(u"/linkedin/posts/schedule"_s, {{u"text"_s, "Launch"},
                                                                     {u"publish_at"_s, inMinutes(10)},
                                                                     {u"workspace_id"_s, workspace.toUtf8()}});
    const auto postId = scheduled.object().value(u"social_post_id"_s).toString();
    // Kept to show that the refused change leaves the waiting job exactly as it was.
    const auto before = jobTimes(postId);
    ASSERT_EQ(before.size(), 1);
    const auto past = call("PATCH", u"/social-posts/"_s + postId, json({{u"scheduled_at"_s, later(-60)}}), asJson);
    EXPECT_EQ(past.status, 422) << past.body.toStdString();
    EXPECT_EQ(jobTimes(postId), before);
    // The record has to keep its old time too, or the calendar and the job would disagree after a
    // refusal.
    for (const auto &value : workspacePosts(workspace)) {
        if (value.toObject().value(u"id"_s).toString() == postId)
            EXPECT_EQ(value.toObject().value(u"scheduled_at"_s).toString(), scheduled.object().value(u"publish_at"_s).toString());
    }
}
