/*
 * Keeps developer applications with their API keys, and turns a presented key into a caller.
 * Creating an application passes the store a hash of a fresh key and a short prefix, and the key
 * itself goes out in the answer. developerKeyUser later hashes a presented token the same way,
 * finds the application and copies its rights into the caller's claims, which the agent endpoints
 * read. The credit count lives in the application's stored data next to its settings:
 * requireCredits tests it without changing it and spendCredits adds to it, so work that costs
 * credits has to call them in that order.
 */
#include "routes/routes.h"
#include "routes/developer_families.h"

#include "clock.h"
#include "http/http_error.h"
#include "http/router.h"
#include "server_context.h"
#include "store/database.h"
#include "store/developer_app_store.h"
#include "store/stored_values.h"
#include "store/workspace_store.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// Keys are random, so a plain SHA-256 is as strong as a slow hash and lets a lookup be exact.
const QString keyPrefix = u"vak_"_s;
// 32 bytes make 43 characters of unpadded base64url, so a whole key is 47 characters long with its
// prefix.
constexpr int keyRandomBytes = 32;
// Twelve characters are "vak_" and the first eight random ones: enough for an owner to tell keys
// apart, while 35 characters stay unknown.
constexpr int shownPrefixLength = 12;
constexpr int maxNameLength = 120;
constexpr int maxDescriptionLength = 2000;
// Applies when a limit is left out at creation and also when stored data has none, so changing it
// moves the limit of such existing applications too.
constexpr int defaultCreditLimit = 100;
constexpr int maxCreditLimit = 1'000'000;

// Checked when scopes are sent in, not when a key is used: taking a scope off this list leaves it
// in the applications that already store it.
const QStringList knownScopes = {u"generate"_s, u"read:workspace"_s, u"write:drafts"_s,
                                 u"publish:social"_s, u"media:render"_s, u"finance:deals"_s};

// Creation and lookup must hash alike. Another algorithm or text form here would leave every
// stored key unmatched, and the keys themselves are not stored to be hashed again.
QString hashOfKey(const QString &key)
{
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString newKey()
{
    QByteArray bytes(keyRandomBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return keyPrefix
        + QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Absent or null gives an empty list, so the key holds no scope. Repeats are dropped and the first
// order is kept: generate, generate, publish:social becomes generate, publish:social.
QStringList checkedScopes(const QJsonValue &value)
{
    if (!value.isUndefined() && !value.isNull() && !value.isArray())
        throw HttpError::unprocessable(u"scopes must be a list of texts."_s);
    QStringList scopes;
    for (const auto &item : value.toArray()) {
        // An item that is not text reads as an empty text here, which is no known scope and is
        // refused below.
        const auto scope = item.toString();
        if (!knownScopes.contains(scope))
            throw HttpError::unprocessable(u"Unknown scope: %1"_s.arg(scope));
        if (!scopes.contains(scope))
            scopes.append(scope);
    }
    return scopes;
}

// A locked workspace must be one the caller can write to; null unlocks.
QJsonValue checkedLock(Database &database, const QJsonValue &value, const QString &uid)
{
    if (value.isNull() || value.isUndefined() || value.toString().isEmpty())
        return QJsonValue::Null;
    if (!value.isString())
        throw HttpError::unprocessable(u"locked_workspace_id must be a workspace id."_s);
    // The right is looked up for the calling user at the moment the lock is set; read access is
    // not enough.
    const auto access = WorkspaceStore(database).accessOf(value.toString(), uid);
    if (access != u"owner"_s && access != u"write"_s)
        throw HttpError::forbidden(u"You cannot lock an application to this workspace."_s);
    return value;
}

int checkedCreditLimit(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return defaultCreditLimit;
    // A value that is not a number reads as -1 and fails the range. The comparison with its whole
    // part refuses fractions: 12.5 becomes 12, which differs.
    const double limit = value.toDouble(-1);
    if (!value.isDouble() || limit != double(qint64(limit)) || limit < 1 || limit > maxCreditLimit)
        throw HttpError::unprocessable(u"daily_credit_limit must be a whole number from 1 to %1."_s.arg(maxCreditLimit));
    return int(limit);
}

QString dayOf(Clock &clock)
{
    // The first ten characters of an ISO time are its year, month and day, so two times of one day
    // give equal texts.
    return stored::isoText(clock.now()).left(10);
}

// Spending is counted per UTC day; a count from an earlier day reads as nothing spent.
int creditsUsedToday(const QJsonObject &data, const QString &today)
{
    return data.value(u"credits_day"_s).toString() == today ? data.value(u"credits_used_today"_s).toInt() : 0;
}

// Builds the view of an application that its owner gets. The stored data goes in first and the
// store's own columns after it, so a data member of the same name cannot replace the id, the
// prefix or the active state.
QJsonObject appOf(const DeveloperAppStore::App &stored, const QString &today)
{
    QJsonObject app = stored.data;
    app.insert(u"daily_credit_limit"_s, app.value(u"daily_credit_limit"_s).toInt(defaultCreditLimit));
    // Has to come before credits_day is removed, because the day decides whether the stored count
    // still holds.
    app.insert(u"credits_used_today"_s, creditsUsedToday(app, today));
    app.remove(u"credits_day"_s);
    app.insert(u"id"_s, stored.id);
    app.insert(u"api_key_prefix"_s, stored.keyPrefix);
    app.insert(u"is_active"_s, stored.active);
    app.insert(u"created_at"_s, stored.createdAt);
    app.insert(u"last_used_at"_s, stored.lastUsedAt ? QJsonValue(*stored.lastUsedAt) : QJsonValue::Null);
    return app;
}

// Both the id and the user go into the lookup, so this also serves as the ownership check of
// routes whose store calls take the id alone.
QJsonObject appOrNotFound(ServerContext &context, const QString &id, const QString &uid)
{
    const auto app = DeveloperAppStore(context.database).app(id, uid);
    if (!app)
        throw HttpError::notFound(u"Developer application not found."_s);
    return appOf(*app, dayOf(context.clock));
}

// The name's presence is checked by requireName, whose refusal the app shows.
BodyFields appFields()
{
    return {field::name(u"name"_s), field::text(u"description"_s, 10'000),
            field::list(u"scopes"_s, 4096), field::name(u"locked_workspace_id"_s),
            field::flag(u"approval_required"_s), field::number(u"daily_credit_limit"_s)};
}

// Trimming comes first, so a name of spaces counts as empty and outer spaces do not count towards
// the 120 characters.
QString requireName(const QJsonObject &body)
{
    const auto name = body.value(u"name"_s).toString().trimmed();
    if (name.isEmpty())
        throw HttpError::unprocessable(u"The application needs a name."_s);
    if (name.size() > maxNameLength)
        throw HttpError::unprocessable(u"The name is too long."_s);
    return name;
}

// toBool would quietly read a text or null as false, so the kind is tested before the value is
// taken.
bool requireBool(const QJsonObject &body, const QString &key)
{
    const auto value = body.value(key);
    if (!value.isBool())
        throw HttpError::unprocessable(u"%1 must be true or false."_s.arg(key));
    return value.toBool();
}

// What an agent may do with the key it came with; identity tokens may do everything.
void requireScope(const AuthUser &user, const QString &scope)
{
    // developerKeyUser puts this claim on every caller it returns. Without the claim there, keys
    // would pass here as identity tokens and their scopes would not be enforced.
    if (!user.claims.contains(u"developer_app_id"_s))
        return;
    const auto scopes = user.claims.value(u"scopes"_s).toArray();
    if (!scopes.contains(QJsonValue(scope)))
        throw HttpError::forbidden(u"This API key lacks the scope %1."_s.arg(scope));
}

} // namespace

std::optional<AuthUser> developerKeyUser(Database &database, Clock &clock, const QString &token)
{
    // Tokens of another kind leave here before any hashing or database lookup.
    if (!token.startsWith(keyPrefix))
        return std::nullopt;
    DeveloperAppStore store(database);
    const auto app = store.byKeyHash(hashOfKey(token));
    if (!app)
        throw HttpError::unauthorized(u"This API key is not valid or has been revoked."_s);
    // Its holder may switch it on again, so the refusal says it is only off.
    if (!app->active)
        throw HttpError::unauthorized(u"This API key is switched off. Switch it on again on the Developer page to use it."_s);
    const auto &id = app->id;
    const auto &data = app->data;
    AuthUser user;
    user.uid = app->uid;
    user.signInProvider = u"api_key"_s;
    // Taken from the stored data at each call, so changed scopes or a changed lock hold from the
    // next time the key is verified. A missing approval_required reads as false here, though
    // creation writes true by default.
    user.claims = QJsonObject{
        {u"developer_app_id"_s, id},
        {u"scopes"_s, data.value(u"scopes"_s).toArray()},
        {u"locked_workspace_id"_s, data.value(u"locked_workspace_id"_s)},
        {u"approval_required"_s, data.value(u"approval_required"_s).toBool()},
    };
    // Comes after the refusals, so a key that is switched off does not get a new time of last use.
    store.noteUse(id, clock.now());
    return user;
}

void requireCredits(ServerContext &context, const QString &appId, int cost)
{
    const auto found = DeveloperAppStore(context.database).dataOf(appId);
    if (!found)
        throw HttpError::unauthorized(u"This API key is not valid or has been revoked."_s);
    const auto &data = *found;
    const int limit = data.value(u"daily_credit_limit"_s).toInt(defaultCreditLimit);
    // Reaching the limit exactly is allowed: with a limit of 100 and 95 used, a cost of 5 passes
    // and a cost of 6 is refused. Nothing is reserved here.
    if (creditsUsedToday(data, dayOf(context.clock)) + cost > limit)
        throw HttpError(429, u"This application has used its daily credit limit of %1 credits."_s.arg(limit));
}

void spendCredits(ServerContext &context, const QString &appId, int cost)
{
    DeveloperAppStore store(context.database);
    auto data = store.dataOf(appId);
    // An application deleted in the meantime has nothing left to charge, so this is no error.
    if (!data)
        return;
    const auto today = dayOf(context.clock);
    // Count and day are written together, which makes the daily reset need no timer: 40 credits of
    // yesterday read as 0, and spending 5 stores 5 under today's date.
    data->insert(u"credits_used_today"_s, creditsUsedToday(*data, today) + cost);
    data->insert(u"credits_day"_s, today);
    store.setData(appId, *data);
}

void registerDeveloperRoutes(Router &router, ServerContext &context)
{
    // The verifier outlives this function, so it holds copies of pointers into the context; the
    // context must live as long as the router.
    Database *database = &context.database;
    Clock *clock = &context.clock;
    router.setApiKeyVerifier([database, clock](const QString &token) {
        return developerKeyUser(*database, *clock, token);
    });

    router.get(u"/developer/apps"_s, [&context](RequestContext &request) {
        QJsonArray apps;
        for (const auto &app : DeveloperAppStore(context.database).apps(request.user().uid))
            apps.append(appOf(app, dayOf(context.clock)));
        return Response::json(apps);
    });

    router.post(u"/developer/apps"_s, appFields(), [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto uid = request.user().uid;
        const auto description = body.value(u"description"_s).toString();
        if (description.size() > maxDescriptionLength)
            throw HttpError::unprocessable(u"The description is too long."_s);
        // Every check runs while this object is built, before a key is made or anything is stored,
        // so a refused request leaves no half-made application. Without approval_required the
        // application starts with approval on.
        const QJsonObject data{
            {u"name"_s, requireName(body)},
            {u"description"_s, description},
            {u"scopes"_s, QJsonArray::fromStringList(checkedScopes(body.value(u"scopes"_s)))},
            {u"locked_workspace_id"_s, checkedLock(context.database, body.value(u"locked_workspace_id"_s), uid)},
            {u"approval_required"_s, body.value(u"approval_required"_s).toBool(true)},
            {u"daily_credit_limit"_s, checkedCreditLimit(body.value(u"daily_credit_limit"_s))},
        };
        const auto id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const auto key = newKey();
        DeveloperAppStore(context.database)
            .create(id, uid, hashOfKey(key), key.left(shownPrefixLength), data, context.clock.now());
        // Read back from the store, so the answer has the same form as the list and later updates.
        auto app = appOrNotFound(context, id, uid);
        // The only time the full key leaves the server.
        app.insert(u"api_key"_s, key);
        return Response::json(app);
    });

    router.patch(u"/developer/apps/{app}"_s, appFields(), [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto uid = request.user().uid;
        const auto id = request.param(u"app"_s);
        DeveloperAppStore store(context.database);
        const auto app = store.app(id, uid);
        if (!app)
            throw HttpError::notFound(u"Developer application not found."_s);
        // Starts from the stored data because setData gets the whole object: members the body
        // leaves out, the credit count and its day among them, must be carried over.
        auto data = app->data;
        // An absent member keeps its value, while a null one is a change: it clears the scopes,
        // removes the lock or brings back the default limit, and is refused for the name and
        // approval_required.
        if (body.contains(u"scopes"_s))
            data.insert(u"scopes"_s, QJsonArray::fromStringList(checkedScopes(body.value(u"scopes"_s))));
        if (body.contains(u"locked_workspace_id"_s))
            data.insert(u"locked_workspace_id"_s, checkedLock(context.database, body.value(u"locked_workspace_id"_s), uid));
        if (body.contains(u"approval_required"_s))
            data.insert(u"approval_required"_s, requireBool(body, u"approval_required"_s));
        if (body.contains(u"name"_s))
            data.insert(u"name"_s, requireName(body));
        if (body.contains(u"daily_credit_limit"_s))
            data.insert(u"daily_credit_limit"_s, checkedCreditLimit(body.value(u"daily_credit_limit"_s)));
        store.setData(id, data);
        return Response::json(appOrNotFound(context, id, uid));
    });

    const BodyFields toggleBody{field::flag(u"is_active"_s).required()};
    router.patch(u"/developer/apps/{app}/toggle"_s, toggleBody, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto uid = request.user().uid;
        const auto id = request.param(u"app"_s);
        // Called for its refusal alone, since setActive takes no user. Without it a caller could
        // switch another user's application.
        appOrNotFound(context, id, uid);
        const bool active = requireBool(body, u"is_active"_s);
        DeveloperAppStore(context.database).setActive(id, active);
        return Response::json(appOrNotFound(context, id, uid));
    });

    router.del(u"/developer/apps/{app}"_s, [&context](RequestContext &request) {
        const auto id = request.param(u"app"_s);
        // The ownership check for remove, which gets the id alone.
        appOrNotFound(context, id, request.user().uid);
        DeveloperAppStore(context.database).remove(id);
        return Response::json(QJsonObject{{u"success"_s, true}});
    });

    // Agent endpoints: reached with an API key (or an identity token).
    router.add(Method::Get, u"/agent/me"_s, [](RequestContext &request) {
        const auto &user = request.user();
        QJsonObject me{{u"uid"_s, user.uid}};
        // Copies four named claims and drops the rest, so an identity token's other claims are not
        // sent back.
        for (auto it = user.claims.begin(); it != user.claims.end(); ++it) {
            if (it.key() == u"developer_app_id"_s || it.key() == u"scopes"_s
                || it.key() == u"locked_workspace_id"_s || it.key() == u"approval_required"_s)
                me.insert(it.key(), it.value());
        }
        return Response::json(me);
    }, Router::Access::Agent);

    router.add(Method::Get, u"/agent/workspaces"_s, [&context](RequestContext &request) {
        const auto &user = request.user();
        requireScope(user, u"read:workspace"_s);
        // A null or missing lock reads as an empty text, which lets all of the user's workspaces
        // through; otherwise the list shrinks to the locked one, or to nothing if the user no
        // longer has it.
        const auto locked = user.claims.value(u"locked_workspace_id"_s).toString();
        QJsonArray visible;
        for (const auto &workspace : WorkspaceStore(context.database).listFor(user.uid)) {
            if (locked.isEmpty() || workspace.toObject().value(u"id"_s).toString() == locked)
                visible.append(workspace);
        }
        return Response::json(QJsonObject{{u"workspaces"_s, visible}});
    }, Router::Access::Agent);

    registerMcpRoutes(router, context);
    registerMcpEndpoint(router, context);
    registerBotRoutes(router, context);
    registerConsoleRoutes(router, context);
}

} // namespace backend
