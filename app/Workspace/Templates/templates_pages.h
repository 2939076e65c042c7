#pragma once

namespace pages {
// Registers the recurring cadences screen. It reads its workspace from the arguments' extra
// "workspace" (a Workspace), else from PageArgs::workspaceId.
void registerTemplatesPages();
} // namespace pages
