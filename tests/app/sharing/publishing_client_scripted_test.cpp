/*
 * Checks the exact requests with which posts go out to LinkedIn, Reddit and YouTube, and how
 * answers and failures come back. A scripted server keeps the requests it received; partsOf takes
 * a multipart body apart, and namesOf and find let a test compare which fields were sent, in which
 * order and with what data. A test sets the server's answers first, then runs the call to its end,
 * and only then reads the request, since lastParts looks at the newest one.
 */
#include "Services/Api/api_service.h"
#include "app/services/services_fixture.h"
#include "support/task_runner.h"

#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

struct Part {
    QString name;
    // Absent when the part has no filename, which is how a text field differs from a file.
    std::optional<QString> fileName;
    QByteArray contentType;
    QByteArray data;
};

// The parts of a multipart/form-data request as the scripted server received it.
QList<Part> partsOf(const ReceivedRequest &request)
{
    const auto type = request.header("Content-Type");
    // Skips the 9 characters of boundary= and drops quotes, then adds the two dashes that come
    // before each part: boundary="abc" gives --abc.
    const QByteArray boundary = "--" + type.mid(type.indexOf("boundary=") + 9).replace("\"", "");
    QList<Part> parts;
    qsizetype from = request.body.indexOf(boundary);
    while (from >= 0) {
        const auto start = from + boundary.size();
        // Two more dashes after the boundary mark the end of the body.
        if (request.body.mid(start, 2) == "--")
            break;
        const auto next = request.body.indexOf(boundary, start);
        // Skips the CRLF after this boundary and the one before the next. With start 10 and next
        // 50 it takes 36 bytes from 12 on, so bytes 48 and 49 stay out.
        const auto raw = request.body.mid(start + 2, next - start - 4);  // without CRLFs around
        // The first blank line ends the headers; later ones belong to the data and are kept.
        const auto split = raw.indexOf("\r\n\r\n");
        const auto head = raw.left(split);
        Part part;
        part.data = raw.mid(split + 4);
        for (const auto &line : head.split('\n')) {
            const auto text = QString::fromUtf8(line.trimmed());
            if (text.startsWith(u"Content-Type:"_s, Qt::CaseInsensitive))
                part.contentType = text.mid(13).trimmed().toUtf8();
            if (!text.startsWith(u"Content-Disposition"_s, Qt::CaseInsensitive))
                continue;
            // In name="text" with nameAt 20 the value starts at 26 and the closing quote is at 30,
            // so 30 - 20 - 6 gives its 4 characters. The search would also match inside
            // filename=", so name must come first in the line.
            const auto nameAt = text.indexOf(u"name=\""_s);
            part.name = text.mid(nameAt + 6, text.indexOf(u'"', nameAt + 6) - nameAt - 6);
            const auto fileAt = text.indexOf(u"filename=\""_s);
            if (fileAt >= 0)
                part.fileName = text.mid(fileAt + 10, text.indexOf(u'"', fileAt + 10) - fileAt - 10);
        }
        parts.append(part);
        from = next;
    }
    return parts;
}

// Keeps the order and any repeats, so comparing the list checks order and number too.
QStringList namesOf(const QList<Part> &parts)
{
    QStringList names;
    for (const auto &part : parts)
        names.append(part.name);
    return names;
}

// Gives the first part of that name, or null. The pointer leads into the list, so with a temporary
// list it holds only to the end of the statement.
const Part *find(const QList<Part> &parts, const QString &name)
{
    for (const auto &part : parts) {
        if (part.name == name)
            return &part;
    }
    return nullptr;
}

} // namespace

class PublishingScripted : public BackendFixture {
protected:
    QList<Part> lastParts() { return partsOf(server.requests().last()); }
};

TEST_F(PublishingScripted, LinkedInScheduleWithoutMediaSendsOnlyItsTextFieldsInUtc)
{
    server.answer("POST", u"/linkedin/posts/schedule"_s, ScriptedAnswer::json(200, R"({"job_id":"j1"})"));
    // The zone is 3600 seconds ahead of UTC, so 09:30 here must go out as 08:30.
    const QDateTime local(QDate(2026, 3, 1), QTime(9, 30), QTimeZone(3600));
    const auto answer = runTask(ApiService::scheduleLinkedInPost({}, {}, {}, local, u"post-9"_s, u"Hello"_s));
    EXPECT_EQ(answer.value(u"job_id"_s).toString(), u"j1"_s);
    const auto parts = lastParts();
    EXPECT_EQ(namesOf(parts), (QStringList{u"text"_s, u"publish_at"_s, u"social_post_id"_s}));
    EXPECT_EQ(find(parts, u"publish_at"_s)->data, "2026-03-01T08:30:00.000Z");
    EXPECT_FALSE(find(parts, u"text"_s)->fileName);
    const auto &sent = server.requests().last();
    EXPECT_EQ(sent.header("Authorization"), "Bearer token-1");
    EXPECT_TRUE(sent.header("Content-Type").startsWith("multipart/form-data"));

    runTask(ApiService::scheduleLinkedInPost({}, {}, {}, local, {}, u"Hello"_s));
    EXPECT_EQ(namesOf(lastParts()), (QStringList{u"text"_s, u"publish_at"_s}));
}

TEST_F(PublishingScripted, MediaPartsGetDefaultNamesAndTypes)
{
    server.answer("POST", u"/linkedin/posts/publish-now"_s, ScriptedAnswer::json(200, "{}"));
    // The image comes without name or type, the video without a name only, so each default shows
    // on its own.
    runTask(ApiService::publishLinkedInNow(QByteArray("img"), {}, {}, u"Hi"_s, QByteArray("vid"), {}, u"video/mp4"_s));
    const auto parts = lastParts();
    EXPECT_EQ(namesOf(parts), (QStringList{u"text"_s, u"image"_s, u"video"_s}));
    EXPECT_EQ(find(parts, u"image"_s)->fileName, u"image.jpg"_s);
    EXPECT_EQ(find(parts, u"image"_s)->contentType, "application/octet-stream");
    EXPECT_EQ(find(parts, u"image"_s)->data, "img");
    EXPECT_EQ(find(parts, u"video"_s)->fileName, u"video.mp4"_s);
    EXPECT_EQ(find(parts, u"video"_s)->contentType, "video/mp4");

    // The count taken before shows that the call failed by itself, without asking the server.
    const auto before = server.requestCount();
    EXPECT_FALSE(errorOf(ApiService::publishLinkedInNow(QByteArray("img"), u"a.png"_s, u"not a type"_s, u"Hi"_s)).empty());
    EXPECT_EQ(server.requestCount(), before) << "a bad MIME type is refused before sending";
}

TEST_F(PublishingScripted, RedditLeavesOutAnEmptyLinkAndYouTubeAnAbsentTime)
{
    server.answer("POST", u"/reddit/posts/publish-now"_s, ScriptedAnswer::json(200, "{}"));
    server.answer("POST", u"/reddit/posts/schedule"_s, ScriptedAnswer::json(200, R"({"job_id":"r1"})"));
    server.answer("POST", u"/youtube/upload"_s, ScriptedAnswer::json(200, R"({"video_url":"v"})"));
    runTask(ApiService::publishRedditNow(u"baking"_s, u"Body"_s, u"Title"_s, u""_s));
    EXPECT_EQ(namesOf(lastParts()), (QStringList{u"subreddit"_s, u"title"_s, u"text"_s}));
    runTask(ApiService::publishRedditNow(u"baking"_s, u"Body"_s, u"Title"_s, u"https://x.example"_s));
    EXPECT_EQ(namesOf(lastParts()), (QStringList{u"subreddit"_s, u"title"_s, u"text"_s, u"url"_s}));
    const QDateTime at(QDate(2026, 5, 2), QTime(12, 0), QTimeZone::utc());
    EXPECT_EQ(runTask(ApiService::scheduleRedditPost(at, u"baking"_s, u"B"_s, u"T"_s)).value(u"job_id"_s).toString(), u"r1"_s);
    EXPECT_EQ(namesOf(lastParts()), (QStringList{u"subreddit"_s, u"title"_s, u"text"_s, u"publish_at"_s}));

    // The empty time leaves out publish_at, so the list below has none; the later upload with a
    // time has it.
    runTask(ApiService::uploadYouTubeVideo(u"D"_s, u"private"_s, {}, u"a,b"_s, u"T"_s, QByteArray("v"), u"video.mp4"_s));
    auto parts = lastParts();
    EXPECT_EQ(namesOf(parts), (QStringList{u"title"_s, u"description"_s, u"tags"_s, u"privacy_status"_s, u"video"_s}));
    EXPECT_EQ(find(parts, u"video"_s)->fileName, u"video.mp4"_s);
    runTask(ApiService::uploadYouTubeVideo(u"D"_s, u"private"_s, at, u""_s, u"T"_s, QByteArray("v"), u"c.mov"_s));
    EXPECT_EQ(find(lastParts(), u"publish_at"_s)->data, "2026-05-02T12:00:00.000Z");
}

TEST_F(PublishingScripted, TheWorkspaceRecordTravelsInThePublishingRequest)
{
    server.answer("POST", u"/linkedin/posts/schedule"_s, ScriptedAnswer::json(200, "{}"));
    server.answer("POST", u"/linkedin/posts/publish-now"_s, ScriptedAnswer::json(200, "{}"));
    server.answer("POST", u"/reddit/posts/publish-now"_s, ScriptedAnswer::json(200, "{}"));
    server.answer("POST", u"/youtube/upload"_s, ScriptedAnswer::json(200, "{}"));
    const QDateTime at(QDate(2026, 5, 2), QTime(12, 0), QTimeZone::utc());

    // The named post wins over a new post of the workspace.
    runTask(ApiService::scheduleLinkedInPost({}, {}, {}, at, u"post-9"_s, u"Hi"_s, {}, {}, {}, u"w1"_s));
    EXPECT_EQ(namesOf(lastParts()), (QStringList{u"text"_s, u"publish_at"_s, u"social_post_id"_s}));
    EXPECT_EQ(find(lastParts(), u"social_post_id"_s)->data, "post-9");
    // With no post id, the workspace id is sent in its place.
    runTask(ApiService::publishLinkedInNow({}, {}, {}, u"Hi"_s, {}, {}, {}, {}, u"w1"_s));
    EXPECT_EQ(namesOf(lastParts()), (QStringList{u"text"_s, u"workspace_id"_s}));
    EXPECT_EQ(find(lastParts(), u"workspace_id"_s)->data, "w1");

    // The empty url stays inside platform_data although the url part itself is left out. The
    // object is sent as compact JSON with its keys sorted, which makes the text below exact.
    runTask(ApiService::publishRedditNow(u"baking"_s, u"B"_s, u"T"_s, {}, {}, u"w1"_s,
                                         QJsonObject{{u"is_link"_s, false}, {u"url"_s, u""_s}}));
    EXPECT_EQ(namesOf(lastParts()),
              (QStringList{u"subreddit"_s, u"title"_s, u"text"_s, u"workspace_id"_s, u"platform_data"_s}));
    EXPECT_EQ(find(lastParts(), u"platform_data"_s)->data, R"({"is_link":false,"url":""})");
    // The post id again keeps workspace_id out, while platform_data goes along with it. Tags are
    // sent even when empty, unlike an absent time or an empty link.
    runTask(ApiService::uploadYouTubeVideo(u"D"_s, u"public"_s, {}, u""_s, u"T"_s, QByteArray("v"), u"v.mp4"_s,
                                           u"post-3"_s, u"w1"_s, QJsonObject{{u"privacy"_s, u"public"_s}}));
    EXPECT_EQ(namesOf(lastParts()), (QStringList{u"title"_s, u"description"_s, u"tags"_s, u"privacy_status"_s,
                                                 u"social_post_id"_s, u"platform_data"_s, u"video"_s}));
}

TEST_F(PublishingScripted, FailuresCarryTheirFixedTextsOrTheDetail)
{
    // Each JSON answer has a detail, and the errors below tell which calls pass it on: LinkedIn's
    // disconnect and publish do, while the status, connect and other disconnect calls keep a fixed
    // text.
    server.answer("GET", u"/linkedin/status"_s, ScriptedAnswer::json(503, R"({"detail":"down"})"));
    server.answer("GET", u"/reddit/connect-url"_s, ScriptedAnswer::json(500, R"({"detail":"no"})"));
    server.answer("POST", u"/linkedin/disconnect"_s, ScriptedAnswer::json(500, R"({"detail":"Token revoked"})"));
    server.answer("POST", u"/reddit/disconnect"_s, ScriptedAnswer::json(500, R"({"detail":"ignored"})"));
    server.answer("POST", u"/youtube/disconnect"_s, ScriptedAnswer::json(500, R"({"detail":"ignored"})"));
    server.answer("POST", u"/linkedin/posts/publish-now"_s, ScriptedAnswer::json(400, R"({"detail":"Not connected"})"));
    server.answer("POST", u"/youtube/upload"_s, ScriptedAnswer::text(413, "too big"));
    EXPECT_EQ(errorOf(ApiService::getLinkedInStatus()), "Failed to fetch LinkedIn status (503).");
    EXPECT_EQ(errorOf(ApiService::getRedditConnectUrl()), "Failed to create Reddit auth URL.");
    EXPECT_EQ(errorOf(ApiService::disconnectLinkedIn()), "Token revoked");
    EXPECT_EQ(errorOf(ApiService::disconnectReddit()), "Failed to disconnect Reddit.");
    EXPECT_EQ(errorOf(ApiService::disconnectYouTube()), "Failed to disconnect YouTube.");
    EXPECT_EQ(errorOf(ApiService::publishLinkedInNow({}, {}, {}, u"x"_s)),
              "LinkedIn publish failed: Not connected");
    // The body is no JSON, so there is no detail to quote and the status code stands in for it.
    EXPECT_EQ(errorOf(ApiService::uploadYouTubeVideo(u""_s, u"public"_s, {}, u""_s, u"T"_s, QByteArray("v"), u"v.mp4"_s)),
              "YouTube upload failed: the server refused the request (413).")
        << "a raw body is never shown";
}

TEST_F(PublishingScripted, AnswersDecodeAsThePartSays)
{
    server.answer("GET", u"/youtube/connect-url"_s, ScriptedAnswer::json(200, R"({"other":1})"));
    EXPECT_EQ(runTask(ApiService::getYouTubeConnectUrl()), QString());
    // An array where an object is expected reads as an empty object, but a body that is no JSON at
    // all is an error.
    server.answer("GET", u"/reddit/status"_s, ScriptedAnswer::json(200, R"([1,2])"));
    EXPECT_TRUE(runTask(ApiService::getRedditStatus()).isEmpty());
    server.answer("GET", u"/youtube/status"_s, ScriptedAnswer::text(200, "not json"));
    EXPECT_FALSE(errorOf(ApiService::getYouTubeStatus()).empty());

    // The text entry is skipped, so b moves up from index 2 to index 1.
    server.answer("GET", u"/platforms"_s, ScriptedAnswer::json(200, R"({"platforms":[{"id":"a"},"text",{"id":"b"}]})"));
    const auto platforms = runTask(ApiService::getPlatforms());
    ASSERT_EQ(platforms.size(), 2);
    EXPECT_EQ(platforms.at(1).value(u"id"_s).toString(), u"b"_s);
    server.answer("GET", u"/platforms"_s, ScriptedAnswer::json(200, R"({"platforms":"none"})"));
    EXPECT_TRUE(runTask(ApiService::getPlatforms()).isEmpty());
    // The list of platforms comes back empty on a failure, where the status calls end in an error.
    server.answer("GET", u"/platforms"_s, ScriptedAnswer::json(500, R"({"detail":"x"})"));
    EXPECT_TRUE(runTask(ApiService::getPlatforms()).isEmpty());

    identity->setSignedOut();
    const auto before = server.requestCount();
    EXPECT_EQ(errorOf(ApiService::getLinkedInStatus()), "Not authenticated");
    EXPECT_EQ(errorOf(ApiService::publishRedditNow(u"a"_s, u"b"_s, u"c"_s)), "Not authenticated");
    EXPECT_EQ(server.requestCount(), before);
}
