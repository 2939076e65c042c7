/*
 * Turns the backend's JSON records into HistoryItem values and derives from them the texts, order
 * and filter results that the history shows. itemFromRecord() comes first: it lifts result, time
 * and id out of the record and leaves the rest in meta, where subtitle() looks up its fields.
 * filteredPositions() searches the result and that same subtitle. The functions keep no state
 * beyond constant tables built on first use, and the current time is passed in, so equal input
 * gives equal output.
 */
#include "Settings/history_logic.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace history {

namespace {

constexpr int kPreviewLength = 120;

// A field of the record read as text, when it is there and not null.
std::optional<QString> present(const QJsonObject &meta, const QString &key)
{
    // A missing key and an explicit null are treated alike; an empty string still counts as
    // present, and callers decide about it.
    const QJsonValue value = meta.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return metaValueText(value);
}

// Missing, null and empty all lead to the fallback.
QString nonEmptyOr(const QJsonObject &meta, const QString &key, const QString &fallback)
{
    const std::optional<QString> value = present(meta, key);
    return value && !value->isEmpty() ? *value : fallback;
}

} // namespace

const QList<GenType> &allTypes()
{
    static const QList<GenType> types = {GenType::script, GenType::hashtags, GenType::ideas, GenType::description,
                                         GenType::repurpose, GenType::title, GenType::hooks, GenType::editing};
    return types;
}

const TypeConfig &configOf(GenType type)
{
    // Indexed by the enum's number, so the rows must stand in the order of GenType. A new kind
    // needs its row at the same place, or later kinds take their neighbour's label and key, and a
    // kind without a row would read past the end.
    static const TypeConfig configs[] = {
        {u"Script"_s, u"script"_s, AppIcon::edit, AccentToken::emerald},
        {u"Hashtags"_s, u"hashtags"_s, AppIcon::hashTag, AccentToken::cyan},
        {u"Ideas"_s, u"ideas"_s, AppIcon::lightbulb, AccentToken::orange},
        {u"Description"_s, u"description"_s, AppIcon::forum, AccentToken::rose},
        {u"Repurpose"_s, u"repurpose"_s, AppIcon::refresh, AccentToken::lilac},
        {u"Title"_s, u"title"_s, AppIcon::magicWand, AccentToken::pink},
        {u"Hooks"_s, u"hooks"_s, AppIcon::sparkles, AccentToken::amber},
        {u"Edit Guide"_s, u"editing"_s, AppIcon::build, AccentToken::blue},
    };
    return configs[int(type)];
}

std::optional<HistoryItem> itemFromRecord(const QJsonObject &record, GenType type)
{
    // toString() gives an empty string for anything that is not a JSON string, so a result stored
    // as a number or object is dropped too.
    const QString result = record.value(u"result"_s).toString();
    if (result.isEmpty())
        return std::nullopt;
    HistoryItem item;
    item.type = type;
    item.result = result;
    const QString created = record.value(u"created_at"_s).toString();
    if (!created.isEmpty()) {
        // An unreadable time does not cost the item: createdAt stays empty, the card says "Just
        // now" and the item sorts last.
        const QDateTime parsed = QDateTime::fromString(created, Qt::ISODateWithMs);
        if (parsed.isValid())
            item.createdAt = parsed;
    }
    item.meta = record;
    // What stays in meta becomes the chips of the detail sheet, so fields shown elsewhere or of no
    // use to a reader are taken out here.
    for (const QString &key : {u"result"_s, u"created_at"_s, u"uid"_s, u"id"_s, u"type"_s})
        item.meta.remove(key);
    const QJsonValue id = record.value(u"id"_s);
    // The id may be a string or a number; 42 becomes "42".
    if (!id.isUndefined() && !id.isNull())
        item.id = metaValueText(id);
    return item;
}

QString subtitle(const HistoryItem &item)
{
    const QJsonObject &meta = item.meta;
    switch (item.type) {
    case GenType::script: {
        QStringList parts;
        for (const QString &key : {u"platform"_s, u"content_type"_s}) {
            if (const std::optional<QString> value = present(meta, key); value && !value->isEmpty())
                parts << *value;
        }
        return parts.join(u" · "_s);
    }
    case GenType::hashtags: {
        const QJsonValue count = meta.value(u"count"_s);
        // A count that is missing or not a number becomes 0 and gives the plain word. A fraction
        // is cut: 12.9 reads "12 hashtags".
        const qint64 n = count.isDouble() ? qint64(count.toDouble()) : 0;
        return n >= 1 ? u"%1 hashtags"_s.arg(n) : u"Hashtags"_s;
    }
    case GenType::ideas:
        // Unlike the other kinds, only a missing or null field brings the fallback here; an empty
        // content_type gives an empty subtitle.
        return present(meta, u"content_type"_s).value_or(u"Content ideas"_s);
    case GenType::description:
        return nonEmptyOr(meta, u"content_type"_s, u"Description"_s);
    case GenType::repurpose: {
        const std::optional<QString> platform = present(meta, u"platform"_s);
        return platform && !platform->isEmpty() ? u"Repurposed for "_s + *platform : u"Content repurpose"_s;
    }
    case GenType::title:
        return nonEmptyOr(meta, u"platform"_s, u"Title generation"_s);
    case GenType::hooks:
        return nonEmptyOr(meta, u"platform"_s, u"Hook generation"_s);
    case GenType::editing:
        return nonEmptyOr(meta, u"content_type"_s, u"Editing guide"_s);
    }
    return {};
}

QString preview(const QString &result)
{
    if (result.size() <= kPreviewLength)
        return result;
    return result.left(kPreviewLength) + u"…"_s;
}

QString oneLine(const QString &result)
{
    QString line = result.trimmed();
    // Has to run before the single '\n' is replaced, otherwise each Windows line break would leave
    // its '\r' in the line.
    line.replace(u"\r\n"_s, u" "_s);
    line.replace(u'\n', u' ');
    return line;
}

QString formatDate(const std::optional<QDateTime> &createdAt, const QDateTime &now)
{
    if (!createdAt)
        return u"Just now"_s;
    const qint64 seconds = createdAt->secsTo(now);
    // Also catches a time ahead of now, where the difference is negative, as when the clocks of
    // backend and device differ.
    if (seconds < 60)
        return u"Just now"_s;
    if (seconds < 3600)
        return u"%1m ago"_s.arg(seconds / 60);
    if (seconds < 86400)
        return u"%1h ago"_s.arg(seconds / 3600);
    // Whole spans of 24 hours, not calendar days: 90000 seconds (25 hours) give 1, "Yesterday",
    // and 200000 seconds give 2, "2d ago". From 7 on the date is shown.
    const qint64 days = seconds / 86400;
    if (days == 1)
        return u"Yesterday"_s;
    if (days < 7)
        return u"%1d ago"_s.arg(days);
    // The user's own calendar day, not the day of the zone the backend wrote.
    return createdAt->toLocalTime().toString(u"d/M/yyyy"_s);
}

QString countLine(int count)
{
    return count == 1 ? u"1 generation"_s : u"%1 generations"_s.arg(count);
}

void sortNewestFirst(QList<HistoryItem> &items)
{
    std::stable_sort(items.begin(), items.end(), [](const HistoryItem &a, const HistoryItem &b) {
        // Two items without a time compare as equal, which keeps the ordering consistent as the
        // sort requires; being stable, the sort then leaves them in fetching order.
        if (!a.createdAt || !b.createdAt)
            return a.createdAt.has_value() && !b.createdAt.has_value();
        return *a.createdAt > *b.createdAt;
    });
}

QList<int> filteredPositions(const QList<HistoryItem> &items, std::optional<GenType> type, const QString &search)
{
    // Positions rather than copies, in the order of items: with script, title, script and the kind
    // script the answer is 0 and 2. They hold only until the list changes.
    QList<int> kept;
    kept.reserve(items.size());
    for (int i = 0; i < items.size(); ++i) {
        const HistoryItem &item = items[i];
        if (type && item.type != *type)
            continue;
        if (!search.isEmpty() && !item.result.contains(search, Qt::CaseInsensitive)
            && !subtitle(item).contains(search, Qt::CaseInsensitive))
            continue;
        kept << i;
    }
    return kept;
}

QString undoKey(const HistoryItem &item)
{
    // Both values go into one arg() call, so a "%2" inside an id is not taken for a placeholder.
    // Id 42 of a script gives "history_42_script".
    return u"history_%1_%2"_s.arg(item.id, configOf(item.type).key);
}

QString metaLabel(const QString &key)
{
    static const QHash<QString, QString> labels = {
        {u"content_type"_s, u"Type"_s}, {u"platform"_s, u"Platform"_s}, {u"language"_s, u"Language"_s},
        {u"prompt"_s, u"Topic"_s},      {u"duration"_s, u"Duration"_s}, {u"count"_s, u"Count"_s},
    };
    // A field without an entry is shown under its own key.
    return labels.value(key, key);
}

QString metaValueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Double:
        return value.toVariant().toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

QList<Section> parseSections(const QString &text)
{
    // Whitespace must follow the two signs, so a "### " line is no heading here and stays in the
    // body.
    static const QRegularExpression levelTwo(u"^##\\s+(.+)$"_s);
    static const QRegularExpression boldOnly(u"^\\*\\*(.+?)\\*\\*:?\\s*$"_s);
    QList<Section> sections;
    QString buffer;
    std::optional<QString> title;
    const auto close = [&] {
        // A heading directly followed by another still gives a section, with an empty body; only
        // nothing at all before the first heading is skipped.
        if (!buffer.isEmpty() || title) {
            sections << Section{title, buffer.trimmed()};
            buffer.clear();
        }
    };
    for (const QString &raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        QRegularExpressionMatch heading = levelTwo.match(line);
        if (!heading.hasMatch())
            heading = boldOnly.match(line);
        if (!heading.hasMatch()) {
            QString plain = line;
            plain.remove(u"**"_s);
            // Blank lines are dropped at the start of a section but kept once it has text, so
            // paragraphs stay apart.
            if (!plain.isEmpty() || !buffer.isEmpty())
                buffer += plain + u'\n';
            continue;
        }
        // Stores the section before under the old title, so it must run before title is replaced.
        // "Intro", "## Hook", "Go" gives an untitled "Intro" and then "Hook" with "Go".
        close();
        title = heading.captured(1).trimmed();
    }
    close();
    // Empty or blank text still yields one untitled section, so callers can count on at least one.
    if (sections.isEmpty())
        sections << Section{std::nullopt, text.trimmed()};
    return sections;
}

} // namespace history
