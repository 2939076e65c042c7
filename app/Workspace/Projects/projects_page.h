/*
 * Joins a searchable project list and a detail panel in one widget that keeps the query, criteria,
 * facets and selection as its own state. The read-only accessors expose that state, while
 * selecting, closing and setting criteria go through methods. Screen width decides between the two
 * layouts described below.
 */
#pragma once

#include "Workspace/Projects/projects_logic.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QVariantAnimation;
class PageFrame;
class ProjectsList;
class SplitLayout;
class GradientPill;
class QAbstractButton;

// Tab 1 of the signed-in shell: the user's projects, own and shared, with search, filters and
// sort. On a wide window a tapped project opens in a panel beside the narrowed list; on a
// narrow one its result screen is pushed.
class ProjectsPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSplitMs = 380;
    static constexpr int kPanelWidth = 360;

    explicit ProjectsPage(QWidget *parent = nullptr);

    ProjectsList *list() const { return _list; }
    const projects::ListCriteria &criteria() const { return _criteria; }
    const projects::ProjectFacets &facets() const { return _facets; }
    // This and the two accessors above it return references to members, so a caller sees later
    // changes; copy the value to keep a snapshot.
    const std::optional<QJsonObject> &selectedProject() const { return _selectedProject; }
    // Both optionals must be set. The test is for presence, not content, so a set but empty id
    // still counts as a selection.
    bool hasSelection() const { return _selectedProject && _selectedProjectId; }
    qreal splitValue() const;

    void _selectProject(const QJsonObject &project, const QString &id);
    void _openProject(const QJsonObject &project);
    void _closeDetail();
    QCoro::Task<> _showFilterSheet();
    QCoro::Task<> _showSortOptions();
    void setCriteria(const projects::ListCriteria &criteria);

    // The bound is inclusive: a width equal to kWideFrom is already wide.
    static bool isWide(qreal screenWidth) { return screenWidth >= projects::kWideFrom; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool _shownBefore = false;
    QWidget *_buildListPanel();
    QWidget *_buildDetailContent(const QJsonObject &project);
    QWidget *buildSignedOut();
    void refreshLayout();
    void showListState();
    void refreshFilterButton();
    QCoro::Task<> join();
    void openNewProject();
    bool wide() const;

    QLineEdit *_searchController = nullptr;
    QString _query;
    projects::ListCriteria _criteria;
    projects::ProjectFacets _facets;
    std::optional<QJsonObject> _selectedProject;
    std::optional<QString> _selectedProjectId;
    QVariantAnimation *_splitAnimController = nullptr;
    // A fraction of the way between the two layouts, not a width in pixels.
    qreal _splitT = 0.0;   // 0 closed, 1 open
    PageFrame *_frame = nullptr;
    ProjectsList *_list = nullptr;
    SplitLayout *_split = nullptr;
    QWidget *_listPanel = nullptr;
    QLabel *_title = nullptr;
    QAbstractButton *_filterButton = nullptr;
    GradientPill *_newProject = nullptr;
    QWidget *_signedOut = nullptr;
    QWidget *_body = nullptr;
};
