#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class QTimer;

namespace backend {

class Clock;

namespace jobs {

// The files in `uploadsDir` that links of this server in `value` name (served under "/uploads/"
// or "/editor/renders/"), each once, added to `files`.
void collectStoredFiles(const QJsonValue &value, const QString &baseUrl, const QString &uploadsDir, QStringList &files);

// Records of work asked for in incognito mode that the server keeps in memory only, so that
// the studio can come back to them for a while: each goes privateContentLifetime after it was
// last used, and with it every file it named on the way.
class HeldRecords final : public QObject {
    Q_OBJECT
public:
    HeldRecords(Clock &clock, QString baseUrl, QString uploadsDir, QObject *parent = nullptr);
    // What is still held goes now, with its files: nothing of it outlives the server.
    ~HeldRecords() override;

    // Keeps `record` under `id` for the user.
    void hold(const QString &id, const QString &uid, const QJsonObject &record);
    // Puts `record` in place of the one held under `id`; false when none is held there.
    bool replace(const QString &id, const QJsonObject &record);
    // The user's record while it is held; none for another user's.
    std::optional<QJsonObject> find(const QString &id, const QString &uid);

private:
    struct Held {
        QString uid{};
        QJsonObject record{};
        QStringList files{};
        qint64 usedMs = 0;
    };
    void forgetExpired();

    Clock &_clock;
    QString _baseUrl;
    QString _uploadsDir;
    QHash<QString, Held> _held;
    QTimer *_forget = nullptr;  // owned as a child; runs while anything is held
};

} // namespace jobs

} // namespace backend
