#pragma once

#include "UI/icons.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace message_card {
enum class Tone;
}

struct SnackBarAction {
    QString label;
    QColor textColor;                 // invalid: the primary colour
    std::function<void()> onPressed;
};

struct SnackBarOptions {
    std::optional<SnackBarAction> action;
    int durationMs = 3000;
    std::optional<AppIcon> icon;
    bool isError = false;
    bool isSuccess = false;
    // Chainable setters: SnackBarOptions{}.withLabel(...).withIcon(...).
    SnackBarOptions withAction(decltype(action) value) const { auto copy = *this; copy.action = std::move(value); return copy; }
    SnackBarOptions withDurationMs(decltype(durationMs) value) const { auto copy = *this; copy.durationMs = std::move(value); return copy; }
    SnackBarOptions withIcon(decltype(icon) value) const { auto copy = *this; copy.icon = std::move(value); return copy; }
    SnackBarOptions withIsError(decltype(isError) value) const { auto copy = *this; copy.isError = std::move(value); return copy; }
    SnackBarOptions withIsSuccess(decltype(isSuccess) value) const { auto copy = *this; copy.isSuccess = std::move(value); return copy; }
};

// The floating snackbar of a page: icon, message and an optional action. One per page; a new
// one replaces the old. With an action it stays until the action is used, it is replaced, or the
// user presses anything else on its page.
class VSnackBar final : public QWidget {
    Q_OBJECT
public:
    VSnackBar(const QString &message, SnackBarOptions options, QWidget *host);
    QString message() const { return _message; }
    bool isErrorLook() const { return _options.isError; }
    bool isSuccessLook() const { return !_options.isError && _options.isSuccess; }
    AppIcon icon() const;
    // The kind's colour: the error or success colour, else the brand's.
    QColor accent() const;
    // Presses the action, as the user would.
    void triggerAction();
    void placeInHost();
    // Shows the bar where the one it replaces stood (its top in the host), while that place
    // fits the host: a message that follows another appears where the user was looking.
    void takePlaceOf(int top) { _keptTop = top; }
    bool isPointerOver() const { return _pointerOver; }

signals:
    // The pointer came onto the bar or left it (also when the bar goes while it is over it).
    void pointerOverChanged(bool over);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setPointerOver(bool over);
    message_card::Tone tone() const;
    ColorRole accentRole() const;

    QString _message;
    SnackBarOptions _options;
    class QPushButton *_actionButton = nullptr;
    class QLabel *_text = nullptr;
    std::optional<int> _keptTop;
    bool _pointerOver = false;
};

// Shows a snackbar on the page that holds the context (or its window).
void showVSnackBar(QWidget *context, const QString &message, SnackBarOptions options = SnackBarOptions());
// The snackbar shown on the context's page, or nullptr.
VSnackBar *currentVSnackBar(QWidget *context);
void hideVSnackBar(QWidget *context);
