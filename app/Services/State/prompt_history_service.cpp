/*
 * Holds the prompt history newest first in memory and stores the whole list as one JSON array in
 * Preferences. ensureLoaded reads it on first use, and a user change empties it through forgetUser
 * so that the next ensureLoaded reads again. recordPrompt loads by itself; getHistory, removeItem
 * and clearHistory work on what is in memory, and the latter two write that back whole, so
 * ensureLoaded has to run before them. Edits are announced with changed() before _save, whose
 * failure is only logged.
 */
#include "Services/State/prompt_history_service.h"

#include "Services/State/studio_privacy_service.h"
#include "Services/Storage/local_user_scope.h"
#include "Services/Storage/preferences.h"
#include "Utils/app_error.h"
#include "Utils/iso_time.h"
#include "engine/log.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

QString nowId() { return QString::number(QDateTime::currentMSecsSinceEpoch()); }

// A text member, the default when absent or null; another type makes the item unreadable.
QString textMember(const QJsonObject &object, const QString &key, const QString &fallback)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isString())
        throw AppError(u"Could not read PromptHistoryItem: \"%1\" is not a text"_s.arg(key));
    return value.toString();
}

void logLine(const QString &line) { qCWarning(lcStorage).noquote() << u"Prompt history: "_s + line; }

} // namespace

PromptHistoryItem PromptHistoryItem::fromJson(const QJsonObject &object)
{
    PromptHistoryItem item;
    item.id = textMember(object, u"id"_s, {});
    // Only a missing id is replaced by the clock; an id stored as null or as an empty text stays
    // empty.
    if (item.id.isEmpty() && !object.contains(u"id"_s))
        item.id = nowId();
    item.text = textMember(object, u"text"_s, {});
    item.category = textMember(object, u"category"_s, u"general"_s);
    const QString stamp = textMember(object, u"timestamp"_s, {});
    const auto parsed = iso_time::parse(stamp);
    // An unreadable time becomes now. The list keeps its stored order, so the item does not move.
    item.timestamp = parsed ? parsed->toLocalTime() : QDateTime::currentDateTime();
    return item;
}

QJsonObject PromptHistoryItem::toJson() const
{
    return QJsonObject{
        {u"id"_s, id},
        {u"text"_s, text},
        {u"category"_s, category},
        {u"timestamp"_s, iso_time::format(timestamp.toLocalTime())},
    };
}

PromptHistoryService::PromptHistoryService()
{
    connect(&LocalUserScope::instance(), &LocalUserScope::userChanged, this, &PromptHistoryService::forgetUser);
}

PromptHistoryService &PromptHistoryService::instance()
{
    static PromptHistoryService *service = new PromptHistoryService;   // lives for the process
    return *service;
}

QCoro::Task<> PromptHistoryService::ensureLoaded()
{
    // Runs before the test because a userChanged signal raised here clears _loaded through
    // forgetUser, and the load below then reads the history again.
    LocalUserScope::instance().check();
    if (!_loaded)
        load();
    co_return;
}

void PromptHistoryService::load()
{
    // Set before reading, so empty or broken data also counts as loaded and is not parsed again on
    // each call.
    _loaded = true;
    const QString stored = Preferences::instance().stringValue(storageKey);
    if (stored.isEmpty()) {
        Q_EMIT changed();
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        logLine(u"the stored history is not valid JSON; it stays empty"_s);
        return;
    }
    QList<PromptHistoryItem> read;
    int skipped = 0;
    // One unreadable item is skipped; it does not take the rest of the history with it.
    for (const QJsonValue &element : document.array()) {
        try {
            if (!element.isObject())
                throw AppError(u"an item is not an object"_s);
            PromptHistoryItem item = PromptHistoryItem::fromJson(element.toObject());
            // Blank texts are dropped without being counted as unreadable.
            if (!item.text.trimmed().isEmpty())
                read.append(std::move(item));
        } catch (const std::exception &) {
            ++skipped;
        }
    }
    if (skipped > 0)
        logLine(u"skipped %1 unreadable item(s)"_s.arg(skipped));
    _items = read;
    Q_EMIT changed();
}

QList<PromptHistoryItem> PromptHistoryService::getHistory(const std::optional<QString> &category) const
{
    if (!category || category->isEmpty() || *category == u"all"_s)
        return _items;
    QList<PromptHistoryItem> matching;
    for (const auto &item : _items) {
        if (item.category == *category)
            matching.append(item);
    }
    return matching;
}

QCoro::Task<> PromptHistoryService::recordPrompt(QString prompt, QString category)
{
    if (StudioPrivacyService::instance().incognitoMode())
        co_return;
    const QString text = prompt.trimmed();
    if (text.isEmpty())
        co_return;
    co_await ensureLoaded();
    // Nothing is awaited from here to the assignment of _items, so two overlapping calls cannot
    // overwrite each other's item. An old entry with the same text is dropped whatever its case or
    // category: after "Draw a cat", recording " draw a CAT " leaves just "draw a CAT", in front.
    const QString lowered = text.toLower();
    QList<PromptHistoryItem> next;
    next.reserve(_items.size() + 1);
    PromptHistoryItem item;
    item.id = nowId();
    item.text = text;
    item.category = category;
    item.timestamp = QDateTime::currentDateTime();
    next.append(item);
    for (const auto &old : std::as_const(_items)) {
        if (old.text.trimmed().toLower() != lowered)
            next.append(old);
    }
    // The newest item is at the front, so the cut takes the oldest ones.
    if (next.size() > maxItems)
        next.resize(maxItems);
    _items = next;
    Q_EMIT changed();
    _save();
}

QCoro::Task<> PromptHistoryService::removeItem(QString id)
{
    _items.removeIf([&](const PromptHistoryItem &item) { return item.id == id; });
    Q_EMIT changed();
    _save();
    co_return;
}

QCoro::Task<> PromptHistoryService::clearHistory(std::optional<QString> category)
{
    // An empty category is not taken as "all" here, unlike in getHistory: it removes just the
    // items whose category is empty.
    if (!category || *category == u"all"_s)
        _items.clear();
    else
        _items.removeIf([&](const PromptHistoryItem &item) { return item.category == *category; });
    Q_EMIT changed();
    _save();
    co_return;
}

void PromptHistoryService::_save()
{
    QJsonArray list;
    for (const auto &item : std::as_const(_items))
        list.append(item.toJson());
    try {
        // An emptied history is written as "[]", which load reads back as no items.
        Preferences::instance().setValue(storageKey, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    } catch (const std::exception &error) {
        logLine(u"save failed: "_s + QString::fromUtf8(error.what()));
    }
}

void PromptHistoryService::forgetUser()
{
    // Nothing is saved here: writing the emptied list would wipe the stored history.
    _items.clear();
    _loaded = false;
    Q_EMIT changed();
}

void PromptHistoryService::resetForTesting()
{
    _items.clear();
    _loaded = false;
}
