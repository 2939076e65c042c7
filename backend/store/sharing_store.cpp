/*
 * Reads and writes the rows behind workspace invite links, collaborators and activity, project
 * members and public links, and user feedback, and shapes them as JSON. A new link's token is
 * returned in clear by the create call, while its row gets the token's SHA-256 hash and, when a
 * SecretBox is given, a copy sealed under the row's id. An incoming token is hashed and matched
 * against that hash; listings unseal the copy instead. Revoking sets a flag and keeps the row, and
 * some lookups return revoked rows, so a caller must know which kind it uses. Lists of people get
 * their names through userSummary.
 */
#include "store/sharing_store.h"

#include "identity/jwt.h"
#include "store/database.h"
#include "store/secret_box.h"
#include "store/stored_secrets.h"
#include "store/stored_values.h"

#include <QJsonDocument>
#include <QList>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace backend {

using stored::compact;
using stored::isoText;

namespace {

using stored::newId;

// 32 random bytes: links cannot be guessed.
QString newToken() { return jwt::randomToken(32); }

// An empty optional becomes JSON null, which clients see as "no expiry". Zero is a real time here,
// the start of 1970 in UTC, and is not treated as empty.
QJsonValue timeOrNull(const std::optional<qint64> &ms)
{
    if (!ms)
        return QJsonValue::Null;
    return isoText(QDateTime::fromMSecsSinceEpoch(*ms, QTimeZone::utc()));
}

} // namespace

// Answers for an unknown uid too: the id is kept and both texts are empty, so a member or activity
// list still shows an entry whose user row is gone.
QJsonObject userSummary(Database &database, const QString &uid)
{
    auto query = database.exec(u"SELECT email, display_name FROM users WHERE uid = ?"_s, {uid});
    QJsonObject user{{u"user_id"_s, uid}};
    const bool found = query.next();
    const auto email = found ? query.value(0).toString() : QString();
    auto name = found ? query.value(1).toString() : QString();
    // Without a display name the part of the email before the @ stands in; an email with no @ is
    // used whole.
    if (name.isEmpty())
        name = email.section(u'@', 0, 0);
    user.insert(u"email"_s, email);
    user.insert(u"display_name"_s, name);
    return user;
}

// ---- workspaces

QJsonObject WorkspaceSharingStore::createLink(const QString &workspaceId, const QString &permission,
                                              const QString &createdBy, const QDateTime &now,
                                              const SecretBox &secrets)
{
    // The id has to exist before the insert, because the token is sealed under a label made from
    // it. links() builds the same label from the row's id to open the copy.
    const auto id = newId();
    const auto token = newToken();
    // token_hashed is written as 1 because linkByToken only matches rows with that mark;
    // convertShareLinks in stored_secrets.cpp turns rows marked 0 into this form.
    _db.exec(u"INSERT INTO workspace_share_links (id, workspace_id, token_hash, token_sealed, token_hashed, "
             "permission, created_by, created_at) VALUES (?, ?, ?, ?, 1, ?, ?, ?)"_s,
             {id, workspaceId, jwt::sha256Hex(token), secrets.seal(token, secret_label::workspaceLink(id)),
              permission, createdBy, isoText(now)});
    // The token goes back in clear here, since the row holds only its hash and the sealed copy.
    return {{u"id"_s, id},
            {u"workspace_id"_s, workspaceId},
            {u"token"_s, token},
            {u"permission"_s, permission},
            {u"created_at"_s, isoText(now)}};
}

QJsonArray WorkspaceSharingStore::links(const QString &workspaceId, const SecretBox &secrets)
{
    // The id settles the order of links created at the same time, so the list does not shuffle
    // between calls.
    auto query = _db.exec(u"SELECT id, token_sealed, permission, created_at FROM workspace_share_links "
                          "WHERE workspace_id = ? AND revoked = 0 ORDER BY created_at DESC, id"_s,
                          {workspaceId});
    QJsonArray list;
    while (query.next()) {
        const auto id = query.value(0).toString();
        // A copy that does not open gives an empty token, but the link is still listed, so it can
        // be seen and revoked by its id.
        list.append(QJsonObject{{u"id"_s, id},
                                {u"workspace_id"_s, workspaceId},
                                {u"token"_s, secrets.openOrEmpty(query.value(1).toString(), secret_label::workspaceLink(id))},
                                {u"permission"_s, query.value(2).toString()},
                                {u"created_at"_s, query.value(3).toString()}});
    }
    return list;
}

// The update matches on the workspace as well as the link, so an id from another workspace changes
// nothing. A second call for the same link gives false, because the row no longer has revoked = 0.
bool WorkspaceSharingStore::revokeLink(const QString &workspaceId, const QString &linkId)
{
    return _db.exec(u"UPDATE workspace_share_links SET revoked = 1 WHERE id = ? AND workspace_id = ? "
                    "AND revoked = 0"_s,
                    {linkId, workspaceId})
               .numRowsAffected()
           > 0;
}

// Finds a link by hashing the presented token. Revoked links are found as well and carry revoked =
// true, so a caller must check that flag before it grants anything; none means the token is
// unknown.
std::optional<WorkspaceSharingStore::Link> WorkspaceSharingStore::linkByToken(const QString &token)
{
    auto query = _db.exec(u"SELECT id, workspace_id, permission, revoked FROM workspace_share_links "
                          "WHERE token_hash = ? AND token_hashed = 1"_s,
                          {jwt::sha256Hex(token)});
    if (!query.next())
        return std::nullopt;
    return Link{.id = query.value(0).toString(),
                .workspaceId = query.value(1).toString(),
                .token = token,
                .permission = query.value(2).toString(),
                .revoked = query.value(3).toInt() != 0};
}

QJsonArray WorkspaceSharingStore::collaborators(const QString &workspaceId)
{
    auto query = _db.exec(u"SELECT uid, access, created_at FROM workspace_shares WHERE workspace_id = ? "
                          "ORDER BY created_at, uid"_s,
                          {workspaceId});
    // The rows are read to the end first, since userSummary runs a query of its own for each
    // person.
    QList<std::tuple<QString, QString, QString>> rows;
    while (query.next())
        rows.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
    QJsonArray list;
    for (const auto &[uid, access, joined] : rows) {
        auto member = userSummary(_db, uid);
        member.insert(u"permission"_s, access);
        member.insert(u"joined_at"_s, joined);
        list.append(member);
    }
    return list;
}

// Only changes an existing share: a user without one is not added, and the result is false.
// Setting the access a user already has still matches the row and gives true.
bool WorkspaceSharingStore::setPermission(const QString &workspaceId, const QString &uid,
                                          const QString &permission)
{
    return _db.exec(u"UPDATE workspace_shares SET access = ? WHERE workspace_id = ? AND uid = ?"_s,
                    {permission, workspaceId, uid})
               .numRowsAffected()
           > 0;
}

bool WorkspaceSharingStore::removeMember(const QString &workspaceId, const QString &uid)
{
    return _db.exec(u"DELETE FROM workspace_shares WHERE workspace_id = ? AND uid = ?"_s, {workspaceId, uid})
               .numRowsAffected()
           > 0;
}

// Appends one entry. The details are stored as compact JSON text, which activity() parses back
// into an object.
void WorkspaceSharingStore::record(const QString &workspaceId, const QString &uid, const QString &action,
                                   const QJsonObject &details, const QDateTime &now)
{
    _db.exec(u"INSERT INTO workspace_activity (id, workspace_id, uid, action, details, created_at) "
             "VALUES (?, ?, ?, ?, ?, ?)"_s,
             {newId(), workspaceId, uid, action, compact(details), isoText(now)});
}

QJsonArray WorkspaceSharingStore::activity(const QString &workspaceId, int limit)
{
    // rowid breaks ties between entries of the same millisecond, newest first.
    auto query = _db.exec(u"SELECT id, uid, action, details, created_at FROM workspace_activity "
                          "WHERE workspace_id = ? ORDER BY created_at DESC, rowid DESC LIMIT ?"_s,
                          {workspaceId, limit});
    // Entries are collected before the names are looked up, so the activity query is finished when
    // userSummary starts its own.
    QList<QJsonObject> rows;
    while (query.next()) {
        rows.append({{u"id"_s, query.value(0).toString()},
                     {u"user_id"_s, query.value(1).toString()},
                     {u"action"_s, query.value(2).toString()},
                     {u"details"_s, QJsonDocument::fromJson(query.value(3).toString().toUtf8()).object()},
                     {u"created_at"_s, query.value(4).toString()}});
    }
    QJsonArray list;
    for (auto entry : rows) {
        // Names are looked up at reading time, not stored with the entry: an old entry shows the
        // user's present name and email.
        const auto user = userSummary(_db, entry.value(u"user_id"_s).toString());
        entry.insert(u"user_name"_s, user.value(u"display_name"_s));
        entry.insert(u"user_email"_s, user.value(u"email"_s));
        list.append(entry);
    }
    return list;
}

// ---- projects

QString ProjectSharingStore::memberPermission(const QString &projectId, const QString &uid)
{
    return _db.scalar(u"SELECT permission FROM project_members WHERE project_id = ? AND uid = ?"_s,
                      {projectId, uid})
        .toString();
}

// Joining again changes nothing: on a conflict the first permission and joined_at stay. A member
// with "read" who comes back through a "write" link keeps "read".
void ProjectSharingStore::addMember(const QString &projectId, const QString &uid, const QString &permission,
                                    const QDateTime &now)
{
    _db.exec(u"INSERT INTO project_members (project_id, uid, permission, joined_at) VALUES (?, ?, ?, ?) "
             "ON CONFLICT (project_id, uid) DO NOTHING"_s,
             {projectId, uid, permission, isoText(now)});
}

bool ProjectSharingStore::removeMember(const QString &projectId, const QString &uid)
{
    return _db.exec(u"DELETE FROM project_members WHERE project_id = ? AND uid = ?"_s, {projectId, uid})
               .numRowsAffected()
           > 0;
}

QJsonArray ProjectSharingStore::members(const QString &projectId)
{
    auto query = _db.exec(u"SELECT uid, permission, joined_at FROM project_members WHERE project_id = ? "
                          "ORDER BY joined_at, uid"_s,
                          {projectId});
    // Same two steps as in collaborators(): all rows first, then one user lookup for each.
    QList<std::tuple<QString, QString, QString>> rows;
    while (query.next())
        rows.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
    QJsonArray list;
    for (const auto &[uid, permission, joined] : rows) {
        auto member = userSummary(_db, uid);
        member.insert(u"permission"_s, permission);
        member.insert(u"joined_at"_s, joined);
        list.append(member);
    }
    return list;
}

QJsonObject ProjectSharingStore::createPublicShare(const QString &projectId, const QString &createdBy,
                                                   std::optional<qint64> expiresAtMs, const QDateTime &now,
                                                   const QString &expiresIn, const SecretBox *secrets)
{
    const auto id = newId();
    const auto token = newToken();
    // Typed null variants are bound as SQL NULL. In expires_at NULL means the link never expires,
    // and the queries below test for it; a 0 would read as a time long past.
    const QVariant expires = expiresAtMs ? QVariant(*expiresAtMs) : QVariant(QMetaType(QMetaType::LongLong));
    // Without secrets the copy stays NULL: the link works by its hash, but livePublicShare skips
    // it because its token cannot be shown again.
    const QVariant sealed = secrets ? QVariant(secrets->seal(token, secret_label::publicShare(id)))
                                    : QVariant(QMetaType(QMetaType::QString));
    const QVariant lifetime = expiresIn.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(expiresIn);
    _db.exec(u"INSERT INTO project_public_shares (id, project_id, token_hash, token_sealed, token_hashed, "
             "created_by, created_at, expires_at, expires_in) VALUES (?, ?, ?, ?, 1, ?, ?, ?, ?)"_s,
             {id, projectId, jwt::sha256Hex(token), sealed, createdBy, isoText(now), expires, lifetime});
    QJsonObject share{{u"id"_s, id},
                      {u"share_id"_s, id},
                      {u"project_id"_s, projectId},
                      {u"token"_s, token},
                      {u"expires_at"_s, timeOrNull(expiresAtMs)},
                      {u"view_count"_s, 0},
                      {u"created_at"_s, isoText(now)}};
    if (!expiresIn.isEmpty())
        share.insert(u"expires_in"_s, expiresIn);
    return share;
}

// Looks the link up by id alone and checks neither revocation nor expiry; livePublicShare filters
// those before it calls this, and another caller has to do the same if it needs a live link.
QJsonObject ProjectSharingStore::publicShareForm(const QString &shareId, const SecretBox &secrets)
{
    auto query = _db.exec(u"SELECT project_id, token_sealed, expires_at, expires_in, view_count, created_at "
                          "FROM project_public_shares WHERE id = ?"_s,
                          {shareId});
    if (!query.next())
        return {};
    std::optional<qint64> expires;
    // The null test comes before the conversion because NULL would convert to 0, turning a link
    // without expiry into one that ended in 1970.
    if (!query.value(2).isNull())
        expires = query.value(2).toLongLong();
    QJsonObject share{{u"id"_s, shareId},
                      {u"share_id"_s, shareId},
                      {u"project_id"_s, query.value(0).toString()},
                      {u"expires_at"_s, timeOrNull(expires)},
                      {u"view_count"_s, query.value(4).toInt()},
                      {u"created_at"_s, query.value(5).toString()}};
    if (!query.value(3).isNull())
        share.insert(u"expires_in"_s, query.value(3).toString());
    if (!query.value(1).isNull()) {
        // The token is left out, not set to empty, when the copy does not open. livePublicShare
        // relies on that and tests for the key.
        if (const auto token = secrets.open(query.value(1).toString(), secret_label::publicShare(shareId));
            token && !token->isEmpty())
            share.insert(u"token"_s, *token);
    }
    return share;
}

// Takes the candidate ids newest first and returns the first whose token can be opened. If the
// newest copy does not open, an older live link is given in its place.
QJsonObject ProjectSharingStore::livePublicShare(const QString &projectId, qint64 nowMs, const SecretBox &secrets)
{
    // Links written before they were sealed cannot be shown again; the newest sealed one wins.
    auto query = _db.exec(u"SELECT id FROM project_public_shares WHERE project_id = ? AND revoked = 0 "
                          "AND token_sealed IS NOT NULL AND (expires_at IS NULL OR expires_at > ?) "
                          "ORDER BY created_at DESC, rowid DESC"_s,
                          {projectId, nowMs});
    // The ids are collected before the loop because publicShareForm queries the same table for
    // each.
    QStringList ids;
    while (query.next())
        ids.append(query.value(0).toString());
    for (const auto &id : ids) {
        auto share = publicShareForm(id, secrets);
        if (share.contains(u"token"_s))
            return share;
    }
    return {};
}

std::optional<ProjectSharingStore::PublicShare> ProjectSharingStore::publicShareOf(const QString &projectId,
                                                                                  const QString &shareId,
                                                                                  qint64 nowMs)
{
    // Both the id and the project must match, so a share id of another project counts as unknown.
    auto query = _db.exec(u"SELECT expires_at FROM project_public_shares WHERE id = ? AND project_id = ? "
                          "AND revoked = 0"_s,
                          {shareId, projectId});
    if (!query.next())
        return std::nullopt;
    PublicShare share{.id = shareId, .projectId = projectId};
    if (!query.value(0).isNull())
        share.expiresAtMs = query.value(0).toLongLong();
    // The expiry moment itself is already too late: with an expiry of 1000 the link is live at 999
    // and gone at 1000. The expires_at > ? test in livePublicShare draws the same line, and the
    // two must stay in step.
    if (share.expiresAtMs && *share.expiresAtMs <= nowMs)
        return std::nullopt;
    return share;
}

// Only the revoked flag blocks the change. A link that has run out but was not revoked becomes
// live again with a later expiry, and an empty expiresAtMs removes the limit.
bool ProjectSharingStore::setPublicShareExpiry(const QString &shareId, std::optional<qint64> expiresAtMs,
                                               const QString &expiresIn)
{
    const QVariant expires = expiresAtMs ? QVariant(*expiresAtMs) : QVariant(QMetaType(QMetaType::LongLong));
    return _db.exec(u"UPDATE project_public_shares SET expires_at = ?, expires_in = ? WHERE id = ? "
                    "AND revoked = 0"_s,
                    {expires, expiresIn, shareId})
               .numRowsAffected()
           > 0;
}

bool ProjectSharingStore::revokePublicShare(const QString &projectId, const QString &shareId)
{
    return _db.exec(u"UPDATE project_public_shares SET revoked = 1 WHERE id = ? AND project_id = ? "
                    "AND revoked = 0"_s,
                    {shareId, projectId})
               .numRowsAffected()
           > 0;
}

// The count leaves out links revoked before, but takes in those that have expired without being
// revoked, as expiry does not set the flag.
int ProjectSharingStore::revokeAllPublicShares(const QString &projectId)
{
    return _db.exec(u"UPDATE project_public_shares SET revoked = 1 WHERE project_id = ? AND revoked = 0"_s,
                    {projectId})
        .numRowsAffected();
}

// Unlike publicShareOf, this returns revoked and expired links too. The caller must compare
// expiresAtMs with the current time and look at revoked before it shows the project.
std::optional<ProjectSharingStore::PublicShare> ProjectSharingStore::publicShareByToken(const QString &token)
{
    auto query = _db.exec(u"SELECT id, project_id, expires_at, revoked FROM project_public_shares "
                          "WHERE token_hash = ? AND token_hashed = 1"_s,
                          {jwt::sha256Hex(token)});
    if (!query.next())
        return std::nullopt;
    PublicShare share{.id = query.value(0).toString(), .projectId = query.value(1).toString()};
    if (!query.value(2).isNull())
        share.expiresAtMs = query.value(2).toLongLong();
    share.revoked = query.value(3).toInt() != 0;
    return share;
}

// Counts for any id it is given, live or not, so the link has to be checked first. The addition is
// done inside SQL, so two views at once do not overwrite each other's count.
int ProjectSharingStore::countView(const QString &shareId)
{
    _db.exec(u"UPDATE project_public_shares SET view_count = view_count + 1 WHERE id = ?"_s, {shareId});
    return _db.scalar(u"SELECT view_count FROM project_public_shares WHERE id = ?"_s, {shareId}).toInt();
}

// ---- feedback

QString FeedbackStore::add(const QString &uid, const QString &category, const QString &message,
                           const QDateTime &now)
{
    // The id is made here, not by the database, so it can be returned without reading the row
    // back.
    const auto id = newId();
    _db.exec(u"INSERT INTO feedback (id, uid, category, message, created_at) VALUES (?, ?, ?, ?, ?)"_s,
             {id, uid, category, message, isoText(now)});
    return id;
}

QJsonArray FeedbackStore::all()
{
    // Ordering by rowid follows the order of insertion, whatever the clock said when the entries
    // were written.
    auto query = _db.exec(u"SELECT id, uid, category, message, created_at FROM feedback ORDER BY rowid"_s);
    QJsonArray list;
    while (query.next()) {
        list.append(QJsonObject{{u"id"_s, query.value(0).toString()},
                                {u"user_id"_s, query.value(1).toString()},
                                {u"category"_s, query.value(2).toString()},
                                {u"message"_s, query.value(3).toString()},
                                {u"created_at"_s, query.value(4).toString()}});
    }
    return list;
}

} // namespace backend
