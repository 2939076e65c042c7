#pragma once

namespace pages {

// Registers the developer pages (applications, MCP servers, the operators' console) and the
// approval bots' settings, which read the workspace from PageArgs::workspaceId.
void registerDeveloperPages();

} // namespace pages
