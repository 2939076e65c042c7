/*
 * Checks the avatar client: how records are read from JSON, how bad answers become errors and how
 * requests are built. The plain tests hand literal JSON or bytes straight to the parsers and
 * helpers. The fixture tests go through a scripted server: an answer is set first, the call is run
 * to its end, and then the recorded request is examined. The base URL is shared by the whole
 * process, so a test that sets it itself also clears it.
 */
#include "Services/Api/api_service.h"
#include "Services/Backend/backend_request.h"
#include "Utils/app_error.h"
#include "VideoStudio/avatar_api_service.h"
#include "app/services/services_fixture.h"
#include "support/task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

QJsonObject objectOf(const char *json)
{
    // Text that does not parse gives an empty object and no failure, so a slip in a literal would
    // silently test the empty record.
    return QJsonDocument::fromJson(json).object();
}

// A suite name of its own for the tests that need the server. GoogleTest does not let TEST and
// TEST_F share a suite name, so the tests without a server use other names.
class AvatarClient : public BackendFixture {};

} // namespace

TEST(AvatarRecords, ReadTolerantlyButRejectWrongKinds)
{
    struct StatusCase {
        const char *json;
        VideoStatus status;
    };
    // A status that is unknown, null or absent reads as queued, so a new word from the backend
    // does not break the reading.
    const StatusCase statuses[] = {
        {R"({"status": "completed"})", VideoStatus::completed}, {R"({"status": "failed"})", VideoStatus::failed},
        {R"({"status": "processing"})", VideoStatus::processing}, {R"({"status": "QUEUED"})", VideoStatus::queued},
        {R"({"status": "rendering"})", VideoStatus::queued}, {R"({"status": null})", VideoStatus::queued},
        {R"({})", VideoStatus::queued},
    };
    for (const auto &c : statuses)
        EXPECT_EQ(VideoGenerationModel::fromJson(objectOf(c.json)).status, c.status) << c.json;

    // "Custom" with a capital is not the known word, so the type falls back to stock. An absent
    // name becomes "Avatar", while an absent thumbnail stays unset.
    const auto plain = AvatarModel::fromJson(objectOf(R"({"id": "a1", "avatar_type": "Custom"})"));
    EXPECT_EQ(plain.avatar_name, u"Avatar"_s);
    EXPECT_EQ(plain.avatar_type, AvatarType::stock);
    EXPECT_FALSE(plain.avatar_thumbnail);
    EXPECT_EQ(AvatarModel::fromJson(objectOf(R"({"avatar_type": "custom"})")).avatar_type, AvatarType::custom);

    // Absent fields get defaults, but a field of the wrong JSON kind throws: the number 7 as an id
    // is not turned into text.
    const char *broken[] = {
        R"({"id": 7})", R"({"avatar_name": ["x"]})", R"({"created_at": 12})", R"({"avatar_provider_id": {}})",
    };
    for (const char *json : broken)
        EXPECT_THROW(AvatarModel::fromJson(objectOf(json)), AppError) << json;
    const char *brokenJobs[] = {R"({"created_at": 1741305600})", R"({"video_url": true})", R"({"voice_id": 3})"};
    for (const char *json : brokenJobs)
        EXPECT_THROW(VideoGenerationModel::fromJson(objectOf(json)), AppError) << json;
}

TEST(AvatarClientParts, CheckPhotoPartsAndGenerateBody)
{
    struct CheckCase {
        int status;
        QByteArray body;
        std::optional<QString> message;   // none: passes
    };
    // The 2xx rows pass, even with an empty body. For the others a detail that is a string becomes
    // the message. When the detail is a list or a number, or the body is not JSON, the message is
    // the bare status code, such as "422".
    const CheckCase checks[] = {
        {201, "{}", std::nullopt},
        {204, "", std::nullopt},
        {404, R"({"detail": "Video not found."})", u"Video not found."_s},
        {422, R"({"detail": [{"loc": ["body"], "msg": "bad"}]})", u"422"_s},
        {502, "<html>Bad gateway</html>", u"502"_s},
        {500, R"({"detail": 5})", u"500"_s},
    };
    for (const auto &c : checks) {
        const backend_request::Answer answer{c.status, c.body};
        if (!c.message) {
            EXPECT_NO_THROW(AvatarApiService::_check(answer, u"pollStatus"_s)) << c.status;
            continue;
        }
        try {
            AvatarApiService::_check(answer, u"pollStatus"_s);
            // Reached only when _check returns without throwing; without this line a missing error
            // would pass unnoticed.
            ADD_FAILURE() << "no error for " << c.status;
        } catch (const AppError &error) {
            EXPECT_EQ(error.message(), *c.message) << c.status;
        }
    }

    struct ImageCase {
        QString fileName, partName, contentType;
    };
    // The part name takes the place of the user's file name and keeps only its last extension, in
    // lower case: holiday.photo.jpeg becomes front_image.jpeg. A name without an extension gets
    // jpg. In these rows only png is sent as image/png; webp goes out as image/jpeg like the rest.
    const ImageCase images[] = {
        {u"Me.PNG"_s, u"front_image.png"_s, u"image/png"_s},
        {u"me.webp"_s, u"front_image.webp"_s, u"image/jpeg"_s},
        {u"portrait"_s, u"front_image.jpg"_s, u"image/jpeg"_s},
        {u"holiday.photo.jpeg"_s, u"front_image.jpeg"_s, u"image/jpeg"_s},
    };
    for (const auto &c : images) {
        const auto part = AvatarApiService::_img("bytes", c.fileName, u"front_image"_s);
        EXPECT_EQ(part.fileName, c.partName) << c.fileName.toStdString();
        EXPECT_EQ(part.contentType, c.contentType) << c.fileName.toStdString();
    }

    // QJsonObject returns its keys sorted, hence the alphabetical lists. An empty prompt leaves no
    // key behind, and neither does a last argument that is unset or empty.
    EXPECT_EQ(AvatarApiService::generateBody(u"a1"_s, u"v1"_s, u"en"_s, u"An idea"_s, std::nullopt).keys(),
              (QStringList{u"avatar_id"_s, u"language"_s, u"prompt"_s, u"voice_id"_s}));
    EXPECT_EQ(AvatarApiService::generateBody(u"a1"_s, u"v1"_s, u"en"_s, u""_s, u""_s).keys(),
              (QStringList{u"avatar_id"_s, u"language"_s, u"voice_id"_s}));
}

TEST_F(AvatarClient, IdsTravelEncodedAndErrorsCarryTheDetail)
{
    // Left as it is, the id a/b?c would add a path segment at the slash and begin a query at the
    // question mark. Encoded, it stays one segment, and the record read back holds the plain id
    // again.
    server.answer("GET", u"/avatar/status/a%2Fb%3Fc"_s, ScriptedAnswer::json(200, R"({"id": "a/b?c", "status": "processing"})"));
    const auto status = runTask(AvatarApiService::pollStatus(u"a/b?c"_s));
    EXPECT_EQ(status.id, u"a/b?c"_s);
    EXPECT_EQ(status.status, VideoStatus::processing);
    EXPECT_EQ(server.requests().last().header("authorization"), "Bearer token-1");

    // An unencoded slash would let this id climb from /avatar/video to /avatar/my.
    server.answer("DELETE", u"/avatar/video/..%2Fmy"_s, ScriptedAnswer::json(404, R"({"detail": "Video not found."})"));
    EXPECT_EQ(errorOf(AvatarApiService::deleteVideo(u"../my"_s)), "Video not found.");

    server.answer("GET", u"/avatar/history"_s, ScriptedAnswer::json(200, R"({"data": [], "total": 0})"));
    runTask(AvatarApiService::fetchHistory(3, 20));
    EXPECT_EQ(server.requests().last().queryItems(),
              (QList<std::pair<QString, QString>>{{u"page"_s, u"3"_s}, {u"limit"_s, u"20"_s}}));

    // An answer without the list reads as no avatars, not as an error.
    server.answer("GET", u"/avatar/my"_s, ScriptedAnswer::json(200, "{}"));
    EXPECT_TRUE(runTask(AvatarApiService::fetchMyAvatars()).isEmpty());

    // A success without the record it promises is a failure, not an empty record.
    server.answer("POST", u"/avatar/generate"_s, ScriptedAnswer::json(200, R"({"ok": true})"));
    EXPECT_FALSE(errorOf(AvatarApiService::generateVideo(u"a"_s, u"v"_s, u"en"_s, u"idea"_s, std::nullopt)).empty());
}

TEST_F(AvatarClient, CustomAvatarUploadsThreePhotosAndOnlyAGivenSample)
{
    // One scripted answer serves both uploads below.
    server.answer("POST", u"/avatar/create"_s,
                  ScriptedAnswer::json(200, R"({"avatar": {"id": "n1", "avatar_name": "Me", "avatar_type": "custom"}})"));
    // The three names try a capital extension, a usual one and none at all; "r" therefore travels
    // as right_image.jpg.
    const auto created = runTask(AvatarApiService::createCustomAvatar(u"Me"_s, "F", u"f.PNG"_s, "L", u"l.jpg"_s, "R",
                                                                      u"r"_s, std::nullopt));
    EXPECT_EQ(created.id, u"n1"_s);
    const auto without = server.requests().last();
    EXPECT_TRUE(without.header("content-type").startsWith("multipart/form-data"));
    EXPECT_TRUE(without.body.contains("name=\"front_image\"; filename=\"front_image.png\""));
    EXPECT_TRUE(without.body.contains("filename=\"right_image.jpg\""));
    // An unset sample leaves its part out altogether, rather than sending an empty one.
    EXPECT_FALSE(without.body.contains("optional_video"));
    // The name the user's file had stays out of the request.
    EXPECT_FALSE(without.body.contains("f.PNG"));

    runTask(AvatarApiService::createCustomAvatar(u"Me"_s, "F", u"f.png"_s, "L", u"l.png"_s, "R", u"r.png"_s,
                                                 QByteArray("VIDEO")));
    const auto with = server.requests().last();
    EXPECT_TRUE(with.body.contains("name=\"optional_video\"; filename=\"sample.mp4\""));
    EXPECT_TRUE(with.body.contains("video/mp4"));
}

TEST(AvatarClientSignedOut, SendsNothing)
{
    ScriptedServer server;
    // The client is pointed at the server although nobody is signed in, so a request sent by
    // mistake would be counted below.
    ApiConfig::setBaseUrlForTesting(server.baseUrl());
    ScopedFakeIdentity identity;
    EXPECT_EQ(errorOf(AvatarApiService::fetchMyAvatars()), "Not authenticated");
    EXPECT_EQ(server.requestCount(), 0);
    // The setting outlives this test, while the server it points to does not.
    ApiConfig::setBaseUrlForTesting({});
}

TEST(ClonedVoices, IdComesFromEitherKey)
{
    struct Case {
        const char *json;
        QString id;
    };
    // voice_id wins unless it is empty, then id is taken. Unlike in the avatar record, a number is
    // accepted here and becomes text: 7 gives "7". With neither key the id is empty.
    const Case cases[] = {
        {R"({"voice_id": "v1", "id": "x"})", u"v1"_s}, {R"({"id": "x"})", u"x"_s}, {R"({"voice_id": "", "id": "x"})", u"x"_s},
        {R"({"id": 7})", u"7"_s}, {R"({"name": "Me"})", QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ApiService::clonedVoiceId(objectOf(c.json)), c.id) << c.json;
}
