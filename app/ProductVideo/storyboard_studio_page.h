#pragma once

#include "Models/editor_records.h"
#include "Models/workspace.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QWidget>

#include <optional>

class GradientButton;
class QComboBox;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class QBoxLayout;
class QVBoxLayout;
class VField;
namespace storyboard {
class SceneCard;
class SequencePreviewBar;
}

// Turns a concept into a multi-scene storyboard, shows it as a carousel or a grid, lets each
// scene be edited and regenerated, previews the scenes in sequence and hands them to the clip
// editor.
class StoryboardStudioPage final : public QWidget {
    Q_OBJECT
public:
    enum class _StudioState { brief, generating, canvas };
    enum class _ViewMode { carousel, grid };
    static constexpr int kWideWidth = 900;
    static constexpr int kTickMs = 100;

    // The router passes a workspace id, the workspace screens their workspace. Only the
    // workspace counts: without one the active workspace is used, else none.
    explicit StoryboardStudioPage(QString workspaceId = {}, std::optional<Workspace> workspace = std::nullopt,
                                  QWidget *parent = nullptr);
    ~StoryboardStudioPage() override;

    // One clip per scene, in scene order, as the clip editor takes them.
    static QList<EditorClip> clipsFromScenes(const QList<QJsonObject> &scenes);

    _StudioState studioState() const { return _studioState; }
    _ViewMode viewMode() const { return _viewMode; }
    bool isSequencePlaying() const { return _isPlayingSequence; }
    int playingSceneIndex() const { return _playingSceneIndex; }
    double sceneProgress() const { return _sceneProgress; }
    bool isWide() const { return width() >= kWideWidth; }
    const std::optional<Workspace> &workspace() const { return _workspace; }
    const QList<QJsonObject> &scenes() const { return _scenes; }
    const std::optional<QString> &storyboardId() const { return _storyboardId; }
    const QString &storyboardTopic() const { return _storyboardTopic; }
    const QString &totalDurationDisplay() const { return _totalDurationDisplay; }
    const QSet<int> &regeneratingSceneIds() const { return _regeneratingSceneIds; }
    const QList<QPair<QString, QString>> &voiceOptions() const { return _voiceOptions; }
    const QString &selectedVoiceId() const { return _selectedVoiceId; }
    const QString &selectedFramework() const { return _selectedFramework; }
    const QString &selectedPacing() const { return _selectedPacing; }
    const QString &selectedAspectRatio() const { return _selectedAspectRatio; }
    VField *topicField() const { return _topicField; }

    // The brief's choices, as its controls set them.
    void selectFramework(const QString &id);
    void selectPacing(const QString &id);
    void selectAspectRatio(const QString &id);
    void selectVoice(const QString &id);

    // Puts a generation answer on the canvas; raises when its scenes are not all objects.
    void showStoryboard(const QJsonObject &answer);

    QCoro::Task<> generate();
    QCoro::Task<> _loadClonedVoices();
    QCoro::Task<> _openVoiceCloner();
    QCoro::Task<> _regenerateScene(int index, std::optional<QString> promptOverride = std::nullopt,
                                   std::optional<QString> narrationOverride = std::nullopt);
    void _openSceneEditor(int index);
    // "Save Changes" of the scene editor: the three texts, trimmed, into the scene.
    void saveScene(int index, const QString &prompt, const QString &narration, const QString &overlay);
    void _openInTimelineEditor();
    void toggleViewMode();
    void toggleSequence();
    void _startSequencePlayback();
    void _stopSequencePlayback();
    // One 100 ms step of the sequence (the playback timer runs it).
    void _playbackTick();
    void newConcept();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_buildAppBar();
    QWidget *_buildBriefForm();
    QWidget *_buildFrameworkGrid();
    QWidget *_buildPacingSelector();
    QWidget *_buildAspectRatioSelector();
    QWidget *_buildVoiceRow();
    QWidget *_buildGeneratingState();
    QWidget *_buildStoryboardCanvas();
    QWidget *_buildCanvasToolbar();
    QWidget *_buildSceneView();
    QWidget *_buildBottomActionBar();
    void _buildBody();
    void rebuildCanvas();
    void refreshBriefChoices();
    void refreshVoiceMenu();
    void refreshPlaybackChrome();
    void setPlayingIndex(int index);
    void _advanceSceneLoop();
    void back();

    std::optional<Workspace> _workspace;
    _StudioState _studioState = _StudioState::brief;
    _ViewMode _viewMode = _ViewMode::carousel;
    QString _selectedFramework;
    QString _selectedPacing;
    QString _selectedAspectRatio;
    QString _selectedVoiceId;
    QList<QPair<QString, QString>> _voiceOptions;   // id and menu label, in menu order
    std::optional<QString> _storyboardId;
    QString _storyboardTopic;
    QString _totalDurationDisplay;
    QList<QJsonObject> _scenes;
    // Counts the storyboards put on the canvas, so a late regeneration answer finds its own.
    int _storyboardSerial = 0;
    QSet<int> _regeneratingSceneIds;
    bool _isPlayingSequence = false;
    int _playingSceneIndex = 0;
    double _sceneProgress = 0.0;
    int _elapsedTicks = 0;
    int _sceneTicks = 0;
    QTimer *_playbackTimer = nullptr;
    bool _builtWide = false;

    QToolButton *_viewToggle = nullptr;
    QStackedWidget *_body = nullptr;
    QWidget *_briefForm = nullptr;
    QBoxLayout *_briefChoices = nullptr;   // pacing beside aspect ratio, or above it when narrow
    QWidget *_generatingView = nullptr;
    QWidget *_canvas = nullptr;
    VField *_topicField = nullptr;
    QComboBox *_voiceMenu = nullptr;
    QList<QWidget *> _frameworkCards;
    QList<QPushButton *> _pacingSegments;
    QList<QPushButton *> _aspectSegments;
    QPushButton *_playButton = nullptr;
    storyboard::SequencePreviewBar *_previewBar = nullptr;
    QList<storyboard::SceneCard *> _cards;
};
