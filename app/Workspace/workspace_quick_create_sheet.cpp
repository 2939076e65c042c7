/*
 * Completes with false at once, using neither the widget nor the workspace.
 */
#include "Workspace/workspace_quick_create_sheet.h"

#include "Models/workspace.h"

namespace workspace_quick_create_sheet {

QCoro::Task<bool> showWorkspaceQuickCreate(QWidget *, Workspace)
{
    co_return false;
}

} // namespace workspace_quick_create_sheet
