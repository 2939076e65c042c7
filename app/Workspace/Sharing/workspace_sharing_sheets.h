#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

// The sheets that share a workspace, join one by link and show what happened in it.
namespace workspace_sharing_sheets {

// Links, members and leaving. Completes with whether a change succeeded when closed with
// "Done", with true once leaving was tried, and with none when dismissed.
QCoro::Task<std::optional<bool>> showWorkspaceSharingSheet(QWidget *context, bool isOwner, QString workspaceId,
                                                           QString workspaceName);
// Pasting a share link, previewing it and joining; true when a workspace was joined.
QCoro::Task<std::optional<bool>> showJoinWorkspaceSheet(QWidget *context);
// The workspace's latest activity.
QCoro::Task<> showWorkspaceActivitySheet(QWidget *context, QString workspaceId);

} // namespace workspace_sharing_sheets
