/*
 * Drives the workspace routes over HTTP as four users: an owner, one meant to edit, one meant to
 * read, and a stranger. Each test makes its own workspaces through a helper that returns the new
 * id, grants rights by writing shares into the server's store, and then reads the list back to see
 * what a user is left with. Refused requests are followed by such a read, so that a correct status
 * cannot hide a change that was made anyway.
 */
#include "http_client.h"

#include "clock.h"
#include "server.h"
#include "store/workspace_store.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using User = testing_support::InProcessBackend::TestUser;

namespace {

// What the workspace list and the create form rely on: creating, listing own and shared
// workspaces, deleting only as the owner, and adding cadences to a new workspace.
class WorkspaceCreateRoutes : public ::testing::Test {
protected:
    // No workspace is made here, so each test can compare a user's whole list with just the names
    // it created. The addresses are fixed because one test expects to find the owner's in the
    // list.
    void SetUp() override
    {
        owner = backend.createUser(u"owner@example.com"_s);
        editor = backend.createUser(u"editor@example.com"_s);
        reader = backend.createUser(u"reader@example.com"_s);
        stranger = backend.createUser();
    }
    Answer call(const QByteArray &verb, const QString &path, const User &who, const QJsonObject &body = {})
    {
        Headers headers{{"Authorization", "Bearer " + who.idToken.toUtf8()}};
        QByteArray data;
        // An empty object is sent as no body at all, without a content type.
        if (!body.isEmpty()) {
            headers.append(QPair<QByteArray, QByteArray>("Content-Type", "application/json"));
            data = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        return http.send(verb, backend.baseUrl() + path, data, headers);
    }
    // Uses EXPECT because GoogleTest's fatal assertions work only in functions that return void.
    // After a failure the caller gets whatever id the answer holds, or an empty string.
    QString create(const User &who, const QJsonObject &fields)
    {
        const auto answer = call("POST", u"/workspaces/create"_s, who, fields);
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        return answer.object().value(u"id"_s).toString();
    }
    // Goes past the share routes and writes into the running server's database. The right takes
    // effect only for the user given, and the workspace must already exist.
    void share(const QString &workspace, const User &with, const QString &access)
    {
        backend::WorkspaceStore(backend.server().database())
            .share(workspace, with.uid, access, backend.server().clock().now());
    }
    // Keeps the order in which the server lists the workspaces, so the result serves to check the
    // order as well as the content.
    QStringList namesFor(const User &who)
    {
        QStringList names;
        for (const auto &item : call("GET", u"/workspaces"_s, who).array())
            names << item.toObject().value(u"name"_s).toString();
        return names;
    }

    testing_support::InProcessBackend backend;
    Http http;
    User owner, editor, reader, stranger;
};

} // namespace

TEST_F(WorkspaceCreateRoutes, TheFormsBodyIsStoredAsSentAndBadNamesAreRefused)
{
    // Mixes empty strings, a null, a line break and a false flag, because these are the values a
    // server might drop or tidy up. The test wants each of them back unchanged.
    const QJsonObject body{
        {u"name"_s, u"Northwind"_s}, {u"brand_name"_s, u""_s}, {u"niche"_s, u"Design"_s},
        {u"tone"_s, QJsonValue::Null}, {u"target_audience"_s, u""_s}, {u"links"_s, u"a.example\nb.example"_s},
        {u"brand_description"_s, u"Content Pillars:\n1. One"_s},
        {u"connected_accounts"_s, QJsonObject{{u"linkedin"_s, true}, {u"pinterest"_s, true}, {u"reddit"_s, false}}},
    };
    const QString id = create(owner, body);
    ASSERT_FALSE(id.isEmpty());
    const auto stored = call("GET", u"/workspaces/"_s + id, owner).object();
    // Goes through the keys that were sent, since the answer carries further ones, such as the
    // caller's access. A key missing from the answer reads as undefined, which differs even from
    // the null that was sent for the tone.
    for (const QString &key : body.keys())
        EXPECT_EQ(stored.value(key), body.value(key)) << key.toStdString();
    EXPECT_EQ(stored.value(u"access"_s).toString(), u"owner"_s);

    struct Refused {
        QJsonObject body;
        int status;
    };
    // In order: a name of spaces only, no name, a number as the name, a number as the tone
    // although null was accepted above, and a name of 301 characters.
    const Refused refused[] = {
        {{{u"name"_s, u"   "_s}}, 422},
        {{{u"brand_name"_s, u"No name"_s}}, 422},
        {{{u"name"_s, 12}}, 422},
        {{{u"name"_s, u"Ok"_s}, {u"tone"_s, 3}}, 422},
        {{{u"name"_s, QString(301, u'n')}}, 422},
    };
    for (const Refused &r : refused) {
        const auto answer = call("POST", u"/workspaces/create"_s, owner, r.body);
        EXPECT_EQ(answer.status, r.status) << QJsonDocument(r.body).toJson().toStdString();
        EXPECT_FALSE(answer.detail().isEmpty());
    }
    // Only the first workspace is listed, so none of the refused bodies left one behind.
    EXPECT_EQ(namesFor(owner), QStringList{u"Northwind"_s});
}

TEST_F(WorkspaceCreateRoutes, TheListHoldsOwnWorkspacesFirstThenSharedOnesWithTheirRight)
{
    // Made before the editor's own workspace but expected after it in the editor's list, so own
    // workspaces come first whatever their age.
    const QString theirs = create(owner, {{u"name"_s, u"Owner's Brand"_s}});
    create(editor, {{u"name"_s, u"Editor's Own"_s}});
    share(theirs, editor, u"write"_s);
    share(theirs, reader, u"read"_s);

    const auto list = call("GET", u"/workspaces"_s, editor).array();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(0).toObject().value(u"name"_s).toString(), u"Editor's Own"_s);
    EXPECT_EQ(list.at(0).toObject().value(u"access"_s).toString(), u"owner"_s);
    const QJsonObject shared = list.at(1).toObject();
    EXPECT_EQ(shared.value(u"access"_s).toString(), u"write"_s);
    // This user was created with an address only, and that is what the list shows as the owner's
    // name.
    EXPECT_EQ(shared.value(u"owner_name"_s).toString(), u"owner@example.com"_s);
    EXPECT_EQ(shared.value(u"owner_uid"_s).toString(), owner.uid);
    EXPECT_EQ(call("GET", u"/workspaces"_s, reader).array().at(0).toObject().value(u"access"_s).toString(), u"read"_s);
    EXPECT_TRUE(call("GET", u"/workspaces"_s, stranger).array().isEmpty());
}

TEST_F(WorkspaceCreateRoutes, WorkspacesMadeAtOneInstantAreListedInTheOrderTheyWereMade)
{
    // Made within one millisecond, as a quick script or a busy machine does: their random ids
    // must not decide the order.
    backend::WorkspaceStore store(backend.server().database());
    // Read once and used for each workspace, because asking the clock again inside the loop could
    // give a later time and hide the tie under test.
    const QDateTime instant = backend.server().clock().now();
    QStringList made;
    // Eight entries make a lucky pass unlikely: a random order would match only once in 40320
    // runs.
    for (int i = 0; i < 8; ++i) {
        made << u"Brand %1"_s.arg(i);
        store.create(owner.uid, {{u"name"_s, made.last()}}, instant);
    }
    EXPECT_EQ(namesFor(owner), made);
}

TEST_F(WorkspaceCreateRoutes, OnlyTheOwnerDeletesAndARefusalKeepsTheWorkspace)
{
    const QString id = create(owner, {{u"name"_s, u"Keep Me"_s}});
    share(id, editor, u"write"_s);
    share(id, reader, u"read"_s);
    const QString path = u"/workspaces/"_s + id;

    // Both members get 403, whatever their right, while the stranger gets 404 as if the workspace
    // did not exist. The pairs hold pointers, so the fixture's users are not copied.
    const std::pair<const User *, int> refusals[] = {{&editor, 403}, {&reader, 403}, {&stranger, 404}};
    for (const auto &[who, status] : refusals) {
        const auto answer = call("DELETE", path, *who);
        EXPECT_EQ(answer.status, status) << who->email.toStdString();
        EXPECT_FALSE(answer.detail().isEmpty());
    }
    EXPECT_EQ(namesFor(owner), QStringList{u"Keep Me"_s});
    // The refused calls must leave the share in place too, not just the workspace.
    EXPECT_EQ(namesFor(editor), QStringList{u"Keep Me"_s});

    EXPECT_EQ(call("DELETE", path, owner).status, 200);
    EXPECT_TRUE(namesFor(owner).isEmpty());
    EXPECT_TRUE(namesFor(editor).isEmpty()) << "the share goes with the workspace";
    // A second delete finds nothing, and even the former owner gets 404.
    EXPECT_EQ(call("DELETE", path, owner).status, 404);
}

TEST_F(WorkspaceCreateRoutes, APresetCadenceBodyIsAcceptedForTheNewWorkspaceOnly)
{
    const QString id = create(owner, {{u"name"_s, u"Fresh"_s}});
    share(id, reader, u"read"_s);
    share(id, editor, u"write"_s);
    // The body the app sends for a preset cadence: every key of the record, nulls included.
    const QJsonObject cadence{
        {u"workspace_id"_s, id}, {u"title"_s, u"Monday Motivation & Focus"_s}, {u"platform"_s, u"linkedin"_s},
        {u"topic_prompt"_s, u"Write an inspiring post."_s}, {u"content_type"_s, u"thought_leadership"_s},
        {u"format"_s, u"post"_s}, {u"cadence_type"_s, u"weekly"_s}, {u"days_of_week"_s, QJsonArray{1}},
        {u"day_of_month"_s, 1}, {u"hour"_s, 9}, {u"minute"_s, 0}, {u"target_mode"_s, u"auto_draft"_s},
        {u"automation_level"_s, u"draft_for_review"_s}, {u"wants_image"_s, false}, {u"visual_type"_s, u"none"_s},
        {u"visual_style"_s, u"photorealistic"_s}, {u"is_active"_s, true}, {u"timezone"_s, u"UTC"_s},
        {u"lead_time_hours"_s, 0}, {u"use_optimal_timing"_s, false}, {u"paused_until"_s, QJsonValue::Null},
        {u"recipe_id"_s, QJsonValue::Null}, {u"created_at"_s, u"2026-03-02T08:00:00Z"_s},
        {u"next_run_at"_s, QJsonValue::Null},
    };
    const QString path = u"/workspaces/"_s + id + u"/cadences"_s;
    // The reader knows the workspace and is told that the right is missing; the stranger is told
    // only that there is no such workspace.
    EXPECT_EQ(call("POST", path, reader, cadence).status, 403);
    EXPECT_EQ(call("POST", path, stranger, cadence).status, 404);
    const auto created = call("POST", path, owner, cadence);
    ASSERT_EQ(created.status, 200) << created.body.toStdString();
    EXPECT_EQ(created.object().value(u"title"_s).toString(), u"Monday Motivation & Focus"_s);
    EXPECT_EQ(created.object().value(u"days_of_week"_s).toArray(), QJsonArray{1});
    // The same body a second time makes a second cadence, so equal titles are not merged.
    EXPECT_EQ(call("POST", path, editor, cadence).status, 200);
    // Reading is enough to list cadences. The count of two stands for the owner's and the
    // editor's, so the two refused requests stored nothing.
    EXPECT_EQ(call("GET", path, reader).array().size(), 2);
}
