#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>

class QColor;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class PageFrame;
enum class AppIcon;

// The page of a connector that the backend holds (Drive, Zapier, Slack, LinkedIn, the browser
// authorised connectors): an app bar with a refresh button, a scrolling column rebuilt whole on
// every change, the frame's load state over it while the page reads its state (a failed read
// shows its message with a Retry that reads again), and the page's snackbar.
class SetupPageShell : public QWidget {
    Q_OBJECT
public:
    // The page is reading its state: the frame's spinner stands in the body's place.
    bool loading() const;
    // Why the last read failed, as the frame shows it; none once a read succeeded.
    const std::optional<QString> &loadFailure() const { return _loadFailure; }
    // The last message the page showed and whether it was a failure, for the screen's own tests
    // and walk.
    const QString &lastMessage() const { return _lastMessage; }
    bool lastMessageWasError() const { return _lastMessageWasError; }

Q_SIGNALS:
    void redrawn();

protected:
    SetupPageShell(const QString &title, const QString &refreshTip, QWidget *parent,
                   const QString &refreshName = QStringLiteral("refreshButton"));

    virtual void buildBody(QVBoxLayout *column) = 0;
    // Reads the page's state again; the frame's Retry calls it too.
    virtual void refresh() = 0;
    virtual bool refreshEnabled() const { return true; }
    // While true a small spinner stands in the refresh button's place.
    virtual bool refreshSpinning() const { return false; }
    // The app bar's back arrow.
    virtual void back();

    void redraw();
    // A read of the page's state begins and ends: the frame shows the spinner, then the body or
    // the failure.
    void beginLoad();
    void endLoad(std::optional<QString> failure = std::nullopt);
    // The snackbar: the error colour behind a failure.
    void toast(const QString &message, bool error = false);
    // A failure as its message alone: the backend's detail, the operation's fallback, or what the
    // transport or the missing sign-in said.
    static QString failureText(std::exception_ptr error);
    // With "Exception: " in front, for the pages that show a prefix and the raw error.
    static QString rawErrorText(std::exception_ptr error);
    // A webhook address as it may be shown: scheme and host, the rest hidden. A secret path
    // never reaches the screen, whether or not the backend masked it already.
    static QString maskedLink(const QString &link);
    // Caps the body's width, centred.
    void setBodyMaxWidth(int width);
    void setBodyMargins(int sides, int top, int bottom);
    void setBodySpacing(int spacing);
    // A button floating over the body's bottom right corner; the column keeps room for it.
    void setFloatingButton(QPushButton *button);
    QWidget *bodyWidget() const { return _body; }

    // Parts of the columns.
    QLabel *text(const QString &text, const QString &classes, QWidget *parent) const;
    // A label in a muted caption column 120 wide and the value filling the row; both wrap.
    QWidget *kv(const QString &label, const QString &value, QWidget *parent) const;
    // A full-width button with its icon; while busy a small spinner takes the icon's place.
    QPushButton *actionButton(const QString &label, AppIcon icon, bool filled, bool busy, QWidget *parent) const;
    QWidget *card(QWidget *parent, int radius = 16, const QString &name = QStringLiteral("statusCard")) const;
    // The status card of a connector: a head with a check in the accent and "Connected", or the
    // idle icon, faint, and "Not connected"; gives the card's column for what follows the head.
    QWidget *connectionCard(QWidget *parent, bool connected, AppIcon idleIcon, const QColor &accent,
                            QVBoxLayout **column, int radius = 16) const;
    // A failure line in the error colour, above the column's cards.
    QLabel *errorLine(const QString &message, const QString &name, QWidget *parent) const;
    // One of the page's operations as a full-width button under the column: it starts `run` as a
    // task of its own and waits while the page is busy (with the spinner when `spins`).
    struct Action {
        QString name;
        QString label;
        AppIcon icon;
        bool filled = true;
        bool spins = true;
        std::function<QCoro::Task<>()> run;
    };
    QPushButton *addAction(QVBoxLayout *column, const Action &action, bool busy);

    void resizeEvent(QResizeEvent *event) override;

private:
    void placeFloatingButton();

    QString _lastMessage;
    bool _lastMessageWasError = false;
    std::optional<QString> _loadFailure;
    PageFrame *_frame = nullptr;
    QToolButton *_refresh = nullptr;
    QWidget *_refreshSpinner = nullptr;
    QWidget *_body = nullptr;
    QWidget *_column = nullptr;
    QVBoxLayout *_columnLayout = nullptr;
    QPushButton *_floating = nullptr;
};
