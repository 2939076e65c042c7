/*
 * Drives the workspace summary route of an in-process backend and checks the counts, week figures,
 * lists and setup flags it returns. For each test the fixture starts a backend, creates a user and
 * an empty workspace, and the test then fills that workspace over HTTP and reads the summary back
 * as JSON. The server clock is fixed before anything else, because the week, the upcoming list and
 * what is already past depend on it. Some tests also open the store on the same database, to ask
 * for another time or to share the workspace.
 */
#include "http_client.h"

#include "clock.h"
#include "server.h"
#include "store/workspace_store.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;

namespace {

// Wednesday 11 March 2026, noon UTC: the week runs from Monday the 9th to Sunday the 15th.
const QDateTime kNow(QDate(2026, 3, 11), QTime(12, 0), QTimeZone::utc());

class WorkspaceSummaryRoute : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before the first request, so that the server judges dates from kNow and not
        // from the day the tests happen to run.
        backend.server().clock().setNow(kNow);
        owner = backend.createUser();
        const auto created = call("POST", u"/workspaces/create"_s, owner, QJsonObject{{u"name"_s, u"Fresh"_s}});
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on without its
        // workspace.
        ASSERT_EQ(created.status, 200) << created.body.toStdString();
        workspace = created.object().value(u"id"_s).toString();
    }

    // Acts as `who` by sending that user's bearer token. An empty object counts as no body:
    // neither data nor a Content-Type goes out, which is what the GET calls rely on.
    Answer call(const QByteArray &verb, const QString &path,
                const testing_support::InProcessBackend::TestUser &who, const QJsonObject &body = {})
    {
        Headers headers{{"Authorization", "Bearer " + who.idToken.toUtf8()}};
        QByteArray data;
        if (!body.isEmpty()) {
            headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
            data = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        return http.send(verb, backend.baseUrl() + path, data, headers);
    }

    QJsonObject summary() { return summaryAs(owner); }
    QJsonObject summaryAs(const testing_support::InProcessBackend::TestUser &who)
    {
        // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile
        // in a function that has a result. After a bad status the test is marked failed but goes
        // on with whatever object the answer holds.
        const auto answer = call("GET", u"/workspaces/%1/summary"_s.arg(workspace), who);
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        return answer.object();
    }

    // A post of the workspace; `at` is written as scheduled_at unless empty.
    QString post(const QString &status, const QString &at, const QString &title = {},
                 const QJsonObject &extra = {})
    {
        QJsonObject body{{u"workspace_id"_s, workspace}, {u"platform"_s, u"linkedin"_s},
                         {u"text"_s, QString(u"Text of "_s + title)}, {u"status"_s, status}};
        if (!at.isEmpty())
            body.insert(u"scheduled_at"_s, at);
        if (!title.isEmpty())
            body.insert(u"title"_s, title);
        // Inserted last, so a key in `extra` replaces one set above.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            body.insert(it.key(), it.value());
        const auto answer = call("POST", u"/social-posts/create"_s, owner, body);
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        return answer.object().value(u"id"_s).toString();
    }

    // Keeps the order of the entries, so comparing the result with a list also checks the sorting.
    // An entry without a title gives an empty string.
    static QStringList titlesOf(const QJsonArray &entries)
    {
        QStringList titles;
        for (const auto &entry : entries)
            titles << entry.toObject().value(u"title"_s).toString();
        return titles;
    }

    testing_support::InProcessBackend backend;
    Http http;
    testing_support::InProcessBackend::TestUser owner;
    QString workspace;
};

} // namespace

TEST_F(WorkspaceSummaryRoute, AFreshWorkspaceHasEveryKeyAtZero)
{
    const auto s = summary();
    const auto setup = s.value(u"setup"_s).toObject();
    for (const auto &flag : {u"connect_account"_s, u"brand_details"_s, u"first_content"_s, u"scheduled_post"_s}) {
        // A missing key would read as false too, so the type is checked first. The QJsonValue
        // comparisons below serve the same end: an absent key is undefined, which equals neither 0
        // nor an empty array.
        ASSERT_TRUE(setup.value(flag).isBool()) << flag.toStdString();
        EXPECT_FALSE(setup.value(flag).toBool()) << flag.toStdString();
    }
    EXPECT_EQ(s.value(u"setup_complete"_s), QJsonValue(false));
    const auto counts = s.value(u"counts"_s).toObject();
    for (const auto &key : {u"scheduled"_s, u"published"_s, u"draft"_s, u"projects"_s, u"failed"_s})
        EXPECT_EQ(counts.value(key), QJsonValue(0)) << key.toStdString();
    const auto week = s.value(u"week"_s).toObject();
    EXPECT_EQ(week.value(u"scheduled"_s), QJsonValue(0));
    EXPECT_EQ(week.value(u"published"_s), QJsonValue(0));
    EXPECT_EQ(week.value(u"overloaded_days"_s), QJsonValue(QJsonArray()));
    EXPECT_EQ(s.value(u"needs_attention"_s), QJsonValue(QJsonArray()));
    EXPECT_EQ(s.value(u"upcoming"_s), QJsonValue(QJsonArray()));
    // The figures the backup and older readers take stay.
    EXPECT_EQ(s.value(u"total_posts"_s), QJsonValue(0));
    EXPECT_EQ(s.value(u"name"_s).toString(), u"Fresh"_s);
}

TEST_F(WorkspaceSummaryRoute, CountsTheWeekAndListsWhatFailedAndWhatComesNext)
{
    post(u"draft"_s, {}, u"Idea"_s);
    // Thursday the 12th carries four posts: overloaded.
    post(u"scheduled"_s, u"2026-03-12T09:00:00Z"_s, u"Thu 9"_s);
    // Created after "Thu 9" though due before it, so the expected upcoming order cannot come from
    // the order of creation.
    post(u"scheduled"_s, u"2026-03-12T08:00:00Z"_s, u"Thu 8"_s);
    post(u"scheduled"_s, u"2026-03-12T10:00:00"_s, u"Thu 10 no zone"_s);   // read as UTC
    post(u"published"_s, u"2026-03-12T07:00:00Z"_s, u"Thu published"_s,
         QJsonObject{{u"published_at"_s, u"2026-03-12T07:01:00Z"_s}});
    // Monday the 9th, already past: counts for the week but does not come next.
    post(u"scheduled"_s, u"2026-03-09T10:00:00Z"_s, u"Monday past"_s);
    // Next week, and with an offset that lands on Friday 13th UTC.
    post(u"scheduled"_s, u"2026-03-16T10:00:00Z"_s, u"Next Monday"_s);
    post(u"scheduled"_s, u"2026-03-13T03:30:00+02:00"_s, u"Fri offset"_s);
    // The sixth scheduled post still ahead of kNow: the first upcoming list ends before it, and it
    // moves up once the Thursday posts have passed.
    post(u"scheduled"_s, u"2026-04-01T10:00:00Z"_s, u"April"_s);
    // Published last week and a scheduled post without a time: in the counts only.
    post(u"published"_s, u"2026-03-06T10:00:00Z"_s, u"Last week"_s);
    post(u"scheduled"_s, {}, u"No time"_s);
    post(u"failed"_s, u"2026-03-10T10:00:00Z"_s, u"Broke"_s);
    post(u"failed"_s, {}, u"Broke too"_s);
    ASSERT_EQ(call("POST", u"/projects/create"_s, owner,
                   QJsonObject{{u"project_name"_s, u"P"_s}, {u"workspace_id"_s, workspace}}).status, 200);

    const auto s = summary();
    const auto counts = s.value(u"counts"_s).toObject();
    EXPECT_EQ(counts.value(u"draft"_s).toInt(), 1);
    // Status alone decides here: three on Thursday, the past Monday, next Monday, Friday, April
    // and the one without a time make 8.
    EXPECT_EQ(counts.value(u"scheduled"_s).toInt(), 8);
    EXPECT_EQ(counts.value(u"published"_s).toInt(), 2);
    EXPECT_EQ(counts.value(u"failed"_s).toInt(), 2);
    EXPECT_EQ(counts.value(u"projects"_s).toInt(), 1);

    const auto week = s.value(u"week"_s).toObject();
    EXPECT_EQ(week.value(u"scheduled"_s).toInt(), 5);   // three Thursday, Monday, Friday
    // Only the Thursday one; "Last week" is dated the 6th, before the week begins on the 9th.
    EXPECT_EQ(week.value(u"published"_s).toInt(), 1);
    const auto overloaded = week.value(u"overloaded_days"_s).toArray();
    // Published posts add to a day's load: three scheduled and one published make Thursday's 4.
    // Monday and Friday hold one scheduled post each and are not listed.
    ASSERT_EQ(overloaded.size(), 1);
    EXPECT_EQ(overloaded.first().toObject().value(u"date"_s).toString(), u"2026-03-12"_s);
    EXPECT_EQ(overloaded.first().toObject().value(u"posts"_s).toInt(), 4);

    const auto attention = s.value(u"needs_attention"_s).toArray();
    // "Broke too" has no time, so a failed post needs none to be listed. The order of the two is
    // left open.
    EXPECT_EQ(attention.size(), 2);
    EXPECT_TRUE(titlesOf(attention).contains(u"Broke"_s));
    EXPECT_TRUE(titlesOf(attention).contains(u"Broke too"_s));

    const auto upcoming = s.value(u"upcoming"_s).toArray();
    // Sorted by time. "Monday past" is behind kNow, "No time" has no place in the order, the
    // published Thursday post is no longer to come, and April falls beyond the fifth entry.
    EXPECT_EQ(titlesOf(upcoming), (QStringList{u"Thu 8"_s, u"Thu 9"_s, u"Thu 10 no zone"_s, u"Fri offset"_s,
                                               u"Next Monday"_s}));
    const auto first = upcoming.first().toObject();
    EXPECT_EQ(first.value(u"platform"_s).toString(), u"linkedin"_s);
    EXPECT_EQ(first.value(u"text"_s).toString(), u"Text of Thu 8"_s);
    EXPECT_EQ(first.value(u"scheduled_at"_s).toString(), u"2026-03-12T08:00:00.000Z"_s);
    // Times come back in UTC with milliseconds, whatever offset they were sent with: 03:30 at
    // +02:00 is 01:30Z.
    EXPECT_EQ(upcoming.at(3).toObject().value(u"scheduled_at"_s).toString(), u"2026-03-13T01:30:00.000Z"_s);

    // A day later the Thursday posts have gone by (asked of the store: the token would have expired).
    const auto later = backend::WorkspaceStore(backend.server().database()).summary(workspace, kNow.addDays(1).addSecs(3600));
    // kNow plus a day and an hour is Thursday 13:00 UTC, so the posts of 08:00, 09:00 and 10:00
    // drop out and April now fits.
    EXPECT_EQ(titlesOf(later.value(u"upcoming"_s).toArray()),
              (QStringList{u"Fri offset"_s, u"Next Monday"_s, u"April"_s}));
}

TEST_F(WorkspaceSummaryRoute, SetupFlagsFollowTheRecordThePostsAndTheProjects)
{
    // The steps build on each other: each acts on the workspace as the earlier ones left it, and
    // `done` names every flag that must be true by then. Moving or removing a step changes what
    // the later ones expect.
    struct Step { const char *name; std::function<void()> act; QStringList done; };
    const QList<Step> steps{
        {"a project is first content", [&] {
             call("POST", u"/projects/create"_s, owner, QJsonObject{{u"project_name"_s, u"P"_s}, {u"workspace_id"_s, workspace}});
         }, {u"first_content"_s}},
        {"a connection that is not true does not count", [&] {
             // Neither false nor the string "yes" is a JSON true, so connect_account stays off.
             call("PATCH", u"/workspaces/"_s + workspace, owner,
                  QJsonObject{{u"connected_accounts"_s, QJsonObject{{u"youtube"_s, false}, {u"x_twitter"_s, u"yes"_s}}}});
         }, {u"first_content"_s}},
        {"one connected channel", [&] {
             // One true entry is enough, even beside a false one.
             call("PATCH", u"/workspaces/"_s + workspace, owner,
                  QJsonObject{{u"connected_accounts"_s, QJsonObject{{u"youtube"_s, false}, {u"linkedin"_s, true}}}});
         }, {u"first_content"_s, u"connect_account"_s}},
        {"a blank tone is no brand voice", [&] {
             call("PATCH", u"/workspaces/"_s + workspace, owner, QJsonObject{{u"tone"_s, u"  "_s}});
         }, {u"first_content"_s, u"connect_account"_s}},
        {"a tone", [&] {
             call("PATCH", u"/workspaces/"_s + workspace, owner, QJsonObject{{u"tone"_s, u"Warm"_s}});
         }, {u"first_content"_s, u"connect_account"_s, u"brand_details"_s}},
        {"a scheduled post", [&] { post(u"scheduled"_s, u"2026-03-20T10:00:00Z"_s, u"S"_s); },
         {u"first_content"_s, u"connect_account"_s, u"brand_details"_s, u"scheduled_post"_s}},
    };
    for (const Step &step : steps) {
        step.act();
        const auto s = summary();
        const auto setup = s.value(u"setup"_s).toObject();
        // Flags missing from `done` are checked as well, so a step that turns on too much fails
        // too.
        for (const auto &flag : {u"connect_account"_s, u"brand_details"_s, u"first_content"_s, u"scheduled_post"_s})
            EXPECT_EQ(setup.value(flag).toBool(), step.done.contains(flag)) << step.name << ": " << flag.toStdString();
        // The sizes of `done` run 1, 1, 2, 2, 3, 4, so setup must be complete after the last step
        // and not before.
        EXPECT_EQ(s.value(u"setup_complete"_s).toBool(), step.done.size() == 4) << step.name;
    }
}

TEST_F(WorkspaceSummaryRoute, PublishedAloneCountsAsScheduledOnce)
{
    // The workspace has no project and no post with status scheduled, so both flags can only come
    // from this published post.
    post(u"published"_s, u"2026-03-10T10:00:00Z"_s, u"Out"_s);
    const auto setup = summary().value(u"setup"_s).toObject();
    EXPECT_TRUE(setup.value(u"scheduled_post"_s).toBool());
    EXPECT_TRUE(setup.value(u"first_content"_s).toBool());
}

TEST_F(WorkspaceSummaryRoute, ReadMembersSeeItStrangersDoNot)
{
    post(u"failed"_s, {}, u"Broke"_s);
    const auto member = backend.createUser();
    const auto stranger = backend.createUser();
    const QString path = u"/workspaces/%1/summary"_s.arg(workspace);
    // A stranger gets the same status as for the unknown id at the end, so the status does not
    // tell that the workspace exists. Without any token the answer is 401 instead.
    EXPECT_EQ(call("GET", path, stranger).status, 404);
    EXPECT_EQ(http.get(backend.baseUrl() + path).status, 401);
    // Written through the store, with no request by the owner; the member's next call must already
    // see it.
    backend::WorkspaceStore(backend.server().database()).share(workspace, member.uid, u"read"_s, kNow);
    const auto seen = summaryAs(member);
    EXPECT_EQ(seen.value(u"counts"_s).toObject().value(u"failed"_s).toInt(), 1);
    EXPECT_EQ(seen.value(u"access"_s).toString(), u"read"_s);
    EXPECT_EQ(call("GET", u"/workspaces/unknown/summary"_s, owner).status, 404);
}

TEST_F(WorkspaceSummaryRoute, ListsAreBounded)
{
    // `i` fills the last digit of the day, giving 20 March, 21 March and so on. That makes a valid
    // date only while `i` stays a single digit, so a kUpcomingLimit above 8 would need another way
    // to spread the posts.
    for (int i = 0; i < backend::WorkspaceStore::kUpcomingLimit + 2; ++i)
        post(u"scheduled"_s, u"2026-03-2%1T10:00:00Z"_s.arg(i), u"S%1"_s.arg(i));
    for (int i = 0; i < backend::WorkspaceStore::kAttentionLimit + 3; ++i)
        post(u"failed"_s, {}, u"F%1"_s.arg(i));
    const auto s = summary();
    EXPECT_EQ(s.value(u"upcoming"_s).toArray().size(), backend::WorkspaceStore::kUpcomingLimit);
    EXPECT_EQ(s.value(u"needs_attention"_s).toArray().size(), backend::WorkspaceStore::kAttentionLimit);
    // The limit cuts the list only; the count still takes in all failed posts.
    EXPECT_EQ(s.value(u"counts"_s).toObject().value(u"failed"_s).toInt(), backend::WorkspaceStore::kAttentionLimit + 3);
}
