#pragma once

namespace pages {
// Registers the integrations hub and the connector setup pages. Setup pages read the workspace
// from PageArgs::workspaceId and its name from the extra "workspaceName".
void registerIntegrationPages();
} // namespace pages
