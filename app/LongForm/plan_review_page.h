/*
 * Declares the page on which a video plan is edited and approved. Each commit adds an update to
 * _pending, drainSaves() empties that list in order and announces the end with savesIdle(), and
 * _approve() waits for that signal before it asks for the build. _scenes holds the edited copy of
 * the plan's scenes.
 */
#pragma once

#include "LongForm/long_form_records.h"
#include "LongForm/long_form_video_service.h"
#include "Models/workspace.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class GradientButton;
class QBoxLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

// "Review your video": the plan's details and scenes, edited in place and saved as they are
// committed, then approved into a build.
class PlanReviewPage final : public QWidget {
    Q_OBJECT
public:
    PlanReviewPage(VideoPlan plan, std::optional<Workspace> workspace, QWidget *parent = nullptr);

    const QList<PlanScene> &scenes() const { return _scenes; }
    std::optional<int> expandedSceneNum() const { return _expandedSceneNum; }
    bool approving() const { return _approving; }
    QString error() const { return _error; }
    // Saves waiting or under way.
    int pendingSaves() const { return int(_pending.size()) + (_saving ? 1 : 0); }

    void _commitSceneEdit(const PlanScene &scene, const QString &text, bool isNarration);
    void _saveMetaEdits();
    // Sets _approving without testing it, so the caller has to check approving() first.
    QCoro::Task<> _approve();

signals:
    // Sent when a drain has emptied the queue, whether or not its saves succeeded.
    void savesIdle();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildBody();
    void relayout();
    void rebuildScenes();
    QWidget *_buildSceneCard(const PlanScene &scene);
    QPlainTextEdit *_sceneTextField(const PlanScene &scene, bool isNarration, QWidget *parent);
    QPlainTextEdit *_editableField(const QString &text, int maxLines, QWidget *parent);
    void toggleScene(int sceneNum);
    void enqueue(LongFormVideoService::PlanUpdate update);
    QCoro::Task<> drainSaves();
    void showError(const QString &text);

    // Must stay declared before _scenes, which the constructor initialises from it.
    VideoPlan _plan;
    std::optional<Workspace> _workspace;
    QPlainTextEdit *_titleCtrl = nullptr;
    QPlainTextEdit *_descCtrl = nullptr;
    QLineEdit *_hashtagsCtrl = nullptr;
    QList<PlanScene> _scenes;
    bool _approving = false;
    QString _error;
    // Empty when no scene is open; at most one is open at a time.
    std::optional<int> _expandedSceneNum;

    // Saves go out one after another, in the order they were committed.
    QList<LongFormVideoService::PlanUpdate> _pending;
    // Updates whose save threw an error, kept until _approve() queues them again.
    QList<LongFormVideoService::PlanUpdate> _failed;
    bool _saving = false;

    // Holds its meaning once _body has a layout; see relayout().
    bool _wide = false;
    QWidget *_body = nullptr;
    QWidget *_details = nullptr;
    QWidget *_sceneList = nullptr;
    QVBoxLayout *_sceneCards = nullptr;
    QLabel *_sceneHeading = nullptr;
    QWidget *_approval = nullptr;
    QFrame *_detailsCard = nullptr;
    QLabel *_errorLine = nullptr;
    GradientButton *_approveButton = nullptr;
};
