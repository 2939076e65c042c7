/*
 * Issues and redeems the one-use state texts of consent pages. create hands out a random text and
 * stores its hash; find and consume hash the text they are given and look for that hash within the
 * same flow. find only reports expiry and use, so the caller has to judge both, and consume is
 * what finally spends the state.
 */
#include "store/consent_state_store.h"

#include "identity/jwt.h"
#include "store/database.h"

#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace backend {

QString ConsentStateStore::flowName(ConsentFlow flow)
{
    // These names are stored in rows and matched again later, so renaming one makes the pending
    // states of that flow impossible to find.
    switch (flow) {
    case ConsentFlow::Publishing:
        return u"publishing"_s;
    case ConsentFlow::Connector:
        return u"connector"_s;
    case ConsentFlow::Integration:
        return u"integration"_s;
    }
    return {};
}

QString ConsentStateStore::create(ConsentFlow flow, const QString &uid, const QString &workspaceId,
                                  const QString &service, qint64 expiresAtMs)
{
    const auto state = jwt::randomToken(32);
    // An empty workspace id is stored as NULL, which find turns back into an empty string.
    _db.exec(u"INSERT INTO consent_states (state_hash, flow, uid, workspace_id, service, expires_at_ms) "
             "VALUES (?, ?, ?, ?, ?, ?)"_s,
             {jwt::sha256Hex(state), flowName(flow), uid,
              workspaceId.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(workspaceId), service,
              expiresAtMs});
    return state;
}

std::optional<ConsentStateStore::State> ConsentStateStore::find(ConsentFlow flow, const QString &state)
{
    if (state.isEmpty())
        return std::nullopt;
    auto query = _db.exec(u"SELECT uid, workspace_id, service, expires_at_ms, used FROM consent_states "
                          "WHERE state_hash = ? AND flow = ?"_s,
                          {jwt::sha256Hex(state), flowName(flow)});
    if (!query.next())
        return std::nullopt;
    return State{.uid = query.value(0).toString(),
                 .workspaceId = query.value(1).toString(),
                 .service = query.value(2).toString(),
                 .expiresAtMs = query.value(3).toLongLong(),
                 .used = query.value(4).toInt() != 0};
}

bool ConsentStateStore::consume(ConsentFlow flow, const QString &state)
{
    // Checking and marking happen in one statement, so of two calls with the same state only one
    // changes the row and gets true. Unknown, already used and other-flow states give false.
    // Expiry is not checked here.
    return _db.exec(u"UPDATE consent_states SET used = 1 WHERE state_hash = ? AND flow = ? AND used = 0"_s,
                    {jwt::sha256Hex(state), flowName(flow)})
               .numRowsAffected()
           == 1;
}

} // namespace backend
