#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class QDateTime;

namespace backend {

class Database;

// A user's cloned voices, and the social profiles of a workspace with the bio options written
// for them.
class VoiceProfileStore {
public:
    explicit VoiceProfileStore(Database &database) : _db(database) {}

    struct Voice {
        QString id{};
        QString name{};
        QString description{};
        QString createdAt{};
    };
    // The user's voices, newest first.
    QList<Voice> voices(const QString &uid);
    // Stores a voice whose sample is kept under `sampleName`; gives it as stored.
    Voice addVoice(const QString &id, const QString &uid, const QString &name, const QString &description,
                   const QString &sampleName, const QString &sampleType, const QDateTime &now);
    struct Sample {
        QString name{};
        QString type{};
    };
    // The sample of the user's own voice; none for another's.
    std::optional<Sample> sampleOf(const QString &voiceId, const QString &uid);
    // Removes the user's voice; gives its sample to remove, none when there was no such voice.
    std::optional<QString> removeVoice(const QString &voiceId, const QString &uid);

    // The fields kept for the workspace's profile on the platform (empty when none are).
    QJsonObject profile(const QString &workspaceId, const QString &platform);
    void saveProfile(const QString &workspaceId, const QString &platform, const QJsonObject &fields,
                     const QDateTime &now);

    void addBioOption(const QString &workspaceId, const QString &platform, const QString &jobId,
                      const QJsonObject &option, const QDateTime &now);
    // Every option written for the profile, newest first, with is_applied, created_at and job_id.
    QJsonArray bioOptions(const QString &workspaceId, const QString &platform);
    bool hasBioOption(const QString &workspaceId, const QString &platform, const QString &optionId);
    // Marks the option the applied one of its profile, and no other.
    void markBioApplied(const QString &workspaceId, const QString &platform, const QString &optionId);

private:
    Database &_db;
};

} // namespace backend
