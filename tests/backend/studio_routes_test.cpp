/*
 * Drives the twin-training and shorts-factory routes over HTTP against a backend in the test
 * process, then checks the stores for what the jobs left there. The fixture gives three users
 * different rights to one workspace: its owner, a reader it is shared with and a stranger. Job
 * progress follows the server's clock, so a test starts a job, advances that clock and then waits
 * with ended(). What is checked comes partly from the route's answer and partly from the database,
 * so an answer that claims too much is caught.
 */
#include "http_client.h"

#include "clock.h"
#include "jobs/job_engine.h"
#include "server.h"
#include "server_context.h"
#include "store/knowledge_store.h"
#include "store/post_store.h"
#include "store/workspace_store.h"
#include "support/task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using User = testing_support::InProcessBackend::TestUser;

namespace {

class StudioRoutes : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = backend.createUser();
        reader = backend.createUser();
        stranger = backend.createUser();
        // X is connected and YouTube is not; the confirmation test depends on this difference.
        // LinkedIn is not listed at all.
        const QJsonObject fields{{u"name"_s, u"Sunrise"_s},
                                 {u"connected_accounts"_s, QJsonObject{{u"x"_s, true}, {u"youtube"_s, false}}}};
        workspace = call("POST", u"/workspaces/create"_s, owner, fields).object().value(u"id"_s).toString();
        ASSERT_FALSE(workspace.isEmpty());
        // The share is written straight to the store, so these tests do not depend on a sharing
        // route.
        backend::WorkspaceStore(backend.server().database())
            .share(workspace, reader.uid, u"read"_s, backend.server().clock().now());
        // A short tick lets the engine notice an advanced clock soon, which keeps the real waiting
        // time small.
        backend.server().context().jobs.setTickInterval(std::chrono::milliseconds(5));
    }
    // Tests move the clock forward, so it is put back after each one.
    void TearDown() override { backend.server().clock().reset(); }

    // Sends a request signed in as `who`. The body goes out for POST alone; with another verb it
    // is ignored.
    Answer call(const QByteArray &verb, const QString &path, const User &who, const QJsonObject &body = {})
    {
        Headers headers{qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + who.idToken.toUtf8()))};
        QByteArray data;
        if (verb == "POST") {
            headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
            data = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        return http.send(verb, backend.baseUrl() + path, data, headers);
    }
    // Starts from the fixture's workspace and lays `fields` over it. insert() replaces an existing
    // key, so a test could also name another workspace.
    QJsonObject train(const QJsonObject &fields)
    {
        QJsonObject body{{u"workspace_id"_s, workspace}};
        for (auto it = fields.begin(); it != fields.end(); ++it)
            body.insert(it.key(), it.value());
        return body;
    }
    // Waits until the job has ended, then reads it through the route, so the caller sees the
    // record as a client would. The caller must have advanced the clock far enough first. The
    // check is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    QJsonObject ended(const QString &id, const User &who)
    {
        auto &jobs = backend.server().context().jobs;
        EXPECT_TRUE(testing_support::waitUntil([&] {
            const auto found = jobs.find(id, who.uid);
            return found && backend::jobs::JobEngine::isEnded(found->value(u"status"_s).toString());
        })) << "job " << id.toStdString() << " did not end";
        return call("GET", u"/jobs/"_s + id, who).object();
    }

    testing_support::InProcessBackend backend;
    Http http;
    User owner, reader, stranger;
    QString workspace;
};

TEST_F(StudioRoutes, TwinTrainingRefusesWhatItCannotUse)
{
    struct Case {
        const char *name;
        QJsonObject body;
        const User *who;
        int status;
        // Null means that only the status is compared.
        const char *detail;
    };
    // A handle of two spaces counts as no handle. The two users without write access are told
    // different things: the reader, who can see the workspace, gets 403, while the stranger gets
    // 404, as if it did not exist.
    const Case cases[] = {
        {"no profile", train({{u"twitter_handle"_s, u"  "_s}}), &owner, 422,
         "Provide at least one social handle or profile URL."},
        {"plain http link", train({{u"linkedin_profile_url"_s, u"http://www.linkedin.com/in/creator"_s}}), &owner, 422,
         "LinkedIn profile must be an https link."},
        {"link to another site", train({{u"youtube_handle"_s, u"https://evil.example/watch"_s}}), &owner, 422,
         "YouTube channel must be a link to youtube.com."},
        {"not a handle", train({{u"twitter_handle"_s, u"a b; DROP"_s}}), &owner, 422,
         "Twitter / X handle is not a handle or a link."},
        {"reader", train({{u"twitter_handle"_s, u"@me"_s}}), &reader, 403, nullptr},
        {"stranger", train({{u"twitter_handle"_s, u"@me"_s}}), &stranger, 404, nullptr},
        {"workspace missing", QJsonObject{{u"twitter_handle"_s, u"@me"_s}}, &owner, 422, nullptr},
    };
    for (const auto &c : cases) {
        const auto answer = call("POST", u"/digital-twin/train"_s, *c.who, c.body);
        EXPECT_EQ(answer.status, c.status) << c.name << " " << answer.body.toStdString();
        if (c.detail) {
            EXPECT_EQ(answer.object().value(u"detail"_s).toString().toStdString(), c.detail) << c.name;
        }
    }
    // A refusal must come before a job is started, so none may be running after the whole table.
    EXPECT_EQ(backend.server().context().jobs.runningCount(), 0);
}

TEST_F(StudioRoutes, TwinTrainsOnUnconnectedProfilesOnlyWhenConfirmed)
{
    // X is connected to the workspace, YouTube is not.
    const auto connected = call("POST", u"/digital-twin/train"_s, owner, train({{u"twitter_handle"_s, u"@sunrise"_s}}));
    EXPECT_EQ(connected.status, 200) << connected.body.toStdString();
    EXPECT_FALSE(connected.object().value(u"job_id"_s).toString().isEmpty());

    const auto body = train({{u"twitter_handle"_s, u"@sunrise"_s}, {u"youtube_handle"_s, u"@someone"_s}});
    const auto refused = call("POST", u"/digital-twin/train"_s, owner, body);
    EXPECT_EQ(refused.status, 409);
    // Both profiles were sent, but only the one that is not connected is listed. The detail names
    // it by its readable label instead of the key.
    EXPECT_EQ(refused.object().value(u"unconnected_profiles"_s).toArray(), QJsonArray{u"youtube"_s});
    EXPECT_TRUE(refused.object().value(u"detail"_s).toString().contains(u"YouTube channel"_s));

    // The same body with the flag added must pass, which shows that the missing confirmation was
    // the only objection.
    auto confirmed = body;
    confirmed.insert(u"confirm_unconnected"_s, true);
    EXPECT_EQ(call("POST", u"/digital-twin/train"_s, owner, confirmed).status, 200);

    // Without a workspace nothing is connected, so every profile needs the confirmation.
    const QJsonObject loose{{u"workspace_id"_s, u"default"_s}, {u"twitter_handle"_s, u"@sunrise"_s}};
    EXPECT_EQ(call("POST", u"/digital-twin/train"_s, stranger, loose).status, 409);
}

TEST_F(StudioRoutes, TwinJobEndsWithThePersonaInTheWorkspaceMemory)
{
    // LinkedIn is not among the connected accounts, so without the confirmation this would be
    // answered with 409.
    const auto answer = call("POST", u"/digital-twin/train"_s, owner,
                             train({{u"twitter_handle"_s, u"@sunrise"_s},
                                    {u"linkedin_profile_url"_s, u"https://www.linkedin.com/in/creator"_s},
                                    {u"confirm_unconnected"_s, true}}));
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    const auto id = answer.object().value(u"job_id"_s).toString();
    EXPECT_EQ(answer.object().value(u"status"_s).toString(), u"queued"_s);

    // Advanced only after the job was started, so that the 30 seconds count towards its stages.
    backend.server().clock().advance(std::chrono::seconds(30));
    const auto job = ended(id, owner);
    EXPECT_EQ(job.value(u"status"_s).toString(), u"completed"_s);
    const auto result = job.value(u"meta"_s).toObject().value(u"result"_s).toObject();
    EXPECT_TRUE(result.value(u"persona"_s).toString().contains(u"@sunrise"_s));
    const auto documentId = result.value(u"document_id"_s).toString();
    ASSERT_FALSE(documentId.isEmpty());
    // Looked up by workspace and id together, which proves that the persona was stored in this
    // workspace and not just reported in the result.
    const auto document = backend::KnowledgeStore(backend.server().database()).get(workspace, documentId);
    EXPECT_EQ(document.value(u"title"_s).toString(), u"Digital twin persona"_s);
    // Someone else cannot read the training job.
    EXPECT_EQ(call("GET", u"/jobs/"_s + id, stranger).status, 404);
}

TEST_F(StudioRoutes, ShortsFactoryAnswersWithThePackageAndATruthfulDraftFlag)
{
    // Both passes use the same workspace, so the second one finds the draft of the first still
    // there.
    for (const bool save : {true, false}) {
        const QJsonObject body{{u"workspace_id"_s, workspace}, {u"topic"_s, u"proofing dough"_s},
                               {u"target_platform"_s, u"instagram"_s}, {u"duration_seconds"_s, 45},
                               {u"tone"_s, u"Educational & Actionable"_s}, {u"auto_save_deliverable"_s, save}};
        // Counted anew in each pass for that reason; a fixed expected number would be wrong in the
        // second.
        const auto before = backend::PostStore(backend.server().database()).list(workspace).size();
        const auto answer = call("POST", u"/pipeline/shorts-factory"_s, owner, body);
        ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
        const auto package = answer.object();
        EXPECT_EQ(package.value(u"hooks"_s).toArray().size(), 3) << save;
        EXPECT_TRUE(package.value(u"script"_s).toString().contains(u"B-roll:"_s)) << save;
        EXPECT_TRUE(package.value(u"title"_s).toString().startsWith(u"Proofing dough"_s)) << save;
        EXPECT_FALSE(package.value(u"description"_s).toString().isEmpty()) << save;
        EXPECT_TRUE(package.value(u"hashtags"_s).toString().startsWith(u'#')) << save;
        // The package is complete in this answer, while a job goes on with the rest.
        EXPECT_FALSE(package.value(u"job_id"_s).toString().isEmpty()) << save;
        EXPECT_EQ(package.value(u"deliverable_saved"_s).toBool(), save);
        // The flag is true only when the draft is really there, at once.
        const auto posts = backend::PostStore(backend.server().database()).list(workspace);
        // With saving on, the list grows by exactly one; with it off, it must not change.
        EXPECT_EQ(posts.size(), before + (save ? 1 : 0)) << save;
        if (save) {
            const auto postId = package.value(u"deliverable_post_id"_s).toString();
            const auto post = backend::PostStore(backend.server().database()).get(postId);
            EXPECT_EQ(post.value(u"status"_s).toString(), u"draft"_s);
            // The job adds its painted cover to the same draft instead of making a second one.
            backend.server().clock().advance(std::chrono::seconds(60));
            const auto job = ended(package.value(u"job_id"_s).toString(), owner);
            // Compared as a JSON value, so a missing id in the job's result does not pass as an
            // empty string.
            EXPECT_EQ(job.value(u"meta"_s).toObject().value(u"result"_s).toObject().value(u"deliverable_post_id"_s),
                      QJsonValue(postId));
            // `posts` was read before the job ended, so equal sizes mean that the job added no
            // second draft.
            EXPECT_EQ(backend::PostStore(backend.server().database()).list(workspace).size(), posts.size());
            EXPECT_FALSE(backend::PostStore(backend.server().database()).get(postId).value(u"image_url"_s)
                             .toString().isEmpty());
        }
    }
    // Without a workspace the package still comes, and no draft is claimed.
    const QJsonObject loose{{u"workspace_id"_s, u"default"_s}, {u"topic"_s, u"proofing dough"_s},
                            {u"auto_save_deliverable"_s, true}};
    // The stranger has no rights in the fixture's workspace, which shows that "default" needs
    // none. The save flag is on, yet the answer must not claim a draft.
    const auto answer = call("POST", u"/pipeline/shorts-factory"_s, stranger, loose);
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    EXPECT_EQ(answer.object().value(u"hooks"_s).toArray().size(), 3);
    EXPECT_FALSE(answer.object().value(u"deliverable_saved"_s).toBool());
}

} // namespace
