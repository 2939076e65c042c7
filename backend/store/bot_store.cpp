/*
 * Stores a workspace's bot settings, its event log and its reviews, each as JSON text beside a few
 * plain columns. Settings are one row per workspace and are replaced whole, while events only add
 * rows. A review starts as pending and is decided at most once, with the token hash as its sole
 * key, so callers hash the token before they call.
 */
#include "store/bot_store.h"

#include "store/database.h"
#include "store/stored_values.h"

#include <QUuid>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace backend {

QJsonObject BotStore::settings(const QString &workspaceId)
{
    auto query = _db.exec(u"SELECT data FROM bot_settings WHERE workspace_id = ?"_s, {workspaceId});
    return query.next() ? stored::parsedObject(query.value(0).toString()) : QJsonObject();
}

void BotStore::saveSettings(const QString &workspaceId, const QJsonObject &settings, const QDateTime &now)
{
    _db.exec(u"INSERT INTO bot_settings (workspace_id, data, updated_at) VALUES (?, ?, ?) "
             u"ON CONFLICT(workspace_id) DO UPDATE SET data = excluded.data, updated_at = excluded.updated_at"_s,
             {workspaceId, stored::compact(settings), stored::isoText(now)});
}

void BotStore::addEvent(const QString &workspaceId, const QJsonObject &event, const QDateTime &now)
{
    _db.exec(u"INSERT INTO bot_events (id, workspace_id, data, created_at) VALUES (?, ?, ?, ?)"_s,
             {QUuid::createUuid().toString(QUuid::WithoutBraces), workspaceId, stored::compact(event),
              stored::isoText(now)});
}

QJsonArray BotStore::events(const QString &workspaceId, int limit)
{
    // Events logged at the same time are ordered by rowid, the later insert first, so the limit
    // cuts off the oldest ones.
    auto query = _db.exec(u"SELECT id, data, created_at FROM bot_events WHERE workspace_id = ? "
                          u"ORDER BY created_at DESC, rowid DESC LIMIT ?"_s,
                          {workspaceId, limit});
    QJsonArray events;
    while (query.next()) {
        auto event = stored::parsedObject(query.value(1).toString());
        // The columns are inserted after parsing, so they win over an "id" or "created_at" inside
        // the logged data.
        event.insert(u"id"_s, query.value(0).toString());
        event.insert(u"created_at"_s, query.value(2).toString());
        events.append(event);
    }
    return events;
}

// The literal 'pending' is the state that pendingReview and decideReview test for, so the three
// must change together.
void BotStore::addReview(const QString &tokenHash, const QString &workspaceId, const QJsonObject &review,
                         const QDateTime &now)
{
    _db.exec(u"INSERT INTO bot_reviews (token_hash, workspace_id, data, status, created_at) "
             u"VALUES (?, ?, ?, 'pending', ?)"_s,
             {tokenHash, workspaceId, stored::compact(review), stored::isoText(now)});
}

std::optional<BotStore::Review> BotStore::review(const QString &tokenHash)
{
    auto query = _db.exec(u"SELECT workspace_id, data, status FROM bot_reviews WHERE token_hash = ?"_s, {tokenHash});
    if (!query.next())
        return std::nullopt;
    return Review{query.value(0).toString(), stored::parsedObject(query.value(1).toString()), query.value(2).toString()};
}

std::optional<BotStore::Review> BotStore::pendingReview(const QString &tokenHash)
{
    auto found = review(tokenHash);
    if (!found || found->status != u"pending"_s)
        return std::nullopt;
    return found;
}

// The status test is part of the UPDATE, so of two replies to one review only the first changes a
// row. The second affects 0 rows and gets false, as does an unknown hash. Checking with
// pendingReview first does not replace this result.
bool BotStore::decideReview(const QString &tokenHash, const QString &status)
{
    return _db.exec(u"UPDATE bot_reviews SET status = ? WHERE token_hash = ? AND status = 'pending'"_s, {status, tokenHash})
               .numRowsAffected()
           == 1;
}

} // namespace backend
