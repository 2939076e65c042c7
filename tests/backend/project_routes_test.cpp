/*
 * Checks over HTTP who may see, change, delete and branch a project, depending on how they came to
 * have access to it. The fixture builds that access through the same routes a client would use:
 * the owner creates a workspace and then a project in it, two users join the workspace by share
 * links, and a guest joins the project alone. The tests then act as one of these users through
 * call() and look at the outcome through listed(), which reads that user's own project list. SetUp
 * must keep its order, since each step needs the id or token that an earlier one returned.
 */
#include "http_client.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using User = testing_support::InProcessBackend::TestUser;

namespace {

// An owner with a workspace and a project in it; a reader and a writer of the workspace; a guest
// who joined the project by its public link; a stranger.
class ProjectRoutes : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = backend.createUser(u"owner@example.com"_s);
        reader = backend.createUser(u"reader@example.com"_s);
        writer = backend.createUser(u"writer@example.com"_s);
        guest = backend.createUser(u"guest@example.com"_s);
        stranger = backend.createUser();
        const auto created = call("POST", u"/workspaces/create"_s, owner, QJsonObject{{u"name"_s, u"Studio"_s}});
        ASSERT_EQ(created.status, 200) << created.body.toStdString();
        workspace = created.object().value(u"id"_s).toString();
        projectId = createProject(owner, u"Launch"_s, workspace);
        // Both joins need the workspace id and the owner's token, so they come after the workspace
        // has been created.
        joinWorkspace(reader, u"read"_s);
        joinWorkspace(writer, u"write"_s);
        const auto share = call("POST", u"/projects/"_s + projectId + u"/public-share"_s, owner,
                                QJsonObject{{u"expires_in"_s, u"7d"_s}});
        ASSERT_EQ(share.status, 200) << share.body.toStdString();
        // The guest gets into this one project by its token and never joins the workspace, which
        // sets them apart from the reader.
        const auto joined = call("POST", u"/projects/shared/"_s + share.object().value(u"token"_s).toString() + u"/join"_s, guest);
        ASSERT_EQ(joined.status, 200) << joined.body.toStdString();
    }

    // Creates the project outside a workspace when none is given, by leaving the field out of the
    // body. The check is an EXPECT because a fatal assertion can't be used in a function that
    // returns a value; after a failure the returned id is an empty string unless the answer
    // carried one.
    QString createProject(const User &who, const QString &name, const QString &inWorkspace = {})
    {
        QJsonObject body{{u"project_name"_s, name}};
        if (!inWorkspace.isEmpty())
            body.insert(u"workspace_id"_s, inWorkspace);
        const auto project = call("POST", u"/projects/create"_s, who, body);
        EXPECT_EQ(project.status, 200) << project.body.toStdString();
        return project.object().value(u"id"_s).toString();
    }

    // The owner asks for a link with the given permission and the user then redeems its token, so
    // the right comes from the link and not from anything the joining user sends.
    void joinWorkspace(const User &who, const QString &permission)
    {
        const auto link = call("POST", u"/workspaces/"_s + workspace + u"/share"_s, owner,
                               QJsonObject{{u"permission"_s, permission}});
        ASSERT_EQ(link.status, 200) << link.body.toStdString();
        const auto joined = call("POST", u"/workspaces/shared/"_s + link.object().value(u"token"_s).toString() + u"/join"_s, who);
        ASSERT_EQ(joined.status, 200) << joined.body.toStdString();
    }

    Answer call(const QByteArray &verb, const QString &path, const User &who, const QJsonObject &body = {})
    {
        Headers headers{{"Authorization", "Bearer " + who.idToken.toUtf8()}};
        QByteArray data;
        // An empty body is sent as no data and without a content type, as for the joins, which are
        // bare POSTs. PATCH is the exception: it sends "{}" even when there is nothing to change.
        if (!body.isEmpty() || verb == "PATCH") {
            headers.append(QPair<QByteArray, QByteArray>("Content-Type", "application/json"));
            data = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        return http.send(verb, backend.baseUrl() + path, data, headers);
    }

    // Sends the bytes untouched, so a test can post text that is not valid JSON, which call()
    // can't produce from a QJsonObject.
    Answer callRaw(const QString &path, const User &who, const QByteArray &json)
    {
        const Headers headers{{"Authorization", "Bearer " + who.idToken.toUtf8()}, {"Content-Type", "application/json"}};
        return http.send("POST", backend.baseUrl() + path, json, headers);
    }

    // Finds a project in the list as this user gets it. An empty object means that the user
    // doesn't see the project, and the tests use it to check both access and deletion.
    QJsonObject listed(const User &who, const QString &id)
    {
        const auto list = call("GET", u"/projects"_s, who);
        EXPECT_EQ(list.status, 200);
        for (const QJsonValue &value : QJsonDocument::fromJson(list.body).array()) {
            if (value.toObject().value(u"id"_s).toString() == id)
                return value.toObject();
        }
        return {};
    }

    testing_support::InProcessBackend backend;
    Http http;
    User owner, reader, writer, guest, stranger;
    QString workspace, projectId;
};

} // namespace

// The studios save a project with the platform and length it was made for; both are kept.
TEST_F(ProjectRoutes, AProjectKeepsItsPlatformAndDuration)
{
    const auto made = call("POST", u"/projects/create"_s, owner,
                           {{u"project_name"_s, u"Ad: Charging Pad"_s},
                            {u"content_type"_s, u"product_ad"_s},
                            {u"platform"_s, u"TikTok"_s},
                            {u"time_duration"_s, u"30 s"_s}});
    ASSERT_EQ(made.status, 200) << made.body.toStdString();
    const auto project = listed(owner, made.object().value(u"id"_s).toString());
    // The fields may sit in a nested data object or on the project itself; the test accepts either
    // place.
    const auto data = project.value(u"data"_s).isObject() ? project.value(u"data"_s).toObject() : project;
    EXPECT_EQ(data.value(u"platform"_s).toString(), u"TikTok"_s) << made.body.toStdString();
    EXPECT_EQ(data.value(u"time_duration"_s).toString(), u"30 s"_s) << made.body.toStdString();
}

TEST_F(ProjectRoutes, TheListTellsEachCallerTheirRightAndWhoSharesIt)
{
    struct Case { const char *who; const User *user; QString access; bool shared; };
    const Case cases[] = {
        {"owner", &owner, u"owner"_s, false},
        {"workspace reader", &reader, u"read"_s, true},
        {"workspace writer", &writer, u"write"_s, true},
        {"guest by link", &guest, u"read"_s, true},
    };
    for (const Case &c : cases) {
        const QJsonObject project = listed(*c.user, projectId);
        ASSERT_FALSE(project.isEmpty()) << c.who;
        EXPECT_EQ(project.value(u"access"_s).toString(), c.access) << c.who;
        EXPECT_EQ(project.value(u"is_shared"_s).toBool(), c.shared) << c.who;
        // Three people besides the owner can see the project, yet the count is one for every
        // caller: only the guest joined the project itself, and members of the workspace are not
        // counted.
        EXPECT_EQ(project.value(u"shared_member_count"_s).toInt(), 1) << c.who;
        // The expected name is the part of the owner's address before the @. The owner's own entry
        // must not have the key at all.
        if (c.shared)
            EXPECT_EQ(project.value(u"owner_name"_s).toString(), u"owner"_s) << c.who;
        else
            EXPECT_FALSE(project.contains(u"owner_name"_s)) << c.who;
    }
    EXPECT_TRUE(listed(stranger, projectId).isEmpty());
}

TEST_F(ProjectRoutes, OnlyOwnersDeleteAndOnlyWritersChangeAProject)
{
    const QJsonObject favourite{{u"project_id"_s, projectId}, {u"data"_s, QJsonObject{{u"is_favorite"_s, true}}}};
    // Guest and reader can see the project and are told 403. The stranger can't see it, so for
    // them it is answered as not found.
    EXPECT_EQ(call("PATCH", u"/projects/update"_s, guest, favourite).status, 403);
    EXPECT_EQ(call("PATCH", u"/projects/update"_s, reader, favourite).status, 403);
    EXPECT_EQ(call("PATCH", u"/projects/update"_s, stranger, favourite).status, 404);
    EXPECT_EQ(call("PATCH", u"/projects/update"_s, writer, favourite).status, 200);
    // The writer made the change and the owner reads it, so the mark belongs to the project and
    // not to the user who set it.
    EXPECT_TRUE(listed(owner, projectId).value(u"is_favorite"_s).toBool());

    const QString path = u"/projects/"_s + projectId;
    // The refused deletions come before the owner's, while the project still exists. The writer is
    // among them: the right to change a project does not include deleting it.
    for (const User *who : {&guest, &reader, &writer}) {
        const auto refused = call("DELETE", path, *who);
        EXPECT_EQ(refused.status, 403) << who->email.toStdString();
        EXPECT_FALSE(refused.detail().isEmpty());
    }
    EXPECT_EQ(call("DELETE", path, stranger).status, 404);
    // Shows that none of the refused requests removed the project in spite of its status.
    EXPECT_FALSE(listed(owner, projectId).isEmpty());
    EXPECT_EQ(call("DELETE", path, owner).status, 200);
    EXPECT_TRUE(listed(owner, projectId).isEmpty());
}

TEST_F(ProjectRoutes, ABranchRequestCreatesOneProjectPerFormatInOrder)
{
    // The last two targets are identical on purpose, to show that a repeated format is made only
    // once.
    const QJsonObject body{
        {u"project_id"_s, projectId},
        {u"workspace_id"_s, workspace},
        {u"source_title"_s, u"Launch"_s},
        {u"source_content"_s, u"We shipped the new studio. It writes faster. Teams love it."_s},
        {u"targets"_s, QJsonArray{
             QJsonObject{{u"platform"_s, u"Twitter / X"_s}, {u"format"_s, u"twitter_thread"_s}, {u"label"_s, u"Twitter Thread"_s}},
             QJsonObject{{u"platform"_s, u"LinkedIn"_s}, {u"format"_s, u"linkedin_post"_s}, {u"label"_s, u"LinkedIn Post"_s}},
             QJsonObject{{u"platform"_s, u"LinkedIn"_s}, {u"format"_s, u"linkedin_post"_s}, {u"label"_s, u"LinkedIn Post"_s}}}},
    };
    const auto answer = call("POST", u"/content-flow/repurpose-branch"_s, writer, body);
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    // Three targets with one repeated leave two branches.
    EXPECT_EQ(answer.object().value(u"branches_created"_s).toInt(), 2);
    const QJsonArray ids = answer.object().value(u"project_ids"_s).toArray();
    ASSERT_EQ(ids.size(), 2);
    const QJsonObject thread = listed(writer, ids.at(0).toString());
    // The name is the source title followed by the target's label in brackets.
    EXPECT_EQ(thread.value(u"project_name"_s).toString(), u"Launch [Twitter Thread]"_s);
    EXPECT_EQ(thread.value(u"content_type"_s).toString(), u"twitter_thread"_s);
    EXPECT_EQ(thread.value(u"parent_project_id"_s).toString(), projectId);
    EXPECT_EQ(thread.value(u"workspace_id"_s).toString(), workspace);
    // The text is there as soon as the request has been answered, so the list needs no polling.
    EXPECT_EQ(thread.value(u"generation_status"_s).toString(), u"done"_s);
    // A thread numbers its posts, hence the "1/ " at the start, and it must carry over sentences
    // of the source text.
    EXPECT_TRUE(thread.value(u"result_text"_s).toString().startsWith(u"1/ "_s));
    EXPECT_TRUE(thread.value(u"result_text"_s).toString().contains(u"It writes faster."_s));
    // The branch belongs to the writer who asked for it, although its parent belongs to someone
    // else.
    EXPECT_EQ(thread.value(u"access"_s).toString(), u"owner"_s);
    // The ids follow the order of the targets: the thread came first, so the second id is the
    // LinkedIn post.
    EXPECT_EQ(listed(writer, ids.at(1).toString()).value(u"content_type"_s).toString(), u"linkedin_post"_s);
}

TEST_F(ProjectRoutes, ABranchRequestChecksRightsAndInput)
{
    const QJsonArray one{QJsonObject{{u"format"_s, u"twitter_post"_s}, {u"label"_s, u"Twitter Post"_s}}};
    // Fills in whatever a case leaves out, so each row names only what it is about. A value that
    // is given stays, even a bad one: blank text is still a string, and an empty list still counts
    // as present, so both reach the route.
    const auto request = [&](const User &who, QJsonObject body) {
        body.insert(u"source_content"_s, body.value(u"source_content"_s).toString(u"Some finished text."_s));
        if (!body.contains(u"targets"_s))
            body.insert(u"targets"_s, one);
        return call("POST", u"/content-flow/repurpose-branch"_s, who, body);
    };
    struct Case { const char *name; const User *who; QJsonObject body; int status; };
    // Reading is enough to branch a project, because the result is a new project of the caller's
    // own. Adding that result to a workspace takes the right to write there.
    const Case cases[] = {
        {"reader may not add to the workspace", &reader, {{u"workspace_id"_s, workspace}}, 403},
        {"stranger cannot see the project", &stranger, {{u"project_id"_s, projectId}}, 404},
        {"guest may branch a project it can read", &guest, {{u"project_id"_s, projectId}}, 200},
        {"nulls stand for no project and no workspace", &stranger,
         {{u"project_id"_s, QJsonValue::Null}, {u"workspace_id"_s, QJsonValue::Null}}, 200},
        {"unknown format", &owner, {{u"targets"_s, QJsonArray{QJsonObject{{u"format"_s, u"fax"_s}}}}}, 422},
        {"no formats", &owner, {{u"targets"_s, QJsonArray{}}}, 422},
        {"target without format", &owner, {{u"targets"_s, QJsonArray{QJsonObject{{u"label"_s, u"X"_s}}}}}, 422},
        {"blank text", &owner, {{u"source_content"_s, u"   "_s}}, 422},
    };
    for (const Case &c : cases) {
        const auto answer = request(*c.who, c.body);
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body.toStdString();
        if (c.status != 200)
            EXPECT_FALSE(answer.detail().isEmpty()) << c.name;
    }
    // Integer division accepts any status from 400 to 499, so the test doesn't fix which client
    // error malformed JSON gets.
    EXPECT_EQ(callRaw(u"/content-flow/repurpose-branch"_s, owner, "{not json").status / 100, 4);
}
