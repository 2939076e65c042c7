#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace backend {

class Database;

// A user's own avatar as stored: the photos are stored file names in the uploads folder.
struct StoredAvatar {
    QString id{};
    QString name{};
    QString type{};                  // "custom" or "stock"
    QStringList photos{};            // front, left, right
    std::optional<QString> thumbnail{};  // a link kept from before photos were stored
};

// One avatar video as stored; its id is the id of the job that renders it.
struct StoredAvatarVideo {
    QString id{};
    QString avatarId{};
    QString voiceId{};
    QString language{};
    std::optional<QString> prompt{};
    QString script{};
    QString status{};
    QString videoFile{};
    QString thumbnailFile{};
    QString createdAt{};
};

// Avatars (the user's own; stock ones are the server's and not stored) and their videos.
class AvatarStore {
public:
    explicit AvatarStore(Database &database) : _db(database) {}

    // The user's avatars, oldest first.
    QList<StoredAvatar> avatars(const QString &ownerUid);
    std::optional<StoredAvatar> avatar(const QString &avatarId, const QString &ownerUid);
    QString addAvatar(const QString &ownerUid, const QString &name, const QString &thumbnail, const QDateTime &now,
                      const QStringList &photos = {}, const QString &sampleVideo = {});

    void addVideo(const QString &ownerUid, const StoredAvatarVideo &video, const QDateTime &now);
    std::optional<StoredAvatarVideo> video(const QString &videoId, const QString &ownerUid);
    // A page of the user's videos, newest first, and how many there are in all.
    QList<StoredAvatarVideo> videos(const QString &ownerUid, int page, int limit);
    int videoCount(const QString &ownerUid);
    // Marks a video finished; the files are stored names, empty for a failed one.
    void finishVideo(const QString &videoId, const QString &status, const QString &videoFile,
                     const QString &thumbnailFile);
    bool removeVideo(const QString &videoId, const QString &ownerUid);

private:
    Database &_db;
};

} // namespace backend
