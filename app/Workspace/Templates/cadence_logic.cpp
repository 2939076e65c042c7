/*
 * Holds the fixed data and the pure rules behind the cadence screens, without building widgets or
 * reading the clock: callers pass the current time in. A CadenceDraft starts from a workspace, a
 * preset or a saved cadence, is changed by the editor, and becomes a RecurringTemplate again
 * through toTemplate. For the history, readRun turns a run's JSON into a RunView, from which
 * postOfRun makes a post to open. The choice tables supply ids that other functions here compare
 * literally, so an id and its comparisons have to change together. The tables are built on first
 * use and stay constant afterwards.
 */
#include "Workspace/Templates/cadence_logic.h"

#include "Models/workspace.h"

#include <QTimeZone>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int vacationDaysAhead = 7;
constexpr int vacationRangeDays = 180;

// Read from a default-constructed config, so the model stays the one place that defines the
// default pillars.
QStringList defaultPillarList() { return ContentSourceConfig().pillars; }

// Leaves the pillars at the config's defaults, which is how the pillar rotation preset gets its
// list without naming it.
ContentSourceConfig source(const QString &mode, QStringList ideas = {})
{
    ContentSourceConfig config;
    config.mode = mode;
    config.ideas = std::move(ideas);
    return config;
}

// The first four arguments share one type, so a swapped pair would compile unnoticed: audience,
// tone, hook, call to action.
CadenceGuardrails rules(const QString &audience, const QString &tone, const QString &hook, const QString &cta,
                        QStringList banned)
{
    CadenceGuardrails guardrails;
    guardrails.targetAudience = audience;
    guardrails.tone = tone;
    guardrails.hookStyle = hook;
    guardrails.ctaRule = cta;
    guardrails.bannedWords = std::move(banned);
    return guardrails;
}

} // namespace

// The entries are filled by position and must follow the field order of RecurringPreset; a field
// added in the middle shifts the values after it. Weekdays count from Monday as 1 to Sunday as 7,
// so {1, 3, 5} at 8, 30 means Monday, Wednesday and Friday at 8:30, and {7} at 16, 0 means Sunday
// at 16:00. The list lives until the program ends, so references to it stay valid.
const QList<RecurringPreset> &RecurringPreset::all()
{
    static const QList<RecurringPreset> presets = {
        {u"founder_personal_brand"_s, u"Founder Personal Brand (3x/Week)"_s, u"linkedin"_s, u"linkedin_post"_s,
         u"High-authority founder thought leadership cycling across 4 proven creator pillars."_s,
         u"thought_leadership"_s, CadenceType::weekly, {1, 3, 5}, 8, 30, u"draft_for_review"_s, u"none"_s,
         u"photorealistic"_s, source(u"pillar_rotation"_s),
         rules(u"Tech founders, executives, and ambitious builders"_s, u"authoritative and punchy"_s,
               u"curiosity_gap"_s, u"ask_question"_s,
               {u"game-changer"_s, u"delve"_s, u"in today's fast-paced world"_s, u"testament"_s}),
         u"👔"_s, u"Rotates 4 weekly creator pillars to build compound personal authority."_s},
        {u"saas_product_growth"_s, u"SaaS Product & Growth Engine"_s, u"linkedin"_s, u"linkedin_carousel"_s,
         u"Drives continuous inbound leads with automated multi-slide carousels and fresh topics."_s,
         u"case_study"_s, CadenceType::weekly, {2, 4}, 11, 0, u"auto_schedule"_s, u"carousel_slides"_s,
         u"minimalist_3d"_s, source(u"autonomous_ideation"_s),
         rules(u"Growth marketers, product managers, and SaaS operators"_s, u"educational and data-driven"_s,
               u"bold_claim"_s, u"direct_to_dm"_s, {u"revolutionary"_s, u"synergy"_s, u"paradigm shift"_s}),
         u"🚀"_s, u"Generates structured 5-slide carousels and schedules them directly onto the calendar."_s},
        {u"newsletter_teaser_thread"_s, u"Weekly Newsletter Growth Loop"_s, u"x"_s, u"twitter_thread"_s,
         u"Pops queued thoughts from your idea bank to create engaging Sunday viral threads."_s, u"tips"_s,
         CadenceType::weekly, {7}, 16, 0, u"draft_for_review"_s, u"none"_s, u"photorealistic"_s,
         source(u"idea_bank"_s,
                {u"The 3 counterintuitive lessons from growing to 10k users without paid ads"_s,
                 u"Why 90% of creators quit within 6 months and the exact retention framework to avoid it"_s,
                 u"5 non-obvious AI workflow automations that save 10 hours every week"_s}),
         rules(u"Digital creators, writers, and solo entrepreneurs"_s, u"casual_punchy"_s, u"surprising_stat"_s,
               u"drop_link_in_comments"_s, {u"hustle"_s, u"guru"_s, u"secret sauce"_s}),
         u"📬"_s, u"Draws directly from your raw idea drops to craft polished Sunday threads."_s},
    };
    return presets;
}

namespace cadence_logic {

// The match is case-sensitive: "linkedin" gets its blue, "LinkedIn" ends at the grey for unknown
// ids. The ids "x" and "twitter" name the same platform.
QColor platformColor(const QString &platform)
{
    if (platform == u"linkedin"_s)
        return QColor(0x44, 0x8A, 0xFF);
    if (platform == u"instagram"_s)
        return QColor(0xFF, 0x40, 0x81);
    if (platform == u"x"_s || platform == u"twitter"_s)
        return QColor(0x40, 0xC4, 0xFF);
    if (platform == u"youtube"_s)
        return QColor(0xFF, 0x52, 0x52);
    if (platform == u"tiktok"_s)
        return QColor(0x64, 0xFF, 0xDA);
    if (platform == u"threads"_s)
        return QColor(0xE0, 0x40, 0xFB);
    if (platform == u"reddit"_s)
        return QColor(0xFF, 0x45, 0x00);
    return QColor(0x9E, 0x9E, 0x9E);
}

// Follows the same exact matching as platformColor, with the globe for unknown ids; a new platform
// needs a branch in both.
AppIcon platformIcon(const QString &platform)
{
    if (platform == u"linkedin"_s)
        return AppIcon::briefcase;
    if (platform == u"instagram"_s)
        return AppIcon::camera;
    if (platform == u"x"_s || platform == u"twitter"_s)
        return AppIcon::hashTag;
    if (platform == u"youtube"_s)
        return AppIcon::playScreen;
    if (platform == u"tiktok"_s)
        return AppIcon::musicNote;
    if (platform == u"threads"_s)
        return AppIcon::link;
    if (platform == u"reddit"_s)
        return AppIcon::forum;
    return AppIcon::globe;
}

// Differs from platformIcon in two ways: "LinkedIn" still finds the briefcase thanks to the
// lower-casing, and "reddit" shows the globe instead of the forum icon.
AppIcon editorPlatformIcon(const QString &platform)
{
    const QString id = platform.toLower();
    return id == u"reddit"_s ? AppIcon::globe : platformIcon(id);
}

// Publishing is tested first, so it wins even if isAutoSchedule also holds for the cadence. A
// level that matches neither test is shown as a draft.
Badge automationBadge(const RecurringTemplate &cadence)
{
    if (cadence.automationLevel == u"auto_publish"_s)
        return {u"Auto-Publish"_s, kViolet};
    if (cadence.isAutoSchedule())
        return {u"Auto-Schedule"_s, QColor()};
    return {u"Auto-Draft"_s, kGreen};
}

// The quote card is the fallback, so an unknown or empty type also gets that pill; "none" is the
// one value without a pill.
std::optional<QString> visualPill(const QString &visualType)
{
    if (visualType == u"none"_s)
        return std::nullopt;
    if (visualType == u"ai_image"_s)
        return u"AI Image"_s;
    if (visualType == u"carousel_slides"_s)
        return u"Carousel Slides"_s;
    return u"Quote Card"_s;
}

// A failed post gets the same message as a draft. The switch has no default, so compilers that
// check enum switches can point out a newly added status.
QString runNowMessage(PostStatus status)
{
    switch (status) {
    case PostStatus::published:
        return u"🚀 Published to connected channels!"_s;
    case PostStatus::scheduled:
        return u"📅 Successfully generated & scheduled on Content Calendar!"_s;
    case PostStatus::draft:
    case PostStatus::failed:
        break;
    }
    return u"📝 Successfully generated AI draft in Workspace Drafts!"_s;
}

// The id "server_generated" is a marker and names no post, so it counts the same as an empty id.
bool isRealPostId(const QString &id)
{
    return !id.isEmpty() && id != u"server_generated"_s;
}

// Offers today up to 180 days ahead and preselects a day in that range. Without a running pause
// that is day 7; a pause ending in 30 days preselects day 30, and one ending in 200 days is cut to
// day 180. Pass the current time as local time, because the first day is its calendar date while
// the pause is converted to local time.
VacationPick vacationPick(const RecurringTemplate &cadence, const QDateTime &now)
{
    const QDate first = now.date();
    const QDate last = first.addDays(vacationRangeDays);
    QDate initial = first.addDays(vacationDaysAhead);
    // The comparison is between moments, whatever zones they are in, and a pause already over is
    // ignored. The local conversion matters for the day: at UTC-5, a pause until 23:59:59 is
    // 04:59:59 UTC on the next day, and its UTC date would preselect one day too late.
    if (cadence.pausedUntil && cadence.pausedUntil->isValid() && *cadence.pausedUntil >= now)
        initial = std::min(cadence.pausedUntil->toLocalTime().date(), last);
    return {first, initial, last};
}

// Taking the last second keeps the chosen day itself inside the pause, and vacationPick turns the
// result back into the same day.
QDateTime pauseEndOf(const QDate &day)
{
    return QDateTime(day, QTime(23, 59, 59), Qt::LocalTime);
}

// The ids must stay those that platformColor and platformIcon compare with, or the platform falls
// back to grey and the globe.
const QList<CadenceChoice> &builtInPlatforms()
{
    static const QList<CadenceChoice> list = {
        {u"linkedin"_s, u"LinkedIn"_s}, {u"x"_s, u"X (Twitter)"_s}, {u"instagram"_s, u"Instagram"_s},
        {u"youtube"_s, u"YouTube"_s},   {u"tiktok"_s, u"TikTok"_s},  {u"threads"_s, u"Threads"_s},
    };
    return list;
}

// The first id is also the default mode of a new CadenceDraft, so renaming it means changing both.
const QList<CadenceChoice> &sourcingModes()
{
    static const QList<CadenceChoice> list = {
        {u"autonomous_ideation"_s, u"Autonomous Ideation"_s},
        {u"pillar_rotation"_s, u"Pillar Rotation"_s},
        {u"idea_bank"_s, u"Idea Bank Queue"_s},
        {u"knowledge_base"_s, u"Brand Docs (RAG)"_s},
    };
    return list;
}

const QList<CadenceChoice> &tones()
{
    static const QList<CadenceChoice> list = {
        {u"authoritative"_s, u"Authoritative & Direct"_s},
        {u"provocative"_s, u"Provocative / Hot Take"_s},
        {u"casual_punchy"_s, u"Casual & Punchy"_s},
        {u"educational"_s, u"Educational Breakdown"_s},
    };
    return list;
}

const QList<CadenceChoice> &hookStyles()
{
    static const QList<CadenceChoice> list = {
        {u"curiosity_gap"_s, u"Curiosity Gap"_s},
        {u"bold_claim"_s, u"Bold Claim"_s},
        {u"surprising_stat"_s, u"Surprising Stat"_s},
        {u"story_opening"_s, u"Story Opening"_s},
    };
    return list;
}

const QList<CadenceChoice> &ctaRules()
{
    static const QList<CadenceChoice> list = {
        {u"ask_question"_s, u"Ask a Question (Comments)"_s},
        {u"direct_to_dm"_s, u"Direct to DM / Keyword"_s},
        {u"drop_link_in_comments"_s, u"Link in First Comment"_s},
        {u"share_with_friend"_s, u"Share / Save Post"_s},
    };
    return list;
}

// Two ids steer other code: "none" makes visualPill return nothing, and "ai_image" makes
// toTemplate set wantsImage.
const QList<CadenceChoice> &visualTypes()
{
    static const QList<CadenceChoice> list = {
        {u"none"_s, u"No Media (Text)"_s},
        {u"ai_image"_s, u"AI Generated Image"_s},
        {u"quote_card"_s, u"Branded Quote Card"_s},
        {u"carousel_slides"_s, u"Carousel Slides"_s},
    };
    return list;
}

const QList<CadenceChoice> &visualStyles()
{
    static const QList<CadenceChoice> list = {
        {u"photorealistic"_s, u"Photorealistic"_s}, {u"minimalist_3d"_s, u"Minimalist 3D"_s},
        {u"flat_graphic"_s, u"Flat Graphic"_s},     {u"dark_theme"_s, u"Dark Modern"_s},
        {u"brand_colors"_s, u"Brand Colors"_s},
    };
    return list;
}

// toTemplate compares with "auto_schedule" and automationBadge with "auto_publish", so these ids
// cannot be renamed here alone.
const QList<CadenceChoice> &automationLevels()
{
    static const QList<CadenceChoice> list = {
        {u"draft_for_review"_s, u"Level 1: Draft for Review (Default & Safest)"_s},
        {u"auto_schedule"_s, u"Level 2: Auto-Schedule to Content Calendar"_s},
        {u"auto_publish"_s, u"Level 3: Hands-Free Auto-Publish"_s},
    };
    return list;
}

// The names are IANA zone ids as QTimeZone expects them. A misspelled entry would raise no error:
// zoneNamed would quietly treat it as UTC.
const QStringList &timeZones()
{
    static const QStringList list = {
        u"UTC"_s,           u"America/New_York"_s, u"America/Chicago"_s, u"America/Denver"_s,
        u"America/Los_Angeles"_s, u"Europe/London"_s, u"Europe/Paris"_s, u"Europe/Berlin"_s,
        u"Asia/Dubai"_s,    u"Asia/Kolkata"_s,     u"Asia/Singapore"_s,  u"Asia/Tokyo"_s,
        u"Australia/Sydney"_s,
    };
    return list;
}

// Counted in hours before the publish slot; leadTimeLabel writes the text for each.
const QList<int> &leadTimes()
{
    static const QList<int> list = {0, 6, 12, 24};
    return list;
}

// Zero gets its own wording because nothing is ahead of the slot; 6 gives "6h Ahead".
QString leadTimeLabel(int hours)
{
    return hours == 0 ? u"0h (At Publish Slot)"_s : u"%1h Ahead"_s.arg(hours);
}

// The final return is reached just for a value outside the enumerators, and gives an empty label.
QString frequencyLabel(CadenceType type)
{
    switch (type) {
    case CadenceType::weekly:
        return u"Custom Weekly"_s;
    case CadenceType::daily:
        return u"Daily (Weekdays)"_s;
    case CadenceType::biweekly:
        return u"Bi-Weekly"_s;
    case CadenceType::monthly:
        return u"Monthly"_s;
    }
    return {};
}

// Ordered by week like the fields of pillarFields, so a hint belongs to the field at the same
// index.
const QStringList &pillarHints()
{
    static const QStringList list = {u"Week 1 (Tactical / Framework)"_s, u"Week 2 (Case Study / Teardown)"_s,
                                     u"Week 3 (Contrarian / Hot Take)"_s, u"Week 4 (Curated / Tool Stack)"_s};
    return list;
}

// The content types are built from the platform id: "linkedin" gives "linkedin_post",
// "linkedin_carousel" and "linkedin_thread". The id is used as it comes, without a check or a
// change of case.
QList<FormatEntry> builtInFormats(const QString &platform)
{
    return {{platform + u"_post"_s, u"Standard Post"_s, u"text"_s},
            {platform + u"_carousel"_s, u"Document / PDF Carousel"_s, u"carousel"_s},
            {platform + u"_thread"_s, u"Multi-part Thread / Deep Dive"_s, u"text"_s}};
}

// What is not set here keeps the member defaults of CadenceDraft. A workspace without a target
// audience leaves that field empty.
CadenceDraft CadenceDraft::fresh(const Workspace &workspace)
{
    CadenceDraft draft;
    draft.pillars = defaultPillarList();
    draft.bannedWords = CadenceGuardrails().bannedWords;
    draft.targetAudience = workspace.targetAudience.value_or(QString());
    return draft;
}

// The weekly type, day of month, UTC zone, zero lead time and disabled optimal timing are not
// taken from the preset; they stay at the draft's own defaults.
CadenceDraft CadenceDraft::fromPreset(const RecurringPreset &preset)
{
    CadenceDraft draft;
    draft.title = preset.title;
    draft.topicPrompt = preset.topicPrompt;
    draft.platform = preset.platform;
    draft.format = preset.format;
    draft.daysOfWeek = preset.daysOfWeek;
    draft.hour = preset.hour;
    draft.minute = preset.minute;
    draft.sourcingMode = preset.contentSource.mode;
    draft.ideaBank = preset.contentSource.ideas;
    // Brought to the full number of fields, as the editor expects one per week.
    draft.pillars = pillarFields(preset.contentSource.pillars);
    draft.targetAudience = preset.guardrails.targetAudience;
    draft.tone = preset.guardrails.tone;
    draft.hookStyle = preset.guardrails.hookStyle;
    draft.ctaRule = preset.guardrails.ctaRule;
    draft.bannedWords = preset.guardrails.bannedWords;
    draft.visualType = preset.visualType;
    draft.visualStyle = preset.visualStyle;
    draft.automationLevel = preset.automationLevel;
    return draft;
}

// Run state, pause, recipe id and rotation positions have no place in the draft. To keep them, the
// same cadence must be passed to toTemplate as the edited one.
CadenceDraft CadenceDraft::fromCadence(const RecurringTemplate &cadence)
{
    CadenceDraft draft;
    draft.title = cadence.title;
    draft.topicPrompt = cadence.topicPrompt;
    draft.platform = cadence.platform;
    draft.format = cadence.format;
    draft.cadenceType = cadence.cadenceType;
    draft.daysOfWeek = cadence.daysOfWeek;
    draft.dayOfMonth = cadence.dayOfMonth;
    draft.hour = cadence.hour;
    draft.minute = cadence.minute;
    // A cadence saved without a zone gets the name "UTC", the zone zoneNamed would use for it
    // anyway. An unknown name is kept as it is.
    draft.timezone = cadence.timezone.isEmpty() ? u"UTC"_s : cadence.timezone;
    draft.leadTimeHours = cadence.leadTimeHours;
    draft.useOptimalTiming = cadence.useOptimalTiming;
    draft.sourcingMode = cadence.contentSource.mode;
    draft.ideaBank = cadence.contentSource.ideas;
    draft.pillars = pillarFields(cadence.contentSource.pillars);
    draft.targetAudience = cadence.guardrails.targetAudience;
    draft.tone = cadence.guardrails.tone;
    draft.hookStyle = cadence.guardrails.hookStyle;
    draft.ctaRule = cadence.guardrails.ctaRule;
    draft.bannedWords = cadence.guardrails.bannedWords;
    draft.visualType = cadence.visualType;
    draft.visualStyle = cadence.visualStyle;
    draft.automationLevel = cadence.automationLevel;
    return draft;
}

// The result has as many entries as the default list, whatever comes in. Two saved pillars fill
// weeks 1 and 2 and the later weeks get their defaults; entries past the last week are dropped. An
// entry that is present but empty stays empty, since the test is on the position and not the text.
QStringList pillarFields(const QStringList &pillars)
{
    const QStringList defaults = defaultPillarList();
    QStringList fields;
    for (int week = 0; week < defaults.size(); ++week)
        fields.append(week < pillars.size() ? pillars.at(week) : defaults.at(week));
    return fields;
}

// Blank fields are removed and the rest close up: " A ", "", "B", "" saves as "A", "B", so "B"
// moves from the third place to the second. Saving never yields an empty list unless the defaults
// are empty.
QStringList savedPillars(const QStringList &fields)
{
    QStringList pillars;
    for (const QString &field : fields)
        if (!field.trimmed().isEmpty())
            pillars.append(field.trimmed());
    return pillars.isEmpty() ? defaultPillarList() : pillars;
}

// Fills the whole cadence from the draft first, with start values for what the draft lacks, then
// overwrites those start values from the edited cadence. A new cadence gets an empty id, is active
// and was created at the passed time; an edited one keeps its id, active flag and creation time. A
// field added to RecurringTemplate without an editor control also belongs in the edit block below,
// or each edit resets it.
RecurringTemplate toTemplate(const CadenceDraft &draft, const QString &workspaceId,
                             const std::optional<RecurringTemplate> &edited, const QDateTime &now)
{
    RecurringTemplate cadence;
    cadence.id = edited ? edited->id : QString();
    cadence.workspaceId = workspaceId;
    cadence.title = draft.title.trimmed();
    cadence.platform = draft.platform;
    cadence.topicPrompt = draft.topicPrompt.trimmed();
    // The draft holds a single format id, which feeds both fields so they cannot disagree.
    cadence.contentType = draft.format;
    cadence.format = draft.format;
    cadence.cadenceType = draft.cadenceType;
    // With no weekday chosen the cadence falls back to Monday, so the saved list is never empty.
    cadence.daysOfWeek = draft.daysOfWeek.isEmpty() ? QList<int>{1} : draft.daysOfWeek;
    cadence.dayOfMonth = draft.dayOfMonth;
    cadence.hour = draft.hour;
    cadence.minute = draft.minute;
    cadence.timezone = draft.timezone;
    cadence.leadTimeHours = draft.leadTimeHours;
    cadence.useOptimalTiming = draft.useOptimalTiming;
    // This field gets one of two values, so the exact level, "auto_publish" included, is carried
    // by automationLevel.
    cadence.targetMode = draft.automationLevel == u"auto_schedule"_s ? u"auto_schedule"_s : u"auto_draft"_s;
    cadence.automationLevel = draft.automationLevel;
    // Holds for generated images alone; quote cards and carousels are told apart by visualType.
    cadence.wantsImage = draft.visualType == u"ai_image"_s;
    cadence.visualType = draft.visualType;
    cadence.visualStyle = draft.visualStyle;
    cadence.contentSource.mode = draft.sourcingMode;
    cadence.contentSource.pillars = savedPillars(draft.pillars);
    cadence.contentSource.ideas = draft.ideaBank;
    // A new cadence starts its rotations at the first pillar and the first idea; an edit puts the
    // stored positions back below.
    cadence.contentSource.currentPillarIndex = 0;
    cadence.contentSource.currentIdeaIndex = 0;
    cadence.contentSource.knowledgeBaseFocus.reset();
    cadence.guardrails.targetAudience = draft.targetAudience.trimmed();
    cadence.guardrails.tone = draft.tone;
    cadence.guardrails.hookStyle = draft.hookStyle;
    cadence.guardrails.ctaRule = draft.ctaRule;
    cadence.guardrails.bannedWords = draft.bannedWords;
    cadence.isActive = edited ? edited->isActive : true;
    cadence.createdAt = edited ? edited->createdAt : now;
    // Without this block, saving a change in the editor would wipe the run history fields, lift a
    // pause and restart the rotations.
    if (edited) {
        cadence.lastRunAt = edited->lastRunAt;
        cadence.nextRunAt = edited->nextRunAt;
        cadence.lastRunStatus = edited->lastRunStatus;
        cadence.lastRunError = edited->lastRunError;
        cadence.pausedUntil = edited->pausedUntil;
        cadence.recipeId = edited->recipeId;
        cadence.contentSource.knowledgeBaseFocus = edited->contentSource.knowledgeBaseFocus;
        cadence.contentSource.currentPillarIndex = edited->contentSource.currentPillarIndex;
        cadence.contentSource.currentIdeaIndex = edited->contentSource.currentIdeaIndex;
    }
    return cadence;
}

// Spaces around the name are dropped before the lookup. Callers can convert with the result
// directly, since an invalid zone is replaced by UTC.
QTimeZone zoneNamed(const QString &name)
{
    const QTimeZone zone(name.trimmed().toUtf8());
    return zone.isValid() ? zone : QTimeZone::utc();
}

// Hour, minute and weekday are all read after the conversion, because the day can change with the
// zone. For Asia/Tokyo, Tuesday 16:00 UTC becomes Wednesday 01:00, so the draft gets hour 1,
// minute 0 and weekday 3. The suggestion must be a valid time.
void applySuggestedTime(CadenceDraft &draft, const QDateTime &suggestion)
{
    const QDateTime there = suggestion.toTimeZone(zoneNamed(draft.timezone));
    draft.hour = there.time().hour();
    draft.minute = there.time().minute();
    // The suggested weekday replaces the whole selection. Daily and monthly cadences keep their
    // days and take over the time alone.
    if (draft.cadenceType == CadenceType::weekly || draft.cadenceType == CadenceType::biweekly)
        draft.daysOfWeek = {there.date().dayOfWeek()};
}

// Borrows a throwaway template for its formatting, so the editor shows a time exactly as a saved
// cadence does.
QString timeLabel(int hour, int minute)
{
    RecurringTemplate at;
    at.hour = hour;
    at.minute = minute;
    return at.timeLabel();
}

// Tolerates missing or oddly typed fields: each has a fallback, so a damaged entry still gives a
// card. Success needs the exact text "success"; a missing or different status counts as failed.
RunView readRun(const QJsonObject &run, const QDateTime &now)
{
    RunView view;
    view.success = run.value(u"status"_s).toString() == u"success"_s;
    const QString at = run.value(u"run_at"_s).toVariant().toString();
    // Tries the form with milliseconds first, then the plain ISO form. If both fail, as with a
    // missing value that arrives here as an empty string, the passed time is used so the card has
    // a date to show.
    view.time = QDateTime::fromString(at, Qt::ISODateWithMs);
    if (!view.time.isValid())
        view.time = QDateTime::fromString(at, Qt::ISODate);
    if (!view.time.isValid())
        view.time = now;
    // A null, a list or an object whose id is not a string leaves the post unset, and the history
    // card then has no open button.
    const QJsonValue post = run.value(u"social_posts"_s);
    if (post.isObject() && post.toObject().value(u"id"_s).isString())
        view.post = post.toObject();
    // Going through a variant also turns a number into text, 42 into "42", where a direct toString
    // would give an empty string.
    view.topic = run.value(u"topic_used"_s).toVariant().toString();
    view.text = run.value(u"generated_text"_s).toVariant().toString();
    const QJsonValue error = run.value(u"error_message"_s);
    // A message on a successful run is ignored. An absent or null message leaves the error unset,
    // so no error line is drawn.
    if (!view.success && !error.isUndefined() && !error.isNull())
        view.error = error.toVariant().toString();
    return view;
}

// Combines the run's JSON with what the caller knows, as the post object is not expected to carry
// its workspace. A run without a post gives an empty id and a draft, so callers should check
// run.post first.
SocialPost postOfRun(const RunView &run, const QString &workspaceId, const QString &cadencePlatform)
{
    const QJsonObject json = run.post.value_or(QJsonObject());
    SocialPost post;
    post.id = json.value(u"id"_s).toString();
    post.workspaceId = workspaceId;
    // Falls back to the cadence's platform when the post names none as text.
    post.platform = json.value(u"platform"_s).isString() ? json.value(u"platform"_s).toString() : cadencePlatform;
    post.text = json.value(u"text"_s).toString();
    // Left at its default for a null or missing value, so having no image stays distinct from an
    // empty address.
    if (json.value(u"image_url"_s).isString())
        post.imageUrl = json.value(u"image_url"_s).toString();
    const QString status = json.value(u"status"_s).toString();
    // A status other than these two, "failed" included, opens as a draft.
    post.status = status == u"scheduled"_s ? PostStatus::scheduled
                  : status == u"published"_s ? PostStatus::published
                                             : PostStatus::draft;
    // The creation time comes from the run and not from the post's JSON, so it matches the time on
    // the card.
    post.createdAt = run.time;
    return post;
}

} // namespace cadence_logic
