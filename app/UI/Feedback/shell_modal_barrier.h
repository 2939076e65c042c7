#pragma once

#include "UI/Layout/page_navigator.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVariantAnimation;

// The dimmed layer that holds a modal panel of the shell (the command palette, the settings
// dialog) over the root navigator. It is not a route: pages pushed from the panel lie above
// it, it hides (keys and all) while they are open, and it shows again when they close; it
// closes when the page it was opened over does. While open it holds the keyboard: the focus moves
// into the panel, Tab cycles inside it, and Escape that no control takes closes it; the
// focus goes back where it was once it closes.
class ShellModalBarrier final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString label{};                 // accessible name of the dimmed area
        bool dismissOnTap = false;       // a press beside the panel closes it
        bool dismissOnEscape = true;     // Escape that no control takes closes it
        bool blurBehind = false;         // blurs the page under the barrier while open
        int transitionMs = 180;
        // Where the panel goes inside the barrier's rectangle.
        std::function<QRect(const QWidget *panel, const QSize &area)> place{};
    };

    static constexpr double kDimOpacity = 0.65;
    static constexpr double kBlurRadius = 8.0;

    // Takes the panel as its child; shows itself over the host at once.
    ShellModalBarrier(QWidget *host, QWidget *panel, Options options);
    ~ShellModalBarrier() override;

    QWidget *panel() const { return _panel; }
    bool isClosing() const { return _closing; }
    // Completes when the barrier is gone (closed or its host deleted).
    RouteResult closed() const { return _result; }

    void open();
    // Fades out and deletes itself; closed() then completes with the value. A second call
    // does nothing.
    void close(std::optional<QVariant> value = std::nullopt);
    // Places the panel again (after its content changed size).
    void relayout();
    // Moves the focus to the next (or previous) control inside the panel, round from the last
    // to the first; true, as the focus never leaves the panel.
    static bool focusNextInside(QWidget *panel, bool next);

Q_SIGNALS:
    void closing();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setProgress(double value);
    void takeBackdrop();
    void removeBlur();
    void focusPanel();

    QWidget *_panel = nullptr;
    Options _options;
    double _progress = 0.0;
    bool _closing = false;
    RouteResult _result;
    std::optional<QVariant> _value;
    QPointer<QVariantAnimation> _animation;
    QPointer<QWidget> _blurred;       // the page whose blurred picture lies under the dim
    QPixmap _sharp;                   // the page as it stood when the barrier opened
    QPixmap _backdrop;                // made once, at half size: a live blur redraws the page every frame
    QPointer<QWidget> _focusBefore;   // gets the focus back on close
    QPointer<QWidget> _pageUnder;     // the navigator's page the barrier was opened over
};
