#pragma once

#include <QCoroTask>
#include <QWidget>

#include <functional>

class PageNavigator;
class QLabel;
class QCheckBox;

// Lays the offline banner over the top edge of its child while the machine is offline; the
// child keeps its place. The banner is made when it is first needed.
class ConnectivityBanner final : public QWidget {
    Q_OBJECT
public:
    explicit ConnectivityBanner(QWidget *child, QWidget *parent = nullptr);
    bool bannerShown() const;
    static QString message();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildBanner();
    void sync();
    QWidget *_child = nullptr;
    QWidget *_banner = nullptr;   // none until the first time offline
};

// A click outside a focused text field takes the focus away from it.
class GlobalKeyboardDismissGate final : public QWidget {
    Q_OBJECT
public:
    explicit GlobalKeyboardDismissGate(QWidget *child, QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The feedback card over the page while its service asks for it.
class FeedbackPromptGate final : public QWidget {
    Q_OBJECT
public:
    explicit FeedbackPromptGate(QWidget *child, QWidget *parent = nullptr);
    QWidget *overlay() const { return _overlay; }
    static inline QString feedbackFormUrl = QStringLiteral("https://forms.gle/vantrelai-feedback");

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void sync();
    QWidget *_child = nullptr;
    QWidget *_overlay = nullptr;
};

// The root view: the routed page inside the global gates, outermost first. Each return of the
// window to the foreground checks the bootstrap and this device's session again.
class MyApp final : public QWidget {
    Q_OBJECT
public:
    explicit MyApp(QWidget *parent = nullptr);
    ~MyApp() override;

    PageNavigator *navigator() const { return _navigator; }
    QWidget *forcedUpdateScreen() const { return _forcedUpdate; }
    // What a return to the foreground does; the application's state change calls it.
    void onResumed();

private:
    void showLocation(const QString &location);
    void syncForcedUpdate();
    QCoro::Task<> checkSession();

    QWidget *_gates = nullptr;
    PageNavigator *_navigator = nullptr;
    QString _shownLocation;
    QWidget *_forcedUpdate = nullptr;
    bool _hasBeenActive = false;
};

// Shown when the identity client could not be started: the app cannot work without it, so the
// user gets the reason and a way to try again instead of an empty window.
class StartupErrorPage final : public QWidget {
    Q_OBJECT
public:
    StartupErrorPage(const QString &reason, std::function<void()> retry, QWidget *parent = nullptr);
};
