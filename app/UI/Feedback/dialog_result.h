#pragma once

#include <QCoroTask>

class QDialog;

namespace dialog_result {

// Waits for the dialog's result, then deletes the dialog. The dialog must not delete itself on
// close: its result reaches the waiting side through a queued call addressed to the dialog, and
// a dialog gone before that call is delivered takes the answer with it (the wait never ends).
// So the attribute is cleared here, and the dialog is deleted only once the result is in.
QCoro::Task<int> of(QDialog *dialog);

} // namespace dialog_result
