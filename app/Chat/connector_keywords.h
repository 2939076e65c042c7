#pragma once

#include <QHash>
#include <QString>

#include <optional>

struct ConnectorApprovalRequest;

// The one keyword table that tells which connected tool a text calls for.
namespace connector_keywords {

// The chat's permission wording, by connector id.
const QHash<QString, QString> &chatDescriptions();

// The first row, in table order, whose connector is switched on for the workspace and whose
// keywords the lower-cased text holds; a pending request with the caller's wording.
std::optional<ConnectorApprovalRequest> detectRelevantConnector(const QString &text, const QString &workspaceId,
                                                                const QHash<QString, QString> &descriptions);

} // namespace connector_keywords
