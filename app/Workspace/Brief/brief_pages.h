#pragma once

namespace pages {
// Registers the brief intake page; it takes the workspace from the arguments' extra "workspace",
// or the active one when PageArgs::workspaceId names it.
void registerBriefPages();
}
