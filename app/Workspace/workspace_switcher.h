#pragma once

#include <QCoroTask>

#include <optional>

class QWidget;
struct Workspace;

namespace workspace_switcher {

// The "Switch workspace" sheet: completes with the workspace the user picked (already made
// active in WorkspaceContextService), or none when the sheet was dismissed.
QCoro::Task<std::optional<Workspace>> showWorkspaceSwitcher(QWidget *context);

} // namespace workspace_switcher
