#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class GradientButton;
class QBuffer;
class QLabel;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;
class VField;
namespace media {
class Player;
}

namespace voice_cloning {
// The voice name a sample's file name suggests: "my_podcast_take.final.wav" gives
// "My podcast take"; empty when the part before the first dot is empty.
QString nameFromFileName(const QString &fileName);
// "1.5 KB" for 1536 bytes.
QString sizeText(qint64 bytes);
class SuggestedNameSelector;
} // namespace voice_cloning

// The "Instant Voice Cloning" sheet: upload a speaking sample and clone it, and the list of
// the user's cloned voices to delete or use.
class VoiceCloningModal final : public QWidget {
    Q_OBJECT
public:
    using VoiceCallback = std::function<void(QJsonObject)>;
    static constexpr qint64 kMaxSampleBytes = 20LL * 1024 * 1024;

    explicit VoiceCloningModal(VoiceCallback onVoice = {}, QWidget *parent = nullptr);
    ~VoiceCloningModal() override;

    // Opens the sheet; completes with the voice chosen with "Use Voice", none otherwise.
    static QCoro::Task<std::optional<QJsonObject>> show(QWidget *context, VoiceCallback onVoice = {});

    int currentTab() const;
    void setCurrentTab(int index);
    QString tabText(int index) const;
    bool isCloning() const { return _cloning; }
    bool isLoadingVoices() const { return _loadingVoices; }
    std::optional<QString> errorMessage() const { return _errorMessage; }
    QList<QJsonObject> voices() const { return _voices; }
    std::optional<QString> sampleFileName() const { return _sampleFileName; }
    void setName(const QString &name);
    QString name() const;
    void setDescription(const QString &description);
    // Takes a sample as the picker would give it.
    void setSample(const QString &fileName, const QByteArray &bytes);

    QCoro::Task<> _loadClones();
    QCoro::Task<> _pickAudioFile();
    QCoro::Task<> _toggleAudioPreview();
    QCoro::Task<> _cloneVoice();
    QCoro::Task<> _deleteVoice(QString id);
    void useVoice(const QJsonObject &voice);

private:
    QWidget *_buildCreateTab();
    QWidget *_buildLibraryTab();
    void refreshCreate();
    void refreshLibrary();

    VoiceCallback _onVoice;
    std::optional<QByteArray> _sampleBytes;
    std::optional<QString> _sampleFileName;
    qint64 _sampleSize = 0;
    bool _cloning = false;
    std::optional<QString> _errorMessage;
    bool _scriptOpen = false;
    bool _playing = false;
    QList<QJsonObject> _voices;
    bool _loadingVoices = false;

    QTabBar *_tabs = nullptr;
    QStackedWidget *_pages = nullptr;
    VField *_nameField = nullptr;
    voice_cloning::SuggestedNameSelector *_nameSuggestion = nullptr;   // selects the file's name when the field is entered
    VField *_descriptionField = nullptr;
    QWidget *_uploadEmpty = nullptr;
    QWidget *_uploadReady = nullptr;
    QLabel *_sampleName = nullptr;
    QLabel *_sampleInfo = nullptr;
    QToolButton *_play = nullptr;
    QLabel *_script = nullptr;
    QToolButton *_scriptToggle = nullptr;
    QWidget *_errorStrip = nullptr;
    QLabel *_errorLabel = nullptr;
    GradientButton *_cloneButton = nullptr;
    QVBoxLayout *_library = nullptr;
    QWidget *_libraryHost = nullptr;
    media::Player *_player = nullptr;
    QBuffer *_buffer = nullptr;
};
