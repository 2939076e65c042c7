/*
 * Runs the planning and analytics routes over HTTP against a backend living in the test process.
 * Each test starts with an owner, a reader with read access, a stranger, one workspace and one
 * cadence, and sends its requests through a helper that adds the caller's token. Some tests also
 * reach past the routes into the server's stores and clock, to set up state or to date records
 * relative to the server's own time. Assertions are made on status codes and on the JSON that
 * comes back.
 */
#include "http_client.h"

#include "clock.h"
#include "server.h"
#include "store/database.h"
#include "store/publishing_store.h"
#include "store/workspace_store.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;

namespace {

// The test framework builds a new fixture object for each test, so each one gets its own backend
// member, users, workspace and cadence.
class PlanningRoutes : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = backend.createUser();
        reader = backend.createUser();
        stranger = backend.createUser();
        // The id is needed for the paths built by base() and cadence(), so those are usable only
        // after this step.
        workspace = call("POST", u"/workspaces/create"_s, owner, QJsonObject{{u"name"_s, u"Mine"_s}})
                        .object().value(u"id"_s).toString();
        ASSERT_FALSE(workspace.isEmpty());
        // The share is written through the store directly, dated by the server's clock. The
        // stranger gets none, and the access test relies on that difference.
        backend::WorkspaceStore(backend.server().database())
            .share(workspace, reader.uid, u"read"_s, backend.server().clock().now());
        // The Berlin zone matters later: the pause test expects times without a zone to be read in
        // it.
        const QJsonObject cadence{{u"platform"_s, u"x"_s}, {u"timezone"_s, u"Europe/Berlin"_s}};
        const auto created = call("POST", base() + u"/cadences"_s, owner, cadence);
        ASSERT_EQ(created.status, 200) << created.body.toStdString();
        cadenceId = created.object().value(u"id"_s).toString();
    }

    // Sends one request as the given user. An empty body object means no body and no Content-Type
    // header, so {} cannot be used to send an empty JSON object.
    Answer call(const QByteArray &verb, const QString &path, const testing_support::InProcessBackend::TestUser &who,
                const QJsonObject &body = {})
    {
        Headers headers{qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + who.idToken.toUtf8()))};
        QByteArray data;
        if (!body.isEmpty()) {
            headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
            data = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        return http.send(verb, backend.baseUrl() + path, data, headers);
    }
    QString base() const { return u"/workspaces/"_s + workspace; }
    QString cadence() const { return base() + u"/cadences/"_s + cadenceId; }

    testing_support::InProcessBackend backend;
    Http http;
    testing_support::InProcessBackend::TestUser owner, reader, stranger;
    QString workspace, cadenceId;
};

} // namespace

TEST_F(PlanningRoutes, EveryRouteChecksTheCallersRight)
{
    struct Case {
        QByteArray verb;
        QString path;
        QJsonObject body;
        // True for routes that a reader must be refused.
        bool writes;
    };
    // The value is false despite the name: a refused toggle that still took effect would switch
    // the cadence off and show up in the check after the loop.
    const QJsonObject active{{u"is_active"_s, false}};
    const QJsonObject plan{{u"workspace_id"_s, workspace}, {u"days"_s, 1}, {u"platforms"_s, QJsonArray{QJsonObject{{u"platform"_s, u"x"_s}}}}};
    // The rule id "none" matches no rule made here, yet the reader is expected to get 403 for it,
    // so the caller's right has to be checked before the rule is looked up.
    const QList<Case> cases = {
        {"GET", base() + u"/cadences"_s, {}, false},
        {"POST", base() + u"/cadences"_s, {{u"platform"_s, u"x"_s}}, true},
        {"PUT", cadence(), {{u"platform"_s, u"x"_s}}, true},
        {"POST", cadence() + u"/toggle"_s, active, true},
        {"POST", cadence() + u"/pause"_s, {{u"paused_until"_s, QJsonValue::Null}}, true},
        {"POST", cadence() + u"/run-now"_s, {}, true},
        {"GET", cadence() + u"/history"_s, {}, false},
        {"POST", u"/content-plan/generate-drafts"_s, plan, true},
        {"GET", u"/analytics/workspace/"_s + workspace, {}, false},
        {"GET", u"/analytics/workspace/"_s + workspace + u"/best-times"_s, {}, false},
        {"POST", u"/analytics/sync-linkedin/"_s + workspace, {}, true},
        {"GET", base() + u"/analytics/export-csv"_s, {}, false},
        {"POST", base() + u"/post-mortem/run"_s, {}, true},
        {"GET", base() + u"/post-mortem/latest"_s, {}, false},
        {"PATCH", base() + u"/learned-rules/none"_s, active, true},
        {"DELETE", base() + u"/learned-rules/none"_s, {}, true},
        {"DELETE", cadence(), {}, true},
    };
    for (const auto &c : cases) {
        const auto name = QString(QString::fromLatin1(c.verb) + u' ' + c.path).toStdString();
        // A stranger gets 404 rather than 403, so the answer does not tell whether the workspace
        // exists.
        EXPECT_EQ(call(c.verb, c.path, stranger, c.body).status, 404) << name;
        const auto read = call(c.verb, c.path, reader, c.body);
        if (c.writes)
            EXPECT_EQ(read.status, 403) << name;
        else
            EXPECT_EQ(read.status, 200) << name << read.body.toStdString();
        // Sent with neither token nor body. The 401 is expected even on routes that need a body,
        // so the token has to be checked first.
        EXPECT_EQ(http.send(c.verb, backend.baseUrl() + c.path).status, 401) << name;
    }
    // Nothing the refused callers sent changed the cadence.
    const auto list = call("GET", base() + u"/cadences"_s, owner).array();
    ASSERT_EQ(list.size(), 1);
    EXPECT_TRUE(list.first().toObject().value(u"is_active"_s).toBool(true));
    // An empty history shows that the refused run-now calls left no run behind.
    EXPECT_TRUE(call("GET", cadence() + u"/history"_s, owner).array().isEmpty());
}

TEST_F(PlanningRoutes, MalformedCadencesAreRefused)
{
    // Some of these values are ones the schedule calculation itself copes with: it reads an
    // unknown zone as UTC and gives no run for an empty weekday list. The route is expected to
    // turn them down before they are stored.
    const QList<std::pair<const char *, QJsonObject>> cases = {
        {"unknown type", {{u"cadence_type"_s, u"Daily"_s}}},
        {"hour", {{u"hour"_s, 24}}},
        {"minute text", {{u"minute"_s, u"5"_s}}},
        {"weekday 0", {{u"days_of_week"_s, QJsonArray{0}}}},
        {"weekday text", {{u"days_of_week"_s, QJsonArray{u"1"_s}}}},
        {"no weekdays", {{u"days_of_week"_s, QJsonArray{}}}},
        {"zone", {{u"timezone"_s, u"Mars/Base"_s}}},
        {"level", {{u"automation_level"_s, u"yolo"_s}}},
        {"flag", {{u"is_active"_s, 1}}},
        {"guardrails", {{u"guardrails"_s, u"none"_s}}},
        {"pause", {{u"paused_until"_s, u"soon"_s}}},
        {"empty platform", {{u"platform"_s, u" "_s}}},
    };
    for (const auto &[name, body] : cases)
        EXPECT_EQ(call("POST", base() + u"/cadences"_s, owner, body).status, 422) << name;
    // Still just the cadence from SetUp, so no refused body was stored.
    EXPECT_EQ(call("GET", base() + u"/cadences"_s, owner).array().size(), 1);
    EXPECT_EQ(call("POST", cadence() + u"/toggle"_s, owner, QJsonObject{{u"is_active"_s, u"no"_s}}).status, 422);
    // The stray key keeps the object from being empty, so a body is really sent, one that lacks
    // paused_until.
    EXPECT_EQ(call("POST", cadence() + u"/pause"_s, owner, QJsonObject{{u"x"_s, 1}}).status, 422);
    EXPECT_EQ(call("POST", base() + u"/cadences/missing/run-now"_s, owner).status, 404);
}

TEST_F(PlanningRoutes, PauseEndIsStoredInUtc)
{
    const auto zoned = call("POST", cadence() + u"/pause"_s, owner,
                            QJsonObject{{u"paused_until"_s, u"2026-07-01T12:00:00+02:00"_s}});
    ASSERT_EQ(zoned.status, 200) << zoned.body.toStdString();
    // Compares the text, not the instant, so it also fixes the stored form: UTC, milliseconds and
    // a Z. Noon at +02:00 is 10:00.
    EXPECT_EQ(zoned.object().value(u"paused_until"_s).toString(), u"2026-07-01T10:00:00.000Z"_s);
    // A time without a zone is read in the cadence's own zone (Berlin, two hours ahead in July).
    const auto bare = call("POST", cadence() + u"/pause"_s, owner,
                           QJsonObject{{u"paused_until"_s, u"2026-07-01T12:00:00"_s}});
    EXPECT_EQ(bare.object().value(u"paused_until"_s).toString(), u"2026-07-01T10:00:00.000Z"_s);
}

TEST_F(PlanningRoutes, VelocityCountsGenerationsAndTheDaysInARow)
{
    auto &database = backend.server().database();
    const auto now = backend.server().clock().now();
    // Numbers the inserted rows g1, g2 and so on, which keeps their ids distinct across users.
    int made = 0;
    // Generations written straight into the store, some days back (the tokens would not survive
    // a clock moved by days).
    const auto generatedDaysAgo = [&](int days, const QString &uid) {
        database.exec(u"INSERT INTO generations (id, uid, type, data, created_at) VALUES (?, ?, 'script', '{}', ?)"_s,
                      {u"g%1"_s.arg(++made), uid, now.addDays(-days).toString(Qt::ISODateWithMs)});
    };
    // Returns total, this month and streak, in that order. The -1 default tells a missing key from
    // a real 0.
    const auto figures = [&] {
        const auto v = call("GET", u"/analytics/velocity"_s, owner).object();
        return QList<int>{v.value(u"total_generations"_s).toInt(-1), v.value(u"generations_this_month"_s).toInt(-1),
                          v.value(u"streak_days"_s).toInt(-1)};
    };
    EXPECT_EQ(figures(), (QList<int>{0, 0, 0}));
    // Forty days back is always outside the current month, so this row counts in the total only.
    generatedDaysAgo(40, owner.uid);
    generatedDaysAgo(3, owner.uid);
    generatedDaysAgo(2, owner.uid);
    generatedDaysAgo(2, stranger.uid);
    // A gap of a day ends a streak.
    EXPECT_EQ(figures(), (QList<int>{3, 2, 0}));
    // Nothing yet today keeps the streak that ran up to yesterday.
    generatedDaysAgo(1, owner.uid);
    // Days 1, 2 and 3 back now join up, which gives a streak of 3 with nothing made today.
    EXPECT_EQ(figures(), (QList<int>{4, 3, 3}));
    generatedDaysAgo(0, owner.uid);
    generatedDaysAgo(0, owner.uid);
    // Two generations on the same day raise both counts by two but lengthen the streak by only one
    // day.
    EXPECT_EQ(figures(), (QList<int>{6, 5, 4}));

    // The generation tools keep their results as projects: those count too, the stranger's not.
    for (const auto &[who, type] : {std::pair{owner, u"video"_s}, std::pair{owner, u"Video"_s}, std::pair{owner, u"video"_s},
                                    std::pair{stranger, u"video"_s}}) {
        // This name hides the row counter above; here it is the route's answer.
        const auto made = call("POST", u"/projects/create"_s, who,
                               QJsonObject{{u"project_name"_s, u"Clip"_s}, {u"content_type"_s, type}});
        ASSERT_EQ(made.status, 200) << made.body.toStdString();
    }
    // The owner's three projects add 3 to the total and to the month. They fall on today, which
    // already counted, so the streak stays at 4.
    EXPECT_EQ(figures(), (QList<int>{9, 8, 4}));
    const auto velocity = call("GET", u"/analytics/velocity"_s, owner).object();
    EXPECT_EQ(velocity.value(u"top_feature"_s).toString(), u"script"_s);
    // The split covers this month only: of six script rows the one from 40 days ago is left out,
    // and 5 + 3 matches the month's 8. "Video" and "video" are counted under one name.
    EXPECT_EQ(velocity.value(u"generations_by_feature"_s).toObject(),
              (QJsonObject{{u"script"_s, 5}, {u"video"_s, 3}}));
}

TEST_F(PlanningRoutes, LinkedInSyncReportsTheStoredPublishedPosts)
{
    // Connects the owner's LinkedIn account in the store before the first sync, so the route can
    // be called without going through a sign-in.
    backend::PublishingStore(backend.server().database())
        .connect(owner.uid, u"linkedin"_s, u"Owner"_s, backend.server().clock().now());
    const QString sync = u"/analytics/sync-linkedin/"_s + workspace;
    auto answer = call("POST", sync, owner);
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    // Having nothing to sync is a success with a count of 0 and a message, not an error.
    EXPECT_EQ(answer.object().value(u"synced"_s).toInt(-1), 0);
    EXPECT_EQ(answer.object().value(u"message"_s).toString(), u"No published LinkedIn posts to sync yet."_s);

    const auto published = backend.server().clock().now().addDays(-1).toString(Qt::ISODateWithMs);
    struct Post {
        const char *platform;
        const char *status;
    };
    // Two of the four should count: the platform is matched whatever its case, while the post on x
    // and the draft are left out.
    for (const Post &post : {Post{"linkedin", "published"}, Post{"LinkedIn", "published"}, Post{"x", "published"},
                             Post{"linkedin", "draft"}}) {
        QJsonObject body{{u"workspace_id"_s, workspace}, {u"platform"_s, QString::fromLatin1(post.platform)},
                         {u"text"_s, u"Post"_s}, {u"status"_s, QString::fromLatin1(post.status)},
                         {u"impressions"_s, 100}, {u"likes"_s, 5}};
        // Wrapping in QByteArray compares the characters; a bare == on two char pointers would
        // compare addresses.
        if (QByteArray(post.status) == "published")
            body.insert(u"published_at"_s, published);
        ASSERT_EQ(call("POST", u"/social-posts/create"_s, owner, body).status, 200);
    }
    answer = call("POST", sync, owner);
    EXPECT_EQ(answer.object().value(u"synced"_s).toInt(-1), 2);
    // Sync counts as a write, so read access is not enough even though the posts are already
    // stored.
    EXPECT_EQ(call("POST", sync, reader).status, 403);
}
