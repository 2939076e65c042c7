#pragma once

#include "LongForm/long_form_records.h"
#include "Models/workspace.h"
#include "Services/Backend/job_follower.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class PageFrame;
class QToolButton;
class QPushButton;
class QVBoxLayout;
class QHBoxLayout;
class ProgressSpinner;
class VideoPreviewPanel;
class JobWait;
namespace media {
class Player;
}

namespace timeline_editor {
// The slider range of a scene tile: 1 to 20 seconds, widened to cover a longer scene.
struct TrimRange {
    double lower = 1;
    double upper = 20;
};
TrimRange trimRangeFor(double length);
// A scene's length from its "duration_sec", 6 when absent.
double lengthOf(const QJsonObject &scene);
// A number of seconds rounded to whole seconds, halves away from zero.
QString wholeSeconds(double seconds);
// Whether a job status ends a wait.
bool isTerminal(const QString &status);
} // namespace timeline_editor

// One scene of the timeline: drag handle, thumbnail, narration, length slider, regenerate.
class SceneTile final : public QWidget {
    Q_OBJECT
public:
    SceneTile(int index, QJsonObject scene, std::function<void(double)> onTrim,
              std::function<QCoro::Task<>()> onRegenerate, QWidget *parent = nullptr);
    bool regenerating() const { return _regenerating; }
    const QJsonObject &scene() const { return _scene; }
    QCoro::Task<> _handleRegenerate();

private:
    void refresh();

    int _index;
    QJsonObject _scene;
    std::function<void(double)> _onTrim;
    std::function<QCoro::Task<>()> _onRegenerate;
    bool _regenerating = false;
    QLabel *_length = nullptr;
    QToolButton *_regenerate = nullptr;
    ProgressSpinner *_spinner = nullptr;
};

// "Edit your video": the built scenes, reordered, trimmed and regenerated on the backend, and
// the assembled video in the preview.
class TimelineEditorPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kJobWaitLimit{300};

    TimelineEditorPage(QString videoPlanId, std::optional<Workspace> workspace, std::optional<QString> videoLink,
                       QString recordTable, QString recordId, std::function<void()> onExit, QWidget *parent = nullptr);
    ~TimelineEditorPage() override;

    void setOnExit(std::function<void()> onExit) { _onExit = std::move(onExit); }
    // The video is of a plan made in incognito mode: `record` is the only copy of its record,
    // and the link of each new assembly is read from the plan.
    void setUnsavedRecord(QJsonObject record);

    bool loading() const;
    bool reordering() const { return _reordering; }
    bool applying() const { return _applying; }
    bool askingAi() const { return _askingAi; }
    std::optional<QString> error() const { return _error; }
    std::optional<QString> aiMessage() const { return _aiMessage; }
    const std::optional<TimelineData> &timeline() const { return _timeline; }
    std::optional<QString> currentVideoLink() const { return _currentLink; }
    // The video's record as last read, with the link of the latest assembly.
    const std::optional<QJsonObject> &latestRecord() const { return _latestRecord; }
    // Whether a reorder or trim is saved but not yet in the video.
    bool hasUnappliedEdits() const { return _unapplied; }
    int activeJobWaits() const;

    QCoro::Task<> _loadTimeline();
    QCoro::Task<> _reorder(int oldIndex, int newIndex);
    QCoro::Task<> _trimScene(int sceneNum, double seconds);
    // Gives the job's last status: "done"/"completed"/"failed"/"cancelled", or "" when the wait ran out.
    QCoro::Task<QString> _waitForJob(QString jobId);
    QCoro::Task<> _applyChangesAndReassemble();
    // Leaves with the video as edited: saved edits not yet in it are assembled first.
    QCoro::Task<> _export();
    QCoro::Task<> _askAi();
    QCoro::Task<> regenerateFromTile(int sceneNum);

    static void setJobWaitLimitForTesting(std::optional<std::chrono::milliseconds> limit);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void _initVideo(const std::optional<QString> &link);
    void relayout();
    void refresh();
    void rebuildSceneList();
    void showSnack(const QString &text, int durationMs = 3000);
    QCoro::Task<> reloadVideo();

    QString _videoPlanId;
    std::optional<Workspace> _workspace;
    std::optional<QString> _videoLink;
    QString _recordTable;
    QString _recordId;
    std::function<void()> _onExit;

    media::Player *_videoController = nullptr;
    std::optional<QString> _currentLink;
    std::optional<QJsonObject> _latestRecord;
    bool _unsaved = false;
    bool _unapplied = false;
    std::optional<TimelineData> _timeline;
    bool _reordering = false;
    bool _applying = false;
    std::optional<QString> _error;
    bool _askingAi = false;
    std::optional<QString> _aiMessage;
    QList<std::shared_ptr<JobPollHandle>> _handles;
    QList<QPointer<JobWait>> _waits;
    bool _wide = false;

    PageFrame *_frame = nullptr;
    QWidget *_editor = nullptr;
    VideoPreviewPanel *_preview = nullptr;
    QWidget *_sceneCard = nullptr;
    QWidget *_askBar = nullptr;
    QLabel *_sceneSummary = nullptr;
    ProgressSpinner *_headerSpinner = nullptr;
    QPushButton *_applyButton = nullptr;
    QListWidget *_sceneList = nullptr;
    QLabel *_emptyScenes = nullptr;
    QLabel *_aiMessageLabel = nullptr;
    QLineEdit *_askCtrl = nullptr;
    QToolButton *_sendButton = nullptr;
    ProgressSpinner *_sendSpinner = nullptr;
    bool _rebuildPending = false;
};
