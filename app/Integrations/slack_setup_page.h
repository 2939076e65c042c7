#pragma once

#include "Integrations/setup_page_shell.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QStringList>

#include <optional>

// Connects the workspace to a Slack channel through an incoming webhook that the backend keeps:
// the events to notify about, a test message and the disconnection.
class SlackSetupPage final : public SetupPageShell {
    Q_OBJECT
public:
    explicit SlackSetupPage(QString workspaceId, QWidget *parent = nullptr);

    bool busy() const { return _busy; }
    bool connected() const;
    const QStringList &eventTypes() const { return _eventTypes; }
    // In the order they were chosen, without repeats.
    const QStringList &selectedEvents() const { return _selected; }
    const QString &webhookUrl() const { return _webhookUrl; }
    void setWebhookUrl(const QString &url);
    void toggleEvent(const QString &eventType);
    // "https://" and the Slack incoming-webhook host and "/".
    static QString webhookPrefix();

    QCoro::Task<> load();
    QCoro::Task<> connectSlack();
    QCoro::Task<> testSlack();
    QCoro::Task<> disconnectSlack();

protected:
    void buildBody(QVBoxLayout *column) override;
    void refresh() override;

private:
    void setBusy(bool busy);

    QString _workspaceId;
    QJsonObject _status;
    QStringList _eventTypes;
    bool _busy = false;
    QString _webhookUrl;
    QStringList _selected;
};
