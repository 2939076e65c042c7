// The workspace connectors: Google Drive backups, Slack, automation webhooks and design tools.
// No outside service is reachable from here, so each is stood in for locally and says so:
// consent pages connect the account for the workspace, test deliveries are recorded and never
// sent, backups are kept as files, design items come from fixed local data.

#include "routes/routes.h"
#include "routes/connector_families.h"

#include "clock.h"
#include "http/body_fields.h"
#include "http/http_error.h"
#include "http/router.h"
#include "routes/multipart_form.h"
#include "routes/painted_answer.h"
#include "routes/workspace_access.h"
#include "server_context.h"
#include "store/connector_store.h"
#include "store/consent_state_store.h"
#include "store/database.h"
#include "store/publishing_store.h"
#include "store/secret_box.h"
#include "store/sharing_store.h"
#include "store/stored_secrets.h"
#include "store/stored_values.h"
#include "store/workspace_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// Both state-making routes add this to the current time: 10 * 60 * 1000 is 600,000 ms, so a
// consent link lasts ten minutes.
constexpr qint64 consentStateLifetimeMs = 10 * 60 * 1000;
// 50 * 1024 * 1024 is 52,428,800 bytes. An upload of exactly that size passes; one byte more is
// answered with 413.
constexpr qint64 maxBackupBytes = 50 * 1024 * 1024;
// Compared after trimming, so spaces around a pasted address do not count towards the 2048
// characters.
constexpr qsizetype maxUrlLength = 2048;
constexpr qsizetype maxTitleLength = 200;

// Sent as the note in many JSON answers and printed at the foot of the consent pages, where
// consentPage escapes it. Plain text belongs here, not HTML.
const QString localNote = u"Served by the local Vantrel backend: nothing is sent to the outside service."_s;

// The gate for requireProvider and the loop of the design status route. A provider added here also
// needs a case in serviceName, or its raw id is shown to users.
const QStringList &designProviders()
{
    static const QStringList providers{u"canva"_s, u"figma"_s, u"adobe_express"_s};
    return providers;
}

// The closed set that Slack connections and webhook registrations are checked against, and the
// list that the event-types route answers. The comparison is case-sensitive, so "Post.Failed" is
// refused.
const QStringList &eventTypes()
{
    static const QStringList types{u"post.published"_s, u"post.scheduled"_s, u"post.failed"_s,
                                   u"project.created"_s, u"generation.completed"_s};
    return types;
}

// Turns a stored service id into the name used in pages, error texts and default titles. An id
// without a case comes back unchanged, so the caller still has something to print. The result is
// not HTML-escaped.
QString serviceName(const QString &service)
{
    if (service == u"gdrive"_s)
        return u"Google Drive"_s;
    if (service == u"canva"_s)
        return u"Canva"_s;
    if (service == u"figma"_s)
        return u"Figma"_s;
    if (service == u"adobe_express"_s)
        return u"Adobe Express"_s;
    if (service == u"slack"_s)
        return u"Slack"_s;
    return service;
}

// Reads the context's clock rather than the system's, so stored times and the expiry checks on
// consent states follow the same source.
QString nowText(ServerContext &context)
{
    return stored::isoText(context.clock.now());
}

// Returns its argument so that a handler can check and assign in one step. It also keeps the
// design routes to design tools: "gdrive" or "slack" in the provider place ends in 404 here,
// before any link is touched.
QString requireProvider(const QString &provider)
{
    if (!designProviders().contains(provider))
        throw HttpError::notFound(u"Unknown design tool."_s);
    return provider;
}

// An https address with a host, short enough to keep; anything else is refused.
QString requireHttpsUrl(const QString &text, const QString &what)
{
    // Trimming comes first, so that the length, the link check and the returned value all concern
    // the same text. Callers must keep the returned string, not the one they passed in.
    const auto trimmed = text.trimmed();
    if (trimmed.size() > maxUrlLength || !isWebLink(trimmed, WebSchemes::HttpsOnly))
        throw HttpError::unprocessable(u"%1 must be an https:// address."_s.arg(what));
    return trimmed;
}

// Scheme and host only: hook URLs carry their secret in the path.
QString maskedUrl(const QString &text)
{
    // Rebuilt from scheme and host alone, so a user name, port, path or query in the address is
    // dropped too. Text in which no host is found becomes bare dots, and an empty text stays
    // empty, which lets the Slack status tell a URL it could not open from a masked one.
    const QUrl url(text);
    if (url.host().isEmpty())
        return text.isEmpty() ? QString() : u"••••"_s;
    return QString(url.scheme() + u"://"_s + url.host() + u"/••••"_s);
}

// Falls back to a plain word, so page texts and the Drive folder path never end in an empty name.
QString workspaceName(Database &database, const QString &workspaceId)
{
    const auto name = WorkspaceStore(database).nameOf(workspaceId);
    return name.isEmpty() ? u"Workspace"_s : name;
}

// The display name wins and the email is the fallback. With neither present the result is empty.
// It is saved as the account of a new link, so a later change of name does not reach links already
// made.
QString accountName(Database &database, const QString &uid)
{
    const auto user = userSummary(database, uid);
    const auto name = user.value(u"display_name"_s).toString();
    return name.isEmpty() ? user.value(u"email"_s).toString() : name;
}

// For routes that carry the workspace in the JSON body. A missing field and one that is not a
// string both read as an empty string, so the two are refused alike with 422.
QString workspaceField(RequestContext &request)
{
    const auto id = request.jsonObject().value(u"workspace_id"_s).toString();
    if (id.isEmpty())
        throw HttpError::unprocessable(u"workspace_id is required."_s);
    return id;
}

// Creates the folder on demand; mkpath also succeeds when it is already there. The result of
// mkpath is not looked at, so a folder that could not be made shows up as a failed open in
// storeFile.
QString connectorFolder(ServerContext &context)
{
    const QString folder = QDir(context.uploadsDir).filePath(u"connector-files"_s);
    QDir().mkpath(folder);
    return folder;
}

// Writes the bytes under a fresh UUID and returns that name for the database row. The client's own
// file name takes no part in the path. A failed open or a short write throws a 500, so callers
// that store first and add the row afterwards do not record a backup whose write was refused.
QString storeFile(ServerContext &context, const QByteArray &data)
{
    const auto name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QFile file(QDir(connectorFolder(context)).filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        throw HttpError(500, u"Could not store the file."_s);
    return name;
}

// ---- consent pages ----

QString consentPage(const QString &title, const QString &body)
{
    // The title is escaped here, twice, but the body goes in as raw HTML. Whoever builds a body
    // must therefore escape each name, email, state or error text put into it, as the callers
    // below do.
    return u"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>"_s + title.toHtmlEscaped()
           + u"</title><style>body{font-family:sans-serif;max-width:32em;margin:4em auto;}"
             "button{padding:.5em 1.5em;margin-right:1em;}.note{color:#666;}</style></head><body><h1>"_s
           + title.toHtmlEscaped() + u"</h1>"_s + body + u"<p class=\"note\">"_s + localNote.toHtmlEscaped()
           + u"</p></body></html>"_s;
}

// Checks a state without spending it, so a page can be shown, reloaded and then submitted with the
// same link. Spending it is the separate consume call in the POST handlers.
ConsentStateStore::State usableState(ServerContext &context, const QString &stateText)
{
    const auto found = ConsentStateStore(context.database).find(ConsentFlow::Connector, stateText);
    // Unknown, used and expired states share one message, so the answer does not tell which it
    // was. The limit itself counts as expired: a state made at time t is refused from t + 600,000
    // ms on.
    if (!found || found->used || found->expiresAtMs <= context.clock.nowMs())
        throw HttpError::badRequest(u"This connection link is not valid or has expired. Start again from Vantrel AI."_s);
    // The right may have been taken away since the link was made.
    requireWorkspaceAccess(context.database, found->workspaceId, found->uid, Need::Write);
    return *found;
}

// Makes a fresh state for the signed-in user and wraps it in the consent page's address. The
// workspace and service stay on the server in the state's record; the link carries just the state.
// Access is not checked here, so the route that calls this must have asked for the write right
// already.
QJsonObject authUrlAnswer(ServerContext &context, RequestContext &request, const QString &workspaceId,
                          const QString &service)
{
    // The four facts stored with the state are what the public consent routes rely on later, since
    // those requests bring no signed-in user of their own.
    const auto state = ConsentStateStore(context.database)
                           .create(ConsentFlow::Connector, request.user().uid, workspaceId, service,
                                   context.clock.nowMs() + consentStateLifetimeMs);
    QUrl url(context.baseUrl + u"/integrations/consent"_s);
    QUrlQuery query;
    query.addQueryItem(u"state"_s, state);
    url.setQuery(query);
    return QJsonObject{{u"auth_url"_s, url.toString(QUrl::FullyEncoded)}, {u"note"_s, localNote}};
}

void registerConsentRoutes(Router &router, ServerContext &context)
{
    // Opened in the browser without a bearer token: the one-use state names the user and the
    // workspace, and only a POST from the page connects.
    router.get(u"/integrations/consent"_s, [&context](RequestContext &request) {
        // Nothing is changed by this GET. It looks the state up, names the service, workspace and
        // user, and puts the same state into a hidden field, so the decision can only travel with
        // the POST.
        const auto stateText = request.queryValue(u"state"_s);
        // A person is looking at this in a browser, so a refusal is caught and drawn as a page
        // instead of going out as a JSON error. The HTTP status of the error is kept.
        try {
            const auto state = usableState(context, stateText);
            const auto name = serviceName(state.service);
            // The workspace name, the email and the state text come from users or from the address
            // bar, so each is escaped before it joins the markup. The state sits inside a quoted
            // attribute, where an unescaped quote would end the value early.
            const QString body =
                u"<p>Vantrel AI asks to connect "_s + name.toHtmlEscaped() + u" for the workspace “"_s
                + workspaceName(context.database, state.workspaceId).toHtmlEscaped() + u"” of "_s
                + userSummary(context.database, state.uid).value(u"email"_s).toString().toHtmlEscaped()
                + u".</p><form method=\"post\" action=\"/integrations/consent\">"
                  "<input type=\"hidden\" name=\"state\" value=\""_s + stateText.toHtmlEscaped()
                + u"\"><button name=\"decision\" value=\"allow\">Allow</button>"
                  "<button name=\"decision\" value=\"deny\">Cancel</button></form>"_s;
            return Response::html(consentPage(u"Connect %1"_s.arg(name), body));
        } catch (const HttpError &error) {
            const auto detail = error.body().value(u"detail"_s).toString();
            return Response::html(consentPage(u"Connect"_s, u"<p>"_s + detail.toHtmlEscaped() + u"</p>"_s),
                                  error.status());
        }
    }, Router::Access::Public);

    // An HTML form post is not JSON, so the body is taken raw, up to the form limit, and read
    // through request.form().
    router.post(u"/integrations/consent"_s, BodyFields::raw(limits::formBody), [&context](RequestContext &request) {
        const auto form = request.form();
        const auto stateText = form.value(u"state"_s);
        try {
            const auto state = usableState(context, stateText);
            const auto name = serviceName(state.service);
            // usableState has already refused spent states, yet the result of consume still
            // decides. Of two submits that both passed the first check, the one for which consume
            // reports false stops here, before anything is connected.
            if (!ConsentStateStore(context.database).consume(ConsentFlow::Connector, stateText))
                throw HttpError::badRequest(u"This connection link has already been used."_s);
            ConnectorStore store(context.database);
            // Just the exact word "allow" connects; a missing or unknown decision counts as a
            // refusal. The state is spent by then, so someone who pressed Cancel needs a new link
            // to try again.
            if (form.value(u"decision"_s) != u"allow"_s)
                return Response::html(consentPage(u"%1 not connected"_s.arg(name),
                                                  u"<p>Nothing was changed. You can close this window.</p>"_s));
            // No outside account exists to ask for a name, so the link carries the Vantrel user's
            // own. The status routes read it back from the same "account" key.
            QJsonObject data{{u"account"_s, accountName(context.database, state.uid)}, {u"local_backend"_s, true}};
            // Drive links alone get a folder. For a workspace called Acme it is "Vantrel AI/Acme",
            // a label for the studio to show; the files themselves go to the connector folder.
            if (state.service == u"gdrive"_s)
                data.insert(u"folder_path"_s, QString(u"Vantrel AI/"_s + workspaceName(context.database, state.workspaceId)));
            // The workspace and user come from the stored state, not from the form, so editing the
            // page cannot aim the connection elsewhere.
            store.connect(state.workspaceId, state.service, state.uid, data, nowText(context));
            return Response::html(consentPage(u"%1 connected"_s.arg(name),
                                              u"<p>You can close this window and return to Vantrel AI.</p>"_s));
        } catch (const HttpError &error) {
            const auto detail = error.body().value(u"detail"_s).toString();
            return Response::html(consentPage(u"Connect"_s, u"<p>"_s + detail.toHtmlEscaped() + u"</p>"_s),
                                  error.status());
        }
    }, Router::Access::Public);
}

// ---- Google Drive ----

QByteArray serverBackupOf(const ConnectorStore::BackupItems &items, const QString &workspaceId, const QString &now)
{
    // Compact JSON that starts with an opening brace, which is how the download route later tells
    // it from an uploaded ZIP.
    const QJsonObject backup{{u"workspace_id"_s, workspaceId}, {u"created_at"_s, now},
                             {u"social_posts"_s, items.posts}, {u"projects"_s, items.projects}};
    return QJsonDocument(backup).toJson(QJsonDocument::Compact);
}

// Loads the workspace's link to a service or ends the request with 400. Some callers use the
// link's data, others call it purely for the refusal.
ConnectorStore::Link requireLink(ServerContext &context, const QString &workspaceId, const QString &service)
{
    const auto link = ConnectorStore(context.database).link(workspaceId, service);
    if (!link)
        throw HttpError::badRequest(u"%1 is not connected for this workspace."_s.arg(serviceName(service)));
    return *link;
}

void registerDriveRoutes(Router &router, ServerContext &context)
{
    // Disconnected is told by the three flags being false and by null for the folder and account.
    // The last sync time and the counts are read apart from the link, so they do not depend on
    // Drive being connected at this moment.
    router.get(u"/integrations/gdrive/status/{workspace}"_s,
               withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto workspaceId = request.param(u"workspace"_s);
        ConnectorStore store(context.database);
        const auto link = store.link(workspaceId, u"gdrive"_s);
        const auto last = store.lastBackupAt(workspaceId);
        return Response::json(QJsonObject{
            {u"is_connected"_s, link.has_value()},
            {u"connected"_s, link.has_value()},
            // The studio counts a configured Drive as one the workspace has connected.
            {u"configured"_s, link.has_value()},
            {u"folder_path"_s, link ? link->data.value(u"folder_path"_s) : QJsonValue()},
            {u"account"_s, link ? link->data.value(u"account"_s) : QJsonValue()},
            {u"last_sync_at"_s, last ? QJsonValue(*last) : QJsonValue()},
            {u"counts"_s, store.backupCounts(workspaceId)},
            {u"note"_s, localNote}});
    }));

    // The write right is asked for here and again in usableState when the page is opened or
    // submitted, since up to ten minutes can pass in between.
    router.get(u"/integrations/gdrive/auth-url/{workspace}"_s, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        return Response::json(authUrlAnswer(context, request, request.param(u"workspace"_s), u"gdrive"_s));
    }));

    router.del(u"/integrations/gdrive/{workspace}"_s,
               withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto workspaceId = request.param(u"workspace"_s);
        ConnectorStore(context.database).disconnect(workspaceId, u"gdrive"_s);
        return Response::json(QJsonObject{{u"success"_s, true}, {u"is_connected"_s, false}});
    }));

    router.post(u"/integrations/gdrive/{workspace}/backup-now"_s, {},
                withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto workspaceId = request.param(u"workspace"_s);
        // The returned link is not needed; the call is there to refuse a backup for a workspace
        // without Drive.
        requireLink(context, workspaceId, u"gdrive"_s);
        // Taken once, so the created_at inside the file and the time in the backup's row are the
        // same text.
        const auto now = nowText(context);
        const auto items = ConnectorStore(context.database).backupItems(workspaceId);
        const auto data = serverBackupOf(items, workspaceId, now);
        // Posts and projects together: 12 posts and 3 projects are recorded and answered as 15.
        const auto count = int(items.posts.size() + items.projects.size());
        // The file goes first and its row second. The other way round, a failed write would leave
        // a listed backup with nothing behind it.
        const auto stored = storeFile(context, data);
        ConnectorStore(context.database)
            .addBackup(workspaceId, u"server"_s, u"workspace-backup.json"_s, stored, data.size(), count, now);
        return Response::json(QJsonObject{{u"success"_s, true}, {u"backed_up"_s, count}, {u"note"_s, localNote}});
    }));

    router.post(u"/integrations/gdrive/{workspace}/upload-backup"_s, BodyFields::multipart(),
                withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto workspaceId = request.param(u"workspace"_s);
        // Refuses a workspace without Drive before the upload is looked at, and gives the folder
        // path for the answer.
        const auto link = requireLink(context, workspaceId, u"gdrive"_s);
        const auto part = filePart(request, u"file"_s);
        if (part.data.size() > maxBackupBytes)
            throw HttpError(413, u"The backup is larger than 50 MB."_s);
        // These four bytes open a ZIP's first entry. The file name and declared type are not
        // consulted, so a renamed text file is refused with 415. An archive with no entries starts
        // with a different signature and is refused as well.
        if (!part.data.startsWith("PK\x03\x04"))
            throw HttpError(415, u"The backup must be a ZIP file."_s);
        // Keeps the last part of the name: "reports/may.zip" becomes "may.zip". A part sent
        // without a name gets the default through value_or, and one such as "reports/", which
        // leaves nothing after the slash, gets it from the next check.
        auto fileName = QFileInfo(part.fileName.value_or(u"backup.zip"_s)).fileName();
        if (fileName.isEmpty())
            fileName = u"backup.zip"_s;
        const auto now = nowText(context);
        const auto stored = storeFile(context, part.data);
        // The archive is not opened, so its item count is recorded as 0. The kind, "upload" or
        // "server", tells the two sorts of backup apart.
        ConnectorStore(context.database).addBackup(workspaceId, u"upload"_s, fileName, stored, part.data.size(), 0, now);
        return Response::json(QJsonObject{{u"success"_s, true},
                                          {u"file_name"_s, fileName},
                                          {u"size"_s, part.data.size()},
                                          {u"folder_path"_s, link.data.value(u"folder_path"_s)},
                                          {u"note"_s, localNote}});
    }));
}

// The backups as files: the list, and one backup's bytes as it was stored.
void registerDriveFileRoutes(Router &router, ServerContext &context)
{
    // Asks for the read right but not for a Drive link, so the list can be read while Drive is
    // disconnected. The same goes for the download below.
    router.get(u"/integrations/gdrive/{workspace}/files"_s,
               withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto workspaceId = request.param(u"workspace"_s);
        return Response::json(QJsonObject{{u"files"_s, ConnectorStore(context.database).backups(workspaceId)},
                                          {u"note"_s, localNote}});
    }));

    router.get(u"/integrations/gdrive/{workspace}/files/{backup}"_s,
               withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto workspaceId = request.param(u"workspace"_s);
        // The workspace goes into the lookup along with the backup id, because the read right was
        // checked for that workspace and says nothing about others.
        const auto backup = ConnectorStore(context.database).backupFile(workspaceId, request.param(u"backup"_s));
        if (!backup)
            throw HttpError::notFound(u"No such backup in this workspace."_s);
        // The stored name is the server's own; nothing the client sent reaches the path.
        QFile file(QDir(connectorFolder(context)).filePath(backup->storedName));
        // The row exists but its file cannot be opened. That is a 404 too, with its own text, so
        // it can be told from an unknown backup id.
        if (!file.open(QIODevice::ReadOnly))
            throw HttpError::notFound(u"The backup file is gone."_s);
        const QByteArray bytes = file.readAll();
        // The type follows the bytes, not the file name. Uploads had to start with the ZIP
        // signature to be accepted, and the server's own backups are JSON, so this test separates
        // the two.
        const QByteArray type = bytes.startsWith("PK\x03\x04") ? "application/zip" : "application/json";
        // The name may hold spaces, quotes or non-Latin letters, which a plain header value cannot
        // carry. Percent-encoded for the filename* form, "my backup.zip" is sent as
        // "my%20backup.zip", and no line break can get into the header.
        const QByteArray encodedName = QUrl::toPercentEncoding(backup->fileName);
        return Response::bytes(bytes, type)
            .withHeader("Content-Disposition", "attachment; filename*=UTF-8''" + encodedName)
            .withHeader("X-Content-Type-Options", "nosniff");
    }));
}

// ---- social channels ----

const QStringList &socialChannelIds()
{
    // The gate for requireChannel and, in this order, the list on the product page. A new channel
    // also needs an entry in channelName, or its id is printed in place of a name.
    static const QStringList ids{u"youtube"_s, u"instagram"_s, u"tiktok"_s, u"x_twitter"_s, u"facebook"_s, u"reddit"_s};
    return ids;
}

QString channelName(const QString &id)
{
    static const QHash<QString, QString> names{{u"youtube"_s, u"YouTube"_s},     {u"instagram"_s, u"Instagram"_s},
                                               {u"tiktok"_s, u"TikTok"_s},       {u"x_twitter"_s, u"X (Twitter)"_s},
                                               {u"facebook"_s, u"Facebook"_s},   {u"reddit"_s, u"Reddit"_s}};
    // The second argument is the default, so an id without an entry is returned as it is.
    return names.value(id, id);
}

// Returns the id it has checked. After this call the channel is one of the fixed ids, which is why
// it can be put into a path without encoding.
QString requireChannel(const QString &id)
{
    if (!socialChannelIds().contains(id))
        throw HttpError::notFound(u"Unknown channel."_s);
    return id;
}

// The workspace's connected accounts with the channel (and "twitter" beside "x_twitter") set.
void setChannel(ServerContext &context, const QString &workspaceId, const QString &uid, const QString &channel,
                bool connected)
{
    WorkspaceStore store(context.database);
    // The current accounts are read first because the update below hands over the whole
    // connected_accounts object. Sending the one changed channel alone would leave the others out
    // of it.
    QJsonObject accounts = store.getFor(workspaceId, uid).value(u"connected_accounts"_s).toObject();
    accounts.insert(channel, connected);
    // The channel is kept under two keys that must agree. Connecting "x_twitter" sets both to true
    // and disconnecting sets both to false.
    if (channel == u"x_twitter"_s)
        accounts.insert(u"twitter"_s, connected);
    store.update(workspaceId, QJsonObject{{u"connected_accounts"_s, accounts}}, context.clock.now());
    // A channel that publishes through the user's own account is that account: the workspace
    // pages read its status and write what it says back into the workspace.
    if (PublishingStore::platforms().contains(channel)) {
        // These calls take the user and the channel but no workspace, so the publishing account
        // belongs to the user, while the flag written above belongs to the workspace.
        PublishingStore publishing(context.database);
        if (connected)
            publishing.connectAsUser(uid, channel, context.clock.now());
        else
            publishing.disconnect(uid, channel);
    }
}

void registerChannelRoutes(Router &router, ServerContext &context)
{
    router.post(u"/workspaces/{workspace}/channels/{channel}/connect-link"_s, {}, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto workspaceId = request.param(u"workspace"_s);
        const auto channel = requireChannel(request.param(u"channel"_s));
        // The "channel:" prefix sets these states apart from the ones for connectors: a link for
        // YouTube is stored as "channel:youtube". The connect page compares this text before it
        // accepts the state.
        const auto state = ConsentStateStore(context.database)
                               .create(ConsentFlow::Connector, request.user().uid, workspaceId, u"channel:"_s + channel,
                                       context.clock.nowMs() + consentStateLifetimeMs);
        QUrl url(context.baseUrl + u"/connect/"_s + channel);
        QUrlQuery query;
        query.addQueryItem(u"state"_s, state);
        url.setQuery(query);
        // The state is answered on its own as well as inside the address, so a client need not
        // take the address apart to get it.
        return Response::json(QJsonObject{{u"state"_s, state}, {u"url"_s, url.toString(QUrl::FullyEncoded)},
                                          {u"note"_s, localNote}});
    }));

    router.del(u"/workspaces/{workspace}/channels/{channel}"_s, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto workspaceId = request.param(u"workspace"_s);
        const auto channel = requireChannel(request.param(u"channel"_s));
        // The present state is not looked at first, so disconnecting a channel that is already off
        // writes false again and still answers success.
        setChannel(context, workspaceId, request.user().uid, channel, false);
        return Response::json(QJsonObject{{u"success"_s, true}, {u"connected"_s, false}});
    }));

    // The web app's connect page, stood in for locally: opened in the browser without a bearer
    // token, so the one-use state names the user, the workspace and the channel.
    const auto stateFor = [&context](const QString &stateText, const QString &channel) {
        const auto state = usableState(context, stateText);
        // Ties the state to the page it was made for. A link made for YouTube but opened at the
        // TikTok page compares "channel:youtube" with "channel:tiktok" and gets the same 400 as an
        // expired one. A Drive state fails as well, as it has no prefix.
        if (state.service != u"channel:"_s + channel)
            throw HttpError::badRequest(u"This connection link is not valid or has expired. Start again from Vantrel AI."_s);
        return state;
    };
    // stateFor is captured by value because it is a local of this function and the handler runs
    // long after the function has returned. The context is held by reference and must outlive the
    // router.
    router.get(u"/connect/{channel}"_s, [&context, stateFor](RequestContext &request) {
        const auto channel = request.param(u"channel"_s);
        const auto stateText = request.queryValue(u"state"_s);
        try {
            // Inside the try, so that an unknown channel in the address also gets a readable page
            // with status 404 instead of a JSON error.
            requireChannel(channel);
            const auto state = stateFor(stateText, channel);
            const auto name = channelName(channel);
            // Like the connector consent page, this shows who is asking for what and changes
            // nothing. The form posts back to the same channel's address, so the POST handler can
            // repeat the match between state and channel.
            const QString body =
                u"<p>Vantrel AI asks to publish to "_s + name.toHtmlEscaped() + u" for the workspace “"_s
                + workspaceName(context.database, state.workspaceId).toHtmlEscaped() + u"” of "_s
                + userSummary(context.database, state.uid).value(u"email"_s).toString().toHtmlEscaped()
                + u".</p><form method=\"post\" action=\"/connect/"_s + channel.toHtmlEscaped()
                + u"\"><input type=\"hidden\" name=\"state\" value=\""_s + stateText.toHtmlEscaped()
                + u"\"><button name=\"decision\" value=\"allow\">Allow</button>"
                  "<button name=\"decision\" value=\"deny\">Cancel</button></form>"_s;
            return Response::html(consentPage(u"Connect %1"_s.arg(name), body));
        } catch (const HttpError &error) {
            const auto detail = error.body().value(u"detail"_s).toString();
            return Response::html(consentPage(u"Connect"_s, u"<p>"_s + detail.toHtmlEscaped() + u"</p>"_s),
                                  error.status());
        }
    }, Router::Access::Public);

    // The scheduler guide the channel setup pages link to.
    router.get(u"/product"_s, [](RequestContext &) {
        QString channels;
        // Built from the same list that requireChannel uses, so the guide names exactly the
        // channels that can be connected.
        for (const auto &id : socialChannelIds())
            channels += u"<li>"_s + channelName(id).toHtmlEscaped() + u"</li>"_s;
        return Response::html(consentPage(
            u"Vantrel AI scheduler"_s,
            u"<h2 id=\"scheduler\">Connecting a channel</h2><p>Open Integrations in a workspace, choose a channel "
            "and press Connect. The studio opens the channel's connect page in your browser; allow the "
            "connection there, then come back and refresh the channel's status. Disconnect removes the "
            "link again.</p><p>Channels:</p><ul>"_s
                + channels + u"</ul>"_s));
    }, Router::Access::Public);

    router.post(u"/connect/{channel}"_s, BodyFields::raw(limits::formBody), [&context, stateFor](RequestContext &request) {
        const auto channel = request.param(u"channel"_s);
        const auto form = request.form();
        const auto stateText = form.value(u"state"_s);
        try {
            requireChannel(channel);
            // Checked afresh, although the GET did so: the state may have expired, been used or
            // lost its workspace right while the page stood open.
            const auto state = stateFor(stateText, channel);
            const auto name = channelName(channel);
            // Spent before the decision is read, so both Allow and Cancel use the link up. A false
            // result means another submit got there first.
            if (!ConsentStateStore(context.database).consume(ConsentFlow::Connector, stateText))
                throw HttpError::badRequest(u"This connection link has already been used."_s);
            if (form.value(u"decision"_s) != u"allow"_s)
                return Response::html(consentPage(u"%1 not connected"_s.arg(name),
                                                  u"<p>Nothing was changed. You can close this window.</p>"_s));
            // The user is the one the state was made for. This route is public, so there is no
            // signed-in user on the request to take instead.
            setChannel(context, state.workspaceId, state.uid, channel, true);
            return Response::html(consentPage(u"%1 connected"_s.arg(name),
                                              u"<p>You can close this window, return to Vantrel AI and refresh the status.</p>"_s));
        } catch (const HttpError &error) {
            const auto detail = error.body().value(u"detail"_s).toString();
            return Response::html(consentPage(u"Connect"_s, u"<p>"_s + detail.toHtmlEscaped() + u"</p>"_s),
                                  error.status());
        }
    }, Router::Access::Public);
}

// ---- Slack ----

void registerSlackRoutes(Router &router, ServerContext &context)
{
    router.get(u"/integrations/slack/status/{workspace}"_s,
               withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto workspaceId = request.param(u"workspace"_s);
        const auto link = ConnectorStore(context.database).link(workspaceId, u"slack"_s);
        // The stored URL is sealed, and opening it needs the same workspace label that the connect
        // route sealed it with. If it cannot be opened the text is empty, and so is the masked
        // form.
        const auto url = link ? context.secrets.openOrEmpty(link->data.value(u"webhook_url"_s).toString(),
                                                            secret_label::slackWebhook(workspaceId))
                              : QString();
        // A null webhook_url means that Slack is not connected, while an empty string means that a
        // link exists but its URL could not be read. The last use stays null until a test has
        // touched the link.
        return Response::json(QJsonObject{
            {u"is_connected"_s, link.has_value()},
            {u"connected"_s, link.has_value()},
            {u"configured"_s, link.has_value()},
            {u"webhook_url"_s, link ? QJsonValue(maskedUrl(url)) : QJsonValue()},
            {u"event_types"_s, link ? link->data.value(u"event_types"_s) : QJsonValue(QJsonArray())},
            {u"mode"_s, u"local_record"_s},
            {u"last_used_at"_s, link && !link->lastUsedAt.isEmpty() ? QJsonValue(link->lastUsedAt) : QJsonValue()},
            {u"note"_s, localNote}});
    }));

    // Declares the shape of the body. The event types are not marked as required, so a missing
    // list reaches the handler and is refused there with a clearer message.
    const BodyFields connectBody{field::name(u"workspace_id"_s).required(),
                                 field::url(u"webhook_url"_s).required(), field::list(u"event_types"_s, 4096)};
    // The path holds no workspace, so WorkspaceIn::Body makes the right be checked against the
    // workspace in the body, the same field that workspaceField reads.
    router.post(u"/integrations/slack/connect"_s, connectBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto workspaceId = workspaceField(request);
        const auto url = requireHttpsUrl(body.value(u"webhook_url"_s).toString(), u"The Slack webhook URL"_s);
        QJsonArray types;
        // One unknown type refuses the whole request, and an entry that is not a string reads as
        // empty and is unknown too. Repeats are dropped with the order kept: post.failed,
        // post.failed, project.created is stored as two types.
        for (const QJsonValue &type : body.value(u"event_types"_s).toArray()) {
            if (!eventTypes().contains(type.toString()))
                throw HttpError::unprocessable(u"Unknown event type."_s);
            if (!types.contains(type))
                types.append(type);
        }
        // Catches a missing field, a value that is not a list and an empty list, all of which
        // leave nothing to subscribe to.
        if (types.isEmpty())
            throw HttpError::unprocessable(u"Choose at least one event type."_s);
        // Whoever holds the webhook URL can post to the channel, so it is sealed before it is
        // stored. The label contains the workspace id; changing how it is made would leave the
        // URLs already stored unreadable.
        const QJsonObject data{{u"webhook_url"_s, context.secrets.seal(url, secret_label::slackWebhook(workspaceId))},
                               {u"event_types"_s, types}};
        ConnectorStore(context.database).connect(workspaceId, u"slack"_s, request.user().uid, data, nowText(context));
        return Response::json(QJsonObject{{u"success"_s, true}, {u"note"_s, localNote}});
    }, WorkspaceIn::Body));

    const BodyFields testBody{field::name(u"workspace_id"_s).required()};
    router.post(u"/integrations/slack/test"_s, testBody,
                withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto workspaceId = workspaceField(request);
        requireLink(context, workspaceId, u"slack"_s);
        const auto now = nowText(context);
        ConnectorStore store(context.database);
        const QJsonObject payload{{u"text"_s, u"Test message from Vantrel AI"_s}};
        // The empty argument is the place of the webhook id, which a Slack delivery does not have;
        // the webhook test route passes one.
        store.recordDelivery(workspaceId, u"slack"_s, {}, u"test"_s, payload, now);
        // This is what the status route shows as last_used_at. It gets the same time as the
        // delivery record, so the two can be matched.
        store.touch(workspaceId, u"slack"_s, now);
        return Response::json(QJsonObject{{u"success"_s, true}, {u"delivered"_s, false}, {u"recorded"_s, true},
                                          {u"note"_s, localNote}});
    }, WorkspaceIn::Body));

    router.del(u"/integrations/slack/disconnect/{workspace}"_s,
               withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto workspaceId = request.param(u"workspace"_s);
        ConnectorStore(context.database).disconnect(workspaceId, u"slack"_s);
        return Response::json(QJsonObject{{u"success"_s, true}});
    }));
}

// ---- automation webhooks ----

QJsonObject shownWebhook(ServerContext &context, QJsonObject hook)
{
    // The label is made from the hook's own id, so the object must still carry "id" when it gets
    // here. The hook is taken by value, which leaves the caller's copy sealed.
    const auto url = context.secrets.openOrEmpty(hook.value(u"hook_url"_s).toString(),
                                                 secret_label::automationHook(hook.value(u"id"_s).toString()));
    // Replaces the sealed text under the same key. Hooks must pass through here before they are
    // answered, as the list and register routes do.
    hook.insert(u"hook_url"_s, maskedUrl(url));
    return hook;
}

QJsonObject webhookWithAccess(ServerContext &context, RequestContext &request, Need need)
{
    // The address names a webhook but no workspace, so the right cannot be checked up front. The
    // hook is loaded first, and its stored workspace decides whether the user may go on. Handlers
    // should take the workspace from the returned hook, not from the request.
    const auto hook = ConnectorStore(context.database).webhook(request.param(u"webhook"_s));
    if (!hook)
        throw HttpError::notFound(u"Zap trigger not found."_s);
    requireWorkspaceAccess(context.database, hook->value(u"workspace_id"_s).toString(), request.user().uid, need);
    return *hook;
}

void registerWebhookRoutes(Router &router, ServerContext &context)
{
    router.get(u"/webhooks/event-types"_s, [](RequestContext &) {
        return Response::json(QJsonObject{{u"event_types"_s, QJsonArray::fromStringList(eventTypes())}});
    });

    router.get(u"/webhooks/list/{workspace}"_s,
               withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto workspaceId = request.param(u"workspace"_s);
        QJsonArray hooks;
        // Each hook is opened and masked in turn; one whose URL cannot be opened is still listed,
        // with an empty hook_url.
        for (const auto &hook : ConnectorStore(context.database).webhooks(workspaceId))
            hooks.append(shownWebhook(context, hook));
        return Response::json(QJsonObject{{u"webhooks"_s, hooks}, {u"note"_s, localNote}});
    }));

    const BodyFields registerBody{field::name(u"workspace_id"_s).required(),
                                  field::name(u"event_type"_s).required(),
                                  field::url(u"hook_url"_s).required()};
    router.post(u"/webhooks/register"_s, registerBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto workspaceId = workspaceField(request);
        const auto eventType = body.value(u"event_type"_s).toString();
        if (!eventTypes().contains(eventType))
            throw HttpError::unprocessable(u"Unknown event type."_s);
        const auto url = requireHttpsUrl(body.value(u"hook_url"_s).toString(), u"The hook URL"_s);
        // The URL is handed over readable, together with the secrets that the store needs to seal
        // it. The returned hook then goes through shownWebhook, so even the user who has just
        // registered it gets the masked form back.
        const auto hook = ConnectorStore(context.database)
                              .addWebhook(workspaceId, eventType, url, request.user().uid, nowText(context),
                                          context.secrets);
        return Response::json(shownWebhook(context, hook));
    }, WorkspaceIn::Body));

    router.post(u"/webhooks/{webhook}/test"_s, {}, [&context](RequestContext &request) {
        // Registered without withWorkspaceRight because the path has no workspace; this call does
        // that work and must stay ahead of the writes below.
        const auto hook = webhookWithAccess(context, request, Need::Write);
        const auto id = hook.value(u"id"_s).toString();
        const auto workspaceId = hook.value(u"workspace_id"_s).toString();
        const auto eventType = hook.value(u"event_type"_s).toString();
        const auto now = nowText(context);
        ConnectorStore store(context.database);
        // Marked with test set to true, so the recorded payload can be told from one for a real
        // event.
        const QJsonObject payload{{u"event_type"_s, eventType}, {u"workspace_id"_s, workspaceId}, {u"test"_s, true}};
        store.recordDelivery(workspaceId, u"webhook"_s, id, eventType, payload, now);
        // Uses the same time as the recorded delivery, after the record has been made.
        store.markTriggered(id, now);
        return Response::json(QJsonObject{{u"success"_s, true}, {u"delivered"_s, false}, {u"recorded"_s, true},
                                          {u"note"_s, localNote}});
    });

    router.del(u"/webhooks/{webhook}"_s, [&context](RequestContext &request) {
        // Loading the hook also proves that the user may write to its workspace, so the delete
        // must come after it.
        const auto hook = webhookWithAccess(context, request, Need::Write);
        ConnectorStore(context.database).deleteWebhook(hook.value(u"id"_s).toString());
        return Response::json(QJsonObject{{u"success"_s, true}});
    });
}

// ---- design tools ----

QJsonObject designItem(const QString &id, const QString &title, const QString &page)
{
    // One shape for all samples: the page and the thumbnail are empty strings where there is
    // nothing to give, and local_sample tells the studio that the item is not a real design.
    return QJsonObject{{u"id"_s, id}, {u"title"_s, title}, {u"thumbnail_url"_s, QString()}, {u"page"_s, page},
                       {u"local_sample"_s, true}};
}

// Fixed sample items: there is no outside account to browse.
QList<QJsonObject> sampleItems(const QString &provider)
{
    if (provider == u"figma"_s)
        return {designItem(u"1:2"_s, u"Frame 1 (local sample)"_s, u"Page 1"_s),
                designItem(u"1:3"_s, u"Frame 2 (local sample)"_s, u"Page 1"_s)};
    // The provider goes into the id, so samples of different tools do not clash: Canva's first one
    // is "canva-sample-1".
    const QString prefix = provider + u"-sample-"_s;
    return {designItem(prefix + u"1"_s, u"Launch banner (local sample)"_s, {}),
            designItem(prefix + u"2"_s, u"Story template (local sample)"_s, {}),
            designItem(prefix + u"3"_s, u"Video thumbnail (local sample)"_s, {})};
}

QString optionalTitle(const QJsonObject &body, const QString &fallback)
{
    // The limit applies to the trimmed title: 200 characters pass and 201 are refused. A missing
    // title and one made of spaces both end up as the fallback.
    const auto title = body.value(u"title"_s).toString().trimmed();
    if (title.size() > maxTitleLength)
        throw HttpError::unprocessable(u"The title is too long."_s);
    return title.isEmpty() ? fallback : title;
}

// The asset's file: the outside service cannot be reached from here, so a picture is painted
// for the design and stored, and the asset points at it like an imported export.
Response answerWithAssetFile(ServerContext &context, RequestContext &request, const QString &workspaceId,
                             const QString &provider, QJsonObject asset, const QString &seed)
{
    Draft draft;
    // One square picture of 1080 by 1080. The text of the order joins provider and seed, for
    // example "canva canva-sample-1", so it differs from design to design.
    draft.pictures = {picture::Order{provider + u" "_s + seed, QSize(1080, 1080)}};
    // Runs once the picture's links are known, so the asset is not stored before it has a file to
    // point at. It may run after this function has returned, hence the copies of the strings and
    // the asset. It is mutable because it changes its own copy of the asset.
    draft.finish = [&context, workspaceId, provider, asset](const QStringList &links) mutable {
        // value(0) gives an empty string when there is no link, where indexing an empty list would
        // be an error. Thumbnail and file are the same picture.
        asset.insert(u"thumbnail_url"_s, links.value(0));
        asset.insert(u"file_url"_s, links.value(0));
        // The store's version replaces the local one, so the answer shows the asset as the store
        // returned it.
        asset = ConnectorStore(context.database).addAsset(workspaceId, provider, asset, nowText(context));
        return QJsonObject{{u"asset"_s, asset}};
    };
    return answerWhenPainted(context, request, std::move(draft));
}

void registerDesignRoutes(Router &router, ServerContext &context)
{
    router.get(u"/integrations/design/status/{workspace}"_s,
               withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto workspaceId = request.param(u"workspace"_s);
        ConnectorStore store(context.database);
        QJsonObject status{{u"note"_s, localNote}};
        for (const auto &provider : designProviders()) {
            const auto link = store.link(workspaceId, provider);
            // The note and the providers share one object, so a provider must not be called
            // "note". Here configured is fixed to true, unlike in the Drive status, where it
            // follows the link.
            status.insert(provider, QJsonObject{{u"configured"_s, true},
                                                {u"is_connected"_s, link.has_value()},
                                                {u"account"_s, link ? link->data.value(u"account"_s) : QJsonValue()}});
        }
        return Response::json(status);
    }));

    router.get(u"/integrations/design/{provider}/auth-url/{workspace}"_s, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        // Checked before a state is made, so that a consent link cannot be created for a service
        // that is not a design tool.
        const auto provider = requireProvider(request.param(u"provider"_s));
        return Response::json(authUrlAnswer(context, request, request.param(u"workspace"_s), provider));
    }));

    const BodyFields connectTokenBody{field::name(u"workspace_id"_s).required(),
                                      field::text(u"personal_access_token"_s, 4096).required()};
    router.post(u"/integrations/design/figma/connect-token"_s, connectTokenBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto workspaceId = workspaceField(request);
        // Tests the form alone: 20 to 200 letters, digits, underscores or hyphens, with nothing
        // before or after. Figma is not asked, so a match does not show that the token works.
        // Being static, the pattern is built once.
        static const QRegularExpression tokenForm(u"^[A-Za-z0-9_-]{20,200}$"_s);
        const auto token = body.value(u"personal_access_token"_s).toString().trimmed();
        if (!tokenForm.match(token).hasMatch())
            throw HttpError::unprocessable(u"That does not look like a Figma personal access token."_s);
        // Only a fingerprint is kept: the token itself is never stored or answered.
        const auto fingerprint =
            QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex().left(12));
        // The token is not used to look up a Figma account, so the user's own name stands as the
        // account, just as it does after the consent page.
        const auto account = accountName(context.database, request.user().uid);
        // The first 12 hex digits of the SHA-256, 48 bits, are enough to tell one token from
        // another, while the token cannot be read back from them.
        const QJsonObject data{{u"account"_s, account}, {u"token_fingerprint"_s, fingerprint}, {u"local_backend"_s, true}};
        ConnectorStore(context.database).connect(workspaceId, u"figma"_s, request.user().uid, data, nowText(context));
        return Response::json(QJsonObject{{u"success"_s, true}, {u"account"_s, account}, {u"note"_s, localNote}});
    }, WorkspaceIn::Body));

    router.del(u"/integrations/design/{provider}/{workspace}"_s, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        // Without this check the route could be given "slack" or "gdrive" and would remove a link
        // that belongs to another group of routes.
        const auto provider = requireProvider(request.param(u"provider"_s));
        const auto workspaceId = request.param(u"workspace"_s);
        ConnectorStore(context.database).disconnect(workspaceId, provider);
        return Response::json(QJsonObject{{u"success"_s, true}});
    }));

    router.get(u"/integrations/design/{workspace}/assets"_s,
               withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto workspaceId = request.param(u"workspace"_s);
        QJsonArray assets;
        for (const auto &asset : ConnectorStore(context.database).assets(workspaceId))
            assets.append(asset);
        return Response::json(QJsonObject{{u"assets"_s, assets}});
    }));

    const BodyFields importUrlBody{field::name(u"provider"_s).required(), field::url(u"url"_s).required(),
                                   field::name(u"title"_s)};
    router.post(u"/integrations/design/{workspace}/import-url"_s, importUrlBody,
                withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto workspaceId = request.param(u"workspace"_s);
        const auto body = request.jsonObject();
        const auto provider = requireProvider(body.value(u"provider"_s).toString());
        // The link is checked for its form and kept as the asset's source; it is not fetched. It
        // also serves as the seed of the painted picture.
        const auto url = requireHttpsUrl(body.value(u"url"_s).toString(), u"The design link"_s);
        // Without a title the asset is named after its tool, for example "Canva design".
        const QJsonObject asset{{u"title"_s, optionalTitle(body, serviceName(provider) + u" design"_s)},
                                {u"source_url"_s, url},
                                {u"note"_s, u"The local backend cannot fetch outside links: the file is a picture it painted for this one."_s}};
        return answerWithAssetFile(context, request, workspaceId, provider, asset, url);
    }));

    router.del(u"/integrations/design/assets/{asset}"_s, [&context](RequestContext &request) {
        const auto id = request.param(u"asset"_s);
        ConnectorStore store(context.database);
        // As with webhooks, the path names just the item, so its workspace is looked up and the
        // write right checked before the delete. An unknown asset ends in 404 before any question
        // of access.
        const auto workspaceId = store.assetWorkspace(id);
        if (!workspaceId)
            throw HttpError::notFound(u"Asset not found."_s);
        requireWorkspaceAccess(context.database, *workspaceId, request.user().uid, Need::Write);
        store.deleteAsset(id);
        return Response::json(QJsonObject{{u"success"_s, true}});
    });

    router.get(u"/integrations/design/{provider}/{workspace}/items"_s, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto provider = requireProvider(request.param(u"provider"_s));
        const auto workspaceId = request.param(u"workspace"_s);
        // The samples are fixed, yet a link is still demanded, so the studio sees the same refusal
        // as with a tool that is not connected.
        requireLink(context, workspaceId, provider);
        const auto fileKey = request.queryValue(u"figma_file_key"_s).trimmed();
        // Figma designs are browsed by file, so a key must be given. Only its presence matters
        // here: the same two frames come back for any key.
        if (provider == u"figma"_s && fileKey.isEmpty())
            throw HttpError::unprocessable(u"Paste a Figma file key first."_s);
        QJsonArray items;
        for (const auto &item : sampleItems(provider))
            items.append(item);
        return Response::json(QJsonObject{{u"items"_s, items}, {u"note"_s, localNote}});
    }));

    // No field is marked as required, since which ones are needed depends on the provider in the
    // path. The handler makes that check.
    const BodyFields importBody{field::name(u"design_id"_s), field::name(u"file_key"_s),
                                field::name(u"node_id"_s), field::name(u"title"_s)};
    router.post(u"/integrations/design/{provider}/{workspace}/import"_s, importBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto provider = requireProvider(request.param(u"provider"_s));
        const auto workspaceId = request.param(u"workspace"_s);
        requireLink(context, workspaceId, provider);
        const auto body = request.jsonObject();
        QString itemId = body.value(u"design_id"_s).toString();
        // A Figma item is named by file and node together, so design_id is passed over and both
        // parts must be present. File key "abc" and node "1:2" give "abc|1:2". The other tools
        // need design_id alone.
        if (provider == u"figma"_s) {
            const auto fileKey = body.value(u"file_key"_s).toString();
            const auto nodeId = body.value(u"node_id"_s).toString();
            if (fileKey.isEmpty() || nodeId.isEmpty())
                throw HttpError::unprocessable(u"file_key and node_id are required."_s);
            itemId = fileKey + u'|' + nodeId;
        } else if (itemId.isEmpty()) {
            throw HttpError::unprocessable(u"design_id is required."_s);
        }
        // The source is recorded as an item id with an empty URL, the reverse of the import by
        // link, which stores the URL and no item. The id is not compared with the sample list.
        const QJsonObject asset{{u"title"_s, optionalTitle(body, serviceName(provider) + u" design"_s)},
                                {u"source_url"_s, QString()},
                                {u"source_item"_s, itemId},
                                {u"note"_s, u"Imported from the local backend's sample data."_s}};
        // The item id is the seed, so two items of the same tool order different pictures.
        return answerWithAssetFile(context, request, workspaceId, provider, asset, itemId);
    }));
}

} // namespace

// The one function of this group that other code calls. The handlers registered through it keep a
// reference to the context, so the context must live as long as the router does.
void registerConnectorRoutes(Router &router, ServerContext &context)
{
    registerConsentRoutes(router, context);
    registerDriveRoutes(router, context);
    registerDriveFileRoutes(router, context);
    registerChannelRoutes(router, context);
    registerSlackRoutes(router, context);
    registerWebhookRoutes(router, context);
    registerDesignRoutes(router, context);
    registerBrandDealRoutes(router, context);
}

} // namespace backend
