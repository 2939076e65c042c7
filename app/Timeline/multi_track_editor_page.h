#pragma once

#include "Models/editor_records.h"
#include "Models/workspace.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class JobPollHandle;
class MultiTrackTimelineNotifier;
class MultiTrackTimelineView;
class NleActionToolbar;
class NleAiDirectorPanel;
class NleMediaPoolBox;
class NlePreviewCanvas;
class QFrame;
class QLabel;
class QProgressBar;
class QToolButton;
class QPushButton;

namespace multi_track_editor {
// The clips as the backend may render them: local files uploaded first (through the upload
// function), links of this backend and https links kept, anything else refused with AppError.
using Uploader = std::function<QCoro::Task<QString>(QString localPath)>;
QCoro::Task<QList<EditorClip>> renderableClips(QList<EditorClip> clips, Uploader upload);
} // namespace multi_track_editor

// The multi-track editor: preview, toolbar and timeline around one timeline state, with the media
// pool and the AI director beside them (or in sheets on a narrow window), and the three ways out:
// a cloud render, the FCPXML dialog and the hand-off to a desktop editor.
class MultiTrackTimelineEditorPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 1080;

    explicit MultiTrackTimelineEditorPage(std::optional<Workspace> workspace = std::nullopt, QWidget *parent = nullptr);
    ~MultiTrackTimelineEditorPage() override;

    MultiTrackTimelineNotifier *timelineState() const { return _state; }
    bool isRendering() const { return _rendering; }
    int renderProgress() const { return _renderProgress; }
    QString renderStage() const { return _renderStage; }
    // The job the banner follows, if any.
    QString followedJobId() const { return _jobId; }
    bool isWide() const { return width() >= kWideFrom; }

    QCoro::Task<> _handleStartRender();
    void _handleExportFcpXml();
    QCoro::Task<> _handleLaunchDesktopNle();
    void _showEditTitleDialog();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildTopBar(class QVBoxLayout *layout);
    // Delete (and Backspace) removes the selected clip, Space plays or pauses, Ctrl+Z undoes.
    void bindKeys();
    void applyLayout();
    void refresh();
    void setRendering(bool on, int progress = 0, const QString &stage = {});
    void onJobUpdate(const QString &jobId, const QString &status, const std::optional<QString> &resultUrl,
                     const std::optional<QString> &error);
    void _showRenderSuccessDialog(const QString &resultUrl);
    // The media pool or the AI director in a bottom sheet (narrow layout).
    QCoro::Task<> openPanelSheet(QWidget *content, QString label);
    void openSimpleMode();

    std::optional<Workspace> _workspace;
    MultiTrackTimelineNotifier *_state = nullptr;   // owned by this page
    bool _rendering = false;
    int _renderProgress = 0;
    QString _renderStage = QStringLiteral("Initializing");
    QString _jobId;
    QStringList _renderOmissions;   // what the followed render leaves out of the timeline
    std::shared_ptr<JobPollHandle> _handle;
    bool _mediaPoolShown = true;
    bool _directorShown = true;

    QLabel *_title = nullptr;
    QToolButton *_poolButton = nullptr;
    QToolButton *_directorButton = nullptr;
    QPushButton *_simpleWide = nullptr;
    QToolButton *_simpleNarrow = nullptr;
    QFrame *_banner = nullptr;
    QLabel *_bannerTitle = nullptr;
    QLabel *_bannerStage = nullptr;
    QProgressBar *_bannerBar = nullptr;
    NlePreviewCanvas *_preview = nullptr;
    NleActionToolbar *_toolbar = nullptr;
    MultiTrackTimelineView *_timeline = nullptr;
    NleMediaPoolBox *_pool = nullptr;
    NleAiDirectorPanel *_director = nullptr;
};

namespace pages {
void registerTimelinePages();
}
