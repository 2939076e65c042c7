#pragma once

#include <QString>

#include <optional>

namespace backend {

class Database;

// What a consent page is for: a publishing platform of the user, a connector of a workspace,
// or an outside service of a workspace. A state of one flow is never found by another.
enum class ConsentFlow { Publishing, Connector, Integration };

// The one-use states of every consent page, in one table: only their hashes are kept, each
// bound to the user who asked, the workspace when there is one, and the service.
class ConsentStateStore {
public:
    explicit ConsentStateStore(Database &database) : _db(database) {}

    struct State {
        QString uid{};
        QString workspaceId{};  // empty for a publishing platform, which belongs to the user
        QString service{};
        qint64 expiresAtMs = 0;
        bool used = false;
    };
    // Gives the state text to hand out.
    QString create(ConsentFlow flow, const QString &uid, const QString &workspaceId, const QString &service,
                   qint64 expiresAtMs);
    std::optional<State> find(ConsentFlow flow, const QString &state);
    // Whether the state was still unused; it is used afterwards.
    bool consume(ConsentFlow flow, const QString &state);

    // The stored name of a flow.
    static QString flowName(ConsentFlow flow);

private:
    Database &_db;
};

} // namespace backend
