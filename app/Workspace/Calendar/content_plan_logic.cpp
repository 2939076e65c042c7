/*
 * Holds the planner's rules without any widget: a small state machine for its steps, the JSON sent
 * to and read from the backend, and the helpers that turn ids, dates and widths into what the
 * screen shows. Control runs from picking platforms to goToConfigureStep(), then
 * beginGenerating(), and ends in takeAnswer() or fail(). Selection and settings are separate
 * lists, brought into line when the configure step is entered. The caller redraws after a move,
 * since nothing here sends a signal.
 */
#include "Workspace/Calendar/content_plan_logic.h"

#include "Utils/app_error.h"
#include "Utils/iso_time.h"
#include "Widgets/platform_style.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace content_plan_page {

namespace {

// One row of the look table. The colour carries its alpha in the top byte, and that alpha is used:
// the page draws a brand whose colour is not fully opaque in the theme's text colour.
struct PlatformLook {
    const char16_t *id;
    AppIcon icon;
    QRgb color;
};

// The glyphs for Threads and Pinterest stand in for an at sign and a push pin, which the
// icon set does not have.
constexpr PlatformLook kLooks[] = {
    {u"linkedin", AppIcon::briefcase, 0xFF448AFF},  {u"instagram", AppIcon::camera, 0xFFFF4081},
    {u"facebook", AppIcon::thumbUp, 0xFF1877F2},    {u"threads", AppIcon::forum, 0xDD000000},
    {u"x", AppIcon::hashTag, 0xFF40C4FF},           {u"twitter", AppIcon::hashTag, 0xFF40C4FF},
    {u"youtube", AppIcon::playScreen, 0xFFFF5252},  {u"tiktok", AppIcon::musicNote, 0xDD000000},
    {u"pinterest", AppIcon::image, 0xFFE60023},
};
constexpr QRgb kOtherColor = 0xFF9E9E9E;

// Compares ids exactly, case included, and returns null for an unknown one so that callers choose
// their own fallback. The pointer leads into a constant table and stays valid for the whole run.
const PlatformLook *lookOf(const QString &id)
{
    for (const auto &look : kLooks) {
        if (id == QStringView(look.id))
            return &look;
    }
    return nullptr;
}

} // namespace

const QStringList &plannerPlatforms()
{
    static const QStringList platforms = {u"linkedin"_s, u"instagram"_s, u"x"_s,       u"youtube"_s,
                                          u"tiktok"_s,   u"facebook"_s,  u"threads"_s, u"pinterest"_s};
    return platforms;
}

// The goal is trimmed here and not while typing, so the field can be refilled with exactly what
// was entered. "  hiring " is sent as "hiring", and "   " as null.
QJsonObject PlatformDraftConfig::toJson() const
{
    const QString trimmed = goal.trimmed();
    return QJsonObject{{u"platform"_s, platform},
                       {u"posts_per_week"_s, postsPerWeek},
                       {u"goal"_s, trimmed.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(trimmed)},
                       {u"content_pillars"_s, QJsonArray::fromStringList(contentPillars)}};
}

bool PlatformDraftConfig::addPillar(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    contentPillars.append(trimmed);
    return true;
}

bool PlatformDraftConfig::removePillar(const QString &text)
{
    return contentPillars.removeOne(text);
}

QString _platformLabel(const QString &platformId)
{
    // The same names as everywhere else the studio lists platforms.
    return Widgets::platformLabel(platformId);
}

AppIcon _platformIcon(const QString &platformId)
{
    const PlatformLook *look = lookOf(platformId);
    return look ? look->icon : AppIcon::globe;
}

QColor _platformColor(const QString &platformId)
{
    const PlatformLook *look = lookOf(platformId);
    return QColor::fromRgba(look ? look->color : kOtherColor);
}

// ---- state

PlannerState::PlannerState(std::optional<Workspace> workspace)
    : _workspace(std::move(workspace)), _selectedPlatforms{u"linkedin"_s, u"instagram"_s}
{
}

// The pointer leads into the settings list, which goToConfigureStep() can grow or shrink. Look it
// up again after such a call, as the page's handlers do, instead of keeping it.
PlatformDraftConfig *PlannerState::config(const QString &platform)
{
    for (auto &config : _configs) {
        if (config.platform == platform)
            return &config;
    }
    return nullptr;
}

QSet<QString> PlannerState::connectedPlatforms() const
{
    QSet<QString> connected;
    if (!_workspace)
        return connected;
    for (auto it = _workspace->connectedAccounts.cbegin(); it != _workspace->connectedAccounts.cend(); ++it) {
        if (it.value())
            connected.insert(it.key());
    }
    return connected;
}

// removeOne() reports whether the id was there, so one call both tests and deselects. A platform
// picked again goes to the end: from linkedin, instagram, toggling linkedin twice gives instagram,
// linkedin.
void PlannerState::togglePlatform(const QString &platform)
{
    if (!_selectedPlatforms.removeOne(platform))
        _selectedPlatforms.append(platform);
}

bool PlannerState::goToConfigureStep()
{
    if (_selectedPlatforms.isEmpty())
        return false;
    // Adds settings for new platforms first and then drops those of deselected ones, so surviving
    // entries keep their values and order. With settings for linkedin and instagram and a
    // selection of instagram and x, x is appended with the default cadence and linkedin is
    // removed.
    for (const QString &platform : std::as_const(_selectedPlatforms)) {
        if (!config(platform))
            _configs.append(PlatformDraftConfig{.platform = platform});
    }
    _configs.removeIf([this](const PlatformDraftConfig &c) { return !_selectedPlatforms.contains(c.platform); });
    _step = WizardStep::configurePlatforms;
    return true;
}

QList<QJsonObject> PlannerState::requestPlatforms() const
{
    QList<QJsonObject> list;
    for (const auto &config : _configs)
        list.append(config.toJson());
    return list;
}

bool PlannerState::beginGenerating()
{
    if (!_workspace)
        return false;
    _step = WizardStep::generating;
    _error.reset();
    return true;
}

// Everything is read into local lists first and the members are replaced at the end, so an
// exception on the way leaves the earlier drafts, failures and step untouched.
void PlannerState::takeAnswer(const QJsonObject &answer)
{
    QList<SocialPost> drafts;
    QStringList dates;
    const QJsonValue list = answer.value(u"drafts"_s);
    // A missing or null list counts as empty, which still leads to the results step; a value of
    // another type is refused. The failed platforms below follow the same rule.
    if (!list.isUndefined() && !list.isNull()) {
        if (!list.isArray())
            throw AppError(u"The planner's answer lists no drafts."_s);
        for (const QJsonValue &entry : list.toArray()) {
            if (!entry.isObject())
                throw AppError(u"The planner's answer holds a draft that is not a post."_s);
            drafts.append(SocialPost::fromJson(entry.toObject()));
            // Appended together with the draft, even when the label is empty, so that both lists
            // keep the same length and one index serves both.
            dates.append(plannedDateLabel(entry.toObject().value(u"planned_date"_s)));
        }
    }
    QStringList failed;
    const QJsonValue ids = answer.value(u"failed_platforms"_s);
    if (!ids.isUndefined() && !ids.isNull()) {
        if (!ids.isArray())
            throw AppError(u"The planner's answer names its failed platforms wrongly."_s);
        for (const QJsonValue &id : ids.toArray()) {
            if (!id.isString())
                throw AppError(u"The planner's answer names its failed platforms wrongly."_s);
            failed.append(id.toString());
        }
    }
    _drafts = std::move(drafts);
    _draftDates = std::move(dates);
    _failedPlatforms = std::move(failed);
    _step = WizardStep::results;
}

// Settings and selection are left alone, so the user can try again from the configure step without
// entering them anew.
void PlannerState::fail(const QString &message)
{
    _error = message;
    _step = WizardStep::configurePlatforms;
}

void PlannerState::startOver()
{
    _step = WizardStep::pickPlatforms;
    _selectedPlatforms.clear();
    _drafts.clear();
    _draftDates.clear();
    _failedPlatforms.clear();
    _error.reset();
}

// Stepping back from configuring is the one case that changes the state; the others just tell the
// page how to close. Results close with true. Without a workspace the answer is a plain close
// whatever the step, as it is while generating.
BackAction PlannerState::back()
{
    if (_workspace && _step == WizardStep::configurePlatforms) {
        _step = WizardStep::pickPlatforms;
        return BackAction::toPickPlatforms;
    }
    if (_workspace && _step == WizardStep::results)
        return BackAction::closeWithTrue;
    return BackAction::close;
}

// ---- texts and layout

QString resultsHeading(qsizetype count)
{
    return u"%1 drafts ready"_s.arg(count);
}

QString failedNotice(const QStringList &platformIds)
{
    QStringList labels;
    for (const QString &id : platformIds)
        labels.append(_platformLabel(id));
    return u"Could not generate for: "_s + labels.join(u", "_s) + u". Try New Plan to retry just those."_s;
}

QString draftExcerpt(const QString &text)
{
    if (text.size() <= kExcerptLength)
        return text;
    return text.left(kExcerptLength) + u"…"_s;
}

QString pillarChipText(const QString &pillar)
{
    if (pillar.size() <= kPillarChipLength)
        return pillar;
    return pillar.left(kPillarChipLength) + u"…"_s;
}

// The date comes from the first ten characters, with no conversion to local time, so the day
// cannot shift: "2025-03-04T23:30:00-05:00" gives "4/3" in any time zone. A value that is not a
// string reads as empty text.
QString plannedDateLabel(const QJsonValue &planned)
{
    const QString text = planned.toString();
    // Reading the whole text refuses what is no time; the day is then taken before any offset.
    if (!iso_time::parse(text))
        return {};
    const QDate day = QDate::fromString(text.left(10), Qt::ISODate);
    if (!day.isValid())
        return {};
    return u"%1/%2"_s.arg(day.day()).arg(day.month());
}

QString horizonLabel(int days)
{
    return u"%1 days"_s.arg(days);
}

// Compares against the labels horizonLabel() makes instead of parsing the number, so both
// directions stay in step if the wording changes. "14 days" gives 14, while "10 days" gives 0.
int horizonFromLabel(const QString &label)
{
    for (int days : kHorizonChoices) {
        if (horizonLabel(days) == label)
            return days;
    }
    return 0;
}

int resultColumns(int width)
{
    if (width >= 1100)
        return 3;
    return width >= 700 ? 2 : 1;
}

int configColumns(int width)
{
    return width >= 720 ? 2 : 1;
}

} // namespace content_plan_page
