/*
 * Declares a page widget that keeps an ordered clip list, the index of the selected clip, one
 * preview player and the state of one render job. Its controls call the public operations, and the
 * private refresh methods are split by area so one part of the page can be brought up to date
 * without rebuilding the rest. Work that waits on a dialog, an upload or the backend is a
 * coroutine, so other input can arrive before it finishes.
 */
#pragma once

#include "Components/clip_player.h"
#include "Models/editor_records.h"
#include "Models/workspace.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

// Forward declarations are enough here because the header only names these types through pointers.
// The shared_ptr also accepts an incomplete type, since its deleter is fixed where the handle is
// created.
class JobPollHandle;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSlider;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class RangeSlider;

// The single-track clip editor: an ordered list of clips, each trimmed, faded and captioned,
// previewed one at a time and rendered by the backend into one MP4.
class SimpleTimelineEditorPage final : public QWidget {
    Q_OBJECT
public:
    explicit SimpleTimelineEditorPage(std::optional<QString> projectId = std::nullopt,
                                      QList<EditorClip> initialClips = {},
                                      std::optional<Workspace> workspace = std::nullopt, QWidget *parent = nullptr);
    ~SimpleTimelineEditorPage() override;

    // What tests and the gallery read.
    const QList<EditorClip> &clips() const { return _clips; }
    int selectedIndex() const { return _selectedIndex; }
    // Hands back a copy, and an empty optional when there is no clip to give. Changing the
    // returned value leaves the list as it was.
    std::optional<EditorClip> _activeClip() const;
    QString title() const { return _title; }
    std::optional<QString> projectId() const { return _projectId; }
    bool isRendering() const { return _isRendering; }
    int renderProgress() const { return _renderProgress; }
    QString renderStage() const { return _renderStage; }
    qint64 positionMs() const { return _positionMs; }
    bool isPlayerReady() const { return _isPlayerReady; }
    bool isPlaying() const { return _isPlaying; }
    // Can be null, so callers have to check it before each use.
    ClipPlayer *player() const { return _player; }

    // The operations of the page, as its controls run them.
    void _onSelectClip(int index);
    void _onReorderClips(int oldIndex, int newIndex);
    void _addNewClip(const QString &link, std::optional<double> duration = std::nullopt);
    void _updateActiveClip(const EditorClip &clip);
    void _deleteActiveClip();
    void _resetTrim();
    void _togglePlayPause();
    void setPositionMs(qint64 positionMs);
    // This and the coroutines below can suspend, and the page may be closed in the meantime. Code
    // after a co_await has to confirm that the page still exists before it touches a member.
    QCoro::Task<> _startRender();
    QCoro::Task<> _showAddClipModal();
    QCoro::Task<> _showSampleClipsPicker();
    QCoro::Task<> _showUrlInputDialog();
    QCoro::Task<> _pickVideoFromDevice();
    QCoro::Task<> _showTextOverlayEditor();
    QCoro::Task<> _showEditTitleDialog();
    // The link is taken by value so that it lives in the coroutine frame; a reference could dangle
    // after the first suspension.
    QCoro::Task<> _showRenderSuccessModal(QString resultUrl);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildTopBar();
    void buildBody(QVBoxLayout *layout);
    QWidget *_buildRenderProgressBar();
    QWidget *_buildVideoPreviewCanvas();
    QWidget *_buildPlaybackControlBar();
    QWidget *_buildTimelineStrip();

    void refresh();
    void refreshTitle();
    void refreshRenderBar();
    void refreshPreview();
    void refreshPlayback();
    void refreshLiveOverlay();
    void refreshInspector();
    void refreshStrip();

    void _initPlayerForSelectedClip();
    void releasePlayer();
    void onPlayerReady(ClipPlayer *player, const QString &clipId, double lengthSeconds);
    void onPlayerPosition(qint64 mediaMs);
    void endFollowing();
    void onRenderUpdate(const QString &status, const std::optional<QString> &resultUrl,
                        const std::optional<QString> &error);
    QCoro::Task<QList<EditorClip>> uploadedClips();
    void openMultiTrack();

    // Page state.
    QString _title = QStringLiteral("My Edit Project");
    std::optional<QString> _projectId;
    std::optional<Workspace> _workspace;
    QList<EditorClip> _clips;
    // Starts at 0 even while the list is empty, so the index alone does not prove that a clip
    // exists.
    int _selectedIndex = 0;
    // The QPointer turns null by itself when the player is destroyed, whoever deletes it.
    QPointer<ClipPlayer> _player;
    bool _isPlaying = false;
    // Held in milliseconds, whereas onPlayerReady receives a length in seconds: 2.5 there
    // corresponds to 2500 here.
    qint64 _positionMs = 0;
    bool _isPlayerReady = false;
    bool _isScrubbing = false;
    bool _isRendering = false;
    int _renderProgress = 0;
    QString _renderStage;
    std::shared_ptr<JobPollHandle> _renderJob;
    // Local files already stored on the backend, by path.
    QHash<QString, QString> _uploaded;

    // Widgets kept to refresh in place (owned by their Qt parents).
    QLabel *_titleLabel = nullptr;
    QPushButton *_renderButton = nullptr;
    QWidget *_renderBar = nullptr;
    QLabel *_renderText = nullptr;
    QLabel *_renderStageText = nullptr;
    QWidget *_renderFill = nullptr;
    QStackedWidget *_previewStack = nullptr;
    QWidget *_videoBox = nullptr;
    QWidget *_videoView = nullptr;
    QWidget *_spinner = nullptr;
    QPushButton *_liveOverlay = nullptr;
    QWidget *_playVeil = nullptr;
    QToolButton *_playButton = nullptr;
    QLabel *_positionText = nullptr;
    QLabel *_lengthText = nullptr;
    QSlider *_seek = nullptr;
    QWidget *_inspector = nullptr;
    QVBoxLayout *_inspectorLayout = nullptr;
    QLabel *_stripHeader = nullptr;
    QLabel *_stripTotal = nullptr;
    QHBoxLayout *_tiles = nullptr;
};

// Callers of the page table hand clips over as "initialClips".
Q_DECLARE_METATYPE(EditorClip)
