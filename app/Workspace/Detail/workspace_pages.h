#pragma once

namespace pages {
// Registers the screens of the Workspaces tab in the page table. A screen that takes a workspace
// reads it from the arguments' extra "workspace" (a Workspace in a QVariant), or loads it by
// PageArgs::workspaceId when only the id is given.
void registerWorkspacePages();
}
