#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

class LocalBox;
class LocalBoxStore;

// The last project list on the local disk, and the changes that failed to reach the backend.
// Queued changes are sent again when the connection returns and removed once sent.
class OfflineCacheService final {
public:
    static OfflineCacheService &instance();

    static inline const QString draftsBox = QStringLiteral("vantrel_drafts");
    static inline const QString projectsBox = QStringLiteral("vantrel_projects");
    static inline const QString mutationsBox = QStringLiteral("vantrel_offline_mutations");

    // The preference copy of the last project list, and the user it belongs to.
    static inline const QString userProjectsKey = QStringLiteral("cached_user_projects");
    static inline const QString userProjectsOwnerKey = QStringLiteral("cached_user_projects_owner");

    // Opens the boxes, once; on failure the service works from memory for the run.
    QCoro::Task<> init();
    // The project list belongs to the signed-in user: another user (or nobody) gets none of it.
    QCoro::Task<> cacheProjects(QList<QVariantMap> projects);
    QCoro::Task<QList<QVariantMap>> getCachedProjects();
    // The preference copy (the backend's list as JSON text) of the signed-in user; none for
    // another user's copy or when nobody is signed in.
    std::optional<QString> userProjectsText() const;
    void storeUserProjectsText(const QString &json);
    // Forgets both copies of the project list (sign-out).
    void clearProjects();
    QCoro::Task<> queueOfflineMutation(QVariantMap mutation);

    // Sends every queued change the backend knows how to take; each one answered is removed.
    // Runs when the connection returns; a run already going is not doubled.
    QCoro::Task<> replayQueuedMutations();
    QList<QVariantMap> queuedMutations() const { return _queue; }

    bool isInitialized() const { return _initialized; }
    bool hasBoxes() const { return _projects != nullptr; }

    // Where the store file goes; tests point it at a folder of their own.
    void setStorageFolderForTesting(const QString &folder) { _folderOverride = folder; }
    void resetForTesting();

private:
    OfflineCacheService();
    ~OfflineCacheService();
    void loadQueue();

    bool _initialized = false;
    bool _replaying = false;
    std::unique_ptr<LocalBoxStore> _store;
    LocalBox *_projects = nullptr;
    LocalBox *_mutations = nullptr;
    QList<QVariantMap> _projectList;
    QString _projectListOwner;
    QList<QVariantMap> _queue;   // each with "_boxKey" when it is in the box
    QString _folderOverride;
    QMetaObject::Connection _replayConnection;
};
