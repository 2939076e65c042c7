/*
 * Checks how a content plan becomes dated drafts, first through the planning functions alone and
 * then through the HTTP route on an in-process server. The rule tests go from posts per week and a
 * horizon to a draft count, then to day numbers, then to drafts with a pillar, topic and date. The
 * route tests post the same kind of platform objects for a workspace made in the fixture's setup,
 * then compare the answer with what a second request finds stored. Dates are exact because the
 * fixture sets the server's clock before a test sends its request.
 */
#include "http_client.h"
#include "written_text.h"

#include "clock.h"
#include "http/http_error.h"
#include "routes/content_plan.h"
#include "server.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;
namespace plan = backend::content_plan;

namespace {

// Builds one entry of the request's platform list. The defaults give three posts a week, a null
// goal and an empty pillar array, so a test states only what it varies. The goal is a raw JSON
// value so that a test can also pass a wrong type, such as the number 4.
QJsonObject platform(const QString &id, int perWeek = 3, const QJsonValue &goal = QJsonValue::Null,
                     const QStringList &pillars = {})
{
    return QJsonObject{{u"platform"_s, id},
                       {u"posts_per_week"_s, perWeek},
                       {u"goal"_s, goal},
                       {u"content_pillars"_s, QJsonArray::fromStringList(pillars)}};
}

} // namespace

TEST(ContentPlanRules, DraftsFollowThePostsPerWeekOverTheHorizon)
{
    struct Case {
        int perWeek, days, count;
        QList<int> onDays;
    };
    // The listed days fit 1 + i * days / count, rounded down, for i from 0. Three a week over 14
    // days makes 6 drafts, and i = 3 gives 1 + 42 / 6 = day 8. One a week over 30 days makes 4,
    // and i = 1 gives 1 + 30 / 4 = day 8.
    const Case cases[] = {
        {3, 7, 3, {1, 3, 5}},
        {3, 14, 6, {1, 3, 5, 8, 10, 12}},
        {7, 7, 7, {1, 2, 3, 4, 5, 6, 7}},
        {1, 14, 2, {1, 8}},
        {5, 7, 5, {1, 2, 3, 5, 6}},
        {1, 3, 1, {1}},         // a part week still gets one
        {1, 30, 4, {1, 8, 16, 23}},
        {7, 30, 30, {}},
        {2, 1, 1, {1}},
    };
    for (const auto &c : cases) {
        const int count = plan::draftCount(c.perWeek, c.days);
        EXPECT_EQ(count, c.count) << c.perWeek << " a week over " << c.days;
        const QList<int> days = plan::draftDays(count, c.days);
        // A wrong size ends the test here, since the day checks below would only repeat the same
        // failure.
        ASSERT_EQ(days.size(), count);
        // An empty list in the table means the exact days are not spelled out; the range, order
        // and uniqueness checks below still hold for that row.
        if (!c.onDays.isEmpty()) {
            EXPECT_EQ(days, c.onDays) << c.perWeek << " a week over " << c.days;
        }
        for (int day : days)
            EXPECT_TRUE(day >= 1 && day <= c.days) << day;
        EXPECT_TRUE(std::is_sorted(days.begin(), days.end()));
        // The set drops repeats, so an equal size proves the days distinct. Even the fullest row,
        // 30 drafts in 30 days, has to satisfy this.
        EXPECT_EQ(QSet<int>(days.begin(), days.end()).size(), days.size()) << "two drafts on one day";
    }
    // The minimum of one draft for a part week does not extend to a rate of zero.
    EXPECT_EQ(plan::draftCount(0, 7), 0);
}

TEST(ContentPlanRules, PlatformObjectsAreReadAndUnknownIdsFail)
{
    // Five entries give two wanted platforms: the first linkedin entry and X, whose id is lowered
    // to x. The later linkedin entry with 7 a week is dropped without an error, so the rate stays
    // 2.
    const auto read = plan::readPlatforms(QJsonArray{
        platform(u"linkedin"_s, 2, u"Hiring"_s, {u"Tips"_s, u" Stories "_s, u" "_s}),
        platform(u"Myspace"_s),
        QJsonObject{{u"platform"_s, u"X"_s}},                       // defaults, any case
        platform(u"linkedin"_s, 7),                                // the first settings win
        platform(u"myspace"_s),
    });
    ASSERT_EQ(read.wanted.size(), 2);
    EXPECT_EQ(read.wanted[0].platform, u"linkedin"_s);
    EXPECT_EQ(read.wanted[0].postsPerWeek, 2);
    EXPECT_EQ(read.wanted[0].goal, u"Hiring"_s);
    // Pillars are trimmed and blank ones dropped, so three entries become two.
    EXPECT_EQ(read.wanted[0].pillars, (QStringList{u"Tips"_s, u"Stories"_s}));
    EXPECT_EQ(read.wanted[1].platform, u"x"_s);
    EXPECT_EQ(read.wanted[1].postsPerWeek, 3);
    EXPECT_TRUE(read.wanted[1].goal.isEmpty());
    // Unknown ids are reported in the caller's own spelling and are not merged, which is why both
    // forms appear.
    EXPECT_EQ(read.failed, (QStringList{u"Myspace"_s, u"myspace"_s}));

    // An unknown platform only lands in the failed list, but a malformed entry throws and so
    // refuses the whole list. The rates 0 and 8 lie just outside the accepted 1 to 7, and 2.5
    // shows that a fraction is not rounded.
    const QList<std::pair<const char *, QJsonArray>> refused = {
        {"empty", QJsonArray{}},
        {"a bare name", QJsonArray{u"linkedin"_s}},
        {"no id", QJsonArray{QJsonObject{{u"posts_per_week"_s, 3}}}},
        {"blank id", QJsonArray{platform(u"  "_s)}},
        {"zero a week", QJsonArray{platform(u"x"_s, 0)}},
        {"eight a week", QJsonArray{platform(u"x"_s, 8)}},
        {"half a post", QJsonArray{QJsonObject{{u"platform"_s, u"x"_s}, {u"posts_per_week"_s, 2.5}}}},
        {"goal number", QJsonArray{platform(u"x"_s, 3, 4)}},
        {"pillars text", QJsonArray{QJsonObject{{u"platform"_s, u"x"_s}, {u"content_pillars"_s, u"Tips"_s}}}},
        {"pillar number", QJsonArray{QJsonObject{{u"platform"_s, u"x"_s}, {u"content_pillars"_s, QJsonArray{1}}}}},
    };
    for (const auto &[name, list] : refused)
        EXPECT_THROW(plan::readPlatforms(list), backend::HttpError) << name;
}

TEST(ContentPlanRules, PillarsRotatePerPlatform)
{
    const QList<plan::PlatformPlan> platforms = {
        {.platform = u"linkedin"_s, .postsPerWeek = 3, .goal = u"Hiring"_s, .pillars = {u"Tips"_s, u"Stories"_s}},
        {.platform = u"x"_s, .postsPerWeek = 1},
    };
    const QDate today(2026, 3, 2);
    // Over 14 days, three a week gives 6 drafts and one a week gives 2, so 8 in all. They come
    // grouped by platform in the order given, not sorted by date.
    const auto drafts = plan::plan(platforms, 14, today, u"baking"_s);
    ASSERT_EQ(drafts.size(), 8);
    const QStringList expected = {u"Tips"_s, u"Stories"_s, u"Tips"_s, u"Stories"_s, u"Tips"_s, u"Stories"_s};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(drafts[i].platform, u"linkedin"_s);
        EXPECT_EQ(drafts[i].pillar, expected[i]);
        EXPECT_EQ(drafts[i].topic, expected[i] + u" for baking"_s);
        EXPECT_EQ(drafts[i].goal, u"Hiring"_s);
    }
    // Day 1 is the day after today, so a plan made on 2 March starts on 3 March. The fourth
    // linkedin draft falls on day 8, which is 10 March.
    EXPECT_EQ(drafts[0].day, QDate(2026, 3, 3));
    EXPECT_EQ(drafts[3].day, QDate(2026, 3, 10));
    EXPECT_EQ(drafts[6].platform, u"x"_s);
    EXPECT_FALSE(drafts[6].pillar.isEmpty());             // the planner's own themes
    EXPECT_NE(drafts[6].pillar, drafts[7].pillar);
    // With no niche the topic is the bare pillar, without the " for " that joins the two.
    EXPECT_EQ(plan::plan(platforms, 7, today, {}).first().topic, u"Tips"_s);
}

namespace {

// Runs a server per test with one signed-in owner and one workspace whose niche, artisan baking,
// ends up in the drafts' topics.
class ContentPlanRoute : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock has to be set before a plan is requested, because the planned dates count from
        // the server's today.
        backend.server().clock().setNow(QDateTime(QDate(2026, 3, 2), QTime(8, 0), QTimeZone::utc()));
        owner = backend.createUser();
        const QJsonObject made{{u"name"_s, u"Sunrise"_s}, {u"niche"_s, u"artisan baking"_s}};
        workspace = call(u"/workspaces/create"_s, made, owner).object().value(u"id"_s).toString();
        ASSERT_FALSE(workspace.isEmpty());
    }
    void TearDown() override { backend.server().clock().reset(); }

    Answer call(const QString &path, const QJsonObject &body, const testing_support::InProcessBackend::TestUser &who)
    {
        const Headers headers{qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + who.idToken.toUtf8())),
                              qMakePair(QByteArray("Content-Type"), QByteArray("application/json"))};
        return http.send("POST", backend.baseUrl() + path, QJsonDocument(body).toJson(QJsonDocument::Compact),
                         headers);
    }
    Answer generate(const QJsonObject &body) { return call(u"/content-plan/generate-drafts"_s, body, owner); }
    QJsonObject body(int days, const QJsonArray &platforms, bool images = false) const
    {
        return {{u"workspace_id"_s, workspace}, {u"days"_s, days}, {u"platforms"_s, platforms},
                {u"generate_images"_s, images}};
    }
    // Counts drafts through the listing route rather than from the generate answer, so it shows
    // what was really stored, including nothing after a refusal.
    int storedDrafts()
    {
        const Headers headers{qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + owner.idToken.toUtf8()))};
        return int(http.send("GET", backend.baseUrl() + u"/social-posts?workspace_id="_s + workspace + u"&status=draft"_s,
                             {}, headers)
                       .array()
                       .size());
    }

    testing_support::InProcessBackend backend;
    Http http;
    testing_support::InProcessBackend::TestUser owner;
    QString workspace;
};

} // namespace

TEST_F(ContentPlanRoute, WritesEachPlatformsRhythmWithItsGoalAndPillars)
{
    // Over 14 days, 2 a week gives 4 linkedin drafts and 1 a week gives 2 for x. The unknown
    // platform adds none and does not fail the request.
    const auto answer = generate(body(14, QJsonArray{platform(u"linkedin"_s, 2, u"Hire two bakers"_s, {u"Crumb science"_s}),
                                                     platform(u"myspace"_s), platform(u"x"_s, 1)}));
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    const auto drafts = answer.object().value(u"drafts"_s).toArray();
    ASSERT_EQ(drafts.size(), 6);
    EXPECT_EQ(answer.object().value(u"failed_platforms"_s).toArray(), QJsonArray{u"myspace"_s});
    for (int i = 0; i < 4; ++i) {
        const auto draft = drafts[i].toObject();
        EXPECT_EQ(draft.value(u"platform"_s).toString(), u"linkedin"_s);
        EXPECT_EQ(draft.value(u"status"_s).toString(), u"draft"_s);
        EXPECT_EQ(draft.value(u"content_pillar"_s).toString(), u"Crumb science"_s);
        EXPECT_TRUE(draft.value(u"text"_s).toString().contains(u"Hire two bakers"_s))
            << draft.value(u"text"_s).toString().toStdString();
        // Without a request for images the link may be absent or null, but not a string.
        EXPECT_FALSE(draft.contains(u"image_url"_s) && draft.value(u"image_url"_s).isString());
    }
    EXPECT_TRUE(drafts[0].toObject().value(u"planned_date"_s).toString().startsWith(u"2026-03-03"_s));
    // The third of four drafts over 14 days falls on day 1 + 2 * 14 / 4 = 8, so 10 March.
    EXPECT_TRUE(drafts[2].toObject().value(u"planned_date"_s).toString().startsWith(u"2026-03-10"_s));
    EXPECT_EQ(drafts[4].toObject().value(u"platform"_s).toString(), u"x"_s);
    EXPECT_EQ(storedDrafts(), 6);
}

TEST_F(ContentPlanRoute, EachDraftNamesItsThemeAndCarriesOneLineOfTags)
{
    const auto answer = generate(body(7, QJsonArray{platform(u"instagram"_s, 4), platform(u"linkedin"_s, 4)}));
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    const auto drafts = answer.object().value(u"drafts"_s).toArray();
    ASSERT_EQ(drafts.size(), 8);
    for (const auto &value : drafts) {
        const auto draft = value.toObject();
        const QString theme = draft.value(u"content_pillar"_s).toString();
        // The topic is rebuilt from the draft's own pillar and the workspace's niche, as the
        // planner joins them; sunrise in the word list is the workspace's name.
        const TopicCase topic{"planned", theme, theme + u" for artisan baking"_s, TopicCase::Inside,
                              {u"howto"_s, u"tips"_s, u"scenes"_s, u"customer"_s, u"stories"_s, u"industry"_s,
                               u"insights"_s, u"artisan"_s, u"baking"_s, u"sunrise"_s}};
        const auto text = draft.value(u"text"_s).toString();
        EXPECT_EQ(listed(faultsOf(text, topic, 1)), "") << text.toStdString();
    }
}

TEST_F(ContentPlanRoute, PaintsOnePictureForEachDraftWhenAsked)
{
    const auto answer = generate(body(7, QJsonArray{platform(u"instagram"_s, 2), platform(u"linkedin"_s, 1)}, true));
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    const auto drafts = answer.object().value(u"drafts"_s).toArray();
    ASSERT_EQ(drafts.size(), 3);
    QSet<QString> links;
    for (const auto &draft : drafts) {
        const QString link = draft.toObject().value(u"image_url"_s).toString();
        // The link is checked to be on this server before it is fetched, so a foreign link ends
        // the test instead of being requested.
        ASSERT_TRUE(link.startsWith(backend.baseUrl())) << link.toStdString();
        links.insert(link);
        const auto picture = http.send("GET", link);
        EXPECT_EQ(picture.status, 200);
        // These are the first four bytes of the PNG signature. The hex escape ends at P, which is
        // not a hex digit.
        EXPECT_TRUE(picture.body.startsWith("\x89PNG"));
    }
    // Three distinct links rule out one picture shared between drafts.
    EXPECT_EQ(links.size(), 3);
}

TEST_F(ContentPlanRoute, RefusesMalformedPlansAndStoresNothing)
{
    QJsonObject partDays = body(7, QJsonArray{platform(u"x"_s)});
    // The helper takes whole days only, so the fraction is written over its value afterwards.
    partDays.insert(u"days"_s, 6.5);
    const QList<std::pair<const char *, QJsonObject>> cases = {
        {"names only", body(7, QJsonArray{u"linkedin"_s})},
        {"no platforms", body(7, QJsonArray{})},
        {"zero days", body(0, QJsonArray{platform(u"x"_s)})},
        {"too many days", body(32, QJsonArray{platform(u"x"_s)})},
        {"part days", partDays},
        {"images text", QJsonObject{{u"workspace_id"_s, workspace}, {u"days"_s, 7},
                                    {u"platforms"_s, QJsonArray{platform(u"x"_s)}}, {u"generate_images"_s, u"yes"_s}}},
        {"posts per week", body(7, QJsonArray{platform(u"x"_s, 9)})},
    };
    for (const auto &[name, sent] : cases) {
        const auto answer = generate(sent);
        // A bad plan has to answer 422 with a readable detail, whichever field is wrong.
        EXPECT_EQ(answer.status, 422) << name << answer.body.toStdString();
        EXPECT_FALSE(answer.detail().isEmpty()) << name;
    }
    EXPECT_EQ(storedDrafts(), 0);

    const auto stranger = backend.createUser();
    // The plan itself is valid here, so the refusal comes from the caller not belonging to the
    // workspace. It answers 404, which does not reveal that the workspace exists.
    EXPECT_EQ(call(u"/content-plan/generate-drafts"_s, body(7, QJsonArray{platform(u"x"_s)}), stranger).status, 404);
    EXPECT_EQ(storedDrafts(), 0);
}
