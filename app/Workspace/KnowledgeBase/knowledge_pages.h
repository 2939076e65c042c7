#pragma once

namespace pages {
// Registers the knowledge base and the inspiration search. Both take the workspace from the
// arguments' extra "workspace", else the listed workspace of PageArgs::workspaceId.
void registerKnowledgeBasePages();
}
