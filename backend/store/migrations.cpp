#include "store/migrations.h"

#include "store/database.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace backend {

const std::vector<Migration> &migrations()
{
    static const std::vector<Migration> steps = {
        {1,
         {
             // Accounts of the identity service. Times are milliseconds since the epoch,
             // valid_since is in seconds like the tokens' auth_time.
             uR"(CREATE TABLE users (
                uid TEXT PRIMARY KEY,
                email TEXT UNIQUE,
                email_verified INTEGER NOT NULL DEFAULT 0,
                display_name TEXT,
                photo_url TEXT,
                password_hash TEXT,
                password_updated_at INTEGER,
                valid_since INTEGER NOT NULL DEFAULT 0,
                disabled INTEGER NOT NULL DEFAULT 0,
                created_at INTEGER NOT NULL,
                last_login_at INTEGER))"_s,
             uR"(CREATE TABLE user_providers (
                uid TEXT NOT NULL REFERENCES users(uid) ON DELETE CASCADE,
                provider_id TEXT NOT NULL,
                raw_id TEXT NOT NULL,
                email TEXT,
                display_name TEXT,
                photo_url TEXT,
                PRIMARY KEY (provider_id, raw_id)))"_s,
             u"CREATE INDEX user_providers_uid ON user_providers(uid)"_s,
             // Only hashes of refresh tokens and codes are kept.
             uR"(CREATE TABLE refresh_tokens (
                token_hash TEXT PRIMARY KEY,
                uid TEXT NOT NULL REFERENCES users(uid) ON DELETE CASCADE,
                created_at INTEGER NOT NULL,
                auth_time INTEGER NOT NULL,
                sign_in_provider TEXT NOT NULL,
                revoked INTEGER NOT NULL DEFAULT 0))"_s,
             u"CREATE INDEX refresh_tokens_uid ON refresh_tokens(uid)"_s,
             uR"(CREATE TABLE oob_codes (
                code_hash TEXT PRIMARY KEY,
                kind TEXT NOT NULL,
                uid TEXT NOT NULL REFERENCES users(uid) ON DELETE CASCADE,
                email TEXT NOT NULL,
                created_at INTEGER NOT NULL,
                expires_at INTEGER NOT NULL,
                used INTEGER NOT NULL DEFAULT 0))"_s,
         }},
        {2,
         {
             // A workspace's fields live in data (JSON); id, owner and times are the server's.
             uR"(CREATE TABLE workspaces (
                id TEXT PRIMARY KEY,
                owner_uid TEXT NOT NULL,
                data TEXT NOT NULL DEFAULT '{}',
                created_at TEXT NOT NULL,
                updated_at TEXT NOT NULL))"_s,
             u"CREATE INDEX workspaces_owner ON workspaces(owner_uid)"_s,
             uR"(CREATE TABLE workspace_shares (
                workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
                uid TEXT NOT NULL,
                access TEXT NOT NULL CHECK (access IN ('read', 'write')),
                created_at TEXT NOT NULL,
                PRIMARY KEY (workspace_id, uid)))"_s,
             u"CREATE INDEX workspace_shares_uid ON workspace_shares(uid)"_s,
         }},
        {3,
         {
             // Device sessions of the app; a revoked one answers 410 to its heartbeat.
             uR"(CREATE TABLE device_sessions (
                session_id TEXT PRIMARY KEY,
                uid TEXT NOT NULL,
                device_name TEXT NOT NULL DEFAULT '',
                device_type TEXT NOT NULL DEFAULT '',
                platform TEXT NOT NULL DEFAULT '',
                ip_address TEXT NOT NULL DEFAULT '',
                location TEXT NOT NULL DEFAULT '',
                is_revoked INTEGER NOT NULL DEFAULT 0,
                created_at TEXT NOT NULL,
                last_active_at TEXT NOT NULL))"_s,
             u"CREATE INDEX device_sessions_uid ON device_sessions(uid)"_s,
             // Settings operators change at run time, such as the versions the app is told.
             u"CREATE TABLE system_settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)"_s,
         }},
        {4,
         {
             // Posts of a workspace; fields other than status and times live in data (JSON).
             uR"(CREATE TABLE social_posts (
                id TEXT PRIMARY KEY,
                workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
                author_uid TEXT NOT NULL,
                status TEXT NOT NULL DEFAULT 'draft',
                data TEXT NOT NULL DEFAULT '{}',
                created_at TEXT NOT NULL,
                updated_at TEXT NOT NULL))"_s,
             u"CREATE INDEX social_posts_workspace ON social_posts(workspace_id, status)"_s,
             uR"(CREATE TABLE projects (
                id TEXT PRIMARY KEY,
                owner_uid TEXT NOT NULL,
                workspace_id TEXT,
                data TEXT NOT NULL DEFAULT '{}',
                created_at TEXT NOT NULL,
                updated_at TEXT NOT NULL))"_s,
             u"CREATE INDEX projects_owner ON projects(owner_uid)"_s,
             u"CREATE INDEX projects_workspace ON projects(workspace_id)"_s,
             // A retried creation with the same key answers the first project.
             uR"(CREATE TABLE project_idempotency (
                uid TEXT NOT NULL,
                idem_key TEXT NOT NULL,
                project_id TEXT NOT NULL,
                created_at TEXT NOT NULL,
                PRIMARY KEY (uid, idem_key)))"_s,
             uR"(CREATE TABLE generations (
                id TEXT PRIMARY KEY,
                uid TEXT NOT NULL,
                type TEXT NOT NULL,
                data TEXT NOT NULL DEFAULT '{}',
                created_at TEXT NOT NULL))"_s,
             u"CREATE INDEX generations_uid_type ON generations(uid, type)"_s,
         }},
        {5,
         {
             // Which e-mails each user allows (one JSON record per user), and the e-mails the
             // backend would have sent: the local stand-in for delivery.
             u"CREATE TABLE email_preferences (uid TEXT PRIMARY KEY, data TEXT NOT NULL DEFAULT '{}')"_s,
             uR"(CREATE TABLE email_outbox (
                id TEXT PRIMARY KEY,
                uid TEXT NOT NULL,
                kind TEXT NOT NULL,
                recipient TEXT NOT NULL,
                payload TEXT NOT NULL,
                created_at TEXT NOT NULL))"_s,
         }},
    };
    return steps;
}

void migrate(Database &database)
{
    const int current = database.schemaVersion();
    const auto &steps = migrations();
    if (!steps.empty() && current > steps.back().version)
        throw DatabaseError("the database was written by a newer vantrel_backend");
    int previous = 0;
    for (const auto &step : steps) {
        if (step.version <= previous)
            throw std::logic_error("migrations must have rising versions");
        previous = step.version;
        if (step.version <= current)
            continue;
        Database::Transaction transaction(database);
        for (const auto &statement : step.statements)
            database.exec(statement);
        // PRAGMA takes no bound values; the version is our own integer.
        database.exec(u"PRAGMA user_version = "_s + QString::number(step.version));
        transaction.commit();
    }
}

} // namespace backend
