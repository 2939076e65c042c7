#pragma once

namespace pages {
// Registers the AI content planner. It plans for the arguments' extra "workspace" (a
// Workspace), else for the listed workspace of PageArgs::workspaceId; with neither it asks for
// a workspace.
void registerContentPlanPages();
} // namespace pages
