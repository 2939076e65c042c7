/*
 * Carries a recurring cadence between its JSON form and a plain value, and words it for display.
 * Reading goes through json_read::Reader, and the nested content source and guardrails have their
 * own fromJson. Most fallbacks are the struct's initial values, so an absent key leaves the
 * default standing. The labels combine timeLabel with the day helpers according to the cadence
 * type. Run times are only carried here, not calculated; new ones arrive through copyWith.
 */
#include "Models/recurring_template.h"

#include "Utils/iso_time.h"
#include "Utils/json_read.h"

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

QString weekdayShort(int day)
{
    // Days count from 1, hence day - 1 below. A number outside 1 to 7 is shown as itself instead
    // of indexing past the array.
    static const char *const names[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    if (day >= 1 && day <= 7)
        return QString::fromLatin1(names[day - 1]);
    return QString::number(day);
}

QString weekdayName(int day)
{
    static const char *const names[] = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                        "Friday", "Saturday", "Sunday"};
    if (day >= 1 && day <= 7)
        return QString::fromLatin1(names[day - 1]);
    return u"Day "_s + QString::number(day);
}

// The function pointer selects short or long names. Days keep their stored order and any repeats:
// {3, 1} with weekdayShort gives "Wed, Mon".
QString joinedDays(const QList<int> &days, QString (*name)(int))
{
    QStringList names;
    names.reserve(days.size());
    for (int day : days)
        names.append(name(day));
    return names.join(u", "_s);
}

QString ordinalSuffix(int number)
{
    // 11, 12 and 13 take "th" in spite of their last digit, and testing the last two digits covers
    // 112 as well, while 21 and 22 fall through to "st" and "nd". abs is needed because the
    // remainder of a negative number is negative and would match none of the cases.
    const int lastTwo = std::abs(number) % 100;
    if (lastTwo >= 11 && lastTwo <= 13)
        return u"th"_s;
    switch (lastTwo % 10) {
    case 1:
        return u"st"_s;
    case 2:
        return u"nd"_s;
    case 3:
        return u"rd"_s;
    default:
        return u"th"_s;
    }
}

// The run times are taken from whatever value the backend put there; nothing here fails.
std::optional<QDateTime> lenientTime(const QJsonValue &value)
{
    // Absence is settled first, so that a missing value is not turned into text and handed to the
    // parser.
    if (json_read::isAbsent(value))
        return std::nullopt;
    return iso_time::parse(json_read::textForm(value));
}

} // namespace

QString cadenceTypeName(CadenceType type)
{
    // With no default label, compilers that warn about switches can point out an enumerator that
    // is not handled. The final return matches the fallback of cadenceTypeFromName, and all four
    // names convert back to their own type.
    switch (type) {
    case CadenceType::biweekly:
        return u"biweekly"_s;
    case CadenceType::daily:
        return u"daily"_s;
    case CadenceType::monthly:
        return u"monthly"_s;
    case CadenceType::weekly:
        break;
    }
    return u"weekly"_s;
}

CadenceType cadenceTypeFromName(const QString &name)
{
    if (name == u"daily")
        return CadenceType::daily;
    if (name == u"biweekly")
        return CadenceType::biweekly;
    if (name == u"monthly")
        return CadenceType::monthly;
    return CadenceType::weekly;
}

// ---- ContentSourceConfig

ContentSourceConfig ContentSourceConfig::fromJson(const QJsonObject &json)
{
    const json_read::Reader r(json, "ContentSourceConfig");
    ContentSourceConfig c;
    c.mode = r.text("mode"_L1, c.mode);
    // Absent pillars keep the four built-in ones; ideas have no built-in list to fall back on.
    c.pillars = r.textList("pillars"_L1, c.pillars);
    c.currentPillarIndex = r.integer("current_pillar_index"_L1);
    c.ideas = r.textList("ideas"_L1);
    c.currentIdeaIndex = r.integer("current_idea_index"_L1);
    c.knowledgeBaseFocus = r.optionalText("knowledge_base_focus"_L1);
    return c;
}

QJsonObject ContentSourceConfig::toJson() const
{
    QJsonObject json{
        {u"mode"_s, mode},
        {u"pillars"_s, json_read::toJsonArray(pillars)},
        {u"current_pillar_index"_s, currentPillarIndex},
        {u"ideas"_s, json_read::toJsonArray(ideas)},
        {u"current_idea_index"_s, currentIdeaIndex},
    };
    // The key is left out when no focus is set, unlike the optional fields of RecurringTemplate,
    // which are written as null.
    if (knowledgeBaseFocus)
        json.insert(u"knowledge_base_focus"_s, *knowledgeBaseFocus);
    return json;
}

QString ContentSourceConfig::displayLabel() const
{
    // A mode not named here gets the autonomous label. The queue count is the length of the whole
    // idea list, whatever currentIdeaIndex holds.
    if (mode == u"pillar_rotation")
        return u"Content Pillar Rotation"_s;
    if (mode == u"idea_bank")
        return u"Idea Bank Backlog Queue ("_s + QString::number(ideas.size()) + u" queued)"_s;
    if (mode == u"knowledge_base")
        return u"Brand Knowledge Base (RAG)"_s;
    return u"Autonomous Ideation (Zero Repetition)"_s;
}

// ---- CadenceGuardrails

CadenceGuardrails CadenceGuardrails::fromJson(const QJsonObject &json)
{
    const json_read::Reader r(json, "CadenceGuardrails");
    CadenceGuardrails g;
    // The audience is the one guardrail without a built-in value; the others fall back to those in
    // the struct.
    g.targetAudience = r.text("target_audience"_L1);
    g.tone = r.text("tone"_L1, g.tone);
    g.hookStyle = r.text("hook_style"_L1, g.hookStyle);
    g.ctaRule = r.text("cta_rule"_L1, g.ctaRule);
    g.bannedWords = r.textList("banned_words"_L1, g.bannedWords);
    return g;
}

QJsonObject CadenceGuardrails::toJson() const
{
    return QJsonObject{
        {u"target_audience"_s, targetAudience},
        {u"tone"_s, tone},
        {u"hook_style"_s, hookStyle},
        {u"cta_rule"_s, ctaRule},
        {u"banned_words"_s, json_read::toJsonArray(bannedWords)},
    };
}

// ---- RecurringTemplate

RecurringTemplate RecurringTemplate::fromJson(const QJsonObject &json)
{
    const json_read::Reader r(json, "RecurringTemplate");
    RecurringTemplate t;
    t.id = r.text("id"_L1);
    t.workspaceId = r.text("workspace_id"_L1);
    t.title = r.text("title"_L1, t.title);
    t.platform = r.text("platform"_L1, t.platform);
    t.topicPrompt = r.text("topic_prompt"_L1);
    t.contentType = r.text("content_type"_L1, t.contentType);
    t.format = r.text("format"_L1, t.format);
    // A missing key leaves the cadence weekly, and so does a name that cadenceTypeFromName does
    // not know, so an unfamiliar cadence does not make the template unreadable.
    if (const auto type = r.optionalText("cadence_type"_L1))
        t.cadenceType = cadenceTypeFromName(*type);
    t.daysOfWeek = r.integerList("days_of_week"_L1, t.daysOfWeek);
    t.dayOfMonth = r.integer("day_of_month"_L1, t.dayOfMonth);
    t.hour = r.integer("hour"_L1, t.hour);
    t.minute = r.integer("minute"_L1, t.minute);
    t.targetMode = r.text("target_mode"_L1, t.targetMode);
    // Without a level of its own the cadence follows its target mode as the backend sent it.
    t.automationLevel = r.text("automation_level"_L1,
                               json.value("target_mode"_L1).toString() == u"auto_schedule"
                                   ? u"auto_schedule"_s
                                   : u"draft_for_review"_s);
    t.wantsImage = r.flag("wants_image"_L1, false);
    // Without a visual type the image flag decides: true gives "ai_image", false or absent gives
    // "none".
    t.visualType = r.text("visual_type"_L1,
                          json.value("wants_image"_L1).toBool(false) ? u"ai_image"_s : u"none"_s);
    t.visualStyle = r.text("visual_style"_L1, t.visualStyle);
    t.isActive = r.flag("is_active"_L1, true);
    t.timezone = r.text("timezone"_L1, t.timezone);
    t.leadTimeHours = r.integer("lead_time_hours"_L1);
    t.useOptimalTiming = r.flag("use_optimal_timing"_L1, false);
    // An absent object leaves the default-built source in place, built-in pillars included; the
    // guardrails below work the same way.
    if (const auto source = r.optionalObject("content_source"_L1))
        t.contentSource = ContentSourceConfig::fromJson(*source);
    if (const auto rules = r.optionalObject("guardrails"_L1))
        t.guardrails = CadenceGuardrails::fromJson(*rules);
    // The raw value is taken here, not optionalTime, so an odd pause or run time does not cost the
    // whole template.
    t.pausedUntil = lenientTime(r.value("paused_until"_L1));
    t.recipeId = r.optionalText("recipe_id"_L1);
    t.lastRunStatus = r.optionalText("last_run_status"_L1);
    t.lastRunError = r.optionalText("last_run_error"_L1);
    // createdAt is not optional, so a missing time becomes the moment of reading, and two reads of
    // the same JSON can then differ in it.
    t.createdAt = r.optionalTime("created_at"_L1).value_or(QDateTime::currentDateTime());
    t.lastRunAt = lenientTime(r.value("last_run_at"_L1));
    t.nextRunAt = lenientTime(r.value("next_run_at"_L1));
    return t;
}

QJsonObject RecurringTemplate::toJson() const
{
    using json_read::textOrNull;
    using json_read::timeOrNull;
    // wants_image is derived: a template with wantsImage false but the visual type "ai_image" is
    // written as true, so the flag does not contradict the type.
    return QJsonObject{
        {u"id"_s, id},
        {u"workspace_id"_s, workspaceId},
        {u"title"_s, title},
        {u"platform"_s, platform},
        {u"topic_prompt"_s, topicPrompt},
        {u"content_type"_s, contentType},
        {u"format"_s, format},
        {u"cadence_type"_s, cadenceTypeName(cadenceType)},
        {u"days_of_week"_s, json_read::toJsonArray(daysOfWeek)},
        {u"day_of_month"_s, dayOfMonth},
        {u"hour"_s, hour},
        {u"minute"_s, minute},
        {u"timezone"_s, timezone},
        {u"lead_time_hours"_s, leadTimeHours},
        {u"use_optimal_timing"_s, useOptimalTiming},
        {u"target_mode"_s, targetMode},
        {u"automation_level"_s, automationLevel},
        {u"wants_image"_s, wantsImage || visualType == u"ai_image"},
        {u"visual_type"_s, visualType},
        {u"visual_style"_s, visualStyle},
        {u"content_source"_s, contentSource.toJson()},
        {u"guardrails"_s, guardrails.toJson()},
        {u"paused_until"_s, timeOrNull(pausedUntil)},
        {u"recipe_id"_s, textOrNull(recipeId)},
        {u"is_active"_s, isActive},
        {u"last_run_status"_s, textOrNull(lastRunStatus)},
        {u"last_run_error"_s, textOrNull(lastRunError)},
        {u"created_at"_s, timeOrNull(createdAt)},
        {u"last_run_at"_s, timeOrNull(lastRunAt)},
        {u"next_run_at"_s, timeOrNull(nextRunAt)},
    };
}

QString RecurringTemplate::timeLabel() const
{
    // Out-of-range values roll over the way a clock does (25:00 is 1:00 AM).
    int minutes = (hour * 60 + minute) % (24 * 60);
    // The remainder keeps the sign of the dividend, so a negative time needs one more day: hour -1
    // gives -60, then 1380, which is 11:00 PM.
    if (minutes < 0)
        minutes += 24 * 60;
    const int h24 = minutes / 60;
    // Midnight and noon both leave 0 and have to show as 12: 0:05 is "12:05 AM" and 12:05 is
    // "12:05 PM".
    const int h12 = h24 % 12 == 0 ? 12 : h24 % 12;
    // The minute is zero-padded to two digits, so hour 9 and minute 5 read "9:05 AM".
    return u"%1:%2 %3"_s.arg(QString::number(h12),
                             u"%1"_s.arg(minutes % 60, 2, 10, QLatin1Char('0')),
                             h24 < 12 ? u"AM"_s : u"PM"_s);
}

QString RecurringTemplate::cadenceDisplayLabel() const
{
    const QString time = timeLabel();
    switch (cadenceType) {
    case CadenceType::biweekly:
        if (daysOfWeek.isEmpty())
            return u"Every 2 Weeks at "_s + time;
        return u"Every 2 Weeks on "_s + joinedDays(daysOfWeek, weekdayName) + u" at "_s + time;
    case CadenceType::daily:
        // Five entries without 6 or 7 are taken as Monday to Friday, and seven entries as the
        // whole week. Both tests count entries, so they rely on the days being distinct and within
        // 1 to 7. Any other choice is spelled out: {1, 3} gives "Daily (Mon, Wed) at 9:00 AM".
        if (daysOfWeek.size() == 5 && !daysOfWeek.contains(6) && !daysOfWeek.contains(7))
            return u"Every Weekday at "_s + time;
        if (daysOfWeek.size() == 7)
            return u"Every Day at "_s + time;
        return u"Daily ("_s + joinedDays(daysOfWeek, weekdayShort) + u") at "_s + time;
    case CadenceType::monthly:
        // Day 22 at nine gives "Every 22nd of the month at 9:00 AM"; daysOfWeek plays no part in a
        // monthly cadence.
        return u"Every "_s + QString::number(dayOfMonth) + ordinalSuffix(dayOfMonth)
            + u" of the month at "_s + time;
    case CadenceType::weekly:
        break;
    }
    // Weekly cadences leave the switch and end here: {1, 4} gives "Every Monday, Thursday at 9:00
    // AM".
    if (daysOfWeek.isEmpty())
        return u"Weekly at "_s + time;
    return u"Every "_s + joinedDays(daysOfWeek, weekdayName) + u" at "_s + time;
}

bool RecurringTemplate::isAutoPublish() const
{
    return automationLevel == u"auto_publish";
}

bool RecurringTemplate::isAutoSchedule() const
{
    // Either field is enough. The answer does not exclude isAutoPublish: with targetMode
    // "auto_schedule" and automationLevel "auto_publish" both are true.
    return automationLevel == u"auto_schedule" || targetMode == u"auto_schedule";
}

bool RecurringTemplate::isVacationPaused(const QDateTime &now) const
{
    // The comparison is strict, so the pause is over at the very instant it names. An optional
    // that holds an invalid time counts as no pause. QDateTime compares instants, so the two times
    // may be in different zones.
    return pausedUntil && pausedUntil->isValid() && *pausedUntil > now;
}

RecurringTemplate RecurringTemplate::copyWith(const Changes &changes) const
{
    RecurringTemplate copy = *this;
    if (changes.isActive)
        copy.isActive = *changes.isActive;
    if (changes.lastRunAt)
        copy.lastRunAt = changes.lastRunAt;
    if (changes.lastRunStatus)
        copy.lastRunStatus = changes.lastRunStatus;
    // One dereference removes the outer optional and keeps the inner one, which may be empty and
    // then clears the time. lastRunAt and lastRunStatus have a single optional, so they can be
    // replaced but not cleared.
    if (changes.nextRunAt)
        copy.nextRunAt = *changes.nextRunAt;
    if (changes.pausedUntil)
        copy.pausedUntil = *changes.pausedUntil;
    return copy;
}
