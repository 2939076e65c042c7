#pragma once

#include "Integrations/setup_page_shell.h"

#include <QCoroTask>
#include <QColor>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

enum class AccentToken;
class QVBoxLayout;
enum class AppIcon;

// What one connector page says in the frame's places.
struct ConnectorTexts {
    QString pageTitle;
    QString headerTitle;
    QString connectTitle;
    QString connectDescription;
    QString connectLabel;
    QString connectBusyLabel;
    QString linkOpened;
    QString oauthFailurePrefix;
    QString accountLabel;
    QString syncDone;
    QString disconnected;
};

struct ConnectorLook {
    QString logoType;            // the hub's logo kind drawn in the header card
    // The connect button's fill and the logo's colour; none for a mark that is black or white,
    // whose button is white with black text in either theme.
    std::optional<AccentToken> brand;
    AppIcon connectIcon;
    QColor fill() const;
    QColor text() const;
};

// The common page of the connectors whose browser authorisation the backend runs (Notion,
// Google Sheets, Google Calendar, Calendly): the status read, the connect card, the connected
// card with sync and disconnect, and the messages, in the setup pages' shell. Each page adds its
// own keys and controls.
class ConnectorSetupPage : public SetupPageShell {
    Q_OBJECT
public:
    bool connecting() const { return _connecting; }
    bool syncing() const { return _syncing; }
    bool disconnecting() const { return _disconnecting; }
    bool connected() const { return _connected; }
    const std::optional<QString> &lastSynced() const { return _lastSynced; }
    const QString &workspaceId() const { return _workspaceId; }

    QCoro::Task<> loadStatus();
    QCoro::Task<> startOAuth();
    QCoro::Task<> triggerSync();
    QCoro::Task<> disconnect();

protected:
    ConnectorSetupPage(QString workspaceId, QString workspaceName, QString routePrefix, ConnectorTexts texts,
                        ConnectorLook look, bool hasSync, QWidget *parent);

    // Reads the status once; the page calls it at the end of its constructor.
    void begin();

    virtual QCoro::Task<QJsonObject> fetchStatus() = 0;
    virtual QCoro::Task<QString> fetchOAuthUrl() = 0;
    virtual QCoro::Task<QJsonObject> sendSync();
    // The page's own keys of a status answer; an absent key clears its value.
    virtual void applyStatus(const QJsonObject &status) = 0;
    // After a disconnect: the page's connection details.
    virtual void clearConnection() = 0;
    virtual QString accountValue() const = 0;
    virtual QString accountLabel() const { return _texts.accountLabel; }
    // Below the connect button of the connect card.
    virtual void addConnectCardContent(QVBoxLayout *) {}
    // The wide button of the action row in place of "Sync Now"; none keeps the sync button.
    virtual QWidget *buildPrimaryAction(QWidget *) { return nullptr; }
    // A connection made without a status read (a pasted link).
    void markConnected() { _connected = true; }
    virtual void afterConnectedStatus() {}
    // The page's content of the connected card, before and after the last-synced line.
    virtual void addContentBeforeLastSynced(QVBoxLayout *) {}
    virtual void addContentAfterLastSynced(QVBoxLayout *) {}

    void showMessage(const QString &message) { toast(message); }
    QWidget *divider(QWidget *parent) const;
    // A text value of an answer; any other kind, or no key, is none.
    static std::optional<QString> optionalText(const QJsonObject &object, const QString &key);
    // A tappable underlined link in the colour; it opens only a web link.
    void addLinkLine(QVBoxLayout *column, const QString &link, AccentToken tone, const QString &name);
    // A one-line field bound to `text` and a button beside it that runs `action` (busy: disabled).
    void addFieldRow(QVBoxLayout *column, QString *text, const QString &fieldName, const QString &hint,
                     const QString &buttonName, const QString &buttonLabel, const QString &busyLabel, bool busy,
                     std::function<QCoro::Task<>()> action);

private:
    // A read may start again while one is on its way: only the newest applies its answer.
    void refresh() override;
    void buildBody(QVBoxLayout *column) override;
    QWidget *buildHeader();
    QWidget *buildConnectCard();
    QWidget *buildConnectedCard();

    QString _workspaceId;
    QString _workspaceName;
    QString _routePrefix;
    ConnectorTexts _texts;
    ConnectorLook _look;
    bool _hasSync;

    bool _connecting = false;
    bool _syncing = false;
    bool _disconnecting = false;
    bool _connected = false;
    std::optional<QString> _lastSynced;
    quint64 _statusRequest = 0;   // only the newest read applies its answer
};
