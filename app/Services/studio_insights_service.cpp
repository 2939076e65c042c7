/*
 * Keeps a newest-first list of created items in memory and mirrors it as one compact JSON array in
 * the preferences. Recording loads the stored list first, puts the new entry at the front, trims
 * to maxStoredRecords, signals the change and then writes the whole list back. records() reads the
 * memory alone, so ensureLoaded() has to run before it shows stored entries.
 */
#include "Services/studio_insights_service.h"

#include "Services/preferences.h"
#include "Utils/app_error.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

const QString StudioInsightsService::storageKey = u"vantrelai_real_insights_creations_v1"_s;

StudioInsightsService &StudioInsightsService::instance()
{
    static StudioInsightsService service;
    return service;
}

QString StudioInsightsService::assetTypeOf(const QString &kind)
{
    // The groups are tried in order and the first hit wins: "Video_Thumbnail" is lowered, contains
    // "video" and gives "video", although "thumbnail" belongs to the image group.
    const QString lower = kind.toLower();
    const auto any = [&lower](std::initializer_list<const char16_t *> words) {
        for (const auto *word : words) {
            if (lower.contains(QString::fromUtf16(word)))
                return true;
        }
        return false;
    };
    if (any({u"video", u"reel", u"avatar", u"shorts"}))
        return u"video"_s;
    if (any({u"image", u"thumbnail", u"carousel"}))
        return u"image"_s;
    if (any({u"audio", u"voice", u"tts", u"speech"}))
        return u"audio"_s;
    return u"script"_s;
}

void StudioInsightsService::load()
{
    // Set before reading, so an empty or unreadable list is not read again until
    // resetForTesting().
    _loaded = true;
    _records.clear();
    const auto text = Preferences::instance().stringValue(storageKey);
    if (text.isEmpty())
        return;
    const auto document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isArray()) {
        qWarning().noquote() << "[StudioInsightsService] Error loading local insights: not a list";
        return;
    }
    for (const auto &item : document.array()) {
        const auto record = item.toObject();
        // Entries that are not objects become empty objects here and drop out with those lacking
        // an id.
        if (!record.value(u"id"_s).toString().isEmpty())
            _records.append(record);
    }
}

void StudioInsightsService::store()
{
    QJsonArray list;
    for (const auto &record : _records.mid(0, maxStoredRecords))
        list.append(record);
    Preferences::instance().setValue(
        storageKey, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
}

QCoro::Task<> StudioInsightsService::ensureLoaded()
{
    if (!_loaded)
        load();
    co_return;
}

QCoro::Task<> StudioInsightsService::recordActivity(QString title, QString tool, QString kind,
                                                    int wordsAdded, double duration)
{
    // Without the load, store() would overwrite the stored list with this record alone.
    co_await ensureLoaded();
    // The fixed UTC offset makes the ISO text of createdAt carry it, such as +02:00, which a plain
    // local time would omit.
    const QJsonObject record{
        {u"id"_s, u"gen_%1_%2"_s.arg(QDateTime::currentMSecsSinceEpoch())
                      .arg(QRandomGenerator::global()->bounded(9999))},
        {u"title"_s, title},
        {u"assetType"_s, assetTypeOf(kind)},
        {u"tool"_s, tool},
        {u"createdAt"_s, QDateTime::currentDateTime().toOffsetFromUtc(
                             QDateTime::currentDateTime().offsetFromUtc()).toString(Qt::ISODateWithMs)},
        {u"words"_s, wordsAdded},
        {u"durationSeconds"_s, duration},
    };
    _records.prepend(record);
    if (_records.size() > maxStoredRecords)
        _records.resize(maxStoredRecords);
    Q_EMIT changed();
    store();
}

void StudioInsightsService::resetForTesting()
{
    _records.clear();
    _loaded = false;
}
