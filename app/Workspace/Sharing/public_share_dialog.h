#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

// The dialog that publishes a project as a read-only link anyone may open: QR code, link,
// expiry, views, copy, open, extend and revoke.
namespace public_share_dialog {

// From this window width on the modal is a centred dialog; below it a bottom sheet.
inline constexpr int kDialogFromWidth = 600;

// Completes when the modal closes.
QCoro::Task<> showPublicShareModal(QWidget *context, QString projectId, QString projectName);

// How long "Copied" stays after a copy (2 s); tests shorten it.
void setCopiedResetMsForTesting(int ms);
// How often the open dialog reads the link's views again (5 s); tests shorten it.
void setViewsRefreshMsForTesting(int ms);

} // namespace public_share_dialog
