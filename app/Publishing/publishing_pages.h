#pragma once

namespace pages {
// Registers the post editor and the platform publishers. They read the workspace from the
// arguments' extra "workspace" (a Workspace), else find it by PageArgs::workspaceId, and the
// post to edit from "post" (its JSON).
void registerPublishingPages();
} // namespace pages
