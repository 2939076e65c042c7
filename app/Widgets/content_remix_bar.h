#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QPushButton;

// One rewrite the bar offers: the action sent to the backend, the chip's label and icon.
struct RemixAction {
    QString action = {};
    QString label = {};
    QString icon = {};
};
const QList<RemixAction> &remixActions();

// Sends one remix request and gives the rewritten text; raises AppError when there is none
// (signed out, network, time-out, a refusal or an empty rewrite).
namespace prompt_remix {
inline constexpr std::chrono::milliseconds kTimeout{15000};
QCoro::Task<QString> remix(QString content, QString action, std::optional<QString> brandTone);
} // namespace prompt_remix

// A row of one-click rewrite chips under a generated text. A chip sends the text with its
// action and hands the rewrite to the callback; while one runs, the chips are disabled.
class ContentRemixBar final : public QWidget {
    Q_OBJECT
public:
    using Callback = std::function<void(const QString &remixed)>;
    ContentRemixBar(QString content, Callback onRemixed, std::optional<QString> brandTone = std::nullopt,
                    QWidget *parent = nullptr);

    void setContent(const QString &content) { _content = content; }
    bool isBusy() const { return _busy; }
    std::optional<QString> actionInProgress() const { return _inProgress; }
    QPushButton *chip(const QString &action) const;

    QCoro::Task<> applyRemix(QString action);

private:
    void updateChips();

    QString _content;
    Callback _onRemixed;
    std::optional<QString> _brandTone;
    bool _busy = false;
    std::optional<QString> _inProgress;
    QList<QPushButton *> _chips;
};
