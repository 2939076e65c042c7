/*
 * Keeps the signed-in user's project list and a queue of unsent changes in memory, mirrored to
 * local boxes once init has opened them; if opening fails, the null box pointers make the methods
 * work on memory alone. A second copy of the list, as JSON text, goes to Preferences and needs no
 * init. Project copies carry their owner's uid, and reads compare it with the current user. A
 * queued change waits until init finds the connection up or ConnectivityService reports it back;
 * then replayQueuedMutations sends it and removes it from queue and box.
 */
#include "Services/State/offline_cache_service.h"

#include "Services/Backend/backend_request.h"
#include "Services/State/connectivity_service.h"
#include "Services/Storage/local_box_store.h"
#include "Services/Storage/preferences.h"
#include "engine/engine.h"
#include "engine/identity_client.h"
#include "engine/log.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

const QString projectsListKey = u"cached_projects_list"_s;
const QString cachedAtKey = u"cached_at"_s;
const QString projectsOwnerKey = u"cached_projects_owner"_s;

// The uid of the signed-in user, empty when nobody is.
QString currentUid()
{
    auto *identity = engine::Engine::instance().find<engine::IdentityClient>();
    const auto user = identity ? identity->currentUser() : std::nullopt;
    return user ? user->uid : QString();
}
const QString boxKeyField = u"_boxKey"_s;   // in memory only: where the change sits in the box

QString nowIso()
{
    return QDateTime::currentDateTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
}

QString jsonText(const QJsonValue &value)
{
    return QString::fromUtf8(value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                             : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

} // namespace

OfflineCacheService &OfflineCacheService::instance()
{
    static OfflineCacheService service;
    return service;
}

// Defined here, where LocalBoxStore is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete it.
OfflineCacheService::OfflineCacheService() = default;
OfflineCacheService::~OfflineCacheService() = default;

void OfflineCacheService::resetForTesting()
{
    QObject::disconnect(_replayConnection);
    // The pointers came from the store, so they are cleared before it goes. The folder override is
    // kept, so a following init opens the same folder.
    _projects = _mutations = nullptr;
    _store.reset();
    _initialized = false;
    _replaying = false;
    _projectList.clear();
    _projectListOwner.clear();
    _queue.clear();
}

QCoro::Task<> OfflineCacheService::init()
{
    if (_initialized)
        co_return;
    try {
        const QString folder = _folderOverride.isEmpty()
                                   ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                   : _folderOverride;
        // The members are set only after all three boxes are open, so an exception on the way
        // leaves them null and the service in memory mode.
        auto store = std::make_unique<LocalBoxStore>();
        store->init(folder);
        store->openBox(draftsBox);
        LocalBox *projects = store->openBox(projectsBox);
        LocalBox *mutations = store->openBox(mutationsBox);
        _store = std::move(store);
        _projects = projects;
        _mutations = mutations;
        loadQueue();
        qCInfo(lcStorage).noquote() << u"Local boxes open"_s;
    } catch (const std::exception &e) {
        qCWarning(lcStorage).noquote() << u"Local boxes not opened, working from memory: "_s + QString::fromUtf8(e.what());
    }
    // Set after a failure as well, so later calls do not try the boxes again.
    _initialized = true;
    // Changes queued while offline go out once the connection is back.
    QObject::disconnect(_replayConnection);
    _replayConnection = QObject::connect(&ConnectivityService::instance(), &ConnectivityService::onlineChanged,
                                         &ConnectivityService::instance(), [](bool online) {
                                             if (online)
                                                 OfflineCacheService::instance().replayQueuedMutations();
                                         });
    // onlineChanged reports changes, so with the connection already up at start it may not fire;
    // changes left from the last run are sent from here.
    if (ConnectivityService::instance().isOnline() && !_queue.isEmpty())
        replayQueuedMutations();
}

void OfflineCacheService::loadQueue()
{
    _queue.clear();
    for (const auto &[key, text] : _mutations->entries()) {
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        if (!document.isObject())
            continue;
        QVariantMap change = document.object().toVariantMap();
        // The key is attached so that a replay can delete the right entry; it is not part of the
        // stored text.
        change.insert(boxKeyField, key);
        _queue.append(change);
    }
}

QCoro::Task<> OfflineCacheService::cacheProjects(QList<QVariantMap> projects)
{
    const QString owner = currentUid();
    if (owner.isEmpty())
        co_return;   // nobody to keep it for
    // Memory is updated before the box, so the list is still at hand for this run if a write to
    // disk throws.
    _projectList = projects;
    _projectListOwner = owner;
    if (_projects) {
        QJsonArray list;
        for (const QVariantMap &project : projects)
            list.append(QJsonObject::fromVariantMap(project));
        _projects->put(projectsListKey, jsonText(list));
        _projects->put(projectsOwnerKey, owner);
        _projects->put(cachedAtKey, nowIso());
    }
    co_return;
}

QCoro::Task<QList<QVariantMap>> OfflineCacheService::getCachedProjects()
{
    const QString owner = currentUid();
    if (owner.isEmpty())
        co_return QList<QVariantMap>();
    try {
        // A missing owner reads as an empty text, which cannot equal the uid checked above, so a
        // list without an owner is not used.
        if (_projects && _projects->get(projectsOwnerKey).value_or(QString()) == owner) {
            if (const auto text = _projects->get(projectsListKey)) {
                QJsonParseError error;
                const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
                if (error.error == QJsonParseError::NoError && document.isArray()) {
                    QList<QVariantMap> list;
                    bool allObjects = true;
                    for (const QJsonValue &item : document.array()) {
                        allObjects = allObjects && item.isObject();
                        list.append(item.toObject().toVariantMap());
                    }
                    // One element that is not an object rejects the whole stored list, and the
                    // copy in memory is used instead of a partial one.
                    if (allObjects) {
                        _projectList = list;
                        _projectListOwner = owner;
                        co_return list;
                    }
                }
            }
        }
    } catch (const std::exception &e) {
        qCWarning(lcStorage).noquote() << u"Cached projects unreadable: "_s + QString::fromUtf8(e.what());
    }
    if (_projectListOwner != owner)
        co_return QList<QVariantMap>();
    co_return QList<QVariantMap>(_projectList);
}

std::optional<QString> OfflineCacheService::userProjectsText() const
{
    const QString owner = currentUid();
    Preferences &store = Preferences::instance();
    if (owner.isEmpty() || store.stringValue(userProjectsOwnerKey) != owner || !store.contains(userProjectsKey))
        return std::nullopt;
    return store.stringValue(userProjectsKey);
}

void OfflineCacheService::storeUserProjectsText(const QString &json)
{
    const QString owner = currentUid();
    if (owner.isEmpty())
        return;
    Preferences &store = Preferences::instance();
    store.setValue(userProjectsKey, json);
    store.setValue(userProjectsOwnerKey, owner);
}

void OfflineCacheService::clearProjects()
{
    // Memory is cleared outside the try, so it is empty even if a disk removal throws. The queue
    // of changes is not touched.
    _projectList.clear();
    _projectListOwner.clear();
    try {
        if (_projects) {
            _projects->remove(projectsListKey);
            _projects->remove(projectsOwnerKey);
            _projects->remove(cachedAtKey);
        }
        Preferences::instance().remove(userProjectsKey);
        Preferences::instance().remove(userProjectsOwnerKey);
    } catch (const std::exception &e) {
        qCWarning(lcStorage).noquote() << u"Cached projects not removed: "_s + QString::fromUtf8(e.what());
    }
}

QCoro::Task<> OfflineCacheService::queueOfflineMutation(QVariantMap mutation)
{
    QVariantMap change = mutation;
    // The box key is set by this class alone; one that came in with a copied queue entry would
    // point at another box entry.
    change.remove(boxKeyField);
    change.insert(u"mutationId"_s, mutation.contains(u"mutationId"_s)
                                       ? mutation.value(u"mutationId"_s)
                                       : QVariant(u"mut_"_s + QString::number(QDateTime::currentMSecsSinceEpoch())));
    change.insert(u"queuedAt"_s, nowIso());
    if (_mutations) {
        // The box comes first: if add throws, the change is not in the queue either and the caller
        // gets the exception.
        const QString key = _mutations->add(jsonText(QJsonObject::fromVariantMap(change)));
        change.insert(boxKeyField, key);
    }
    _queue.append(change);
    co_return;
}

QCoro::Task<> OfflineCacheService::replayQueuedMutations()
{
    if (_replaying)
        co_return;
    _replaying = true;
    // Walks a copy, since _queue can change while a send is awaited. Changes added meanwhile wait
    // for the next run.
    const QList<QVariantMap> pending = _queue;
    for (const QVariantMap &change : pending) {
        if (change.value(u"type"_s).toString() != u"update_project"_s)
            continue;   // nothing here knows how to send it; it stays queued
        bool sent = false;
        try {
            const QJsonObject body{{u"project_id"_s, change.value(u"projectId"_s).toString()},
                                   {u"data"_s, QJsonObject::fromVariantMap(change.value(u"data"_s).toMap())}};
            const backend_request::Request request{.method = "PATCH", .path = u"/projects/update"_s, .body = body};
            const backend_request::Answer answer = co_await backend_request::send(request);
            // A server failure may pass; a refusal will not, so it is not kept forever.
            sent = answer.status < 500;
            // For example, 200 and 404 both remove the change, the latter with a warning, while
            // 503 leaves it queued and the loop goes on to the next.
            if (answer.status >= 400 && sent)
                qCWarning(lcNetwork).noquote() << u"Queued change refused with status "_s
                                                      + QString::number(answer.status);
        } catch (const std::exception &e) {
            qCWarning(lcNetwork).noquote() << u"Queued change not sent: "_s + QString::fromUtf8(e.what());
            break;   // offline again, or signed out: try the rest next time
        }
        if (!sent)
            continue;
        const QString mutationId = change.value(u"mutationId"_s).toString();
        const QString boxKey = change.value(boxKeyField).toString();
        // Positions may have shifted during the await, so the entry is looked up again. Both
        // fields are compared because two changes queued within one millisecond can share a
        // generated id.
        for (qsizetype i = 0; i < _queue.size(); ++i) {
            if (_queue[i].value(u"mutationId"_s).toString() == mutationId && _queue[i].value(boxKeyField).toString() == boxKey) {
                _queue.removeAt(i);
                break;
            }
        }
        try {
            // A change queued without a box has no key and nothing to delete. After a failed
            // removal the entry is still in the box, so the next start can read it and send it
            // once more.
            if (_mutations && !boxKey.isEmpty())
                _mutations->remove(boxKey);
        } catch (const std::exception &e) {
            qCWarning(lcStorage).noquote() << u"Sent change not removed: "_s + QString::fromUtf8(e.what());
        }
    }
    // The break above also ends up here; with the flag left set, no later replay would start.
    _replaying = false;
}
