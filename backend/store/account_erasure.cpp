#include "store/account_erasure.h"

#include "store/database.h"

#include <QString>

using namespace Qt::StringLiterals;

namespace backend {

const std::vector<AccountRows> &accountRows()
{
    using Key = AccountRows::Key;
    static const std::vector<AccountRows> rows = {
        // What belongs to the account's workspaces without a foreign key to them; the projects
        // of others in them stay theirs, outside any workspace, as when a workspace is deleted.
        {"integration_items", "workspace_id", Key::OwnedWorkspace},
        {"integration_connections", "scope", Key::OwnedWorkspace},
        {"projects", "workspace_id", Key::OwnedWorkspace, "NULL"},
        // The indexer empties a removed workspace's search index a piece at a time; meanwhile
        // the index names no workspace.
        {"kb_indexes", "workspace_id", Key::OwnedWorkspace, "'removed:' || number"},
        // The workspaces take their posts, documents, chats, deals, cadences, bots and the
        // rest with them.
        {"workspaces", "owner_uid", Key::Uid},
        {"workspace_shares", "uid", Key::Uid},
        {"workspace_share_links", "created_by", Key::Uid},
        {"workspace_activity", "uid", Key::Uid},
        {"chat_conversations", "owner_uid", Key::Uid},
        {"chat_actions", "uid", Key::Uid},
        // A connection holds the account's own credential of the outside service.
        {"connector_links", "connected_by", Key::Uid},
        {"integration_connections", "scope", Key::UserScope},
        {"consent_states", "uid", Key::Uid},
        {"b_roll_timelines", "uid", Key::Uid},
        // What it wrote in workspaces shared with it is the workspace's.
        {"social_posts", "author_uid", Key::Uid, "''"},
        {"kb_documents", "author_uid", Key::Uid, "''"},
        {"brand_deals", "created_by", Key::Uid, "''"},
        {"automation_webhooks", "created_by", Key::Uid, "''"},
        // The projects take their members and public links with them.
        {"projects", "owner_uid", Key::Uid},
        {"project_members", "uid", Key::Uid},
        {"project_public_shares", "created_by", Key::Uid},
        {"project_idempotency", "uid", Key::Uid},
        {"generations", "uid", Key::Uid},
        // Flags quote the account's generations.
        {"content_flags", "json_extract(data, '$.uid')", Key::Uid},
        {"jobs", "uid", Key::Uid},
        {"editor_projects", "uid", Key::Uid},
        {"long_form_plans", "owner_uid", Key::Uid},
        {"avatar_videos", "owner_uid", Key::Uid},
        {"avatars", "owner_uid", Key::Uid},
        {"voice_clones", "uid", Key::Uid},
        {"platform_connections", "uid", Key::Uid},
        {"platform_posts", "uid", Key::Uid},
        {"developer_apps", "uid", Key::Uid},
        {"custom_mcp_servers", "uid", Key::Uid},
        {"feedback", "uid", Key::Uid},
        {"email_preferences", "uid", Key::Uid},
        {"email_outbox", "uid", Key::Uid},
        // Also what others sent to the address.
        {"email_outbox", "recipient", Key::Email},
        {"welcome_emails", "uid", Key::Uid},
        {"device_sessions", "uid", Key::Uid},
        {"user_accounts", "uid", Key::Uid},
        // The identity's own rows.
        {"oob_codes", "uid", Key::Uid},
        {"refresh_tokens", "uid", Key::Uid},
        {"user_providers", "uid", Key::Uid},
        {"users", "uid", Key::Uid},
    };
    return rows;
}

void eraseAccount(Database &database, const QString &uid, const QString &email)
{
    using Key = AccountRows::Key;
    for (const auto &place : accountRows()) {
        // The names are our own constants; only the key is bound.
        const QString column = QString::fromLatin1(place.column);
        QString where = column + u" = ?"_s;
        QVariant key = uid;
        switch (place.key) {
        case Key::Uid:
            break;
        case Key::Email:
            // An account without an address must not match the rows that have none.
            if (email.isEmpty())
                continue;
            where = column + u" = ? COLLATE NOCASE"_s;
            key = email;
            break;
        case Key::UserScope:
            key = QString(u"user:"_s + uid);
            break;
        case Key::OwnedWorkspace:
            where = column + u" IN (SELECT id FROM workspaces WHERE owner_uid = ?)"_s;
            break;
        }
        const QString table = QString::fromLatin1(place.table);
        const QString statement = place.replacement
            ? u"UPDATE %1 SET %2 = %3 WHERE %4"_s.arg(table, column, QString::fromLatin1(place.replacement), where)
            : u"DELETE FROM %1 WHERE %2"_s.arg(table, where);
        database.exec(statement, {key});
    }
}

} // namespace backend
