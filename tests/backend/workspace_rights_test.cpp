// Each route's right on the workspace it names, in its path, its query or its body.
#include "http_client.h"

#include "clock.h"
#include "identity/identity_service.h"
#include "server.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;

namespace {

using RightsUser = testing_support::InProcessBackend::TestUser;

// The owner and the stranger each have a workspace, and the reader joins the owner's through a
// share link. That makes it possible to ask for a workspace that exists but belongs to someone
// else, which is a different case from an unknown id.
class WorkspaceRights : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = backend.createUser(u"owner@example.com"_s);
        reader = backend.createUser(u"reader@example.com"_s);
        stranger = backend.createUser(u"stranger@example.com"_s);
        workspace = created(owner, u"Studio"_s);
        strangers = created(stranger, u"Elsewhere"_s);
        // The read right is given the way users give it, by making a link and joining with its
        // token, so these tests depend on the share routes as well.
        const auto link = call("POST", u"/workspaces/"_s + workspace + u"/share"_s, owner, {{u"permission"_s, u"read"_s}});
        ASSERT_EQ(link.status, 200) << link.body.toStdString();
        const auto token = link.object().value(u"token"_s).toString();
        ASSERT_EQ(call("POST", u"/workspaces/shared/"_s + token + u"/join"_s, reader).status, 200);
    }

    QString created(const RightsUser &who, const QString &name)
    {
        const auto answer = call("POST", u"/workspaces/create"_s, who, {{u"name"_s, name}});
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        return answer.object().value(u"id"_s).toString();
    }

    Answer call(const QByteArray &verb, const QString &path, const RightsUser &who, const QJsonObject &body = {})
    {
        Headers headers{{"Authorization", "Bearer " + who.idToken.toUtf8()}};
        QByteArray data;
        // The choice goes by verb and not by whether the body is empty. A POST without fields
        // still sends {} as JSON, so a route that needs a workspace id sees a proper object that
        // lacks it.
        if (verb != "GET" && verb != "DELETE") {
            headers.append(QPair<QByteArray, QByteArray>("Content-Type", "application/json"));
            data = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        return http.send(verb, backend.baseUrl() + path, data, headers);
    }

    testing_support::InProcessBackend backend;
    Http http;
    RightsUser owner, reader, stranger;
    QString workspace, strangers;
};

// A route called with a workspace id: the path and the body it sends; an empty id stands for none.
struct RightsCase {
    const char *name;
    QByteArray verb;
    std::function<QString(const QString &workspace)> path;
    std::function<QJsonObject(const QString &workspace)> body;
    int withoutWorkspace;  // 0: the route always names one
    // True where a read share is not enough. It does not follow from the verb: starting a
    // conversation is a POST, yet a reader may do it.
    bool writes;
};

// With an empty id the parameter is left out altogether, instead of being sent with an empty
// value.
QString rightsQuery(const QString &path, const QString &workspace)
{
    return workspace.isEmpty() ? path : path + u"?workspace_id="_s + workspace;
}

// Takes the body by value, so adding the id changes only this copy and a case can build its body
// again for each user.
QJsonObject rightsBody(QJsonObject body, const QString &workspace)
{
    if (!workspace.isEmpty())
        body.insert(u"workspace_id"_s, workspace);
    return body;
}

TEST_F(WorkspaceRights, NoWorkspaceAStrangersAndAMembersAnswerAsEachRouteDeclares)
{
    // These helpers return functions that run long after the helper has ended, so they capture
    // their arguments by value; references would be left dangling.
    const auto inQuery = [](const QString &path) { return [path](const QString &id) { return rightsQuery(path, id); }; };
    const auto fixedPath = [](const QString &path) { return [path](const QString &) { return path; }; };
    const auto inPath = [](const QString &head, const QString &tail) {
        // The return type is spelled out so that the result is a finished string even in a build
        // where Qt's + yields an unevaluated expression.
        return [head, tail](const QString &id) -> QString { return head + id + tail; };
    };
    const auto inBody = [](const QJsonObject &rest) { return [rest](const QString &id) { return rightsBody(rest, id); }; };
    const auto noBody = [](const QString &) { return QJsonObject(); };
    // The number is the status expected without a workspace: 422 where one is required, 200 where
    // it is optional. The post list, for example, is called as /social-posts and must answer 422,
    // then as /social-posts?workspace_id= with an id, where the caller's right decides.
    const RightsCase cases[] = {
        {"post list, query", "GET", inQuery(u"/social-posts"_s), noBody, 422, false},
        {"knowledge documents, query", "GET", inQuery(u"/kb/documents"_s), noBody, 422, false},
        {"brand deals, query", "GET", inQuery(u"/brand-deals"_s), noBody, 422, false},
        {"key status, query", "GET", inQuery(u"/semrush/status"_s), noBody, 422, false},
        {"projects, optional query", "GET", inQuery(u"/projects"_s), noBody, 200, false},
        {"new conversation, body", "POST", fixedPath(u"/chat/conversations"_s), inBody({{u"title"_s, u"Ideas"_s}}), 422, false},
        {"new post, body", "POST", fixedPath(u"/social-posts/create"_s),
         inBody({{u"platform"_s, u"linkedin"_s}, {u"content"_s, u"Hello"_s}}), 422, true},
        {"knowledge note, body", "POST", fixedPath(u"/kb/documents/text"_s), inBody({{u"text"_s, u"A note."_s}}), 422, true},
        {"new project, optional body", "POST", fixedPath(u"/projects/create"_s), inBody({{u"name"_s, u"Launch"_s}}), 200, true},
        {"cadences, path", "GET", inPath(u"/workspaces/"_s, u"/cadences"_s), noBody, 0, false},
        {"workspace summary, path", "GET", inPath(u"/workspaces/"_s, u"/summary"_s), noBody, 0, false},
        {"timelines, path or default", "GET", inPath(u"/b-roll/timelines/"_s, {}), noBody, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = [&](const RightsUser &who, const QString &id) {
            return call(c.verb, c.path(id), who, c.body(id));
        };
        // Skipped for routes with the id in the path, since leaving it out would give a different
        // address, such as /workspaces//cadences.
        if (c.withoutWorkspace != 0)
            EXPECT_EQ(answer(owner, {}).status, c.withoutWorkspace);
        // The id is real but belongs to the stranger. The next check turns this round, so that
        // owning some workspace does not open another.
        const auto foreign = answer(owner, strangers);
        EXPECT_EQ(foreign.status, 404) << foreign.body.toStdString();
        EXPECT_EQ(foreign.detail(), u"Workspace not found."_s);
        EXPECT_EQ(answer(stranger, workspace).status, 404);
        const auto asReader = answer(reader, workspace);
        if (c.writes) {
            EXPECT_EQ(asReader.status, 403);
            EXPECT_EQ(asReader.detail(), u"You have read-only access to this workspace."_s);
        } else {
            EXPECT_EQ(asReader.status, 200) << asReader.body.toStdString();
        }
        // The owner's success with the same path and body shows that the refusals above came from
        // the missing right and not from a malformed request.
        const auto asOwner = answer(owner, workspace);
        EXPECT_EQ(asOwner.status, 200) << asOwner.body.toStdString();
    }
}

// "default", the studio's own space, names no workspace where a route takes it so.
TEST_F(WorkspaceRights, DefaultStandsForNoWorkspaceOnlyWhereARouteTakesItSo)
{
    EXPECT_EQ(call("GET", u"/b-roll/timelines/default"_s, owner).status, 200);
    EXPECT_EQ(call("GET", u"/workspaces/default/cadences"_s, owner).status, 404);
    // Leaving the workspace out is allowed on this route, but the word is taken as an id here, and
    // no workspace has it.
    EXPECT_EQ(call("POST", u"/projects/create"_s, owner, {{u"workspace_id"_s, u"default"_s}, {u"name"_s, u"x"_s}}).status, 404);
}

// The summary names the caller's right on the workspace.
TEST_F(WorkspaceRights, TheSummaryNamesTheCallersAccess)
{
    const auto path = u"/workspaces/"_s + workspace + u"/summary"_s;
    EXPECT_EQ(call("GET", path, owner).object().value(u"access"_s).toString(), u"owner"_s);
    // The same path gives a different value for each caller, so the access is worked out per user
    // and is not a property of the workspace.
    EXPECT_EQ(call("GET", path, reader).object().value(u"access"_s).toString(), u"read"_s);
}

} // namespace
