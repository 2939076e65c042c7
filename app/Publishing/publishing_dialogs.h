#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

// The small questions the publishing screens ask.
namespace publishing_dialogs {
// "Enhance with AI": what the rewrite should do; none when cancelled or dismissed.
QCoro::Task<std::optional<QString>> askEnhancement(QWidget *context, bool hasDraft);
// A yes-or-no question; true only for the confirm button.
QCoro::Task<bool> confirm(QWidget *context, QString title, QString text, QString confirmLabel,
                          bool destructive = false);
} // namespace publishing_dialogs
