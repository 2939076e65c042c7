/*
 * Declares the Calendly variant of the connector page: the protected overrides feed the base's
 * load, connect and draw steps, while the public coroutines read event types, choose one or save a
 * pasted link. The accessors expose the resulting state without changing it.
 */
#pragma once

#include "Integrations/connector_setup_page.h"

#include <QList>

// Gives the workspace a Calendly booking link, from a connected account's event type or pasted.
class CalendlySetupPage final : public ConnectorSetupPage {
    Q_OBJECT
public:
    CalendlySetupPage(QString workspaceId, QString workspaceName, QWidget *parent = nullptr);

    bool accountConnection() const { return _accountConnection; }
    const std::optional<QString> &bookingLink() const { return _bookingLink; }
    const std::optional<QString> &eventTypeUri() const { return _eventTypeUri; }
    const QList<QJsonObject> &eventTypes() const { return _eventTypes; }
    const std::optional<QString> &eventTypesError() const { return _eventTypesError; }
    const QString &manualLink() const { return _manualLink; }
    bool saving() const { return _saving; }
    // Changes the stored text without a redraw or a request; saveManualLink() sends it.
    void setManualLink(const QString &text) { _manualLink = text; }
    QCoro::Task<> fetchEventTypes();
    QCoro::Task<> selectEventType(QString uri);
    QCoro::Task<> saveManualLink();
    void testBookingPage();

protected:
    QCoro::Task<QJsonObject> fetchStatus() override;
    QCoro::Task<QString> fetchOAuthUrl() override;
    void applyStatus(const QJsonObject &status) override;
    void clearConnection() override;
    QString accountValue() const override;
    QString accountLabel() const override;
    void afterConnectedStatus() override;
    void addConnectCardContent(QVBoxLayout *column) override;
    void addContentBeforeLastSynced(QVBoxLayout *column) override;
    QWidget *buildPrimaryAction(QWidget *parent) override;

private:
    // Tells an OAuth account from a pasted link, and so decides the labels and whether event types
    // are read.
    bool _accountConnection = false;
    std::optional<QString> _bookingLink;
    std::optional<QString> _userName;
    std::optional<QString> _eventTypeUri;
    QList<QJsonObject> _eventTypes;
    std::optional<QString> _eventTypesError;
    bool _saving = false;
    // The field row holds a pointer to this string, so it must stay a member that lives as long as
    // the page.
    QString _manualLink;
};
