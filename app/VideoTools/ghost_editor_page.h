#pragma once

#include "VideoTools/video_job_tool_page.h"

#include <QCoroTask>
#include <QList>
#include <QString>

class QCheckBox;
class QLabel;

using _GhostEditStatus = video_job_tool::JobStatus;

// Edits raw footage automatically on the backend (pauses cut, punch-ins, whoosh and pop
// sounds), as a job followed to the link of the edited video.
class GhostEditorPage final : public VideoJobToolPage {
    Q_OBJECT
public:
    explicit GhostEditorPage(QString workspaceId = {}, QWidget *parent = nullptr);

    QCoro::Task<> _processVideo();
    void _loadSampleVideo();
    void setModules(bool removeSilence, bool autoZoom, bool addSfx);
    bool removeSilence() const { return _removeSilence; }
    bool autoZoom() const { return _autoZoom; }
    bool addSfx() const { return _addSfx; }
    // The badges of the completed card for the modules that are on, in order.
    QStringList appliedBadges() const;

protected:
    QString progressDetail() const override;
    QWidget *buildProgressCard() override;
    QWidget *buildCompletedCard() override;
    QWidget *buildFailedCard() override;
    void refreshForm() override;

private:
    QWidget *_buildOptionsCard();
    QWidget *_buildWorkflowExplanation();
    void runProcess();

    bool _removeSilence = true;
    bool _autoZoom = true;
    bool _addSfx = true;

    QLabel *_counter = nullptr;
    QList<QCheckBox *> _moduleBoxes;
    QList<QWidget *> _moduleRows;
};
