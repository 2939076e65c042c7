/*
 * Turns raw backend values into the strings that the sharing screens show or copy, touching no
 * widget and keeping no state beyond one constant label table. The JSON readers build on each
 * other: versionsOf calls versionFrom for each variant, and that reads its fields through textAt,
 * so callers get trimmed strings in which an empty one means there is nothing to show. copyAllText
 * relies on that emptiness to leave sections out. The label and time functions have a fallback for
 * input they don't recognise, so an unfamiliar code or an unreadable date yields neutral wording
 * or an empty string.
 */
#include "Workspace/Sharing/sharing_text.h"

#include "Utils/json_read.h"
#include "Utils/local_time.h"
#include "Utils/relative_time.h"

#include <QJsonArray>
#include <QLocale>
#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace sharing_text {

QString cleanError(const QString &text)
{
    QString cleaned = text;
    const qsizetype at = cleaned.indexOf(u"Exception: "_s);
    // The 11 is the length of the marker with its trailing space, so "Exception: Link expired"
    // becomes "Link expired". A change to the marker needs the same change here.
    if (at >= 0)
        cleaned.remove(at, 11);
    return cleaned.trimmed();
}

QString cleanAllExceptions(const QString &text)
{
    QString cleaned = text;
    cleaned.remove(u"Exception:"_s);
    return cleaned.trimmed();
}

QString permissionLabel(const QString &permission)
{
    return permission == u"write"_s ? u"Can edit"_s : u"View only"_s;
}

QString projectRoleLabel(const QString &access)
{
    if (access == u"owner"_s)
        return u"Owner"_s;
    if (access == u"write"_s)
        return u"Can edit"_s;
    if (access == u"read"_s)
        return u"Can view"_s;
    return u"No access"_s;
}

QString activityLabel(const QString &code)
{
    static const QHash<QString, QString> labels = {
        {u"member.joined"_s, u"joined the workspace"_s},
        {u"member.removed"_s, u"was removed"_s},
        {u"member.left"_s, u"left the workspace"_s},
        {u"member.access_changed"_s, u"access was changed"_s},
        {u"share.created"_s, u"created a share link"_s},
        {u"share.revoked"_s, u"revoked a share link"_s},
        {u"post.draft"_s, u"saved a draft"_s},
        {u"post.scheduled"_s, u"scheduled a post"_s},
        {u"post.published"_s, u"published a post"_s},
        {u"post.deleted"_s, u"deleted a post"_s},
    };
    const auto it = labels.constFind(code);
    if (it != labels.constEnd())
        return *it;
    // A code missing from the table is still shown, with its separators turned into spaces:
    // "post.re_opened" reads "post re opened".
    QString words = code;
    words.replace(u'.', u' ').replace(u'_', u' ');
    return words;
}

QString activityAgo(const QString &createdAt, const QDateTime &now)
{
    if (createdAt.isEmpty())
        return {};
    const auto when = local_time::fromBackend(createdAt);
    if (!when)
        return {};
    return relative_time::shortAgo(*when, now);
}

QString formatExpiryDate(const std::optional<QString> &expiresAt)
{
    if (!expiresAt || expiresAt->isEmpty())
        return u"Never expires"_s;
    const auto when = local_time::fromBackend(*expiresAt);
    // A date that is present but unreadable must not read as "Never expires", so it gets its own
    // vague wording.
    if (!when)
        return u"Expires with link"_s;
    // English month names whatever the system's language, as the rest of the dialog is.
    return u"Expires "_s + QLocale::c().toString(*when, u"MMM d, yyyy 'at' HH:mm"_s);
}

QString viewsText(int views)
{
    if (views <= 0)
        return u"Not viewed yet"_s;
    return u"Viewed "_s + QString::number(views) + (views == 1 ? u" time"_s : u" times"_s);
}

QString excerpt(const QString &text, int maxGraphemes)
{
    if (maxGraphemes <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype position = 0;
    while (position < text.size()) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        // The limit is tested only after one more boundary has been found, so a text of exactly
        // maxGraphemes comes back whole. With a limit of 2, "ab" leaves the loop uncut, while
        // "abc" finds a third grapheme at count 2 and returns "ab…".
        if (count == maxGraphemes)
            return text.left(position).trimmed() + u"…"_s;
        position = next;
        ++count;
    }
    return text;
}

QString textAt(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (json_read::isAbsent(value))
        return {};
    return json_read::textForm(value).trimmed();
}

PreviewVersion versionFrom(const QJsonObject &object)
{
    PreviewVersion version;
    // "script" wins whenever it is there, even empty; "result_text" stands in only for its absence.
    version.content = object.contains(u"script"_s) ? textAt(object, u"script"_s) : textAt(object, u"result_text"_s);
    version.caption = textAt(object, u"caption"_s);
    version.hook = textAt(object, u"hook"_s);
    version.hashtags = textAt(object, u"hashtags"_s);
    version.videoUrl = textAt(object, u"video_url"_s);
    version.imageUrl = object.contains(u"image_url"_s) ? textAt(object, u"image_url"_s) : textAt(object, u"thumbnail_url"_s);
    return version;
}

QList<PreviewVersion> versionsOf(const QJsonObject &preview)
{
    const QJsonValue variants = preview.value(u"variants"_s);
    QList<PreviewVersion> versions;
    if (variants.isArray()) {
        for (const QJsonValue &item : variants.toArray())
            versions.append(versionFrom(item.toObject()));   // a non-object item reads as empty
    }
    // A missing, non-array or empty "variants" ends here, so the returned list has at least one
    // element.
    if (versions.isEmpty())
        versions.append(versionFrom(preview));
    return versions;
}

QString copyAllText(const QString &projectName, const QList<PreviewVersion> &versions, int selected)
{
    if (versions.isEmpty())
        return projectName;
    // An index outside the list selects the first version: with two versions, both 2 and -1 give
    // version 0.
    const PreviewVersion &version = (selected >= 0 && selected < versions.size()) ? versions.at(selected) : versions.first();
    QStringList parts;
    if (!version.hook.isEmpty())
        parts << u"HOOK:\n"_s + version.hook;
    if (!version.content.isEmpty())
        parts << u"CONTENT:\n"_s + version.content;
    if (!version.caption.isEmpty())
        parts << u"CAPTION:\n"_s + version.caption;
    if (!version.hashtags.isEmpty())
        parts << version.hashtags;
    // Blank lines separate the filled parts only, and when all of them are empty the project name
    // keeps the copied text from being blank.
    return parts.isEmpty() ? projectName : parts.join(u"\n\n"_s);
}

} // namespace sharing_text
