#pragma once

#include "Theme/color_role.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
enum class AppIcon;

// The frame every screen stands on. It makes its page a page (object name, page class, styled
// background, no margins) and fills it: a title bar (back arrow, title and subtitle, the screen's
// actions at the end), the body (a responsive scrolling column or a fixed area) and one load
// state over the body (loading, empty, error with retry) drawn with the kit's state views.
// Escape, Alt+Left and the mouse's back button close the page through its navigator.
class PageFrame final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 56;

    enum class Body { scrolling, fixed };
    enum class LoadState { idle, loading, empty, error };

    struct Options {
        QString title;
        QString subtitle = {};
        bool back = true;
        Body body = Body::scrolling;
        // The scrolling column's widest, widened on larger windows.
        qreal maxWidth = 1200;
        // The scrolling column takes the whole width between the gutters (side-by-side tools).
        bool fullWidth = false;
        // A bar of the page's own in place of the title bar (the signed-in tabs' bar with the
        // wordmark, the tour and the workspace switcher); such a page gives its actions to it.
        QWidget *bar = nullptr;
    };

    PageFrame(QWidget *page, const QString &objectName, const Options &options);

    // The frame of the page that holds the widget; nullptr outside a framed page.
    static PageFrame *of(const QWidget *context);

    // The content's column (scrolling) or area (fixed).
    QVBoxLayout *body() const { return _bodyLayout; }
    QWidget *titleBar() const { return _bar; }
    // The bar's back arrow; nullptr on a frame without one.
    QToolButton *backButton() const { return _back; }
    QString title() const;
    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);

    // An action at the bar's end; the frame takes it and disables it while loading. Not on a
    // frame with a bar of the page's own.
    void addTitleAction(QWidget *action);
    // An icon button as an action, its icon drawn in the role's colour of the active theme.
    QToolButton *addIconAction(AppIcon icon, const QString &tooltip, const QString &objectName,
                               ColorRole role = ColorRole::textPrimary);
    // A button the page floats over the body (an add button): like the bar's actions it waits
    // while the body loads, and it goes with the body while a failure is shown.
    void addFloatingAction(QWidget *action);
    // What the back arrow does; by default it closes the page on its navigator.
    void setBackHandler(std::function<void()> handler);

    LoadState loadState() const { return _state; }
    void showContent();
    void showLoading(const QString &message = {});
    // The screen's own placeholder (a skeleton of what is coming) in place of the spinner; the
    // frame takes it.
    void showLoading(QWidget *placeholder);
    void showEmpty(const QString &message);
    // The screen's own empty view (an illustration, a first action); the frame takes it.
    void showEmpty(QWidget *view);
    // The message, a hint under it (the kit's reassurance when empty) and a button that emits
    // retryRequested, which is returned.
    QPushButton *showError(const QString &message, const QString &retryText = QStringLiteral("Retry"),
                           const QString &hint = {});

Q_SIGNALS:
    void retryRequested();

private:
    void buildTitleBar(const Options &options);
    void buildBody(const Options &options);
    void setState(LoadState state, QWidget *view);
    void focusContent();
    void balanceSides();

    LoadState _state = LoadState::idle;
    QWidget *_bar = nullptr;
    QWidget *_leading = nullptr;
    QToolButton *_back = nullptr;
    QWidget *_trailing = nullptr;
    QHBoxLayout *_actions = nullptr;
    QLabel *_title = nullptr;
    QLabel *_subtitle = nullptr;
    QStackedLayout *_stack = nullptr;
    QWidget *_content = nullptr;
    QVBoxLayout *_bodyLayout = nullptr;
    QPointer<QWidget> _stateView;
    bool _retryHadFocus = false;
    QList<QPointer<QWidget>> _floating;
    std::function<void()> _onBack;
};
