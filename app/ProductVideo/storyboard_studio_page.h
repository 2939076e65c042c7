#pragma once

#include "Models/editor_records.h"
#include "Models/workspace.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLineEdit;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;

// Turns a concept into a multi-scene storyboard, shows it as a carousel or a grid, previews
// the scenes in sequence and hands them to the clip editor.
class StoryboardStudioPage final : public QWidget {
    Q_OBJECT
public:
    enum class _StudioState { brief, generating, canvas };
    enum class _ViewMode { carousel, grid };
    static constexpr int kWideWidth = 900;

    explicit StoryboardStudioPage(QString workspaceId = {}, std::optional<Workspace> workspace = std::nullopt,
                                  QWidget *parent = nullptr);

    // One clip per scene, in scene order, as the clip editor takes them.
    static QList<EditorClip> clipsFromScenes(const QList<QJsonObject> &scenes);

    _StudioState studioState() const { return _studioState; }
    _ViewMode viewMode() const { return _viewMode; }
    bool isSequencePlaying() const { return _isSequencePlaying; }
    bool isWide() const { return width() >= kWideWidth; }
    // For tests and the gallery: a storyboard as the backend answers it.
    void showStoryboard(const QJsonObject &answer);

    QCoro::Task<> generate();
    void _openInTimelineEditor();
    void toggleViewMode();
    void toggleSequence();
    void newConcept();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_buildAppBar();
    QWidget *_buildBriefForm();
    QWidget *_buildGeneratingState();
    QWidget *_buildStoryboardCanvas();
    QWidget *_buildCanvasToolbar();
    QWidget *_buildSequencePreviewBar();
    QWidget *_buildSceneView();
    QWidget *_buildBottomActionBar();
    QWidget *sceneCard(const QJsonObject &scene, int index, int width);
    void _buildBody();
    void back();

    QString _workspaceId;
    std::optional<Workspace> _workspace;
    _StudioState _studioState = _StudioState::brief;
    _ViewMode _viewMode = _ViewMode::carousel;
    bool _isSequencePlaying = false;
    int _sequenceScene = 0;
    bool _builtWide = false;
    QJsonObject _storyboard;
    QList<QJsonObject> _scenes;
    QString _topic;

    QToolButton *_viewToggle = nullptr;
    QStackedWidget *_body = nullptr;
    QLineEdit *_topicField = nullptr;
    QTimer *_sequenceTimer = nullptr;
};
