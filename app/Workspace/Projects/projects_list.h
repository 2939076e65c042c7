#pragma once

#include "Workspace/Projects/projects_logic.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class ProjectCard;

// The project list of the Projects tab: the local copy first, then the backend's list; one
// card for each record that passes the search text and the criteria, in the chosen order.
class ProjectsList final : public QWidget {
    Q_OBJECT
public:
    // failed: the backend could not be reached and there is no local copy to show.
    enum class State { loading, failed, empty, noMatch, list };

    explicit ProjectsList(QWidget *parent = nullptr);

    void setWideLayout(bool wide);
    void setSelectedId(const std::optional<QString> &id);
    void setQuery(const QString &query);
    void setCriteria(const projects::ListCriteria &criteria);
    // Builds the view that the empty list shows.
    void setEmptyView(std::function<QWidget *()> build);

    // Reloads (also the cards' onChanged); the shown cards stay until the new list arrives.
    QCoro::Task<> _load();
    void reload();
    // Loads again from the start, showing the loading state meanwhile.
    void retry();

    State state() const { return _state; }
    bool isLoading() const { return _loading; }
    const QList<QJsonObject> &projects() const { return _projects; }
    QList<ProjectCard *> cards() const;

Q_SIGNALS:
    void facetsChanged(const projects::ProjectFacets &facets);
    void projectTapped(const QJsonObject &project, const QString &id);
    void loadFinished();
    void stateChanged(State state);

private:
    void show(const QList<QJsonObject> &projects);
    void rebuild();
    void writeFavorite(const QString &id, bool value);
    void setState(State state);

    QList<QJsonObject> _projects;
    bool _loading = true;
    bool _failed = false;
    int _loadsRunning = 0;
    bool _wide = false;
    std::optional<QString> _selectedId;
    QString _query;
    projects::ListCriteria _criteria;
    std::function<QWidget *()> _buildEmpty;
    State _state = State::loading;
    QStackedLayout *_stack = nullptr;
    QWidget *_emptyPage = nullptr;
    QWidget *_noMatchPage = nullptr;
    QScrollArea *_scroll = nullptr;
    QPointer<QWidget> _listBody;
};
