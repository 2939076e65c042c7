#pragma once

#include "Models/workspace.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

// The "Overview" tab of the workspace detail page: the workspace at a glance from the summary
// the backend computes, and the ways to act on it.
class WorkspaceHomeTab final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> openPosts;
        std::function<void()> openDrafts;
        std::function<void()> openProjects;
        std::function<void()> openCalendar;
        std::function<void()> openSettings;
        std::function<void()> openQuickCreate;
    };

    // `connections` is the detail page's connections section, shown inside the tab (may be null).
    WorkspaceHomeTab(Workspace workspace, QWidget *connections, Actions actions, QWidget *parent = nullptr);
    ~WorkspaceHomeTab() override;

    // Fetches the summary again (with force, past the cache); completes when the load has ended
    // and never fails.
    QCoro::Task<> load(bool force = true);
    void setWorkspace(const Workspace &workspace);

private:
    Workspace _workspace;
    Actions _actions;
};
