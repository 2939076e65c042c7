#pragma once

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class QWidget;
struct Workspace;

namespace workspace_switcher {

inline constexpr int kMaxWidth = 540;
inline constexpr double kMaxHeightFraction = 0.78;

// The "Switch workspace" sheet: completes with the workspace the user picked (already made
// active in WorkspaceContextService), or none when the sheet was dismissed.
QCoro::Task<std::optional<Workspace>> showWorkspaceSwitcher(QWidget *context);

// A workspace's title: its brand name when it has one, else its name.
QString titleOf(const Workspace &workspace);
// The workspaces, in their order, whose name, brand name or niche contains the search text
// (trimmed, in any case); every workspace for a blank search.
QList<Workspace> filterWorkspaces(const QList<Workspace> &workspaces, const QString &searchText);
// The workspace that a create added to the list: of those whose id was not listed before, the
// one created last; when no id is new, the first listed. None for an empty list.
std::optional<Workspace> createdWorkspace(const QSet<QString> &idsBefore, const QList<Workspace> &after);

} // namespace workspace_switcher
