/*
 * Drives the hook stream, radar, thumbnail and publisher routes of a backend running inside the
 * test program, over real HTTP, and checks status codes and answer bodies. The fixture signs up
 * two users and gives the first one a workspace, so one request can be sent as its owner and as a
 * stranger. A derived fixture adds a multipart upload, so that a picture can reach the thumbnail
 * route either as bytes or as a link. The hook pace has to be in the environment before the
 * backend is built, which the order of the fixture's members takes care of. Where an answer is
 * invented by the backend, the tests ask for it twice or look for its sample mark.
 */
#include "http_client.h"
#include "written_text.h"

#include "clock.h"
#include "http/router.h"
#include "rag/url_fetch.h"
#include "server.h"
#include "server_context.h"
#include "support/task_runner.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using User = testing_support::InProcessBackend::TestUser;

namespace {

// The hooks go out at once in tests; the pace is read when the routes are registered.
struct UnpacedHooks {
    UnpacedHooks() { qputenv("VANTREL_HOOK_STREAM_PACE_MS", "0"); }
    // Takes the variable out of the process again, so that tests of other fixtures in the same
    // program do not run with a pace of zero.
    ~UnpacedHooks() { qunsetenv("VANTREL_HOOK_STREAM_PACE_MS"); }
};

// gtest builds a new fixture object for each test, so users, workspace and backend are not shared
// between tests.
class GrowthToolRoutes : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = backend.createUser();
        stranger = backend.createUser();
        const QJsonObject fields{{u"name"_s, u"Harbor Bakery"_s}, {u"niche"_s, u"home baking"_s}};
        // The id is read without looking at the status: a refused request leaves it empty, and the
        // assertion below then fails. gtest skips the test body after a fatal failure in SetUp, so
        // no test runs without a workspace.
        workspace = call(u"/workspaces/create"_s, owner, fields).object().value(u"id"_s).toString();
        ASSERT_FALSE(workspace.isEmpty());
    }
    // gtest calls this after a failed assertion in the body too, so a clock moved forward by the
    // scan limit test is put back either way.
    void TearDown() override { backend.server().clock().reset(); }

    // The token alone decides who is asking; nothing else differs between an owner's and a
    // stranger's request. It always sends a POST, so reads go through http.send directly.
    Answer call(const QString &path, const User &who, const QJsonObject &body)
    {
        const Headers headers{qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + who.idToken.toUtf8())),
                              qMakePair(QByteArray("Content-Type"), QByteArray("application/json"))};
        return http.send("POST", backend.baseUrl() + path, QJsonDocument(body).toJson(QJsonDocument::Compact), headers);
    }
    // The workspace is the owner's whoever asks. For a stranger that should get past the ownership
    // check, use call() and leave the workspace out.
    Answer scan(const User &who, const QJsonArray &handles)
    {
        return call(u"/radar/scan"_s, who, {{u"workspace_id"_s, workspace}, {u"handles"_s, handles}});
    }

    // Members are built from top to bottom and destroyed in reverse, so this must stay above the
    // backend: the variable is then set before any route is registered and cleared only once the
    // backend is gone.
    UnpacedHooks unpaced;
    testing_support::InProcessBackend backend;
    Http http;
    User owner, stranger;
    QString workspace;
};

TEST_F(GrowthToolRoutes, HookStreamSendsFiveDataLinesBuiltFromTopicAndBrand)
{
    const Answer answer = call(u"/ab-hook/generate-stream"_s, owner,
                               {{u"workspace_id"_s, workspace}, {u"topic"_s, u"  sourdough starters  "_s}});
    ASSERT_EQ(answer.status, 200);
    EXPECT_TRUE(answer.header("Content-Type").startsWith("text/event-stream"));
    QList<QJsonObject> hooks;
    // In an event stream a blank line ends each event. Any line that is neither data nor blank,
    // such as an "event:" or "id:" line, fails the test.
    for (const QByteArray &line : answer.body.split('\n')) {
        if (line.startsWith("data:"))
            hooks.append(QJsonDocument::fromJson(line.mid(5).trimmed()).object());
        else
            EXPECT_TRUE(line.trimmed().isEmpty()) << line.toStdString();
    }
    // Fatal, because first() and at(1) below need the list to be filled.
    ASSERT_EQ(hooks.size(), 5);
    // A set drops duplicates, so its size equals the number of hooks only when no two are alike.
    QSet<QString> texts;
    for (const QJsonObject &hook : hooks) {
        texts.insert(hook.value(u"hook"_s).toString());
        EXPECT_TRUE(hook.value(u"retention_score"_s).isDouble());
        EXPECT_TRUE(hook.value(u"sample"_s).toBool()) << "an invented score is marked as one";
        EXPECT_FALSE(hook.value(u"first_3s_action"_s).toString().isEmpty());
    }
    EXPECT_EQ(texts.size(), 5) << "five different hooks";
    // The order matters here: the first hook carries the niche given to the workspace in SetUp,
    // the second carries the topic of the request.
    EXPECT_TRUE(hooks.first().value(u"hook"_s).toString().contains(u"home baking"_s)) << "the brand's niche";
    EXPECT_TRUE(hooks.at(1).value(u"hook"_s).toString().contains(u"sourdough starters"_s));
}

TEST_F(GrowthToolRoutes, EveryHookNamesEveryTopicWhereItReads)
{
    QList<TopicCase> topics = topicCases();
    // A number inside a clause is one of its words, as the rest of it is.
    topics.append({"clause with a number", u"Why resting espresso beans 9 days beats fresh roast"_s,
                   u"why resting espresso beans 9 days beats fresh roast"_s, TopicCase::AfterAbout,
                   {u"espresso"_s, u"beans"_s, u"roast"_s}});
    // as_const keeps the loop from detaching the shared Qt list, which a range-for over a
    // non-const one may do.
    for (const TopicCase &c : std::as_const(topics)) {
        const Answer answer = call(u"/ab-hook/generate-stream"_s, owner, {{u"workspace_id"_s, workspace}, {u"topic"_s, c.topic}});
        ASSERT_EQ(answer.status, 200);
        for (const QByteArray &line : answer.body.split('\n')) {
            // Blank separators are passed over here; the shape of the stream and the number of
            // hooks are checked by the test above.
            if (!line.startsWith("data:"))
                continue;
            const auto hook = QJsonDocument::fromJson(line.mid(5).trimmed()).object().value(u"hook"_s).toString();
            // The hook is added to the message so that a listed fault can be read next to the
            // sentence it was found in.
            EXPECT_EQ(listed(faultsOf(hook, c, 0)), "") << c.name << ": " << hook.toStdString();
        }
    }
}

TEST_F(GrowthToolRoutes, RefusesBadBodiesAndOtherPeoplesWorkspaces)
{
    struct Case {
        const char *name;
        QString path;
        QJsonObject body;
        int status;
    };
    // Each request comes from the owner with a valid workspace and has one thing wrong, so a 422
    // can only be about that field.
    const Case cases[] = {
        {"blank topic", u"/ab-hook/generate-stream"_s, {{u"workspace_id"_s, workspace}, {u"topic"_s, u"   "_s}}, 422},
        {"no handles", u"/radar/scan"_s, {{u"workspace_id"_s, workspace}, {u"handles"_s, QJsonArray()}}, 422},
        {"a handle that is no text", u"/radar/scan"_s, {{u"workspace_id"_s, workspace}, {u"handles"_s, QJsonArray{7}}}, 422},
        {"no viral topic", u"/radar/counter-script"_s, {{u"workspace_id"_s, workspace}}, 422},
    };
    for (const Case &c : cases)
        EXPECT_EQ(call(c.path, owner, c.body).status, c.status) << c.name;
    // The body is one the owner could send, so the refusal is about ownership. The answer is 404
    // rather than 403, which does not confirm that the workspace exists.
    EXPECT_EQ(call(u"/ab-hook/generate-stream"_s, stranger, {{u"workspace_id"_s, workspace}, {u"topic"_s, u"bread"_s}}).status,
              404);
    EXPECT_EQ(call(u"/radar/scan"_s, stranger, {{u"workspace_id"_s, workspace}, {u"handles"_s, QJsonArray{u"@a"_s}}}).status,
              404);
    // The same stranger and handle as above, now accepted: only the workspace id made the
    // difference. The publisher route below refuses this same id with 422.
    EXPECT_EQ(call(u"/radar/scan"_s, stranger, {{u"workspace_id"_s, u"default"_s}, {u"handles"_s, QJsonArray{u"@a"_s}}}).status,
              200)
        << "\"default\" stands for no workspace";
}

TEST_F(GrowthToolRoutes, ScanAnswersTheSameBreakoutsForTheSameHandles)
{
    const QJsonArray handles{u"@northwind.studio"_s, u"@dailyframe"_s};
    const Answer first = scan(owner, handles);
    ASSERT_EQ(first.status, 200);
    const QJsonArray breakouts = first.object().value(u"breakouts"_s).toArray();
    ASSERT_EQ(breakouts.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QJsonObject b = breakouts.at(i).toObject();
        // Breakouts come back in the order of the handles asked for, one for each.
        EXPECT_EQ(b.value(u"handle"_s), handles.at(i));
        EXPECT_TRUE(b.value(u"views"_s).isString());
        EXPECT_TRUE(b.value(u"velocity"_s).toString().endsWith(u'x'));
        EXPECT_TRUE(b.value(u"viral_score"_s).isDouble());
        EXPECT_TRUE(b.value(u"sample"_s).toBool()) << "invented figures are marked as samples";
    }
    // The whole objects are compared, so no figure in the answer may depend on chance or on the
    // time of the request.
    EXPECT_EQ(scan(owner, handles).object(), first.object());
}

TEST_F(GrowthToolRoutes, TheEleventhScanWithinAMinuteIsRefusedUntilTheMinutePasses)
{
    const QJsonArray handles{u"@quietmaker"_s};
    // Uses up the allowance: scans 1 to 10 pass and the next one is over. The loop stops at the
    // first refusal, since the checks below mean nothing unless exactly ten went through.
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(scan(owner, handles).status, 200) << "scan " << i + 1;
    const Answer refused = scan(owner, handles);
    EXPECT_EQ(refused.status, 429);
    EXPECT_FALSE(refused.detail().isEmpty());
    // No workspace is named, because the owner's would be refused with 404 and hide what is tested
    // here.
    EXPECT_EQ(call(u"/radar/scan"_s, stranger, {{u"handles"_s, handles}}).status, 200) << "each user has a count of their own";
    // One second more than the minute, so that the earlier scans have all left the window. Moving
    // the server's clock saves the test a real wait.
    backend.server().clock().advance(std::chrono::seconds(61));
    EXPECT_EQ(scan(owner, handles).status, 200);
}

TEST_F(GrowthToolRoutes, CounterScriptIsWrittenFromTheTitleAndTheAngle)
{
    const Answer answer = call(u"/radar/counter-script"_s, owner,
                               {{u"workspace_id"_s, workspace},
                                {u"viral_topic"_s, u"Stop Making This Thumbnail Mistake"_s},
                                {u"competitor_angle"_s, u"crossing out the bad example"_s}});
    ASSERT_EQ(answer.status, 200);
    const QJsonObject script = answer.object();
    // The title must reach the script's title and the angle its body. The hook and the pacing need
    // only be there, so their wording is free to change.
    EXPECT_TRUE(script.value(u"title"_s).toString().contains(u"Stop Making This Thumbnail Mistake"_s));
    EXPECT_TRUE(script.value(u"body"_s).toString().contains(u"crossing out the bad example"_s));
    EXPECT_FALSE(script.value(u"hook"_s).toString().isEmpty());
    EXPECT_FALSE(script.value(u"pacing"_s).toString().isEmpty());
}

} // namespace

namespace {

QByteArray png(const QImage &image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file name from which Qt could work it out.
    image.save(&buffer, "PNG");
    return out;
}

// One colour with equal red, green and blue all over: no contrast, no edges and no saturation, the
// low end for every figure.
QImage flatGrey()
{
    QImage image(640, 360, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    return image;
}

QImage boldPoster()
{
    QImage image(640, 360, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    // The yellow block covers x from 360 to 640. The text box below ends at x = 350, so the white
    // letters stand on black alone.
    painter.fillRect(QRect(360, 0, 280, 360), QColor(255, 200, 0));
    QFont font;
    // Set in pixels, not points, so the letters do not change size with the screen resolution of
    // the machine.
    font.setPixelSize(60);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(10, 40, 340, 280), Qt::TextWordWrap, u"HUGE WIN TODAY"_s);
    // The painter has to let go of the image before it is returned, as an image should not be
    // copied or moved while it is being painted on.
    painter.end();
    return image;
}

} // namespace

class ThumbnailRoutes : public GrowthToolRoutes {
protected:
    // Always sent as the owner and into the owner's workspace. An empty title still goes out, as a
    // field with no text.
    Answer upload(const QByteArray &image, const QString &title = {})
    {
        // In the body each delimiter is this value with two more dashes in front, and the last one
        // has two after it as well. The header below must name it without those extra dashes.
        const QByteArray boundary = "----thumb";
        QByteArray body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"workspace_id\"\r\n\r\n"
                          + workspace.toUtf8() + "\r\n--" + boundary
                          + "\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\n" + title.toUtf8() + "\r\n--"
                          + boundary
                          + "\r\nContent-Disposition: form-data; name=\"image\"; filename=\"t.png\"\r\n"
                            "Content-Type: image/png\r\n\r\n"
                          + image + "\r\n--" + boundary + "--\r\n";
        const Headers headers{qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + owner.idToken.toUtf8())),
                              qMakePair(QByteArray("Content-Type"), QByteArray("multipart/form-data; boundary=" + boundary))};
        return http.send("POST", backend.baseUrl() + u"/thumbnail/predict-ctr"_s, body, headers);
    }
};

TEST_F(ThumbnailRoutes, FiguresComeFromThePicturesPixels)
{
    const Answer grey = upload(png(flatGrey()));
    const Answer poster = upload(png(boldPoster()));
    ASSERT_EQ(grey.status, 200) << grey.body.toStdString();
    ASSERT_EQ(poster.status, 200) << poster.body.toStdString();
    const QJsonObject g = grey.object();
    const QJsonObject p = poster.object();
    EXPECT_EQ(g.value(u"contrast_score"_s).toString(), u"Low"_s);
    EXPECT_EQ(g.value(u"emotion_detected"_s).toString(), u"Neutral"_s) << "no colour in a grey picture";
    EXPECT_NE(p.value(u"contrast_score"_s).toString(), u"Low"_s);
    const double greyCtr = g.value(u"predicted_ctr"_s).toString().chopped(1).toDouble();
    const double posterCtr = p.value(u"predicted_ctr"_s).toString().chopped(1).toDouble();
    // The margin of 2 asks for a clear gap, so a poster that scores only slightly better does not
    // pass.
    EXPECT_GT(posterCtr, greyCtr + 2);
    EXPECT_TRUE(g.value(u"text_readability"_s).toString().startsWith(u"Few text-like edges"_s));
    EXPECT_FALSE(p.value(u"text_readability"_s).toString().startsWith(u"Few"_s));
    EXPECT_GE(g.value(u"actionable_critique"_s).toArray().size(), 2);
    // The poster is drawn and encoded again, and the whole answer is compared, not just the rate.
    EXPECT_EQ(upload(png(boldPoster())).object(), p) << "the same picture always gives the same answer";
}

TEST_F(ThumbnailRoutes, LinksAreMeasuredOnlyWhenTheyNameThisServersOwnPictures)
{
    // In the uploads case "%2F" is an encoded slash, so the path climbs out of the folder only
    // once it is decoded. It gets the same 404 as an unknown sample, while links to elsewhere or
    // none at all get 422.
    const struct {
        const char *name;
        QString link;
        int status;
    } cases[] = {
        {"a sample", backend.baseUrl() + u"/thumbnail/samples/tech-experiment.png"_s, 200},
        {"an unknown sample", backend.baseUrl() + u"/thumbnail/samples/nope.png"_s, 404},
        {"a path out of the uploads", backend.baseUrl() + u"/uploads/..%2Fsecret"_s, 404},
        {"another host", u"http://10.0.0.8/picture.png"_s, 422},
        {"no link", QString(), 422},
    };
    for (const auto &c : cases) {
        const QJsonObject body{{u"workspace_id"_s, workspace}, {u"title"_s, u"x"_s}, {u"image_url"_s, c.link}};
        const Answer answer = call(u"/thumbnail/predict-ctr"_s, owner, body);
        EXPECT_EQ(answer.status, c.status) << c.name << " " << answer.body.toStdString();
    }
    // Sent without a token, so the samples can be loaded by someone not signed in.
    const Answer sample = http.send("GET", backend.baseUrl() + u"/thumbnail/samples/provocative-hook.png"_s, {}, {});
    ASSERT_EQ(sample.status, 200);
    EXPECT_EQ(QImage::fromData(sample.body).size(), QSize(1280, 720));
}

TEST_F(ThumbnailRoutes, OutsideLinksAreFetchedWithTheChecksOfTheKnowledgeBaseFetch)
{
    // Served by this backend but named "localhost", so the link is not read as one of its own.
    const QByteArray poster = png(boldPoster());
    auto &router = backend.server().router();
    // The picture is captured by value because the route belongs to the fixture's backend, which
    // outlives this test's local variables.
    router.get(u"/test-images/poster"_s, [poster](backend::RequestContext &) { return backend::Response::bytes(poster, "image/png"); },
               backend::Router::Access::Public);
    router.get(u"/test-images/text"_s, [](backend::RequestContext &) { return backend::Response::bytes("plain words", "text/plain"); },
               backend::Router::Access::Public);
    // 10 * 1024 * 1024 + 1 is 10,485,761 bytes, one more than 10 MB. The bytes are no picture
    // either, so a 413 instead of 422 shows that the size was judged first.
    router.get(u"/test-images/huge"_s, [](backend::RequestContext &) {
        return backend::Response::bytes(QByteArray(10 * 1024 * 1024 + 1, 'x'), "image/png");
    }, backend::Router::Access::Public);
    const QString outside = u"http://localhost:%1/test-images/"_s.arg(QUrl(backend.baseUrl()).port());
    const auto measure = [&](const QString &link) {
        const QJsonObject body{{u"workspace_id"_s, workspace}, {u"title"_s, u"Win"_s}, {u"image_url"_s, link}};
        return call(u"/thumbnail/predict-ctr"_s, owner, body);
    };

    // Has to come before the guard object below, which allows private addresses from there to the
    // end of the test.
    const Answer refused = measure(outside + u"poster"_s);
    EXPECT_EQ(refused.status, 422);
    EXPECT_EQ(refused.detail(), u"Addresses on this machine or a private network cannot be fetched."_s);
    EXPECT_EQ(measure(u"ftp://example.com/poster.png"_s).status, 422);

    // The setting is a global one and would leak into later tests. The destructor takes it back
    // even when a failed assertion leaves the test early.
    struct AllowPrivateFetch {
        AllowPrivateFetch() { backend::rag::setPrivateFetchAllowed(true); }
        ~AllowPrivateFetch() { backend::rag::setPrivateFetchAllowed(false); }
    } allowed;
    // A missing address is the other server's 404, but the caller gets 422: the link is what was
    // wrong with the request, not the route.
    const struct {
        const char *name;
        QString path;
        int status;
    } cases[] = {
        {"a picture", u"poster"_s, 200},
        {"no picture", u"text"_s, 422},
        {"a picture over 10 MB", u"huge"_s, 413},
        {"a missing address", u"missing"_s, 422},
    };
    for (const auto &c : cases) {
        const Answer answer = measure(outside + c.path);
        EXPECT_EQ(answer.status, c.status) << c.name << " " << answer.body.left(200).toStdString();
    }
    // Same bytes and same title as the upload on the next line, so the two answers must agree in
    // full.
    const Answer fetched = measure(outside + u"poster"_s);
    EXPECT_EQ(fetched.object(), upload(poster, u"Win"_s).object()) << "a fetched picture is measured like its upload";
    EXPECT_TRUE(measure(outside + u"missing"_s).detail().startsWith(u"Could not fetch the image"_s));
    // Fetching is still allowed and the owner gets 200 for this very link, so the refusal is about
    // the workspace.
    const QJsonObject foreign{{u"workspace_id"_s, workspace}, {u"image_url"_s, QString(outside + u"poster"_s)}};
    EXPECT_GE(call(u"/thumbnail/predict-ctr"_s, stranger, foreign).status, 403) << "checked before anything is fetched";
}

TEST_F(ThumbnailRoutes, UploadsThatAreNoPictureOrAStrangersWorkspaceAreRefused)
{
    // The upload helper labels these bytes image/png, so it is the content that is refused, not
    // the declared type.
    EXPECT_EQ(upload("not an image at all").status, 422);
    const QJsonObject body{{u"workspace_id"_s, workspace},
                           {u"image_url"_s, QString(backend.baseUrl() + u"/thumbnail/samples/tech-experiment.png"_s)}};
    const Answer foreign = call(u"/thumbnail/predict-ctr"_s, stranger, body);
    // Together with the next line this accepts 403 or 404 and nothing else.
    EXPECT_GE(foreign.status, 403);
    EXPECT_LT(foreign.status, 405);
}

TEST_F(GrowthToolRoutes, PublisherStoresOneScheduledPostPerPlatformAndAnswersAJob)
{
    // Three hours ahead in UTC and with milliseconds, so the stored time can be compared exactly
    // and is never in the past.
    const QString when = QDateTime::currentDateTimeUtc().addSecs(3 * 3600).toString(Qt::ISODateWithMs);
    const QJsonObject body{{u"workspace_id"_s, workspace},
                           {u"platforms"_s, QJsonArray{u"instagram"_s, u"linkedin"_s, u"instagram"_s}},
                           {u"content"_s, u"  Fresh loaves at dawn  "_s},
                           {u"media_urls"_s, QJsonArray{u"https://cdn.example.test/loaf.jpg"_s}},
                           {u"scheduled_time"_s, when}};
    const Answer answer = call(u"/publisher/schedule"_s, owner, body);
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    EXPECT_FALSE(answer.object().value(u"job_id"_s).toString().isEmpty());
    const Headers headers{qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + owner.idToken.toUtf8()))};
    const Answer listed = http.send("GET", backend.baseUrl() + u"/social-posts?workspace_id="_s + workspace, {}, headers);
    ASSERT_EQ(listed.status, 200) << listed.body.toStdString();
    const QJsonDocument document = QJsonDocument::fromJson(listed.body);
    // Takes the posts from a bare array or from a "posts" field, so the test does not depend on
    // which form the list has.
    const QJsonArray posts = document.isArray() ? document.array() : document.object().value(u"posts"_s).toArray();
    QStringList platforms;
    for (const QJsonValue &post : posts) {
        platforms.append(post[u"platform"_s].toString());
        EXPECT_EQ(post[u"status"_s].toString(), u"scheduled"_s);
        EXPECT_EQ(post[u"content"_s].toString(), u"Fresh loaves at dawn"_s);
        // Compared as moments, so that another spelling of the same time would still match.
        EXPECT_EQ(QDateTime::fromString(post[u"scheduled_at"_s].toString(), Qt::ISODateWithMs),
                  QDateTime::fromString(when, Qt::ISODateWithMs));
    }
    // Sorted because the order of the list is not what is tested.
    platforms.sort();
    EXPECT_EQ(platforms, (QStringList{u"instagram"_s, u"linkedin"_s})) << "a platform named twice is one post";

    const struct {
        const char *name;
        QJsonObject change;
        int status;
    } refused[] = {
        {"a past time", {{u"scheduled_time"_s, u"2001-01-01T00:00:00.000Z"_s}}, 422},
        {"an unknown platform", {{u"platforms"_s, QJsonArray{u"myspace"_s}}}, 422},
        {"a media link that is no web address", {{u"media_urls"_s, QJsonArray{u"file:///etc/passwd"_s}}}, 422},
        {"no workspace", {{u"workspace_id"_s, u"default"_s}}, 422},
    };
    for (const auto &c : refused) {
        // Starts from the accepted body each time and overwrites one field, so the faults do not
        // add up.
        QJsonObject changed = body;
        for (auto it = c.change.begin(); it != c.change.end(); ++it)
            changed.insert(it.key(), it.value());
        EXPECT_EQ(call(u"/publisher/schedule"_s, owner, changed).status, c.status) << c.name;
    }
    EXPECT_EQ(call(u"/publisher/schedule"_s, stranger, body).status, 404) << "another user's workspace";
}
