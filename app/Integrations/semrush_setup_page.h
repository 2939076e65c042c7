#pragma once

#include "Integrations/api_key_setup_page.h"

// Gives a workspace a Semrush API key of its own and leads on to the keyword tool.
class SemrushSetupPage final : public ApiKeySetupPage {
    Q_OBJECT
public:
    explicit SemrushSetupPage(QString workspaceId, QWidget *parent = nullptr);

    QString modeText() const;
    QCoro::Task<> _save() { return sendCredential(); }

protected:
    QCoro::Task<QJsonObject> fetchStatus() override;
    void applyStatus(const QJsonObject &status) override;
    QCoro::Task<QJsonObject> submit(QString credential) override;
    QString applyAnswer(const QJsonObject &answer) override;
    ApiKeyStatusLook statusLook() const override;
    void addStatusTrailing(QHBoxLayout *row) override;

private:
    QString _servedMode;   // the mode the backend's status reports, empty when it names none
};
