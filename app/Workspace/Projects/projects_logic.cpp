/*
 * Answers questions about project records and picks and orders them for the list. Small readers
 * fetch one JSON key each and turn a missing or wrongly typed value into a default, so the rules
 * above them need no checks of their own. For the list, applyFiltersAndSort tests each record with
 * passes and then sorts the kept ones with compareBy; ProjectFacets::from scans the same records
 * for the choices that can be offered. The current time comes in as an argument, so a result
 * depends on its inputs alone.
 */
#include "Workspace/Projects/projects_logic.h"

#include "Utils/local_time.h"

#include <QJsonArray>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace projects {

namespace {

// A 64-bit value because the products need it: 30 * kDayMs is 2,592,000,000, more than a 32-bit
// int holds.
constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

QString textAt(const QJsonObject &project, const QString &key)
{
    return asText(project.value(key));
}

QString trimmedAt(const QJsonObject &project, const QString &key)
{
    return textAt(project, key).trimmed();
}

// A string, null or empty array under the key all count as no list.
bool nonEmptyList(const QJsonObject &project, const QString &key)
{
    const QJsonValue value = project.value(key);
    return value.isArray() && !value.toArray().isEmpty();
}

// Strict: the number 1, the text "true" and a missing key are all false.
bool isTrue(const QJsonObject &project, const QString &key)
{
    return project.value(key) == QJsonValue(true);
}

// Falls back to 0, so a record without a duration passes a "<" filter, fails a ">" filter and
// leaves hasDuration unset.
double duration(const QJsonObject &project)
{
    const QJsonValue value = project.value(u"time_duration"_s);
    return value.isDouble() ? value.toDouble() : 0.0;
}

std::optional<QDateTime> createdAt(const QJsonObject &project)
{
    const QJsonValue value = project.value(u"created_at"_s);
    if (!value.isString())
        return std::nullopt;
    return local_time::fromBackend(value.toString());
}

// The word the access criteria compare. With no access word it is "owner", while roleLabel gives
// "No access" for the same record.
QString role(const QJsonObject &project)
{
    const QJsonValue access = project.value(u"access"_s);
    return access.isString() ? access.toString() : u"owner"_s;
}

// The ranges count back from the last midnight in the zone of now, not from the present moment. At
// 15:00 on 3 July, "Last 7 Days" starts at 26 June 00:00. Only "Yesterday" has an upper bound; a
// record without a readable creation time fails whatever the choice is.
bool passesDate(const QJsonObject &project, const QString &choice, const QDateTime &now)
{
    const auto created = createdAt(project);
    if (!created)
        return false;
    const QDateTime midnight(now.date(), QTime(0, 0), now.timeZone());
    const qint64 at = created->toMSecsSinceEpoch();
    const qint64 m = midnight.toMSecsSinceEpoch();
    if (choice == u"Today"_s)
        return at >= m;
    if (choice == u"Yesterday"_s)
        return at >= m - kDayMs && at < m;
    if (choice == u"Last 7 Days"_s)
        return at >= m - 7 * kDayMs;
    if (choice == u"Last 30 Days"_s)
        return at >= m - 30 * kDayMs;
    return true;
}

// Uses the label of the content type instead of its id, so a search matches the words of the
// label. Lowercase, because passes looks for a lowercase query in it.
QString searchText(const QJsonObject &project)
{
    return QStringList{textAt(project, u"project_name"_s), textAt(project, u"description"_s),
                       textAt(project, u"niche"_s), kContentTypeLabel(textAt(project, u"content_type"_s)),
                       textAt(project, u"platform"_s)}
        .join(u' ')
        .toLower();
}

// Criteria combine with "and", the values inside one set with "or"; an empty set or unset choice
// lets the record through. Expects q already trimmed and in lower case, as applyFiltersAndSort
// prepares it.
bool passes(const QJsonObject &project, const QString &q, const ListCriteria &c, const QDateTime &now)
{
    if (!q.isEmpty() && !searchText(project).contains(q))
        return false;
    if (c.favoritesOnly && !isTrue(project, u"is_favorite"_s))
        return false;
    if (!c.contentTypes.isEmpty() && !c.contentTypes.contains(textAt(project, u"content_type"_s)))
        return false;
    if (!c.languages.isEmpty() && !c.languages.contains(textAt(project, u"language"_s)))
        return false;
    // Only the record's side is lowered here, so the chosen platforms must already be lowercase,
    // as ProjectFacets::from supplies them.
    if (!c.platforms.isEmpty() && !c.platforms.contains(textAt(project, u"platform"_s).toLower()))
        return false;
    if (!c.statuses.isEmpty() && !c.statuses.contains(kProjectStatus(project)))
        return false;
    // One output in common is enough: a record with "Video" and "Text" passes for a choice of
    // "Text" and "Images". A record with no output fails.
    if (!c.outputs.isEmpty()) {
        const QStringList media = kProjectMedia(project);
        if (std::none_of(media.begin(), media.end(), [&](const QString &kind) { return c.outputs.contains(kind); }))
            return false;
    }
    // The two ownership choices go by the is_shared flag, the two permission choices by the access
    // word.
    if (c.access) {
        const bool shared = isTrue(project, u"is_shared"_s);
        const QString r = role(project);
        if (*c.access == u"Owned by me"_s && shared)
            return false;
        if (*c.access == u"Shared with me"_s && !shared)
            return false;
        if (*c.access == u"Can edit"_s && r != u"owner"_s && r != u"write"_s)
            return false;
        if (*c.access == u"Read only"_s && r != u"read"_s)
            return false;
    }
    // Needs both the sign and the minutes; with one of them missing there is no duration filter.
    // The bounds are strict, so a project of exactly 30 passes neither "<" 30 nor ">" 30.
    if (c.durationOp && c.durationMinutes) {
        const double d = duration(project);
        if (*c.durationOp == u"<"_s && !(d < *c.durationMinutes))
            return false;
        if (*c.durationOp == u">"_s && !(d > *c.durationMinutes))
            return false;
    }
    if (c.date && !passesDate(project, *c.date, now))
        return false;
    return true;
}

qint64 sortTime(const QJsonObject &project)
{
    static const qint64 yearZero = QDateTime(QDate(0, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
    const auto created = createdAt(project);
    return created ? created->toMSecsSinceEpoch() : yearZero;
}

// Negative when a goes before b under the option, positive when after.
int compareBy(const QString &option, const QJsonObject &a, const QJsonObject &b)
{
    const auto cmpText = [](const QString &x, const QString &y) { return x.compare(y); };
    // Returns -1, 0 or 1 instead of a difference, since the gap between two millisecond times can
    // exceed an int and a fraction such as 0.5 would be cut to 0.
    const auto cmpNumber = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    if (option == u"Date (Oldest)"_s)
        return cmpNumber(sortTime(a), sortTime(b));
    if (option == u"Name (A-Z)"_s)
        return cmpText(textAt(a, u"project_name"_s).toLower(), textAt(b, u"project_name"_s).toLower());
    // Negating leaves a tie at 0, so equal names keep their incoming order in both directions.
    if (option == u"Name (Z-A)"_s)
        return -cmpText(textAt(a, u"project_name"_s).toLower(), textAt(b, u"project_name"_s).toLower());
    if (option == u"Platform (A-Z)"_s)
        return cmpText(textAt(a, u"platform"_s).toLower(), textAt(b, u"platform"_s).toLower());
    if (option == u"Content Type (A-Z)"_s)
        return cmpText(kContentTypeLabel(textAt(a, u"content_type"_s)).toLower(),
                       kContentTypeLabel(textAt(b, u"content_type"_s)).toLower());
    if (option == u"Duration (Longest)"_s)
        return -cmpNumber(duration(a), duration(b));
    if (option == u"Duration (Shortest)"_s)
        return cmpNumber(duration(a), duration(b));
    return -cmpNumber(sortTime(a), sortTime(b));   // "Date (Newest)" and anything else
}

} // namespace

QString asText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool() ? u"true"_s : u"false"_s;
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Whole numbers go through an integer, because the double form has six significant digits:
        // 1500000 would read "1.5e+06". The finite test and the 1e15 limit come first so that the
        // cast to qint64 stays in range.
        if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 1e15)
            return QString::number(qint64(number));
        return QString::number(number);
    }
    return {};
}

QString kContentTypeLabel(const QString &id)
{
    if (id.trimmed().isEmpty())
        return u"Unspecified"_s;
    return ZodezerOvudType::fromId(id).label;
}

QString kPlatformLabel(const QString &value)
{
    if (value.trimmed().isEmpty())
        return u"Unspecified"_s;
    QStringList words;
    // Copies the value because replace works in place. Only the first letter of each word is
    // raised and the rest stays: "linkedIn_post" becomes "LinkedIn Post".
    for (const QString &piece : QString(value).replace(u'_', u' ').split(u' ', Qt::SkipEmptyParts))
        words << piece.left(1).toUpper() + piece.mid(1);
    return words.join(u' ');
}

QStringList kProjectMedia(const QJsonObject &project)
{
    QStringList media;
    if (!trimmedAt(project, u"video_url"_s).isEmpty())
        media << u"Video"_s;
    if (nonEmptyList(project, u"image_urls"_s))
        media << u"Images"_s;
    if (!trimmedAt(project, u"result_text"_s).isEmpty())
        media << u"Text"_s;
    // A list with a single record is no choice between variants; it takes two.
    const QJsonValue variants = project.value(u"variant_records"_s);
    if (variants.isArray() && variants.toArray().size() > 1)
        media << u"Variants"_s;
    return media;
}

// The order decides: a failed or running status wins over outputs the record already has. Once
// those are ruled out, an output alone is enough for "Ready", even with an unknown status. The
// words must equal those in kStatuses, since the status filter compares them as text.
QString kProjectStatus(const QJsonObject &project)
{
    const QString s = textAt(project, u"generation_status"_s).toLower();
    if (s == u"failed"_s || s == u"error"_s)
        return u"Failed"_s;
    if (s == u"processing"_s || s == u"pending"_s || s == u"queued"_s || s == u"running"_s)
        return u"Generating"_s;
    if (s == u"done"_s || !trimmedAt(project, u"result_text"_s).isEmpty() || !trimmedAt(project, u"video_url"_s).isEmpty()
        || nonEmptyList(project, u"image_urls"_s))
        return u"Ready"_s;
    return u"Draft"_s;
}

// Asks only whether there is something to open. A record with status "processing" and a
// result_text is generated here, while kProjectStatus calls it "Generating".
bool isGenerated(const QJsonObject &project)
{
    return textAt(project, u"generation_status"_s).toLower() == u"done"_s
           || !trimmedAt(project, u"result_text"_s).isEmpty() || !trimmedAt(project, u"video_url"_s).isEmpty()
           || nonEmptyList(project, u"image_urls"_s);
}

// The record's own type comes first; without one the platform name decides, and a platform that is
// blank or matches neither test gives linkedin_post.
ZodezerOvudType contentTypeFromData(const QJsonObject &project)
{
    const QString type = textAt(project, u"content_type"_s).trimmed().toLower();
    if (!type.isEmpty())
        return ZodezerOvudType::fromId(type);
    const QString platform = textAt(project, u"platform"_s).toLower();
    if (platform.contains(u"instagram"_s))
        return ZodezerOvudType::fromId(u"instagram_reel"_s);
    if (platform.contains(u"youtube"_s))
        return ZodezerOvudType::fromId(u"youtube_short"_s);
    return ZodezerOvudType::fromId(u"linkedin_post"_s);
}

// Only a value that is not an array falls back to the project itself. An empty array gives an
// empty list, and entries that are not objects are dropped.
QList<QJsonObject> resultRecords(const QJsonObject &project)
{
    const QJsonValue variants = project.value(u"variant_records"_s);
    if (!variants.isArray())
        return {project};
    QList<QJsonObject> records;
    for (const QJsonValue &record : variants.toArray()) {
        if (record.isObject())
            records << record.toObject();
    }
    return records;
}

QString formatDate(const QJsonValue &value, const QDateTime &now)
{
    if (!value.isString())
        return u"Just now"_s;
    const auto time = local_time::fromBackend(value.toString());
    if (!time)
        return u"Just now"_s;
    // Counts full 24-hour spans, not midnights: 23 hours give 0, 47 hours give 1 and 48 hours give
    // 2, which prints the date.
    const qint64 days = (now.toMSecsSinceEpoch() - time->toMSecsSinceEpoch()) / kDayMs;   // towards zero
    if (days == 0)
        return u"Today"_s;
    if (days == 1)
        return u"Yesterday"_s;
    const QDate date = time->date();
    return u"%1/%2/%3"_s.arg(date.day()).arg(date.month()).arg(date.year());
}

bool isShared(const QJsonObject &project)
{
    return isTrue(project, u"is_shared"_s);
}

bool isOwner(const QJsonObject &project)
{
    const QJsonValue access = project.value(u"access"_s);
    if (access.isString())
        return access.toString() == u"owner"_s;
    // No access word: the user's own project, unless the record says someone shares it.
    return !isShared(project);
}

// A shared record without an access word is not editable: isOwner is false for it and the empty
// text matches neither role.
bool canEdit(const QJsonObject &project)
{
    if (isOwner(project))
        return true;
    const QString access = asText(project.value(u"access"_s));
    return access == u"owner"_s || access == u"write"_s;
}

// Reads the access word alone, without the fallback isOwner has; accessLine calls it just for
// shared records.
QString roleLabel(const QJsonObject &project)
{
    const QString access = asText(project.value(u"access"_s));
    if (access == u"owner"_s)
        return u"Owner"_s;
    if (access == u"write"_s)
        return u"Can edit"_s;
    if (access == u"read"_s)
        return u"Can view"_s;
    return u"No access"_s;
}

QString accessLine(const QJsonObject &project)
{
    if (isShared(project)) {
        QString owner = asText(project.value(u"owner_name"_s));
        if (owner.isEmpty())
            owner = u"someone"_s;
        return u"Owned by "_s + owner + u" · "_s + roleLabel(project);
    }
    const QJsonValue count = project.value(u"shared_member_count"_s);
    // A missing or non-numeric count becomes 0 and so reads "Only you"; 1 gives "person", 2 or
    // more "people".
    const int n = count.isDouble() ? int(count.toDouble()) : 0;
    if (n < 1)
        return u"Only you"_s;
    return u"Shared with %1 %2"_s.arg(n).arg(n == 1 ? u"person"_s : u"people"_s);
}

// Either sign is enough: a parent id of whatever type but null, or a name with a space and an
// opening bracket, such as "Launch [Reel]".
bool isBranch(const QJsonObject &project)
{
    const QJsonValue parent = project.value(u"parent_project_id"_s);
    return (!parent.isUndefined() && !parent.isNull()) || textAt(project, u"project_name"_s).contains(u" ["_s);
}

// Reads the record's own counter, not the length of variant_records; without a number there it is
// 1.
int variantCount(const QJsonObject &project)
{
    const QJsonValue count = project.value(u"variant_count"_s);
    return count.isDouble() ? int(count.toDouble()) : 1;
}

QString repurposeSource(const QJsonObject &project)
{
    for (const auto &key : {u"result_text"_s, u"script"_s, u"caption"_s, u"text"_s, u"description"_s}) {
        const QString text = trimmedAt(project, key);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

// Matches parts of the name in any letter case, so "YouTube Shorts" gets the youtube look; the
// first match wins.
PlatformLook platformLook(const QString &platform)
{
    const QString p = platform.toLower();
    if (p.contains(u"youtube"_s))
        return {PlatformLook::Icon::youtube, QColor(0xFF, 0x4B, 0x4B)};
    if (p.contains(u"instagram"_s))
        return {PlatformLook::Icon::instagram, QColor(0xE0, 0x40, 0xFB)};
    if (p.contains(u"linkedin"_s))
        return {PlatformLook::Icon::linkedin, QColor(0x0A, 0x9E, 0xD6)};
    if (p.contains(u"tiktok"_s))
        return {PlatformLook::Icon::tiktok, QColor(0x06, 0xD6, 0xA0)};
    return {};
}

ProjectFacets ProjectFacets::from(const QList<QJsonObject> &list)
{
    QSet<QString> types, platforms, languages;
    ProjectFacets facets;
    for (const QJsonObject &project : list) {
        if (const QString t = textAt(project, u"content_type"_s).trimmed(); !t.isEmpty())
            types.insert(t);
        // Trimmed and lowered so that "YouTube" and "youtube " become one choice, in the form the
        // platform filter compares with.
        if (const QString p = textAt(project, u"platform"_s).trimmed().toLower(); !p.isEmpty())
            platforms.insert(p);
        if (const QString l = textAt(project, u"language"_s).trimmed(); !l.isEmpty())
            languages.insert(l);
        facets.hasDuration = facets.hasDuration || duration(project) > 0;
        facets.hasShared = facets.hasShared || isShared(project);
    }
    facets.contentTypes = QStringList(types.begin(), types.end());
    // Sorted by label, then by id when two ids share a label. The set has no fixed order, so
    // without the second key equal lists could yield facets that compare as different.
    std::sort(facets.contentTypes.begin(), facets.contentTypes.end(), [](const QString &a, const QString &b) {
        const QString la = kContentTypeLabel(a), lb = kContentTypeLabel(b);
        return la == lb ? a < b : la < lb;
    });
    facets.platforms = QStringList(platforms.begin(), platforms.end());
    facets.platforms.sort();
    facets.languages = QStringList(languages.begin(), languages.end());
    facets.languages.sort();
    return facets;
}

// The minutes are not counted, as they belong to durationOp. Two platforms, a date and a duration
// make 4.
int ListCriteria::activeFilterCount() const
{
    return int(contentTypes.size() + platforms.size() + languages.size() + statuses.size() + outputs.size())
           + (access ? 1 : 0) + (favoritesOnly ? 1 : 0) + (date ? 1 : 0) + (durationOp ? 1 : 0);
}

void ListCriteria::clearFilters()
{
    // Saved first, because the assignment puts all fields, the sort included, back to their
    // defaults. A field added later is cleared without a change here.
    const QString keptSort = sort;
    *this = ListCriteria{};
    sort = keptSort;
}

QList<QJsonObject> applyFiltersAndSort(const QList<QJsonObject> &list, const QString &query,
                                       const ListCriteria &criteria, const QDateTime &now)
{
    const QString q = query.toLower().trimmed();
    QList<QJsonObject> kept;
    for (const QJsonObject &project : list) {
        if (passes(project, q, criteria, now))
            kept << project;
    }
    // Favourites form the first group and the option orders each group. The stable sort keeps
    // records that compare equal in the order they arrived.
    std::stable_sort(kept.begin(), kept.end(), [&](const QJsonObject &a, const QJsonObject &b) {
        const bool fa = isTrue(a, u"is_favorite"_s), fb = isTrue(b, u"is_favorite"_s);
        if (fa != fb)
            return fa;
        return compareBy(criteria.sort, a, b) < 0;
    });
    return kept;
}

} // namespace projects
