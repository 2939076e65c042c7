#pragma once

// Which connector a prompt's words point at, and whether its action may run without asking.
// Used by the screens that turn a description into a generation (the "New Project" format
// step, the workspace chat).

#include "Components/connector_approval_card.h"

#include <QString>

#include <optional>

namespace connector_detection {

// The first switched-on connector of the workspace whose keyword the lower-cased description
// contains, as a pending request; none without a workspace or a match. Only connectors whose
// action reads are proposed from words: an action that writes or sends (Sheets rows, Slack
// messages, Zapier triggers) is never started by a word in a description.
std::optional<ConnectorApprovalRequest> detectRelevantConnector(const QString &description,
                                                                const std::optional<QString> &workspaceId);

// Whether the connector's action only reads.
bool isReadOnly(const QString &connectorId);

// Right before a run: a read-only action runs when the user allowed it (an "Allow once" is
// spent by this run); an action that writes asks every time, whatever was chosen before.
bool mayRunWithoutAsking(const QString &workspaceId, const QString &connectorId);

} // namespace connector_detection
