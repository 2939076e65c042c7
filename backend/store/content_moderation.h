#pragma once

#include <QJsonObject>
#include <QStringList>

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

} // namespace content_moderation

} // namespace backend
