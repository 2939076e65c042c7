/*
 * Serves the HTTP routes for a workspace's cadences and hands draft generation to the content
 * plan. A cadence body is checked and refused with 422 before anything is written, then stored and
 * given a fresh next run time, which is computed from the record as stored. Routes that name a
 * cadence look it up within the workspace of the path first, so an unknown id ends in 404.
 * Handlers share one CadenceRoutes object and hold the server context by reference, so the context
 * must outlive the router.
 */
#include "routes/routes.h"

#include "clock.h"
#include "generate/post_text.h"
#include "http/http_error.h"
#include "http/router.h"
#include "jobs/cadence_runner.h"
#include "routes/content_plan.h"
#include "routes/workspace_access.h"
#include "server_context.h"
#include "store/cadence_schedule.h"
#include "store/cadence_store.h"
#include "store/database.h"
#include "store/post_store.h"
#include "store/stored_values.h"
#include "store/workspace_store.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// Two weeks, 336 hours; checkCadence refuses a longer lead.
constexpr int maxLeadTimeHours = 24 * 14;

// An explicit null counts as missing, so the checks below let it through just like an absent key.
bool present(const QJsonObject &fields, const QString &key)
{
    const auto value = fields.value(key);
    return !value.isUndefined() && !value.isNull();
}

// With an empty `allowed` list, text of whatever content passes; otherwise the value has to match
// one entry exactly, case included. A missing key passes, so this alone doesn't make a field
// mandatory.
void requireText(const QJsonObject &fields, const QString &key, const QStringList &allowed = {})
{
    if (!present(fields, key))
        return;
    const auto value = fields.value(key);
    if (!value.isString() || (!allowed.isEmpty() && !allowed.contains(value.toString())))
        throw HttpError::unprocessable(allowed.isEmpty()
                                           ? u"%1 must be text."_s.arg(key)
                                           : u"%1 must be one of: %2."_s.arg(key, allowed.join(u", "_s)));
}

// Both bounds are allowed: for hour, 0 and 23 pass and 24 is refused. Text such as "8" is refused
// too, since a JSON number is asked for.
void requireInteger(const QJsonObject &fields, const QString &key, int low, int high)
{
    if (!present(fields, key))
        return;
    const auto value = fields.value(key);
    if (!value.isDouble() || value.toDouble() < low || value.toDouble() > high)
        throw HttpError::unprocessable(u"%1 must be a number from %2 to %3."_s.arg(key).arg(low).arg(high));
}

void requireFlag(const QJsonObject &fields, const QString &key)
{
    if (present(fields, key) && !fields.value(key).isBool())
        throw HttpError::unprocessable(u"%1 must be true or false."_s.arg(key));
}

// What a cadence is saved from; the run bookkeeping is the server's.
BodyFields cadenceFields()
{
    return {field::name(u"title"_s),
            field::name(u"platform"_s),
            field::text(u"topic_prompt"_s, 10'000),
            field::name(u"content_type"_s),
            field::name(u"format"_s),
            field::name(u"cadence_type"_s),
            field::list(u"days_of_week"_s, 100),
            field::number(u"day_of_month"_s),
            field::number(u"hour"_s),
            field::number(u"minute"_s),
            field::name(u"timezone"_s),
            field::number(u"lead_time_hours"_s),
            field::flag(u"use_optimal_timing"_s),
            field::name(u"target_mode"_s),
            field::name(u"automation_level"_s),
            field::flag(u"wants_image"_s),
            field::name(u"visual_type"_s),
            field::name(u"visual_style"_s),
            field::object(u"content_source"_s),
            field::object(u"guardrails"_s),
            field::name(u"paused_until"_s),
            field::name(u"recipe_id"_s),
            field::flag(u"is_active"_s)};
}

// Refuses a cadence the schedule could not run; missing keys take the record's defaults.
void checkCadence(const QJsonObject &fields)
{
    requireText(fields, u"title"_s);
    requireText(fields, u"platform"_s);
    if (present(fields, u"platform"_s) && fields.value(u"platform"_s).toString().trimmed().isEmpty())
        throw HttpError::unprocessable(u"A cadence needs a platform."_s);
    requireText(fields, u"topic_prompt"_s);
    requireText(fields, u"cadence_type"_s, {u"weekly"_s, u"biweekly"_s, u"daily"_s, u"monthly"_s});
    requireText(fields, u"target_mode"_s, {u"auto_draft"_s, u"auto_schedule"_s});
    requireText(fields, u"automation_level"_s, {u"draft_for_review"_s, u"auto_schedule"_s, u"auto_publish"_s});
    requireInteger(fields, u"day_of_month"_s, 1, 31);
    requireInteger(fields, u"hour"_s, 0, 23);
    requireInteger(fields, u"minute"_s, 0, 59);
    requireInteger(fields, u"lead_time_hours"_s, 0, maxLeadTimeHours);
    requireFlag(fields, u"is_active"_s);
    requireFlag(fields, u"wants_image"_s);
    requireFlag(fields, u"use_optimal_timing"_s);
    // An empty list is refused, while a missing one passes; 1 and 7 are in range, 0 and 8 are not.
    if (present(fields, u"days_of_week"_s)) {
        const auto days = fields.value(u"days_of_week"_s);
        if (!days.isArray() || days.toArray().isEmpty())
            throw HttpError::unprocessable(u"days_of_week must list weekdays from 1 to 7."_s);
        for (const auto &day : days.toArray()) {
            if (!day.isDouble() || day.toDouble() < 1 || day.toDouble() >= 8)
                throw HttpError::unprocessable(u"days_of_week must list weekdays from 1 to 7."_s);
        }
    }
    // QTimeZone is built from the zone id and is invalid for an id the platform doesn't know, so
    // the accepted names depend on the zone data of the machine.
    if (present(fields, u"timezone"_s)) {
        const auto zone = fields.value(u"timezone"_s);
        if (!zone.isString() || !QTimeZone(zone.toString().toUtf8()).isValid())
            throw HttpError::unprocessable(u"timezone must be a known time zone."_s);
    }
    for (const auto &key : {u"content_source"_s, u"guardrails"_s}) {
        if (present(fields, key) && !fields.value(key).isObject())
            throw HttpError::unprocessable(u"%1 must be an object."_s.arg(key));
    }
}

// The pause end as stored: UTC text, or null. A time without a zone is read in the cadence's
// own zone.
QJsonValue pauseEnd(const QJsonValue &value, const QJsonObject &cadence)
{
    // A missing value and a null both mean no pause, which is how a save without the key clears an
    // earlier one.
    if (value.isUndefined() || value.isNull())
        return QJsonValue::Null;
    const auto time = value.isString()
        ? cadence_schedule::readTime(value.toString(), cadence_schedule::zoneOf(cadence))
        : std::nullopt;
    if (!time)
        throw HttpError::unprocessable(u"paused_until must be an ISO-8601 time or null."_s);
    return stored::isoText(*time);
}

// The steps that several cadence handlers share: the lookup with its 404, the checked save and the
// next run refresh. It keeps no state of its own between requests.
class CadenceRoutes {
public:
    explicit CadenceRoutes(ServerContext &context) : _context(context) {}

    // Asks the store with both ids and takes an empty record as not found, so callers can count on
    // having a real record afterwards.
    QJsonObject cadenceOr404(const QString &workspaceId, const QString &cadenceId)
    {
        auto cadence = CadenceStore(_context.database).get(workspaceId, cadenceId);
        if (cadence.isEmpty())
            throw HttpError::notFound(u"Cadence not found."_s);
        return cadence;
    }

    // Normalises what the app sent and stores it; gives the cadence in its written form.
    QJsonObject save(const QString &workspaceId, const QString &cadenceId, QJsonObject fields)
    {
        // Checked before the pause end is worked out, because pauseEnd reads the zone from these
        // same fields and needs one that has passed the check.
        checkCadence(fields);
        fields.insert(u"paused_until"_s, pauseEnd(fields.value(u"paused_until"_s), fields));
        CadenceStore store(_context.database);
        const auto now = _context.clock.now();
        // The record and its next run are written under one transaction; an exception in between
        // leaves before commit, so a cadence isn't committed with a next run that belongs to its
        // old times.
        Database::Transaction transaction(_context.database);
        QString id = cadenceId;
        if (id.isEmpty())
            id = store.create(workspaceId, fields, now);
        else
            store.replace(id, fields, now);
        refreshNextRun(workspaceId, id);
        transaction.commit();
        return store.get(workspaceId, id);
    }

    // Reads the cadence back from the store, so it must come after the write it reflects. Calling
    // it earlier would base the next run on the old hour, days or pause.
    void refreshNextRun(const QString &workspaceId, const QString &cadenceId)
    {
        CadenceStore store(_context.database);
        store.setNextRun(cadenceId, store.nextOpenRun(store.get(workspaceId, cadenceId), _context.clock.now()));
    }

private:
    ServerContext &_context;
};

} // namespace

void registerPlanningRoutes(Router &router, ServerContext &context)
{
    auto routes = std::make_shared<CadenceRoutes>(context);
    // Due cadences run by themselves for as long as the routes live.
    auto scheduler = std::make_shared<CadenceScheduler>(context);
    // The handler doesn't use `scheduler`; capturing it is what keeps the object alive after this
    // function returns. Drop the capture and the scheduler is destroyed with the last local
    // pointer.
    router.get(u"/workspaces/{workspace}/cadences"_s, withWorkspaceRight(context.database, Need::Read, [&context, scheduler](RequestContext &request) {
        const auto workspace = request.param(u"workspace"_s);
        return Response::json(CadenceStore(context.database).list(workspace));
    }));

    router.post(u"/workspaces/{workspace}/cadences"_s, cadenceFields(), withWorkspaceRight(context.database, Need::Write, [routes](RequestContext &request) {
        const auto workspace = request.param(u"workspace"_s);
        return Response::json(routes->save(workspace, {}, request.jsonObject()));
    }));

    // The lookup runs first, so an id that isn't in this workspace gets 404 and never reaches
    // save, where an id means replace without asking. A body without paused_until ends a running
    // pause, since save writes null for it.
    router.put(u"/workspaces/{workspace}/cadences/{cadence}"_s, cadenceFields(), withWorkspaceRight(context.database, Need::Write, [routes](RequestContext &request) {
        const auto workspace = request.param(u"workspace"_s);
        const auto id = routes->cadenceOr404(workspace, request.param(u"cadence"_s)).value(u"id"_s).toString();
        return Response::json(routes->save(workspace, id, request.jsonObject()));
    }));

    // The lookup comes before the transaction, so an unknown cadence gives 404 rather than a
    // success that removed nothing.
    router.del(u"/workspaces/{workspace}/cadences/{cadence}"_s, withWorkspaceRight(context.database, Need::Write, [&context, routes](RequestContext &request) {
        const auto workspace = request.param(u"workspace"_s);
        const auto id = routes->cadenceOr404(workspace, request.param(u"cadence"_s)).value(u"id"_s).toString();
        Database::Transaction transaction(context.database);
        CadenceStore(context.database).remove(id);
        transaction.commit();
        return Response::json(QJsonObject{{u"success"_s, true}});
    }));

    router.post(u"/workspaces/{workspace}/cadences/{cadence}/toggle"_s,
                BodyFields{field::flag(u"is_active"_s).required()},
                withWorkspaceRight(context.database, Need::Write, [&context, routes](RequestContext &request) {
                    const auto workspace = request.param(u"workspace"_s);
                    const auto id = routes->cadenceOr404(workspace, request.param(u"cadence"_s)).value(u"id"_s).toString();
                    const auto active = request.jsonObject().value(u"is_active"_s);
                    if (!active.isBool())
                        throw HttpError::unprocessable(u"is_active must be true or false."_s);
                    CadenceStore store(context.database);
                    // Changes the one flag, then works out the next run from the updated record;
                    // the last read gives the app both changes.
                    store.change(id, QJsonObject{{u"is_active"_s, active}}, context.clock.now());
                    routes->refreshNextRun(workspace, id);
                    return Response::json(store.get(workspace, id));
                }));

    router.post(u"/workspaces/{workspace}/cadences/{cadence}/pause"_s,
                BodyFields{field::name(u"paused_until"_s)},
                withWorkspaceRight(context.database, Need::Write, [&context, routes](RequestContext &request) {
                    const auto workspace = request.param(u"workspace"_s);
                    const auto cadence = routes->cadenceOr404(workspace, request.param(u"cadence"_s));
                    const auto body = request.jsonObject();
                    // The key has to be there even though null is a valid value: null ends the
                    // pause, and an empty body is refused instead of doing the same.
                    if (!body.contains(u"paused_until"_s))
                        throw HttpError::unprocessable(u"paused_until is required (null ends the pause)."_s);
                    const auto id = cadence.value(u"id"_s).toString();
                    // The full cadence goes along because a time without a zone is read in its
                    // zone: 09:00 for a cadence in Europe/Berlin in winter is stored as 08:00 UTC.
                    const auto end = pauseEnd(body.value(u"paused_until"_s), cadence);
                    CadenceStore store(context.database);
                    // `replace` gets a whole record, so the pause end is set on a copy of the
                    // stored cadence and the other fields go back as they were.
                    auto changed = cadence;
                    changed.insert(u"paused_until"_s, end);
                    store.replace(id, changed, context.clock.now());
                    routes->refreshNextRun(workspace, id);
                    return Response::json(store.get(workspace, id));
                }));

    router.post(u"/workspaces/{workspace}/cadences/{cadence}/run-now"_s, BodyFields{},
                withWorkspaceRight(context.database, Need::Write, [&context, routes](RequestContext &request) {
                    const auto workspace = request.param(u"workspace"_s);
                    const auto cadence = routes->cadenceOr404(workspace, request.param(u"cadence"_s));
                    return Response::json(cadence_runner::run(context, cadence, request.user().uid, u"manual"_s));
                }));

    router.get(u"/workspaces/{workspace}/cadences/{cadence}/history"_s,
               withWorkspaceRight(context.database, Need::Read, [&context, routes](RequestContext &request) {
                   const auto workspace = request.param(u"workspace"_s);
                   const auto id = routes->cadenceOr404(workspace, request.param(u"cadence"_s)).value(u"id"_s).toString();
                   return Response::json(CadenceStore(context.database).runs(id));
               }));

    // This path has no workspace in it, so the right is checked against the one named in the body.
    router.post(u"/content-plan/generate-drafts"_s, content_plan::bodyFields(), withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        return content_plan::generate(context, request);
    }, WorkspaceIn::Body));
}

} // namespace backend
