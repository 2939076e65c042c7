/*
 * Brings a database's stored credentials into sealed form, in one transaction, and defines the
 * labels they are sealed under. It first proves that the key belongs to the database, then
 * converts share links, plain columns and JSON settings in turn. Values already converted are
 * recognised and skipped, so it can run again without harm to them. The order matters, because a
 * later step takes a value that does not open for clear text.
 */
#include "store/stored_secrets.h"

#include "identity/jwt.h"
#include "log.h"
#include "store/database.h"
#include "store/secret_box.h"
#include "store/stored_values.h"
#include "store/system_settings_store.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMessageAuthenticationCode>
#include <QSqlRecord>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace backend {

namespace secret_label {
// The label is part of what a value is sealed with. Changing one of these texts makes the values
// already sealed under it impossible to open, and sealing and opening must build it from the same
// ids.
QString workspaceLink(const QString &linkId) { return u"workspace-link/"_s + linkId; }
QString publicShare(const QString &shareId) { return u"public-share/"_s + shareId; }
QString mcpToken(const QString &serverId) { return u"mcp-token/"_s + serverId; }
QString integration(const QString &scope, const QString &service)
{
    return u"integration/"_s + scope + u'/' + service;
}
QString botSetting(const QString &workspaceId, const QString &field)
{
    return u"bot/"_s + workspaceId + u'/' + field;
}
QString slackWebhook(const QString &workspaceId) { return u"slack-webhook/"_s + workspaceId; }
QString automationHook(const QString &hookId) { return u"automation-hook/"_s + hookId; }
} // namespace secret_label

// The bot settings that count as secrets. A name added here has its clear values sealed the next
// time sealStoredSecrets runs.
const QStringList &botSecretFields()
{
    static const QStringList fields = {u"whatsapp_verify_token"_s, u"whatsapp_access_token"_s,
                                       u"telegram_bot_token"_s};
    return fields;
}

namespace {

// A sealed value that the key opens again: the database was sealed with this key file.
const QString checkKey = u"secret_box_check"_s;
// Neither this label nor the text below can change: a database that already holds a check value
// would then be refused as if it had the wrong key.
const QString checkLabel = u"secret-box-check"_s;
const QString checkText = u"vantrel-backend"_s;

void checkKeyMatches(Database &database, const SecretBox &secrets)
{
    SystemSettingsStore settings(database);
    const auto stored = settings.value(checkKey);
    // With no check value yet, the present key is accepted and recorded as the database's own;
    // later runs are measured against it.
    if (!stored) {
        settings.set(checkKey, secrets.seal(checkText, checkLabel));
        return;
    }
    // Stopping here protects the data. Under a foreign key no sealed credential would open, and
    // sealIfClear would seal each of them a second time as if it were clear.
    if (secrets.open(*stored, checkLabel) != checkText)
        throw std::runtime_error("secrets.key does not belong to this database: put back the key file of this "
                                 "data folder (from the backup it came with)");
}

// How the share links' copies were sealed before: XOR with an HMAC-SHA256 keystream of the
// key and the row's id. It carries no tag; the row's token hash tells whether it came out right.
QString legacyUnseal(const QString &sealed, const QByteArray &key, const QString &label)
{
    auto data = QByteArray::fromBase64(sealed.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    QByteArray stream;
    // Each block adds 32 bytes of stream. For 43 bytes of data, blocks 0 and 1 give 64, and the
    // last 21 go unused; empty data needs no block and gives an empty text.
    for (int block = 0; stream.size() < data.size(); ++block)
        stream += QMessageAuthenticationCode::hash(label.toUtf8() + '#' + QByteArray::number(block), key,
                                                   QCryptographicHash::Sha256);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(data[i] ^ stream[i]);
    return QString::fromUtf8(data);
}

// Every row of a query as texts, read before anything is written.
QList<QStringList> rowsOf(Database &database, const QString &sql)
{
    QList<QStringList> rows;
    auto query = database.exec(sql);
    while (query.next()) {
        QStringList row;
        for (int column = 0; column < query.record().count(); ++column)
            row.append(query.value(column).toString());
        rows.append(row);
    }
    return rows;
}

// Tokens that databases of earlier versions kept in the clear become their hashes (and, for
// invite links, a sealed copy); copies sealed with the keystream are sealed again, or dropped
// when they do not match their link (the link itself goes on working by its hash).
void convertShareLinks(Database &database, const SecretBox &secrets, const QByteArray &legacyLinkKey)
{
    // While token_hashed is 0 the token_hash column holds the token itself. Setting the mark in
    // the same update keeps a later run from hashing the hash, after which no token would match.
    for (const auto &row : rowsOf(database, u"SELECT id, token_hash FROM workspace_share_links WHERE token_hashed = 0"_s))
        database.exec(u"UPDATE workspace_share_links SET token_hash = ?, token_sealed = ?, token_hashed = 1 WHERE id = ?"_s,
                      {jwt::sha256Hex(row[1]), secrets.seal(row[1], secret_label::workspaceLink(row[0])), row[0]});
    for (const auto &row : rowsOf(database, u"SELECT id, token_hash FROM project_public_shares WHERE token_hashed = 0"_s))
        database.exec(u"UPDATE project_public_shares SET token_hash = ?, token_hashed = 1 WHERE id = ?"_s,
                      {jwt::sha256Hex(row[1]), row[0]});

    // Runs after the loops above because it compares against token_hash, which must hold a hash by
    // then. Against a clear token every good copy would fail the test and be dropped.
    const auto reseal = [&](const QString &table, QString (*label)(const QString &)) {
        const auto rows = rowsOf(database, u"SELECT id, token_sealed, token_hash FROM "_s + table
                                               + u" WHERE token_sealed IS NOT NULL AND token_sealed != ''"_s);
        for (const auto &row : rows) {
            const auto &id = row[0];
            // Skips copies in the present form, among them those the first loop has just written.
            if (SecretBox::looksSealed(row[1]))
                continue;
            const auto token = legacyUnseal(row[1], legacyLinkKey, id);
            // The keystream would turn a wrong key or damaged data into some text without
            // complaint, so only a match with the link's hash shows that the token is right.
            const bool intact = !token.isEmpty() && jwt::sha256Hex(token) == row[2];
            database.exec(u"UPDATE "_s + table + u" SET token_sealed = ? WHERE id = ?"_s,
                          {intact ? QVariant(secrets.seal(token, label(id))) : QVariant(QMetaType(QMetaType::QString)), id});
            if (!intact)
                qCWarning(lcBackend).noquote() << "a stored copy of a share link did not match its link; it can no "
                                                  "longer be shown again, the link still works";
        }
    };
    reseal(u"workspace_share_links"_s, &secret_label::workspaceLink);
    reseal(u"project_public_shares"_s, &secret_label::publicShare);
}

// A stored value that does not open is one kept in the clear before: it is sealed now.
bool sealIfClear(QString &value, const SecretBox &secrets, const QString &label)
{
    if (value.isEmpty() || secrets.open(value, label))
        return false;
    value = secrets.seal(value, label);
    return true;
}

void sealColumns(Database &database, const SecretBox &secrets)
{
    // The loops take each row by value because sealIfClear replaces the text in place, and the
    // update then binds the new text.
    for (auto row : rowsOf(database, u"SELECT id, auth_token FROM custom_mcp_servers"_s)) {
        if (sealIfClear(row[1], secrets, secret_label::mcpToken(row[0])))
            database.exec(u"UPDATE custom_mcp_servers SET auth_token = ? WHERE id = ?"_s, {row[1], row[0]});
    }
    for (auto row : rowsOf(database, u"SELECT scope, service, secret FROM integration_connections"_s)) {
        if (sealIfClear(row[2], secrets, secret_label::integration(row[0], row[1])))
            database.exec(u"UPDATE integration_connections SET secret = ? WHERE scope = ? AND service = ?"_s,
                          {row[2], row[0], row[1]});
    }
    for (auto row : rowsOf(database, u"SELECT id, hook_url FROM automation_webhooks"_s)) {
        if (sealIfClear(row[1], secrets, secret_label::automationHook(row[0])))
            database.exec(u"UPDATE automation_webhooks SET hook_url = ? WHERE id = ?"_s, {row[1], row[0]});
    }
}

// Credentials inside JSON settings: a bot's tokens and the Slack hook address.
void sealJsonFields(Database &database, const SecretBox &secrets)
{
    const auto sealFields = [&](const QString &select, const QString &update, const QStringList &fields,
                                const auto &labelOf) {
        for (const auto &row : rowsOf(database, select)) {
            const auto &workspace = row[0];
            // Text that does not parse gives an empty object, so no field is found, nothing is
            // marked as changed and the stored text stays as it was.
            auto data = QJsonDocument::fromJson(row[1].toUtf8()).object();
            bool changed = false;
            for (const auto &field : fields) {
                // A missing field or one that is not a string reads as empty and is passed over,
                // so no new keys appear in the settings.
                auto value = data.value(field).toString();
                if (sealIfClear(value, secrets, labelOf(workspace, field))) {
                    data.insert(field, value);
                    changed = true;
                }
            }
            if (changed)
                database.exec(update, {stored::compact(data), workspace});
        }
    };
    sealFields(u"SELECT workspace_id, data FROM bot_settings"_s,
               u"UPDATE bot_settings SET data = ? WHERE workspace_id = ?"_s, botSecretFields(),
               [](const QString &workspace, const QString &field) { return secret_label::botSetting(workspace, field); });
    sealFields(u"SELECT workspace_id, data FROM connector_links WHERE service = 'slack'"_s,
               u"UPDATE connector_links SET data = ? WHERE workspace_id = ? AND service = 'slack'"_s,
               {u"webhook_url"_s},
               [](const QString &workspace, const QString &) { return secret_label::slackWebhook(workspace); });
}

} // namespace

void sealStoredSecrets(Database &database, const SecretBox &secrets, const QByteArray &legacyLinkKey)
{
    // The commit is reached only if every step returns. When the key check throws, nothing has
    // been converted yet.
    Database::Transaction transaction(database);
    checkKeyMatches(database, secrets);
    convertShareLinks(database, secrets, legacyLinkKey);
    sealColumns(database, secrets);
    sealJsonFields(database, secrets);
    transaction.commit();
}

} // namespace backend
