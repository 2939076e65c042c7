#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

class QTimer;

// A saved draft found for a key.
struct DraftRestoreInfo {
    QString text{};
    QDateTime savedAt{};

    // "just now", "1 min ago", "5 mins ago", "1 hour ago", "3 hours ago", "1 day ago", "2 days ago".
    QString relativeTimeAgo() const { return relativeTimeAgo(QDateTime::currentDateTime()); }
    QString relativeTimeAgo(const QDateTime &now) const;
};

// Keeps what the user types into long-form fields on disk, 500 ms after the last change.
class DraftAutoSaveService final : public QObject {
    Q_OBJECT
public:
    static DraftAutoSaveService &instance();

    static constexpr std::chrono::milliseconds defaultDebounce{500};
    static inline const QString enabledKey = QStringLiteral("vantrelai_draft_autosave_enabled");
    static inline const QString draftKeyPrefix = QStringLiteral("vantrelai_autosave_draft_");

    QCoro::Task<> ensureLoaded();
    bool isLoaded() const { return _loaded; }
    bool isEnabled() const { return _enabled; }
    QCoro::Task<> setEnabled(bool on);

    // Called on every change of a field: restarts the key's wait; blank text clears the draft.
    void autoSave(const QString &key, const QString &text);
    QCoro::Task<> saveDraftImmediately(QString key, QString text);
    QCoro::Task<std::optional<DraftRestoreInfo>> getDraft(QString key);
    QCoro::Task<> clearDraft(QString key);
    // Forgets the key's pending save; the stored draft stays.
    void cancelDebounce(const QString &key);

    // Writes the key's pending text now instead of dropping it (a page that closes calls this).
    void flush(const QString &key);
    // Writes every pending text now; runs when the application quits.
    void flushAll();

    bool hasPending(const QString &key) const { return _pending.contains(key); }
    void setDebounceForTesting(std::chrono::milliseconds interval) { _debounce = interval; }
    void resetForTesting();

Q_SIGNALS:
    void changed();

private:
    DraftAutoSaveService();
    struct Pending {
        QTimer *timer = nullptr;
        QString text{};
    };
    void write(const QString &key, const QString &text);
    void drop(const QString &key);
    void dropAll();

    QHash<QString, Pending> _pending;
    std::chrono::milliseconds _debounce = defaultDebounce;
    bool _enabled = true;
    bool _loaded = false;
};
