/*
 * Drives the planner's logic directly, with no window: platform labels, icons and colours,
 * per-platform settings, the PlannerState wizard, and the texts and column counts derived from its
 * data. Tables of cases cover the pure functions, while the wizard tests call PlannerState in the
 * order a user would: toggle platforms, goToConfigureStep, beginGenerating, then takeAnswer or
 * fail. State carries over from call to call there, so the order of lines in those tests is part
 * of what they check. ASSERT guards the steps that later lines build on, and EXPECT lets a test
 * report further mismatches.
 */
#include "Workspace/Calendar/content_plan_logic.h"

#include "Utils/app_error.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace content_plan_page;

namespace {

Workspace workspaceWith(QMap<QString, bool> connected)
{
    Workspace w;
    w.id = u"w-1"_s;
    w.name = u"Northwind"_s;
    w.connectedAccounts = std::move(connected);
    return w;
}

QJsonObject draftJson(const QString &platform)
{
    // The id is built from the platform, so "x" gives "p-x". The QString(...) wrapper forces a
    // real string, because with QStringBuilder enabled the + yields a proxy type instead.
    return QJsonObject{{u"id"_s, QString(u"p-"_s + platform)}, {u"platform"_s, platform}, {u"text"_s, u"Hello"_s}};
}

} // namespace

TEST(ContentPlanLogic, PlatformLooksByExactId)
{
    struct Case {
        QString id, label;
        AppIcon icon;
        QRgb color;
    };
    // The ids "x" and "twitter" share one label, icon and colour. An id outside the table falls
    // back to the globe and grey and is echoed as its own label, so "myspace" shows as "myspace"
    // and an empty id as an empty label.
    const Case cases[] = {
        {u"linkedin"_s, u"LinkedIn"_s, AppIcon::briefcase, 0xFF448AFF},
        {u"instagram"_s, u"Instagram"_s, AppIcon::camera, 0xFFFF4081},
        {u"facebook"_s, u"Facebook"_s, AppIcon::thumbUp, 0xFF1877F2},
        {u"threads"_s, u"Threads"_s, AppIcon::forum, 0xDD000000},
        {u"x"_s, u"X (Twitter)"_s, AppIcon::hashTag, 0xFF40C4FF},
        {u"twitter"_s, u"X (Twitter)"_s, AppIcon::hashTag, 0xFF40C4FF},
        {u"youtube"_s, u"YouTube"_s, AppIcon::playScreen, 0xFFFF5252},
        {u"tiktok"_s, u"TikTok"_s, AppIcon::musicNote, 0xDD000000},
        {u"pinterest"_s, u"Pinterest"_s, AppIcon::image, 0xFFE60023},
        {u"LinkedIn"_s, u"LinkedIn"_s, AppIcon::globe, 0xFF9E9E9E},   // case counts
        {u"myspace"_s, u"myspace"_s, AppIcon::globe, 0xFF9E9E9E},
        {QString(), QString(), AppIcon::globe, 0xFF9E9E9E},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(_platformLabel(c.id), c.label) << c.id.toStdString();
        EXPECT_EQ(_platformIcon(c.id), c.icon) << c.id.toStdString();
        // Comparing rgba() keeps the alpha byte in play: Threads and TikTok expect 0xDD000000, a
        // partly transparent black that rgb() would report as 0xFF000000.
        EXPECT_EQ(_platformColor(c.id).rgba(), c.color) << c.id.toStdString();
    }
}

TEST(ContentPlanLogic, ConfigurationGoesOutAsItsPlatformObject)
{
    struct Case {
        const char *name;
        PlatformDraftConfig config;
        QJsonObject json;
    };
    // A goal is trimmed on its way into the JSON, and one that trims to nothing goes out as null,
    // the same as no goal. The pillars key is present even when the list is empty, and repeated
    // pillars are sent as they stand.
    const Case cases[] = {
        {"defaults", {.platform = u"x"_s},
         {{u"platform"_s, u"x"_s}, {u"posts_per_week"_s, 3}, {u"goal"_s, QJsonValue::Null},
          {u"content_pillars"_s, QJsonArray()}}},
        {"blank goal", {.platform = u"linkedin"_s, .postsPerWeek = 7, .goal = u"   \n"_s},
         {{u"platform"_s, u"linkedin"_s}, {u"posts_per_week"_s, 7}, {u"goal"_s, QJsonValue::Null},
          {u"content_pillars"_s, QJsonArray()}}},
        {"goal and repeated pillars",
         {.platform = u"tiktok"_s, .postsPerWeek = 1, .goal = u"  Hiring + culture "_s,
          .contentPillars = {u"Tips"_s, u"Tips"_s}},
         {{u"platform"_s, u"tiktok"_s}, {u"posts_per_week"_s, 1}, {u"goal"_s, u"Hiring + culture"_s},
          {u"content_pillars"_s, QJsonArray{u"Tips"_s, u"Tips"_s}}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.config.toJson(), c.json) << c.name;
}

// addPillar returns false and adds nothing when the trimmed text is empty. Equal pillars may
// coexist, so removePillar takes away one match per call and returns false when there is none.
TEST(ContentPlanLogic, PillarsAreTrimmedAndRemovedOneAtATime)
{
    PlatformDraftConfig config{.platform = u"x"_s};
    EXPECT_FALSE(config.addPillar(u""_s));
    EXPECT_FALSE(config.addPillar(u"   "_s));
    EXPECT_TRUE(config.addPillar(u"  Product tips "_s));
    EXPECT_TRUE(config.addPillar(u"Product tips"_s));
    EXPECT_TRUE(config.addPillar(u"Stories"_s));
    EXPECT_EQ(config.contentPillars, (QStringList{u"Product tips"_s, u"Product tips"_s, u"Stories"_s}));
    EXPECT_TRUE(config.removePillar(u"Product tips"_s));
    EXPECT_EQ(config.contentPillars, (QStringList{u"Product tips"_s, u"Stories"_s}));
    EXPECT_FALSE(config.removePillar(u"Missing"_s));
}

TEST(ContentPlanLogic, ConfigurationsFollowTheSelection)
{
    PlannerState state(workspaceWith({}));
    // A new state starts with two platforms chosen, so toggling both off is what produces the
    // empty selection. With nothing selected, goToConfigureStep refuses and leaves the step where
    // it was.
    EXPECT_EQ(state.selectedPlatforms(), (QStringList{u"linkedin"_s, u"instagram"_s}));
    state.togglePlatform(u"linkedin"_s);
    state.togglePlatform(u"instagram"_s);
    EXPECT_FALSE(state.canContinue());
    EXPECT_FALSE(state.goToConfigureStep());
    EXPECT_EQ(state.step(), WizardStep::pickPlatforms);

    state.togglePlatform(u"x"_s);
    state.togglePlatform(u"tiktok"_s);
    ASSERT_TRUE(state.goToConfigureStep());
    // config() hands back a pointer into the state, so writes through it change the stored
    // settings. It is null for a platform without a configuration, as TikTok shows further down,
    // which is why the step before it is asserted.
    state.config(u"x"_s)->postsPerWeek = 7;
    state.config(u"x"_s)->goal = u"Launch"_s;
    state.config(u"tiktok"_s)->addPillar(u"Demos"_s);

    // Back, drop TikTok, add YouTube, and select X off and on again before continuing.
    EXPECT_EQ(state.back(), BackAction::toPickPlatforms);
    state.togglePlatform(u"tiktok"_s);
    state.togglePlatform(u"x"_s);
    state.togglePlatform(u"youtube"_s);
    // The selection goes [x, tiktok], [x], [], [youtube], [youtube, x]. Configurations are
    // reconciled on continuing rather than on each toggle: X keeps its settings and its first
    // place, TikTok's entry goes, and YouTube is appended. The two orders therefore differ, and
    // the request follows the configurations, not the selection.
    state.togglePlatform(u"x"_s);
    ASSERT_TRUE(state.goToConfigureStep());
    ASSERT_EQ(state.configs().size(), 2);
    EXPECT_EQ(state.configs()[0].platform, u"x"_s);   // first configured first
    EXPECT_EQ(state.configs()[0].postsPerWeek, 7);
    EXPECT_EQ(state.configs()[0].goal, u"Launch"_s);
    EXPECT_EQ(state.configs()[1].platform, u"youtube"_s);
    EXPECT_EQ(state.config(u"tiktok"_s), nullptr);
    EXPECT_EQ(state.selectedPlatforms(), (QStringList{u"youtube"_s, u"x"_s}));
    const auto sent = state.requestPlatforms();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].value(u"platform"_s).toString(), u"x"_s);
}

TEST(ContentPlanLogic, AnswersAreReadOrRefusedWhole)
{
    struct Case {
        const char *name;
        QJsonObject answer;
        int drafts;
        QStringList failed;
        bool refused;
    };
    // A missing or null list counts as empty, but a value of the wrong kind anywhere in the answer
    // refuses the whole of it. Failed platforms are taken as given: "x" may have a draft and still
    // be listed, and "myspace" was not selected.
    const Case cases[] = {
        {"empty object", {}, 0, {}, false},
        {"null lists", {{u"drafts"_s, QJsonValue::Null}, {u"failed_platforms"_s, QJsonValue::Null}}, 0, {}, false},
        {"drafts and failures",
         {{u"drafts"_s, QJsonArray{draftJson(u"x"_s), draftJson(u"linkedin"_s)}},
          {u"failed_platforms"_s, QJsonArray{u"x"_s, u"myspace"_s}}},
         2, {u"x"_s, u"myspace"_s}, false},
        {"drafts not a list", {{u"drafts"_s, u"none"_s}}, 0, {}, true},
        {"a draft not an object", {{u"drafts"_s, QJsonArray{1}}}, 0, {}, true},
        {"a draft of the wrong kinds", {{u"drafts"_s, QJsonArray{QJsonObject{{u"text"_s, 5}}}}}, 0, {}, true},
        {"failed not texts", {{u"failed_platforms"_s, QJsonArray{1}}}, 0, {}, true},
        {"failed not a list", {{u"failed_platforms"_s, u"x"_s}}, 0, {}, true},
    };
    for (const auto &c : cases) {
        // A fresh state per case keeps one answer from leaking into the next, and its preselected
        // platforms are enough to pass both steps below.
        PlannerState state(workspaceWith({}));
        ASSERT_TRUE(state.goToConfigureStep());
        ASSERT_TRUE(state.beginGenerating());
        EXPECT_EQ(state.step(), WizardStep::generating) << c.name;
        if (c.refused) {
            EXPECT_THROW(state.takeAnswer(c.answer), AppError) << c.name;
            // A refused answer throws without moving the step, so whoever catches the error still
            // has to leave the generating step, for which fail() exists.
            EXPECT_EQ(state.step(), WizardStep::generating) << c.name;
            continue;
        }
        state.takeAnswer(c.answer);
        EXPECT_EQ(state.step(), WizardStep::results) << c.name;
        EXPECT_EQ(state.drafts().size(), c.drafts) << c.name;
        EXPECT_EQ(state.failedPlatforms(), c.failed) << c.name;
    }
}

TEST(ContentPlanLogic, StepsFailuresAndStartingOver)
{
    PlannerState none;
    EXPECT_FALSE(none.beginGenerating());
    EXPECT_EQ(none.back(), BackAction::close);

    PlannerState state(workspaceWith({{u"x"_s, true}, {u"linkedin"_s, false}, {u"twitter"_s, true}}));
    // Accounts marked false are dropped, and "x" and "twitter" stay separate ids here even though
    // they share a label.
    EXPECT_EQ(state.connectedPlatforms(), (QSet<QString>{u"x"_s, u"twitter"_s}));
    EXPECT_EQ(state.back(), BackAction::close);
    ASSERT_TRUE(state.goToConfigureStep());
    state.setDays(30);
    state.setGenerateImages(true);
    ASSERT_TRUE(state.beginGenerating());
    // While generating, back closes the planner instead of returning to the settings. Once results
    // are in, it closes with true.
    EXPECT_EQ(state.back(), BackAction::close);
    state.fail(u"Too many days."_s);
    EXPECT_EQ(state.step(), WizardStep::configurePlatforms);
    EXPECT_EQ(state.error(), u"Too many days."_s);
    // Generating can start again straight from the settings after a failure, and doing so clears
    // the old error.
    ASSERT_TRUE(state.beginGenerating());
    EXPECT_FALSE(state.error());
    QJsonObject planned = draftJson(u"linkedin"_s);
    // This moment is 19:30 on 13 March in UTC, so the expected "14/3" shows that the date is read
    // as written. draftDates() runs parallel to drafts(), with an empty string for a draft that
    // has no date, so that indexes match.
    planned.insert(u"planned_date"_s, u"2025-03-14T00:30:00+05:00"_s);
    state.takeAnswer(QJsonObject{{u"drafts"_s, QJsonArray{planned, draftJson(u"x"_s)}},
                                 {u"failed_platforms"_s, QJsonArray{u"instagram"_s}}});
    EXPECT_EQ(state.draftDates(), (QStringList{u"14/3"_s, QString()}));
    EXPECT_EQ(state.back(), BackAction::closeWithTrue);

    // Starting over clears the selection and the results but keeps the horizon, the image choice
    // and the stored configurations. The selection ends up empty, unlike in a new state, which
    // preselects two.
    state.startOver();
    EXPECT_EQ(state.step(), WizardStep::pickPlatforms);
    EXPECT_TRUE(state.selectedPlatforms().isEmpty());
    EXPECT_TRUE(state.drafts().isEmpty());
    EXPECT_TRUE(state.draftDates().isEmpty());
    EXPECT_TRUE(state.failedPlatforms().isEmpty());
    EXPECT_EQ(state.days(), 30);
    EXPECT_TRUE(state.generateImages());
    EXPECT_EQ(state.configs().size(), 2);   // selected again, a platform has its settings back
    EXPECT_EQ(PlannerState().connectedPlatforms(), QSet<QString>());
}

TEST(ContentPlanLogic, TextsAndColumns)
{
    EXPECT_EQ(resultsHeading(0), u"0 drafts ready"_s);
    EXPECT_EQ(resultsHeading(1), u"1 drafts ready"_s);
    EXPECT_EQ(failedNotice({u"x"_s, u"myspace"_s}),
              u"Could not generate for: X (Twitter), myspace. Try New Plan to retry just those."_s);

    // The limit is inclusive: 140 characters pass unchanged, while 141 become the first 140 plus
    // an ellipsis. Pillar chips follow the same rule at 40.
    const QString exact(140, u'a');
    EXPECT_EQ(draftExcerpt(exact), exact);
    EXPECT_EQ(draftExcerpt(exact + u'b'), exact + u"…"_s);
    EXPECT_EQ(draftExcerpt(QString()), QString());
    const QString pillar(40, u'p');
    EXPECT_EQ(pillarChipText(pillar), pillar);
    EXPECT_EQ(pillarChipText(pillar + u'q'), pillar + u"…"_s);

    struct DateCase {
        QJsonValue planned;
        QString label;
    };
    // Labels are day/month without leading zeros. Null, a number, unparsable text and an
    // impossible month 13 give an empty label rather than an error.
    const DateCase dates[] = {
        {QJsonValue(), QString()},
        {QJsonValue(QJsonValue::Null), QString()},
        {u""_s, QString()},
        {u"soon"_s, QString()},
        {u"2025-13-04"_s, QString()},
        {3, QString()},
        {u"2025-03-04"_s, u"4/3"_s},
        {u"2025-12-14T23:30:00Z"_s, u"14/12"_s},
        {u"2025-03-14T00:30:00+05:00"_s, u"14/3"_s},   // as written: no change of zone
        {u"2025-03-31T23:30:00-04:00"_s, u"31/3"_s},
    };
    for (const auto &d : dates)
        EXPECT_EQ(plannedDateLabel(d.planned), d.label) << d.planned.toVariant().toString().toStdString();

    // The label is what gets turned back into a number of days, so the two functions must stay
    // inverse for the offered choices. A label outside them, such as "9 days", gives 0.
    for (int days : kHorizonChoices)
        EXPECT_EQ(horizonFromLabel(horizonLabel(days)), days);
    EXPECT_EQ(horizonLabel(14), u"14 days"_s);
    EXPECT_EQ(horizonFromLabel(u"9 days"_s), 0);

    // The pairs sit on both sides of each threshold: 699 is still one column and 700 is two, 1099
    // is still two and 1100 is three.
    const std::pair<int, int> results[] = {{0, 1}, {699, 1}, {700, 2}, {1099, 2}, {1100, 3}, {2000, 3}};
    for (const auto &[width, columns] : results)
        EXPECT_EQ(resultColumns(width), columns) << width;
    EXPECT_EQ(configColumns(719), 1);
    EXPECT_EQ(configColumns(720), 2);
}
