#include "routes/developer_families.h"

#include "clock.h"
#include "http/http_error.h"
#include "http/router.h"
#include "server_context.h"
#include "store/database.h"
#include "store/stored_values.h"
#include "store/system_settings_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QDateTime>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

constexpr int userSearchLimit = 50;
constexpr qint64 activeWindowMs = 30LL * 24 * 60 * 60 * 1000;

// Whom the backend treats as operators: verified e-mail addresses listed in the system setting,
// else in the environment (comma separated).
QStringList operatorEmails(Database &database)
{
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
    if (user.claims.contains(u"developer_app_id"_s) || !user.emailVerified || user.email.isEmpty()
        || !operatorEmails(database).contains(user.email.toLower()))
        throw HttpError::forbidden(u"Not authorised"_s);
}

qint64 count(Database &database, const QString &sql, const QVariantList &values = {})
{
    return database.scalar(sql, values).toLongLong();
}

// Finished jobs that succeeded, as a percentage text; none before any job has finished.
QJsonValue jobSuccessRate(Database &database)
{
    const auto finished = count(database, u"SELECT COUNT(*) FROM jobs WHERE status IN ('completed', 'failed')"_s);
    if (finished == 0)
        return QJsonValue::Null;
    const auto completed = count(database, u"SELECT COUNT(*) FROM jobs WHERE status = 'completed'"_s);
    return u"%1%"_s.arg(100.0 * double(completed) / double(finished), 0, 'f', 1);
}

// LIKE with the user's text as a literal.
QString likePattern(const QString &text)
{
    QString escaped = text;
    escaped.replace(u"\\"_s, u"\\\\"_s).replace(u"%"_s, u"\\%"_s).replace(u"_"_s, u"\\_"_s);
    return u"%"_s + escaped + u"%"_s;
}

// What the cut-off leaves answering: the console itself, the identity service and the health check.
bool passesCutoff(Method method, const QString &pattern)
{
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
    router.setGate([&context, cutoff](const RequestContext &request, const QString &pattern) {
        if (!cutoff->load() || passesCutoff(request.method(), pattern))
            return;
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
        const QJsonObject stats{
            {u"total_users"_s, count(database, u"SELECT COUNT(*) FROM users"_s)},
            {u"active_users_30d"_s, count(database, u"SELECT COUNT(*) FROM users WHERE last_login_at >= ?"_s, {since})},
            {u"total_generations"_s, count(database, u"SELECT COUNT(*) FROM generations"_s)
                                         + count(database, u"SELECT COUNT(*) FROM jobs"_s)},
            {u"job_success_rate"_s, jobSuccessRate(database)},
            {u"open_flags"_s, count(database, u"SELECT COUNT(*) FROM content_flags WHERE status = 'open'"_s)},
            {u"maintenance_cutoff"_s, settings.value(u"maintenance_cutoff"_s).value_or(QString()) == u"true"_s},
            {u"maintenance_reason"_s, settings.value(u"maintenance_reason"_s).value_or(QString())},
        };
        return Response::json(stats);
    });

    router.get(u"/admin/users"_s, [&context](RequestContext &request) {
        requireOperator(context.database, request.user());
        const auto text = request.queryValue(u"q"_s).trimmed();
        auto query = text.isEmpty()
            ? context.database.exec(u"SELECT uid, email, display_name, email_verified, disabled, created_at, last_login_at "
                                    u"FROM users ORDER BY created_at DESC LIMIT ?"_s, {userSearchLimit})
            : context.database.exec(u"SELECT uid, email, display_name, email_verified, disabled, created_at, last_login_at "
                                    u"FROM users WHERE email LIKE ? ESCAPE '\\' OR display_name LIKE ? ESCAPE '\\' "
                                    u"ORDER BY created_at DESC LIMIT ?"_s,
                                    {likePattern(text), likePattern(text), userSearchLimit});
        QJsonArray users;
        while (query.next()) {
            const auto msText = [](const QVariant &ms) {
                return ms.isNull() || ms.toLongLong() == 0
                    ? QJsonValue(QJsonValue::Null)
                    : QJsonValue(stored::isoText(QDateTime::fromMSecsSinceEpoch(ms.toLongLong(), Qt::UTC)));
            };
            users.append(QJsonObject{
                {u"uid"_s, query.value(0).toString()},
                {u"email"_s, query.value(1).toString()},
                {u"display_name"_s, query.value(2).toString()},
                {u"email_verified"_s, query.value(3).toInt() != 0},
                {u"disabled"_s, query.value(4).toInt() != 0},
                {u"is_banned"_s, query.value(4).toInt() != 0},
                {u"created_at"_s, msText(query.value(5))},
                {u"last_login_at"_s, msText(query.value(6))},
            });
        }
        return Response::json(QJsonObject{{u"users"_s, users}});
    });

    // The queue: a resolved flag has left it.
    router.get(u"/admin/content/flags"_s, [&context](RequestContext &request) {
        requireOperator(context.database, request.user());
        auto query = context.database.exec(u"SELECT id, data, status, created_at, resolved_at FROM content_flags "
                                           u"WHERE status = 'open' ORDER BY created_at DESC"_s);
        QJsonArray flags;
        while (query.next()) {
            auto flag = QJsonDocument::fromJson(query.value(1).toString().toUtf8()).object();
            flag.insert(u"id"_s, query.value(0).toString());
            flag.insert(u"status"_s, query.value(2).toString());
            flag.insert(u"created_at"_s, query.value(3).toString());
            flag.insert(u"resolved_at"_s, query.value(4).isNull() ? QJsonValue::Null : QJsonValue(query.value(4).toString()));
            flags.append(flag);
        }
        return Response::json(QJsonObject{{u"flags"_s, flags}});
    });

    const BodyFields resolveBody{field::name(u"action"_s).required()};
    router.patch(u"/admin/content/flags/{flag}/resolve"_s, resolveBody, [&context](RequestContext &request) {
        requireOperator(context.database, request.user());
        const auto action = request.jsonObject().value(u"action"_s).toString().trimmed();
        if (action.isEmpty() || action.size() > 40)
            throw HttpError::unprocessable(u"action is required."_s);
        const auto id = request.param(u"flag"_s);
        auto query = context.database.exec(u"SELECT data FROM content_flags WHERE id = ?"_s, {id});
        if (!query.next())
            throw HttpError::notFound(u"Flag not found."_s);
        auto data = QJsonDocument::fromJson(query.value(0).toString().toUtf8()).object();
        // Removing the asset removes the flagged generation itself.
        if (action == u"remove"_s && data.value(u"generation_id"_s).isString())
            context.database.exec(u"DELETE FROM generations WHERE id = ?"_s, {data.value(u"generation_id"_s).toString()});
        data.insert(u"resolution"_s, action);
        data.insert(u"resolved_by"_s, request.user().uid);
        context.database.exec(u"UPDATE content_flags SET status = 'resolved', data = ?, resolved_at = ? WHERE id = ?"_s,
                              {stored::compact(data), stored::isoText(context.clock.now()), id});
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
        if (body.value(u"reason"_s).isString())
            settings.set(u"maintenance_reason"_s, body.value(u"reason"_s).toString().left(500));
        else if (!on)
            settings.remove(u"maintenance_reason"_s);
        cutoff->store(on);
        return Response::json(QJsonObject{{u"success"_s, true}, {u"maintenance_cutoff"_s, on}});
    });
}

} // namespace backend
