#pragma once

#include "Models/recurring_template.h"
#include "Models/social_post.h"
#include "Models/workspace.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

class QTimeZone;

// The app's access to a workspace's posting cadences: the backend keeps and runs them, and a
// local copy per workspace (preference "vantrel_recurring_templates_<workspace id>") keeps the
// cadences page working offline. Static operations; the local copy is the only state.
//
// A change counts only once the backend has taken it (a 2xx answer): then it is applied to
// the local copy too. A refusal or no answer at all (transport error, time-out, no token to
// send) reaches the caller as AppError and leaves the local copy as it was, so nothing looks
// saved, switched or deleted that the backend, which runs the cadences, does not know of.
// Listing falls back to the local copy whenever the backend did not answer with a readable
// list; an answered empty list is the truth and empties the local copy.
class RecurringTemplateService {
public:
    RecurringTemplateService() = delete;

    // The backend's list (written as the local copy), else the local copy. Never raises.
    static QCoro::Task<QList<RecurringTemplate>> getTemplates(QString workspaceId);
    // Refreshes like getTemplates; creates no posts, so it always gives 0.
    static QCoro::Task<int> syncDueTemplates(Workspace workspace);
    // Creates (local id) or updates (backend id) the cadence and returns the stored version.
    static QCoro::Task<RecurringTemplate> saveTemplate(RecurringTemplate cadence);
    static QCoro::Task<> deleteTemplate(QString workspaceId, QString cadenceId);
    // Switched on, the local cadence gets a fresh next run; switched off, none.
    static QCoro::Task<> toggleActive(QString workspaceId, QString cadenceId, bool active);
    // None lifts the pause.
    static QCoro::Task<> pauseCadenceUntil(QString workspaceId, QString cadenceId,
                                           std::optional<QDateTime> until);
    // Runs the cadence now on the backend and describes the post it wrote ("server_generated"
    // as id when the answer names none). A run whose post failed raises its reason.
    static QCoro::Task<SocialPost> executeTemplate(RecurringTemplate cadence, Workspace workspace);
    // The cadence's past runs; empty on any failure.
    static QCoro::Task<QList<QJsonObject>> getCadenceHistory(QString workspaceId, QString cadenceId);

    // The next time the cadence should run, at its hour and minute in its own time zone (an
    // empty or unknown zone: local time), at least five minutes after now.
    static QDateTime computeNextRun(const RecurringTemplate &cadence);
    static QDateTime computeNextRun(const RecurringTemplate &cadence, const QDateTime &now);

    // The time zone the cadence's times are computed in; invalid means local time.
    static QTimeZone zoneOf(const RecurringTemplate &cadence);

    // Backend ids have at least 32 characters and a "-"; others were made locally.
    static bool isBackendId(const QString &id);
    static QString _key(const QString &workspaceId);
    static QList<RecurringTemplate> readLocalCopy(const QString &workspaceId);
    static void writeLocalCopy(const QString &workspaceId, const QList<RecurringTemplate> &cadences);

    // How long a cadence request waits for its answer before it counts as offline; tests
    // shorten it. A zero duration restores the default.
    static constexpr std::chrono::milliseconds defaultRequestTimeout{30000};
    static void setRequestTimeoutForTesting(std::chrono::milliseconds timeout);
};
