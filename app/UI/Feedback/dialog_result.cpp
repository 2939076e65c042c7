/*
 * Awaits a dialog's finished signal; the guarded pointer keeps a dialog destroyed meanwhile from
 * being deleted a second time.
 */
#include "UI/Feedback/dialog_result.h"

#include <QCoroSignal>
#include <QDialog>
#include <QPointer>

namespace dialog_result {

QCoro::Task<int> of(QDialog *dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    QPointer<QDialog> guard = dialog;
    const int result = co_await qCoro(dialog, &QDialog::finished);
    if (guard)
        guard->deleteLater();
    co_return result;
}

} // namespace dialog_result
