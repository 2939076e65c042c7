/*
 * Connects the sharing hooks to the dialogs that implement them. The share and members openers
 * return nothing, so their coroutines are started detached with a name for each; the join opener
 * hands its task back, because its caller awaits the result.
 */
#include "Workspace/Projects/project_hooks.h"

#include "Components/export_service.h"
#include "Utils/detached_task.h"
#include "Workspace/Sharing/project_sharing_sheets.h"
#include "Workspace/Sharing/public_share_dialog.h"

using namespace Qt::StringLiterals;

namespace project_hooks {

void wireSharingSheets()
{
    setPublicShareOpener([](QWidget *context, const QString &projectId, const QString &projectName) {
        detached_task::runDetached(public_share_dialog::showPublicShareModal(context, projectId, projectName),
                                        u"public_share_dialog.showPublicShareModal"_s);
    });
    // The hook's parameters are ordered differently from the sheet's, so the lambda also
    // rearranges them: onChanged goes before projectId.
    setMembersSheetOpener([](QWidget *context, const QString &projectId, std::function<void()> onChanged) {
        detached_task::runDetached(
            project_sharing_sheets::showProjectMembersSheet(context, std::move(onChanged), projectId),
            u"project_sharing_sheets.showProjectMembersSheet"_s);
    });
    setJoinSheetOpener([](QWidget *context) { return project_sharing_sheets::showJoinSharedProjectSheet(context); });
    // "Share" under a result that belongs to a project opens the same sheet as the project's card.
    ExportService::setPublicShareDialog(&public_share_dialog::showPublicShareModal);
}

} // namespace project_hooks
