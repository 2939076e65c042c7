#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QDateTime;

namespace backend {

class Database;

// Publishing accounts of users (LinkedIn, Reddit, YouTube) and the posts handed to the
// platforms.
class PublishingStore {
public:
    explicit PublishingStore(Database &database) : _db(database) {}

    // "linkedin", "reddit", "youtube".
    static const QStringList &platforms();
    // "LinkedIn", "Reddit", "YouTube".
    static QString displayName(const QString &platform);

    // The connected account's name, or none when the user has not connected the platform.
    std::optional<QString> accountName(const QString &uid, const QString &platform);
    void connect(const QString &uid, const QString &platform, const QString &accountName,
                 const QDateTime &now);
    // Connects under the name the local consent gives each platform, from the user's profile.
    void connectAsUser(const QString &uid, const QString &platform, const QDateTime &now);
    bool disconnect(const QString &uid, const QString &platform);

    // A post; with a publish time it waits for the scheduler, otherwise it is published now.
    QString addPost(const QString &uid, const QString &platform, const QJsonObject &data,
                    std::optional<qint64> publishAtMs, const QString &socialPostId, const QDateTime &now);
    // The post's written form, or an empty object.
    QJsonObject post(const QString &id);
    // Drops the workspace post's scheduled posts that have not gone out yet: a later publish or
    // schedule of the same post takes their place.
    void withdrawWaiting(const QString &socialPostId);
    // Moves the workspace post's scheduled posts that have not gone out yet to another time;
    // gives how many there were.
    int moveWaiting(const QString &socialPostId, qint64 publishAtMs);

    struct Due {
        QString id{};
        QString uid{};
        QString platform{};
        QString socialPostId{};
    };
    // Scheduled posts whose time has come, oldest time first.
    QList<Due> due(qint64 nowMs);
    void markPublished(const QString &id, const QDateTime &now);
    void markFailed(const QString &id, const QString &error);

private:
    Database &_db;
};

} // namespace backend
