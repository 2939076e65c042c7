/*
 * Plays the consent flow and the follow-up actions of four connected services without contacting
 * any of them. A start route issues a short-lived state, the browser opens the consent page with
 * it, and a posted "allow" saves a made-up grant as the workspace's connection. The service routes
 * then load that connection, change a few keys and save it whole, or add items such as records,
 * events and bookings next to it. Most of them refuse with a 400 until the connection exists.
 * Status, start and disconnect are shared by the four services, while the choice of a database,
 * sheet or event type is particular to each.
 */
#include "routes/integration_families.h"

#include "clock.h"
#include "http/http_error.h"
#include "http/router.h"
#include "routes/workspace_access.h"
#include "server_context.h"
#include "store/consent_state_store.h"
#include "store/integration_store.h"
#include "store/stored_values.h"
#include "store/workspace_store.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// 15 minutes in milliseconds, 900000, to match the clock's nowMs().
constexpr qint64 consentLifetimeMs = 15 * 60 * 1000;
constexpr qsizetype maxEventTitleLength = 300;
constexpr qsizetype maxContentLength = 100000;

// Each of these four names is at once a path segment, the key of the stored connection and the
// service noted in a consent state. They have to stay the same in all three places for a grant to
// be found again.
const QString notion = u"notion"_s;
const QString gsheets = u"gsheets"_s;
const QString gcalendar = u"gcalendar"_s;
const QString calendly = u"calendly"_s;

// The last return catches every other name, so a further service needs its own branch above it or
// it would be shown as Calendly. grantFor ends in the same way.
QString displayName(const QString &service)
{
    if (service == notion)
        return u"Notion"_s;
    if (service == gsheets)
        return u"Google Sheets"_s;
    if (service == gcalendar)
        return u"Google Calendar"_s;
    return u"Calendly"_s;
}

// The workspace whose connection is used and the user who asks. Only the start route needs the
// uid, to write it into the consent state.
struct Scope {
    QString workspaceId;
    QString uid;
};

// The route's right on the workspace is checked where it is registered.
Scope scopeOf(const RequestContext &request, const QString &workspaceId)
{
    return Scope{workspaceId, request.user().uid};
}

// Returns a copy of the connection or stops the request with a 400. Handlers that change the copy
// must save it again, and by saving the whole object they keep the keys they did not touch.
QJsonObject requireConnection(ServerContext &context, const QString &workspaceId, const QString &service)
{
    const auto found = IntegrationStore(context.database).connection(workspaceId, service);
    if (!found)
        throw HttpError::badRequest(displayName(service) + u" is not connected for this workspace."_s);
    return *found;
}

// What a fresh grant holds, as the stand-in gives it.
QJsonObject grantFor(ServerContext &context, const QString &service, const QString &uid)
{
    const auto email = integration::emailOf(context.database, uid);
    // The keys that are still to be chosen are present as null, so a status answer has the same
    // shape before and after the choice. A null reads as an empty string, which is how the later
    // routes notice that nothing has been chosen.
    if (service == notion)
        return {{u"workspace_name"_s, u"Local Notion workspace"_s}, {u"workspace_icon"_s, QJsonValue()},
                {u"database_id"_s, QJsonValue()}, {u"database_title"_s, QJsonValue()},
                {u"last_synced_at"_s, QJsonValue()}};
    if (service == gsheets)
        return {{u"spreadsheet_id"_s, QJsonValue()}, {u"spreadsheet_url"_s, QJsonValue()},
                {u"spreadsheet_title"_s, QJsonValue()}, {u"last_synced_at"_s, QJsonValue()}};
    // A calendar is named from the start, so events can be scheduled right after consent, with no
    // step of choosing first.
    if (service == gcalendar)
        return {{u"calendar_id"_s, u"primary"_s}, {u"calendar_summary"_s, QString(email + u" (local calendar)"_s)},
                {u"last_synced_at"_s, QJsonValue()}};
    // is_oauth sets this grant apart from a connection made by saving a bare link; only a grant
    // may list event types.
    return {{u"is_oauth"_s, true}, {u"calendly_url"_s, QJsonValue()}, {u"user_name"_s, email.section(u'@', 0, 0)},
            {u"user_avatar_url"_s, QJsonValue()}, {u"event_type_uri"_s, QJsonValue()}};
}

// Without a connection the answer holds just the three keys added here. They are inserted after
// the copy, so they win over stored keys of the same name, and they are not saved.
QJsonObject statusAnswer(const std::optional<QJsonObject> &connection)
{
    QJsonObject answer = connection.value_or(QJsonObject{});
    answer.insert(u"configured"_s, connection.has_value());
    answer.insert(u"provider"_s, u"local_backend"_s);
    answer.insert(u"note"_s, integration::localNote());
    return answer;
}

// The list route and the select route both read this table, so the ids offered are exactly the ids
// accepted.
const QList<std::pair<QString, QString>> &notionDatabases()
{
    static const QList<std::pair<QString, QString>> databases = {
        {u"local-content-calendar"_s, u"Content Calendar (local)"_s},
        {u"local-ideas"_s, u"Ideas (local)"_s},
        {u"local-published-posts"_s, u"Published Posts (local)"_s},
    };
    return databases;
}

// The slug identifies the type in both of its addresses and in the path of its booking page; the
// duration is in minutes.
struct EventType {
    QString slug;
    QString name;
    int duration;
};

const QList<EventType> &eventTypes()
{
    static const QList<EventType> types = {
        {u"intro-call"_s, u"Intro call"_s, 15},
        {u"brand-deal-call"_s, u"Brand deal call"_s, 30},
        {u"campaign-review"_s, u"Campaign review"_s, 45},
    };
    return types;
}

// Both addresses start with the current base URL. The select route compares against this uri, and
// scheduling_url has to match the path of the local booking route.
QJsonObject eventTypeJson(const ServerContext &context, const EventType &type)
{
    return {{u"uri"_s, QString(context.baseUrl + u"/calendly/local/event-types/"_s + type.slug)},
            {u"name"_s, type.name},
            {u"duration"_s, type.duration},
            {u"scheduling_url"_s, QString(context.baseUrl + u"/calendly/local/book/"_s + type.slug)}};
}

// A spreadsheet id from its address or as given bare.
QString spreadsheetIdOf(const QString &text)
{
    // Captures the id between "/d/" and the end, a slash, "?" or "#", so an address ending in
    // "/edit#gid=0" gives the id alone. In an address 10 characters are enough, while a bare id
    // needs 20.
    static const QRegularExpression inUrl(u"^https://docs\\.google\\.com/spreadsheets/d/([A-Za-z0-9_-]{10,100})(?:[/?#].*)?$"_s);
    static const QRegularExpression bare(u"^[A-Za-z0-9_-]{20,100}$"_s);
    if (const auto match = inUrl.match(text); match.hasMatch())
        return match.captured(1);
    if (bare.match(text).hasMatch())
        return text;
    // An empty result means that neither form matched; the caller turns it into a 422.
    return {};
}

// Accepts a booking page of this backend, or an https address on the Calendly domain or a
// subdomain of it. A text without a scheme has no host and is refused.
bool isCalendlyLink(const ServerContext &context, const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    // Tested before the rules for the real service, because the backend's own address need not be
    // https or on that domain.
    if (text.startsWith(context.baseUrl + u"/calendly/local/book/"_s))
        return true;
    const auto host = url.host().toLower();
    // The dot in the suffix matters: "team.calendly.com" passes, but "notcalendly.com" does not.
    return url.scheme() == u"https"_s && (host == u"calendly.com"_s || host.endsWith(u".calendly.com"_s));
}

// Finds a state and checks that it can still be acted on, without using it up. The consent page
// and its POST both call it; only the POST goes on to consume the state.
ConsentStateStore::State usableState(ServerContext &context, const QString &state)
{
    const auto found = ConsentStateStore(context.database).find(ConsentFlow::Integration, state);
    // Unknown, used and expired states get one common message. A state is already expired in the
    // very millisecond of expiresAtMs.
    if (!found || found->used || found->expiresAtMs <= context.clock.nowMs())
        throw HttpError::badRequest(u"This connection link is not valid or has expired. Start again from Vantrel AI."_s);
    // The grant is for the user who asked, and only while they may still change the workspace.
    if (!accessSatisfies(WorkspaceStore(context.database).accessOf(found->workspaceId, found->uid), Need::Write))
        throw HttpError::forbidden(u"You can no longer change this workspace."_s);
    return *found;
}

// Turns an error into a page with the same status, because a person in a browser reads it here.
// The detail is escaped on the spot, while the title is left to page().
Response consentError(const QString &title, const HttpError &error)
{
    const auto detail = error.body().value(u"detail"_s).toString();
    return Response::html(integration::page(title, u"<p>"_s + detail.toHtmlEscaped() + u"</p>"_s), error.status());
}

// Registers status, start and disconnect for one service. The handlers capture service by value:
// the reference points into a list that is gone once the registering loop ends.
void registerCommonRoutes(Router &router, ServerContext &context, const QString &service)
{
    const QString base = u"/"_s + service;
    router.get(base + u"/status"_s, withWorkspaceRight(context.database, Need::Read, [&context, service](RequestContext &request) {
        const auto scope = scopeOf(request, integration::workspaceIdOf(request));
        return Response::json(statusAnswer(IntegrationStore(context.database).connection(scope.workspaceId, service)));
    }, WorkspaceIn::Query));
    // Needs the right to write, although it changes no connection yet, because the link it returns
    // leads to one.
    router.get(base + u"/oauth/start"_s, withWorkspaceRight(context.database, Need::Write, [&context, service](RequestContext &request) {
        const auto scope = scopeOf(request, integration::workspaceIdOf(request));
        // Stores who asked, for which workspace and which service, since the consent routes have
        // no signed-in user to ask. With nowMs() at 1000000 the state ends at 1900000.
        const auto state = ConsentStateStore(context.database)
                               .create(ConsentFlow::Integration, scope.uid, scope.workspaceId, service,
                                       context.clock.nowMs() + consentLifetimeMs);
        QUrl url(context.baseUrl + u"/oauth-local/consent"_s);
        QUrlQuery query;
        query.addQueryItem(u"state"_s, state);
        url.setQuery(query);
        return Response::json(QJsonObject{{u"auth_url"_s, url.toString(QUrl::FullyEncoded)},
                                          {u"note"_s, integration::localNote()}});
    }, WorkspaceIn::Query));
    const BodyFields disconnectBody{field::name(u"workspace_id"_s).required()};
    // Answers the same whether or not the service was connected, so repeating the call gives the
    // client no different result.
    router.post(base + u"/disconnect"_s, disconnectBody, withWorkspaceRight(context.database, Need::Write, [&context, service](RequestContext &request) {
        const auto scope = scopeOf(request, integration::workspaceIdOf(request.jsonObject()));
        IntegrationStore(context.database).remove(scope.workspaceId, service);
        return Response::json(QJsonObject{{u"success"_s, true}, {u"configured"_s, false}});
    }, WorkspaceIn::Body));
}

void registerConsentRoutes(Router &router, ServerContext &context)
{
    // The browser has no bearer token: the one-use state names the user and workspace that
    // asked, and only a POST from the page connects.
    router.get(u"/oauth-local/consent"_s, [&context](RequestContext &request) {
        const auto stateText = request.queryValue(u"state"_s);
        try {
            // Checked when the page is shown, so that a stale link brings an error at once and not
            // only after a click. The state is left unused, and the page can be loaded again.
            const auto state = usableState(context, stateText);
            const auto workspace = WorkspaceStore(context.database).getFor(state.workspaceId, state.uid);
            const auto name = displayName(state.service);
            // The names, the e-mail address and the state are all escaped before they join the
            // markup; page() takes the body as it is. The hidden field carries the state on to the
            // POST.
            const QString body =
                u"<p>Vantrel AI asks to connect "_s + name.toHtmlEscaped() + u" for the workspace \u201c"_s
                + workspace.value(u"name"_s).toString().toHtmlEscaped() + u"\u201d of "_s
                + integration::emailOf(context.database, state.uid).toHtmlEscaped()
                + u".</p><p>This is the local stand-in of "_s + name.toHtmlEscaped()
                + u": it keeps the connection on this machine only.</p>"
                  "<form method=\"post\" action=\"/oauth-local/consent\">"
                  "<input type=\"hidden\" name=\"state\" value=\""_s
                + stateText.toHtmlEscaped()
                + u"\"><button name=\"decision\" value=\"allow\">Allow</button>"
                  "<button name=\"decision\" value=\"deny\">Cancel</button></form>"_s;
            return Response::html(integration::page(u"Connect "_s + name, body));
        } catch (const HttpError &error) {
            // Only an HttpError becomes a page here; any other exception leaves the handler.
            return consentError(u"Connect a service"_s, error);
        }
    }, Router::Access::Public);

    // The body arrives as an HTML form and not as JSON, so it is declared raw and read with
    // form().
    router.post(u"/oauth-local/consent"_s, BodyFields::raw(limits::formBody), [&context](RequestContext &request) {
        const auto form = request.form();
        const auto stateText = form.value(u"state"_s);
        try {
            // Checked again, because the state may have expired or the user may have lost the
            // right to write while the page stood open.
            const auto state = usableState(context, stateText);
            const auto name = displayName(state.service);
            // Consuming comes before any change, and its result decides: if two posts both pass
            // the check above, the one that gets false here stops without saving a grant.
            if (!ConsentStateStore(context.database).consume(ConsentFlow::Integration, stateText))
                throw HttpError::badRequest(u"This connection link has already been used."_s);
            IntegrationStore store(context.database);
            // Anything other than exactly "allow", a missing decision included, counts as a
            // refusal. The state has been consumed by then, so cancelling uses up the link too.
            if (form.value(u"decision"_s) != u"allow"_s)
                return Response::html(integration::page(name + u" not connected"_s,
                                                        u"<p>Nothing was changed. You can close this window.</p>"_s));
            // User and workspace come from the state, not from the form. The fresh grant is saved
            // in place of the connection, so after connecting again a database, sheet or event
            // type has to be chosen anew.
            store.save(state.workspaceId, state.service, grantFor(context, state.service, state.uid), context.clock.now());
            return Response::html(integration::page(name + u" connected"_s,
                                                    u"<p>You can close this window and return to Vantrel AI.</p>"_s));
        } catch (const HttpError &error) {
            return consentError(u"Connect a service"_s, error);
        }
    }, Router::Access::Public);
}

// The steps build on each other: consent makes the connection, select-database fills in the
// database, and sync-now and export-record refuse until that is done.
void registerNotionRoutes(Router &router, ServerContext &context)
{
    router.get(u"/notion/databases"_s, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto scope = scopeOf(request, integration::workspaceIdOf(request));
        requireConnection(context, scope.workspaceId, notion);
        QJsonArray list;
        for (const auto &[id, title] : notionDatabases())
            list.append(QJsonObject{{u"id"_s, id}, {u"title"_s, title}});
        return Response::json(QJsonObject{{u"databases"_s, list}, {u"note"_s, integration::localNote()}});
    }, WorkspaceIn::Query));
    const BodyFields selectDatabaseBody{field::name(u"workspace_id"_s).required(),
                                        field::name(u"database_id"_s).required(),
                                        field::name(u"database_title"_s)};
    router.post(u"/notion/select-database"_s, selectDatabaseBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto scope = scopeOf(request, integration::workspaceIdOf(body));
        auto connection = requireConnection(context, scope.workspaceId, notion);
        const auto id = integration::textOf(body, u"database_id"_s, true, 200);
        // The title also serves as the sign that the id was found, which works because every title
        // in the table is non-empty.
        QString title;
        for (const auto &[knownId, knownTitle] : notionDatabases())
            if (knownId == id)
                title = knownTitle;
        if (title.isEmpty())
            throw HttpError::notFound(u"No such Notion database."_s);
        // Read only after the id has been matched, so that a title sent by the client can rename a
        // known database but cannot make an unknown id pass.
        const auto given = integration::textOf(body, u"database_title"_s, false, 200);
        if (!given.isEmpty())
            title = given;
        connection.insert(u"database_id"_s, id);
        connection.insert(u"database_title"_s, title);
        IntegrationStore(context.database).save(scope.workspaceId, notion, connection, context.clock.now());
        return Response::json(QJsonObject{{u"success"_s, true}, {u"database_id"_s, id}, {u"database_title"_s, title},
                                          {u"message"_s, u"Records will be exported to \u201c%1\u201d."_s.arg(title)}});
    }, WorkspaceIn::Body));
    const BodyFields syncNowBody{field::name(u"workspace_id"_s).required()};
    router.post(u"/notion/sync-now"_s, syncNowBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto scope = scopeOf(request, integration::workspaceIdOf(request.jsonObject()));
        auto connection = requireConnection(context, scope.workspaceId, notion);
        const auto title = connection.value(u"database_title"_s).toString();
        // A fresh grant holds null here, which toString() turns into an empty string.
        if (connection.value(u"database_id"_s).toString().isEmpty())
            throw HttpError::badRequest(u"Choose a Notion database first."_s);
        IntegrationStore store(context.database);
        // Counts the workspace's records without regard to the database, so those exported before
        // another one was chosen are included.
        const int count = store.itemCount(scope.workspaceId, notion, u"record"_s);
        const auto now = stored::isoText(context.clock.now());
        connection.insert(u"last_synced_at"_s, now);
        store.save(scope.workspaceId, notion, connection, context.clock.now());
        // The count is filled in before the title. The other way round, a "%1" inside a title
        // would be taken for a placeholder.
        return Response::json(QJsonObject{
            {u"message"_s, u"%1 record(s) in \u201c%2\u201d are up to date (local stand-in)."_s.arg(count).arg(title)},
            {u"last_synced_at"_s, now}, {u"synced_count"_s, count}});
    }, WorkspaceIn::Body));
    const BodyFields exportRecordBody{field::name(u"workspace_id"_s).required(),
                                      field::name(u"record_id"_s).required(),
                                      field::name(u"table"_s).required(),
                                      field::any(u"content"_s, maxContentLength).required()};
    router.post(u"/notion/export-record"_s, exportRecordBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto scope = scopeOf(request, integration::workspaceIdOf(body));
        const auto connection = requireConnection(context, scope.workspaceId, notion);
        if (connection.value(u"database_id"_s).toString().isEmpty())
            throw HttpError::badRequest(u"Choose a Notion database first."_s);
        const auto recordId = integration::textOf(body, u"record_id"_s, true, 200);
        const auto table = integration::textOf(body, u"table"_s, true, 100);
        // Content may be any JSON type, so it is not read with textOf; only a missing value or
        // null is refused, and an empty string passes.
        const auto content = body.value(u"content"_s);
        if (content.isUndefined() || content.isNull())
            throw HttpError::unprocessable(u"content is required."_s);
        // The item keeps the id of the database chosen at this moment, so a later change of
        // database does not alter where this record was exported to.
        const QJsonObject item{{u"record_id"_s, recordId}, {u"table"_s, table}, {u"content"_s, content},
                               {u"database_id"_s, connection.value(u"database_id"_s)}};
        const auto id = IntegrationStore(context.database).addItem(scope.workspaceId, notion, u"record"_s, item,
                                                                     context.clock.now());
        return Response::json(QJsonObject{
            {u"success"_s, true}, {u"page_id"_s, id},
            {u"message"_s, u"Exported to \u201c%1\u201d (local stand-in)."_s.arg(connection.value(u"database_title"_s).toString())}});
    }, WorkspaceIn::Body));
}

void registerSheetsRoutes(Router &router, ServerContext &context)
{
    const BodyFields linkSheetBody{field::name(u"workspace_id"_s).required(),
                                   field::url(u"spreadsheet_url"_s).required()};
    router.post(u"/gsheets/link-sheet"_s, linkSheetBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto scope = scopeOf(request, integration::workspaceIdOf(body));
        auto connection = requireConnection(context, scope.workspaceId, gsheets);
        // Takes a full address or a bare id. Nothing is fetched, so a well-formed id of a sheet
        // that does not exist is accepted too.
        const auto id = spreadsheetIdOf(integration::textOf(body, u"spreadsheet_url"_s, true, 500));
        if (id.isEmpty())
            throw HttpError::unprocessable(u"That is not a Google spreadsheet address or id."_s);
        // Rebuilt from the id, so the stored address has one form whatever was pasted: a trailing
        // "/edit" or query is dropped.
        const QString url = u"https://docs.google.com/spreadsheets/d/"_s + id;
        const auto title = u"Vantrel AI export (local stand-in)"_s;
        connection.insert(u"spreadsheet_id"_s, id);
        connection.insert(u"spreadsheet_url"_s, url);
        connection.insert(u"spreadsheet_title"_s, title);
        IntegrationStore(context.database).save(scope.workspaceId, gsheets, connection, context.clock.now());
        return Response::json(QJsonObject{{u"spreadsheet_id"_s, id}, {u"spreadsheet_url"_s, url},
                                          {u"spreadsheet_title"_s, title},
                                          {u"message"_s, u"Spreadsheet linked."_s}});
    }, WorkspaceIn::Body));
    const BodyFields syncNowBody{field::name(u"workspace_id"_s).required()};
    router.post(u"/gsheets/sync-now"_s, syncNowBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto scope = scopeOf(request, integration::workspaceIdOf(request.jsonObject()));
        auto connection = requireConnection(context, scope.workspaceId, gsheets);
        if (connection.value(u"spreadsheet_id"_s).toString().isEmpty())
            throw HttpError::badRequest(u"Link a spreadsheet first."_s);
        const auto now = stored::isoText(context.clock.now());
        // The time of the last sync is the only thing a sync changes; the linked spreadsheet stays
        // as it is.
        connection.insert(u"last_synced_at"_s, now);
        IntegrationStore(context.database).save(scope.workspaceId, gsheets, connection, context.clock.now());
        return Response::json(QJsonObject{
            {u"message"_s, u"Sync recorded by the local stand-in; nothing left this machine."_s},
            {u"last_synced_at"_s, now}});
    }, WorkspaceIn::Body));
}

void registerCalendarRoutes(Router &router, ServerContext &context)
{
    const BodyFields syncNowBody{field::name(u"workspace_id"_s).required()};
    router.post(u"/gcalendar/sync-now"_s, syncNowBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto scope = scopeOf(request, integration::workspaceIdOf(request.jsonObject()));
        auto connection = requireConnection(context, scope.workspaceId, gcalendar);
        IntegrationStore store(context.database);
        // Only the count is taken from the events; syncing leaves them alone and updates the
        // connection's last_synced_at.
        const int count = store.itemCount(scope.workspaceId, gcalendar, u"event"_s);
        const auto now = stored::isoText(context.clock.now());
        connection.insert(u"last_synced_at"_s, now);
        store.save(scope.workspaceId, gcalendar, connection, context.clock.now());
        return Response::json(QJsonObject{
            {u"message"_s, u"%1 scheduled event(s) on the local calendar."_s.arg(count)},
            {u"last_synced_at"_s, now}, {u"event_count"_s, count}});
    }, WorkspaceIn::Body));
    const BodyFields scheduleEventBody{field::name(u"workspace_id"_s).required(),
                                       field::name(u"title"_s).required(),
                                       field::text(u"content"_s, maxContentLength),
                                       field::name(u"scheduled_time"_s).required()};
    router.post(u"/gcalendar/schedule-event"_s, scheduleEventBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto scope = scopeOf(request, integration::workspaceIdOf(body));
        // Called for its check alone: without a connected calendar it throws before the event is
        // read, and the returned connection is not needed.
        requireConnection(context, scope.workspaceId, gcalendar);
        const auto title = integration::textOf(body, u"title"_s, true, maxEventTitleLength);
        const auto content = integration::textOf(body, u"content"_s, false, maxContentLength);
        // A text that does not parse gives an invalid QDateTime rather than an exception, hence
        // the check that follows. A time without an offset is taken as local time of this machine.
        const auto when = QDateTime::fromString(integration::textOf(body, u"scheduled_time"_s, true, 64), Qt::ISODate);
        if (!when.isValid())
            throw HttpError::unprocessable(u"scheduled_time must be an ISO-8601 time."_s);
        if (when < context.clock.now())
            throw HttpError::unprocessable(u"scheduled_time must lie in the future."_s);
        // Stored in UTC so that events given with different offsets share one form: 10:00:00+02:00
        // becomes 08:00:00Z. Qt::ISODate leaves out milliseconds.
        const auto time = when.toUTC().toString(Qt::ISODate);
        const QJsonObject event{{u"title"_s, title}, {u"content"_s, content}, {u"scheduled_time"_s, time}};
        const auto id = IntegrationStore(context.database).addItem(scope.workspaceId, gcalendar, u"event"_s, event,
                                                                     context.clock.now());
        return Response::json(QJsonObject{{u"success"_s, true}, {u"event_id"_s, id}, {u"scheduled_time"_s, time},
                                          {u"message"_s, u"Added to the local calendar."_s}});
    }, WorkspaceIn::Body));
    router.get(u"/gcalendar/events"_s, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto scope = scopeOf(request, integration::workspaceIdOf(request));
        requireConnection(context, scope.workspaceId, gcalendar);
        return Response::json(QJsonObject{
            {u"events"_s, IntegrationStore(context.database).items(scope.workspaceId, gcalendar, u"event"_s)}});
    }, WorkspaceIn::Query));
}

// A Calendly connection comes about in two ways, by consent or by saving a booking link. Listing
// event types needs the first, while booking a call works with either and even with none.
void registerCalendlyRoutes(Router &router, ServerContext &context)
{
    router.get(u"/calendly/event-types"_s, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto scope = scopeOf(request, integration::workspaceIdOf(request));
        const auto connection = requireConnection(context, scope.workspaceId, calendly);
        // A connection made by save-link has is_oauth set to false and is turned away here,
        // although its status says configured.
        if (!connection.value(u"is_oauth"_s).toBool())
            throw HttpError::badRequest(u"Connect Calendly to list event types."_s);
        QJsonArray list;
        for (const auto &type : eventTypes())
            list.append(eventTypeJson(context, type));
        return Response::json(QJsonObject{{u"event_types"_s, list}, {u"note"_s, integration::localNote()}});
    }, WorkspaceIn::Query));
    const BodyFields selectEventTypeBody{field::name(u"workspace_id"_s).required(),
                                         field::url(u"event_type_uri"_s).required()};
    router.post(u"/calendly/select-event-type"_s, selectEventTypeBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto scope = scopeOf(request, integration::workspaceIdOf(body));
        auto connection = requireConnection(context, scope.workspaceId, calendly);
        const auto uri = integration::textOf(body, u"event_type_uri"_s, true, 500);
        std::optional<QJsonObject> chosen;
        // Compared with addresses built afresh from the current base URL, so a uri noted under
        // another base URL no longer matches and ends in the 404.
        for (const auto &type : eventTypes())
            if (eventTypeJson(context, type).value(u"uri"_s).toString() == uri)
                chosen = eventTypeJson(context, type);
        if (!chosen)
            throw HttpError::notFound(u"No such Calendly event type."_s);
        // The link is taken from the matched type and not from the request, so the uri and the
        // booking link always belong together.
        const auto link = chosen->value(u"scheduling_url"_s).toString();
        connection.insert(u"event_type_uri"_s, uri);
        connection.insert(u"calendly_url"_s, link);
        IntegrationStore(context.database).save(scope.workspaceId, calendly, connection, context.clock.now());
        return Response::json(QJsonObject{{u"success"_s, true}, {u"event_type_uri"_s, uri},
                                          {u"calendly_url"_s, link}, {u"message"_s, u"Event type chosen."_s}});
    }, WorkspaceIn::Body));
    const BodyFields saveLinkBody{field::name(u"workspace_id"_s).required(),
                                  field::url(u"calendly_url"_s).required()};
    router.post(u"/calendly/save-link"_s, saveLinkBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto scope = scopeOf(request, integration::workspaceIdOf(body));
        const auto link = integration::textOf(body, u"calendly_url"_s, true, 500);
        if (!isCalendlyLink(context, link))
            throw HttpError::unprocessable(u"Enter a Calendly booking link (https://calendly.com/...)."_s);
        IntegrationStore store(context.database);
        // Starts a new connection when there is none, marked as not made by consent. An existing
        // one keeps its other keys, so a workspace that gave consent can still list event types
        // after saving a link.
        auto connection = store.connection(scope.workspaceId, calendly)
                              .value_or(QJsonObject{{u"is_oauth"_s, false}, {u"user_name"_s, QJsonValue()},
                                                    {u"user_avatar_url"_s, QJsonValue()},
                                                    {u"event_type_uri"_s, QJsonValue()}});
        connection.insert(u"calendly_url"_s, link);
        store.save(scope.workspaceId, calendly, connection, context.clock.now());
        return Response::json(QJsonObject{{u"message"_s, u"Booking link saved."_s}, {u"calendly_url"_s, link}});
    }, WorkspaceIn::Body));
    const BodyFields bookCallBody{field::name(u"workspace_id"_s).required(), field::url(u"booking_url"_s),
                                  field::name(u"deal_id"_s), field::name(u"brand_name"_s)};
    router.post(u"/calendly/book-call"_s, bookCallBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto scope = scopeOf(request, integration::workspaceIdOf(body));
        // A call booked from the service's home page, with no connection of the workspace's
        // own, is recorded for the deal all the same.
        const auto connection = IntegrationStore(context.database).connection(scope.workspaceId, calendly);
        const auto bookingUrl = integration::textOf(body, u"booking_url"_s, false, 500);
        // The fallback when the request names no address: the workspace's saved link, or null
        // without a connection. A booking_url in the body takes precedence.
        const QJsonValue storedUrl = connection ? connection->value(u"calendly_url"_s) : QJsonValue();
        const QJsonObject booking{
            {u"deal_id"_s, integration::textOf(body, u"deal_id"_s, false, 200)},
            {u"brand_name"_s, integration::textOf(body, u"brand_name"_s, false, 300)},
            {u"booking_url"_s, bookingUrl.isEmpty() ? storedUrl : QJsonValue(bookingUrl)}};
        const auto id = IntegrationStore(context.database).addItem(scope.workspaceId, calendly, u"booking"_s, booking,
                                                                     context.clock.now());
        return Response::json(QJsonObject{
            {u"success"_s, true}, {u"booking_id"_s, id},
            {u"message"_s, u"Call request recorded by the local stand-in; no invitation was sent."_s}});
    }, WorkspaceIn::Body));
    // The booking page of a local event type, for the browser.
    router.get(u"/calendly/local/book/{slug}"_s, [](RequestContext &request) {
        const auto slug = request.param(u"slug"_s);
        // Walks the same table that produced the links, so each scheduling_url handed out has a
        // page here; any other slug gets a 404.
        for (const auto &type : eventTypes()) {
            if (type.slug == slug)
                return Response::html(integration::page(
                    type.name, u"<p>A %1-minute call. The local stand-in takes no bookings itself.</p>"_s.arg(type.duration)));
        }
        throw HttpError::notFound();
    }, Router::Access::Public);
}

} // namespace

void registerOAuthIntegrationRoutes(Router &router, ServerContext &context)
{
    // Each service gets its own three routes under its name. The consent routes are registered
    // once, outside the loop, because the state itself tells which service is meant.
    for (const auto &service : {notion, gsheets, gcalendar, calendly})
        registerCommonRoutes(router, context, service);
    registerConsentRoutes(router, context);
    registerNotionRoutes(router, context);
    registerSheetsRoutes(router, context);
    registerCalendarRoutes(router, context);
    registerCalendlyRoutes(router, context);
}

} // namespace backend
