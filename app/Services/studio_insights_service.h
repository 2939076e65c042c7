#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

// The local record of what the user created with the studio, kept in the preferences.
class StudioInsightsService final : public QObject {
    Q_OBJECT
public:
    static StudioInsightsService &instance();

    static constexpr int maxStoredRecords = 500;
    static const QString storageKey;  // "vantrelai_real_insights_creations_v1"

    // Reads the stored records once per run; an unreadable list counts as empty.
    QCoro::Task<> ensureLoaded();
    // Files one creation first in the list and stores the list; raises AppError when the
    // preferences cannot be written.
    QCoro::Task<> recordActivity(QString title, QString tool, QString kind, int wordsAdded = 0,
                                 double duration = 0);

    // "video", "image", "audio" or "script" by the words in a kind.
    static QString assetTypeOf(const QString &kind);

    // Newest first, in the stored form.
    const QList<QJsonObject> &records() const { return _records; }

    void resetForTesting();

Q_SIGNALS:
    void changed();

private:
    StudioInsightsService() = default;
    void load();
    void store();

    QList<QJsonObject> _records;
    bool _loaded = false;
};
