#pragma once

#include "Integrations/api_key_setup_page.h"

// Gives a workspace a Semrush API key of its own and leads on to the keyword tool.
class SemrushSetupPage final : public ApiKeySetupPage {
    Q_OBJECT
public:
    explicit SemrushSetupPage(QString workspaceId, QWidget *parent = nullptr);

    const QString &modeText() const { return _mode; }
    QCoro::Task<> _save() { return sendCredential(); }

protected:
    QCoro::Task<QJsonObject> fetchStatus() override;
    void applyStatus(const QJsonObject &status) override;
    QCoro::Task<QJsonObject> submit(QString credential) override;
    QString applyAnswer(const QJsonObject &answer) override;
    ApiKeyStatusLook statusLook() const override;
    void addStatusTrailing(QHBoxLayout *row) override;

private:
    QString _mode = QStringLiteral("Curated SEO Demand Database");
};
