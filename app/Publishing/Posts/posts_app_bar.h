#pragma once

#include "UI/icons.h"

#include <QString>

#include <optional>

class QToolButton;
class QWidget;

namespace posts_ui {

// The top bar of the post screens: a back arrow that closes the page without a result, the
// title in the middle and, when an icon is given, one action at the end (else a space as wide,
// so that the title stays centred).
QWidget *appBar(QWidget *page, const QString &title, std::optional<AppIcon> action = std::nullopt,
                QToolButton **actionButton = nullptr);

} // namespace posts_ui
