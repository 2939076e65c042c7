#pragma once

#include "VideoTools/video_job_tool_page.h"

#include <QCoroTask>
#include <QString>

class GradientButton;
class QPushButton;

using _RepurposeStatus = video_job_tool::JobStatus;

// Cuts a long video into a short clip of a chosen ratio with burned-in captions, as a backend
// job followed to its result link.
class RepurposeVideoPage final : public VideoJobToolPage {
    Q_OBJECT
public:
    explicit RepurposeVideoPage(QString workspaceId = {}, QWidget *parent = nullptr);

    // The ratios offered, in order: value, description.
    static const QList<std::pair<QString, QString>> &targetFormats();
    // The link "Sample Video" puts into the field.
    static QString sampleUrl();

    QCoro::Task<> _generateShorts();
    void _loadSampleUrl();
    void setTargetFormat(const QString &format);
    QString targetFormat() const { return _targetFormat; }

protected:
    QString progressDetail() const override { return _targetFormat; }
    QWidget *buildProgressCard() override;
    QWidget *buildCompletedCard() override;
    QWidget *buildFailedCard() override;
    void refreshForm() override;

private:
    QWidget *_buildHeaderBanner();
    QWidget *_buildInputCard();
    QWidget *_buildFormatSelectorCard();
    QWidget *_buildWorkflowExplanation();
    void runGenerate();

    QString _targetFormat = QStringLiteral("9:16");
    QList<QPushButton *> _formatTiles;
    GradientButton *_generateButton = nullptr;
};
