#pragma once

#include <QCoroTask>
#include <QObject>

class QDateTime;

// The user's privacy choices for this installation. Backend requests built with the common
// headers read the switches at the moment they are built, through the source this service
// installs as it is made.
class StudioPrivacyService final : public QObject {
    Q_OBJECT
public:
    static StudioPrivacyService &instance();

    static constexpr bool defaultIncognitoMode = false;
    static constexpr bool defaultAiTrainingOptOut = true;
    static constexpr bool defaultAnonymousAnalytics = true;
    static constexpr int defaultCacheRetentionDays = 30;   // 0 keeps cached data for ever

    // Reads the stored choices once per run; an absent or unreadable key keeps its default,
    // and a store that cannot be read still counts as loaded.
    QCoro::Task<> ensureLoaded();
    bool isLoaded() const { return _loaded; }

    bool incognitoMode() const { return _settings.incognitoMode; }
    bool aiTrainingOptOut() const { return _settings.aiTrainingOptOut; }
    bool anonymousAnalytics() const { return _settings.anonymousAnalytics; }
    int cacheRetentionDays() const { return _settings.cacheRetentionDays; }

    // Each setter takes effect and notifies at once, then stores the value; a failed write
    // reaches the caller while the new value stays in force for this run.
    QCoro::Task<> setIncognitoMode(bool on);
    QCoro::Task<> setAiTrainingOptOut(bool on);
    QCoro::Task<> setAnonymousAnalytics(bool on);
    QCoro::Task<> setCacheRetentionDays(int days);

    // Empties the prompt history and removes the cached and temporary keys and the auto-saved
    // drafts; the choices of the preference services stay. Store failures reach the caller.
    QCoro::Task<> clearLocalCache();

    // Removes the auto-saved drafts older than the retention period (none while it is 0, "keep
    // for ever"); a draft without a readable time stays. Answers how many went.
    int purgeExpiredDrafts(const QDateTime &now);
    // Deletes every saved generation on the backend, then clears the local cache. Never raises:
    // false when nobody is signed in or a step failed.
    QCoro::Task<bool> purgeAllGenerationsCloud();
    // Builds one JSON file of the cloud data, the prompt history and these choices and hands it
    // to the save step. Never raises. A failed cloud answer goes into the file as its error
    // object, and the outcome says so.
    enum class ExportOutcome { exported, exportedWithoutCloudData, cancelled, failed };
    QCoro::Task<ExportOutcome> exportAllUserData();

    // Back to the defaults and not loaded, as at the start of a run.
    void resetForTesting();

Q_SIGNALS:
    void changed();

private:
    StudioPrivacyService();
    ~StudioPrivacyService() override;

    struct Settings {
        bool incognitoMode = defaultIncognitoMode;
        bool aiTrainingOptOut = defaultAiTrainingOptOut;
        bool anonymousAnalytics = defaultAnonymousAnalytics;
        int cacheRetentionDays = defaultCacheRetentionDays;
    };

    void load();

    Settings _settings;
    bool _loaded = false;
};
