/*
 * Declares the voice-over page and the voice record it works with. Built-in and cloned voices
 * share that record, so the grid, the selection and the request treat them alike. The private
 * members hold the page's state and the widgets only mirror it, which is why a method that changes
 * something visible has to end in refresh().
 */
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class GradientButton;
// Incomplete here, which shared_ptr accepts; the code that calls into the handle is in the source.
class JobPollHandle;
class QLabel;
class QSlider;
class QVBoxLayout;
class VDropdown;
namespace media_video {
class VideoUploadTile;
}

// One voice of the voice-over screen.
struct _VoiceModel {
    // Sent to the backend as voice_id and compared to find the selected and previewed cards.
    QString id;
    QString name;
    QString description;
    QString gender;
    QString flag;
    // A path under assets/audio/ for built-in voices; for cloned ones the backend's preview_url,
    // or empty without one.
    QString previewUrl;

    // A cloned voice as the backend lists it.
    static _VoiceModel fromCloned(const QJsonObject &json);
};

class VoiceoverGeneratorPage final : public QWidget {
    Q_OBJECT
public:
    static const QString clonedEntry;
    static const QStringList builtInLanguages;
    static const QHash<QString, QList<_VoiceModel>> &builtInVoices();
    static QString emojiOf(const QString &entry);
    // "0.8× · Slow" for 0.75 and the like.
    static QString speedText(double speed);

    explicit VoiceoverGeneratorPage(QWidget *parent = nullptr);
    ~VoiceoverGeneratorPage() override;

    QStringList _availableLanguages() const;
    QList<_VoiceModel> _currentVoices() const;
    QCoro::Task<> _loadClonedVoices();
    QCoro::Task<> _openVoiceCloner();
    void _onLanguageChanged(const QString &entry);
    void _selectVoice(const _VoiceModel &voice);
    void _togglePreview(const _VoiceModel &voice);
    void setVideo(QString name, std::optional<QByteArray> bytes, std::optional<QString> path);
    QCoro::Task<> _pickVideo();
    void _generate();
    void setSpeed(double speed);
    // Applies a cloned voice the cloning sheet reported (after the list was reloaded).
    void takeClonedVoice(const QJsonObject &voice);

    QString language() const { return _language; }
    std::optional<_VoiceModel> selectedVoice() const { return _selectedVoice; }
    std::optional<QString> previewVoiceId() const { return _previewVoiceId; }
    bool isGenerating() const { return _generating; }
    bool isGenerated() const { return _generated; }
    std::optional<QString> resultUrl() const { return _resultUrl; }
    std::optional<QString> error() const { return _error; }
    GradientButton *generateButton() const { return _button; }

private:
    void refresh();
    void rebuildVoices();
    QCoro::Task<> start(QString voiceId, QString language, double speed, QByteArray bytes, QString name);
    void onJobUpdate(int generation, const QString &status, const std::optional<QString> &resultUrl,
                     const std::optional<QString> &error);

    std::optional<QString> _videoName;
    // Used before _videoPath when both are set.
    std::optional<QByteArray> _videoBytes;
    std::optional<QString> _videoPath;
    QString _language = QStringLiteral("English");
    std::optional<_VoiceModel> _selectedVoice;
    std::optional<QString> _previewVoiceId;
    QList<_VoiceModel> _clonedVoices;
    double _speed = 1.0;
    bool _generating = false;
    bool _generated = false;
    // Set only together with _generated and cleared with it, so a finished run has a URL to open.
    std::optional<QString> _resultUrl;
    std::optional<QString> _error;
    // Kept after cancelling, so late updates can be recognised and ignored.
    std::shared_ptr<JobPollHandle> _handle;
    // Number of the current run. start() and setVideo() raise it, and replies carrying an older
    // number are ignored.
    int _generation = 0;

    media_video::VideoUploadTile *_tile = nullptr;
    VDropdown *_languageDropdown = nullptr;
    QWidget *_voiceGrid = nullptr;
    QLabel *_speedChip = nullptr;
    QSlider *_speedSlider = nullptr;
    QWidget *_previewCard = nullptr;
    GradientButton *_button = nullptr;
    QWidget *_downloadRow = nullptr;
    QWidget *_errorBanner = nullptr;
};
