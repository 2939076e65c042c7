#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <optional>

class QDateTime;

namespace backend {

class Database;

// The operators' moderation queue is fed by the generations themselves: a saved generation
// whose text holds one of the moderation terms is flagged for review.
namespace content_moderation {

// The "moderation_terms" system setting (comma separated), else the built-in default list.
QStringList terms(Database &database);

// Flags the generation when one of its texts holds a term; whether it was flagged.
bool flagIfMatched(Database &database, const QString &uid, const QString &generationId, const QString &type,
                   const QJsonObject &fields, const QDateTime &now);

// The queue: open flags, newest first, each with its id, status and times.
QJsonArray openFlags(Database &database);
// What a flag holds; none when there is no such flag.
std::optional<QJsonObject> flagData(Database &database, const QString &flagId);
// Takes the flag out of the queue with the decision in its data; "remove" removes the flagged
// generation itself.
void resolve(Database &database, const QString &flagId, const QString &action, QJsonObject data, const QDateTime &now);

} // namespace content_moderation

} // namespace backend
