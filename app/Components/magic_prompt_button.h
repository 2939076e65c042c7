#pragma once

#include "Components/prompt_field.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QToolButton>

#include <chrono>
#include <optional>

class QTimer;

// The sparkle beside a prompt field: asks the backend to rewrite the prompt into a richer one,
// replaces the field's text with the answer and offers Undo. Without an answer the user's
// words stay as they were and a snackbar says so.
class MagicPromptButton final : public QToolButton {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kTimeout{10000};
    static inline const QString enhancedText = QStringLiteral("Magic Prompt: Enhanced with cinematic lighting & hooks!");
    static inline const QString failedText =
        QStringLiteral("Magic Prompt couldn't enhance this prompt right now — your words are unchanged.");

    MagicPromptButton(PromptField field, QString taskKind, std::optional<QString> style = std::nullopt,
                      QWidget *parent = nullptr);

    bool isEnhancing() const { return _enhancing; }
    QCoro::Task<> _enhancePrompt();
    // The request body for a prompt, with the active workspace's tone and brand name.
    QJsonObject requestBody(const QString &prompt) const;

    static void setTimeoutForTesting(std::optional<std::chrono::milliseconds> timeout);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    PromptField _field;
    QString _taskKind;
    std::optional<QString> _style;
    bool _enhancing = false;
    QTimer *_pulse = nullptr;
};
