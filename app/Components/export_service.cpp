/*
 * Carries out the share, copy and download actions for a generated text. Sharing goes to an
 * installed dialog when there is one and a project id is given, and otherwise falls through to
 * copying. Copying and downloading report through a snackbar on the calling screen, held by a
 * QPointer and shown only while that screen is visible.
 */
#include "Components/export_service.h"

#include "Services/State/studio_ergonomics_service.h"
#include "Services/Storage/save_file_io.h"
#include "UI/Feedback/v_snack_bar.h"
#include "Utils/app_error.h"
#include "Utils/error_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// Empty until setPublicShareDialog() fills it; shareText() tests it as a bool and copies the text
// while it is empty.
ExportService::ShareDialog &shareDialog()
{
    static ExportService::ShareDialog dialog;
    return dialog;
}

bool stillShown(const QPointer<QWidget> &context)
{
    return context && context->isVisible();
}

} // namespace

void ExportService::setPublicShareDialog(ShareDialog dialog)
{
    shareDialog() = std::move(dialog);
}

QCoro::Task<> ExportService::shareText(QWidget *context, QString projectName, QString text,
                                       std::optional<QString> projectId)
{
    if (projectId && !projectId->isEmpty() && shareDialog()) {
        // A local copy keeps the callable, with whatever it captured, alive until its task ends,
        // even if another dialog is installed meanwhile.
        const ShareDialog dialog = shareDialog();
        co_await dialog(context, *projectId, projectName);
        co_return;
    }
    co_await copyText(context, text);
}

QCoro::Task<> ExportService::copyText(QWidget *context, QString text)
{
    QPointer<QWidget> screen(context);
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        throw AppError(u"The clipboard is not available."_s);
    clipboard->setText(text);
    StudioErgonomicsService::instance().feedbackCopy();
    // The text is already on the clipboard here, so a hidden or destroyed screen loses only the
    // message.
    if (stillShown(screen))
        showVSnackBar(screen, u"Copied to clipboard"_s, SnackBarOptions{}.withDurationMs(kSnackBarMs));
    co_return;
}

QCoro::Task<> ExportService::downloadText(QWidget *context, QString name, QString text)
{
    QPointer<QWidget> screen(context);
    QString failure;
    try {
        co_await save_file_io::saveFileBytes(text.toUtf8(), name);
    } catch (const std::exception &error) {
        failure = error_text::sentence(error);
    }
    // A successful save shows nothing, since failure stays empty.
    if (!failure.isEmpty() && stillShown(screen))
        showVSnackBar(screen, u"Download failed: "_s + failure,
                      SnackBarOptions{}.withDurationMs(kSnackBarMs).withIsError(true));
}
