#pragma once

namespace pages {
// Registers the content calendar. It reads its workspace from the arguments' extra
// "workspace" (a Workspace), else from PageArgs::workspaceId; with neither it shows the
// first of the user's workspaces.
void registerCalendarPages();
} // namespace pages
