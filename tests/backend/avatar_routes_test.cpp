/*
 * Drives the avatar endpoints over HTTP against a backend that runs inside the test process. The
 * fixture makes two users, so a test can act as the owner and check what the other one may not see
 * or delete. Photos drawn in memory go out as a multipart form to create an avatar, whose id then
 * goes into the JSON request that starts a video. The video is made by a background job, so the
 * tests poll its status before they look at the result. Paging is tested on rows written straight
 * through the store.
 */
#include "http_client.h"

#include "clock.h"
#include "jobs/job_engine.h"
#include "server.h"
#include "server_context.h"
#include "store/avatar_store.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using testing_support::waitUntil;

namespace {

using User = testing_support::InProcessBackend::TestUser;

// Encodes a 64 by 64 picture of one colour as PNG in memory, so uploads are real, decodable images
// without fixture files. The square shape matters: the video test expects it to be framed into a
// wide picture.
QByteArray png(QColor colour)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer has to be open for writing before the image is saved; it writes straight into the
    // byte array that is returned.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One section of a multipart form. With an empty file name it is a plain text field and the
// content type is not sent; with a file name it goes out as a file, content type included.
struct Part {
    QString name;
    QByteArray value;
    QString fileName{};
    QByteArray contentType = "application/octet-stream";
};

class AvatarRoutes : public ::testing::Test {
protected:
    // Both users exist before the test body runs. The job engine's tick is cut to 5 ms so that the
    // tests spend little time waiting between ticks.
    void SetUp() override
    {
        owner = backend.createUser();
        other = backend.createUser();
        backend.server().context().jobs.setTickInterval(std::chrono::milliseconds(5));
        http.setAnswerLimit(std::chrono::seconds(60));
    }

    Headers bearer(const User &who) const
    {
        return {qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + who.idToken.toUtf8()))};
    }

    // Sends a request as the given user. Only a POST carries the JSON body and its content type;
    // for GET and DELETE the body argument is ignored.
    Answer call(const QByteArray &verb, const QString &path, const User &who, const QJsonObject &body = {})
    {
        auto headers = bearer(who);
        QByteArray data;
        if (verb == "POST") {
            headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
            data = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        return http.send(verb, backend.baseUrl() + path, data, headers);
    }

    // Builds the multipart body by hand, so a test can send odd combinations, such as a file name
    // that disagrees with its content type. A blank line divides a part's headers from its value,
    // and two more dashes after the last boundary end the form.
    Answer form(const QList<Part> &parts, const User &who)
    {
        // This text must not occur inside a part's value, or the part would be cut there. The two
        // dashes that introduce a boundary are added on top of those it already starts with.
        const QByteArray boundary = "----avatar-boundary";
        QByteArray body;
        for (const auto &part : parts) {
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + part.name.toUtf8() + "\"";
            // A file part adds its name to the disposition line still open and then starts a
            // second header line; a plain part goes directly to the blank line.
            if (!part.fileName.isEmpty())
                body += "; filename=\"" + part.fileName.toUtf8() + "\"\r\nContent-Type: " + part.contentType;
            body += "\r\n\r\n" + part.value + "\r\n";
        }
        body += "--" + boundary + "--\r\n";
        auto headers = bearer(who);
        headers.append({"Content-Type", "multipart/form-data; boundary=" + boundary});
        return http.send("POST", backend.baseUrl() + u"/avatar/create"_s, body, headers);
    }

    // The valid form that the other cases start from. The name is at index 0 and the front, left
    // and right photos at 1, 2 and 3; tests that remove or spoil a photo rely on these positions.
    QList<Part> threePhotos(const QString &name = u"Studio Me"_s)
    {
        return {{u"avatar_name"_s, name.toUtf8()},
                {u"front_image"_s, png(Qt::red), u"front_image.png"_s},
                // The studio names a part's type by the file's extension, not by its bytes.
                {u"left_image"_s, png(Qt::green), u"left_image.webp"_s, "image/jpeg"},
                {u"right_image"_s, png(Qt::blue), u"right_image.png"_s}};
    }

    // A refusal is recorded as a failure but does not stop the test; without an avatar in the
    // answer the caller gets an empty object.
    QJsonObject createAvatar(const User &who)
    {
        const auto answer = form(threePhotos(), who);
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        return answer.object().value(u"avatar"_s).toObject();
    }

    // Asks as the owner, so it fits only videos that the owner started.
    QJsonObject status(const QString &id)
    {
        return call("GET", u"/avatar/status/"_s + id, owner).object();
    }

    // Maps a public link to the file on disk by its last path segment alone: a link ending in
    // /uploads/clip.mp4 becomes clip.mp4 in the server's upload directory.
    QString localFileOf(const QString &link)
    {
        return QDir(backend.server().uploadsDir()).filePath(QUrl(link).fileName());
    }

    // Declared first, so it is destroyed last, after the client that talks to it.
    testing_support::InProcessBackend backend;
    Http http;
    User owner, other;
};

} // namespace

// Follows one custom avatar through creation, listing, generation, history and deletion. The order
// of the steps matters, since later ones use the id, link and file that earlier ones produced.
TEST_F(AvatarRoutes, AvatarFromThreePhotosSpeaksAScriptIntoAPlayableVideo)
{
    const auto avatar = createAvatar(owner);
    EXPECT_EQ(avatar.value(u"avatar_name"_s).toString(), u"Studio Me"_s);
    EXPECT_EQ(avatar.value(u"avatar_type"_s).toString(), u"custom"_s);
    const auto thumbnail = avatar.value(u"avatar_thumbnail"_s).toString();
    ASSERT_TRUE(thumbnail.startsWith(backend.baseUrl() + u"/uploads/"_s)) << thumbnail.toStdString();
    // No bearer token goes with this request, so an uploaded picture has to be readable by its
    // link alone.
    EXPECT_EQ(http.get(thumbnail).status, 200);

    const auto mine = call("GET", u"/avatar/my"_s, owner).object().value(u"avatars"_s).toArray();
    // The next checks read the first and the last entry, so there must be at least two: the user's
    // own avatar in front and a stock one at the end.
    ASSERT_GE(mine.size(), 2);
    EXPECT_EQ(mine.first().toObject().value(u"id"_s), avatar.value(u"id"_s));
    EXPECT_EQ(mine.last().toObject().value(u"avatar_type"_s).toString(), u"stock"_s);
    // Another user sees the stock avatars only.
    for (const auto &entry : call("GET", u"/avatar/my"_s, other).object().value(u"avatars"_s).toArray())
        EXPECT_EQ(entry.toObject().value(u"avatar_type"_s).toString(), u"stock"_s);

    const auto started = call("POST", u"/avatar/generate"_s, owner,
                              {{u"avatar_id"_s, avatar.value(u"id"_s)},
                               {u"voice_id"_s, u"en_uk_female_1"_s},
                               {u"language"_s, u"en"_s},
                               {u"script"_s, u"Hello from my avatar. This is the second line. And a third."_s}});
    ASSERT_EQ(started.status, 200) << started.body.toStdString();
    const auto generation = started.object().value(u"generation"_s).toObject();
    const auto id = generation.value(u"id"_s).toString();
    ASSERT_FALSE(id.isEmpty());
    // Only a script was sent, so there is no prompt to give back, and the answer that starts the
    // job has no video link yet.
    EXPECT_TRUE(generation.value(u"prompt"_s).isNull());
    EXPECT_TRUE(generation.value(u"video_url"_s).isNull());
    // The generate page resumes through the running job of its feature.
    EXPECT_EQ(call("GET", u"/jobs/active?feature=avatar_creation"_s, owner).object().value(u"id"_s).toString(), id);

    // A job that ends in another state than completed is not noticed early: the wait then runs its
    // full 90 seconds before the assertion fails.
    ASSERT_TRUE(waitUntil([&] { return status(id).value(u"status"_s).toString() == u"completed"_s; },
                          std::chrono::seconds(90)));
    const auto done = status(id);
    const auto video = done.value(u"video_url"_s).toString();
    ASSERT_FALSE(video.isEmpty());
    EXPECT_EQ(done.value(u"thumbnail_url"_s).toString(), thumbnail);
    // The path on disk is kept, so the same file can be checked again after the deletion.
    const auto file = localFileOf(video);
    ASSERT_TRUE(QFileInfo::exists(file));
    QProcess probe;
    // Prints the kind of each stream and nothing else; p=0 drops the section name in front.
    // Without ffprobe on the search path the process does not start and the wait below fails the
    // test.
    probe.start(QStandardPaths::findExecutable(u"ffprobe"_s),
                {u"-v"_s, u"error"_s, u"-show_entries"_s, u"stream=codec_type"_s, u"-of"_s, u"csv=p=0"_s, file});
    ASSERT_TRUE(probe.waitForFinished(30000));
    const auto streams = QString::fromUtf8(probe.readAllStandardOutput());
    EXPECT_TRUE(streams.contains(u"video"_s));
    // Sound is required only where espeak-ng is installed; elsewhere a silent video passes.
    if (!QStandardPaths::findExecutable(u"espeak-ng"_s).isEmpty()) {
        EXPECT_TRUE(streams.contains(u"audio"_s)) << "the script is spoken";
    }
    // Square photos are framed in 16:9, so the captions have room.
    QProcess size;
    // Limited to the first video stream, so the output is one width and height pair that can be
    // compared exactly once its line break is trimmed.
    size.start(QStandardPaths::findExecutable(u"ffprobe"_s), {u"-v"_s, u"error"_s, u"-select_streams"_s, u"v:0"_s,
                                                              u"-show_entries"_s, u"stream=width,height"_s, u"-of"_s,
                                                              u"csv=p=0"_s, file});
    ASSERT_TRUE(size.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(size.readAllStandardOutput()).trimmed(), u"640,360"_s);

    const auto history = call("GET", u"/avatar/history?page=1&limit=20"_s, owner).object();
    EXPECT_EQ(history.value(u"total"_s).toInt(), 1);
    EXPECT_EQ(history.value(u"data"_s).toArray().at(0).toObject().value(u"id"_s).toString(), id);
    EXPECT_EQ(call("GET", u"/avatar/history"_s, other).object().value(u"total"_s).toInt(), 0);

    // The other user tries first, while the video still exists, and gets the same 404 as for an
    // unknown id. Only the owner's call removes the file, the status and the history row.
    EXPECT_EQ(call("DELETE", u"/avatar/video/"_s + id, other).status, 404);
    EXPECT_EQ(call("DELETE", u"/avatar/video/"_s + id, owner).status, 200);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(call("GET", u"/avatar/status/"_s + id, owner).status, 404);
    EXPECT_EQ(call("GET", u"/avatar/history"_s, owner).object().value(u"total"_s).toInt(), 0);
    // The avatar's photo, which served as the thumbnail, stays with the avatar.
    EXPECT_EQ(http.get(thumbnail).status, 200);
}

// Covers the path without photos, where a prompt replaces the script. The first avatar listed is a
// stock one because this new user has made none.
TEST_F(AvatarRoutes, StockAvatarTurnsAPromptIntoAScript)
{
    const auto stock = call("GET", u"/avatar/my"_s, owner).object().value(u"avatars"_s).toArray().first().toObject();
    ASSERT_EQ(stock.value(u"avatar_type"_s).toString(), u"stock"_s);
    EXPECT_EQ(http.get(stock.value(u"avatar_thumbnail"_s).toString()).status, 200);
    const auto started = call("POST", u"/avatar/generate"_s, owner,
                              {{u"avatar_id"_s, stock.value(u"id"_s)},
                               {u"voice_id"_s, u"fr_fr_female_1"_s},
                               {u"language"_s, u"fr"_s},
                               {u"prompt"_s, u"  morning routines for creators  "_s}});
    ASSERT_EQ(started.status, 200) << started.body.toStdString();
    const auto generation = started.object().value(u"generation"_s).toObject();
    // The prompt was sent with two spaces on either side; it must come back trimmed and appear in
    // the written script.
    EXPECT_EQ(generation.value(u"prompt"_s).toString(), u"morning routines for creators"_s);
    EXPECT_TRUE(generation.value(u"script"_s).toString().contains(u"morning routines for creators"_s));
    const auto id = generation.value(u"id"_s).toString();
    ASSERT_TRUE(waitUntil([&] { return status(id).value(u"status"_s).toString() == u"completed"_s; },
                          std::chrono::seconds(90)));
    EXPECT_FALSE(status(id).value(u"video_url"_s).toString().isEmpty());
}

// Each form and generate row differs from a valid request in one thing, a field or the caller, so
// a wrong status points straight at that difference. The row's name is printed when it fails.
TEST_F(AvatarRoutes, RefusesMalformedAndForeignRequests)
{
    const auto avatarId = createAvatar(owner).value(u"id"_s).toString();

    auto missingLeft = threePhotos();
    missingLeft.removeAt(2);
    auto notAnImage = threePhotos();
    // The file name still ends in .png and only the bytes are wrong, so the expected 415 depends
    // on the content and not on the name.
    notAnImage[3].value = "plain text, not a picture";
    struct FormCase {
        const char *name;
        QList<Part> parts;
        int status;
    };
    auto withSample = threePhotos();
    withSample.append({u"optional_video"_s, "not checked beyond its size", u"sample.mp4"_s, "video/mp4"});
    auto emptySample = threePhotos();
    emptySample.append({u"optional_video"_s, "", u"sample.mp4"_s, "video/mp4"});
    const FormCase forms[] = {
        {"with a speaking sample", withSample, 200},
        {"empty speaking sample", emptySample, 422},
        {"blank name", threePhotos(u"   "_s), 422},
        {"name too long", threePhotos(QString(101, u'x')), 422},
        {"missing left photo", missingLeft, 422},
        {"right photo not a picture", notAnImage, 415},
    };
    for (const auto &c : forms)
        EXPECT_EQ(form(c.parts, owner).status, c.status) << c.name;

    const QJsonObject good{{u"avatar_id"_s, avatarId}, {u"voice_id"_s, u"en_us_male_1"_s},
                           {u"language"_s, u"en"_s}, {u"script"_s, u"Hi."_s}};
    // Gives a copy of the good request with one member replaced, or removed when the value is
    // undefined. The good request itself stays unchanged, so rows cannot affect each other.
    const auto with = [&](const QString &key, const QJsonValue &value) {
        auto body = good;
        if (value.isUndefined())
            body.remove(key);
        else
            body.insert(key, value);
        return body;
    };
    struct GenerateCase {
        const char *name;
        QJsonObject body;
        const User *who;
        int status;
    };
    // The last row sends the good request untouched; only the caller differs, and the answer is
    // the same 404 as for an avatar that does not exist.
    const GenerateCase generates[] = {
        {"no script and no prompt", with(u"script"_s, QJsonValue::Undefined), &owner, 422},
        {"blank script", with(u"script"_s, u"   "_s), &owner, 422},
        {"unknown language", with(u"language"_s, u"xx"_s), &owner, 422},
        {"script not a text", with(u"script"_s, 42), &owner, 422},
        {"missing voice", with(u"voice_id"_s, QJsonValue::Undefined), &owner, 422},
        {"unknown avatar", with(u"avatar_id"_s, u"nope"_s), &owner, 404},
        {"another user's avatar", good, &other, 404},
    };
    for (const auto &c : generates)
        EXPECT_EQ(call("POST", u"/avatar/generate"_s, *c.who, c.body).status, c.status) << c.name;

    struct ReadCase {
        const char *name;
        QByteArray verb;
        QString path;
        int status;
    };
    // Paging values out of range or not numeric are refused with 422, not moved to the nearest
    // allowed value.
    const ReadCase reads[] = {
        {"limit zero", "GET", u"/avatar/history?limit=0"_s, 422},
        {"limit too large", "GET", u"/avatar/history?limit=1000"_s, 422},
        {"page not a number", "GET", u"/avatar/history?page=two"_s, 422},
        {"unknown video status", "GET", u"/avatar/status/nope"_s, 404},
        {"unknown video delete", "DELETE", u"/avatar/video/nope"_s, 404},
    };
    for (const auto &c : reads)
        EXPECT_EQ(call(c.verb, c.path, owner).status, c.status) << c.name;
    EXPECT_EQ(http.get(backend.baseUrl() + u"/avatar/my"_s).status, 401);
}

// Writes five finished videos directly into the store, so nothing has to be rendered. At two per
// page, page 1 holds videos 4 and 3, page 3 holds video 0 alone, and page 4 lies past the end and
// is empty.
TEST_F(AvatarRoutes, HistoryPagesNewestFirst)
{
    backend::AvatarStore store(backend.server().database());
    auto &clock = backend.server().clock();
    for (int i = 0; i < 5; ++i) {
        const backend::StoredAvatarVideo video{.id = u"video-%1"_s.arg(i), .avatarId = u"a"_s, .voiceId = u"v"_s,
                                               .language = u"en"_s, .script = u"Script %1"_s.arg(i),
                                               .status = u"completed"_s};
        // Each video is dated one second after the one before; with equal times, newest first
        // would have nothing to go by.
        store.addVideo(owner.uid, video, clock.now().addSecs(i));
    }
    const auto page = [&](int number) {
        QStringList ids;
        const auto answer = call("GET", u"/avatar/history?page=%1&limit=2"_s.arg(number), owner).object();
        // The total counts all of the user's videos, not those on the page, and must hold even
        // past the last page.
        EXPECT_EQ(answer.value(u"total"_s).toInt(), 5);
        for (const auto &entry : answer.value(u"data"_s).toArray())
            ids << entry.toObject().value(u"id"_s).toString();
        return ids;
    };
    EXPECT_EQ(page(1), (QStringList{u"video-4"_s, u"video-3"_s}));
    EXPECT_EQ(page(3), (QStringList{u"video-0"_s}));
    EXPECT_TRUE(page(4).isEmpty());
}
