/*
 * Turns workspace edits and post changes into activity entries, written through the sharing store
 * with a short summary. An edit is summarised by the labels of the fields whose values differ
 * before and after, a post by its first words. Callers pass the time and, for posts, the activity
 * code, which can come from the status mapping.
 */
#include "routes/workspace_activity.h"

#include "store/sharing_store.h"

#include <QDateTime>
#include <QJsonObject>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace backend::workspace_activity {

namespace {

constexpr qsizetype kSummaryChars = 60;

struct FieldName {
    const char16_t *key;
    const char16_t *label;
};

// In the order the settings page shows them.
constexpr FieldName kFields[] = {
    {u"name", u"Name"},
    {u"brand_name", u"Brand name"},
    {u"niche", u"Niche"},
    {u"tone", u"Tone"},
    {u"target_audience", u"Audience"},
    {u"brand_description", u"Description"},
    {u"links", u"Links"},
    {u"connected_accounts", u"Accounts"},
    {u"brand_color", u"Brand color"},
    {u"brand_palette", u"Palette"},
    {u"logo_url", u"Logo"},
};

QString postSummary(const QJsonObject &post)
{
    // Whitespace is collapsed before each emptiness test, so a title of only spaces falls through
    // to the text, then to the content.
    QString text = post.value(u"title"_s).toString().simplified();
    if (text.isEmpty())
        text = post.value(u"text"_s).toString().simplified();
    if (text.isEmpty())
        text = post.value(u"content"_s).toString().simplified();
    // The ellipsis takes one of the 60 places: a text of 75 characters keeps its first 59, less
    // any space at the cut.
    if (text.size() > kSummaryChars)
        text = text.left(kSummaryChars - 1).trimmed() + u"…"_s;
    return text;
}

} // namespace

void recordEdit(Database &database, const QString &workspaceId, const QString &uid, const QJsonObject &before,
                const QJsonObject &after, const QDateTime &now)
{
    QStringList changed;
    // Labels follow the table's order, not the edit's: changing tone and name gives "Name, Tone".
    // A key missing on one side counts as changed, even against an empty string.
    for (const FieldName &field : kFields) {
        const QString key = QString::fromUtf16(field.key);
        if (before.value(key) != after.value(key))
            changed.append(QString::fromUtf16(field.label));
    }
    if (changed.isEmpty())
        return;
    WorkspaceSharingStore(database).record(workspaceId, uid, u"workspace.updated"_s,
                                           QJsonObject{{u"summary"_s, changed.join(u", "_s)}}, now);
}

void recordPost(Database &database, const QJsonObject &post, const QString &uid, const QString &code,
                const QDateTime &now)
{
    const QString workspaceId = post.value(u"workspace_id"_s).toString();
    // The empty code that postCode gives for an unlisted status ends here, so callers can pass its
    // result straight on.
    if (workspaceId.isEmpty() || code.isEmpty())
        return;
    WorkspaceSharingStore(database).record(workspaceId, uid, code, QJsonObject{{u"summary"_s, postSummary(post)}}, now);
}

QString postCode(const QString &status)
{
    if (status == u"draft"_s || status == u"scheduled"_s || status == u"published"_s)
        return u"post."_s + status;
    return {};
}

} // namespace backend::workspace_activity
