#pragma once

#include "Models/workspace.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

// The signed-in user's workspaces and the one the application acts in, plus a short-lived
// cache of workspace summaries. Every change is announced through changed().
class WorkspaceContextService final : public QObject {
    Q_OBJECT
public:
    static WorkspaceContextService &instance();

    static inline const QString activeWorkspaceKey = QStringLiteral("active_workspace_id");
    static inline const QString defaultWorkspaceId = QStringLiteral("default");
    static constexpr std::chrono::milliseconds defaultSummaryFreshness{45000};

    QList<Workspace> workspaces() const { return _workspaces; }
    std::optional<Workspace> activeWorkspace() const { return _activeWorkspace; }
    bool isLoading() const { return _isLoading; }
    bool hasLoaded() const { return _hasLoaded; }

    // The workspace a screen acts in: its own id when it has one, else the active workspace's,
    // else the first listed one's, else `whenNone`.
    QString resolveWorkspaceId(const QString &ownId, const QString &whenNone = defaultWorkspaceId) const;

    // Loads the list once; while a load runs it returns at once, after a load it reloads
    // silently in the background.
    QCoro::Task<> ensureLoaded();
    // Reloads the list with a visible loading state.
    QCoro::Task<> refresh();
    // Makes the workspace active at once; completes after its id has been stored.
    QCoro::Task<> setActive(Workspace workspace);
    // Takes an edited copy into the list (when listed) and the active slot (when active).
    void applyUpdate(const Workspace &workspace);

    QCoro::Task<std::optional<QJsonObject>> loadSummary(QString workspaceId, bool force = false);
    void invalidateSummary(const QString &workspaceId);
    std::optional<QJsonObject> cachedSummary(const QString &workspaceId) const;
    void prefetchSummary(const QString &workspaceId);

    // The active workspace's brand kit, none while no workspace is active.
    std::optional<QJsonObject> brandKit() const;

    // Tests move the clock and shorten the freshness window.
    void setClockForTesting(std::function<QDateTime()> clock);
    void setSummaryFreshnessForTesting(std::chrono::milliseconds freshness);
    void resetForTesting();

Q_SIGNALS:
    void changed();

private:
    WorkspaceContextService();

    QCoro::Task<> _fetch(bool silent);
    void _restoreActive();
    std::optional<Workspace> _byId(const QString &id) const;
    QCoro::Task<std::optional<QJsonObject>> _fetchSummary(QString workspaceId);
    bool _summaryIsFresh(const QString &workspaceId) const;
    QDateTime now() const;
    void forget();

    QList<Workspace> _workspaces;
    std::optional<Workspace> _activeWorkspace;
    bool _isLoading = false;
    bool _hasLoaded = false;
    QHash<QString, QJsonObject> _summaries;
    QHash<QString, QDateTime> _summaryFetchedAt;
    // Summary requests under way per workspace, and the request whose answer is cached: each
    // request draws the next ticket.
    QHash<QString, int> _summaryInFlight;
    QHash<QString, quint64> _summaryStoredTicket;
    quint64 _summaryTickets = 0;
    std::function<QDateTime()> _clock;
    std::chrono::milliseconds _freshness = defaultSummaryFreshness;
    // Bumped when memory is reset so a load in flight for the previous user drops its result.
    quint64 _generation = 0;
};
