#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

class PageRoute;
class QKeyEvent;

// A stack of full-size pages: the first one stays, pushed pages lie above it and can be
// closed again, with a value for the one that pushed them. The app shell owns one as the root
// navigator; animations::navigateTo pushes onto the nearest one.
// Escape, Alt+Left and the mouse's back button close the top page, whichever page it is, so no
// page needs its own way back; a nested navigator closes its own pages first.
class PageNavigator final : public QWidget {
    Q_OBJECT
public:
    explicit PageNavigator(QWidget *parent = nullptr);
    ~PageNavigator() override;

    // The navigator that holds the widget (its nearest ancestor, or itself); nullptr if none.
    static PageNavigator *of(const QWidget *context);
    // The outermost navigator above the widget.
    static PageNavigator *rootOf(const QWidget *context);

    // The page at the bottom, which cannot be closed. Replaces an earlier one.
    void setRootPage(QWidget *page);
    // Pushes a page (taking ownership) and completes with the value it is closed with, or with
    // none when it is closed without one or the navigator goes away first.
    QCoro::Task<std::optional<QVariant>> push(QWidget *page, const QString &routeName, int transitionMs);
    bool canPop() const;
    // Whether the owner closes this navigator when its root page asks to close (see
    // rootCloseRequested), so that page may offer a way back.
    bool rootCanClose() const;
    // Closes the top page (never the root page); returns whether one was closed.
    bool pop(std::optional<QVariant> result = std::nullopt);
    // A page's own way back (its Cancel, its back arrow): closes the top page or, with only
    // the root page left, asks the owner to close the navigator (rootCloseRequested).
    void closeTopPage();
    // A way back (key or mouse button): the top page is first sent backRequestType(), and a
    // page that accepts it has stepped back within itself (a studio's canvas to its brief);
    // otherwise the top page is closed. Returns whether either happened.
    bool back();
    static int backRequestType();
    // Whether the key event is one of the ways back (Escape, Alt+Left, Back).
    static bool isBackKey(const QKeyEvent *event);
    // A way back pressed while no control has the focus reaches the window, above every
    // navigator: the innermost shown one that can close a page closes it, unless a sheet or
    // dialog lies over it. Returns whether a page was closed.
    static bool backFromWindow(QWidget *window);
    // Alt+Left from the focused control: the innermost navigator that can close the page that
    // holds the control closes it, unless a sheet or dialog lies over that page.
    static bool backFromFocus(QWidget *focus);

    int depth() const { return int(_routes.size()); }   // pages, the root page included
    QWidget *topPage() const;
    QWidget *pageAt(int index) const;
    QString routeNameAt(int index) const;

Q_SIGNALS:
    void pagesChanged();
    // A page asked to close while it is the root page (its Cancel, say): whoever shows this
    // navigator decides what closing means, such as a pane that closes itself.
    void rootCloseRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void layoutPages();
    // Whether a sheet, dialog or barrier lies over the pages.
    bool hasOverlay() const;
    // Focus left on a page now covered or closing moves to the top page, so keys reach it.
    void focusTopPage(const QWidget *leaving = nullptr);
    bool isPageWidget(const QWidget *widget) const;
    void settle();   // hides the pages that lie under an opaque top page

    std::vector<QPointer<PageRoute>> _routes;
};

// The result of a pushed page, awaited by the one that pushed it. It outlives the route, and
// the waiter resumes from the event loop, never inside the navigator's own code.
class RouteResult final {
public:
    struct State {
        bool done = false;
        std::optional<QVariant> value;
        std::coroutine_handle<> waiter;
    };

    RouteResult() : _state(std::make_shared<State>()) {}
    void complete(std::optional<QVariant> value);

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
        std::optional<QVariant> await_resume() { return state->value; }
    };
    Awaiter operator co_await() const { return Awaiter{_state}; }

private:
    std::shared_ptr<State> _state;
};

// One entry of the stack: the page and its result.
class PageRoute final : public QObject {
    Q_OBJECT
public:
    PageRoute(QWidget *page, QString name, QObject *parent);
    QWidget *page() const { return _page; }
    const QString &name() const { return _name; }
    int transitionMs = 0;
    bool closed = false;
    RouteResult result;

private:
    QPointer<QWidget> _page;
    QString _name;
};
