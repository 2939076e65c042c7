#include "http_client.h"

#include "server.h"
#include "server_context.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using User = testing_support::InProcessBackend::TestUser;

namespace {

class ViralClonerRoutes : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = backend.createUser();
        stranger = backend.createUser();
        workspace = post(u"/workspaces/create"_s, owner, {{u"name"_s, u"Gym"_s}, {u"brand_name"_s, u"LiftLab"_s}})
                        .object().value(u"id"_s).toString();
        ASSERT_FALSE(workspace.isEmpty());
    }

    Answer post(const QString &path, const User &who, const QJsonObject &body)
    {
        const Headers headers{qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + who.idToken.toUtf8())),
                              qMakePair(QByteArray("Content-Type"), QByteArray("application/json"))};
        return http.send("POST", backend.baseUrl() + path, QJsonDocument(body).toJson(QJsonDocument::Compact), headers);
    }

    // The body the studio sends, every key present.
    static QJsonObject brief(const QString &workspaceId = u"default"_s)
    {
        return {{u"workspace_id"_s, workspaceId},
                {u"reference_url"_s, u"https://www.tiktok.com/@example/video/73123456789"_s},
                {u"reference_script"_s, u"Why 99% of people fail at their goal. Stop doing this right now."_s},
                {u"target_niche"_s, u"Fitness & Fat Loss"_s},
                {u"target_product_or_topic"_s, u"Late-night protein snack strategy"_s},
                {u"target_tone"_s, u"contrarian"_s},
                {u"target_platform"_s, u"tiktok"_s},
                {u"video_type"_s, u"talking_head"_s},
                {u"target_duration"_s, u"30s"_s},
                {u"target_audience"_s, u"Gym Beginners"_s},
                {u"key_pain_point"_s, QJsonValue::Null},
                {u"hook_strategy"_s, u"contrarian"_s},
                {u"cta_goal"_s, u"comment_keyword"_s},
                {u"audio_vibe"_s, u"trending_phonk"_s}};
    }

    testing_support::InProcessBackend backend;
    Http http;
    User owner, stranger;
    QString workspace;
};

int secondsOf(const QString &clock)
{
    return clock.section(u':', 0, 0).toInt() * 60 + clock.section(u':', 1, 1).toInt();
}

TEST_F(ViralClonerRoutes, BuildsACompleteBlueprintThatFillsTheDuration)
{
    struct Case {
        const char *duration;
        int seconds;
    };
    for (const Case c : {Case{"15s", 15}, Case{"30s", 30}, Case{"60s", 60}, Case{"90s", 90}}) {
        auto body = brief(workspace);
        body.insert(u"target_duration"_s, QString::fromLatin1(c.duration));
        const auto answer = post(u"/viral-cloner/generate"_s, owner, body);
        ASSERT_EQ(answer.status, 200) << c.duration << answer.body.toStdString();
        const auto result = answer.object();
        EXPECT_EQ(result.value(u"target_duration"_s).toString(), QString::fromLatin1(c.duration));
        EXPECT_EQ(result.value(u"video_type"_s).toString(), u"talking_head"_s);

        const auto dna = result.value(u"viral_blueprint"_s).toObject();
        EXPECT_EQ(dna.value(u"hook_archetype"_s).toString(), u"Contrarian Mythbuster"_s);
        for (const auto &key : {u"cut_velocity"_s, u"psychological_trigger"_s, u"retention_hack"_s,
                               u"audio_recommendation"_s})
            EXPECT_FALSE(dna.value(key).toString().isEmpty()) << c.duration << key.toStdString();

        const auto hooks = result.value(u"hook_variations"_s).toArray();
        ASSERT_EQ(hooks.size(), 5);
        EXPECT_EQ(hooks.first().toObject().value(u"category"_s).toString(), u"Contrarian Challenge"_s);
        int previous = 101;
        for (const auto &hook : hooks) {
            const int score = hook.toObject().value(u"viral_score"_s).toInt();
            EXPECT_LT(score, previous);
            EXPECT_GE(score, 80);
            previous = score;
            EXPECT_FALSE(hook.toObject().value(u"hook_text"_s).toString().isEmpty());
        }

        const auto scenes = result.value(u"scenes"_s).toArray();
        ASSERT_GE(scenes.size(), 4);
        int reached = 0;
        QStringList script;
        for (int i = 0; i < scenes.size(); ++i) {
            const auto scene = scenes.at(i).toObject();
            EXPECT_EQ(scene.value(u"scene_number"_s).toInt(), i + 1);
            for (const auto &key : {u"scene_name"_s, u"camera_direction"_s, u"visual_action"_s, u"sfx_cue"_s,
                                   u"voiceover"_s, u"caption_overlay"_s, u"b_roll_prompt"_s})
                EXPECT_FALSE(scene.value(key).toString().isEmpty()) << c.duration << " scene " << i << key.toStdString();
            const auto range = scene.value(u"time_range"_s).toString().split(u" - "_s);
            ASSERT_EQ(range.size(), 2);
            EXPECT_EQ(secondsOf(range[0]), reached) << c.duration << " scene " << i;
            reached = secondsOf(range[1]);
            script.append(scene.value(u"voiceover"_s).toString());
        }
        EXPECT_EQ(reached, c.seconds);
        EXPECT_EQ(result.value(u"full_script"_s).toString(), script.join(u"\n\n"_s));

        const auto caption = result.value(u"social_caption"_s).toObject();
        for (const auto &key : {u"hook_headline"_s, u"body_text"_s, u"call_to_action"_s, u"pinned_comment"_s})
            EXPECT_FALSE(caption.value(key).toString().isEmpty()) << key.toStdString();
        const auto hashtags = caption.value(u"hashtags"_s).toArray();
        // The workspace's brand reaches the caption.
        EXPECT_TRUE(hashtags.contains(u"#LiftLab"_s));
        // Only tags drawn from the user's answers and brand: no stock reach tags.
        for (const auto &tag : {u"#viral"_s, u"#fyp"_s, u"#reels"_s, u"#shorts"_s})
            EXPECT_FALSE(hashtags.contains(tag)) << tag.toStdString();
        EXPECT_TRUE(result.value(u"cloned_concept"_s).toString().contains(u"LiftLab"_s));
        EXPECT_TRUE(result.value(u"pacing_notes"_s).toString().contains(u"The reference link is not fetched"_s));
        // The note counts the scenes that are listed.
        EXPECT_TRUE(result.value(u"pacing_notes"_s)
                        .toString()
                        .contains(u" across %1 scenes "_s.arg(result.value(u"scenes"_s).toArray().size())))
            << c.duration << ": " << result.value(u"pacing_notes"_s).toString().toStdString();
    }
}

TEST_F(ViralClonerRoutes, SameAnswersGiveTheSameBlueprintAndTheAnswersShapeIt)
{
    const auto first = post(u"/viral-cloner/generate"_s, owner, brief()).object();
    const auto again = post(u"/viral-cloner/generate"_s, owner, brief()).object();
    EXPECT_EQ(first, again);

    auto changed = brief();
    changed.insert(u"hook_strategy"_s, u"negative_callout"_s);
    changed.insert(u"key_pain_point"_s, u"Snacking at midnight"_s);
    changed.insert(u"reference_url"_s, QJsonValue::Null);
    const auto other = post(u"/viral-cloner/generate"_s, owner, changed).object();
    EXPECT_EQ(other.value(u"viral_blueprint"_s).toObject().value(u"hook_archetype"_s).toString(),
              u"Negative Warning Callout"_s);
    EXPECT_TRUE(other.value(u"full_script"_s).toString().contains(u"snacking at midnight"_s));
    // The reference script's opening is carried into the notes and a hook.
    EXPECT_TRUE(other.value(u"pacing_notes"_s).toString().contains(u"Why 99% of people fail at their goal"_s));
    EXPECT_FALSE(other.value(u"pacing_notes"_s).toString().contains(u"not fetched"_s));
}

TEST_F(ViralClonerRoutes, RefusesBadValuesAndOtherPeoplesWorkspaces)
{
    struct Case {
        const char *name;
        QString key;
        QJsonValue value;
        int status;
    };
    const Case cases[] = {
        {"no reference at all", u"reference_url"_s, QJsonValue::Null, 422},
        {"a file link", u"reference_url"_s, u"file:///etc/passwd"_s, 422},
        {"blank niche", u"target_niche"_s, u"   "_s, 422},
        {"missing topic", u"target_product_or_topic"_s, QJsonValue::Null, 422},
        {"unknown platform", u"target_platform"_s, u"myspace"_s, 422},
        {"unknown video type", u"video_type"_s, u"vlog"_s, 422},
        {"unknown duration", u"target_duration"_s, u"45s"_s, 422},
        {"unknown tone", u"target_tone"_s, u"sleepy"_s, 422},
        {"hook strategy as a number", u"hook_strategy"_s, 3, 422},
        {"unknown goal", u"cta_goal"_s, u"buy_now"_s, 422},
        {"unknown vibe", u"audio_vibe"_s, u"polka"_s, 422},
        {"another user's workspace", u"workspace_id"_s, QString(), 404},
    };
    for (const auto &c : cases) {
        auto body = brief();
        if (c.status == 404) {
            body.insert(c.key, workspace);
        } else {
            body.insert(c.key, c.value);
            if (std::string(c.name) == "no reference at all")
                body.insert(u"reference_script"_s, u"  "_s);
        }
        const auto answer = post(u"/viral-cloner/generate"_s, c.status == 404 ? stranger : owner, body);
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body.toStdString();
        EXPECT_FALSE(answer.detail().isEmpty()) << c.name;
    }
    const Headers none{qMakePair(QByteArray("Content-Type"), QByteArray("application/json"))};
    EXPECT_EQ(http.send("POST", backend.baseUrl() + u"/viral-cloner/generate"_s,
                        QJsonDocument(brief()).toJson(), none).status, 401);
}

TEST_F(ViralClonerRoutes, SpeaksTheScriptAsAWav)
{
    const QJsonObject tooLong{{u"workspace_id"_s, u"default"_s}, {u"script"_s, QString(10001, u'a')},
                              {u"voice_name"_s, u"Charon"_s}};
    EXPECT_EQ(post(u"/viral-cloner/generate-voiceover"_s, owner, tooLong).status, 422);
    const QJsonObject blank{{u"workspace_id"_s, u"default"_s}, {u"script"_s, u"  "_s}, {u"voice_name"_s, u"Charon"_s}};
    EXPECT_EQ(post(u"/viral-cloner/generate-voiceover"_s, owner, blank).status, 422);
    const QJsonObject foreign{{u"workspace_id"_s, workspace}, {u"script"_s, u"Hello there."_s},
                              {u"voice_name"_s, u"Charon"_s}};
    EXPECT_EQ(post(u"/viral-cloner/generate-voiceover"_s, stranger, foreign).status, 404);

    if (QStandardPaths::findExecutable(u"espeak-ng"_s).isEmpty())
        GTEST_SKIP() << "espeak-ng is not installed";
    // A script that would be an option on a command line is only ever spoken.
    const QJsonObject spoken{{u"workspace_id"_s, workspace}, {u"script"_s, u"--help Stop scrolling. This works."_s},
                             {u"voice_name"_s, u"Charon"_s}};
    const auto answer = post(u"/viral-cloner/generate-voiceover"_s, owner, spoken);
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    const auto wav = QByteArray::fromBase64(answer.object().value(u"audio_base64"_s).toString().toLatin1());
    ASSERT_GT(wav.size(), 1000);
    EXPECT_TRUE(wav.startsWith("RIFF"));
    EXPECT_EQ(wav.mid(8, 4), "WAVE");
}

} // namespace
