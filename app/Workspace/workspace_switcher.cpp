/*
 * Completes at once with no workspace, the same result as a dismissal.
 */
#include "Workspace/workspace_switcher.h"

#include "Models/workspace.h"

namespace workspace_switcher {

QCoro::Task<std::optional<Workspace>> showWorkspaceSwitcher(QWidget *)
{
    co_return std::nullopt;
}

} // namespace workspace_switcher
