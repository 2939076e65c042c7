/*
 * Checks over HTTP who may list, create, change and delete the skills of a workspace, and which
 * fields a skill accepts. The fixture starts a backend for each test, makes two users, and gives
 * the first one a workspace holding one skill. Workspaces and shares are written straight into the
 * backend's store, while skills go through the routes under test. The tests build their paths from
 * the ids that SetUp saved, send requests through one helper, and compare status codes and
 * returned JSON.
 */
#include "http_client.h"

#include "clock.h"
#include "server.h"
#include "store/workspace_store.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;

namespace {

class SkillRoutes : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = backend.createUser();
        other = backend.createUser();
        workspace = newWorkspace(owner.uid, u"Mine"_s);
        const auto created = call("POST", skills(workspace), owner.idToken,
                                  QJsonObject{{u"name"_s, u"Hook"_s}, {u"instructions"_s, u"Ask."_s}});
        // A fatal failure here keeps the test body from running, so no test builds paths from an
        // empty skillId.
        ASSERT_EQ(created.status, 201) << created.body.toStdString();
        skillId = created.object().value(u"id"_s).toString();
    }

    QString newWorkspace(const QString &uid, const QString &name)
    {
        // Uses the running backend's own database and clock, so the routes see the new workspace
        // at once. The returned id goes into request paths.
        return backend::WorkspaceStore(backend.server().database())
            .create(uid, QJsonObject{{u"name"_s, name}}, backend.server().clock().now());
    }
    static QString skills(const QString &workspaceId) { return u"/workspaces/"_s + workspaceId + u"/skills"_s; }
    QString skill() const { return skills(workspace) + u'/' + skillId; }

    Answer call(const QByteArray &verb, const QString &path, const QString &token, const QJsonObject &body = {})
    {
        Headers headers;
        if (!token.isEmpty())
            headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + token.toUtf8())));
        QByteArray data;
        // An empty object sends neither a body nor a Content-Type, so this helper cannot send a
        // literal {}.
        if (!body.isEmpty()) {
            headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
            data = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        return http.send(verb, backend.baseUrl() + path, data, headers);
    }

    // Declared first, so it is destroyed last and outlives the HTTP client.
    testing_support::InProcessBackend backend;
    Http http;
    testing_support::InProcessBackend::TestUser owner, other;
    QString workspace, skillId;
};

} // namespace

TEST_F(SkillRoutes, RefusesCallersWithoutTheRight)
{
    const QJsonObject change{{u"name"_s, u"Taken"_s}};
    struct Case {
        const char *name;
        QByteArray verb;
        QString path;
        QString access;  // share given to the other user first; empty: none
        int status;
    };
    // Row order matters: shares stay in the store from row to row. The stranger rows must come
    // before the first share, and the write share comes last because it would lift the reader's
    // 403.
    const Case cases[] = {
        {"stranger lists", "GET", skills(workspace), {}, 404},
        {"stranger creates", "POST", skills(workspace), {}, 404},
        {"stranger changes", "PATCH", skill(), {}, 404},
        {"stranger deletes", "DELETE", skill(), {}, 404},
        {"reader lists", "GET", skills(workspace), u"read"_s, 200},
        {"reader creates", "POST", skills(workspace), u"read"_s, 403},
        {"reader changes", "PATCH", skill(), u"read"_s, 403},
        {"reader deletes", "DELETE", skill(), u"read"_s, 403},
        {"writer changes", "PATCH", skill(), u"write"_s, 200},
    };
    for (const auto &c : cases) {
        if (!c.access.isEmpty())
            backend::WorkspaceStore(backend.server().database())
                .share(workspace, other.uid, c.access, backend.server().clock().now());
        // POST and PATCH carry a valid name, so a refusal comes from the caller's rights and not
        // from the field checks.
        const auto answer = call(c.verb, c.path, other.idToken, c.verb == "GET" || c.verb == "DELETE" ? QJsonObject() : change);
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body.toStdString();
    }
    // An empty token leaves out the Authorization header, which gives 401 rather than the
    // stranger's 404.
    EXPECT_EQ(call("GET", skills(workspace), {}).status, 401);
    EXPECT_EQ(call("GET", u"/skills"_s, {}).status, 401);
}

TEST_F(SkillRoutes, SkillIsOnlyReachedThroughItsWorkspace)
{
    const QString mineToo = newWorkspace(owner.uid, u"Second"_s);
    // Pairs the second workspace with the first one's skill. The caller owns both, so the 404
    // cannot come from missing rights.
    const QString elsewhere = skills(mineToo) + u'/' + skillId;
    EXPECT_EQ(call("PATCH", elsewhere, owner.idToken, QJsonObject{{u"name"_s, u"x"_s}}).status, 404);
    EXPECT_EQ(call("DELETE", elsewhere, owner.idToken).status, 404);
    // Still one skill, so the refused DELETE removed nothing.
    EXPECT_EQ(call("GET", skills(workspace), owner.idToken).object().value(u"skills"_s).toArray().size(), 1);
}

TEST_F(SkillRoutes, ChecksFieldsAndKeepsOnlySkillFields)
{
    struct Case {
        const char *name;
        QJsonObject body;
        int status;
    };
    const Case cases[] = {
        {"no name", QJsonObject{{u"instructions"_s, u"x"_s}}, 422},
        {"blank name", QJsonObject{{u"name"_s, u"  "_s}}, 422},
        {"name not text", QJsonObject{{u"name"_s, 5}}, 422},
        {"name too long", QJsonObject{{u"name"_s, QString(201, u'a')}}, 422},
        {"server keys ignored", QJsonObject{{u"name"_s, u"Ok"_s}, {u"id"_s, u"mine"_s}, {u"workspace_id"_s, u"other"_s}}, 201},
    };
    for (const auto &c : cases)
        EXPECT_EQ(call("POST", skills(workspace), owner.idToken, c.body).status, c.status) << c.name;

    const auto list = call("GET", skills(workspace), owner.idToken).object().value(u"skills"_s).toArray();
    // One skill from SetUp plus the single 201 row makes 2; the four rows answered with 422 stored
    // nothing. Stopping here also protects the list[1] access below.
    ASSERT_EQ(list.size(), 2);
    const auto stored = list[1].toObject();
    EXPECT_NE(stored.value(u"id"_s).toString(), u"mine"_s);
    EXPECT_EQ(stored.value(u"workspace_id"_s).toString(), workspace);

    // Sends only a description, so the name must still be the "Hook" set in SetUp.
    const auto patched = call("PATCH", skill(), owner.idToken, QJsonObject{{u"description"_s, u"New"_s}});
    EXPECT_EQ(patched.status, 200);
    EXPECT_EQ(patched.object().value(u"name"_s).toString(), u"Hook"_s);
    EXPECT_EQ(patched.object().value(u"description"_s).toString(), u"New"_s);
    EXPECT_EQ(call("DELETE", skill(), owner.idToken).status, 204);
}
