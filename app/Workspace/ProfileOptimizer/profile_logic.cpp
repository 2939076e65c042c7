/*
 * Turns a profile audit's JSON into typed values and derives the wording, icons and colour roles
 * that present them. Audit::fromJson does the tolerant reading, and the other functions are
 * stateless mappings from their arguments to a label, a look or a yes/no answer. Scores share the
 * same two cut-offs for wording and colour, so those have to be changed together.
 */
#include "Workspace/ProfileOptimizer/profile_logic.h"

#include <QJsonArray>

#include <cmath>

using namespace Qt::StringLiterals;

namespace profile_logic {

const QList<PlatformTab> &platformTabs()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. The id and the label are separate: "twitter" remains the key although the tab
    // reads "X".
    static const QList<PlatformTab> tabs = {
        {u"linkedin"_s, u"LinkedIn"_s, AppIcon::briefcase},   {u"instagram"_s, u"Instagram"_s, AppIcon::camera},
        {u"twitter"_s, u"X"_s, AppIcon::atSign},             {u"youtube"_s, u"YouTube"_s, AppIcon::playCircle},
        {u"tiktok"_s, u"TikTok"_s, AppIcon::musicNote},
    };
    return tabs;
}

Audit Audit::fromJson(const QJsonObject &audit)
{
    Audit read;
    const QJsonValue score = audit.value(u"score"_s);
    // The fraction is dropped, not rounded, so 54.9 becomes 54 and stays in the lowest band. A
    // missing or non-numeric score counts as 0.
    read.score = score.isDouble() ? int(std::trunc(score.toDouble())) : 0;
    // Just a JSON true passes; the string "true", the number 1 or an absent key all read as not
    // connected.
    read.connected = audit.value(u"connected"_s) == QJsonValue(true);
    const QJsonObject capability = audit.value(u"capability"_s).toObject();
    const QJsonValue limit = capability.value(u"bio_char_limit"_s);
    // The limit and the label are overwritten only when the JSON holds the right type; otherwise
    // the defaults from Audit stand.
    if (limit.isDouble())
        read.charLimit = int(limit.toDouble());
    const QJsonValue label = capability.value(u"bio_label"_s);
    if (label.isString())
        read.bioLabel = label.toString();
    read.canWriteBio = capability.value(u"can_write_bio"_s) == QJsonValue(true);
    // Entries that are not objects are skipped, and the rest keep their order.
    for (const QJsonValue &check : audit.value(u"checks"_s).toArray()) {
        if (check.isObject())
            read.checks.append(check.toObject());
    }
    read.bio = audit.value(u"fields"_s).toObject().value(u"bio"_s).toString();
    return read;
}

QString verdictFor(int score)
{
    // The bands are below 55, 55 to 79, and 80 up: 54 is losing visitors, 55 is decent, 80 is
    // strong.
    if (score < 55)
        return u"This profile is losing visitors"_s;
    if (score < 80)
        return u"Decent — a few quick wins left"_s;
    return u"Strong first impression"_s;
}

ColorRole scoreRole(int score)
{
    if (score < 55)
        return ColorRole::error;
    if (score < 80)
        return ColorRole::warning;
    return ColorRole::success;
}

StatusLook statusLook(const QJsonObject &check)
{
    // A missing or non-string status is treated as a warning, but an unrecognised string falls
    // through to the error look. The comparison is case-sensitive, so "PASS" shows as an error.
    const QString status = check.value(u"status"_s).toString(u"warn"_s);
    if (status == u"pass"_s)
        return {AppIcon::checkCircle, ColorRole::success, false};
    if (status == u"warn"_s)
        return {AppIcon::warning, ColorRole::warning, true};
    return {AppIcon::errorCircle, ColorRole::error, true};
}

QString connectionLine(bool connected, const QString &platformLabel)
{
    return connected ? u"Read live from your connected %1 account."_s.arg(platformLabel)
                     : u"Not connected — scored from what you've entered below."_s;
}

QString bioHint(bool connected, const QString &platformLabel)
{
    return connected ? u"We can't read this field over %1's API — paste it so the score is accurate."_s.arg(platformLabel)
                     : u"Paste it here and we'll score it exactly as if we'd read it live."_s;
}

QString suggestionsHeading(const QString &bioLabel)
{
    // Lowercases the whole label and appends a plain "s": "Bio" gives "Suggested bios".
    return u"Suggested "_s + bioLabel.toLower() + u"s"_s;
}

QString applyLabel(const Audit &audit, const QString &platformLabel)
{
    // Both conditions must hold, so a connected account whose bio cannot be written still gets the
    // copy wording. That caption contains an ampersand, which a button would take as a shortcut
    // mark unless told otherwise.
    return audit.connected && audit.canWriteBio ? u"Apply to "_s + platformLabel : u"Copy & apply"_s;
}

QString styleLabel(const QString &style)
{
    if (style == u"authority"_s)
        return u"Authority"_s;
    if (style == u"conversational"_s)
        return u"Conversational"_s;
    if (style == u"keyword"_s)
        return u"Keyword-led"_s;
    // An unknown style is shown as received, and an empty one becomes "Option" so that the label
    // is never blank.
    return style.isEmpty() ? u"Option"_s : style;
}

bool exceedsLimit(const QString &text, int limit)
{
    // Text exactly at the limit is allowed: with a limit of 160, 160 units pass and 161 exceed it.
    return text.size() > limit;
}

QString manualExplanation(const QString &message, const QString &platformLabel)
{
    // A supplied message wins unchanged; the platform wording is used only when it is empty.
    if (!message.isEmpty())
        return message;
    return platformLabel + u" does not allow apps to edit this field, so paste it in and confirm below."_s;
}

} // namespace profile_logic
