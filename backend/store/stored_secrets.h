#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace backend {

class Database;
class SecretBox;

// The labels that stored credentials are sealed under: what a value is and whose row holds it.
namespace secret_label {
QString workspaceLink(const QString &linkId);
QString publicShare(const QString &shareId);
QString mcpToken(const QString &serverId);
QString integration(const QString &scope, const QString &service);
QString botSetting(const QString &workspaceId, const QString &field);
QString slackWebhook(const QString &workspaceId);
QString automationHook(const QString &hookId);
} // namespace secret_label

// The fields of a workspace's bot settings that hold credentials.
const QStringList &botSecretFields();

// Run at every start, before the first request: seals the credentials that earlier versions
// kept in the clear, replaces their one-use connect codes and share-link tokens by hashes, and
// seals again with the secret box the link copies that were sealed with the older keystream
// (`legacyLinkKey`); whatever is already converted stays as it is, so a second run changes
// nothing. Raises std::runtime_error when the key does not open what this database sealed.
void sealStoredSecrets(Database &database, const SecretBox &secrets, const QByteArray &legacyLinkKey);

} // namespace backend
