#pragma once

#include "UI/icons.h"

#include <QCoroTask>
#include <QColor>
#include <QJsonObject>
#include <QString>
#include <QWidget>

class PageFrame;
class QAction;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ProgressSpinner;
enum class AccentToken;

// What one credential page says in the frame's places.
struct ApiKeyPageTexts {
    QString pageTitle;
    AccentToken brand;
    QString headerTitle;
    QString headerText;
    QString statusHeading;
    QString credentialHeading;
    QString hintLine;
    QString fieldHint;
    QString linkLabel;
    QString linkUrl;
    QString mainButton;
    QString emptyInput;
};

// How the status card looks in the current state.
struct ApiKeyStatusLook {
    AppIcon icon;
    QColor color;
    QString title;
    QString line;
};

// The page of a service whose credential the user pastes: the status read once on opening, the
// masked credential field and its send. The credential lives only in the field: it goes to the
// backend once and nothing on the device keeps it.
class ApiKeySetupPage : public QWidget {
    Q_OBJECT
public:
    ~ApiKeySetupPage() override;

    bool loading() const;
    bool saving() const { return _saving; }
    bool connected() const { return _connected; }
    const QString &workspaceId() const { return _workspaceId; }
    // The last message the page showed, for the screen's own tests and walk.
    const QString &lastMessage() const { return _lastMessage; }

    QCoro::Task<> _loadStatus();
    QCoro::Task<> sendCredential();

Q_SIGNALS:
    void redrawn();

protected:
    ApiKeySetupPage(QString workspaceId, ApiKeyPageTexts texts, QWidget *parent);
    // Builds the screen and reads the status; the page calls it at the end of its constructor.
    void begin();

    virtual QCoro::Task<QJsonObject> fetchStatus() = 0;
    virtual void applyStatus(const QJsonObject &status) = 0;
    virtual QCoro::Task<QJsonObject> submit(QString credential) = 0;
    // Takes an answer of the send into the page's state; gives the message to show.
    virtual QString applyAnswer(const QJsonObject &answer) = 0;
    virtual ApiKeyStatusLook statusLook() const = 0;
    virtual void addStatusTrailing(QHBoxLayout *row) { (void)row; }
    virtual void addFooter(QVBoxLayout *column) { (void)column; }

    void setConnected(bool connected) { _connected = connected; }
    // Pushes a tool screen of the page table with this page's workspace.
    void openTool(const QString &pageName);
    // A tone is an accent's name or a theme colour's (style::setTone).
    QPushButton *brandButton(const QString &text, const QString &tone, AppIcon icon, const QString &name);

private:
    void showMessage(const QString &message);
    void refresh();

    QString _workspaceId;
    ApiKeyPageTexts _texts;
    bool _saving = false;
    bool _connected = false;
    QString _lastMessage;
    PageFrame *_frame = nullptr;
    QAction *_lock = nullptr;
    QLabel *_statusIcon = nullptr;
    QLabel *_statusTitle = nullptr;
    QLabel *_statusLine = nullptr;
    QLineEdit *_field = nullptr;
    QPushButton *_mainButton = nullptr;
    ProgressSpinner *_buttonSpinner = nullptr;
};
