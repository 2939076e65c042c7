/*
 * Exercises motion-graphics rendering and faceless-video generation, both over HTTP against an
 * in-process backend and by calling the motion_render functions directly. The route tests share a
 * fixture that makes three users and one workspace. They start a job by POST, take its id from the
 * answer and follow a status route to the end. The result link is then mapped to a file in the
 * uploads folder, so the clip itself can be probed. The tests without the fixture check how a
 * template splits into beats, how single frames are painted and how an encoded frame looks.
 */
#include "http_client.h"
#include "support/media_files.h"

#include "jobs/job_engine.h"
#include "jobs/motion_render.h"
#include "server.h"
#include "server_context.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using testing_support::probeMedia;
using testing_support::waitUntil;
using User = testing_support::InProcessBackend::TestUser;
namespace motion_render = backend::motion_render;

namespace {

QByteArray logoPng()
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(QColor(0xFF, 0xD1, 0x00));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An owner's workspace shared with a member who may only read, and a stranger.
class MotionRoutes : public ::testing::Test {
protected:
    // The steps depend on each other: the workspace needs the owner's token, the share link needs
    // the workspace id, and joining needs the link's token. A failed ASSERT here ends the setup,
    // and gtest then leaves out the test body, so no test runs with an empty workspace id.
    void SetUp() override
    {
        owner = backend.createUser();
        reader = backend.createUser();
        stranger = backend.createUser();
        backend.server().context().jobs.setTickInterval(std::chrono::milliseconds(5));
        http.setAnswerLimit(std::chrono::seconds(60));
        const auto created = call("POST", u"/workspaces/create"_s, owner, {{u"name"_s, u"Acme Studio"_s}});
        ASSERT_EQ(created.status, 200) << created.body.toStdString();
        workspace = created.object().value(u"id"_s).toString();
        const auto link = call("POST", u"/workspaces/"_s + workspace + u"/share"_s, owner, {{u"permission"_s, u"read"_s}});
        ASSERT_EQ(link.status, 200) << link.body.toStdString();
        const auto token = link.object().value(u"token"_s).toString();
        // Only this call makes the reader a member. Without it the reader would be a second
        // stranger, and the 403 case of the refusal test would have nobody to show it.
        ASSERT_EQ(call("POST", u"/workspaces/shared/"_s + token + u"/join"_s, reader).status, 200);
    }

    // A GET goes out without body or content type. Other verbs send at least the two characters
    // {}, because an omitted body is an empty object and still serialises to that; the join in
    // SetUp relies on this default.
    Answer call(const QByteArray &verb, const QString &path, const User &who, const QJsonObject &body = {})
    {
        Headers headers{{"Authorization", "Bearer " + who.idToken.toUtf8()}};
        QByteArray data;
        if (verb != "GET") {
            headers.append(QPair<QByteArray, QByteArray>("Content-Type", "application/json"));
            data = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        return http.send(verb, backend.baseUrl() + path, data, headers);
    }

    // The multipart body is written by hand, so the boundary in the header has to match the one in
    // the body, where each use is preceded by two dashes and the last is also followed by two. The
    // blank line ends the part's headers. The link is taken from logo_url, or from url when
    // logo_url is missing or not a string.
    QString uploadLogo()
    {
        const QByteArray boundary = "logo-boundary";
        const QByteArray body = "--" + boundary
                                + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"logo.png\""
                                + "\r\nContent-Type: image/png\r\n\r\n" + logoPng() + "\r\n--" + boundary + "--\r\n";
        const auto answer = http.send("POST", backend.baseUrl() + u"/workspaces/"_s + workspace + u"/logo"_s, body,
                                      {{"Authorization", "Bearer " + owner.idToken.toUtf8()},
                                       {"Content-Type", "multipart/form-data; boundary=" + boundary}});
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        const auto object = answer.object();
        return object.value(u"logo_url"_s).toString(object.value(u"url"_s).toString());
    }

    QJsonObject renderBody(const QString &templateId, const QJsonObject &props)
    {
        return {{u"template_id"_s, templateId}, {u"workspace_id"_s, workspace}, {u"props"_s, props}};
    }

    // Follows a status route until it gives a final answer.
    QJsonObject finalAnswer(const QString &path, const QStringList &finals)
    {
        // Holds the latest answer outside the lambda, so that after a timeout it can still be
        // printed and returned. Callers list "failed" among the finals as well: a failing job then
        // ends the wait at once instead of using up the 90 seconds, and the caller's own status
        // check reports its error.
        QJsonObject last;
        const bool ended = waitUntil(
            [&] {
                last = call("GET", path, owner).object();
                return finals.contains(last.value(u"status"_s).toString());
            },
            std::chrono::seconds(90));
        EXPECT_TRUE(ended) << QJsonDocument(last).toJson().toStdString();
        return last;
    }

    QString localFileOf(const QString &link)
    {
        return QDir(backend.server().uploadsDir()).filePath(QUrl(link).fileName());
    }

    // Declared before the client, so the backend is built first and destroyed last: the client
    // never outlives the server it talks to.
    testing_support::InProcessBackend backend;
    Http http;
    User owner, reader, stranger;
    QString workspace;
};

// A complete, accepted title card of 3 seconds. Tests copy it and change one property, so that a
// refusal can be put down to that property alone.
const QJsonObject titleProps{{u"brandColor"_s, u"#5B4CFF"_s}, {u"logoUrl"_s, u""_s}, {u"durationInSeconds"_s, 3},
                             {u"headline"_s, u"Big Announcement"_s}, {u"subtext"_s, u"Tomorrow at nine"_s}};

} // namespace

TEST_F(MotionRoutes, RenderBecomesAPlayableClipOfItsDuration)
{
    auto props = titleProps;
    props.insert(u"logoUrl"_s, uploadLogo());
    const auto started = call("POST", u"/motion-graphics/render"_s, owner, renderBody(u"title-card"_s, props));
    ASSERT_EQ(started.status, 200) << started.body.toStdString();
    const auto jobId = started.object().value(u"job_id"_s).toString();
    ASSERT_FALSE(jobId.isEmpty());

    // Running, the job is the feature's active one, so a reopened page takes it up again.
    const auto active = call("GET", u"/jobs/active?feature=motion_graphics_gen"_s, owner).object();
    EXPECT_EQ(active.value(u"id"_s).toString(), jobId);

    const auto done = finalAnswer(u"/motion-graphics/status/"_s + jobId, {u"done"_s, u"failed"_s});
    ASSERT_EQ(done.value(u"status"_s).toString(), u"done"_s) << done.value(u"error"_s).toString().toStdString();
    const auto link = done.value(u"result_url"_s).toString();
    ASSERT_TRUE(link.startsWith(backend.baseUrl() + u"/editor/renders/"_s)) << link.toStdString();
    const auto probed = probeMedia(localFileOf(link));
    EXPECT_TRUE(probed.video);
    EXPECT_NEAR(probed.seconds, 3.0, 0.3);
    // The link is absolute, while call() puts the base URL in front of what it gets, so only the
    // path is passed on.
    EXPECT_EQ(call("GET", QUrl(link).path(), owner).status, 200);

    // The stored logo was drawn, so the render left nothing out, and its frames were removed.
    const auto job = call("GET", u"/jobs/"_s + jobId, owner).object();
    // The whole job is searched as JSON text, so the message is found whichever field carries it.
    EXPECT_FALSE(QJsonDocument(job).toJson().contains("logo was left out"));
    const auto leftovers = QDir(backend.server().uploadsDir()).entryList({u"*.png"_s}, QDir::Files);
    EXPECT_EQ(leftovers.size(), 1) << leftovers.join(u", "_s).toStdString();  // the logo itself
}

TEST_F(MotionRoutes, RenderRefusesBadRequestsAndWeakRights)
{
    struct Case {
        const char *name;
        const User *who;
        QJsonObject body;
        int status;
    };
    auto withProp = [&](const QString &key, const QJsonValue &value) {
        auto props = titleProps;
        props.insert(key, value);
        return renderBody(u"title-card"_s, props);
    };
    auto withoutProp = [&](const QString &key) {
        auto props = titleProps;
        props.remove(key);
        return renderBody(u"title-card"_s, props);
    };
    // The first seven cases come from the owner, so rights cannot be the cause and 422 speaks for
    // the body. The last two send a valid body: a member who may only read learns that the action
    // is forbidden, while a stranger gets 404, as if the workspace did not exist.
    const QList<Case> cases{
        {"unknown template", &owner, renderBody(u"split-screen"_s, titleProps), 422},
        {"no workspace", &owner, {{u"template_id"_s, u"title-card"_s}, {u"props"_s, titleProps}}, 422},
        {"props not an object", &owner, {{u"template_id"_s, u"title-card"_s}, {u"workspace_id"_s, workspace},
                                          {u"props"_s, u"x"_s}}, 422},
        {"headline missing", &owner, withoutProp(u"headline"_s), 422},
        {"headline not text", &owner, withProp(u"headline"_s, 5), 422},
        {"duration too long", &owner, withProp(u"durationInSeconds"_s, 40), 422},
        {"no brand colour", &owner, withProp(u"brandColor"_s, u"  "_s), 422},
        {"read member", &reader, renderBody(u"title-card"_s, titleProps), 403},
        {"stranger", &stranger, renderBody(u"title-card"_s, titleProps), 404},
    };
    for (const auto &c : cases) {
        const auto answer = call("POST", u"/motion-graphics/render"_s, *c.who, c.body);
        EXPECT_EQ(answer.status, c.status) << c.name;
        EXPECT_FALSE(answer.detail().isEmpty()) << c.name;
    }
    // Each test gets a fresh fixture and so a fresh backend; a count of zero therefore means that
    // none of the refused requests left a job running.
    EXPECT_EQ(backend.server().context().jobs.runningCount(), 0);
}

TEST_F(MotionRoutes, StatusIsTheOwnersAndOnlyForRenders)
{
    const auto started = call("POST", u"/motion-graphics/render"_s, owner, renderBody(u"title-card"_s, titleProps));
    const auto jobId = started.object().value(u"job_id"_s).toString();
    // A job of another kind with the same owner. Asking for it on the motion route must give 404
    // because of its kind, which the stranger's request for a real render could not show.
    const auto faceless = call("POST", u"/generate/faceless-video"_s, owner, {{u"topic"_s, u"Tides"_s}});
    const auto facelessId = faceless.object().value(u"job_id"_s).toString();

    const auto missing = call("GET", u"/motion-graphics/status/nope"_s, owner);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.detail(), u"Job not found."_s);
    EXPECT_EQ(call("GET", u"/motion-graphics/status/"_s + jobId, stranger).status, 404);
    EXPECT_EQ(call("GET", u"/motion-graphics/status/"_s + facelessId, owner).status, 404);
    const auto running = call("GET", u"/motion-graphics/status/"_s + jobId, owner).object();
    // How far the job has come by now depends on timing, so three states are accepted; a failed
    // render is not among them.
    EXPECT_TRUE(QStringList({u"queued"_s, u"processing"_s, u"done"_s}).contains(running.value(u"status"_s).toString()));
}

TEST(MotionBeats, TemplatesSplitTheirDurationAndCarryTheirTexts)
{
    struct Case {
        const char *name;
        QString templateId;
        QJsonObject props;
        double total;
        QStringList captions;
    };
    // The numbers can be followed by hand. A value of 10000 counts up through 2,500 and 6,000, a
    // quarter and three fifths, before the full figure appears with its label. Three taglines of
    // which one is blank give two beats that still fill 6 seconds. A duration of 99 is cut to 15,
    // and an unknown template gives no beats, hence a total of 0.
    const QList<Case> cases{
        {"title without subtext", u"title-card"_s, {{u"durationInSeconds"_s, 4}, {u"headline"_s, u"Hi"_s}}, 4,
         {u"Hi"_s, u"Hi"_s}},
        {"lower third", u"lower-third"_s, {{u"durationInSeconds"_s, 5}, {u"name"_s, u"Ada"_s}, {u"title"_s, u"CEO"_s}}, 5,
         {u"Ada"_s, u"Ada | CEO"_s}},
        {"stat counts up", u"stat-callout"_s, {{u"durationInSeconds"_s, 4}, {u"value"_s, 10000}, {u"label"_s, u"Fans"_s}},
         4, {u"2,500"_s, u"6,000"_s, u"10,000\nFans"_s}},
        {"intro opens on the logo", u"intro-bumper"_s, {{u"durationInSeconds"_s, 3}, {u"tagline"_s, u"Go"_s}}, 3,
         {QString(), u"Go"_s}},
        {"one beat per tagline", u"brand-showcase-loop"_s,
         {{u"durationInSeconds"_s, 6}, {u"taglines"_s, QJsonArray{u"Plan it."_s, u" "_s, u"Post it."_s}}}, 6,
         {u"Plan it."_s, u"Post it."_s}},
        {"duration kept within bounds", u"outro-cta"_s,
         {{u"durationInSeconds"_s, 99}, {u"ctaText"_s, u"Follow"_s}, {u"handle"_s, u"@acme"_s}}, 15,
         {u"Follow"_s, u"Follow\n@acme"_s}},
        {"unknown template", u"split-screen"_s, {{u"durationInSeconds"_s, 4}}, 0, {}},
    };
    for (const auto &c : cases) {
        const auto beats = motion_render::beatsOf(c.templateId, c.props);
        QStringList captions;
        double total = 0;
        for (const auto &beat : beats) {
            // The line drawn under the caption, smaller, after a bar.
            captions << (beat.subtitle.isEmpty() ? beat.caption : beat.caption + u" | "_s + beat.subtitle);
            total += beat.seconds;
        }
        EXPECT_EQ(captions, c.captions) << c.name;
        // Beat lengths are floating-point shares of the duration, so their sum is compared with a
        // tiny tolerance rather than exactly.
        EXPECT_NEAR(total, c.total, 1e-9) << c.name;
    }
}

TEST(MotionFrames, BrandColourFillsTheFrameAndStepsMove)
{
    struct Case {
        QString text;
        QColor colour;
    };
    // Short hex doubles each digit, so #abc becomes AA BB CC, and the leading hash may be missing.
    // Text that is not hex, even a known colour name such as teal, falls back to the same default
    // as no text at all.
    const QList<Case> colours{{u"#abc"_s, QColor(0xAA, 0xBB, 0xCC)}, {u"10B981"_s, QColor(0x10, 0xB9, 0x81)},
                              {u"teal"_s, QColor(0x5B, 0x4C, 0xFF)}, {QString(), QColor(0x5B, 0x4C, 0xFF)}};
    for (const auto &c : colours)
        EXPECT_EQ(motion_render::brandColour(c.text), c.colour) << c.text.toStdString();

    const QColor brand(0xE0, 0x30, 0x30);
    // Both calls differ only in the second argument, 0 and then 1, so any difference between the
    // images comes from the step.
    const auto first = motion_render::paintFrame(u"lower-third"_s, 0, 2, brand, {}, {320, 180});
    const auto last = motion_render::paintFrame(u"lower-third"_s, 1, 2, brand, {}, {320, 180});
    EXPECT_NE(first, last);
    // The bar in the brand colour reaches further once it has slid out.
    EXPECT_NE(first.pixelColor(260, 150), brand);
    EXPECT_EQ(last.pixelColor(260, 150), brand);

    // The logo is plain green on a red brand colour, so a green pixel at the centre of the 320 by
    // 180 frame can come only from the logo.
    QImage logo(40, 40, QImage::Format_RGB32);
    logo.fill(QColor(0x00, 0xFF, 0x00));
    const auto withLogo = motion_render::paintFrame(u"intro-bumper"_s, 0, 2, brand, logo, {320, 180});
    EXPECT_EQ(withLogo.pixelColor(160, 90), QColor(0x00, 0xFF, 0x00));
}

TEST(MotionRender, ALowerThirdsTitleSitsUnderTheNameSmallerAndDimmer)
{
    if (!testing_support::haveFfmpeg())
        GTEST_SKIP() << "no ffmpeg";
    QTemporaryDir uploads;
    const QJsonObject props{{u"durationInSeconds"_s, 5}, {u"brandColor"_s, u"#203060"_s},
                            {u"name"_s, u"Jordan Rivera"_s}, {u"title"_s, u"Founder, Acme"_s}};
    const auto result = motion_render::render(u"lower-third"_s, props,
                                              {.baseUrl = u"http://127.0.0.1:9"_s, .uploadsDir = uploads.path(),
                                               .timeLimit = std::chrono::seconds(120)});
    // A frame while both lines show.
    QProcess ffmpeg;
    // Seeks to second 3 of the 5 and writes one PNG to standard output, so no further file is
    // needed. The exit code is not looked at: if ffmpeg yields no picture, the image below is null
    // and the assertion on it stops the test.
    ffmpeg.start(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-ss"_s, u"3"_s, u"-i"_s, QDir(uploads.path()).filePath(result.fileName),
                              u"-frames:v"_s, u"1"_s, u"-f"_s, u"image2pipe"_s, u"-vcodec"_s, u"png"_s, u"-"_s});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    const QImage frame = QImage::fromData(ffmpeg.readAllStandardOutput()).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(frame.isNull());

    // The bar's lines of text: bands of rows with lit pixels, and whether a band holds pure white.
    struct Band {
        int rows = 0;
        bool white = false;
    };
    QList<Band> bands;
    bool inBand = false;
    // Scans only the lower part of the frame and leaves out its left and right edges; in a frame
    // 1000 rows high it starts at row 600.
    for (int y = int(frame.height() * 0.6); y < frame.height(); ++y) {
        bool white = false, lit = false;
        for (int x = int(frame.width() * 0.07); x < int(frame.width() * 0.8); ++x) {
            const QColor c = frame.pixelColor(x, y);
            // White needs all three channels above 235, while lit needs only green above 150. The
            // brand colour #203060 has a green of 48, so the bar behind the text does not count as
            // lit.
            white = white || (c.red() > 235 && c.green() > 235 && c.blue() > 235);
            lit = lit || c.green() > 150;
        }
        // A band opens at the first lit row after a dark one, and must be appended before last()
        // is used on the list. Rows 10 to 12 lit, 13 dark and 14 lit would give two bands, of 3
        // rows and 1.
        if (lit && !inBand)
            bands.append(Band{});
        if (lit) {
            ++bands.last().rows;
            bands.last().white = bands.last().white || white;
        }
        inBand = lit;
    }
    // Must be fatal, since the checks after it index both bands.
    ASSERT_EQ(bands.size(), 2) << "the name, and the title under it";
    EXPECT_TRUE(bands[0].white) << "the name is drawn in white";
    EXPECT_FALSE(bands[1].white) << "the title is dimmer than the name";
    EXPECT_LT(bands[1].rows, bands[0].rows) << "the title is set smaller";
}

TEST_F(MotionRoutes, FacelessVideoIsNarratedInItsRatio)
{
    // The topic is padded with spaces on purpose: surrounding blanks are accepted here, while a
    // topic of nothing but blanks is refused in the next test.
    const QJsonObject body{{u"topic"_s, u"  How tides work  "_s}, {u"voice_id"_s, u"en_uk_female_1"_s},
                           {u"music_mood"_s, u"lofi"_s},   {u"duration_mins"_s, 1},
                           {u"hero_clips"_s, 2},           {u"model_tier"_s, u"wan-2.1"_s},
                           {u"video_model"_s, u"wan-2.1"_s}, {u"aspect_ratio"_s, u"1:1"_s},
                           {u"quality"_s, u"Standard (720p)"_s}};
    const auto started = call("POST", u"/generate/faceless-video"_s, owner, body);
    ASSERT_EQ(started.status, 200) << started.body.toStdString();
    const auto jobId = started.object().value(u"job_id"_s).toString();
    // This job is followed on the general jobs route, where success is called "completed", not
    // "done" as on the motion status route.
    const auto done = finalAnswer(u"/jobs/"_s + jobId, {u"completed"_s, u"failed"_s});
    ASSERT_EQ(done.value(u"status"_s).toString(), u"completed"_s) << done.value(u"error"_s).toString().toStdString();
    const auto probed = probeMedia(localFileOf(done.value(u"result_url"_s).toString()));
    EXPECT_TRUE(probed.video);
    EXPECT_TRUE(probed.audio);
    // The chosen quality's frame in the chosen ratio, as long as the chosen minute.
    EXPECT_EQ(probed.width, 720);
    EXPECT_EQ(probed.height, 720);
    EXPECT_NEAR(probed.seconds, 60.0, 1.0);
    EXPECT_EQ(call("GET", u"/jobs/"_s + jobId, stranger).status, 404);
}

TEST_F(MotionRoutes, FacelessVideoRefusesBadRequests)
{
    // From the third case on the topic is valid, so the other field alone causes the 422. The
    // accepted request above marks the other side of each rule: ratio 1:1 against 4:3, two hero
    // clips against 0, a whole minute against 2.5, and quality as text against a number.
    const QList<std::pair<const char *, QJsonObject>> cases{
        {"blank topic", {{u"topic"_s, u"   "_s}}},
        {"no topic", {{u"voice_id"_s, u"en_us_male_1"_s}}},
        {"other ratio", {{u"topic"_s, u"Tides"_s}, {u"aspect_ratio"_s, u"4:3"_s}}},
        {"no hero clips", {{u"topic"_s, u"Tides"_s}, {u"hero_clips"_s, 0}}},
        {"half a minute", {{u"topic"_s, u"Tides"_s}, {u"duration_mins"_s, 2.5}}},
        {"quality as a number", {{u"topic"_s, u"Tides"_s}, {u"quality"_s, 720}}},
    };
    for (const auto &[name, body] : cases) {
        const auto answer = call("POST", u"/generate/faceless-video"_s, owner, body);
        EXPECT_EQ(answer.status, 422) << name;
        EXPECT_FALSE(answer.detail().isEmpty()) << name;
    }
}
