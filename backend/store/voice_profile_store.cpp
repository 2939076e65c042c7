/*
 * Serves two separate sets of rows: cloned voices, which belong to a user, and social profiles
 * with their bio options, which belong to a workspace and platform. Voice reads and removals match
 * on the user id as well as the voice id, so a foreign voice looks the same as a missing one.
 * Profiles and bio options are kept as JSON text, and what changes or sorts an option (applied
 * state, creation time, job) sits in columns beside it. Bio options are added first, listed or
 * checked by id, and then one is marked as applied.
 */
#include "store/voice_profile_store.h"

#include "store/database.h"
#include "store/stored_values.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// The column order here is what voiceFrom reads by position, so the two must change together. The
// trailing space lets callers append their WHERE clause directly.
const QString voiceColumns = u"SELECT id, name, description, created_at FROM voice_clones "_s;

VoiceProfileStore::Voice voiceFrom(const QSqlQuery &row)
{
    return {.id = row.value(0).toString(),
            .name = row.value(1).toString(),
            .description = row.value(2).toString(),
            .createdAt = row.value(3).toString()};
}

} // namespace

QList<VoiceProfileStore::Voice> VoiceProfileStore::voices(const QString &uid)
{
    auto query = _db.exec(voiceColumns + u"WHERE uid = ? ORDER BY created_at DESC, rowid DESC"_s, {uid});
    QList<Voice> voices;
    while (query.next())
        voices.append(voiceFrom(query));
    return voices;
}

VoiceProfileStore::Voice VoiceProfileStore::addVoice(const QString &id, const QString &uid, const QString &name,
                                                     const QString &description, const QString &sampleName,
                                                     const QString &sampleType, const QDateTime &now)
{
    // COALESCE stores a description bound as NULL as empty text.
    _db.exec(u"INSERT INTO voice_clones (id, uid, name, description, sample_name, sample_type, created_at) "
             "VALUES (?, ?, ?, COALESCE(?, ''), ?, ?, ?)"_s,
             {id, uid, name, description, sampleName, sampleType, stored::isoText(now)});
    // Reading the row back returns the values the database holds, such as the defaulted
    // description, in the same form as the voice list.
    auto query = _db.exec(voiceColumns + u"WHERE id = ?"_s, {id});
    query.next();
    return voiceFrom(query);
}

std::optional<VoiceProfileStore::Sample> VoiceProfileStore::sampleOf(const QString &voiceId, const QString &uid)
{
    auto query = _db.exec(u"SELECT sample_name, sample_type FROM voice_clones WHERE id = ? AND uid = ?"_s, {voiceId, uid});
    if (!query.next())
        return std::nullopt;
    return Sample{.name = query.value(0).toString(), .type = query.value(1).toString()};
}

std::optional<QString> VoiceProfileStore::removeVoice(const QString &voiceId, const QString &uid)
{
    // The sample name must be read before the row goes, since the row is the only place this
    // method can learn it from. The sample itself is not touched here; the returned name lets the
    // caller remove it.
    const auto sample = _db.scalar(u"SELECT sample_name FROM voice_clones WHERE id = ? AND uid = ?"_s, {voiceId, uid});
    if (!sample.isValid())
        return std::nullopt;
    _db.exec(u"DELETE FROM voice_clones WHERE id = ? AND uid = ?"_s, {voiceId, uid});
    return sample.toString();
}

QJsonObject VoiceProfileStore::profile(const QString &workspaceId, const QString &platform)
{
    const auto data = _db.scalar(u"SELECT data FROM social_profiles WHERE workspace_id = ? AND platform = ?"_s,
                                 {workspaceId, platform});
    // A missing row and stored text that is not a JSON object both give an empty object.
    return data.isValid() ? QJsonDocument::fromJson(data.toString().toUtf8()).object() : QJsonObject();
}

void VoiceProfileStore::saveProfile(const QString &workspaceId, const QString &platform, const QJsonObject &fields,
                                    const QDateTime &now)
{
    // Saving replaces the stored fields as a whole and does not merge them: a field absent from
    // the new object is gone afterwards.
    _db.exec(u"INSERT INTO social_profiles (workspace_id, platform, data, updated_at) VALUES (?, ?, ?, ?) "
             "ON CONFLICT (workspace_id, platform) DO UPDATE SET data = excluded.data, updated_at = excluded.updated_at"_s,
             {workspaceId, platform, stored::compact(fields), stored::isoText(now)});
}

void VoiceProfileStore::addBioOption(const QString &workspaceId, const QString &platform, const QString &jobId,
                                     const QJsonObject &option, const QDateTime &now)
{
    // The row takes its id from the option's own "id", which is what hasBioOption and
    // markBioApplied later match. The applied state is not set here.
    _db.exec(u"INSERT INTO profile_bio_variants (id, workspace_id, platform, job_id, data, created_at) "
             "VALUES (?, ?, ?, ?, ?, ?)"_s,
             {option.value(u"id"_s).toString(), workspaceId, platform, jobId, stored::compact(option),
              stored::isoText(now)});
}

QJsonArray VoiceProfileStore::bioOptions(const QString &workspaceId, const QString &platform)
{
    auto query = _db.exec(u"SELECT data, is_applied, created_at, job_id FROM profile_bio_variants "
                          "WHERE workspace_id = ? AND platform = ? ORDER BY created_at DESC, rowid DESC"_s,
                          {workspaceId, platform});
    QJsonArray options;
    while (query.next()) {
        auto option = QJsonDocument::fromJson(query.value(0).toString().toUtf8()).object();
        // The columns are inserted after parsing, so they win over keys of the same name inside
        // the stored JSON, which markBioApplied never rewrites.
        option.insert(u"is_applied"_s, query.value(1).toInt() != 0);
        option.insert(u"created_at"_s, query.value(2).toString());
        option.insert(u"job_id"_s, query.value(3).toString());
        options.append(option);
    }
    return options;
}

bool VoiceProfileStore::hasBioOption(const QString &workspaceId, const QString &platform, const QString &optionId)
{
    // The workspace and platform must match too, so an id from another profile counts as absent.
    return _db.scalar(u"SELECT id FROM profile_bio_variants WHERE id = ? AND workspace_id = ? AND platform = ?"_s,
                      {optionId, workspaceId, platform})
        .isValid();
}

void VoiceProfileStore::markBioApplied(const QString &workspaceId, const QString &platform, const QString &optionId)
{
    // One statement sets the chosen row to 1 and the profile's other rows to 0, so there is no
    // moment with two applied options. An id that is not in this profile clears them all;
    // hasBioOption can tell beforehand.
    _db.exec(u"UPDATE profile_bio_variants SET is_applied = (id = ?) WHERE workspace_id = ? AND platform = ?"_s,
             {optionId, workspaceId, platform});
}

} // namespace backend
