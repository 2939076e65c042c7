#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

class QWidget;

// The sheets of a project's people and of joining a project by its link.
namespace project_sharing_sheets {

// Who is on the project; a member who is not its owner may leave (then onChanged runs).
QCoro::Task<> showProjectMembersSheet(QWidget *context, std::function<void()> onChanged, QString projectId);
// Pasting a project link, checking it and adding the project; true after a join.
QCoro::Task<bool> showJoinSharedProjectSheet(QWidget *context);

} // namespace project_sharing_sheets
