/*
 * Checks the value functions behind the cadence screens, with neither widgets nor a backend. A
 * draft is filled from a workspace, a preset or a stored cadence and mapped back to a template for
 * saving; other tests cover suggested times, labels, the vacation range and the reading of run
 * history. Larger tests run a table of cases and stream the case name into the failure text.
 * Wherever a result depends on the current moment, a fixed time is passed in, so the day of the
 * test run doesn't matter.
 */
#include "Workspace/Templates/cadence_logic.h"

#include "Models/workspace.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace cadence_logic;

namespace {

// Read from a default config rather than spelled out, so the expectations follow a change of the
// defaults. The edit test reads indexes 1 to 3, which needs at least four entries.
const QStringList defaultPillars = ContentSourceConfig().pillars;

// A stored cadence carrying state that a draft can't change: id, vacation end, recipe, rotation
// indexes, last and next run. It is inactive on purpose: a new cadence is saved active, so an edit
// that lost the stored value would show.
RecurringTemplate storedCadence()
{
    RecurringTemplate cadence;
    cadence.id = u"11111111-2222-3333-4444-555555555555"_s;
    cadence.workspaceId = u"w-1"_s;
    cadence.title = u"Mondays"_s;
    cadence.timezone = u"Europe/Madrid"_s;
    cadence.pausedUntil = QDateTime(QDate(2030, 3, 1), QTime(23, 59, 59), QTimeZone::utc());
    cadence.recipeId = u"founder_personal_brand"_s;
    cadence.contentSource.mode = u"knowledge_base"_s;
    cadence.contentSource.knowledgeBaseFocus = u"pricing docs"_s;
    // Both indexes are non-zero, so an edit that restarted the rotation at 0 would fail the test.
    cadence.contentSource.currentPillarIndex = 2;
    cadence.contentSource.currentIdeaIndex = 1;
    cadence.isActive = false;
    cadence.lastRunStatus = u"failed"_s;
    cadence.createdAt = QDateTime(QDate(2029, 1, 1), QTime(8, 0), QTimeZone::utc());
    cadence.nextRunAt = QDateTime(QDate(2030, 3, 4), QTime(9, 0), QTimeZone::utc());
    return cadence;
}

} // namespace

TEST(CadenceDraftFilling, ThreeStartingPoints)
{
    Workspace workspace;
    workspace.id = u"w-1"_s;
    workspace.targetAudience = u"Bakers"_s;
    const CadenceDraft fresh = CadenceDraft::fresh(workspace);
    EXPECT_EQ(fresh.title, u"Weekly Growth Cadence"_s);
    EXPECT_EQ(fresh.format, u"linkedin_post"_s);
    EXPECT_EQ(fresh.targetAudience, u"Bakers"_s);
    EXPECT_EQ(fresh.pillars, defaultPillars);
    EXPECT_EQ(fresh.bannedWords, CadenceGuardrails().bannedWords);
    EXPECT_EQ(fresh.daysOfWeek, QList<int>{1});

    // Presets are picked by position here, so reordering the list changes which recipe these
    // expectations describe.
    const RecurringPreset &newsletter = RecurringPreset::all().at(2);
    const CadenceDraft recipe = CadenceDraft::fromPreset(newsletter);
    EXPECT_EQ(recipe.platform, u"x"_s);
    EXPECT_EQ(recipe.format, u"twitter_thread"_s);
    EXPECT_EQ(recipe.cadenceType, CadenceType::weekly);
    EXPECT_EQ(recipe.timezone, u"UTC"_s);
    EXPECT_EQ(recipe.leadTimeHours, 0);
    EXPECT_EQ(recipe.ideaBank.size(), 3);
    EXPECT_EQ(recipe.daysOfWeek, QList<int>{7});
    EXPECT_EQ(recipe.hour, 16);
    // A free-text tone matches no chip and is kept.
    EXPECT_EQ(CadenceDraft::fromPreset(RecurringPreset::all().at(0)).tone, u"authoritative and punchy"_s);

    // A cadence without a zone is edited as UTC. Its single pillar fills slot 0, and the other
    // three slots get the defaults of their own positions, 1 to 3, not the first three defaults.
    RecurringTemplate zoneless = storedCadence();
    zoneless.timezone.clear();
    zoneless.contentSource.pillars = {u"Only one"_s};
    const CadenceDraft edit = CadenceDraft::fromCadence(zoneless);
    EXPECT_EQ(edit.timezone, u"UTC"_s);
    EXPECT_EQ(edit.pillars, (QStringList{u"Only one"_s, defaultPillars.at(1), defaultPillars.at(2), defaultPillars.at(3)}));
}

TEST(CadenceSaveMapping, CreateAndEdit)
{
    const QDateTime now(QDate(2030, 1, 1), QTime(12, 0), QTimeZone::utc());
    struct Case {
        const char *name;
        QStringList pillarFields;
        QList<int> days;
        QStringList savedPillars;
        QList<int> savedDays;
    };
    // Pillars are trimmed and blanks dropped, so " A ", empty, "B", empty is saved as A, B. With
    // nothing left the defaults are saved instead of an empty list. Days 5, 1 keep that order, and
    // no days at all become Monday, 1.
    const Case cases[] = {
        {"all pillars blank", {u" "_s, {}, {}, u"\t"_s}, {}, defaultPillars, {1}},
        {"blanks between are dropped", {u" A "_s, {}, u"B"_s, {}}, {5, 1}, {u"A"_s, u"B"_s}, {5, 1}},
    };
    for (const Case &c : cases) {
        CadenceDraft draft = CadenceDraft::fresh(Workspace());
        draft.title = u"  Launch  "_s;
        draft.pillars = c.pillarFields;
        draft.daysOfWeek = c.days;
        draft.automationLevel = u"auto_schedule"_s;
        draft.visualType = u"ai_image"_s;
        // Passing no stored cadence means create: the id stays empty, the cadence starts active
        // and now becomes its creation time.
        const RecurringTemplate saved = toTemplate(draft, u"w-1"_s, std::nullopt, now);
        EXPECT_EQ(saved.contentSource.pillars, c.savedPillars) << c.name;
        EXPECT_EQ(saved.daysOfWeek, c.savedDays) << c.name;
        EXPECT_TRUE(saved.id.isEmpty()) << c.name;
        EXPECT_EQ(saved.title, u"Launch"_s) << c.name;
        EXPECT_TRUE(saved.isActive) << c.name;
        EXPECT_EQ(saved.createdAt, now) << c.name;
        // These three are derived, not copied from fields of the same name: the mode comes from
        // the automation level, the image flag from the visual type and the content type from the
        // format.
        EXPECT_EQ(saved.targetMode, u"auto_schedule"_s) << c.name;
        EXPECT_TRUE(saved.wantsImage) << c.name;
        EXPECT_EQ(saved.contentType, saved.format) << c.name;
        EXPECT_FALSE(saved.pausedUntil.has_value()) << c.name;
    }

    // An edit keeps everything it has no control for.
    const RecurringTemplate stored = storedCadence();
    // The draft holds only what the editor can change. The stored cadence goes in as the third
    // argument of toTemplate to supply the rest, and now must not replace its creation time.
    CadenceDraft draft = CadenceDraft::fromCadence(stored);
    draft.automationLevel = u"auto_publish"_s;
    const RecurringTemplate edited = toTemplate(draft, u"w-1"_s, stored, now);
    EXPECT_EQ(edited.id, stored.id);
    EXPECT_EQ(edited.timezone, u"Europe/Madrid"_s);
    EXPECT_EQ(edited.pausedUntil, stored.pausedUntil);
    EXPECT_EQ(edited.recipeId, stored.recipeId);
    EXPECT_EQ(edited.contentSource.knowledgeBaseFocus, std::optional(u"pricing docs"_s));
    EXPECT_EQ(edited.contentSource.currentPillarIndex, 2);
    EXPECT_EQ(edited.contentSource.currentIdeaIndex, 1);
    EXPECT_FALSE(edited.isActive);
    EXPECT_EQ(edited.createdAt, stored.createdAt);
    EXPECT_EQ(edited.nextRunAt, stored.nextRunAt);
    EXPECT_EQ(edited.lastRunStatus, stored.lastRunStatus);
    // The level auto_publish is saved with the mode auto_draft, so the mode alone can't tell
    // publishing from drafting. Code that needs the difference has to look at the level, as
    // automationBadge does.
    EXPECT_EQ(edited.targetMode, u"auto_draft"_s);
}

// The hour and minute are converted for all cadence types. The weekday is replaced only for weekly
// and fortnightly cadences, because the converted moment can fall on another day. A zone that
// can't be resolved is computed as UTC but stays in the draft as it was.
TEST(CadenceBestTime, ConvertedIntoTheCadenceZoneWeekdayIncluded)
{
    struct Case {
        const char *name;
        QString zone;
        CadenceType type;
        QDateTime suggestion;
        int hour, minute;
        QList<int> days;
    };
    // Thursday 2030-01-10 23:30 UTC is Friday 08:30 in Tokyo and Friday 00:30 in Berlin.
    const QDateTime lateThursday(QDate(2030, 1, 10), QTime(23, 30), QTimeZone::utc());
    const Case cases[] = {
        {"weekly in UTC", u"UTC"_s, CadenceType::weekly, lateThursday, 23, 30, {4}},
        {"weekly in Berlin moves to Friday", u"Europe/Berlin"_s, CadenceType::weekly, lateThursday, 0, 30, {5}},
        {"fortnightly in Tokyo", u"Asia/Tokyo"_s, CadenceType::biweekly, lateThursday, 8, 30, {5}},
        {"daily keeps its days", u"Asia/Tokyo"_s, CadenceType::daily, lateThursday, 8, 30, {1, 3}},
        {"monthly keeps its days", u"UTC"_s, CadenceType::monthly, lateThursday, 23, 30, {1, 3}},
        {"unknown zone counts as UTC", u"Mars/Base"_s, CadenceType::weekly, lateThursday, 23, 30, {4}},
    };
    for (const Case &c : cases) {
        CadenceDraft draft;
        draft.timezone = c.zone;
        draft.cadenceType = c.type;
        // Two days, neither of them Thursday or Friday, so a replaced list such as {5} can't be
        // mistaken for a kept one or for one that was added to.
        draft.daysOfWeek = {1, 3};
        applySuggestedTime(draft, c.suggestion);
        EXPECT_EQ(draft.hour, c.hour) << c.name;
        EXPECT_EQ(draft.minute, c.minute) << c.name;
        EXPECT_EQ(draft.daysOfWeek, c.days) << c.name;
        EXPECT_EQ(draft.timezone, c.zone) << c.name << ": the zone itself never changes";
    }
}

TEST(CadenceLabels, BadgesPillsAndMessages)
{
    struct BadgeCase {
        QString level, mode, text;
    };
    // The order of precedence: auto_publish as level wins over the mode, then auto_schedule in
    // either field gives Auto-Schedule, and what remains is Auto-Draft.
    for (const BadgeCase &c : {BadgeCase{u"auto_publish"_s, u"auto_draft"_s, u"Auto-Publish"_s},
                               BadgeCase{u"auto_schedule"_s, u"auto_draft"_s, u"Auto-Schedule"_s},
                               BadgeCase{u"draft_for_review"_s, u"auto_schedule"_s, u"Auto-Schedule"_s},
                               BadgeCase{u"draft_for_review"_s, u"auto_draft"_s, u"Auto-Draft"_s}}) {
        RecurringTemplate cadence;
        cadence.automationLevel = c.level;
        cadence.targetMode = c.mode;
        EXPECT_EQ(automationBadge(cadence).text, c.text) << c.level.toStdString() << " " << c.mode.toStdString();
    }
    EXPECT_EQ(visualPill(u"none"_s), std::nullopt);
    EXPECT_EQ(visualPill(u"ai_image"_s), std::optional(u"AI Image"_s));
    EXPECT_EQ(visualPill(u"carousel_slides"_s), std::optional(u"Carousel Slides"_s));
    // An unrecognised visual type still gets a pill, Quote Card; none is the value that gives no
    // pill.
    EXPECT_EQ(visualPill(u"anything"_s), std::optional(u"Quote Card"_s));

    EXPECT_EQ(runNowMessage(PostStatus::published), u"🚀 Published to connected channels!"_s);
    EXPECT_EQ(runNowMessage(PostStatus::scheduled), u"📅 Successfully generated & scheduled on Content Calendar!"_s);
    EXPECT_EQ(runNowMessage(PostStatus::draft), u"📝 Successfully generated AI draft in Workspace Drafts!"_s);
    // An empty id and the literal server_generated don't name a post that could be opened.
    EXPECT_FALSE(isRealPostId(u"server_generated"_s));
    EXPECT_FALSE(isRealPostId({}));
    EXPECT_TRUE(isRealPostId(u"p-1"_s));

    EXPECT_EQ(platformColor(u"twitter"_s), QColor(0x40, 0xC4, 0xFF));
    EXPECT_EQ(platformColor(u"LinkedIn"_s), QColor(0x9E, 0x9E, 0x9E)) << "the screen compares ids exactly";
    EXPECT_EQ(editorPlatformIcon(u"LinkedIn"_s), AppIcon::briefcase) << "the editor lower-cases first";
    // Zero has its own wording, while 24 shows the plain form with the number of hours.
    EXPECT_EQ(leadTimeLabel(0), u"0h (At Publish Slot)"_s);
    EXPECT_EQ(leadTimeLabel(24), u"24h Ahead"_s);
    // Hour 16 becomes 4 PM, and the minute 5 is padded to two digits.
    EXPECT_EQ(timeLabel(16, 5), u"4:05 PM"_s);
    EXPECT_EQ(builtInFormats(u"x"_s).first().contentType, u"x_post"_s);
}

TEST(CadenceVacation, RangeAndFirstDay)
{
    // Without a zone this is local time, unlike the UTC moments in the other tests. The vacation
    // picker deals in the user's calendar days, and pauseEndOf answers in local time too.
    const QDateTime now(QDate(2030, 1, 1), QTime(12, 0));
    RecurringTemplate cadence;
    struct Case {
        const char *name;
        std::optional<QDateTime> paused;
        QDate initial;
    };
    // The picker suggests a week ahead, 1 + 7 = 8 January, unless a pause is still running. A
    // pause 20 days ahead suggests its own day, 21 January. One 400 days ahead is cut to the last
    // day allowed, 180 days on, which is 30 June.
    const Case cases[] = {
        {"no pause", std::nullopt, QDate(2030, 1, 8)},
        {"a pause in the past", now.addDays(-2), QDate(2030, 1, 8)},
        {"a pause ahead", now.addDays(20), QDate(2030, 1, 21)},
        {"beyond the range is clamped", now.addDays(400), QDate(2030, 1, 1).addDays(180)},
    };
    for (const Case &c : cases) {
        cadence.pausedUntil = c.paused;
        const VacationPick pick = vacationPick(cadence, now);
        EXPECT_EQ(pick.first, QDate(2030, 1, 1)) << c.name;
        EXPECT_EQ(pick.last, QDate(2030, 1, 1).addDays(180)) << c.name;
        EXPECT_EQ(pick.initial, c.initial) << c.name;
    }
    // The pause ends with the last second of the chosen day, so that day still belongs to the
    // vacation.
    EXPECT_EQ(pauseEndOf(QDate(2030, 6, 30)), QDateTime(QDate(2030, 6, 30), QTime(23, 59, 59), Qt::LocalTime));
}

TEST(CadenceHistoryRead, KeysAsTheSheetReadsThem)
{
    const QDateTime now(QDate(2030, 1, 1), QTime(12, 0), QTimeZone::utc());
    struct Case {
        const char *name;
        QJsonObject run;
        bool success, hasPost;
        QString topic;
        std::optional<QString> error;
    };
    const QJsonObject post{{u"id"_s, u"p-1"_s}, {u"text"_s, u"Hi"_s}};
    // Only the exact word success counts, and a missing status is no success either. A post needs
    // to be an object with an id. An error message is passed on only when the run wasn't a
    // success.
    const Case cases[] = {
        {"success", {{u"status"_s, u"success"_s}, {u"social_posts"_s, post}, {u"topic_used"_s, u"Bread"_s}},
         true, true, u"Bread"_s, std::nullopt},
        {"capitals count as failed", {{u"status"_s, u"SUCCESS"_s}}, false, false, {}, std::nullopt},
        {"failed with its error", {{u"status"_s, u"failed"_s}, {u"error_message"_s, u"No account"_s}}, false, false,
         {}, u"No account"_s},
        {"a success hides an error", {{u"status"_s, u"success"_s}, {u"error_message"_s, u"x"_s}}, true, false, {},
         std::nullopt},
        {"a post without id is none", {{u"social_posts"_s, QJsonObject{{u"text"_s, u"a"_s}}}}, false, false, {},
         std::nullopt},
        {"a post that is no object is none", {{u"social_posts"_s, u"p-1"_s}}, false, false, {}, std::nullopt},
        {"an empty topic is none", {{u"topic_used"_s, u""_s}}, false, false, {}, std::nullopt},
    };
    for (const Case &c : cases) {
        const RunView view = readRun(c.run, now);
        EXPECT_EQ(view.success, c.success) << c.name;
        EXPECT_EQ(view.post.has_value(), c.hasPost) << c.name;
        // QString treats null and empty as equal in a comparison, so this accepts either for a
        // missing topic.
        EXPECT_EQ(view.topic, c.topic) << c.name;
        EXPECT_EQ(view.error, c.error) << c.name;
        EXPECT_EQ(view.time, now) << c.name << ": a missing time is now";
    }

    const RunView timed = readRun({{u"run_at"_s, u"2030-01-05T08:15:00.000Z"_s},
                                   {u"social_posts"_s, QJsonObject{{u"id"_s, u"p-2"_s}, {u"status"_s, u"scheduled"_s},
                                                                   {u"image_url"_s, u"http://img"_s}}}},
                                  now);
    EXPECT_EQ(timed.time, QDateTime(QDate(2030, 1, 5), QTime(8, 15), QTimeZone::utc()));
    // The post's JSON has no platform, workspace or creation time, so these come from the
    // arguments and the run's time. Its scheduled status doesn't produce a scheduled time, which
    // stays unset.
    const SocialPost opened = postOfRun(timed, u"w-1"_s, u"tiktok"_s);
    EXPECT_EQ(opened.id, u"p-2"_s);
    EXPECT_EQ(opened.workspaceId, u"w-1"_s);
    EXPECT_EQ(opened.platform, u"tiktok"_s) << "no platform falls back to the cadence's";
    EXPECT_EQ(opened.status, PostStatus::scheduled);
    EXPECT_EQ(opened.imageUrl, std::optional(u"http://img"_s));
    EXPECT_EQ(opened.createdAt, timed.time);
    EXPECT_FALSE(opened.scheduledAt.has_value());
}
