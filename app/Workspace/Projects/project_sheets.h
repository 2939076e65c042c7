#pragma once

#include "Workspace/Projects/projects_logic.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QPushButton;
class QVBoxLayout;

// The filter sheet's content: chips over a working copy of the criteria, which "Apply Filters"
// hands back; any other way out discards it.
class ProjectFilterSheet final : public QWidget {
    Q_OBJECT
public:
    ProjectFilterSheet(const projects::ListCriteria &criteria, const projects::ProjectFacets &facets,
                       std::function<void(const projects::ListCriteria &)> onApply, QWidget *parent = nullptr);

    const projects::ListCriteria &workingCopy() const { return _working; }

private:
    void rebuild();
    void addSection(QVBoxLayout *into, const QString &title, const QList<std::pair<QString, QString>> &chips,
                    const std::function<bool(const QString &)> &isOn, const std::function<void(const QString &)> &tap);

    projects::ListCriteria _working;
    projects::ProjectFacets _facets;
    std::function<void(const projects::ListCriteria &)> _onApply;
    QWidget *_sections = nullptr;
};

// The sort sheet's content: one row per option; a tap chooses it and closes the sheet.
class ProjectSortSheet final : public QWidget {
    Q_OBJECT
public:
    ProjectSortSheet(const QString &current, bool hasDuration, std::function<void(const QString &)> onChoose,
                     QWidget *parent = nullptr);
};

namespace projects {
// The options the sort sheet lists: the duration ones only when some project has a duration.
QStringList sortOptionsFor(bool hasDuration);
QCoro::Task<> showFilterSheet(QWidget *context, ListCriteria criteria, ProjectFacets facets,
                              std::function<void(const ListCriteria &)> onApply);
QCoro::Task<> showSortOptions(QWidget *context, QString current, bool hasDuration,
                              std::function<void(const QString &)> onChoose);
} // namespace projects
