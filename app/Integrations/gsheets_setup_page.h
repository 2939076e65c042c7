/*
 * Declares the two Google pages built on the common connector page. The overrides are protected
 * because the base calls them, while the public getters expose the state they leave behind. Sheets
 * alone has an action of its own: setCustomSpreadsheet() stores the text first, then
 * linkCustomSpreadsheet() sends it.
 */
#pragma once

#include "Integrations/connector_setup_page.h"

// Connects the workspace to Google Sheets; the user may switch to a spreadsheet of their own.
class GSheetsSetupPage final : public ConnectorSetupPage {
    Q_OBJECT
public:
    GSheetsSetupPage(QString workspaceId, QString workspaceName, QWidget *parent = nullptr);

    // Returned by reference to the member, so copy it if it must survive a later status or
    // disconnect.
    const std::optional<QString> &spreadsheetLink() const { return _spreadsheetLink; }
    const std::optional<QString> &spreadsheetTitle() const { return _spreadsheetTitle; }
    bool linking() const { return _linking; }
    void setCustomSpreadsheet(const QString &text) { _customSpreadsheet = text; }
    // Takes its input from the stored custom text, not from a parameter; failures of the request
    // end as a message on the page.
    QCoro::Task<> linkCustomSpreadsheet();

protected:
    QCoro::Task<QJsonObject> fetchStatus() override;
    QCoro::Task<QString> fetchOAuthUrl() override;
    QCoro::Task<QJsonObject> sendSync() override;
    void applyStatus(const QJsonObject &status) override;
    void clearConnection() override;
    QString accountValue() const override;
    void addContentBeforeLastSynced(QVBoxLayout *column) override;
    void addContentAfterLastSynced(QVBoxLayout *column) override;

private:
    std::optional<QString> _spreadsheetLink;
    std::optional<QString> _spreadsheetTitle;
    // True from the moment a non-blank input is accepted until the service answers or fails.
    bool _linking = false;
    // Kept as typed; trimming happens only on use.
    QString _customSpreadsheet;
};

// Connects the workspace's Google Calendar; the frame alone.
class GCalendarSetupPage final : public ConnectorSetupPage {
    Q_OBJECT
public:
    GCalendarSetupPage(QString workspaceId, QString workspaceName, QWidget *parent = nullptr);
    const std::optional<QString> &calendarName() const { return _calendarName; }

protected:
    QCoro::Task<QJsonObject> fetchStatus() override;
    QCoro::Task<QString> fetchOAuthUrl() override;
    QCoro::Task<QJsonObject> sendSync() override;
    void applyStatus(const QJsonObject &status) override;
    // Without this reset the old calendar name would still be shown by accountValue().
    void clearConnection() override { _calendarName.reset(); }
    QString accountValue() const override;

private:
    std::optional<QString> _calendarName;
};
