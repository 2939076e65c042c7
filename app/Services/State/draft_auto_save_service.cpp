/*
 * Holds typed text per draft key in memory and writes it to the preference store once typing
 * pauses. autoSave() replaces the pending text and restarts that key's timer; the timeout runs
 * flush(), which takes the entry out and hands its text to write(). getDraft() reads the stored
 * JSON back for a restore offer. Pending entries are flushed when the application is about to
 * quit, but discarded when the user changes or saving is switched off.
 */
#include "Services/State/draft_auto_save_service.h"

#include "Services/Storage/local_user_scope.h"
#include "Services/Storage/preferences.h"
#include "Utils/iso_time.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

// Counts 0 and 1 both give the singular text, so 50 seconds, which divides down to 0 minutes,
// reads "1 min ago"; 5 gives "5 mins ago".
QString plural(qint64 count, const QString &one, const QString &many)
{
    return count < 2 ? one : QString::number(count) + many;
}

} // namespace

QString DraftRestoreInfo::relativeTimeAgo(const QDateTime &now) const
{
    // Divisions round down: 7199 seconds is 119 minutes and so "1 hour ago". A save time later
    // than now gives a negative number and reads "just now".
    const qint64 seconds = savedAt.secsTo(now);
    if (seconds < 45)
        return u"just now"_s;
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return plural(minutes, u"1 min ago"_s, u" mins ago"_s);
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return plural(hours, u"1 hour ago"_s, u" hours ago"_s);
    return plural(hours / 24, u"1 day ago"_s, u" days ago"_s);
}

DraftAutoSaveService::DraftAutoSaveService()
{
    // Pending text of the previous user must not land in the next user's drafts.
    connect(&LocalUserScope::instance(), &LocalUserScope::userChanged, this, &DraftAutoSaveService::dropAll);
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &DraftAutoSaveService::flushAll);
}

DraftAutoSaveService &DraftAutoSaveService::instance()
{
    static DraftAutoSaveService *service = new DraftAutoSaveService;   // lives for the process
    return *service;
}

QCoro::Task<> DraftAutoSaveService::ensureLoaded()
{
    if (_loaded)
        co_return;
    // Set before the read, so an unreadable store is not tried again and _enabled keeps the value
    // it had.
    _loaded = true;
    const Preferences &store = Preferences::instance();
    if (!store.isReadable())
        co_return;
    _enabled = store.boolValue(enabledKey, true);
    Q_EMIT changed();
}

QCoro::Task<> DraftAutoSaveService::setEnabled(bool on)
{
    _enabled = on;
    Q_EMIT changed();
    // Only texts still waiting are discarded; drafts already stored stay, though getDraft()
    // returns none while saving is off.
    if (!on)
        dropAll();
    Preferences::instance().setValue(enabledKey, on);
    co_return;
}

void DraftAutoSaveService::autoSave(const QString &key, const QString &text)
{
    if (!_enabled)
        return;
    // Clearing the field, or leaving only whitespace, also deletes the stored draft, so old text
    // is not offered again.
    if (text.trimmed().isEmpty()) {
        drop(key);
        clearDraft(key);
        return;
    }
    auto found = _pending.find(key);
    if (found == _pending.end()) {
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, key] { flush(key); });
        found = _pending.insert(key, Pending{.timer = timer, .text = {}});
    }
    found->text = text;
    // Starting a running timer restarts it, so a burst of calls leads to one write, a full
    // _debounce after the last call.
    found->timer->start(_debounce);
}

void DraftAutoSaveService::flush(const QString &key)
{
    const auto found = _pending.constFind(key);
    if (found == _pending.cend())
        return;
    // Copied first, because drop() erases the entry that holds it.
    const QString text = found->text;
    drop(key);
    write(key, text);
}

void DraftAutoSaveService::flushAll()
{
    // Works on a copy of the keys, since each flush() removes an entry from _pending.
    const QStringList keys = _pending.keys();
    for (const QString &key : keys)
        flush(key);
}

QCoro::Task<> DraftAutoSaveService::saveDraftImmediately(QString key, QString text)
{
    write(key, text);
    co_return;
}

void DraftAutoSaveService::write(const QString &key, const QString &text)
{
    // Checked here as well because saveDraftImmediately() arrives without passing through
    // autoSave().
    if (!_enabled || text.trimmed().isEmpty())
        return;
    LocalUserScope::instance().check();
    const QJsonObject draft{{u"text"_s, text}, {u"savedAt"_s, iso_time::format(QDateTime::currentDateTime())}};
    try {
        Preferences::instance().setValue(draftKeyPrefix + key, QString::fromUtf8(QJsonDocument(draft).toJson(QJsonDocument::Compact)));
    } catch (const std::exception &) {
        // a draft that cannot be stored is not worth interrupting the user for
    }
}

QCoro::Task<std::optional<DraftRestoreInfo>> DraftAutoSaveService::getDraft(QString key)
{
    co_await ensureLoaded();
    LocalUserScope::instance().check();
    if (!_enabled)
        co_return std::nullopt;
    try {
        const QString stored = Preferences::instance().stringValue(draftKeyPrefix + key);
        if (stored.isEmpty())
            co_return std::nullopt;
        const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8());
        if (!document.isObject())
            co_return std::nullopt;
        const QJsonObject object = document.object();
        const QJsonValue text = object.value(u"text"_s);
        const QJsonValue savedAt = object.value(u"savedAt"_s);
        if (!text.isString() || text.toString().trimmed().isEmpty() || !savedAt.isString())
            co_return std::nullopt;
        const auto parsed = iso_time::parse(savedAt.toString());
        DraftRestoreInfo info;
        info.text = text.toString();
        // A time that cannot be parsed does not lose the text: the draft counts as saved now. A
        // missing or non-string time is rejected above.
        info.savedAt = parsed ? parsed->toLocalTime() : QDateTime::currentDateTime();
        co_return info;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<> DraftAutoSaveService::clearDraft(QString key)
{
    // The waiting text goes first; otherwise its timer would write the draft back after the
    // removal.
    drop(key);
    try {
        Preferences::instance().remove(draftKeyPrefix + key);
    } catch (const std::exception &) {
    }
    co_return;
}

void DraftAutoSaveService::cancelDebounce(const QString &key)
{
    drop(key);
}

void DraftAutoSaveService::drop(const QString &key)
{
    const auto found = _pending.find(key);
    if (found == _pending.end())
        return;
    found->timer->stop();
    // flush() can be running inside this timer's own timeout handler, whose captured key is still
    // needed for the write, so deletion waits for the event loop.
    found->timer->deleteLater();
    _pending.erase(found);
}

void DraftAutoSaveService::dropAll()
{
    const QStringList keys = _pending.keys();
    for (const QString &key : keys)
        drop(key);
}

void DraftAutoSaveService::resetForTesting()
{
    dropAll();
    _enabled = true;
    _loaded = false;
    _debounce = defaultDebounce;
}
