#pragma once

#include "Integrations/api_key_setup_page.h"

#include <optional>

// Connects the user's Apify account by its API token and leads on to the feed explorer.
class ApifySetupPage final : public ApiKeySetupPage {
    Q_OBJECT
public:
    explicit ApifySetupPage(QString workspaceId, QWidget *parent = nullptr);

    const std::optional<QJsonObject> &accountInfo() const { return _accountInfo; }
    QCoro::Task<> _verifyAndSave() { return sendCredential(); }

protected:
    QCoro::Task<QJsonObject> fetchStatus() override;
    void applyStatus(const QJsonObject &status) override;
    QCoro::Task<QJsonObject> submit(QString credential) override;
    QString applyAnswer(const QJsonObject &answer) override;
    ApiKeyStatusLook statusLook() const override;
    void addFooter(QVBoxLayout *column) override;

private:
    std::optional<QJsonObject> _accountInfo;
    QString _servedMode;   // the mode the backend reports, empty when it names none
};
