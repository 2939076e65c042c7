/*
 * Holds the user's privacy choices in memory and mirrors them in the preference store, one key for
 * each. A first ensureLoaded() reads them, and the setters then follow one order: change the
 * memory, signal, write. Clearing the local cache works on the same store but removes keys by
 * their name and leaves _settings as it is.
 */
#include "Services/studio_privacy_service.h"

#include "Services/draft_auto_save_service.h"
#include "Services/preferences.h"
#include "Services/prompt_history_service.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace {

const QString kIncognitoModeKey = u"vantrelai_privacy_incognito_mode"_s;
const QString kAiTrainingOptOutKey = u"vantrelai_privacy_ai_training_opt_out"_s;
const QString kAnonymousAnalyticsKey = u"vantrelai_privacy_anonymous_analytics"_s;
const QString kCacheRetentionDaysKey = u"vantrelai_privacy_cache_retention_days"_s;

// Keys that hold cached or temporary data rather than a choice of the user.
bool isCacheKey(const QString &key)
{
    // The search term matches anywhere in the key, the other words at its start, so
    // "my_recent_search_list" counts as cache.
    return key.startsWith(u"draft_"_s) || key.startsWith(u"temp_"_s) || key.startsWith(u"cache_"_s)
           || key.contains(u"recent_search"_s) || key.startsWith(DraftAutoSaveService::draftKeyPrefix);
}

// A stored flag, or the default when the key is absent or holds something that is no flag.
bool readFlag(const Preferences &store, const QString &key, bool defaultValue)
{
    const QVariant stored = store.value(key);
    if (!stored.isValid())
        return defaultValue;
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    // A flag may come back as text or a number: " TRUE " and 1 give true, "0" gives false, and
    // "yes" falls through to the default.
    const QString text = stored.toString().trimmed().toLower();
    if (text == u"true"_s || text == u"1"_s)
        return true;
    if (text == u"false"_s || text == u"0"_s)
        return false;
    return defaultValue;
}

} // namespace

StudioPrivacyService &StudioPrivacyService::instance()
{
    static StudioPrivacyService service;
    return service;
}

QCoro::Task<> StudioPrivacyService::ensureLoaded()
{
    // The store reads synchronously, so a load is never in flight when a second caller comes.
    if (!_loaded)
        load();
    co_return;
}

void StudioPrivacyService::load()
{
    // Set before the readability check, so an unreadable store is not tried again until
    // resetForTesting().
    _loaded = true;
    const Preferences &store = Preferences::instance();
    if (!store.isReadable()) {
        qWarning().noquote() << "[StudioPrivacyService] the preference store cannot be read; defaults stay";
        return;
    }
    _settings.incognitoMode = readFlag(store, kIncognitoModeKey, defaultIncognitoMode);
    _settings.aiTrainingOptOut = readFlag(store, kAiTrainingOptOutKey, defaultAiTrainingOptOut);
    _settings.anonymousAnalytics = readFlag(store, kAnonymousAnalyticsKey, defaultAnonymousAnalytics);
    _settings.cacheRetentionDays = store.intValue(kCacheRetentionDaysKey, defaultCacheRetentionDays);
    emit changed();
}

QCoro::Task<> StudioPrivacyService::setIncognitoMode(bool on)
{
    // Directly connected listeners run inside the emit, so the member has to hold the new value
    // first; the write follows them.
    _settings.incognitoMode = on;
    emit changed();
    Preferences::instance().setValue(kIncognitoModeKey, on);
    co_return;
}

QCoro::Task<> StudioPrivacyService::setAiTrainingOptOut(bool on)
{
    _settings.aiTrainingOptOut = on;
    emit changed();
    Preferences::instance().setValue(kAiTrainingOptOutKey, on);
    co_return;
}

QCoro::Task<> StudioPrivacyService::setAnonymousAnalytics(bool on)
{
    _settings.anonymousAnalytics = on;
    emit changed();
    Preferences::instance().setValue(kAnonymousAnalyticsKey, on);
    co_return;
}

QCoro::Task<> StudioPrivacyService::setCacheRetentionDays(int days)
{
    _settings.cacheRetentionDays = days;
    emit changed();
    Preferences::instance().setValue(kCacheRetentionDaysKey, days);
    co_return;
}

QCoro::Task<> StudioPrivacyService::clearLocalCache()
{
    // The history is cleared and awaited first; if that throws, the keys below are left in place.
    co_await PromptHistoryService::instance().clearHistory();
    Preferences &store = Preferences::instance();
    for (const QString &key : store.keys()) {
        if (isCacheKey(key))
            store.remove(key);
    }
    emit changed();
}

void StudioPrivacyService::resetForTesting()
{
    // Stored values stay; the next ensureLoaded() reads them again.
    _settings = Settings{};
    _loaded = false;
}
