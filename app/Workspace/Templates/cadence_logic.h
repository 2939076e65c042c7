#pragma once

#include "Models/recurring_template.h"
#include "Models/social_post.h"
#include "UI/icons.h"

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QTimeZone;
struct Workspace;

// A ready-made cadence recipe of the cadences screen; it opens the editor pre-filled.
struct RecurringPreset {
    QString id;
    QString title;
    QString platform;
    QString format;
    QString topicPrompt;
    QString contentCategory;
    CadenceType cadenceType = CadenceType::weekly;
    QList<int> daysOfWeek;
    int hour = 9;
    int minute = 0;
    QString automationLevel;
    QString visualType;
    QString visualStyle;
    ContentSourceConfig contentSource;
    CadenceGuardrails guardrails;
    QString emoji;
    QString tagline;

    // The three recipes, in the order the screen offers them.
    static const QList<RecurringPreset> &all();
};

// One choice of a single-choice group: the stored id and the label shown.
struct CadenceChoice {
    QString id;
    QString label;
};

namespace cadence_logic {

// The accents the cadences screen and its sheets share.
inline constexpr QColor kIndigo(0x63, 0x66, 0xF1);
inline constexpr QColor kGreen(0x10, 0xB9, 0x81);
inline constexpr QColor kViolet(0x8B, 0x5C, 0xF6);
inline constexpr QColor kRedAccent(0xFF, 0x52, 0x52);

// The look of a platform on the cadences screen, by exact id.
QColor platformColor(const QString &platform);
AppIcon platformIcon(const QString &platform);
// The editor's icon: the id lower-cased first.
AppIcon editorPlatformIcon(const QString &platform);

struct Badge {
    QString text;
    QColor color;   // invalid: the theme's primary colour
};
Badge automationBadge(const RecurringTemplate &cadence);
// The media pill, none for "none".
std::optional<QString> visualPill(const QString &visualType);
// The run-now message by the status of the post the backend wrote.
QString runNowMessage(PostStatus status);
// A post the user can open: the backend named it.
bool isRealPostId(const QString &id);

// The vacation picker's range and first day.
struct VacationPick {
    QDate first;
    QDate initial;
    QDate last;
};
VacationPick vacationPick(const RecurringTemplate &cadence, const QDateTime &now);
// The pause date for a chosen day: its end, 23:59:59 local time.
QDateTime pauseEndOf(const QDate &day);

// The choice groups of the editor, in order.
const QList<CadenceChoice> &builtInPlatforms();
const QList<CadenceChoice> &sourcingModes();
const QList<CadenceChoice> &tones();
const QList<CadenceChoice> &hookStyles();
const QList<CadenceChoice> &ctaRules();
const QList<CadenceChoice> &visualTypes();
const QList<CadenceChoice> &visualStyles();
const QList<CadenceChoice> &automationLevels();
const QStringList &timeZones();
const QList<int> &leadTimes();
QString leadTimeLabel(int hours);
QString frequencyLabel(CadenceType type);
const QStringList &pillarHints();
// The built-in formats of a platform: content type, label and kind.
struct FormatEntry {
    QString contentType;
    QString label;
    QString kind;
};
QList<FormatEntry> builtInFormats(const QString &platform);

// Everything the editor edits, filled from nothing, a recipe or a cadence.
struct CadenceDraft {
    QString title = QStringLiteral("Weekly Growth Cadence");
    QString topicPrompt;
    QString platform = QStringLiteral("linkedin");
    QString format = QStringLiteral("linkedin_post");
    CadenceType cadenceType = CadenceType::weekly;
    QList<int> daysOfWeek = {1};
    int dayOfMonth = 1;
    int hour = 9;
    int minute = 0;
    QString timezone = QStringLiteral("UTC");
    int leadTimeHours = 0;
    bool useOptimalTiming = false;
    QString sourcingMode = QStringLiteral("autonomous_ideation");
    QStringList ideaBank;
    QStringList pillars;   // the four fields, week 1 to week 4
    QString targetAudience;
    QString tone = QStringLiteral("authoritative");
    QString hookStyle = QStringLiteral("curiosity_gap");
    QString ctaRule = QStringLiteral("ask_question");
    QStringList bannedWords;
    QString visualType = QStringLiteral("none");
    QString visualStyle = QStringLiteral("photorealistic");
    QString automationLevel = QStringLiteral("draft_for_review");

    static CadenceDraft fresh(const Workspace &workspace);
    static CadenceDraft fromPreset(const RecurringPreset &preset);
    static CadenceDraft fromCadence(const RecurringTemplate &cadence);
};

// The four pillar fields from a pillar list: the n-th entry, else the default of week n.
QStringList pillarFields(const QStringList &pillars);
// The pillars to save: the filled fields trimmed, in order; all blank gives the defaults.
QStringList savedPillars(const QStringList &fields);

// The cadence to save. An edit keeps what the editor has no control for: the run state, the
// pause, the recipe id, the knowledge-base focus and the rotation positions.
RecurringTemplate toTemplate(const CadenceDraft &draft, const QString &workspaceId,
                             const std::optional<RecurringTemplate> &edited, const QDateTime &now);

// "Best Time": the suggestion's moment in the cadence's zone sets the hour and minute, and
// for weekly and fortnightly cadences the weekday.
void applySuggestedTime(CadenceDraft &draft, const QDateTime &suggestion);
// The zone a cadence's times are in (UTC for an empty or unknown name).
QTimeZone zoneNamed(const QString &name);

// "h:mm a".
QString timeLabel(int hour, int minute);

// One run of the history as the sheet reads it.
struct RunView {
    bool success = false;
    QDateTime time;
    std::optional<QJsonObject> post;   // only with an "id"
    QString topic;
    QString text;
    std::optional<QString> error;      // failed runs only
};
RunView readRun(const QJsonObject &run, const QDateTime &now);
// The post to open from a run's post object.
SocialPost postOfRun(const RunView &run, const QString &workspaceId, const QString &cadencePlatform);

} // namespace cadence_logic
