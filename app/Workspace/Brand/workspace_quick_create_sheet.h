#pragma once

#include <QCoroTask>

class QWidget;
struct Workspace;

namespace workspace_quick_create_sheet {

inline constexpr int kMaxWidth = 600;
// The fade of a tool pushed over the sheet.
inline constexpr int kToolTransitionMs = 320;

// The "Quick create" sheet of one workspace: true when a tool opened from it closed with true,
// false in every other case.
QCoro::Task<bool> showWorkspaceQuickCreate(QWidget *context, Workspace workspace);

} // namespace workspace_quick_create_sheet
