/*
 * Drives the prompt-enhancement and skill-creation routes over HTTP against a backend running
 * inside the test process, checking status codes, JSON bodies and stored rows. The fixture's
 * helpers post JSON with a caller's token and unwrap the one field a test needs. Workspaces and
 * shares are written straight through the store, while posts go through the public route, so a
 * skill is learned from a record made the way a client makes it. Both paths meet in the same
 * server database, and the server's own clock supplies the timestamps for direct writes.
 */
#include "http_client.h"

#include "clock.h"
#include "server.h"
#include "store/skill_store.h"
#include "store/workspace_store.h"
#include "support/in_process_backend.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;

namespace {

// GoogleTest builds a new instance for each test, so users, workspaces and skills from one test
// are not carried in the fixture to the next.
class CreationRoutesTest : public ::testing::Test {
protected:
    Answer post(const QString &path, const QJsonObject &body, const QString &token)
    {
        return http.postJson(backend.baseUrl() + path, body, token);
    }
    QString workspaceOf(const testing_support::InProcessBackend::TestUser &owner, const QString &name)
    {
        // The returned id is what the tests later send as workspace_id.
        return backend::WorkspaceStore(backend.server().database())
            .create(owner.uid, QJsonObject{{u"name"_s, name}}, backend.server().clock().now());
    }
    QString postIn(const QString &workspace, const QString &content, const QString &token)
    {
        const Answer created = post(u"/social-posts/create"_s,
                                    {{u"workspace_id"_s, workspace}, {u"platform"_s, u"linkedin"_s}, {u"content"_s, content}},
                                    token);
        // ASSERT_EQ cannot be used in a function that returns a value, so a failed create is
        // recorded here and the test goes on with whatever id the body yields, possibly an empty
        // one.
        EXPECT_EQ(created.status, 200) << created.body.toStdString();
        return created.object().value(u"id"_s).toString();
    }
    QString enhanced(const QJsonObject &body, const QString &token)
    {
        const Answer answer = post(u"/prompt/enhance"_s, body, token);
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        return answer.object().value(u"enhanced_prompt"_s).toString();
    }

    // Declared before the client, so the backend is constructed first and destroyed last.
    testing_support::InProcessBackend backend;
    Http http;
};

} // namespace

TEST_F(CreationRoutesTest, EnhanceNeedsASignedInCallerAndFollowsTheTemplates)
{
    EXPECT_EQ(post(u"/prompt/enhance"_s, {{u"prompt"_s, u"a cat"_s}, {u"task_type"_s, u"image"_s}}, {}).status, 401);
    EXPECT_EQ(post(u"/prompt/enhance"_s, {{u"prompt"_s, u"a cat"_s}}, u"forged.token.value"_s).status, 401);
    const auto user = backend.createUser();
    struct Case {
        const char *name;
        QJsonObject body;
        QString expected;
        // True compares only the start of the answer, for templates whose remaining text is not
        // pinned here.
        bool prefix;
    };
    const Case cases[] = {
        {"empty prompt", {{u"prompt"_s, u""_s}, {u"task_type"_s, u"image"_s}},
         u"Cinematic scene with hyper-detailed textures, volumetric lighting, 8k resolution, shot on 35mm lens, photorealistic"_s, false},
        {"video with tone", {{u"prompt"_s, u" a beach run "_s}, {u"task_type"_s, u"video"_s}, {u"brand_tone"_s, u"bold"_s}},
         u"Cinematic tracking shot of a beach run, smooth dynamic camera pan, volumetric lighting, 4k 60fps, dramatic depth of field, high-retention pacing, bold tone"_s, false},
        {"crypto image without motion words", {{u"prompt"_s, u"crypto coin"_s}, {u"task_type"_s, u"image"_s}},
         u"crypto coin, highly detailed"_s, true},
        {"crypto reel", {{u"prompt"_s, u"crypto reel"_s}, {u"task_type"_s, u"image"_s}}, u"Hook (0-3s): High-energy glitch"_s, true},
    };
    for (const Case &c : cases) {
        const QString text = enhanced(c.body, user.idToken);
        if (c.prefix)
            EXPECT_TRUE(text.startsWith(c.expected)) << c.name << ": " << text.toStdString();
        else
            EXPECT_EQ(text, c.expected) << c.name;
    }
    const QString social = enhanced({{u"prompt"_s, u"pricing"_s}, {u"task_type"_s, u"social_post"_s}, {u"brand_tone"_s, u"bold"_s}},
                                    user.idToken);
    EXPECT_TRUE(social.endsWith(u"Drop your thoughts below 👇, bold tone"_s)) << social.toStdString();
    // The token is valid here, so the 422 comes from the prompt being a number and not from
    // authentication.
    EXPECT_EQ(post(u"/prompt/enhance"_s, {{u"prompt"_s, 5}}, user.idToken).status, 422);
}

TEST_F(CreationRoutesTest, CreateSkillLearnsFromARecordTheCallerCanRead)
{
    const auto owner = backend.createUser(u"owner@example.com"_s);
    const auto reader = backend.createUser(u"reader@example.com"_s);
    const auto stranger = backend.createUser(u"stranger@example.com"_s);
    const QString workspace = workspaceOf(owner, u"Studio"_s);
    backend::WorkspaceStore(backend.server().database()).share(workspace, reader.uid, u"read"_s, backend.server().clock().now());
    // The text contains a question, "Want more reach?", which the check on the learned
    // instructions relies on.
    const QString postId = postIn(workspace, u"Stop scrolling. Want more reach? Here is how.\n\n- Post daily\n- Reply fast #growth"_s,
                                  owner.idToken);
    const auto create = [&](const QJsonObject &body, const QString &token) {
        return post(u"/content-flow/records/create-skill"_s, body, token);
    };
    const QJsonObject base{{u"table"_s, u"social_posts"_s}, {u"record_id"_s, postId}};

    // Refusals: no token, a table outside the known ones, a record the caller cannot read,
    // a reader saving into the workspace.
    EXPECT_EQ(create(base, {}).status, 401);
    EXPECT_EQ(create({{u"table"_s, u"users"_s}, {u"record_id"_s, postId}}, owner.idToken).status, 422);
    EXPECT_EQ(create({{u"table"_s, u"social_posts; DROP TABLE users"_s}, {u"record_id"_s, postId}}, owner.idToken).status, 422);
    // A stranger gets the same 404 as for an id that does not exist, so the answer does not reveal
    // that the record is there.
    EXPECT_EQ(create(base, stranger.idToken).status, 404);
    EXPECT_EQ(create({{u"table"_s, u"social_posts"_s}, {u"record_id"_s, u"missing"_s}}, owner.idToken).status, 404);
    // This is a copy, so base stays without a workspace_id and can be reused for the learn-only
    // request.
    QJsonObject intoWorkspace = base;
    intoWorkspace.insert(u"workspace_id"_s, workspace);
    // The reader may read this record, so the refusal is 403 and concerns writing to the
    // workspace.
    EXPECT_EQ(create(intoWorkspace, reader.idToken).status, 403);
    EXPECT_EQ(create({{u"record_id"_s, postId}}, owner.idToken).status, 422);

    // A reader may learn without saving; nothing is stored.
    const Answer learned = create(base, reader.idToken);
    ASSERT_EQ(learned.status, 200) << learned.body.toStdString();
    EXPECT_FALSE(learned.object().contains(u"skill"_s));
    EXPECT_TRUE(learned.object().value(u"instructions"_s).toString().contains(u"question"_s));
    backend::SkillStore skills(backend.server().database());
    // Also shows that the refused requests above left no skill in this workspace.
    EXPECT_TRUE(skills.skills(workspace).isEmpty());

    // The owner saves it under the given name.
    intoWorkspace.insert(u"skill_name"_s, u"Growth Voice"_s);
    const Answer saved = create(intoWorkspace, owner.idToken);
    ASSERT_EQ(saved.status, 200) << saved.body.toStdString();
    EXPECT_EQ(saved.object().value(u"name"_s).toString(), u"Growth Voice"_s);
    const auto stored = skills.skills(workspace);
    // Must stop the test on a mismatch, because first() below is invalid on an empty list.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().value(u"name"_s).toString(), u"Growth Voice"_s);
    EXPECT_EQ(stored.first().value(u"instructions"_s).toString(), saved.object().value(u"instructions"_s).toString());
}
