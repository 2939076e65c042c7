#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

class QWidget;

// Sheets of project sharing that other screens provide. Each is wired in once at start-up;
// until then the control that opens it does nothing.
namespace project_hooks {

// The public share dialog of a project (its link, QR code and expiry).
using PublicShareOpener = std::function<void(QWidget *context, const QString &projectId, const QString &projectName)>;
// The members sheet of a project; onChanged reloads the project list.
using MembersSheetOpener = std::function<void(QWidget *context, const QString &projectId, std::function<void()> onChanged)>;
// The join-by-link sheet; completes with true when a project was joined.
using JoinSheetOpener = std::function<QCoro::Task<bool>(QWidget *context)>;

void setPublicShareOpener(PublicShareOpener opener);
void setMembersSheetOpener(MembersSheetOpener opener);
void setJoinSheetOpener(JoinSheetOpener opener);

// Each opens what was wired in, or does nothing.
void openPublicShare(QWidget *context, const QString &projectId, const QString &projectName);
void openMembersSheet(QWidget *context, const QString &projectId, std::function<void()> onChanged);
QCoro::Task<bool> openJoinSheet(QWidget *context);

} // namespace project_hooks

namespace project_hooks {
// Wires the sharing sheets of this build into the hooks above.
void wireSharingSheets();
}
