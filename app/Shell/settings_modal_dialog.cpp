#include "Shell/settings_modal_dialog.h"

SettingsModalDialog::SettingsModalDialog(QWidget *parent) : QWidget(parent) {}

QCoro::Task<> SettingsModalDialog::show(QWidget *context)
{
    Q_UNUSED(context);
    co_return;
}
