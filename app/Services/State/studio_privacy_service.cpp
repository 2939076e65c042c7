/*
 * Keeps the four privacy choices in memory, backed by the preference store, and acts on the user's
 * data by them. Readers and request building see the in-memory values, so the defaults hold until
 * ensureLoaded has run. The setters change memory first and store afterwards. The cleanup methods
 * share the key rules below and rest on one another: the cloud purge ends in the local one. The
 * export loads the choices and the prompt history first, then joins them with the backend's copy
 * in one file.
 */
#include "Services/State/studio_privacy_service.h"

#include "Services/Api/api_service.h"
#include "Services/Backend/backend_request.h"
#include "Services/State/draft_auto_save_service.h"
#include "Services/State/prompt_history_service.h"
#include "Services/Storage/preferences.h"
#include "Services/Storage/save_file_io.h"
#include "Utils/iso_time.h"
#include "Utils/ordered_json.h"
#include "engine/log.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

const QString kIncognitoModeKey = u"vantrelai_privacy_incognito_mode"_s;
const QString kAiTrainingOptOutKey = u"vantrelai_privacy_ai_training_opt_out"_s;
const QString kAnonymousAnalyticsKey = u"vantrelai_privacy_anonymous_analytics"_s;
const QString kCacheRetentionDaysKey = u"vantrelai_privacy_cache_retention_days"_s;

// Keys that hold cached or temporary data rather than a choice of the user.
bool isCacheKey(const QString &key)
{
    // Matching is by name alone and case-sensitive, and "recent_search" counts anywhere in the
    // key, so "my_recent_search_list" goes too. A lasting setting must not be stored under a name
    // that matches here, or clearLocalCache removes it.
    return key.startsWith(u"draft_"_s) || key.startsWith(u"temp_"_s) || key.startsWith(u"cache_"_s)
           || key.contains(u"recent_search"_s) || key.startsWith(DraftAutoSaveService::draftKeyPrefix);
}

// A stored flag, or the default when the key is absent or holds something that is no flag.
bool readFlag(const Preferences &store, const QString &key, bool defaultValue)
{
    // The store may hand back a real bool or text. Text is compared trimmed and in lower case, so
    // " TRUE " and the number 1 read as true, while "yes" falls through to the default.
    const QVariant stored = store.value(key);
    if (!stored.isValid())
        return defaultValue;
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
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
    // Built on the first call, which is also when the privacy source is installed, and destroyed
    // at program exit.
    static StudioPrivacyService service;
    return service;
}

StudioPrivacyService::StudioPrivacyService()
{
    // The backend clients sit below this service, so they take the switches from a source.
    backend_request::setPrivacySource([] {
        // Captures nothing and asks instance() when it is called, so a request gets the switches
        // of that moment. It must not be called before the constructor has returned, as that would
        // re-enter the initialisation of the static in instance().
        const StudioPrivacyService &privacy = instance();
        return backend_request::PrivacySwitches{.incognitoMode = privacy.incognitoMode(),
                                                .aiTrainingOptOut = privacy.aiTrainingOptOut()};
    });
}

StudioPrivacyService::~StudioPrivacyService()
{
    // Without this, a request built late in the shutdown would reach a destroyed object through
    // the source.
    backend_request::setPrivacySource(nullptr);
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
    // Set before the reading, so that a slot on changed() which calls ensureLoaded returns at once
    // instead of loading again.
    _loaded = true;
    const Preferences &store = Preferences::instance();
    if (!store.isReadable()) {
        qCWarning(lcStorage).noquote() << "Privacy settings: the preference store cannot be read; defaults stay";
        return;
    }
    // Each key falls back on its own, so one damaged value costs one choice. The day count is not
    // range-checked here; purgeExpiredDrafts treats a negative one like 0.
    _settings.incognitoMode = readFlag(store, kIncognitoModeKey, defaultIncognitoMode);
    _settings.aiTrainingOptOut = readFlag(store, kAiTrainingOptOutKey, defaultAiTrainingOptOut);
    _settings.anonymousAnalytics = readFlag(store, kAnonymousAnalyticsKey, defaultAnonymousAnalytics);
    _settings.cacheRetentionDays = store.intValue(kCacheRetentionDaysKey, defaultCacheRetentionDays);
    emit changed();
}

// A QCoro task starts at once, so this body has run in full when the call returns, awaited or not.
// An exception from the write is held in the task and surfaces only where the caller awaits it.
QCoro::Task<> StudioPrivacyService::setIncognitoMode(bool on)
{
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
    // The history goes first; if that throws, no key has been touched. The loop then removes
    // entries while it walks the list from keys(), so that list has to stay independent of the
    // store.
    co_await PromptHistoryService::instance().clearHistory();
    Preferences &store = Preferences::instance();
    for (const QString &key : store.keys()) {
        if (isCacheKey(key))
            store.remove(key);
    }
    // Sent although none of the four choices moved: it tells listeners that the cleanup is
    // complete.
    emit changed();
}

int StudioPrivacyService::purgeExpiredDrafts(const QDateTime &now)
{
    // The settings are not loaded here. Before ensureLoaded the default of 30 days decides, and
    // drafts would go even where the stored choice is 0.
    if (_settings.cacheRetentionDays <= 0)
        return 0;
    // With 30 days and now at 31 March 10:00 UTC, the cut-off is 1 March 10:00. A draft saved at
    // exactly that moment stays, as the comparison is strict.
    const QDateTime cutOff = now.addDays(-_settings.cacheRetentionDays);
    Preferences &store = Preferences::instance();
    int removed = 0;
    for (const QString &key : store.keys()) {
        if (!key.startsWith(DraftAutoSaveService::draftKeyPrefix))
            continue;
        // Text that is no JSON object gives an empty object here rather than an error, so a
        // damaged draft ends up as one without a time.
        const QJsonObject draft = QJsonDocument::fromJson(store.stringValue(key).toUtf8()).object();
        const std::optional<QDateTime> savedAt = iso_time::parse(draft.value(u"savedAt"_s).toString());
        if (savedAt && *savedAt < cutOff) {
            store.remove(key);
            ++removed;
        }
    }
    return removed;
}

QCoro::Task<bool> StudioPrivacyService::purgeAllGenerationsCloud()
{
    try {
        // The order matters: local data is cleared only once the backend has accepted the
        // deletion. If the local step then fails, the answer is false although the cloud copies
        // are gone.
        co_await ApiService::deleteAllGenerations();
        co_await clearLocalCache();
    } catch (const std::exception &error) {
        qCDebug(lcNetwork) << "Cloud generations not purged:" << error.what();
        co_return false;
    }
    co_return true;
}

QCoro::Task<StudioPrivacyService::ExportOutcome> StudioPrivacyService::exportAllUserData()
{
    try {
        // Both loads come before the file is built; otherwise it could list default choices and an
        // incomplete history.
        co_await ensureLoaded();
        PromptHistoryService &history = PromptHistoryService::instance();
        co_await history.ensureLoaded();
        const QJsonObject cloud = co_await ApiService::exportUserData();

        // The file lists its members in a fixed order, which QJsonObject would sort away.
        auto prompts = ordered_json::Node::array();
        for (const PromptHistoryItem &item : history.items()) {
            const QJsonObject entry = item.toJson();
            prompts.append(ordered_json::Node::object({{u"id"_s, entry.value(u"id"_s)},
                                                       {u"text"_s, entry.value(u"text"_s)},
                                                       {u"category"_s, entry.value(u"category"_s)},
                                                       {u"timestamp"_s, entry.value(u"timestamp"_s)}}));
        }
        // One instant serves both the export time and the file name, so the two agree.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const auto document = ordered_json::Node::object({
            {u"export_metadata"_s, ordered_json::Node::object({
                 {u"version"_s, u"1.0"_s},
                 {u"exported_at"_s, now.toString(Qt::ISODateWithMs)},
                 {u"generator"_s, u"Vantrel AI Privacy & Data Portability Suite"_s},
                 {u"compliance"_s, u"GDPR Article 20 / CCPA Data Portability"_s},
             })},
            {u"cloud_data"_s, QJsonValue(cloud)},
            {u"local_prompt_history"_s, prompts},
            {u"privacy_preferences"_s, ordered_json::Node::object({
                 {u"incognito_mode"_s, _settings.incognitoMode},
                 {u"anonymous_analytics"_s, _settings.anonymousAnalytics},
                 {u"ai_training_opt_out"_s, _settings.aiTrainingOptOut},
                 {u"cache_retention_days"_s, _settings.cacheRetentionDays},
             })},
        });
        const QByteArray bytes = document.pretty() + '\n';
        const QString name = u"vantrelai_data_export_%1.json"_s.arg(now.toMSecsSinceEpoch());
        const std::optional<QString> written = co_await save_file_io::saveFileBytesTo(bytes, name);
        // No path back from the save step counts as the user's cancelling, not as a failure.
        if (!written)
            co_return ExportOutcome::cancelled;
        // A top-level "error" member marks a failed cloud answer. The file has been written by
        // then, with that object under "cloud_data".
        co_return cloud.contains(u"error"_s) ? ExportOutcome::exportedWithoutCloudData : ExportOutcome::exported;
    } catch (const std::exception &error) {
        qCDebug(lcStorage) << "User data not exported:" << error.what();
    }
    co_return ExportOutcome::failed;
}

void StudioPrivacyService::resetForTesting()
{
    // The stored values stay, so the next ensureLoaded reads them again; a test that wants the
    // defaults must clear the store as well.
    _settings = Settings{};
    _loaded = false;
}
