/*
 * Tracks, per workspace, which connectors are connected, which are switched on and what permission
 * each was given. fetchConnectedConnectors() starts from the workspace record and the desktop
 * editors, adds what the backend lists, or else what the individual status reads find, and stores
 * the set. getConnectedIds() prefers that stored set, and isToggledOn() combines it with the
 * switches. Permissions are held apart from both: being connected grants nothing. The state lives
 * in memory maps of the one instance, and changed() follows its updates, except for the reset.
 */
#include "Services/State/connector_permission_service.h"

#include "Models/workspace.h"
#include "Services/Api/supabase_service.h"
#include "Services/Backend/backend_request.h"
#include "Services/Integrations/calendly_service.h"
#include "Services/Integrations/gcalendar_service.h"
#include "Services/Integrations/gsheets_service.h"
#include "Services/Integrations/notion_service.h"
#include "Services/Integrations/stock_images_service.h"
#include "Services/State/desktop_nle_bridge.h"
#include "Services/State/workspace_context_service.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Connected ids are kept in the underscore form, so "google-drive" and "google_drive" meet as one
// entry.
QString underscored(const QString &id)
{
    return QString(id).replace(u'-', u'_');
}

QString detailsKey(const QString &workspaceId, const QString &connectorId)
{
    return QString(workspaceId + u':' + connectorId);
}

// A JSON value as text: strings as they are, numbers in plain form, anything else empty.
QString textOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return backend_request::detailText(value);
    return {};
}

// Keeps "no value" apart from text: absent or null stays null, while a value of another kind, such
// as a flag, becomes an empty string through textOf.
QJsonValue textOrNull(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return QJsonValue::Null;
    return textOf(value);
}

// The individual status reads of one fetch. Reads that answer after the fetch stopped waiting
// find it closed and add nothing.
class StatusReads final : public QObject {
    Q_OBJECT
public:
    // Reads still running. It has to hold the full count before the first read starts, or an early
    // finish would bring it to zero too soon.
    int pending = 0;
    // Set once the fetch has taken its result; from then on found and pending no longer change.
    bool closed = false;
    QSet<QString> found;

    void finishOne()
    {
        if (--pending == 0)
            emit allDone();
    }

Q_SIGNALS:
    // Emitted when the last pending read finishes. The signal needs this class's moc output, hence
    // the .moc include at the end.
    void allDone();
};

using StatusRead = QCoro::Task<QJsonObject> (*)(QString);
using StatusRule = QStringList (*)(const QJsonObject &);

// A missing field or one that is not a JSON boolean counts as false; the text "true" does too.
bool isTrue(const QJsonObject &status, const QString &field)
{
    return status.value(field).toBool(false);
}

// Runs one read and reports it to the shared state. The arguments are taken by value because the
// coroutine outlives the loop that starts it, and the shared pointer keeps the state alive for a
// late answer.
QCoro::Task<> runStatusRead(StatusRead read, StatusRule rule, QString workspaceId, std::shared_ptr<StatusReads> reads)
{
    QStringList adds;
    try {
        const QJsonObject status = co_await read(workspaceId);
        adds = rule(status);
    } catch (...) {
        // One connector that cannot say does not stop the others.
    }
    if (!reads->closed) {
        for (const QString &id : adds)
            reads->found.insert(id);
        // Failed reads are counted as well; otherwise one failure would hold the fetch until its
        // time limit.
        reads->finishOne();
    }
}

} // namespace

QString connectorPermissionStatusText(ConnectorPermissionStatus status)
{
    switch (status) {
    case ConnectorPermissionStatus::prompt:
        return u"ConnectorPermissionStatus.prompt"_s;
    case ConnectorPermissionStatus::allowedOnce:
        return u"ConnectorPermissionStatus.allowedOnce"_s;
    case ConnectorPermissionStatus::alwaysAllowed:
        return u"ConnectorPermissionStatus.alwaysAllowed"_s;
    case ConnectorPermissionStatus::denied:
        return u"ConnectorPermissionStatus.denied"_s;
    }
    return {};
}

ConnectorPermissionService &ConnectorPermissionService::instance()
{
    static ConnectorPermissionService service;
    return service;
}

// A workspace or connector without an entry reads as prompt, so nothing is allowed until it has
// been granted.
ConnectorPermissionStatus ConnectorPermissionService::getPermission(const QString &workspaceId,
                                                                    const QString &connectorId) const
{
    const auto workspace = _permissions.constFind(workspaceId);
    if (workspace == _permissions.cend())
        return ConnectorPermissionStatus::prompt;
    return workspace->value(connectorId, ConnectorPermissionStatus::prompt);
}

// Only looks: an allowedOnce grant survives this call and is spent by useForRun.
bool ConnectorPermissionService::isAllowed(const QString &workspaceId, const QString &connectorId) const
{
    const auto status = getPermission(workspaceId, connectorId);
    return status == ConnectorPermissionStatus::alwaysAllowed || status == ConnectorPermissionStatus::allowedOnce;
}

void ConnectorPermissionService::setPermission(const QString &workspaceId, const QString &connectorId,
                                               ConnectorPermissionStatus status)
{
    _permissions[workspaceId].insert(connectorId, status);
    emit changed();
}

void ConnectorPermissionService::grantAllowOnce(const QString &workspaceId, const QString &connectorId)
{
    setPermission(workspaceId, connectorId, ConnectorPermissionStatus::allowedOnce);
}

void ConnectorPermissionService::grantAlwaysAllow(const QString &workspaceId, const QString &connectorId)
{
    setPermission(workspaceId, connectorId, ConnectorPermissionStatus::alwaysAllowed);
}

void ConnectorPermissionService::deny(const QString &workspaceId, const QString &connectorId)
{
    setPermission(workspaceId, connectorId, ConnectorPermissionStatus::denied);
}

// Spends a one-time grant: with allowedOnce the first call gives true and sets the entry back to
// prompt, so the second gives false. alwaysAllowed keeps giving true, and denied or prompt give
// false without a change.
bool ConnectorPermissionService::useForRun(const QString &workspaceId, const QString &connectorId)
{
    const auto status = getPermission(workspaceId, connectorId);
    if (status == ConnectorPermissionStatus::allowedOnce) {
        setPermission(workspaceId, connectorId, ConnectorPermissionStatus::prompt);
        return true;
    }
    return status == ConnectorPermissionStatus::alwaysAllowed;
}

// What can be known without a request: the accounts marked as connected in the workspace record,
// plus the desktop editors found on this machine. The editors do not depend on the workspace, so
// they are added even when no record is found.
QSet<QString> ConnectorPermissionService::_baseConnectedIds(const QString &workspaceId,
                                                            const std::optional<Workspace> &workspace) const
{
    QSet<QString> ids;
    std::optional<Workspace> record = workspace;
    if (!record) {
        const auto active = WorkspaceContextService::instance().activeWorkspace();
        // The active workspace stands in for a missing record only when its id matches; otherwise
        // another workspace's accounts would be shown here.
        if (active && active->id == workspaceId)
            record = active;
    }
    if (record) {
        for (auto it = record->connectedAccounts.cbegin(); it != record->connectedAccounts.cend(); ++it) {
            if (it.value())
                ids.insert(underscored(it.key()));
        }
    }
    const DesktopNleStatus editors = DesktopNleBridge::instance().status();
    if (editors.resolveRunning)
        ids.insert(DesktopNleBridge::resolveId);
    // An installed extension counts without a running editor, as does a known aerenderPath below.
    if (editors.premiereRunning || editors.premiereExtensionInstalled)
        ids.insert(DesktopNleBridge::premiereId);
    if (editors.afterEffectsRunning || editors.aerenderPath)
        ids.insert(DesktopNleBridge::afterEffectsId);
    return ids;
}

QSet<QString> ConnectorPermissionService::getConnectedIds(const QString &workspaceId,
                                                          const std::optional<Workspace> &workspace) const
{
    if (workspaceId.isEmpty())
        return {};
    // Once a fetch has stored a set, it is returned as it is: the workspace argument and the
    // present editor state matter only before that.
    const auto stored = _connected.constFind(workspaceId);
    if (stored != _connected.cend())
        return *stored;
    return _baseConnectedIds(workspaceId, workspace);
}

// Needs a connected connector first; a switch alone does not turn on one that is missing. Both
// spellings of the id are tried, against the connected set and the switches.
bool ConnectorPermissionService::isToggledOn(const QString &workspaceId, const QString &connectorId) const
{
    if (workspaceId.isEmpty())
        return false;
    const QString alternative = underscored(connectorId);
    const QSet<QString> connected = getConnectedIds(workspaceId);
    if (!connected.contains(connectorId) && !connected.contains(alternative))
        return false;
    // No switch set means the user has changed nothing in this workspace, so each connected
    // connector is on.
    const auto switches = _switches.constFind(workspaceId);
    if (switches == _switches.cend())
        return true;
    return switches->contains(connectorId) || switches->contains(alternative);
}

void ConnectorPermissionService::setToggled(const QString &workspaceId, const QString &connectorId, bool on)
{
    if (workspaceId.isEmpty())
        return;
    // The first change copies the connected set as a starting point. With notion and slack
    // connected, switching slack off leaves notion in the set; starting from an empty set would
    // have switched notion off too.
    if (!_switches.contains(workspaceId))
        _switches.insert(workspaceId, getConnectedIds(workspaceId));
    if (on)
        _switches[workspaceId].insert(connectorId);
    else
        _switches[workspaceId].remove(connectorId);
    emit changed();
}

std::optional<QJsonObject> ConnectorPermissionService::getConnectorMetadata(const QString &workspaceId,
                                                                            const QString &connectorId) const
{
    // Details are stored under the underscore form, so a lookup for "google-drive" misses first
    // and then finds "google_drive".
    auto found = _details.constFind(detailsKey(workspaceId, connectorId));
    if (found == _details.cend())
        found = _details.constFind(detailsKey(workspaceId, underscored(connectorId)));
    if (found == _details.cend())
        return std::nullopt;
    return *found;
}

// Gathers the connected set, stores it for getConnectedIds and returns it. Failures are not passed
// on from the request: they lead to the individual reads, and the local ids are kept either way.
QCoro::Task<QSet<QString>> ConnectorPermissionService::fetchConnectedConnectors(QString workspaceId,
                                                                              std::optional<Workspace> workspace)
{
    if (workspaceId.isEmpty())
        co_return QSet<QString>();
    QSet<QString> ids = _baseConnectedIds(workspaceId, workspace);

    std::optional<backend_request::Answer> answer;
    try {
        // Signed out, the token is empty and the request goes without "Authorization".
        const QString token = co_await StockImagesService::_getToken();
        backend_request::HeaderList extra;
        if (!token.isEmpty())
            extra.append({"Authorization", "Bearer " + token.toUtf8()});
        // The header built above carries the token, so the request itself is told to add none.
        const backend_request::Request request{.method = "GET",
                                               .path = backend_request::path(u"/workspaces/%1/connectors"_s, workspaceId),
                                               .token = backend_request::TokenSource::None,
                                               .extraHeaders = extra,
                                               .timeout = _fetchLimit};
        answer = co_await backend_request::send(request);
    } catch (...) {
        // Leaves no answer, which the code below treats like a bad status. The fallback has to
        // wait until then, as co_await is not allowed inside a catch handler.
        answer.reset();
    }

    QJsonArray connectors;
    // Tells an empty list from no list: a 200 with an empty "connectors" array is a full answer
    // and starts no individual reads.
    bool listed = false;
    if (answer && answer->status == 200) {
        const QJsonDocument document = QJsonDocument::fromJson(answer->body);
        if (document.isObject() && document.object().value(u"connectors"_s).isArray()) {
            connectors = document.object().value(u"connectors"_s).toArray();
            listed = true;
        }
    }

    if (listed) {
        try {
            for (const QJsonValue &item : std::as_const(connectors)) {
                if (!item.isObject())
                    continue;
                const QJsonObject connector = item.toObject();
                const QString id = underscored(textOf(connector.value(u"id"_s)));
                if (id.isEmpty())
                    continue;
                // Either sign is enough. An entry with neither adds no id, but does not remove one
                // that came from the local sources.
                const bool isConnected = connector.value(u"status"_s).toString() == u"connected"_s
                                         || connector.value(u"is_connected"_s).toBool(false);
                if (isConnected)
                    ids.insert(id);
                const QJsonObject details{{u"account_name"_s, textOrNull(connector.value(u"account_name"_s))},
                                          {u"last_synced"_s, textOrNull(connector.value(u"last_synced"_s))},
                                          {u"is_connected"_s, isConnected}};
                // Written for unconnected entries too, so their account name and last sync can
                // still be looked up.
                _details.insert(detailsKey(workspaceId, id), details);
            }
        } catch (...) {
            // A list that breaks while being read is not replaced by the individual reads.
        }
    } else {
        const QSet<QString> individual = co_await _checkIndividualServices(workspaceId);
        ids.unite(individual);
    }

    _connected.insert(workspaceId, ids);
    emit changed();
    co_return ids;
}

// Starts the status reads side by side and waits for them together, so the wait is bound by one
// _fetchLimit rather than one per read. Whatever has answered by then is returned.
QCoro::Task<QSet<QString>> ConnectorPermissionService::_checkIndividualServices(QString workspaceId)
{
    struct Read {
        StatusRead read = nullptr;
        StatusRule rule = nullptr;
    };
    // Each entry pairs a read with the rule that turns its answer into ids. The rules capture
    // nothing, which is what lets them convert to plain function pointers.
    static const Read reads[] = {
        {NotionService::getStatus,
         [](const QJsonObject &s) { return isTrue(s, u"configured"_s) ? QStringList{u"notion"_s} : QStringList{}; }},
        {SupabaseService::getGDriveStatus,
         [](const QJsonObject &s) {
             return isTrue(s, u"configured"_s) || isTrue(s, u"connected"_s) ? QStringList{u"google_drive"_s} : QStringList{};
         }},
        {GSheetsService::getStatus,
         [](const QJsonObject &s) { return isTrue(s, u"configured"_s) ? QStringList{u"google_sheets"_s} : QStringList{}; }},
        {GCalendarService::getStatus,
         [](const QJsonObject &s) { return isTrue(s, u"configured"_s) ? QStringList{u"google_calendar"_s} : QStringList{}; }},
        {CalendlyService::getStatus,
         [](const QJsonObject &s) { return isTrue(s, u"configured"_s) ? QStringList{u"calendly"_s} : QStringList{}; }},
        {SupabaseService::getSlackStatus,
         [](const QJsonObject &s) {
             return isTrue(s, u"connected"_s) || isTrue(s, u"configured"_s) ? QStringList{u"slack"_s} : QStringList{};
         }},
        {SupabaseService::getDesignStatus,
         [](const QJsonObject &s) {
             // One answer covers three tools, so this rule can add up to three ids.
             QStringList ids;
             for (const QString &tool : {u"canva"_s, u"figma"_s, u"adobe_express"_s}) {
                 if (isTrue(s, tool))
                     ids << tool;
             }
             return ids;
         }},
    };

    auto state = std::make_shared<StatusReads>();
    state->pending = static_cast<int>(std::size(reads));
    // The returned tasks are not awaited; QCoro starts a task when it is called and lets it run on
    // after its handle is gone.
    for (const Read &read : reads)
        runStatusRead(read.read, read.rule, workspaceId, state);
    // Reads that finish without suspending may have emitted allDone already. Waiting for it then
    // would last the whole limit, so the count is checked first.
    if (state->pending > 0)
        co_await qCoro(state.get(), &StatusReads::allDone, _fetchLimit);
    // Closed before the copy is taken, so a read that answers after the limit leaves the shared
    // state alone.
    state->closed = true;
    co_return QSet<QString>(state->found);
}

void ConnectorPermissionService::setFetchLimitForTesting(std::chrono::milliseconds limit)
{
    _fetchLimit = limit;
}

void ConnectorPermissionService::resetForTesting()
{
    _permissions.clear();
    _switches.clear();
    _connected.clear();
    _details.clear();
    _fetchLimit = defaultFetchLimit;
}

#include "connector_permission_service.moc"
