/*
 * Registers the operator console's routes and the gate that can shut off the rest of the service.
 * Each console handler calls requireOperator before it reads or changes console data, and that
 * check throws when the caller does not qualify. The gate and the cut-off route share one atomic
 * flag, which starts from the stored setting and changes when an operator posts a new state.
 * Figures, user search and flag storage are delegated to the store functions, so the handlers
 * mainly check input and shape the JSON.
 */
#include "routes/developer_families.h"

#include "clock.h"
#include "http/http_error.h"
#include "http/router.h"
#include "server_context.h"
#include "store/console_figures.h"
#include "store/content_moderation.h"
#include "store/database.h"
#include "store/stored_values.h"
#include "store/system_settings_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDateTime>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

constexpr int userSearchLimit = 50;
// 30 days, or 2,592,000,000 ms. This exceeds the 32-bit maximum of 2,147,483,647, so the LL suffix
// is needed to make the whole product 64-bit.
constexpr qint64 activeWindowMs = 30LL * 24 * 60 * 60 * 1000;

// Whom the backend treats as operators: verified e-mail addresses listed in the system setting,
// else in the environment (comma separated).
QStringList operatorEmails(Database &database)
{
    // The environment variable counts only when the setting has no value; the two lists are never
    // merged.
    auto list = SystemSettingsStore(database).value(u"operator_emails"_s)
                    .value_or(qEnvironmentVariable("VANTREL_OPERATOR_EMAILS"));
    QStringList emails;
    for (const auto &part : list.split(u',', Qt::SkipEmptyParts)) {
        const auto email = part.trimmed().toLower();
        if (!email.isEmpty())
            emails.append(email);
    }
    return emails;
}

void requireOperator(Database &database, const AuthUser &user)
{
    // A user whose claims hold developer_app_id is refused even if the address is listed. The list
    // comes last, so it is read only for users who pass the cheaper tests, and afresh each time,
    // so an edited setting applies from the next request.
    if (user.claims.contains(u"developer_app_id"_s) || !user.emailVerified || user.email.isEmpty()
        || !operatorEmails(database).contains(user.email.toLower()))
        throw HttpError::forbidden(u"Not authorised"_s);
}

// What the cut-off leaves answering: the console itself, the identity service and the health check.
bool passesCutoff(Method method, const QString &pattern)
{
    // The trailing slashes matter: "/admin/users" matches, while a route such as "/administrator"
    // would not. Keeping "/admin/" open lets an operator lift the cut-off through the console.
    for (const QString &prefix : {u"/admin/"_s, u"/identitytoolkit.googleapis.com/"_s, u"/securetoken.googleapis.com/"_s,
                                  u"/identity/"_s}) {
        if (pattern.startsWith(prefix))
            return true;
    }
    return method == Method::Get && pattern == u"/health"_s;
}

} // namespace

void registerConsoleRoutes(Router &router, ServerContext &context)
{
    // Read once here and kept by the cut-off route, so that no request pays a query for it.
    auto cutoff = std::make_shared<std::atomic<bool>>(
        SystemSettingsStore(context.database).value(u"maintenance_cutoff"_s).value_or(QString()) == u"true"_s);
    // Returning lets the request through and throwing refuses it with 503. The lambda holds its
    // own shared pointer, so the flag outlives this function, whereas context is held by reference
    // and must outlive the router's use of it.
    router.setGate([&context, cutoff](const RequestContext &request, const QString &pattern) {
        if (!cutoff->load() || passesCutoff(request.method(), pattern))
            return;
        // Queried only for a request being refused, so a changed reason shows at once.
        const QString reason = SystemSettingsStore(context.database).value(u"maintenance_reason"_s).value_or(QString());
        throw HttpError(503, reason.isEmpty()
                                 ? u"The service is down for emergency maintenance. Please try again later."_s
                                 : u"The service is down for emergency maintenance (%1). Please try again later."_s.arg(reason));
    });

    router.get(u"/admin/dashboard/stats"_s, [&context](RequestContext &request) {
        auto &database = context.database;
        requireOperator(database, request.user());
        const auto since = context.clock.nowMs() - activeWindowMs;
        SystemSettingsStore settings(database);
        auto stats = console_figures::stats(database, since);
        // Added after the figures, so these two values replace any of the same name in stats.
        stats.insert(u"maintenance_cutoff"_s, settings.value(u"maintenance_cutoff"_s).value_or(QString()) == u"true"_s);
        stats.insert(u"maintenance_reason"_s, settings.value(u"maintenance_reason"_s).value_or(QString()));
        return Response::json(stats);
    });

    router.get(u"/admin/users"_s, [&context](RequestContext &request) {
        requireOperator(context.database, request.user());
        const auto text = request.queryValue(u"q"_s).trimmed();
        return Response::json(QJsonObject{{u"users"_s, console_figures::users(context.database, text, userSearchLimit)}});
    });

    // The queue: a resolved flag has left it.
    router.get(u"/admin/content/flags"_s, [&context](RequestContext &request) {
        requireOperator(context.database, request.user());
        return Response::json(QJsonObject{{u"flags"_s, content_moderation::openFlags(context.database)}});
    });

    const BodyFields resolveBody{field::name(u"action"_s).required()};
    router.patch(u"/admin/content/flags/{flag}/resolve"_s, resolveBody, [&context](RequestContext &request) {
        requireOperator(context.database, request.user());
        const auto action = request.jsonObject().value(u"action"_s).toString().trimmed();
        // Checked after trimming, so an action of spaces alone is refused; 40 characters pass and
        // 41 do not.
        if (action.isEmpty() || action.size() > 40)
            throw HttpError::unprocessable(u"action is required."_s);
        const auto id = request.param(u"flag"_s);
        auto data = content_moderation::flagData(context.database, id);
        if (!data)
            throw HttpError::notFound(u"Flag not found."_s);
        // Added to the flag's existing data, so its other keys are kept when resolve receives the
        // object.
        data->insert(u"resolved_by"_s, request.user().uid);
        content_moderation::resolve(context.database, id, action, *data, context.clock.now());
        return Response::json(QJsonObject{{u"success"_s, true}, {u"id"_s, id}, {u"action"_s, action}});
    });

    const BodyFields cutoffBody{field::flag(u"cutoff"_s).required(), field::text(u"reason"_s, 2000)};
    router.post(u"/admin/maintenance/cutoff"_s, cutoffBody, [&context, cutoff](RequestContext &request) {
        requireOperator(context.database, request.user());
        const auto body = request.jsonObject();
        if (!body.value(u"cutoff"_s).isBool())
            throw HttpError::unprocessable(u"cutoff must be true or false."_s);
        const bool on = body.value(u"cutoff"_s).toBool();
        SystemSettingsStore settings(context.database);
        settings.set(u"maintenance_cutoff"_s, on ? u"true"_s : u"false"_s);
        // A given string replaces the old reason, cut to 500 characters. Without one, switching on
        // keeps the stored reason and switching off removes it, so a later cut-off does not show
        // an outdated explanation.
        if (body.value(u"reason"_s).isString())
            settings.set(u"maintenance_reason"_s, body.value(u"reason"_s).toString().left(500));
        else if (!on)
            settings.remove(u"maintenance_reason"_s);
        // Set after the settings are written: if a write throws, the gate stays in its former
        // state.
        cutoff->store(on);
        return Response::json(QJsonObject{{u"success"_s, true}, {u"maintenance_cutoff"_s, on}});
    });
}

} // namespace backend
