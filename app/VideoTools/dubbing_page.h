#pragma once

#include "VideoTools/video_job_tool_page.h"

#include <QCoroTask>
#include <QList>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;

using _DubbingJobStatus = video_job_tool::JobStatus;

// One target language: its code (sent), its English name and flag (shown), its own name and
// the region the voice is aimed at.
struct _DubbingLanguage {
    QString languageCode;
    QString englishName;
    QString nativeName;
    QString flagEmoji;
    QString regionNote;
};

// Lays a narration in another language over an existing video, as a backend job followed to
// the link of the dubbed video.
class DubbingPage final : public VideoJobToolPage {
    Q_OBJECT
public:
    explicit DubbingPage(QString workspaceId = {}, QWidget *parent = nullptr);

    static const QList<_DubbingLanguage> &languages();

    QCoro::Task<> _startDubbing();
    void _loadSampleVideo();
    void selectLanguage(const QString &languageCode);
    const _DubbingLanguage &selectedLanguage() const { return _selectedLanguage; }
    bool voiceCloning() const { return _voiceCloning; }
    bool lipSync() const { return _lipSync; }
    bool preserveBackground() const { return _preserveBackground; }

protected:
    QString progressDetail() const override { return {}; }
    QWidget *buildProgressCard() override;
    QWidget *buildCompletedCard() override;
    QWidget *buildFailedCard() override;
    void refreshForm() override;

private:
    QWidget *_buildLanguageSelectorCard();
    QWidget *_buildAdvancedOptionsCard();
    QWidget *_buildPipelineExplanation();
    QString languageBadge() const;
    void runDubbing();

    _DubbingLanguage _selectedLanguage;
    bool _preserveBackground = true;
    bool _lipSync = true;
    bool _voiceCloning = true;

    QLabel *_languageBadge = nullptr;
    QLabel *_secondStep = nullptr;
    QList<QPushButton *> _languageChips;
};
