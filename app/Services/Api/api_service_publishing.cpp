/*
 * Sends the publishing calls for LinkedIn, Reddit and YouTube to the backend, and reads its list
 * of platforms. The public methods are thin: they choose a path and a failure text and leave the
 * work to the helpers in the anonymous namespace. Status and connect links are plain GETs; posts
 * are first gathered field by field in a MultipartBody, then sent by sendPost. No state is kept
 * between calls. Only status 200 counts as success, and another status raises AppError, except in
 * getPlatforms, which then gives an empty list.
 */
#include "Services/Api/api_service.h"
#include "Services/Api/api_service_support.h"
#include "engine/log.h"

#include "Services/Backend/backend_request.h"
#include "Utils/iso_time.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;
using api_support::checkMediaType;
using api_support::textForm;
using backend_request::Answer;
using backend_request::FilePart;
using backend_request::MultipartBody;
using backend_request::Request;

namespace {

// A 200 answer must be JSON; one that is JSON but no object gives an empty map.
QJsonObject objectOrEmptyStrict(const Answer &answer)
{
    // An array or a bare null is valid JSON too. Callers then find each key absent instead of
    // getting an error, so they must cope with missing values.
    const auto value = answer.json();
    return value.isObject() ? value.toObject() : QJsonObject();
}

QCoro::Task<Answer> sendGet(const QString path)
{
    const Request request{.method = "GET", .path = path};
    co_return co_await backend_request::send(request);
}

QCoro::Task<Answer> sendPostWithoutBody(const QString path)
{
    const Request request{.method = "POST", .path = path};
    co_return co_await backend_request::send(request);
}

// The platform name is read again after the await, so the coroutine holds it by value. A reference
// could dangle if a caller stored the task and awaited it later.
QCoro::Task<QJsonObject> status(const QString path, const QString platform)
{
    const auto answer = co_await sendGet(path);
    // The first arg fills %1 and the second %2, so a 403 for Reddit reads "Failed to fetch Reddit
    // status (403)."
    if (answer.status != 200)
        throw AppError(u"Failed to fetch %1 status (%2)."_s.arg(platform).arg(answer.status));
    co_return objectOrEmptyStrict(answer);
}

QCoro::Task<QString> connectUrl(const QString path, const QString failure)
{
    const auto answer = co_await sendGet(path);
    if (answer.status != 200)
        throw AppError(failure);
    // A 200 answer whose "url" is absent or null is not an error here. It gives an empty string,
    // which callers must check for before opening the link.
    co_return textForm(objectOrEmptyStrict(answer).value(u"url"_s)).value_or(QString());
}

// An optional file part; the MIME type, when given, must parse before anything is sent.
void addFile(MultipartBody &body, const QString &field, const std::optional<QByteArray> &bytes,
             const std::optional<QString> &fileName, const std::optional<QString> &mimeType,
             const QString &defaultName)
{
    // Only a missing value means "no file". Bytes that are present but empty still become a part
    // of zero length.
    if (!bytes)
        return;
    FilePart part{.field = field, .bytes = *bytes, .fileName = fileName.value_or(defaultName)};
    // The check raises before the part is appended, and callers add their files before sendPost,
    // so a bad type stops the whole post. Without a type, contentType keeps the default of
    // FilePart.
    if (mimeType) {
        checkMediaType(*mimeType);
        part.contentType = mimeType->trimmed();
    }
    body.files.append(part);
}

// Posts a multipart body; any answer other than 200 raises the prefix and the answer's "detail",
// else a fixed text. The raw body may echo what was sent, so it goes to the debug log only.
QCoro::Task<QJsonObject> sendPost(const QString path, const MultipartBody body, const QString failurePrefix)
{
    const Request request{.method = "POST", .path = path, .multipart = body};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200) {
        // The log gets at most the first 2000 characters, so a long error page cannot fill it.
        qCDebug(lcNetwork).noquote() << "POST" << path << "refused with" << answer.status << answer.text().left(2000);
        // With a 502 that has no usable detail, a LinkedIn post fails with "LinkedIn publish
        // failed: the server refused the request (502)." The prefix must therefore end in a colon
        // and a space.
        throw AppError(failurePrefix
                       + supabase_service::_errorFrom(answer, u"the server refused the request (%1)."_s.arg(answer.status)));
    }
    co_return objectOrEmptyStrict(answer);
}

// The order here is subreddit, title, text, while the public Reddit methods take text before
// title. All three are QString, so a swapped pair would compile and post the title as the body.
void addRedditFields(MultipartBody &body, const QString &subreddit, const QString &title, const QString &text)
{
    body.fields.append({u"subreddit"_s, subreddit});
    body.fields.append({u"title"_s, title});
    body.fields.append({u"text"_s, text});
}

// The workspace post the backend records the post in (the named post wins over a new one), and
// what the record keeps of the screen's fields.
void addRecord(MultipartBody &body, const std::optional<QString> &socialPostId,
               const std::optional<QString> &workspaceId, const std::optional<QJsonObject> &platformData = {},
               const std::optional<int> &localUtcOffset = {})
{
    // The test is for presence, not value: an offset of 0 is sent as "0", and a negative one keeps
    // its sign.
    if (localUtcOffset)
        body.fields.append({u"local_utc_offset"_s, QString::number(*localUtcOffset)});
    // With post "p1" and workspace "w1", only social_post_id=p1 is sent. With neither, both fields
    // are left out. An empty post id still counts as given and would keep the workspace from being
    // sent.
    if (socialPostId)
        body.fields.append({u"social_post_id"_s, *socialPostId});
    else if (workspaceId)
        body.fields.append({u"workspace_id"_s, *workspaceId});
    // A multipart field holds text, so the object travels as one line of compact JSON in UTF-8. An
    // empty object is still sent, as "{}".
    if (platformData)
        body.fields.append({u"platform_data"_s,
                            QString::fromUtf8(QJsonDocument(*platformData).toJson(QJsonDocument::Compact))});
}

void addLink(MultipartBody &body, const std::optional<QString> &url)
{
    // Unlike the ids in addRecord, an empty link counts as none, so a blank input box leads to no
    // url field.
    if (url && !url->isEmpty())
        body.fields.append({u"url"_s, *url});
}

} // namespace

// ---- LinkedIn

QCoro::Task<QJsonObject> ApiService::getLinkedInStatus()
{
    co_return co_await status(u"/linkedin/status"_s, u"LinkedIn"_s);
}

QCoro::Task<QString> ApiService::getLinkedInConnectUrl()
{
    co_return co_await connectUrl(u"/linkedin/connect-url"_s, u"Failed to create LinkedIn auth URL."_s);
}

QCoro::Task<> ApiService::disconnectLinkedIn()
{
    const auto answer = co_await sendPostWithoutBody(u"/linkedin/disconnect"_s);
    // LinkedIn passes on the server's explanation when there is one, with this text as the
    // fallback. The Reddit and YouTube versions raise their fixed text whatever the answer says.
    if (answer.status != 200)
        throw AppError(supabase_service::_errorFrom(answer, u"Failed to disconnect LinkedIn account."_s));
}

QCoro::Task<QJsonObject> ApiService::scheduleLinkedInPost(std::optional<QByteArray> imageBytes,
                                                          std::optional<QString> imageFileName,
                                                          std::optional<QString> imageMimeType, QDateTime publishAt,
                                                          std::optional<QString> socialPostId, QString text,
                                                          std::optional<QByteArray> videoBytes,
                                                          std::optional<QString> videoFileName,
                                                          std::optional<QString> videoMimeType,
                                                          std::optional<QString> workspaceId, std::optional<int> localUtcOffset)
{
    MultipartBody body;
    body.fields.append({u"text"_s, text});
    body.fields.append({u"publish_at"_s, iso_time::formatUtc(publishAt)});
    // The empty braces stand for "no platform data", so LinkedIn posts carry no platform_data
    // field. They are needed because the offset comes after it in the parameter list.
    addRecord(body, socialPostId, workspaceId, {}, localUtcOffset);
    // Image and video are handled separately, and each is attached when its bytes are given. A
    // file without a name goes out as image.jpg or video.mp4, whatever its real type.
    addFile(body, u"image"_s, imageBytes, imageFileName, imageMimeType, u"image.jpg"_s);
    addFile(body, u"video"_s, videoBytes, videoFileName, videoMimeType, u"video.mp4"_s);
    co_return co_await sendPost(u"/linkedin/posts/schedule"_s, body, u"LinkedIn scheduling failed: "_s);
}

QCoro::Task<QJsonObject> ApiService::publishLinkedInNow(std::optional<QByteArray> imageBytes,
                                                        std::optional<QString> imageFileName,
                                                        std::optional<QString> imageMimeType, QString text,
                                                        std::optional<QByteArray> videoBytes,
                                                        std::optional<QString> videoFileName,
                                                        std::optional<QString> videoMimeType,
                                                        std::optional<QString> socialPostId,
                                                        std::optional<QString> workspaceId,
                                                        std::optional<QString> imageUrl,
                                                        std::optional<QString> videoUrl, std::optional<int> localUtcOffset)
{
    MultipartBody body;
    body.fields.append({u"text"_s, text});
    addRecord(body, socialPostId, workspaceId, {}, localUtcOffset);
    // Links are separate from the bytes below: a caller that gives both an image link and image
    // bytes sends both. Scheduling has no such link fields.
    if (imageUrl)
        body.fields.append({u"image_url"_s, *imageUrl});
    if (videoUrl)
        body.fields.append({u"video_url"_s, *videoUrl});
    addFile(body, u"image"_s, imageBytes, imageFileName, imageMimeType, u"image.jpg"_s);
    addFile(body, u"video"_s, videoBytes, videoFileName, videoMimeType, u"video.mp4"_s);
    co_return co_await sendPost(u"/linkedin/posts/publish-now"_s, body, u"LinkedIn publish failed: "_s);
}

// ---- Reddit

QCoro::Task<QJsonObject> ApiService::getRedditStatus()
{
    co_return co_await status(u"/reddit/status"_s, u"Reddit"_s);
}

QCoro::Task<QString> ApiService::getRedditConnectUrl()
{
    co_return co_await connectUrl(u"/reddit/connect-url"_s, u"Failed to create Reddit auth URL."_s);
}

QCoro::Task<> ApiService::disconnectReddit()
{
    const auto answer = co_await sendPostWithoutBody(u"/reddit/disconnect"_s);
    if (answer.status != 200)
        throw AppError(u"Failed to disconnect Reddit."_s);
}

// Shares its field helpers with publishRedditNow; only publish_at, the path and the failure prefix
// differ. A change in addRedditFields or addRecord therefore reaches both ways of posting.
QCoro::Task<QJsonObject> ApiService::scheduleRedditPost(QDateTime publishAt, QString subreddit, QString text,
                                                        QString title, std::optional<QString> url,
                                                        std::optional<QString> socialPostId,
                                                        std::optional<QString> workspaceId,
                                                        std::optional<QJsonObject> platformData, std::optional<int> localUtcOffset)
{
    MultipartBody body;
    addRedditFields(body, subreddit, title, text);
    body.fields.append({u"publish_at"_s, iso_time::formatUtc(publishAt)});
    addLink(body, url);
    addRecord(body, socialPostId, workspaceId, platformData, localUtcOffset);
    co_return co_await sendPost(u"/reddit/posts/schedule"_s, body, u"Reddit scheduling failed: "_s);
}

QCoro::Task<QJsonObject> ApiService::publishRedditNow(QString subreddit, QString text, QString title,
                                                      std::optional<QString> url,
                                                      std::optional<QString> socialPostId,
                                                      std::optional<QString> workspaceId,
                                                      std::optional<QJsonObject> platformData, std::optional<int> localUtcOffset)
{
    MultipartBody body;
    addRedditFields(body, subreddit, title, text);
    addLink(body, url);
    addRecord(body, socialPostId, workspaceId, platformData, localUtcOffset);
    co_return co_await sendPost(u"/reddit/posts/publish-now"_s, body, u"Reddit publish failed: "_s);
}

// ---- YouTube

QCoro::Task<QJsonObject> ApiService::getYouTubeStatus()
{
    co_return co_await status(u"/youtube/status"_s, u"YouTube"_s);
}

QCoro::Task<QString> ApiService::getYouTubeConnectUrl()
{
    co_return co_await connectUrl(u"/youtube/connect-url"_s, u"Failed to create YouTube auth URL."_s);
}

QCoro::Task<> ApiService::disconnectYouTube()
{
    const auto answer = co_await sendPostWithoutBody(u"/youtube/disconnect"_s);
    if (answer.status != 200)
        throw AppError(u"Failed to disconnect YouTube."_s);
}

QCoro::Task<QJsonObject> ApiService::uploadYouTubeVideo(QString description, QString privacyStatus,
                                                        std::optional<QDateTime> publishAt, QString tags,
                                                        QString title, QByteArray videoBytes, QString videoFileName,
                                                        std::optional<QString> socialPostId,
                                                        std::optional<QString> workspaceId,
                                                        std::optional<QJsonObject> platformData, std::optional<int> localUtcOffset)
{
    MultipartBody body;
    body.fields.append({u"title"_s, title});
    body.fields.append({u"description"_s, description});
    body.fields.append({u"tags"_s, tags});
    body.fields.append({u"privacy_status"_s, privacyStatus});
    // Without a time the field is left out altogether, not sent empty. The privacy status is sent
    // unchanged in either case.
    if (publishAt)
        body.fields.append({u"publish_at"_s, iso_time::formatUtc(*publishAt)});
    addRecord(body, socialPostId, workspaceId, platformData, localUtcOffset);
    // The video is required here, so it does not go through addFile: there is no default name and
    // no MIME type to check. The caller's file name is used as it is, even when empty. The whole
    // video is already in memory at this point.
    const FilePart video{.field = u"video"_s, .bytes = videoBytes, .fileName = videoFileName};
    body.files.append(video);
    co_return co_await sendPost(u"/youtube/upload"_s, body, u"YouTube upload failed: "_s);
}

// ---- Platforms

QCoro::Task<QList<QJsonObject>> ApiService::getPlatforms()
{
    const auto answer = co_await sendGet(u"/platforms"_s);
    QList<QJsonObject> platforms;
    // A refused request gives the same empty list as a backend that names no platforms, so callers
    // cannot tell the two apart from the result.
    if (answer.status != 200)
        co_return platforms;
    const auto list = objectOrEmptyStrict(answer).value(u"platforms"_s);
    // A missing "platforms" key reads as undefined, which is no array either, so it also ends here
    // with an empty list.
    if (!list.isArray())
        co_return platforms;
    for (const auto &item : list.toArray()) {
        // Entries that are not objects are dropped and the rest keep their order: [{"id":1}, null,
        // "x"] gives one platform.
        if (item.isObject())
            platforms.append(item.toObject());
    }
    co_return platforms;
}
