/*
 * Holds the signed-in user's workspace list, the active workspace and a summary cache in one
 * shared object, and emits changed() when they change. List loads run from ensureLoaded or refresh
 * through _fetch to _restoreActive; summaries run from loadSummary or prefetchSummary through
 * _fetchSummary. forget() can run while either kind of request is suspended, so both note
 * _generation before waiting and compare it before storing. There are no locks, so calls belong on
 * one thread.
 */
#include "Services/State/workspace_context_service.h"

#include "Services/Api/api_service.h"
#include "Services/Storage/local_user_scope.h"
#include "Services/Storage/preferences.h"
#include "engine/log.h"

#include <QDebug>
#include <QJsonArray>

using namespace Qt::StringLiterals;

// The object lives until the program exits, which lets the detached tasks below hold a plain
// pointer to it.
WorkspaceContextService &WorkspaceContextService::instance()
{
    static WorkspaceContextService service;
    return service;
}

WorkspaceContextService::WorkspaceContextService()
{
    // Another account signed in: the previous user's workspaces must not stay visible.
    connect(&LocalUserScope::instance(), &LocalUserScope::userChanged, this, [this] {
        // Memory is cleared before the signal, so listeners that read the service in response find
        // it empty.
        forget();
        emit changed();
    });
}

QCoro::Task<> WorkspaceContextService::ensureLoaded()
{
    // Records whose workspaces these are, and forgets them when another account signed in.
    LocalUserScope::instance().check();
    // A caller that returns here may still see an unfilled list and has to wait for changed().
    if (_isLoading)
        co_return;
    if (_hasLoaded) {
        // Errors are swallowed inside _fetch, so the detached reload cannot escape.
        [](WorkspaceContextService *self) -> QCoro::Task<> { co_await self->_fetch(true); }(this);
        co_return;
    }
    co_await _fetch(false);
}

QCoro::Task<> WorkspaceContextService::refresh()
{
    LocalUserScope::instance().check();
    co_await _fetch(false);
}

QCoro::Task<> WorkspaceContextService::_fetch(bool silent)
{
    const quint64 generation = _generation;
    // Set for silent loads too, so that ensureLoaded does not start another load beside this one.
    // Silent only leaves out the first changed(); the one at the end is always sent.
    _isLoading = true;
    if (!silent)
        emit changed();
    try {
        const QList<QJsonObject> listed = co_await ApiService::getWorkspaces();
        // Built in full before it replaces _workspaces, so a record that raises while being parsed
        // leaves the previous list whole.
        QList<Workspace> fresh;
        fresh.reserve(listed.size());
        for (const QJsonObject &json : listed)
            fresh.append(Workspace::fromJson(json));
        if (generation == _generation) {
            _workspaces = fresh;
            // Stays false after a failed first load, so the next ensureLoaded tries again with a
            // visible load.
            _hasLoaded = true;
            _restoreActive();
        }
    } catch (const std::exception &error) {
        qCDebug(lcNetwork) << "Workspace list not loaded:" << error.what();
    }
    // After a change of user the flag belongs to the new user's load, and forget() has already
    // cleared the old one.
    if (generation == _generation)
        _isLoading = false;
    emit changed();
}

// Prefers the current choice, then the stored id, then the first entry, and takes the listed copy
// so that edited fields arrive. If "b" was active but is gone, and the stored id is not listed
// either, a list of "a" and "c" makes "a" active.
void WorkspaceContextService::_restoreActive()
{
    if (_workspaces.isEmpty()) {
        _activeWorkspace.reset();
        return;
    }
    if (_activeWorkspace) {
        if (const auto listed = _byId(_activeWorkspace->id)) {
            _activeWorkspace = listed;
            return;
        }
    }
    QString storedId;
    const Preferences &store = Preferences::instance();
    // With unreadable preferences the id stays empty and the first workspace is used. Nothing is
    // written here, so falling back does not overwrite the stored choice.
    if (store.isReadable())
        storedId = store.value(activeWorkspaceKey).toString();
    const auto stored = storedId.isEmpty() ? std::nullopt : _byId(storedId);
    _activeWorkspace = stored ? stored : std::optional<Workspace>(_workspaces.first());
}

QString WorkspaceContextService::resolveWorkspaceId(const QString &ownId, const QString &whenNone) const
{
    if (!ownId.isEmpty())
        return ownId;
    if (_activeWorkspace && !_activeWorkspace->id.isEmpty())
        return _activeWorkspace->id;
    if (!_workspaces.isEmpty())
        return _workspaces.first().id;
    return whenNone;
}

std::optional<Workspace> WorkspaceContextService::_byId(const QString &id) const
{
    for (const Workspace &workspace : _workspaces) {
        if (workspace.id == id)
            return workspace;
    }
    return std::nullopt;
}

// Memory is updated and changed() sent before the id is stored, so the switch shows at once and a
// storage error is only logged.
QCoro::Task<> WorkspaceContextService::setActive(Workspace workspace)
{
    _activeWorkspace = workspace;
    prefetchSummary(workspace.id);
    QList<Workspace> next = _workspaces;
    bool replaced = false;
    for (Workspace &entry : next) {
        if (entry.id == workspace.id) {
            entry = workspace;
            replaced = true;
            break;
        }
    }
    // A workspace not yet in the list goes to the front, so the active one is always among those
    // listed after this call.
    if (!replaced)
        next.prepend(workspace);
    _workspaces = next;
    emit changed();
    try {
        Preferences::instance().setValue(activeWorkspaceKey, workspace.id);
    } catch (const std::exception &error) {
        // The choice stays in force for this run.
        qCDebug(lcStorage) << "Active workspace not stored:" << error.what();
    }
    co_return;
}

// Changes memory only. A workspace that is neither listed nor active is ignored, though changed()
// is still sent.
void WorkspaceContextService::applyUpdate(const Workspace &workspace)
{
    QList<Workspace> next = _workspaces;
    for (Workspace &entry : next) {
        if (entry.id == workspace.id) {
            entry = workspace;
            _workspaces = next;
            break;
        }
    }
    if (_activeWorkspace && _activeWorkspace->id == workspace.id)
        _activeWorkspace = workspace;
    emit changed();
}

QDateTime WorkspaceContextService::now() const
{
    return _clock ? _clock() : QDateTime::currentDateTime();
}

bool WorkspaceContextService::_summaryIsFresh(const QString &workspaceId) const
{
    const auto found = _summaryFetchedAt.constFind(workspaceId);
    if (found == _summaryFetchedAt.constEnd())
        return false;
    // The limit itself is already stale: with 45000 ms, an age of 44999 is fresh and 45000 is not.
    return found->msecsTo(now()) < _freshness.count();
}

void WorkspaceContextService::prefetchSummary(const QString &workspaceId)
{
    // A fresh summary, or one already on its way, needs no second request.
    if (_summaryIsFresh(workspaceId) || _summaryInFlight.value(workspaceId) > 0)
        return;
    // _fetchSummary never raises, so the detached task cannot escape.
    [](WorkspaceContextService *self, QString id) -> QCoro::Task<> { co_await self->_fetchSummary(id); }(this, workspaceId);
}

QCoro::Task<std::optional<QJsonObject>> WorkspaceContextService::_fetchSummary(QString workspaceId)
{
    const quint64 generation = _generation;
    // Tickets rise with each request. If request 2 answers before request 1, ticket 2 is stored;
    // the late answer with ticket 1 is then dropped and its caller gets the cached summary, as it
    // does after a failure.
    const quint64 ticket = ++_summaryTickets;
    // A count and not a flag, because a forced load can overlap a request already running for the
    // same workspace.
    _summaryInFlight[workspaceId] += 1;
    std::optional<QJsonObject> fetched;
    try {
        fetched = co_await ApiService::getWorkspaceSummary(workspaceId);
    } catch (const std::exception &error) {
        qCDebug(lcNetwork) << "Workspace summary not loaded:" << error.what();
    }
    // Another account signed in meanwhile: this answer is not theirs.
    if (generation != _generation)
        co_return std::nullopt;
    // Must come after the generation check: forget() dropped the old counts, so a late decrement
    // would take from the new user's requests.
    if (--_summaryInFlight[workspaceId] <= 0)
        _summaryInFlight.remove(workspaceId);
    // An answer overtaken by one to a later request would put older figures back.
    if (fetched && ticket > _summaryStoredTicket.value(workspaceId)) {
        _summaries.insert(workspaceId, *fetched);
        _summaryFetchedAt.insert(workspaceId, now());
        _summaryStoredTicket.insert(workspaceId, ticket);
        emit changed();
        co_return fetched;
    }
    co_return cachedSummary(workspaceId);
}

// Waits for the backend only when forced or when nothing is cached. Otherwise the cached summary
// is returned at once, even a stale one, and prefetchSummary renews a stale one in the background.
QCoro::Task<std::optional<QJsonObject>> WorkspaceContextService::loadSummary(QString workspaceId, bool force)
{
    if (force || !_summaries.contains(workspaceId))
        co_return co_await _fetchSummary(workspaceId);
    const std::optional<QJsonObject> cached = cachedSummary(workspaceId);
    prefetchSummary(workspaceId);
    co_return cached;
}

// Drops only the time, so the old figures stay readable while the next loadSummary or
// prefetchSummary fetches new ones. A caller that must wait for new figures passes force.
void WorkspaceContextService::invalidateSummary(const QString &workspaceId)
{
    _summaryFetchedAt.remove(workspaceId);
}

std::optional<QJsonObject> WorkspaceContextService::cachedSummary(const QString &workspaceId) const
{
    const auto found = _summaries.constFind(workspaceId);
    if (found == _summaries.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<QJsonObject> WorkspaceContextService::brandKit() const
{
    if (!_activeWorkspace)
        return std::nullopt;
    const Workspace &workspace = *_activeWorkspace;
    // Unset fields become empty strings and the hashtags are always an empty array, so a reader
    // finds the same five keys each time.
    return QJsonObject{
        {u"tone"_s, workspace.tone.value_or(QString())},
        {u"demographic"_s, workspace.targetAudience.value_or(QString())},
        {u"hashtags"_s, QJsonArray()},
        {u"niche"_s, workspace.niche.value_or(QString())},
        {u"brand_color"_s, workspace.brandColor.value_or(QString())},
    };
}

// Sends no signal, so the caller must emit changed() where listeners need it. _summaryTickets
// keeps counting, so no ticket is used twice across users.
void WorkspaceContextService::forget()
{
    ++_generation;
    _workspaces = {};
    _activeWorkspace.reset();
    _isLoading = false;
    _hasLoaded = false;
    _summaries.clear();
    _summaryFetchedAt.clear();
    _summaryInFlight.clear();
    _summaryStoredTicket.clear();
}

void WorkspaceContextService::setClockForTesting(std::function<QDateTime()> clock)
{
    _clock = std::move(clock);
}

void WorkspaceContextService::setSummaryFreshnessForTesting(std::chrono::milliseconds freshness)
{
    _freshness = freshness;
}

void WorkspaceContextService::resetForTesting()
{
    forget();
    _clock = {};
    _freshness = defaultSummaryFreshness;
}
