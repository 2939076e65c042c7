/*
 * Stores the workspace and the actions it is given; load completes at once and changes neither.
 */
#include "Workspace/workspace_home_tab.h"

WorkspaceHomeTab::WorkspaceHomeTab(Workspace workspace, QWidget *connections, Actions actions, QWidget *parent)
    : QWidget(parent), _workspace(std::move(workspace)), _actions(std::move(actions))
{
    // Reparenting makes the tab the section's owner, so it is deleted with the tab.
    if (connections)
        connections->setParent(this);
}

WorkspaceHomeTab::~WorkspaceHomeTab() = default;

QCoro::Task<> WorkspaceHomeTab::load(bool)
{
    co_return;
}

void WorkspaceHomeTab::setWorkspace(const Workspace &workspace)
{
    _workspace = workspace;
}
