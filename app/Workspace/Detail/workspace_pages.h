#pragma once

namespace pages {
// Registers the workspace list, the workspace detail page and the home page. The detail page
// reads its workspace from the arguments' extra "workspace" (a Workspace in a QVariant).
void registerWorkspacePages();
}
