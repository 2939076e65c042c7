#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

enum class AppIcon;

// How the card looks beyond its texts: an icon in the error colour before the title, and a
// tonal confirming action (error text on an error tint) instead of a filled one.
struct ConfirmLook {
    std::optional<AppIcon> icon = std::nullopt;
    bool tonalConfirm = false;
};

// "Delete <n> post(s)?" and the like: a card over the dimmed window with Cancel and a
// confirming action in the error colour; true only when that action was chosen.
QCoro::Task<bool> confirmDestructive(QWidget *context, QString title, QString message, QString confirmLabel,
                                     ConfirmLook look = ConfirmLook());
