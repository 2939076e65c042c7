/*
 * Declares a page that follows one video job at a time, from the user's text to a playable link.
 * The phase decides which view is on screen, while the optional fields say how far the job has
 * come: an id once a job is known, then either a link or an error text. The two timers run only
 * while a request or a job is in progress.
 */
#pragma once

#include "VideoStudio/avatar_models.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class AvatarChip;
class AvatarDropdown;
class AvatarTextField;
class AvatarVoicePicker;
class QTimer;
class QVBoxLayout;
class VideoGenerationSkeleton;

// Turns one avatar into a talking-head video: a prompt or a script, a voice and a language,
// then the job followed to its video.
class GenerateVideoPage final : public QWidget {
    Q_OBJECT
public:
    // The usual course is idle, submitting, polling, then done or error. A job found running when
    // the page opens goes from idle straight to polling, and closing the error banner leads back
    // to idle.
    enum class GenState { idle, submitting, polling, done, error };

    explicit GenerateVideoPage(AvatarModel avatar, QWidget *parent = nullptr);

    // The status poll and the progress texts; tests shorten them.
    static int pollIntervalMs;
    static int progressIntervalMs;
    static const QStringList progressTexts;
    static const QStringList tips;
    static const QList<std::pair<QString, QString>> languages;

    GenState phase() const { return _phase; }
    std::optional<QString> jobId() const { return _jobId; }
    std::optional<QString> resultLink() const { return _resultUrl; }
    std::optional<QString> errorText() const { return _errorText; }
    VideoStatus lastStatus() const { return _lastStatus; }
    int progressStep() const { return _progressStep; }
    bool isPromptMode() const { return _promptMode; }
    QString voice() const { return _voice; }
    QString language() const { return _language; }
    bool isPolling() const;
    bool isCyclingProgress() const;
    // "Avatar Job: <id> (<status>)", or "Processing avatar frames…" before a job id is known.
    QString jobLine() const;

    void _submit();
    void _reset();

private:
    void buildForm(QVBoxLayout *column);
    void buildProgress(QVBoxLayout *column);
    void setPromptMode(bool promptMode);
    void setPhase(GenState phase);
    void refresh();
    void showSuccess();
    void _startPolling();
    void _startProgressCycle();
    void stopTimers();
    QCoro::Task<> start(QString prompt, QString script);
    QCoro::Task<> pollOnce(QString jobId);
    QCoro::Task<> _checkActiveJob();

    AvatarModel _avatar;
    bool _promptMode = true;
    QString _voice = QStringLiteral("en_us_male_1");
    QString _language = QStringLiteral("en");
    GenState _phase = GenState::idle;
    std::optional<QString> _jobId;
    std::optional<QString> _resultUrl;
    // False when the answer said that the result was not saved; the success view then says so and
    // leaves out the post button.
    bool _resultSaved = true;
    std::optional<QString> _errorText;
    // Meaningful only together with a _jobId; shown in the job line and replaced by each accepted
    // poll answer.
    VideoStatus _lastStatus = VideoStatus::queued;
    int _progressStep = 0;
    QTimer *_progressTimer = nullptr;
    QTimer *_pollTimer = nullptr;

    QWidget *_form = nullptr;
    QWidget *_progress = nullptr;
    QWidget *_success = nullptr;
    QVBoxLayout *_successColumn = nullptr;
    AvatarChip *_promptTab = nullptr;
    AvatarChip *_scriptTab = nullptr;
    AvatarTextField *_prompt = nullptr;
    AvatarTextField *_script = nullptr;
    AvatarVoicePicker *_voicePicker = nullptr;
    QVBoxLayout *_errorSlot = nullptr;
    VideoGenerationSkeleton *_skeleton = nullptr;
    void newSkeleton();
};
