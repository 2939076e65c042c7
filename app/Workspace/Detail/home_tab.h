#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <optional>

class PageFrame;
class QLabel;
class QStackedLayout;
class QVBoxLayout;

// Tab 0 of the signed-in shell: the greeting, the creation console slot, the newest results and
// a footer, after the user's account record has loaded (patiently: a backend that has just
// started may answer late at first).
class HomePage final : public QWidget {
    Q_OBJECT
public:
    enum class View { signingIn, loading, content, error };

    // The waits between account tries are (i + 1) × this unit: 2, 4, 6, 8 and 10 seconds.
    static constexpr std::chrono::milliseconds kRetryUnit{2000};
    static constexpr std::chrono::milliseconds kSyncTimeout{20'000};
    static constexpr int kTries = 5;   // then a sixth, last try
    static constexpr int kLargeHeaderFrom = 840;

    explicit HomePage(QWidget *parent = nullptr);
    ~HomePage() override;

    // Puts the creation console into its slot (the page takes ownership); the slot keeps it
    // across rebuilds of the content. A previous console is deleted.
    void setConsole(QWidget *console);
    QWidget *consoleSlot() const { return _consoleSlot; }

    View view() const { return _view; }

    static QString greetingFor(int hour);
    // "Ready to create · " and the active workspace's name, or the welcome line without one.
    static QString subtitleText();
    static bool isWide(qreal screenWidth);
    static int maxContent(qreal screenWidth);

    static void setRetryUnitForTesting(std::optional<std::chrono::milliseconds> unit);

Q_SIGNALS:
    void viewChanged(HomePage::View view);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<std::optional<QJsonObject>> _fetchWithRetry();
    QCoro::Task<> _syncBackendUser();
    QCoro::Task<> _followAccount();
    void startAccountLoad();
    void rebuild();
    // The content, or none for the views the frame's load state draws.
    void show(View view, QWidget *content = nullptr);
    void showError();

    QWidget *_buildContent(const QJsonObject &account, bool wide);
    QWidget *_buildHeader(const QString &name);
    QWidget *_buildRecentActivity();
    QWidget *_buildFooter();
    QWidget *_buildLoadingIndicator(bool wide);
    void applyHeaderSize();
    void applyMargins();

    View _view = View::loading;
    bool _loadRunning = false;
    std::optional<QJsonObject> _account;   // the record of the last finished load
    bool _loginRequested = false;
    PageFrame *_frame = nullptr;
    QStackedLayout *_stack = nullptr;
    QPointer<QWidget> _current;
    QWidget *_consoleSlot = nullptr;
    QPointer<QWidget> _contentColumn;
    QPointer<QWidget> _header;
    QPointer<QLabel> _greeting;
    QPointer<QLabel> _sparkle;
    QPointer<QWidget> _skeletonColumn;
    QPointer<QWidget> _contentScrollBody;
};
