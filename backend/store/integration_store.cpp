#include "store/integration_store.h"

#include "identity/jwt.h"
#include "store/database.h"
#include "store/stored_values.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

QJsonObject objectOf(const QVariant &text)
{
    return QJsonDocument::fromJson(text.toString().toUtf8()).object();
}

} // namespace

QString IntegrationStore::userScope(const QString &uid)
{
    return u"user:"_s + uid;
}

std::optional<QJsonObject> IntegrationStore::connection(const QString &scope, const QString &service)
{
    auto query = _db.exec(u"SELECT data FROM integration_connections WHERE scope = ? AND service = ?"_s,
                          {scope, service});
    if (!query.next())
        return std::nullopt;
    return objectOf(query.value(0));
}

void IntegrationStore::save(const QString &scope, const QString &service, const QJsonObject &data,
                            const QDateTime &now, const std::optional<QString> &sealedSecret)
{
    const auto time = stored::isoText(now);
    _db.exec(u"INSERT INTO integration_connections (scope, service, data, secret, updated_at) VALUES (?, ?, ?, COALESCE(?, ''), ?) "
             "ON CONFLICT(scope, service) DO UPDATE SET data = excluded.data, updated_at = excluded.updated_at"_s,
             {scope, service, stored::compact(data), sealedSecret.value_or(QString()), time});
    if (sealedSecret)
        _db.exec(u"UPDATE integration_connections SET secret = ? WHERE scope = ? AND service = ?"_s,
                 {*sealedSecret, scope, service});
}

void IntegrationStore::remove(const QString &scope, const QString &service)
{
    _db.exec(u"DELETE FROM integration_connections WHERE scope = ? AND service = ?"_s, {scope, service});
    _db.exec(u"DELETE FROM integration_items WHERE workspace_id = ? AND service = ?"_s, {scope, service});
}

QString IntegrationStore::secretOf(const QString &scope, const QString &service)
{
    return _db.scalar(u"SELECT secret FROM integration_connections WHERE scope = ? AND service = ?"_s,
                      {scope, service}).toString();
}

QString IntegrationStore::createState(const QString &uid, const QString &workspaceId, const QString &service,
                                      qint64 expiresAtMs)
{
    const auto state = jwt::randomToken(32);
    _db.exec(u"INSERT INTO integration_consent_states (state_hash, uid, workspace_id, service, expires_at) "
             "VALUES (?, ?, ?, ?, ?)"_s,
             {jwt::sha256Hex(state), uid, workspaceId, service, expiresAtMs});
    return state;
}

std::optional<IntegrationStore::ConsentState> IntegrationStore::state(const QString &state)
{
    if (state.isEmpty())
        return std::nullopt;
    auto query = _db.exec(u"SELECT uid, workspace_id, service, expires_at, used FROM integration_consent_states "
                          "WHERE state_hash = ?"_s,
                          {jwt::sha256Hex(state)});
    if (!query.next())
        return std::nullopt;
    ConsentState found;
    found.uid = query.value(0).toString();
    found.workspaceId = query.value(1).toString();
    found.service = query.value(2).toString();
    found.expiresAtMs = query.value(3).toLongLong();
    found.used = query.value(4).toInt() != 0;
    return found;
}

bool IntegrationStore::consumeState(const QString &state)
{
    return _db.exec(u"UPDATE integration_consent_states SET used = 1 WHERE state_hash = ? AND used = 0"_s,
                    {jwt::sha256Hex(state)})
               .numRowsAffected()
           == 1;
}

QString IntegrationStore::addItem(const QString &workspaceId, const QString &service, const QString &kind,
                                  const QJsonObject &data, const QDateTime &now)
{
    const auto id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    _db.exec(u"INSERT INTO integration_items (id, workspace_id, service, kind, data, created_at) "
             "VALUES (?, ?, ?, ?, ?, ?)"_s,
             {id, workspaceId, service, kind, stored::compact(data), stored::isoText(now)});
    return id;
}

QJsonArray IntegrationStore::items(const QString &workspaceId, const QString &service, const QString &kind)
{
    auto query = _db.exec(u"SELECT id, data, created_at FROM integration_items WHERE workspace_id = ? AND service = ? "
                          "AND kind = ? ORDER BY created_at, rowid"_s,
                          {workspaceId, service, kind});
    QJsonArray list;
    while (query.next()) {
        auto item = objectOf(query.value(1));
        item.insert(u"id"_s, query.value(0).toString());
        item.insert(u"created_at"_s, query.value(2).toString());
        list.append(item);
    }
    return list;
}

int IntegrationStore::itemCount(const QString &workspaceId, const QString &service, const QString &kind)
{
    return _db.scalar(u"SELECT COUNT(*) FROM integration_items WHERE workspace_id = ? AND service = ? AND kind = ?"_s,
                      {workspaceId, service, kind}).toInt();
}

QString IntegrationStore::bioPageOwner(const QString &handle)
{
    return _db.scalar(u"SELECT scope FROM integration_connections WHERE service = 'bio-link' "
                      "AND json_extract(data, '$.handle') = ?"_s,
                      {handle}).toString();
}

} // namespace backend
