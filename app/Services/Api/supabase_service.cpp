/*
 * Talks to the backend about a workspace's Google Drive, Slack, webhook and design-tool links, and
 * passes a further group of calls on to ApiService. The usual path is sendRequest, then
 * require200, then a reader for the body, and the readers differ in strictness: some turn an
 * unexpected body into an empty result, others raise AppError. The two list calls for webhooks
 * give an empty list on a status other than 200 instead of raising. The functions at the end
 * reduce URLs and secrets to a masked text and use no network. No state is kept here.
 */
#include "Services/Api/supabase_service.h"

#include "Services/Backend/backend_request.h"
#include "Utils/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

using namespace Qt::StringLiterals;
using backend_request::Answer;
using backend_request::FilePart;
using backend_request::MultipartBody;
using backend_request::Request;

namespace {

// Takes its arguments by value so that the suspended coroutine owns them; callers pass paths built
// on the spot. Token and headers stay at the defaults of Request. The Drive upload builds its own
// Request because it needs a multipart body.
QCoro::Task<Answer> sendRequest(const QByteArray method, const QString path, std::optional<QJsonValue> body = {},
                                backend_request::Query query = {})
{
    const Request request{.method = method, .path = path, .query = query, .body = body};
    co_return co_await backend_request::send(request);
}

// Only 200 passes; 201 or 204 raise too. Callers run it before reading the body, so an error body
// is never taken for a result.
void require200(const Answer &answer, const QString &fallback)
{
    if (answer.status != 200)
        throw AppError(supabase_service::_errorFrom(answer, fallback));
}

// For answers where a missing object is no error: an array or a plain value gives an empty object,
// and lookups in it find nothing.
QJsonObject objectOrEmptyStrict(const Answer &answer)
{
    const auto value = answer.json();
    return value.isObject() ? value.toObject() : QJsonObject();
}

// The object under a key, which must be there and be an object.
QJsonObject requiredObject(const QJsonObject &object, const QString &key)
{
    // A missing key gives an undefined value, so absent and wrongly typed end in the same
    // AppError.
    const auto value = object.value(key);
    if (!value.isObject())
        throw AppError(u"Unexpected answer from the server: \"%1\" is not an object."_s.arg(key));
    return value.toObject();
}

// The list of objects under a key; absent or null gives an empty list.
QList<QJsonObject> objectListUnder(const QJsonObject &object, const QString &key)
{
    const auto value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        throw AppError(u"Unexpected answer from the server: \"%1\" is not a list."_s.arg(key));
    QList<QJsonObject> items;
    for (const QJsonValue &element : value.toArray()) {
        // One wrong entry fails the whole list, whereas listWebhooks drops such entries.
        if (!element.isObject())
            throw AppError(u"Unexpected answer from the server: an entry of \"%1\" is not an object."_s.arg(key));
        items << element.toObject();
    }
    return items;
}

QJsonArray textArray(const QStringList &texts)
{
    QJsonArray array;
    for (const auto &text : texts)
        array.append(text);
    return array;
}

// A JSON number is cut toward zero, so 3.9 gives 3. Anything else goes through its text, where "
// 12 " gives 12 and a text that is no whole number, such as "3.5", gives 0.
qint64 wholeNumber(const QJsonValue &value)
{
    if (value.isDouble())
        return static_cast<qint64>(value.toDouble());
    bool ok = false;
    const auto number = backend_request::detailText(value).trimmed().toLongLong(&ok);
    return ok ? number : 0;
}

} // namespace

// ---- Google Drive ----

QCoro::Task<QJsonObject> SupabaseService::getGDriveStatus(QString workspaceId)
{
    const auto answer = co_await sendRequest("GET", backend_request::path(u"/integrations/gdrive/status/%1"_s, workspaceId));
    require200(answer, u"Could not load the Drive status."_s);
    QJsonObject status = objectOrEmptyStrict(answer);
    // A parsed object sorts its keys; the counts are listed in the answer's own order.
    const QStringList order = ordered_json::memberKeys(answer.body, u"counts"_s);
    // The key is added only when member names were found under counts, so readers must cope with
    // its absence.
    if (!order.isEmpty())
        status.insert(u"counts_order"_s, QJsonArray::fromStringList(order));
    co_return status;
}

QCoro::Task<QString> SupabaseService::startGDriveAuth(QString workspaceId)
{
    const auto answer = co_await sendRequest("GET", backend_request::path(u"/integrations/gdrive/auth-url/%1"_s, workspaceId));
    require200(answer, u"Could not start the Google Drive connection."_s);
    const auto url = objectOrEmptyStrict(answer).value(u"auth_url"_s);
    // An absent or null URL gives an empty text, not an error, so the caller has to check before
    // opening it; startDesignAuth raises in that case.
    if (url.isUndefined() || url.isNull())
        co_return QString();
    co_return backend_request::detailText(url);
}

QCoro::Task<> SupabaseService::disconnectGDrive(QString workspaceId)
{
    const auto answer = co_await sendRequest("DELETE", backend_request::path(u"/integrations/gdrive/%1"_s, workspaceId));
    require200(answer, u"Could not disconnect Google Drive."_s);
}

// Gives the number the backend reports, or 0 when the answer names none, so 0 does not prove that
// nothing was queued.
QCoro::Task<qint64> SupabaseService::backupWorkspaceToGDrive(QString workspaceId)
{
    const auto answer =
        co_await sendRequest("POST", backend_request::path(u"/integrations/gdrive/%1/backup-now"_s, workspaceId));
    require200(answer, u"Could not back up this workspace to Drive."_s);
    const auto value = answer.json();
    if (!value.isObject())
        co_return 0;
    const auto object = value.toObject();
    // The first key present and not null decides, even with the value 0: queued 0 with count 5
    // gives 0, while queued null with count 5 gives 5.
    for (const auto &key : {u"queued"_s, u"backed_up"_s, u"count"_s}) {
        const auto entry = object.value(key);
        if (!entry.isUndefined() && !entry.isNull())
            co_return wholeNumber(entry);
    }
    co_return 0;
}

QCoro::Task<QJsonObject> SupabaseService::uploadWorkspaceBackupZipToGDrive(QByteArray zipBytes, QString fileName,
                                                                           QString workspaceId)
{
    MultipartBody body;
    body.files << FilePart{.field = u"file"_s, .bytes = zipBytes, .fileName = fileName,
                           .contentType = u"application/zip"_s};
    const Request request{.method = "POST",
                          .path = backend_request::path(u"/integrations/gdrive/%1/upload-backup"_s, workspaceId),
                          .multipart = body};
    const auto answer = co_await backend_request::send(request);
    // Checked here rather than by require200 because the message gets a prefix in front of the
    // reason.
    if (answer.status != 200)
        throw AppError(u"Could not sync backup to Google Drive: "_s
                       + supabase_service::_errorFrom(answer, u"the upload was refused."_s));
    // Parsed directly with its own error value, so a 200 with an empty or non-JSON body does not
    // count as a failed upload; the caller then gets a plain success object.
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(answer.body, &error);
    if (error.error == QJsonParseError::NoError && document.isObject())
        co_return document.object();
    co_return QJsonObject{{u"success"_s, true}};
}

// ---- Slack ----

QCoro::Task<QJsonObject> SupabaseService::getSlackStatus(QString workspaceId)
{
    const auto answer = co_await sendRequest("GET", backend_request::path(u"/integrations/slack/status/%1"_s, workspaceId));
    require200(answer, u"Could not load Slack status."_s);
    co_return answer.object();
}

// The workspace id travels in the body here and in testSlack, but in the path for status and
// disconnect. The event types keep the caller's order.
QCoro::Task<> SupabaseService::connectSlack(QStringList eventTypes, QString webhookUrl, QString workspaceId)
{
    const QJsonObject body{{u"workspace_id"_s, workspaceId},
                           {u"webhook_url"_s, webhookUrl},
                           {u"event_types"_s, textArray(eventTypes)}};
    const auto answer = co_await sendRequest("POST", u"/integrations/slack/connect"_s, body);
    require200(answer, u"Could not connect Slack."_s);
}

QCoro::Task<> SupabaseService::testSlack(QString workspaceId)
{
    const QJsonObject body{{u"workspace_id"_s, workspaceId}};
    const auto answer = co_await sendRequest("POST", u"/integrations/slack/test"_s, body);
    require200(answer, u"Could not send Slack test message."_s);
}

QCoro::Task<> SupabaseService::disconnectSlack(QString workspaceId)
{
    const auto answer =
        co_await sendRequest("DELETE", backend_request::path(u"/integrations/slack/disconnect/%1"_s, workspaceId));
    require200(answer, u"Could not disconnect Slack."_s);
}

// ---- Automation webhooks ----

QCoro::Task<QStringList> SupabaseService::getWebhookEventTypes()
{
    const auto answer = co_await sendRequest("GET", u"/webhooks/event-types"_s);
    // An error status looks the same as having no event types; a 200 with an unexpected body still
    // raises below.
    if (answer.status != 200)
        co_return QStringList();
    const auto value = answer.json();
    QJsonArray entries;
    // Accepts a bare array or an object holding it under event_types. An object without that key,
    // or with null there, counts as an empty list.
    if (value.isArray()) {
        entries = value.toArray();
    } else if (value.isObject()) {
        const auto inner = value.toObject().value(u"event_types"_s);
        if (inner.isArray())
            entries = inner.toArray();
        else if (!inner.isUndefined() && !inner.isNull())
            throw AppError(u"Unexpected answer from the server: \"event_types\" is not a list."_s);
    } else {
        throw AppError(u"Unexpected answer from the server: the event types are not a list."_s);
    }
    QStringList types;
    for (const QJsonValue &entry : entries)
        types << backend_request::detailText(entry);
    co_return types;
}

// Reads the same two shapes as getWebhookEventTypes, with the array under webhooks. An error
// status gives an empty list, so the caller cannot tell it from a workspace without webhooks.
QCoro::Task<QList<QJsonObject>> SupabaseService::listWebhooks(QString workspaceId)
{
    const auto answer = co_await sendRequest("GET", backend_request::path(u"/webhooks/list/%1"_s, workspaceId));
    if (answer.status != 200)
        co_return QList<QJsonObject>();
    const auto value = answer.json();
    QJsonArray entries;
    if (value.isArray()) {
        entries = value.toArray();
    } else if (value.isObject()) {
        const auto inner = value.toObject().value(u"webhooks"_s);
        if (inner.isArray())
            entries = inner.toArray();
        else if (!inner.isUndefined() && !inner.isNull())
            throw AppError(u"Unexpected answer from the server: \"webhooks\" is not a list."_s);
    } else {
        throw AppError(u"Unexpected answer from the server: the webhooks are not a list."_s);
    }
    QList<QJsonObject> hooks;
    // Entries that are no objects are dropped silently; the list can be shorter than the answer.
    for (const QJsonValue &entry : entries)
        if (entry.isObject())
            hooks << entry.toObject();
    co_return hooks;
}

// Once the status is 200 the hook counts as saved, so a body that is no object gives an empty
// object instead of an error.
QCoro::Task<QJsonObject> SupabaseService::registerWebhook(QString eventType, QString hookUrl, QString workspaceId)
{
    const QJsonObject body{{u"workspace_id"_s, workspaceId}, {u"event_type"_s, eventType}, {u"hook_url"_s, hookUrl}};
    const auto answer = co_await sendRequest("POST", u"/webhooks/register"_s, body);
    require200(answer, u"Could not save the Zap trigger."_s);
    co_return objectOrEmptyStrict(answer);
}

// The webhook id alone names the target; no workspace id is sent, and the same holds for
// deleteWebhook.
QCoro::Task<> SupabaseService::testWebhook(QString webhookId)
{
    const auto answer = co_await sendRequest("POST", backend_request::path(u"/webhooks/%1/test"_s, webhookId));
    require200(answer, u"Could not send the test event."_s);
}

QCoro::Task<> SupabaseService::deleteWebhook(QString webhookId)
{
    const auto answer = co_await sendRequest("DELETE", backend_request::path(u"/webhooks/%1"_s, webhookId));
    require200(answer, u"Could not remove the Zap trigger."_s);
}

// ---- Design tools ----

QCoro::Task<QJsonObject> SupabaseService::getDesignStatus(QString workspaceId)
{
    const auto answer = co_await sendRequest("GET", backend_request::path(u"/integrations/design/status/%1"_s, workspaceId));
    require200(answer, u"Could not load design integrations."_s);
    co_return answer.object();
}

QCoro::Task<QString> SupabaseService::startDesignAuth(QString providerId, QString workspaceId)
{
    const auto answer = co_await sendRequest(
        "GET", backend_request::path(u"/integrations/design/%1/auth-url/%2"_s, providerId, workspaceId));
    require200(answer, u"Could not start the connection."_s);
    const auto url = answer.object().value(u"auth_url"_s);
    // Anything but a text raises, so a missing URL never reaches the caller; an empty text would
    // still pass.
    if (!url.isString())
        throw AppError(u"Unexpected answer from the server: no authorization URL."_s);
    co_return url.toString();
}

// The token goes in the body, not in the path. None means the connection was made but the answer
// names no account.
QCoro::Task<std::optional<QString>> SupabaseService::connectFigmaToken(QString personalAccessToken,
                                                                       QString workspaceId)
{
    const QJsonObject body{{u"workspace_id"_s, workspaceId}, {u"personal_access_token"_s, personalAccessToken}};
    const auto answer = co_await sendRequest("POST", u"/integrations/design/figma/connect-token"_s, body);
    require200(answer, u"Could not connect Figma."_s);
    const auto account = objectOrEmptyStrict(answer).value(u"account"_s);
    if (account.isUndefined() || account.isNull())
        co_return std::nullopt;
    co_return backend_request::detailText(account);
}

// Provider first, then workspace, in the parameters and in the path; both are QString, so a swap
// compiles.
QCoro::Task<> SupabaseService::disconnectDesign(QString providerId, QString workspaceId)
{
    const auto answer =
        co_await sendRequest("DELETE", backend_request::path(u"/integrations/design/%1/%2"_s, providerId, workspaceId));
    require200(answer, u"Could not disconnect."_s);
}

QCoro::Task<QList<QJsonObject>> SupabaseService::listDesignAssets(QString workspaceId)
{
    const auto answer = co_await sendRequest("GET", backend_request::path(u"/integrations/design/%1/assets"_s, workspaceId));
    require200(answer, u"Could not load the asset library."_s);
    co_return objectListUnder(answer.object(), u"assets"_s);
}

QCoro::Task<QJsonObject> SupabaseService::importDesignUrl(QString providerId, std::optional<QString> title, QString url,
                                                          QString workspaceId)
{
    // The provider goes in the body and the workspace in the path, while importDesignItem puts
    // both in the path.
    QJsonObject body{{u"url"_s, url}, {u"provider"_s, providerId}};
    // An unset title is left out altogether; a set but empty one is sent.
    if (title)
        body.insert(u"title"_s, *title);
    const auto answer =
        co_await sendRequest("POST", backend_request::path(u"/integrations/design/%1/import-url"_s, workspaceId), body);
    require200(answer, u"Could not import that link."_s);
    // The imported asset must be in the answer; a 200 without it raises.
    co_return requiredObject(answer.object(), u"asset"_s);
}

QCoro::Task<> SupabaseService::deleteDesignAsset(QString assetId)
{
    const auto answer = co_await sendRequest("DELETE", backend_request::path(u"/integrations/design/assets/%1"_s, assetId));
    require200(answer, u"Could not delete that asset."_s);
}

QCoro::Task<QList<QJsonObject>> SupabaseService::listDesignItems(QString providerId, QString workspaceId,
                                                                 std::optional<QString> figmaFileKey)
{
    backend_request::Query query;
    // An empty key is treated like an unset one, so the query never carries a blank
    // figma_file_key.
    if (figmaFileKey && !figmaFileKey->isEmpty())
        query.append({u"figma_file_key"_s, *figmaFileKey});
    const auto answer = co_await sendRequest(
        "GET", backend_request::path(u"/integrations/design/%1/%2/items"_s, providerId, workspaceId), std::nullopt, query);
    require200(answer, u"Could not load designs."_s);
    co_return objectListUnder(answer.object(), u"items"_s);
}

// Serves both providers: importCanvaDesign names its item by design id, importFigmaFrame by file
// key and node id. Only the parts that are set are sent, and nothing here checks that they fit the
// provider.
QCoro::Task<QJsonObject> SupabaseService::importDesignItem(QString providerId, std::optional<QString> title,
                                                           QString workspaceId, DesignItemRef item)
{
    QJsonObject body;
    if (item.designId)
        body.insert(u"design_id"_s, *item.designId);
    if (item.fileKey)
        body.insert(u"file_key"_s, *item.fileKey);
    if (item.nodeId)
        body.insert(u"node_id"_s, *item.nodeId);
    if (title)
        body.insert(u"title"_s, *title);
    const auto answer = co_await sendRequest(
        "POST", backend_request::path(u"/integrations/design/%1/%2/import"_s, providerId, workspaceId), body);
    require200(answer, u"Could not import that design."_s);
    co_return requiredObject(answer.object(), u"asset"_s);
}

// The key becomes a set optional, so an empty one is dropped by listDesignItems and the request
// goes out without a file key.
QCoro::Task<QList<QJsonObject>> SupabaseService::listFigmaFrames(QString workspaceId, QString figmaFileKey)
{
    co_return co_await listDesignItems(u"figma"_s, workspaceId, figmaFileKey);
}

QCoro::Task<QList<QJsonObject>> SupabaseService::listCanvaDesigns(QString workspaceId)
{
    co_return co_await listDesignItems(u"canva"_s, workspaceId);
}

// Both ids are set because a Figma node id is unique only within its file.
QCoro::Task<QJsonObject> SupabaseService::importFigmaFrame(QString fileKey, QString nodeId,
                                                           std::optional<QString> title, QString workspaceId)
{
    DesignItemRef item;
    item.fileKey = fileKey;
    item.nodeId = nodeId;
    co_return co_await importDesignItem(u"figma"_s, title, workspaceId, item);
}

QCoro::Task<QJsonObject> SupabaseService::importCanvaDesign(QString designId, std::optional<QString> title,
                                                            QString workspaceId)
{
    DesignItemRef item;
    item.designId = designId;
    co_return co_await importDesignItem(u"canva"_s, title, workspaceId, item);
}

// ---- Forwards ----

QCoro::Task<QList<QJsonObject>> SupabaseService::getWorkspaces()
{
    // The forwards add no handling of their own: results and exceptions are those of ApiService.
    co_return co_await ApiService::getWorkspaces();
}

QCoro::Task<QJsonObject> SupabaseService::getLinkedInStatus()
{
    co_return co_await ApiService::getLinkedInStatus();
}

QCoro::Task<QList<QJsonObject>> SupabaseService::getSocialPosts(QString workspaceId, std::optional<QString> status)
{
    co_return co_await ApiService::getSocialPosts(workspaceId, status);
}

QCoro::Task<QList<QJsonObject>> SupabaseService::getProjects(std::optional<QString> workspaceId)
{
    co_return co_await ApiService::getProjects(workspaceId);
}

QCoro::Task<std::optional<QString>> SupabaseService::saveGeneration(ApiService::GenerationToSave generation)
{
    co_return co_await ApiService::saveGeneration(generation);
}

QCoro::Task<QJsonObject> SupabaseService::generatePostContent(QString platform, QString topic, QString workspaceId,
                                                              QJsonObject answers, bool wantsImage)
{
    co_return co_await ApiService::generatePostContent(platform, topic, workspaceId, answers, wantsImage);
}

QCoro::Task<QJsonObject> SupabaseService::scheduleLinkedInPost(
    std::optional<QByteArray> imageBytes, std::optional<QString> imageFileName, std::optional<QString> imageMimeType,
    QDateTime publishAt, QString text, std::optional<QString> socialPostId, std::optional<QByteArray> videoBytes,
    std::optional<QString> videoFileName, std::optional<QString> videoMimeType, std::optional<QString> workspaceId,
    std::optional<int> localUtcOffset)
{
    // ApiService takes socialPostId before text, the reverse of this signature. File names and
    // MIME types share one type, so a swap among them compiles.
    co_return co_await ApiService::scheduleLinkedInPost(imageBytes, imageFileName, imageMimeType, publishAt,
                                                        socialPostId, text, videoBytes, videoFileName, videoMimeType,
                                                        workspaceId, localUtcOffset);
}

QCoro::Task<QJsonObject> SupabaseService::publishLinkedInNow(
    std::optional<QByteArray> imageBytes, std::optional<QString> imageFileName, std::optional<QString> imageMimeType,
    QString text, std::optional<QByteArray> videoBytes, std::optional<QString> videoFileName,
    std::optional<QString> videoMimeType, std::optional<QString> socialPostId, std::optional<QString> workspaceId,
    std::optional<int> localUtcOffset)
{
    // ApiService takes two further optional texts before the UTC offset that this signature does
    // not offer; both are passed unset.
    const std::optional<QString> noLink;
    co_return co_await ApiService::publishLinkedInNow(imageBytes, imageFileName, imageMimeType, text, videoBytes,
                                                      videoFileName, videoMimeType, socialPostId, workspaceId, noLink,
                                                      noLink, localUtcOffset);
}

QCoro::Task<QJsonObject> SupabaseService::applyProfileBio(QString workspaceId, QString platform, QString text,
                                                          std::optional<QString> optionId, bool confirmedManually)
{
    co_return co_await ApiService::applyProfileBio(workspaceId, platform, confirmedManually, text, optionId);
}

// ---- Masking ----

namespace connector_masking {

// Keeps only scheme and host; port, user info, path and query are dropped, since a webhook URL
// often carries its secret in the path.
QString maskedUrl(const QString &url)
{
    const QUrl parsed(url);
    // QUrl accepts a bare word as a relative path, so the host is checked as well. Such text is
    // masked whole, while empty stays empty and still shows that nothing is set.
    if (!parsed.isValid() || parsed.host().isEmpty())
        return url.isEmpty() ? QString() : u"••••"_s;
    return QString(parsed.scheme() + u"://"_s + parsed.host() + u"/••••"_s);
}

// Up to 8 characters nothing is shown, as the last four would be half or more of the secret. From
// 9 on they are: abcdefghi becomes ••••fghi. The fixed number of dots does not tell the length.
QString maskedSecret(const QString &secret)
{
    if (secret.size() <= 8)
        return secret.isEmpty() ? QString() : u"••••"_s;
    return QString(u"••••"_s + secret.right(4));
}

} // namespace connector_masking
