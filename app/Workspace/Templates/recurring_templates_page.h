#pragma once

#include "Models/recurring_template.h"
#include "Models/workspace.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class PageFrame;
class QScrollArea;
class QVBoxLayout;
struct RecurringPreset;
struct SocialPost;

// The recurring posting cadences of one workspace: a card per cadence with its switch, Run Now,
// history, vacation pause and undoable delete, and the ready-made recipes that open the
// editor pre-filled.
class RecurringTemplatesPage final : public QWidget {
    Q_OBJECT
public:
    // At this list width and more the cards stand in two columns.
    static constexpr int kTwoColumnsFrom = 850;

    explicit RecurringTemplatesPage(Workspace workspace, QWidget *parent = nullptr);

    const Workspace &workspace() const { return _workspace; }
    const QList<RecurringTemplate> &templates() const { return _templates; }
    bool isLoading() const;
    QString runningId() const { return _runningId; }
    bool showsTwoColumns() const { return _twoColumns; }

    QCoro::Task<> loadTemplates();
    QCoro::Task<> openEditDialog(std::optional<RecurringTemplate> cadence, std::optional<RecurringPreset> preset);
    QCoro::Task<> runNow(RecurringTemplate cadence);
    QCoro::Task<> toggleActive(RecurringTemplate cadence, bool on);
    void deleteTemplate(RecurringTemplate cadence);   // a copy: hiding the card drops the list entry
    QCoro::Task<> openVacationDialog(RecurringTemplate cadence);
    // Pauses the cadence until the end of the day.
    QCoro::Task<> pauseUntil(RecurringTemplate cadence, QDate day);
    QCoro::Task<> clearVacationMode(RecurringTemplate cadence);
    void openHistoryDrawer(const RecurringTemplate &cadence);
    void openPost(const SocialPost &post);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    QWidget *buildInfoCard(QWidget *parent);
    QWidget *buildEmptyState(QWidget *parent);
    QWidget *buildTemplateCard(const RecurringTemplate &cadence, QWidget *parent);
    QWidget *buildPresetCard(const RecurringPreset &preset, QWidget *parent);
    QWidget *buildAutomationBadge(const RecurringTemplate &cadence, QWidget *parent);
    void addGrid(QVBoxLayout *column, const QList<QWidget *> &cards);
    int listWidth() const;

    Workspace _workspace;
    QList<RecurringTemplate> _templates;
    PageFrame *_frame = nullptr;
    QString _runningId;
    bool _twoColumns = false;
    QScrollArea *_scroll = nullptr;
    QWidget *_body = nullptr;
};
