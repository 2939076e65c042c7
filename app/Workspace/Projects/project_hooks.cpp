/*
 * Holds one replaceable opener for each of three sharing sheets and forwards calls to them, so
 * callers need no knowledge of the sheets themselves. An opener that was never set, or was set to
 * an empty function, makes the call a no-op.
 */
#include "Workspace/Projects/project_hooks.h"

namespace project_hooks {

namespace {
// A function-local static is constructed on first use, so it is ready whatever the initialisation
// order.
PublicShareOpener &publicShare()
{
    static PublicShareOpener opener;
    return opener;
}
MembersSheetOpener &membersSheet()
{
    static MembersSheetOpener opener;
    return opener;
}
JoinSheetOpener &joinSheet()
{
    static JoinSheetOpener opener;
    return opener;
}
} // namespace

void setPublicShareOpener(PublicShareOpener opener) { publicShare() = std::move(opener); }
void setMembersSheetOpener(MembersSheetOpener opener) { membersSheet() = std::move(opener); }
void setJoinSheetOpener(JoinSheetOpener opener) { joinSheet() = std::move(opener); }

void openPublicShare(QWidget *context, const QString &projectId, const QString &projectName)
{
    if (publicShare())
        publicShare()(context, projectId, projectName);
}

void openMembersSheet(QWidget *context, const QString &projectId, std::function<void()> onChanged)
{
    if (membersSheet())
        membersSheet()(context, projectId, std::move(onChanged));
}

QCoro::Task<bool> openJoinSheet(QWidget *context)
{
    if (!joinSheet())
        co_return false;
    // The copy lives in this coroutine's frame, so replacing the hook during the wait does not
    // destroy the function being run.
    const JoinSheetOpener opener = joinSheet();
    co_return co_await opener(context);
}

} // namespace project_hooks
