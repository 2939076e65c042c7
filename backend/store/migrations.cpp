#include "store/migrations.h"

#include "identity/jwt.h"
#include "store/database.h"
#include "store/knowledge_store.h"

#include <QSqlQuery>
#include <QVariant>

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
        {10,
         {
             // Knowledge-base documents of a workspace; retrieval chunks them when it ranks.
             uR"(CREATE TABLE kb_documents (
                id TEXT PRIMARY KEY,
                workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
                author_uid TEXT NOT NULL,
                title TEXT NOT NULL DEFAULT '',
                source_type TEXT NOT NULL DEFAULT '',
                text TEXT NOT NULL DEFAULT '',
                url TEXT NOT NULL DEFAULT '',
                file_name TEXT NOT NULL DEFAULT '',
                created_at TEXT NOT NULL,
                updated_at TEXT NOT NULL))"_s,
             u"CREATE INDEX kb_documents_workspace ON kb_documents(workspace_id)"_s,
             // Chat conversations belong to one user inside one workspace.
             uR"(CREATE TABLE chat_conversations (
                id TEXT PRIMARY KEY,
                workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
                owner_uid TEXT NOT NULL,
                title TEXT NOT NULL,
                created_at TEXT NOT NULL,
                updated_at TEXT NOT NULL))"_s,
             u"CREATE INDEX chat_conversations_owner ON chat_conversations(workspace_id, owner_uid)"_s,
             uR"(CREATE TABLE chat_messages (
                id TEXT PRIMARY KEY,
                conversation_id TEXT NOT NULL REFERENCES chat_conversations(id) ON DELETE CASCADE,
                role TEXT NOT NULL,
                content TEXT NOT NULL,
                data TEXT NOT NULL DEFAULT '{}',
                created_at TEXT NOT NULL))"_s,
             u"CREATE INDEX chat_messages_conversation ON chat_messages(conversation_id)"_s,
             // Actions the assistant proposed; confirm or cancel resolves a pending one once.
             uR"(CREATE TABLE chat_actions (
                id TEXT PRIMARY KEY,
                workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
                conversation_id TEXT,
                uid TEXT NOT NULL,
                type TEXT NOT NULL,
                params TEXT NOT NULL DEFAULT '{}',
                status TEXT NOT NULL CHECK (status IN ('pending', 'completed', 'cancelled')),
                result TEXT NOT NULL DEFAULT '{}',
                created_at TEXT NOT NULL,
                updated_at TEXT NOT NULL))"_s,
         }},
        {15,
         {
             // Invite links of workspaces; only the owner makes them and revoking keeps the row.
             uR"(CREATE TABLE workspace_share_links (
                id TEXT PRIMARY KEY,
                workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
                token TEXT NOT NULL UNIQUE,
                permission TEXT NOT NULL CHECK (permission IN ('read', 'write')),
                created_by TEXT NOT NULL,
                created_at TEXT NOT NULL,
                revoked INTEGER NOT NULL DEFAULT 0))"_s,
             u"CREATE INDEX workspace_share_links_workspace ON workspace_share_links(workspace_id)"_s,
             uR"(CREATE TABLE workspace_activity (
                id TEXT PRIMARY KEY,
                workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
                uid TEXT NOT NULL,
                action TEXT NOT NULL,
                details TEXT NOT NULL DEFAULT '{}',
                created_at TEXT NOT NULL))"_s,
             u"CREATE INDEX workspace_activity_workspace ON workspace_activity(workspace_id, created_at)"_s,
             // Users who joined a project by link, and its public read-only links.
             uR"(CREATE TABLE project_members (
                project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
                uid TEXT NOT NULL,
                permission TEXT NOT NULL CHECK (permission IN ('read', 'write')),
                joined_at TEXT NOT NULL,
                PRIMARY KEY (project_id, uid)))"_s,
             uR"(CREATE TABLE project_public_shares (
                id TEXT PRIMARY KEY,
                project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
                token TEXT NOT NULL UNIQUE,
                created_by TEXT NOT NULL,
                created_at TEXT NOT NULL,
                expires_at INTEGER,
                revoked INTEGER NOT NULL DEFAULT 0,
                view_count INTEGER NOT NULL DEFAULT 0))"_s,
             u"CREATE INDEX project_public_shares_project ON project_public_shares(project_id)"_s,
         }},
        {16,
         {
             uR"(CREATE TABLE feedback (
                id TEXT PRIMARY KEY,
                uid TEXT NOT NULL,
                category TEXT NOT NULL,
                message TEXT NOT NULL,
                created_at TEXT NOT NULL))"_s,
         }},
        {17,
         {
             // Publishing accounts per user and platform; a connect state lives for one consent.
             uR"(CREATE TABLE platform_connections (
                uid TEXT NOT NULL,
                platform TEXT NOT NULL,
                account_name TEXT NOT NULL DEFAULT '',
                connected_at TEXT NOT NULL,
                PRIMARY KEY (uid, platform)))"_s,
             uR"(CREATE TABLE platform_connect_states (
                state TEXT PRIMARY KEY,
                uid TEXT NOT NULL,
                platform TEXT NOT NULL,
                expires_at INTEGER NOT NULL,
                used INTEGER NOT NULL DEFAULT 0))"_s,
             // Posts handed to a platform, now or at publish_at (milliseconds, UTC).
             uR"(CREATE TABLE platform_posts (
                id TEXT PRIMARY KEY,
                uid TEXT NOT NULL,
                platform TEXT NOT NULL,
                status TEXT NOT NULL CHECK (status IN ('scheduled', 'published', 'failed')),
                data TEXT NOT NULL DEFAULT '{}',
                publish_at INTEGER,
                social_post_id TEXT,
                error TEXT,
                created_at TEXT NOT NULL,
                published_at TEXT))"_s,
             u"CREATE INDEX platform_posts_due ON platform_posts(status, publish_at)"_s,
         }},
        {20,
         {
             // Recurring posting cadences; the fields the app sends live in data (JSON), the
             // run state in columns of the server's.
             uR"(CREATE TABLE cadences (
                id TEXT PRIMARY KEY,
                workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
                data TEXT NOT NULL DEFAULT '{}',
                created_at TEXT NOT NULL,
                updated_at TEXT NOT NULL,
                last_run_at TEXT,
                last_run_status TEXT,
                last_run_error TEXT,
                next_run_at TEXT))"_s,
             u"CREATE INDEX cadences_workspace ON cadences(workspace_id)"_s,
             uR"(CREATE TABLE cadence_runs (
                id TEXT PRIMARY KEY,
                cadence_id TEXT NOT NULL REFERENCES cadences(id) ON DELETE CASCADE,
                workspace_id TEXT NOT NULL,
                data TEXT NOT NULL DEFAULT '{}',
                ran_at TEXT NOT NULL))"_s,
             u"CREATE INDEX cadence_runs_cadence ON cadence_runs(cadence_id, ran_at)"_s,
         }},
        {21,
         {
             // Engagement post-mortems of a workspace and the content rules learned from them;
             // a rule_key names what a rule is about, so a later analysis updates it in place.
             uR"(CREATE TABLE post_mortems (
                id TEXT PRIMARY KEY,
                workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
                data TEXT NOT NULL DEFAULT '{}',
                created_at TEXT NOT NULL))"_s,
             u"CREATE INDEX post_mortems_workspace ON post_mortems(workspace_id, created_at)"_s,
             uR"(CREATE TABLE learned_rules (
                id TEXT PRIMARY KEY,
                workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
                post_mortem_id TEXT,
                rule_key TEXT NOT NULL,
                data TEXT NOT NULL DEFAULT '{}',
                is_active INTEGER NOT NULL DEFAULT 1,
                created_at TEXT NOT NULL,
                updated_at TEXT NOT NULL,
                UNIQUE (workspace_id, rule_key)))"_s,
         }},
        {25,
         {
             // Long generations of every kind; stages, inputs and results are the engine's JSON.
             // Times are milliseconds of the server's clock.
             uR"(CREATE TABLE jobs (
                id TEXT PRIMARY KEY,
                uid TEXT NOT NULL,
                workspace_id TEXT,
                feature TEXT NOT NULL,
                title TEXT NOT NULL DEFAULT '',
                status TEXT NOT NULL,
                input TEXT NOT NULL DEFAULT '{}',
                result TEXT NOT NULL DEFAULT '{}',
                result_url TEXT,
                error TEXT,
                started_ms INTEGER NOT NULL,
                finished_ms INTEGER,
                created_at TEXT NOT NULL,
                updated_at TEXT NOT NULL))"_s,
             u"CREATE INDEX jobs_user ON jobs(uid, created_at)"_s,
         }},
        {26,
         {
             uR"(CREATE TABLE b_roll_timelines (
                id TEXT PRIMARY KEY,
                workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
                uid TEXT NOT NULL,
                data TEXT NOT NULL DEFAULT '{}',
                created_at TEXT NOT NULL))"_s,
             u"CREATE INDEX b_roll_timelines_workspace ON b_roll_timelines(workspace_id, created_at)"_s,
         }},
        {27,
         {
             // The sample file lives in the uploads folder under sample_name, never a client name.
             uR"(CREATE TABLE voice_clones (
                id TEXT PRIMARY KEY,
                uid TEXT NOT NULL,
                name TEXT NOT NULL,
                description TEXT NOT NULL DEFAULT '',
                sample_name TEXT NOT NULL,
                sample_type TEXT NOT NULL,
                created_at TEXT NOT NULL))"_s,
             u"CREATE INDEX voice_clones_user ON voice_clones(uid, created_at)"_s,
         }},
        {28,
         {
             uR"(CREATE TABLE social_profiles (
                workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
                platform TEXT NOT NULL,
                data TEXT NOT NULL DEFAULT '{}',
                updated_at TEXT NOT NULL,
                PRIMARY KEY (workspace_id, platform)))"_s,
             uR"(CREATE TABLE profile_bio_variants (
                id TEXT PRIMARY KEY,
                workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
                platform TEXT NOT NULL,
                job_id TEXT,
                data TEXT NOT NULL DEFAULT '{}',
                is_applied INTEGER NOT NULL DEFAULT 0,
                created_at TEXT NOT NULL))"_s,
             u"CREATE INDEX profile_bio_variants_profile ON profile_bio_variants(workspace_id, platform, created_at)"_s,
         }},
        {30,
         {
             // A workspace's connected outside service (gdrive, slack, canva, figma, adobe_express).
             // Secrets never land here in the clear.
             uR"(CREATE TABLE connector_links (
                workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
                service TEXT NOT NULL,
                data TEXT NOT NULL DEFAULT '{}',
                connected_by TEXT NOT NULL,
                connected_at TEXT NOT NULL,
                last_used_at TEXT,
                PRIMARY KEY (workspace_id, service)))"_s,
             // One-use states of the local consent pages, bound to the user and the workspace.
             uR"(CREATE TABLE connector_states (
                state TEXT PRIMARY KEY,
                uid TEXT NOT NULL,
                workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
                service TEXT NOT NULL,
                expires_at_ms INTEGER NOT NULL,
                used INTEGER NOT NULL DEFAULT 0))"_s,
         }},
        {31,
         {
             uR"(CREATE TABLE automation_webhooks (
                id TEXT PRIMARY KEY,
                workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
                event_type TEXT NOT NULL,
                hook_url TEXT NOT NULL,
                created_by TEXT NOT NULL,
                created_at TEXT NOT NULL,
                last_triggered_at TEXT))"_s,
             u"CREATE INDEX automation_webhooks_workspace ON automation_webhooks(workspace_id, created_at)"_s,
             // Test deliveries the local backend records instead of sending them anywhere.
             uR"(CREATE TABLE connector_deliveries (
                id TEXT PRIMARY KEY,
                workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
                target TEXT NOT NULL,
                target_id TEXT NOT NULL DEFAULT '',
                event_type TEXT NOT NULL,
                payload TEXT NOT NULL DEFAULT '{}',
                created_at TEXT NOT NULL))"_s,
         }},
        {32,
         {
             // Drive backups, kept as files in the backend's own folder.
             uR"(CREATE TABLE drive_backups (
                id TEXT PRIMARY KEY,
                workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
                kind TEXT NOT NULL,
                file_name TEXT NOT NULL,
                stored_name TEXT NOT NULL,
                size INTEGER NOT NULL,
                item_count INTEGER NOT NULL DEFAULT 0,
                created_at TEXT NOT NULL))"_s,
         }},
        {33,
         {
             uR"(CREATE TABLE design_assets (
                id TEXT PRIMARY KEY,
                workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
                provider TEXT NOT NULL,
                data TEXT NOT NULL DEFAULT '{}',
                created_at TEXT NOT NULL))"_s,
             u"CREATE INDEX design_assets_workspace ON design_assets(workspace_id, created_at)"_s,
         }},
        {34,
         {
             uR"(CREATE TABLE brand_deals (
                id TEXT PRIMARY KEY,
                workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
                data TEXT NOT NULL DEFAULT '{}',
                created_by TEXT NOT NULL,
                created_at TEXT NOT NULL,
                updated_at TEXT NOT NULL))"_s,
             u"CREATE INDEX brand_deals_workspace ON brand_deals(workspace_id, created_at)"_s,
             // Attachments and the one contract of a deal, kept as files.
             uR"(CREATE TABLE brand_deal_files (
                id TEXT PRIMARY KEY,
                deal_id TEXT NOT NULL REFERENCES brand_deals(id) ON DELETE CASCADE,
                workspace_id TEXT NOT NULL,
                kind TEXT NOT NULL,
                filename TEXT NOT NULL,
                stored_name TEXT NOT NULL,
                content_type TEXT NOT NULL,
                size INTEGER NOT NULL,
                created_at TEXT NOT NULL))"_s,
             u"CREATE INDEX brand_deal_files_deal ON brand_deal_files(deal_id, kind)"_s,
             // Short-lived download links of deal files; only the token's hash is kept.
             uR"(CREATE TABLE brand_deal_links (
                token_hash TEXT PRIMARY KEY,
                file_id TEXT NOT NULL REFERENCES brand_deal_files(id) ON DELETE CASCADE,
                workspace_id TEXT NOT NULL,
                expires_at_ms INTEGER NOT NULL))"_s,
         }},
        {35,
         {
             // Connections of workspaces (scope = workspace id) or accounts (scope = "user:" + uid)
             // to outside services; the credential is never answered.
             uR"(CREATE TABLE integration_connections (
                scope TEXT NOT NULL,
                service TEXT NOT NULL,
                data TEXT NOT NULL DEFAULT '{}',
                secret TEXT NOT NULL DEFAULT '',
                updated_at TEXT NOT NULL,
                PRIMARY KEY (scope, service)))"_s,
             // One-use states of the consent pages; only their hashes are kept.
             uR"(CREATE TABLE integration_consent_states (
                state_hash TEXT PRIMARY KEY,
                uid TEXT NOT NULL,
                workspace_id TEXT NOT NULL,
                service TEXT NOT NULL,
                expires_at INTEGER NOT NULL,
                used INTEGER NOT NULL DEFAULT 0))"_s,
             // What a connected service holds: synced records, calendar events, booked calls.
             uR"(CREATE TABLE integration_items (
                id TEXT PRIMARY KEY,
                workspace_id TEXT NOT NULL,
                service TEXT NOT NULL,
                kind TEXT NOT NULL,
                data TEXT NOT NULL DEFAULT '{}',
                created_at TEXT NOT NULL))"_s,
             u"CREATE INDEX integration_items_workspace ON integration_items(workspace_id, service, kind)"_s,
         }},
        {40,
         {
             // Welcome e-mails already sent, so that each account gets one.
             u"CREATE TABLE welcome_emails (uid TEXT PRIMARY KEY, email TEXT NOT NULL, sent_at INTEGER NOT NULL)"_s,
         }},
        {45,
         {
             // Developer applications of a user; only a hash of each API key is kept.
             uR"(CREATE TABLE developer_apps (
                id TEXT PRIMARY KEY,
                uid TEXT NOT NULL,
                key_hash TEXT NOT NULL UNIQUE,
                key_prefix TEXT NOT NULL,
                data TEXT NOT NULL DEFAULT '{}',
                is_active INTEGER NOT NULL DEFAULT 1,
                created_at TEXT NOT NULL,
                last_used_at TEXT))"_s,
             u"CREATE INDEX developer_apps_uid ON developer_apps(uid)"_s,
             // A user's remote MCP servers; the auth token stays here and is never answered.
             uR"(CREATE TABLE custom_mcp_servers (
                id TEXT PRIMARY KEY,
                uid TEXT NOT NULL,
                data TEXT NOT NULL DEFAULT '{}',
                auth_token TEXT NOT NULL DEFAULT '',
                status TEXT NOT NULL DEFAULT 'untested',
                tools TEXT NOT NULL DEFAULT '[]',
                is_active INTEGER NOT NULL DEFAULT 1,
                created_at TEXT NOT NULL,
                last_synced_at TEXT))"_s,
             u"CREATE INDEX custom_mcp_servers_uid ON custom_mcp_servers(uid)"_s,
             // Messaging-bot settings, events and review cards of a workspace.
             uR"(CREATE TABLE bot_settings (
                workspace_id TEXT PRIMARY KEY REFERENCES workspaces(id) ON DELETE CASCADE,
                data TEXT NOT NULL DEFAULT '{}',
                updated_at TEXT NOT NULL))"_s,
             uR"(CREATE TABLE bot_events (
                id TEXT PRIMARY KEY,
                workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
                data TEXT NOT NULL DEFAULT '{}',
                created_at TEXT NOT NULL))"_s,
             u"CREATE INDEX bot_events_workspace ON bot_events(workspace_id, created_at)"_s,
             uR"(CREATE TABLE bot_reviews (
                token_hash TEXT PRIMARY KEY,
                workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
                data TEXT NOT NULL DEFAULT '{}',
                status TEXT NOT NULL DEFAULT 'pending',
                created_at TEXT NOT NULL))"_s,
             // Content flags the operators resolve.
             uR"(CREATE TABLE content_flags (
                id TEXT PRIMARY KEY,
                data TEXT NOT NULL DEFAULT '{}',
                status TEXT NOT NULL DEFAULT 'open',
                created_at TEXT NOT NULL,
                resolved_at TEXT))"_s,
             // The account record's own fields (name, date of birth, phone).
             u"CREATE TABLE user_accounts (uid TEXT PRIMARY KEY, data TEXT NOT NULL DEFAULT '{}')"_s,
         }},
        {46,
         {
             // Reusable prompt rules of a workspace; their fields live in data (JSON).
             uR"(CREATE TABLE workspace_skills (
                id TEXT PRIMARY KEY,
                workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
                data TEXT NOT NULL DEFAULT '{}',
                created_at TEXT NOT NULL,
                updated_at TEXT NOT NULL))"_s,
             u"CREATE INDEX workspace_skills_workspace ON workspace_skills(workspace_id, created_at)"_s,
         }},
        {47,
         {
             // Cuts of the simple and timeline editors; clips are kept as the JSON list sent.
             uR"(CREATE TABLE editor_projects (
                id TEXT PRIMARY KEY,
                uid TEXT NOT NULL,
                workspace_id TEXT,
                title TEXT NOT NULL DEFAULT '',
                clips TEXT NOT NULL DEFAULT '[]',
                status TEXT NOT NULL DEFAULT 'draft',
                result_url TEXT,
                last_job_id TEXT,
                created_at TEXT NOT NULL,
                updated_at TEXT NOT NULL))"_s,
             u"CREATE INDEX editor_projects_uid ON editor_projects(uid)"_s,
         }},
        {48,
         {
             // Link tokens are looked up by their hash; the rows written before keep their
             // plain token in token_hash until the server, which holds the sealing key,
             // converts them at start (token_hashed = 0 marks them).
             u"ALTER TABLE workspace_share_links RENAME COLUMN token TO token_hash"_s,
             u"ALTER TABLE workspace_share_links ADD COLUMN token_sealed TEXT"_s,
             u"ALTER TABLE workspace_share_links ADD COLUMN token_hashed INTEGER NOT NULL DEFAULT 0"_s,
             u"ALTER TABLE project_public_shares RENAME COLUMN token TO token_hash"_s,
             u"ALTER TABLE project_public_shares ADD COLUMN token_hashed INTEGER NOT NULL DEFAULT 0"_s,
         }},
        {49,
         {
             // Reads that filtered by these columns scanned the whole table.
             u"CREATE INDEX connector_deliveries_workspace ON connector_deliveries(workspace_id, target, target_id)"_s,
             u"CREATE INDEX drive_backups_workspace ON drive_backups(workspace_id, kind)"_s,
             u"CREATE INDEX brand_deal_links_expiry ON brand_deal_links(expires_at_ms)"_s,
             u"CREATE INDEX integration_connections_bio_handle ON integration_connections("
             "json_extract(data, '$.handle')) WHERE service = 'bio-link'"_s,
             // A workspace's posts come newest first without sorting them on every read.
             u"CREATE INDEX social_posts_workspace_time ON social_posts(workspace_id, created_at DESC, id)"_s,
         }},
        {50,
         {
             // A public link is sealed like an invite link, so that opening the share dialog
             // again shows the live link instead of minting another; its chosen lifetime is kept
             // for the same reason.
             u"ALTER TABLE project_public_shares ADD COLUMN token_sealed TEXT"_s,
             u"ALTER TABLE project_public_shares ADD COLUMN expires_in TEXT"_s,
         }},
        {54,
         {
             // Long-form video plans: the written scenes, the build and the stored record.
             u"CREATE TABLE long_form_plans (id TEXT PRIMARY KEY, owner_uid TEXT NOT NULL, workspace_id TEXT, "
             "status TEXT NOT NULL, data TEXT NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL)"_s,
             u"CREATE INDEX long_form_plans_owner ON long_form_plans(owner_uid, created_at DESC)"_s,
             // The user's presenter avatars that a plan may use.
             u"CREATE TABLE avatars (id TEXT PRIMARY KEY, owner_uid TEXT NOT NULL, avatar_name TEXT NOT NULL, "
             "avatar_thumbnail TEXT, created_at TEXT NOT NULL)"_s,
             u"CREATE INDEX avatars_owner ON avatars(owner_uid, created_at)"_s,
         }},
        {57,
         {
             // Custom avatars keep the stored names of their three photos (front, left, right)
             // and of the optional speaking sample; the links are made when they are read.
             u"ALTER TABLE avatars ADD COLUMN avatar_type TEXT NOT NULL DEFAULT 'custom'"_s,
             u"ALTER TABLE avatars ADD COLUMN photos TEXT NOT NULL DEFAULT '[]'"_s,
             u"ALTER TABLE avatars ADD COLUMN sample_video TEXT"_s,
             // Talking-head videos; the id is that of the job that renders it.
             u"CREATE TABLE avatar_videos (id TEXT PRIMARY KEY, owner_uid TEXT NOT NULL, avatar_id TEXT NOT NULL, "
             "voice_id TEXT NOT NULL, language TEXT NOT NULL, prompt TEXT, script TEXT NOT NULL, "
             "status TEXT NOT NULL, video_file TEXT, thumbnail_file TEXT, created_at TEXT NOT NULL)"_s,
             u"CREATE INDEX avatar_videos_owner ON avatar_videos(owner_uid, created_at DESC, id)"_s,
         }},
        {58,
         {
             // One-use connect states are looked up by their hash; the rows written before keep
             // their plain state in state_hash until the server converts them at start
             // (state_hashed = 0 marks them).
             u"ALTER TABLE connector_states RENAME COLUMN state TO state_hash"_s,
             u"ALTER TABLE connector_states ADD COLUMN state_hashed INTEGER NOT NULL DEFAULT 0"_s,
             u"ALTER TABLE platform_connect_states RENAME COLUMN state TO state_hash"_s,
             u"ALTER TABLE platform_connect_states ADD COLUMN state_hashed INTEGER NOT NULL DEFAULT 0"_s,
             // Counts the password changes of an account: an ID token carries the count it was
             // issued under, so one issued before a change is refused even within its second.
             u"ALTER TABLE users ADD COLUMN token_generation INTEGER NOT NULL DEFAULT 0"_s,
         }},
        {59,
         {
             // A B-roll timeline made without a workspace has none (NULL) and belongs to its
             // maker alone.
             uR"(CREATE TABLE b_roll_timelines_new (
                id TEXT PRIMARY KEY,
                workspace_id TEXT REFERENCES workspaces(id) ON DELETE CASCADE,
                uid TEXT NOT NULL,
                data TEXT NOT NULL DEFAULT '{}',
                created_at TEXT NOT NULL))"_s,
             u"INSERT INTO b_roll_timelines_new (id, workspace_id, uid, data, created_at) "
             "SELECT id, workspace_id, uid, data, created_at FROM b_roll_timelines"_s,
             u"DROP TABLE b_roll_timelines"_s,
             u"ALTER TABLE b_roll_timelines_new RENAME TO b_roll_timelines"_s,
             u"CREATE INDEX b_roll_timelines_workspace ON b_roll_timelines(workspace_id, created_at)"_s,
             u"CREATE INDEX b_roll_timelines_maker ON b_roll_timelines(uid, created_at)"_s,
         }},
        {60,
         {
             // Documents are indexed once, off the request thread; their chunks are stored in
             // one full-text table that retrieval ranks with bm25().
             u"ALTER TABLE kb_documents ADD COLUMN status TEXT NOT NULL DEFAULT 'pending'"_s,
             u"ALTER TABLE kb_documents ADD COLUMN error TEXT NOT NULL DEFAULT ''"_s,
             u"ALTER TABLE kb_documents ADD COLUMN chunk_count INTEGER NOT NULL DEFAULT 0"_s,
             u"ALTER TABLE kb_documents ADD COLUMN index_generation INTEGER NOT NULL DEFAULT 0"_s,
             u"CREATE VIRTUAL TABLE kb_chunks USING fts5(title, content, document_id UNINDEXED, "
             "workspace_id UNINDEXED, chunk_index UNINDEXED, tokenize = 'porter unicode61')"_s,
             // Also when a workspace's removal takes its documents with it.
             u"CREATE TRIGGER kb_documents_drop_chunks AFTER DELETE ON kb_documents BEGIN "
             "DELETE FROM kb_chunks WHERE document_id = old.id; END"_s,
         }},
        {61,
         {
             // 0: the job was started under privacy switches that keep no AI content: its title
             // and input go when it ends and its result is never stored.
             u"ALTER TABLE jobs ADD COLUMN content_kept INTEGER NOT NULL DEFAULT 1"_s,
         }},
        {62,
         {
             // The slots a cadence has posted for: one post per slot, whether the scheduler or
             // a run by hand made it.
             uR"(CREATE TABLE cadence_slots (
                cadence_id TEXT NOT NULL REFERENCES cadences(id) ON DELETE CASCADE,
                slot_at TEXT NOT NULL,
                PRIMARY KEY (cadence_id, slot_at)))"_s,
         }},
        {63,
         {
             // One full-text table per workspace (KnowledgeStore::indexTable), whose rows are
             // the passages kept here: a search, an import or a removal in one workspace no
             // longer reads the index of every other. Passages of removed documents are taken
             // out a piece at a time, so a removal holds nobody up.
             u"CREATE TABLE kb_indexes (number INTEGER PRIMARY KEY AUTOINCREMENT, workspace_id TEXT NOT NULL UNIQUE)"_s,
             u"CREATE TABLE kb_passages (id INTEGER PRIMARY KEY AUTOINCREMENT, index_number INTEGER NOT NULL, "
             "document_id TEXT NOT NULL, chunk_index INTEGER NOT NULL, title TEXT NOT NULL, content TEXT NOT NULL)"_s,
             u"CREATE INDEX kb_passages_document ON kb_passages(document_id, chunk_index)"_s,
             u"CREATE INDEX kb_passages_index ON kb_passages(index_number)"_s,
             u"CREATE TABLE kb_removed_documents (document_id TEXT PRIMARY KEY)"_s,
             u"DROP TRIGGER kb_documents_drop_chunks"_s,
             u"CREATE TRIGGER kb_documents_removed AFTER DELETE ON kb_documents BEGIN "
             "INSERT OR IGNORE INTO kb_removed_documents (document_id) VALUES (old.id); END"_s,
             // How far each document's indexing is, apart from its text: the row of a document
             // of many MB was written anew for each step of its indexing.
             u"CREATE TABLE kb_document_index (document_id TEXT PRIMARY KEY REFERENCES kb_documents(id) ON DELETE CASCADE, "
             "status TEXT NOT NULL DEFAULT 'pending', error TEXT NOT NULL DEFAULT '', chunk_count INTEGER NOT NULL DEFAULT 0, "
             "generation INTEGER NOT NULL DEFAULT 0)"_s,
             u"INSERT INTO kb_document_index (document_id, status, error, chunk_count, generation) "
             "SELECT id, status, error, chunk_count, index_generation FROM kb_documents"_s,
             u"CREATE TRIGGER kb_documents_index_state AFTER INSERT ON kb_documents BEGIN "
             "INSERT INTO kb_document_index (document_id) VALUES (new.id); END"_s,
             u"INSERT INTO kb_indexes (workspace_id) SELECT DISTINCT workspace_id FROM kb_chunks ORDER BY workspace_id"_s,
             u"INSERT INTO kb_passages (id, index_number, document_id, chunk_index, title, content) "
             "SELECT c.rowid, i.number, c.document_id, c.chunk_index, c.title, c.content "
             "FROM kb_chunks c JOIN kb_indexes i ON i.workspace_id = c.workspace_id"_s,
         },
         [](Database &database) {
             QList<qint64> numbers;
             auto query = database.exec(u"SELECT number FROM kb_indexes"_s);
             while (query.next())
                 numbers.append(query.value(0).toLongLong());
             query.finish();
             for (const auto number : numbers) {
                 KnowledgeStore::createIndexTable(database, number);
                 database.exec(u"INSERT INTO %1 (rowid, title, content) SELECT id, title, content FROM kb_passages "
                               "WHERE index_number = ?"_s.arg(KnowledgeStore::indexTable(number)),
                               {number});
             }
             database.exec(u"DROP TABLE kb_chunks"_s);
         }},
        {64,
         {
             // The one-use states of every consent page in one table, told apart by their flow
             // ("publishing", "connector", "integration"); a publishing platform's state has no
             // workspace.
             uR"(CREATE TABLE consent_states (
                state_hash TEXT PRIMARY KEY,
                flow TEXT NOT NULL,
                uid TEXT NOT NULL,
                workspace_id TEXT REFERENCES workspaces(id) ON DELETE CASCADE,
                service TEXT NOT NULL,
                expires_at_ms INTEGER NOT NULL,
                used INTEGER NOT NULL DEFAULT 0))"_s,
         },
         [](Database &database) {
             // Rows the version before had not hashed yet (state_hashed = 0) are hashed as they
             // move; states of workspaces that are gone could never be used and stay behind.
             struct Source {
                 const char16_t *flow;
                 const char16_t *select;
             };
             const Source sources[] = {
                 {u"publishing", u"SELECT state_hash, state_hashed, uid, NULL, platform, expires_at, used "
                                  "FROM platform_connect_states"},
                 {u"connector", u"SELECT state_hash, state_hashed, uid, workspace_id, service, expires_at_ms, used "
                                 "FROM connector_states"},
                 {u"integration", u"SELECT state_hash, 1, uid, workspace_id, service, expires_at, used "
                                   "FROM integration_consent_states WHERE workspace_id IN (SELECT id FROM workspaces)"},
             };
             for (const auto &source : sources) {
                 QList<QVariantList> rows;
                 auto query = database.exec(QString::fromUtf16(source.select));
                 while (query.next()) {
                     QVariantList row;
                     for (int i = 0; i < 7; ++i)
                         row.append(query.value(i));
                     rows.append(row);
                 }
                 query.finish();
                 for (const auto &row : rows) {
                     const auto hash = row.at(1).toInt() != 0 ? row.at(0) : QVariant(jwt::sha256Hex(row.at(0).toString()));
                     database.exec(u"INSERT OR IGNORE INTO consent_states (state_hash, flow, uid, workspace_id, service, "
                                   "expires_at_ms, used) VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                                   {hash, QString::fromUtf16(source.flow), row.at(2), row.at(3), row.at(4), row.at(5),
                                    row.at(6)});
                 }
             }
             database.exec(u"DROP TABLE platform_connect_states"_s);
             database.exec(u"DROP TABLE connector_states"_s);
             database.exec(u"DROP TABLE integration_consent_states"_s);
         }},
        {65,
         {
             // The developer key that started the job, when one did: the key may follow its own
             // jobs, and only those.
             u"ALTER TABLE jobs ADD COLUMN developer_app_id TEXT"_s,
         }},
        {66,
         {
             // 1: the job was started in incognito mode: its row goes with its held result, or
             // at start-up once it has ended, since that result went with the stopped server.
             u"ALTER TABLE jobs ADD COLUMN incognito INTEGER NOT NULL DEFAULT 0"_s,
         }},
        {67,
         {
             // A long text stored off the request thread goes in pieces, each written in a
             // transaction of its own, so that none holds the database for long; the
             // document's row then says how many there are and keeps no text itself.
             u"CREATE TABLE kb_document_texts (document_id TEXT NOT NULL, piece INTEGER NOT NULL, text TEXT NOT NULL, "
             "PRIMARY KEY (document_id, piece))"_s,
             u"ALTER TABLE kb_documents ADD COLUMN text_pieces INTEGER NOT NULL DEFAULT 0"_s,
         },
         [](Database &database) {
             // The indexes made before merge in steps too (KnowledgeStore::setStepwiseMerges).
             QList<qint64> numbers;
             auto query = database.exec(u"SELECT number FROM kb_indexes i WHERE EXISTS (SELECT 1 FROM sqlite_master "
                                        "WHERE type = 'table' AND name = 'kb_index_' || i.number)"_s);
             while (query.next())
                 numbers.append(query.value(0).toLongLong());
             query.finish();
             for (const auto number : numbers)
                 KnowledgeStore::setStepwiseMerges(database, number);
         }},
        {68,
         {
             // A new text of a document is stored in pieces under a key of its own while the
             // document keeps its old one, then takes the old one's place at once; the pieces
             // of a text no document names any more go a few at a time.
             u"ALTER TABLE kb_documents ADD COLUMN text_key TEXT"_s,
             u"CREATE TABLE kb_removed_texts (text_key TEXT PRIMARY KEY)"_s,
             u"DROP TRIGGER kb_documents_removed"_s,
             u"CREATE TRIGGER kb_documents_removed AFTER DELETE ON kb_documents BEGIN "
             "INSERT OR IGNORE INTO kb_removed_documents (document_id) VALUES (old.id); "
             "INSERT OR IGNORE INTO kb_removed_texts (text_key) SELECT old.text_key WHERE old.text_key IS NOT NULL; END"_s,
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
        if (step.then)
            step.then(database);
        // PRAGMA takes no bound values; the version is our own integer.
        database.exec(u"PRAGMA user_version = "_s + QString::number(step.version));
        transaction.commit();
    }
}

} // namespace backend
