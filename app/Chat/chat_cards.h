#pragma once

#include <QColor>
#include <QJsonObject>
#include <QString>
#include <QWidget>

#include <functional>

struct ChatMessage;

// The consent card under a reply that proposes an action; after the decision only a pill.
class ActionConfirmCard final : public QWidget {
    Q_OBJECT
public:
    ActionConfirmCard(const ChatMessage &message, QColor accent, std::function<void()> onConfirm,
                      std::function<void()> onCancel, QWidget *parent = nullptr);
};

// The card of a brand proposal: its chips and Apply / Dismiss, then the outcome.
class ApplyToWorkspaceCard final : public QWidget {
    Q_OBJECT
public:
    ApplyToWorkspaceCard(const QJsonObject &proposal, const QString &status, std::function<void()> onApply,
                         std::function<void()> onDismiss, QWidget *parent = nullptr);
};
