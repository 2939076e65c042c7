#pragma once

namespace pages {
// Registers the draft composers of Instagram, TikTok and X and the publisher entry screen. They
// read the workspace from the arguments' extra "workspace" (a Workspace), else find it by
// PageArgs::workspaceId, and the post to edit from "post" (a SocialPost, or its JSON).
void registerPostsPages();
} // namespace pages
