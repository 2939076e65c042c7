/*
 * Keeps records in memory, each under an id and an owner, and ties to each the stored files its
 * links name, so that both go together. hold opens an entry and passes it to replace, which fills
 * it in and gathers its files; find gives it back to its owner. Each of these calls restarts the
 * entry's lifetime and sweeps out entries left unused too long. A minute timer does the same sweep
 * between calls, and runs only while something is held.
 */
#include "jobs/held_records.h"

#include "clock.h"
#include "http/body_fields.h"
#include "jobs/job_engine.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace backend::jobs {

void collectStoredFiles(const QJsonValue &value, const QString &baseUrl, const QString &uploadsDir, QStringList &files)
{
    if (value.isArray()) {
        for (const auto &item : value.toArray())
            collectStoredFiles(item, baseUrl, uploadsDir, files);
        return;
    }
    if (value.isObject()) {
        const auto object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            collectStoredFiles(it.value(), baseUrl, uploadsDir, files);
        return;
    }
    if (!value.isString() || baseUrl.isEmpty())
        return;
    const QUrl link(value.toString());
    if (!isOwnLink(link, baseUrl) || link.hasQuery() || link.hasFragment())
        return;
    // Stored names are a UUID and an extension, so no path can hide in them.
    static const QRegularExpression storedLink(
        u"^/(?:uploads|editor/renders)/([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.[a-z0-9]{2,5})$"_s);
    const auto match = storedLink.match(link.path());
    if (!match.hasMatch())
        return;
    // Only the file name is captured, so links under /uploads/ and /editor/renders/ both lead into
    // the uploads folder itself.
    const auto path = QDir(uploadsDir).filePath(match.captured(1));
    if (!files.contains(path))
        files.append(path);
}

HeldRecords::HeldRecords(Clock &clock, QString baseUrl, QString uploadsDir, QObject *parent)
    : QObject(parent), _clock(clock), _baseUrl(std::move(baseUrl)), _uploadsDir(std::move(uploadsDir)),
      _forget(new QTimer(this))
{
    _forget->setInterval(std::chrono::minutes(1));
    connect(_forget, &QTimer::timeout, this, &HeldRecords::forgetExpired);
}

HeldRecords::~HeldRecords()
{
    for (const auto &held : std::as_const(_held)) {
        for (const auto &file : held.files)
            QFile::remove(file);
    }
}

void HeldRecords::hold(const QString &id, const QString &uid, const QJsonObject &record)
{
    // usedMs is set before replace runs, because the sweep in there would take an entry with 0 for
    // long expired and drop it at once.
    _held.insert(id, Held{.uid = uid, .usedMs = _clock.nowMs()});
    replace(id, record);
}

bool HeldRecords::replace(const QString &id, const QJsonObject &record)
{
    // The sweep comes first, so a record past its time is reported as not held instead of being
    // revived.
    forgetExpired();
    const auto held = _held.find(id);
    if (held == _held.end())
        return false;
    held->record = record;
    held->usedMs = _clock.nowMs();
    // A file the record no longer names (a video built again) still goes with it.
    collectStoredFiles(record, _baseUrl, _uploadsDir, held->files);
    if (!_forget->isActive())
        _forget->start();
    return true;
}

std::optional<QJsonObject> HeldRecords::find(const QString &id, const QString &uid)
{
    forgetExpired();
    const auto held = _held.find(id);
    if (held == _held.end() || held->uid != uid)
        return std::nullopt;
    // Reading renews the ten minutes: held at minute 0 and read at minute 9, a record goes at
    // minute 19.
    held->usedMs = _clock.nowMs();
    return held->record;
}

void HeldRecords::forgetExpired()
{
    const qint64 now = _clock.nowMs();
    const qint64 lifetime = std::chrono::milliseconds(JobEngine::privateContentLifetime).count();
    _held.removeIf([&](QHash<QString, Held>::iterator it) {
        if (now - it->usedMs < lifetime)
            return false;
        for (const auto &file : std::as_const(it->files))
            QFile::remove(file);
        return true;
    });
    if (_held.isEmpty())
        _forget->stop();
}

} // namespace backend::jobs
