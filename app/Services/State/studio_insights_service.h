#pragma once

#include "Models/creation_insights.h"
#include "Models/real_creation_record.h"
#include "Services/Api/api_service.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

// The local record of what the user created with the studio, kept in the preferences, merged
// with the user's projects and generation history, and the insight figures computed from it.
//
// Each creation counts once: an activity recorded with the backend's id of what it made takes
// that id, so the merge replaces it by the backend's copy; and a local "gen_" activity is dropped
// when the backend history holds a generation of the same tool and title made within
// localDuplicateWindow of it (the same save, seen twice).
class StudioInsightsService final : public QObject {
    Q_OBJECT
public:
    static StudioInsightsService &instance();

    static constexpr int maxStoredRecords = 500;
    static constexpr std::chrono::seconds localDuplicateWindow{120};
    static const QString storageKey;  // "vantrelai_real_insights_creations_v1"
    static const QStringList generationTypes;  // the history types a sync reads

    // Reads the stored records once per run (callers arriving during the load wait for it),
    // computes the figures, notifies, and starts a sync without waiting for it.
    QCoro::Task<> ensureLoaded();
    // Files one creation first in the list, recomputes, notifies and stores the list (a store
    // failure keeps the list in memory). `backendId`, when known, becomes the record's id.
    QCoro::Task<> recordActivity(QString title, QString tool, QString kind, int wordsAdded = 0,
                                 double duration = 0, QString backendId = {});
    // The studio's own saves run the backend operation, then file what it made under the
    // backend's id; a record that fails is logged and never fails the save.
    // A project is filed as a video under its "project_name" (else "Project") with its
    // "content_type" (else "video") as the tool; a failed creation raises as ApiService's does.
    QCoro::Task<QString> createAndRecordProject(QJsonObject project);
    // Sends and files nothing in incognito mode. Else saves the generation to the backend
    // history and files it once the backend took it; a failure to send reaches the caller.
    QCoro::Task<> saveAndRecordGeneration(ApiService::GenerationToSave generation);
    // Merges the local list with the cached and backend projects and the generation history.
    // Returns at once while another sync runs, unless forced.
    QCoro::Task<> syncWithRealData(bool forceRefresh = false);

    // "video", "image", "audio" or "script" by the words in a kind.
    static QString assetTypeOf(const QString &kind);

    bool isLoaded() const { return _loaded; }
    bool isSyncing() const { return _isSyncing; }
    // Why the last sync could not read the backend's projects or history; none once one could
    // (or nobody was signed in). The figures then stand on the local records alone.
    const std::optional<QString> &syncFailure() const { return _syncFailure; }

    // Newest first.
    QList<RealCreationRecord> creationRecords() const { return _records; }
    // The same list in its stored form.
    QList<QJsonObject> records() const;

    const CreationInsightFigures &figures() const { return _figures; }
    int totalAssetsCreated() const { return _figures.totalAssetsCreated; }
    int imagesCreated() const { return _figures.imagesCreated; }
    int videosCreated() const { return _figures.videosCreated; }
    int scriptsCreated() const { return _figures.scriptsCreated; }
    double hoursSaved() const { return _figures.hoursSaved; }
    double creationVelocityMultiplier() const { return _figures.creationVelocityMultiplier; }
    double percentileRank() const { return _figures.percentileRank; }
    int promptsOptimized() const { return _figures.promptsOptimized; }
    int qualityUpscales() const { return _figures.qualityUpscales; }
    int totalRefinements() const { return _figures.totalRefinements; }
    int totalToolsUsed() const { return _figures.totalToolsUsed; }
    int currentStreak() const { return _figures.currentStreak; }
    int longestStreak() const { return _figures.longestStreak; }
    QList<WeeklyActivityItem> weeklyActivity() const { return _figures.weeklyActivity; }
    QList<HeatmapDayActivity> heatmapDays() const { return _figures.heatmapDays; }
    QList<AppUsageItem> appUsage() const { return _figures.appUsage; }

    // Back to the start of a run. The sync that ensureLoaded starts stays off until a test
    // turns it on, so tests of the clients that record activities see only what they record.
    void resetForTesting();
    void setBackgroundSyncForTesting(bool enabled) { _backgroundSync = enabled; }

Q_SIGNALS:
    void changed();
    // Emitted when a load in flight finishes; callers that arrived meanwhile wait for it.
    void loadFinished();

private:
    StudioInsightsService() = default;
    QCoro::Task<> _loadFromLocal();
    QCoro::Task<int> promptCount();
    void _computeMetricsFromRecords(QList<RealCreationRecord> records, int promptCount);
    void store();

    QList<RealCreationRecord> _records;
    CreationInsightFigures _figures;
    bool _loaded = false;
    bool _loading = false;
    bool _isSyncing = false;
    std::optional<QString> _syncFailure;
    bool _backgroundSync = true;
};
