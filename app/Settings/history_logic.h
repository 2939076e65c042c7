#pragma once

#include "Theme/accent_tokens.h"
#include "UI/icons.h"

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// What the generation history shows of the backend's stored text generations: the eight kinds,
// one item per stored record, and the texts derived from an item.
namespace history {

enum class GenType { script, hashtags, ideas, description, repurpose, title, hooks, editing };

struct TypeConfig {
    QString label;
    QString key;   // the backend's type, also the name of the kind
    AppIcon icon;
    AccentToken accent;
    QColor color() const { return accentColor(accent); }
};

// In fetching, chip and table order.
const QList<GenType> &allTypes();
const TypeConfig &configOf(GenType type);

struct HistoryItem {
    QString id;                          // empty when the record has none
    GenType type = GenType::script;      // the kind it was fetched as
    QString result;                      // never empty
    std::optional<QDateTime> createdAt;  // none when absent or unreadable
    QJsonObject meta;                    // the record without result, created_at, uid, id and type
};

// None for a record without a result.
std::optional<HistoryItem> itemFromRecord(const QJsonObject &record, GenType type);

QString subtitle(const HistoryItem &item);
// The result as the full card previews it: whole up to 120 characters, else cut with "…".
QString preview(const QString &result);
// The compact card's one line: ends trimmed, line breaks as spaces.
QString oneLine(const QString &result);
// "Just now", "5m ago", "3h ago", "Yesterday", "4d ago" or the local date as d/M/yyyy.
QString formatDate(const std::optional<QDateTime> &createdAt, const QDateTime &now);
// "1 generation", "12 generations".
QString countLine(int count);

// Newest first; items without a time last.
void sortNewestFirst(QList<HistoryItem> &items);
// The positions in items that the chosen kind (none: every kind) and the search text keep.
QList<int> filteredPositions(const QList<HistoryItem> &items, std::optional<GenType> type, const QString &search);

// The pending delete's key: "history_<id>_<kind>".
QString undoKey(const HistoryItem &item);

// The detail sheet's field chips.
QString metaLabel(const QString &key);
// A field's text form: text as it is, a number in decimals, empty for null.
QString metaValueText(const QJsonValue &value);

struct Section {
    std::optional<QString> title;   // none for text before the first heading
    QString body;                   // trimmed
};
// The parts of a generated text under its "## " and bold-only headings; never empty.
QList<Section> parseSections(const QString &text);

} // namespace history
