#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

class GradientButton;
class JobPollHandle;
class VDropdown;
class QLabel;
class QPlainTextEdit;
class QSlider;
class QToolButton;
class VideoGenerationSkeleton;
class VideoModelTierSelector;

// Has the backend build a narrated video without a presenter from a topic, and follows the
// job to its video.
class FacelessVideoPage final : public QWidget {
    Q_OBJECT
public:
    enum class _PageState { idle, submitted, processing, done, error };

    static const QStringList &tips();
    static const QStringList &musicMoods();
    // The built-in voices: id and label, in order.
    static const QList<std::pair<QString, QString>> &builtInVoices();
    static QString clonedVoiceLabel(const QString &name);
    // 4, 3 or 2 hero clips by the video model.
    static int heroClipsFor(const QString &videoModel);
    // The width over the height of an aspect ratio text.
    static double aspectValue(const QString &aspectRatio);

    explicit FacelessVideoPage(QWidget *parent = nullptr);
    ~FacelessVideoPage() override;

    QCoro::Task<> _loadClonedVoices();
    QCoro::Task<> _submit();
    QCoro::Task<> _openVoiceCloner();
    QJsonObject requestBody() const;

    void setDuration(int minutes);
    void setVoice(const QString &voiceId);
    void setMusicMood(const QString &mood);
    void setAspectRatio(const QString &ratio);
    void setQuality(const QString &quality);
    void setVideoModel(const QString &model);
    // Takes a voice the cloning sheet reported: reloads the list, then selects its "id".
    QCoro::Task<> takeClonedVoice(QJsonObject voice);

    _PageState state() const { return _status; }
    std::optional<QString> jobId() const { return _jobId; }
    std::optional<QString> resultUrl() const { return _resultUrl; }
    std::optional<QString> errorMessage() const { return _errorMessage; }
    QString voice() const { return _voice; }
    int duration() const { return _duration; }
    const QList<std::pair<QString, QString>> &voices() const { return _voices; }

private:
    void _startPolling();
    void _stopPolling();
    void finish(const QString &status, const std::optional<QString> &resultUrl, const std::optional<QString> &error);
    void buildForm(QWidget *form);
    void rebuildVoices();
    void refresh();

    QString _voice = QStringLiteral("en_us_male_1");
    QString _musicMood = QStringLiteral("cinematic");
    int _duration = 3;
    QString _videoModel = QStringLiteral("wan-2.1");
    QString _aspectRatio = QStringLiteral("16:9");
    QString _quality = QStringLiteral("Standard (720p)");
    _PageState _status = _PageState::idle;
    std::optional<QString> _jobId;
    std::optional<QString> _resultUrl;
    std::optional<QString> _errorMessage;
    QList<std::pair<QString, QString>> _voices;
    std::shared_ptr<JobPollHandle> _follow;   // while the job is followed

    QWidget *_form = nullptr;
    QWidget *_workingHolder = nullptr;
    VideoGenerationSkeleton *_skeleton = nullptr;
    QWidget *_resultHolder = nullptr;
    QPlainTextEdit *_topic = nullptr;
    QLabel *_durationLabel = nullptr;
    QSlider *_durationSlider = nullptr;
    VDropdown *_voiceBox = nullptr;
    QList<QToolButton *> _moodChips;
    GradientButton *_generateButton = nullptr;
    QLabel *_errorLabel = nullptr;
};
