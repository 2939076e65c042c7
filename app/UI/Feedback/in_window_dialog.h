#pragma once

class QDialog;

// Dialogs shown inside the window that opens them rather than as windows of their own: the
// dialog lies centred over its parent widget (the page that opens it) on a dimmed backdrop, no
// wider or taller than that area, so content that does not fit scrolls inside the dialog and
// its buttons stay in reach. While open it holds the keyboard: Tab stays inside, Escape
// rejects it, and the keys that would leave the page do nothing. Snackbars raised for it show
// in the same window.
namespace in_window_dialog {

// The margin kept between the dialog and the edges of its area.
inline constexpr int kMargin = 16;

// Opens the dialog (which must have a parent) like QDialog::open and returns at once. Once it
// is finished the dialog is a hidden child of its parent again, deleted by whoever owns it as
// before (WA_DeleteOnClose, or a wait for its result).
void open(QDialog *dialog);

} // namespace in_window_dialog
