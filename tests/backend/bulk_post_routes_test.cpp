/*
 * Tests the bulk request that deletes, reschedules or changes the status of several posts at once,
 * and who may send it. The fixture stops the server's clock at noon UTC on 1 June 2030 before it
 * makes one scheduled and one draft post, so past and future are fixed texts in the cases. Tests
 * build a request body, send it as a chosen user, then read the posts back as the owner. The
 * member has no right to the workspace until a test shares it.
 */
#include "http_client.h"

#include "clock.h"
#include "server.h"
#include "store/workspace_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using User = testing_support::InProcessBackend::TestUser;

namespace {

// A workspace of `owner` with two posts, a member whose right each case chooses, and the
// server's clock at a fixed moment.
class BulkPostRoutes : public ::testing::Test {
protected:
    // The clock is set before anything is created, so the posts belong to the fixed moment and not
    // to the real date.
    void SetUp() override
    {
        backend.server().clock().setNow(kNow);
        owner = backend.createUser();
        member = backend.createUser();
        const auto created = call("POST", u"/workspaces/create"_s, owner, QJsonObject{{u"name"_s, u"Shop"_s}});
        ASSERT_EQ(created.status, 200) << created.body.toStdString();
        workspace = created.object().value(u"id"_s).toString();
        first = makePost(owner, workspace, u"scheduled"_s);
        second = makePost(owner, workspace, u"draft"_s);
    }
    // Runs after failed tests too, and undoes both the fixed moment and any advance a test has
    // made.
    void TearDown() override { backend.server().clock().reset(); }

    // An empty object sends neither body nor content type, so a literal "{}" has to go through
    // http.send directly.
    Answer call(const QByteArray &verb, const QString &path, const User &who, const QJsonObject &body = {})
    {
        Headers headers{{"Authorization", "Bearer " + who.idToken.toUtf8()}};
        QByteArray data;
        if (!body.isEmpty()) {
            headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
            data = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        return http.send(verb, backend.baseUrl() + path, data, headers);
    }
    // The status doubles as the post's text. The check is an EXPECT because GoogleTest's ASSERT
    // macros cannot be used in a function that returns a value.
    QString makePost(const User &who, const QString &in, const QString &status)
    {
        const QJsonObject post{{u"workspace_id"_s, in}, {u"platform"_s, u"linkedin"_s},
                               {u"text"_s, status}, {u"status"_s, status}};
        const auto answer = call("POST", u"/social-posts/create"_s, who, post);
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        return answer.object().value(u"id"_s).toString();
    }
    // Writes the right straight into the server's database, without a share link or a join
    // request. A later call replaces the earlier right: the first test goes from read to write
    // this way.
    void share(const QString &access)
    {
        backend::WorkspaceStore(backend.server().database())
            .share(workspace, member.uid, access, backend.server().clock().now());
    }
    Answer bulk(const User &who, QJsonObject body) { return call("POST", u"/social-posts/bulk"_s, who, body); }
    // Reads as the owner whoever acted before, so the result does not depend on the member's
    // right. Without a status the whole workspace is listed.
    QJsonArray posts(const QString &status = {})
    {
        QString path = u"/social-posts?workspace_id="_s + workspace;
        if (!status.isEmpty())
            path += u"&status="_s + status;
        return call("GET", path, owner).array();
    }
    // Gives an empty object when the id is not listed, which the deletion checks take as proof
    // that the post is gone.
    QJsonObject postById(const QString &id)
    {
        for (const auto &value : posts())
            if (value.toObject().value(u"id"_s).toString() == id)
                return value.toObject();
        return {};
    }

    static inline const QDateTime kNow = QDateTime(QDate(2030, 6, 1), QTime(12, 0), QTimeZone::utc());
    testing_support::InProcessBackend backend;
    Http http;
    User owner, member;
    QString workspace, first, second;
};

QJsonObject deleteBody(const QStringList &ids)
{
    return {{u"action"_s, u"delete"_s}, {u"post_ids"_s, QJsonArray::fromStringList(ids)}};
}

// The time is passed on as text without parsing, so a case can also send something that is no time
// at all.
QJsonObject rescheduleBody(const QStringList &ids, const QString &when)
{
    return {{u"action"_s, u"reschedule"_s}, {u"post_ids"_s, QJsonArray::fromStringList(ids)},
            {u"scheduled_at"_s, when}};
}

QJsonObject draftBody(const QStringList &ids)
{
    return {{u"action"_s, u"status"_s}, {u"post_ids"_s, QJsonArray::fromStringList(ids)},
            {u"status"_s, u"draft"_s}};
}

} // namespace

TEST_F(BulkPostRoutes, ReadMembersChangeNothingWhileEditorsAndOwnersMayDoEveryAction)
{
    struct Case { const char *name; QString access; int status; };
    // An empty access stands for the owner, who needs no share.
    const Case cases[] = {
        {"read member", u"read"_s, 403},
        {"write member", u"write"_s, 200},
        {"owner", {}, 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh posts for each case: the previous one may have deleted them.
        const QString a = makePost(owner, workspace, u"scheduled"_s);
        // This post starts as published, so that rescheduling it shows as a change to scheduled.
        const QString b = makePost(owner, workspace, u"published"_s);
        const User &who = c.access.isEmpty() ? owner : member;
        if (!c.access.isEmpty())
            share(c.access);

        const auto moved = bulk(who, draftBody({a}));
        EXPECT_EQ(moved.status, c.status) << moved.body.toStdString();
        EXPECT_EQ(postById(a).value(u"status"_s).toString(), c.status == 200 ? u"draft"_s : u"scheduled"_s);

        // The time lies 21 hours after the fixed clock, so only the user's right can cause a
        // refusal.
        const auto rescheduled = bulk(who, rescheduleBody({b}, u"2030-06-02T09:00:00.000Z"_s));
        EXPECT_EQ(rescheduled.status, c.status) << rescheduled.body.toStdString();
        EXPECT_EQ(postById(b).value(u"status"_s).toString(), c.status == 200 ? u"scheduled"_s : u"published"_s);

        // Both posts go in one request, hence the count of 2 below. After a refusal both must
        // still be there.
        const auto removed = bulk(who, deleteBody({a, b}));
        EXPECT_EQ(removed.status, c.status) << removed.body.toStdString();
        EXPECT_EQ(postById(a).isEmpty(), c.status == 200);
        EXPECT_EQ(postById(b).isEmpty(), c.status == 200);
        if (c.status == 403) {
            EXPECT_FALSE(removed.detail().isEmpty());
        } else {
            EXPECT_EQ(removed.object().value(u"count"_s).toInt(), 2);
        }
    }
    // A read member still reads the posts and projects the tabs list.
    share(u"read"_s);
    EXPECT_EQ(call("GET", u"/social-posts?workspace_id="_s + workspace, member).status, 200);
    // Only the draft from SetUp is left: the drafts made in the write and owner cases were
    // deleted, and the read case left its post scheduled.
    EXPECT_EQ(call("GET", u"/social-posts?workspace_id="_s + workspace + u"&status=draft"_s, member).array().size(), 1);
    EXPECT_EQ(call("GET", u"/projects?workspace_id="_s + workspace, member).status, 200);
}

TEST_F(BulkPostRoutes, OnePostOutOfReachRefusesTheWholeRequest)
{
    // The member edits their own workspace but only reads the owner's.
    const auto theirs = call("POST", u"/workspaces/create"_s, member, QJsonObject{{u"name"_s, u"Theirs"_s}});
    const QString own = makePost(member, theirs.object().value(u"id"_s).toString(), u"draft"_s);
    share(u"read"_s);
    // The member could delete their own post alone, so the refusal comes from the second id. A
    // post they can only read gives 403, an unknown one 404.
    EXPECT_EQ(bulk(member, deleteBody({own, first})).status, 403);
    EXPECT_EQ(bulk(member, deleteBody({own, u"no-such-post"_s})).status, 404);
    // The member's own post must survive both requests: nothing is deleted before every id has
    // been accepted.
    EXPECT_FALSE(call("GET", u"/social-posts?workspace_id="_s + theirs.object().value(u"id"_s).toString(), member)
                     .array()
                     .isEmpty());
    EXPECT_EQ(posts().size(), 2);
}

TEST_F(BulkPostRoutes, RescheduleRefusesTimesThatHavePassed)
{
    struct Case { const char *name; QString when; int status; };
    // Times are compared as moments, not as written: 13:30+02:00 is 11:30 UTC, half an hour before
    // the fixed noon, although its digits read later.
    const Case cases[] = {
        {"a minute ago", u"2030-06-01T11:59:00.000Z"_s, 422},
        {"yesterday", u"2030-05-31T12:00:00Z"_s, 422},
        {"later today in another zone, earlier in UTC", u"2030-06-01T13:30:00+02:00"_s, 422},
        {"in a minute", u"2030-06-01T12:01:00.000Z"_s, 200},
        {"tomorrow morning in another zone", u"2030-06-02T09:00:00+01:00"_s, 200},
        {"no time at all", u"tomorrow"_s, 422},
    };
    for (const Case &c : cases) {
        const auto answer = bulk(owner, rescheduleBody({first}, c.when));
        EXPECT_EQ(answer.status, c.status) << c.name << " " << answer.body.toStdString();
        if (c.status != 200) {
            EXPECT_FALSE(answer.detail().isEmpty()) << c.name;
        }
    }
    // The last accepted case was 09:00+01:00, which is 08:00 UTC. The case after it was refused
    // and must not have overwritten that time.
    const auto kept = QDateTime::fromString(postById(first).value(u"scheduled_at"_s).toString(), Qt::ISODateWithMs);
    EXPECT_EQ(kept, QDateTime(QDate(2030, 6, 2), QTime(8, 0), QTimeZone::utc()));
    // Time passes: a moment accepted before is refused once it is behind the server's clock.
    const auto soon = u"2030-06-01T12:10:00Z"_s;
    EXPECT_EQ(bulk(owner, rescheduleBody({second}, soon)).status, 200);
    // Moves the clock from 12:00 to 12:20, past the 12:10 that was accepted a moment ago.
    backend.server().clock().advance(std::chrono::minutes(20));
    EXPECT_EQ(bulk(owner, rescheduleBody({second}, soon)).status, 422);
}

TEST_F(BulkPostRoutes, MalformedRequestsAreRefusedWithADetail)
{
    // No status is listed per case, because any answer from 400 to 499 will do as long as it
    // explains itself.
    struct Case { const char *name; QJsonObject body; };
    const Case cases[] = {
        {"no action", QJsonObject{{u"post_ids"_s, QJsonArray{first}}}},
        {"unknown action", QJsonObject{{u"action"_s, u"explode"_s}, {u"post_ids"_s, QJsonArray{first}}}},
        {"no ids", QJsonObject{{u"action"_s, u"delete"_s}}},
        {"empty ids", deleteBody({})},
        {"ids not texts", QJsonObject{{u"action"_s, u"delete"_s}, {u"post_ids"_s, QJsonArray{1, 2}}}},
        {"ids not a list", QJsonObject{{u"action"_s, u"delete"_s}, {u"post_ids"_s, first}}},
        {"reschedule without a time", QJsonObject{{u"action"_s, u"reschedule"_s}, {u"post_ids"_s, QJsonArray{first}}}},
        {"status without a status", QJsonObject{{u"action"_s, u"status"_s}, {u"post_ids"_s, QJsonArray{first}}}},
        {"unknown status", QJsonObject{{u"action"_s, u"status"_s}, {u"post_ids"_s, QJsonArray{first}},
                                        {u"status"_s, u"archived"_s}}},
    };
    for (const Case &c : cases) {
        const auto answer = bulk(owner, c.body);
        EXPECT_GE(answer.status, 400) << c.name;
        EXPECT_LT(answer.status, 500) << c.name;
        EXPECT_FALSE(answer.detail().isEmpty()) << c.name;
    }
    // Both posts from SetUp are still there and one is still a draft, so none of the refused
    // requests changed anything.
    EXPECT_EQ(posts().size(), 2);
    EXPECT_EQ(posts(u"draft"_s).size(), 1);
    // The body would be malformed as well, so 401 shows that a missing sign-in is reported ahead
    // of faults in the request.
    EXPECT_EQ(http.send("POST", backend.baseUrl() + u"/social-posts/bulk"_s, "{}", {}).status, 401);
}
