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
