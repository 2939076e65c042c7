/*
 * Keeps account data as compact JSON text in SQL tables keyed by uid and parses it back into
 * objects on reading. A save replaces the whole stored object, so a caller that changes one field
 * reads, edits and saves the full one.
 */
#include "store/account_store.h"

#include "store/database.h"
#include "store/stored_values.h"

#include <QJsonDocument>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace backend {

QJsonObject AccountStore::profile(const QString &uid)
{
    return stored::parsedObject(_db.scalar(u"SELECT data FROM user_accounts WHERE uid = ?"_s, {uid}).toString());
}

void AccountStore::saveProfile(const QString &uid, const QJsonObject &profile)
{
    _db.exec(u"INSERT INTO user_accounts (uid, data) VALUES (?, ?) ON CONFLICT(uid) DO UPDATE SET data = excluded.data"_s,
             {uid, stored::compact(profile)});
}

QJsonObject AccountStore::emailPreferences(const QString &uid)
{
    return stored::parsedObject(_db.scalar(u"SELECT data FROM email_preferences WHERE uid = ?"_s, {uid}).toString());
}

void AccountStore::saveEmailPreferences(const QString &uid, const QJsonObject &preferences)
{
    _db.exec(u"INSERT INTO email_preferences (uid, data) VALUES (?, ?) ON CONFLICT(uid) DO UPDATE SET data = excluded.data"_s,
             {uid, stored::compact(preferences)});
}

// The conflict clause makes the check and the note one statement. The first call for a uid affects
// 1 row; a later one affects 0 and gives false, even with another address, and the first address
// and time stay.
bool AccountStore::noteWelcomeMail(const QString &uid, const QString &email, qint64 nowMs)
{
    return _db.exec(u"INSERT INTO welcome_emails (uid, email, sent_at) VALUES (?, ?, ?) ON CONFLICT(uid) DO NOTHING"_s,
                    {uid, email, nowMs})
               .numRowsAffected()
           == 1;
}

// The insert has no conflict clause, so the caller must bring a new id for each mail.
void AccountStore::addOutboxMail(const QString &id, const QString &uid, const QString &kind, const QString &recipient,
                                 const QJsonObject &payload, const QString &createdAt)
{
    _db.exec(u"INSERT INTO email_outbox (id, uid, kind, recipient, payload, created_at) VALUES (?, ?, ?, ?, ?, ?)"_s,
             {id, uid, kind, recipient, stored::compact(payload), createdAt});
}

} // namespace backend
