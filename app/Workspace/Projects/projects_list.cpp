/*
 * Shows the user's projects as cards, first from the local copy and then from the backend. _load()
 * brings in the records, show() stores them and announces their facets, and rebuild() alone
 * decides which page and state follow. The setters change one input each and then call rebuild(),
 * which makes the cards again from the stored records. Loads run detached and can outlast the
 * widget, so they check a QPointer after waiting before they touch a member.
 */
#include "Workspace/Projects/projects_list.h"

#include "Services/State/offline_cache_service.h"
#include "Theme/color_role.h"
#include "Theme/style.h"
#include "UI/motion_effect.h"
#include "Utils/detached_task.h"
#include "Workspace/Projects/project_card.h"
#include "Workspace/Projects/projects_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kSource = u"_source"_s;

// Returns copies marked with their source. With keepOwnSource, a record that already carries a
// source string keeps it, which suits cached records that were marked before they were stored. The
// input stays unmarked, and _load() relies on that when it saves the list as received.
QList<QJsonObject> tagged(const QList<QJsonObject> &records, bool keepOwnSource)
{
    QList<QJsonObject> copies;
    for (QJsonObject record : records) {
        if (!keepOwnSource || !record.value(kSource).isString())
            record.insert(kSource, QLatin1StringView(projects::kUserProjects));
        copies << record;
    }
    return copies;
}

} // namespace

ProjectsList::ProjectsList(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"projectsList"_s);
    _stack = new QStackedLayout(this);

    _noMatchPage = new QWidget;
    auto *noMatch = new QVBoxLayout(_noMatchPage);
    auto *text = new QLabel(u"No projects match your filters."_s);
    text->setObjectName(u"projectsNoMatch"_s);
    style::setClass(text, u"body-md text-secondary"_s);
    text->setAlignment(Qt::AlignCenter);
    noMatch->addWidget(text);
    _stack->addWidget(_noMatchPage);

    _scroll = new QScrollArea;
    _scroll->setObjectName(u"projectsScroll"_s);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _stack->addWidget(_scroll);

    // Comes after the stack and its pages exist, since the load ends in rebuild(), which switches
    // between them.
    reload();
}

// Width matters to the cards only through the selection, which is marked in the wide layout alone.
// Like the other setters, it returns early on an equal value to avoid replacing every card for
// nothing.
void ProjectsList::setWideLayout(bool wide)
{
    if (_wide == wide)
        return;
    _wide = wide;
    rebuild();
}

void ProjectsList::setSelectedId(const std::optional<QString> &id)
{
    if (_selectedId == id)
        return;
    _selectedId = id;
    rebuild();
}

void ProjectsList::setQuery(const QString &query)
{
    if (_query == query)
        return;
    _query = query;
    rebuild();
}

void ProjectsList::setCriteria(const projects::ListCriteria &criteria)
{
    if (_criteria == criteria)
        return;
    _criteria = criteria;
    rebuild();
}

// The empty page is built on demand, so one made by the previous function is dropped here and
// rebuild() makes the new one if it is needed.
void ProjectsList::setEmptyView(std::function<QWidget *()> build)
{
    _buildEmpty = std::move(build);
    if (_emptyPage) {
        _stack->removeWidget(_emptyPage);
        _emptyPage->deleteLater();
        _emptyPage = nullptr;
    }
    rebuild();
}

QList<ProjectCard *> ProjectsList::cards() const
{
    // Cards are direct children of the list body, so nested widgets need not be searched. Before
    // the first list is built there is no body and the result is empty.
    return _listBody ? _listBody->findChildren<ProjectCard *>(Qt::FindDirectChildrenOnly) : QList<ProjectCard *>();
}

// Leaves _loading alone, so the cards on show stay in place while the new list is fetched.
void ProjectsList::reload()
{
    detached_task::runDetached(_load(), u"ProjectsList._load"_s);
}

// Runs in two steps, local copy and then backend, each with its own try block so that a failing
// cache does not prevent the fetch.
QCoro::Task<> ProjectsList::_load()
{
    QPointer self = this;
    ++_loadsRunning;
    OfflineCacheService &cache = OfflineCacheService::instance();
    // The local copy first: the last list this user received.
    try {
        const QList<QVariantMap> cached = co_await cache.getCachedProjects();
        if (!self)
            co_return;
        if (!cached.isEmpty()) {
            QList<QJsonObject> records;
            for (const QVariantMap &record : cached)
                records << QJsonObject::fromVariantMap(record);
            show(tagged(records, true));
        } else if (const auto text = cache.userProjectsText()) {
            QList<QJsonObject> records;
            for (const QJsonValue &record : QJsonDocument::fromJson(text->toUtf8()).array()) {
                if (record.isObject())
                    records << record.toObject();
            }
            // An empty local copy is not shown, so the loading state holds until the backend has
            // answered.
            if (!records.isEmpty())
                show(tagged(records, false));
        }
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    // Then the backend's.
    try {
        const std::optional<QList<QJsonObject>> fetched = co_await projects_client::fetchProjects();
        if (!self)
            co_return;
        if (fetched) {
            // The marked copies are cached as records and shown, while the list as received is
            // stored as text further down.
            const QList<QJsonObject> copies = tagged(*fetched, false);
            QList<QVariantMap> maps;
            for (const QJsonObject &record : copies)
                maps << record.toVariantMap();
            co_await cache.cacheProjects(maps);
            // Has its own try block, so failing to keep the text copy does not stop the fetched
            // list from being shown.
            try {
                QJsonArray raw;
                for (const QJsonObject &record : *fetched)
                    raw.append(record);
                cache.storeUserProjectsText(QString::fromUtf8(QJsonDocument(raw).toJson(QJsonDocument::Compact)));
            } catch (const std::exception &) {
            }
            // Tested only after both writes, which need just the cache and local values. A list
            // that has arrived is thus kept even if the widget went away meanwhile.
            if (!self)
                co_return;
            show(copies);
        } else if (_loading) {
            // Another status than 200 is no list: what is shown and cached stays.
            _loading = false;
            rebuild();
        }
    } catch (const std::exception &) {
        // _loading is still set only if nothing has been shown yet. When a local copy is up, a
        // failed fetch changes nothing on screen.
        if (self && _loading) {
            // Unreachable with nothing kept to show: not an empty list.
            _loading = false;
            _failed = true;
            rebuild();
        }
    }
    if (!self)
        co_return;
    // Reached on success and on failure alike. The early returns above happen only once the widget
    // is gone, so the count balances for a living one.
    --_loadsRunning;
    Q_EMIT loadFinished();
}

// Goes back to the loading state before fetching, unlike reload(). That is also what lets another
// failure be reported as one.
void ProjectsList::retry()
{
    _loading = true;
    _failed = false;
    rebuild();
    reload();
}

void ProjectsList::show(const QList<QJsonObject> &records)
{
    _projects = records;
    _loading = false;
    _failed = false;
    rebuild();
    // Taken from all records, not the filtered ones, so the choices offered do not shrink as
    // filters are applied.
    Q_EMIT facetsChanged(projects::ProjectFacets::from(_projects));
}

// Changes the stored record without a rebuild, so the card that wrote the flag is not replaced
// under the user. The next rebuild filters, sorts and draws with the new value.
void ProjectsList::writeFavorite(const QString &id, bool value)
{
    for (QJsonObject &record : _projects) {
        if (projects::asText(record.value(u"id"_s)) == id)
            record.insert(u"is_favorite"_s, value);
    }
}

// Signals real changes only, however often rebuild() arrives at the same state.
void ProjectsList::setState(State state)
{
    if (_state == state)
        return;
    _state = state;
    Q_EMIT stateChanged(state);
}

// The order of the tests matters: loading wins over everything, failure counts only with no
// records to show, and an empty list is told apart from filters that match nothing. Five records
// and a search without hits give noMatch; no records at all give empty.
void ProjectsList::rebuild()
{
    // Loading and a failure are the page frame's to show (stateChanged).
    if (_loading) {
        setState(State::loading);
        return;
    }
    if (_failed && _projects.isEmpty()) {
        setState(State::failed);
        return;
    }
    if (_projects.isEmpty()) {
        if (!_emptyPage) {
            // Built once and kept for later visits until setEmptyView replaces it.
            _emptyPage = _buildEmpty ? _buildEmpty() : new QWidget;
            _emptyPage->setObjectName(u"projectsEmpty"_s);
            _stack->addWidget(_emptyPage);
        }
        _stack->setCurrentWidget(_emptyPage);
        setState(State::empty);
        return;
    }
    const QList<QJsonObject> shown = projects::applyFiltersAndSort(_projects, _query, _criteria);
    if (shown.isEmpty()) {
        _stack->setCurrentWidget(_noMatchPage);
        setState(State::noMatch);
        return;
    }
    // Only the first list animates in. Later rebuilds, such as one for each change of the query,
    // put their cards up without the effect.
    const bool first = !_listBody;
    auto *body = new QWidget;
    style::addClass(body, u"page-body"_s);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 4, 0, 100);   // room under the last card for the floating button
    column->setSpacing(10);
    // The card callbacks hold this guarded pointer, because a card's request may finish after the
    // list has been destroyed.
    QPointer self = this;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QJsonObject &record = shown.at(i);
        const QString id = projects::asText(record.value(u"id"_s));
        ProjectCard::Inputs inputs;
        inputs.project = record;
        inputs.projectId = id;
        inputs.dateLabel = projects::formatDate(record.value(u"created_at"_s));
        inputs.isSelected = _wide && _selectedId == id;
        inputs.onOpen = [self, record, id] {
            if (self)
                Q_EMIT self->projectTapped(record, id);
        };
        inputs.onChanged = [self] {
            if (self)
                self->reload();
        };
        inputs.onFavoriteWritten = [self, id](bool value) {
            if (self)
                self->writeFavorite(id, value);
        };
        auto *card = new ProjectCard(inputs, body);
        // As wide as the list, whatever its texts would like: they elide.
        card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(card);
        // The second argument grows by 50 with each card, giving 0, 50, 100 and so on, which
        // staggers the entrances.
        if (first)
            motion::entrance(card, int(i) * 50, 400, 0.08);
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    column->addStretch();
    // The old cards may still be running a request: they go once control returns.
    if (QWidget *old = _scroll->takeWidget())
        old->deleteLater();
    _scroll->setWidget(body);
    // Stays set while another page is on top, so a return from noMatch does not count as a first
    // list.
    _listBody = body;
    _stack->setCurrentWidget(_scroll);
    setState(State::list);
}
