/*
 * Maps account records, provider links, refresh tokens and one-time codes to rows of four SQL
 * tables. Account lookups all end in one(), which reads the users row and then the account's
 * links. Writes are split: insert and update touch the users row alone, so an account with links
 * also needs linkProvider for each of them. Tokens and codes arrive already hashed, and their
 * revoked, used and expiry values are handed back for the caller to judge, not enforced here.
 */
#include "identity/user_store.h"

#include "store/database.h"

#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// The order is a contract: one() reads these columns by position, 0 to 11, and insert binds its
// values in the same order. A new column has to go into all three places, and into the separate
// list in update.
const QString userColumns =
    u"uid, email, email_verified, display_name, photo_url, password_hash, password_updated_at, "
    "valid_since, disabled, created_at, last_login_at, token_generation"_s;

// Stores empty text as SQL NULL. Reading a NULL back with toString gives an empty string again, so
// records look the same after a round trip.
QVariant nullIfEmpty(const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); }

} // namespace

// The condition is pasted into the SQL as it stands, so it must be fixed text with placeholders;
// anything from outside belongs in the values. Only the first matching row is read.
std::optional<UserRecord> UserStore::one(const QString &where, const QVariantList &values)
{
    auto query = _db.exec(u"SELECT "_s + userColumns + u" FROM users WHERE "_s + where, values);
    if (!query.next())
        return std::nullopt;
    UserRecord user;
    user.uid = query.value(0).toString();
    user.email = query.value(1).toString();
    user.emailVerified = query.value(2).toBool();
    user.displayName = query.value(3).toString();
    user.photoUrl = query.value(4).toString();
    user.passwordHash = query.value(5).toString();
    user.passwordUpdatedAt = query.value(6).toLongLong();
    user.validSince = query.value(7).toLongLong();
    user.disabled = query.value(8).toBool();
    user.createdAt = query.value(9).toLongLong();
    user.lastLoginAt = query.value(10).toLongLong();
    user.tokenGeneration = query.value(11).toLongLong();
    // Ends the first statement once its row is copied, before a second one reads the links.
    query.finish();
    auto links = _db.exec(u"SELECT provider_id, raw_id, email, display_name, photo_url "
                          "FROM user_providers WHERE uid = ? ORDER BY provider_id"_s,
                          {user.uid});
    while (links.next()) {
        user.providers.append({links.value(0).toString(), links.value(1).toString(),
                               links.value(2).toString(), links.value(3).toString(),
                               links.value(4).toString()});
    }
    return user;
}

std::optional<UserRecord> UserStore::byUid(const QString &uid)
{
    return one(u"uid = ?"_s, {uid});
}

std::optional<UserRecord> UserStore::byEmail(const QString &email)
{
    // Accounts without an email hold NULL, which no equality test matches, so an empty address is
    // answered without a query.
    if (email.isEmpty())
        return std::nullopt;
    return one(u"email = ?"_s, {email.toLower()});
}

// Finds the uid that owns the link first, then loads the account through byUid. The result is also
// empty when the link exists but the users row does not.
std::optional<UserRecord> UserStore::byProvider(const QString &providerId, const QString &rawId)
{
    const auto uid = _db.scalar(
        u"SELECT uid FROM user_providers WHERE provider_id = ? AND raw_id = ?"_s,
        {providerId, rawId});
    if (!uid.isValid())
        return std::nullopt;
    return byUid(uid.toString());
}

void UserStore::insert(const UserRecord &user)
{
    _db.exec(u"INSERT INTO users ("_s + userColumns + u") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
             {user.uid, nullIfEmpty(user.email.toLower()), user.emailVerified,
              nullIfEmpty(user.displayName), nullIfEmpty(user.photoUrl),
              nullIfEmpty(user.passwordHash), user.passwordUpdatedAt, user.validSince,
              user.disabled, user.createdAt, user.lastLoginAt, user.tokenGeneration});
}

// Overwrites every column in the list, so pass a complete record, normally one just loaded: a
// blank passwordHash would set the stored hash to NULL. The creation time is left out and stays as
// inserted. An unknown uid changes nothing and is not reported.
void UserStore::update(const UserRecord &user)
{
    _db.exec(u"UPDATE users SET email = ?, email_verified = ?, display_name = ?, photo_url = ?, "
             "password_hash = ?, password_updated_at = ?, valid_since = ?, disabled = ?, "
             "last_login_at = ?, token_generation = ? WHERE uid = ?"_s,
             {nullIfEmpty(user.email.toLower()), user.emailVerified, nullIfEmpty(user.displayName),
              nullIfEmpty(user.photoUrl), nullIfEmpty(user.passwordHash), user.passwordUpdatedAt,
              user.validSince, user.disabled, user.lastLoginAt, user.tokenGeneration, user.uid});
}

void UserStore::remove(const QString &uid)
{
    _db.exec(u"DELETE FROM users WHERE uid = ?"_s, {uid});
}

void UserStore::linkProvider(const QString &uid, const ProviderLink &link)
{
    // A row that clashes on a unique key is replaced whole, so linking again refreshes the
    // details, and a field that is empty this time becomes NULL.
    _db.exec(u"INSERT OR REPLACE INTO user_providers "
             "(uid, provider_id, raw_id, email, display_name, photo_url) VALUES (?, ?, ?, ?, ?, ?)"_s,
             {uid, link.providerId, link.rawId, nullIfEmpty(link.email),
              nullIfEmpty(link.displayName), nullIfEmpty(link.photoUrl)});
}

void UserStore::unlinkProvider(const QString &uid, const QString &providerId)
{
    _db.exec(u"DELETE FROM user_providers WHERE uid = ? AND provider_id = ?"_s, {uid, providerId});
}

// Takes the first "phone" link, or gives an empty string without one. It sees only the links held
// in this record, so they must have been loaded or filled in.
QString UserRecord::phoneNumber() const
{
    for (const auto &link : providers) {
        if (link.providerId == u"phone"_s)
            return link.rawId;
    }
    return {};
}

void UserStore::storeRefreshToken(const QString &tokenHash, const RefreshTokenRow &row,
                                  qint64 nowMs)
{
    // The units differ: created_at is in milliseconds, auth_time in seconds. The row's revoked
    // flag is not written.
    _db.exec(u"INSERT INTO refresh_tokens "
             "(token_hash, uid, created_at, auth_time, sign_in_provider) VALUES (?, ?, ?, ?, ?)"_s,
             {tokenHash, row.uid, nowMs, row.authTime, row.signInProvider});
}

// A revoked token is still returned, so the caller can tell it from an unknown one and has to
// check the flag.
std::optional<RefreshTokenRow> UserStore::refreshToken(const QString &tokenHash)
{
    auto query = _db.exec(u"SELECT uid, auth_time, sign_in_provider, revoked "
                          "FROM refresh_tokens WHERE token_hash = ?"_s,
                          {tokenHash});
    if (!query.next())
        return std::nullopt;
    return RefreshTokenRow{query.value(0).toString(), query.value(1).toLongLong(),
                           query.value(2).toString(), query.value(3).toBool()};
}

void UserStore::revokeRefreshTokens(const QString &uid)
{
    // The rows stay in place, so later lookups find these tokens with revoked set.
    _db.exec(u"UPDATE refresh_tokens SET revoked = 1 WHERE uid = ?"_s, {uid});
}

void UserStore::storeOobCode(const QString &codeHash, const OobCodeRow &row, qint64 nowMs)
{
    _db.exec(u"INSERT INTO oob_codes (code_hash, kind, uid, email, created_at, expires_at) "
             "VALUES (?, ?, ?, ?, ?, ?)"_s,
             {codeHash, row.kind, row.uid, row.email.toLower(), nowMs, row.expiresAt});
}

std::optional<OobCodeRow> UserStore::oobCode(const QString &codeHash)
{
    // Expired and used codes are returned too; the caller compares expiresAt, in milliseconds,
    // with its clock and checks used.
    auto query = _db.exec(
        u"SELECT kind, uid, email, expires_at, used FROM oob_codes WHERE code_hash = ?"_s,
        {codeHash});
    if (!query.next())
        return std::nullopt;
    return OobCodeRow{query.value(0).toString(), query.value(1).toString(),
                      query.value(2).toString(), query.value(3).toLongLong(),
                      query.value(4).toBool()};
}

void UserStore::markOobCodeUsed(const QString &codeHash)
{
    // Keeps the row, so presenting the same code again finds it with used set.
    _db.exec(u"UPDATE oob_codes SET used = 1 WHERE code_hash = ?"_s, {codeHash});
}

} // namespace backend
