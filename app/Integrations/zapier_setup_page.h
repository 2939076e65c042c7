#pragma once

#include "Integrations/setup_page_shell.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <optional>

// The workspace's automation hooks: the backend calls a Zapier catch hook when one of the
// workspace's events happens. Lists them, registers one, sends a test event and deletes one.
class ZapierSetupPage final : public SetupPageShell {
    Q_OBJECT
public:
    explicit ZapierSetupPage(QString workspaceId, QWidget *parent = nullptr);

    bool busy() const { return _busy; }
    const QList<QJsonObject> &hooks() const { return _hooks; }
    // What the add sheet offers: the backend's event types, or "post.published" alone.
    QStringList eventChoices() const;

    QCoro::Task<> load();
    // The add sheet; nothing is sent when it is closed any other way than by "Save trigger".
    QCoro::Task<> addWebhook();
    // What the sheet hands on: the link is trimmed and must be https.
    QCoro::Task<> saveWebhook(QString eventType, QString link);
    QCoro::Task<> testHook(QString hookId);
    QCoro::Task<> deleteHook(QString hookId);

protected:
    void buildBody(QVBoxLayout *column) override;
    void refresh() override;

private:
    void setBusy(bool busy);

    QString _workspaceId;
    QList<QJsonObject> _hooks;
    QStringList _eventTypes;
    bool _busy = false;
    QPushButton *_addButton = nullptr;
};
