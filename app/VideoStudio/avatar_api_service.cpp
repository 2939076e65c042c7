/*
 * Turns each avatar operation into one backend request and its JSON answer into a model. The
 * operations share a path: plain builds the request, backend_request::send is awaited, _check
 * raises on a status outside 2xx, and only then is the body read. An answer with a good status but
 * the wrong shape raises AppError where the shape is checked here, so a caller handles both kinds
 * of failure in one place.
 */
#include "VideoStudio/avatar_api_service.h"

#include "Services/Backend/backend_request.h"
#include "Utils/app_error.h"
#include "Utils/json_read.h"
#include "engine/log.h"

#include <QDebug>
#include <QJsonDocument>

using namespace Qt::StringLiterals;
using backend_request::Answer;
using backend_request::HeaderSet;
using backend_request::Request;

namespace {

// Fills what the requests have in common; the caller adds a query, a JSON body or a multipart form
// afterwards. The timeout is a required argument because the operations differ widely, from 15
// seconds for a status to 300 for creating an avatar.
Request plain(QByteArray method, QString path, std::chrono::milliseconds timeout)
{
    Request request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.headers = HeaderSet::Plain;
    request.timeout = timeout;
    return request;
}

// Reads a required nested object. A missing key gives an undefined value, which is no object
// either, so absent, null and wrongly typed members all raise the same error instead of yielding
// an empty model.
QJsonObject member(const QJsonObject &object, const QString &key)
{
    const auto value = object.value(key);
    if (!value.isObject())
        throw AppError(u"Could not read the answer: \"%1\" is not an object."_s.arg(key));
    return value.toObject();
}

} // namespace

void AvatarApiService::_check(const Answer &answer, const QString &operation)
{
    if (answer.status >= 200 && answer.status <= 299)
        return;
    // The status digits stand in until a better text is found. A body that is not JSON, or a
    // "detail" that is a list or an object, leaves them in place, so a 422 with a list of problems
    // raises "422".
    QString message = QString::number(answer.status);
    const auto body = QJsonDocument::fromJson(answer.body);
    if (body.isObject() && body.object().value(u"detail"_s).isString())
        message = body.object().value(u"detail"_s).toString();
    // The message is filled in last, so a "%1" inside the backend's text is not taken for a
    // placeholder.
    qCWarning(lcJobs).noquote() << u"%1: HTTP %2: %3"_s.arg(operation).arg(answer.status).arg(message);
    throw AppError(message);
}

// The user's own file name is not sent, only its extension: "Me.PNG" for front_image becomes
// "front_image.png", and a name without a dot becomes "front_image.jpg".
backend_request::FilePart AvatarApiService::_img(const QByteArray &bytes, const QString &fileName, const QString &part)
{
    const auto dot = fileName.lastIndexOf(u'.');
    const auto extension = dot < 0 ? u"jpg"_s : fileName.mid(dot + 1).toLower();
    backend_request::FilePart file;
    file.field = part;
    file.bytes = bytes;
    file.fileName = part + u'.' + extension;
    file.contentType = extension == u"png"_s ? u"image/png"_s : u"image/jpeg"_s;
    return file;
}

QJsonObject AvatarApiService::generateBody(const QString &avatarId, const QString &voiceId, const QString &language,
                                           const std::optional<QString> &prompt, const std::optional<QString> &script)
{
    QJsonObject body{{u"avatar_id"_s, avatarId}, {u"voice_id"_s, voiceId}, {u"language"_s, language}};
    // An absent text and an empty one are treated alike: the key is left out, so the backend never
    // receives an empty script or prompt from here.
    if (script && !script->isEmpty())
        body.insert(u"script"_s, *script);
    if (prompt && !prompt->isEmpty())
        body.insert(u"prompt"_s, *prompt);
    return body;
}

QCoro::Task<QList<AvatarModel>> AvatarApiService::fetchMyAvatars()
{
    const Request request = plain("GET", u"/avatar/my"_s, listTimeout);
    const Answer answer = co_await backend_request::send(request);
    _check(answer, u"fetchMyAvatars"_s);
    const auto avatars = answer.object().value(u"avatars"_s);
    // An answer without the list means no avatars, whereas a value of another type is an error.
    if (json_read::isAbsent(avatars))
        co_return QList<AvatarModel>();
    if (!avatars.isArray())
        throw AppError(u"Could not read the answer: \"avatars\" is not a list."_s);
    QList<AvatarModel> list;
    for (const auto &avatar : avatars.toArray()) {
        // One malformed entry fails the whole call; no partial list is returned.
        if (!avatar.isObject())
            throw AppError(u"Could not read the answer: an avatar is not an object."_s);
        list.append(AvatarModel::fromJson(avatar.toObject()));
    }
    co_return list;
}

// The parameters are taken by value because a coroutine keeps only references to reference
// parameters, and the caller's strings and bytes may be gone once it resumes. The same holds for
// the other operations with text arguments.
QCoro::Task<AvatarModel> AvatarApiService::createCustomAvatar(QString avatarName, QByteArray frontBytes,
                                                              QString frontFileName, QByteArray leftBytes,
                                                              QString leftFileName, QByteArray rightBytes,
                                                              QString rightFileName, std::optional<QByteArray> sampleVideo)
{
    backend_request::MultipartBody form;
    form.fields = {{u"avatar_name"_s, avatarName}};
    form.files = {_img(frontBytes, frontFileName, u"front_image"_s), _img(leftBytes, leftFileName, u"left_image"_s),
                  _img(rightBytes, rightFileName, u"right_image"_s)};
    // Without a sample the part is missing from the form altogether, not sent empty.
    if (sampleVideo) {
        backend_request::FilePart sample;
        sample.field = u"optional_video"_s;
        sample.bytes = *sampleVideo;
        sample.fileName = u"sample.mp4"_s;
        sample.contentType = u"video/mp4"_s;
        form.files.append(sample);
    }
    Request request = plain("POST", u"/avatar/create"_s, createTimeout);
    request.multipart = form;
    const Answer answer = co_await backend_request::send(request);
    _check(answer, u"createCustomAvatar"_s);
    co_return AvatarModel::fromJson(member(answer.object(), u"avatar"_s));
}

QCoro::Task<VideoGenerationModel> AvatarApiService::generateVideo(QString avatarId, QString voiceId, QString language,
                                                                  std::optional<QString> prompt,
                                                                  std::optional<QString> script)
{
    Request request = plain("POST", u"/avatar/generate"_s, generateTimeout);
    request.body = generateBody(avatarId, voiceId, language, prompt, script);
    const Answer answer = co_await backend_request::send(request);
    _check(answer, u"generateVideo"_s);
    // The job sits under "generation" in this answer, whereas pollStatus finds its fields at the
    // top level.
    co_return VideoGenerationModel::fromJson(member(answer.object(), u"generation"_s));
}

QCoro::Task<VideoGenerationModel> AvatarApiService::pollStatus(QString jobId)
{
    // The id is a path segment of its own, encoded, so it cannot reach another route.
    const Request request = plain("GET", backend_request::path(u"/avatar/status/%1"_s, jobId), statusTimeout);
    const Answer answer = co_await backend_request::send(request);
    _check(answer, u"pollStatus"_s);
    co_return VideoGenerationModel::fromJson(answer.object());
}

QCoro::Task<QJsonObject> AvatarApiService::fetchHistory(int page, int limit)
{
    Request request = plain("GET", u"/avatar/history"_s, historyTimeout);
    request.query = {{u"page"_s, QString::number(page)}, {u"limit"_s, QString::number(limit)}};
    const Answer answer = co_await backend_request::send(request);
    _check(answer, u"fetchHistory"_s);
    // Handed on unread, so checking "data" and "total" is up to the caller.
    co_return answer.object();
}

QCoro::Task<> AvatarApiService::deleteVideo(QString jobId)
{
    const Request request = plain("DELETE", backend_request::path(u"/avatar/video/%1"_s, jobId), statusTimeout);
    const Answer answer = co_await backend_request::send(request);
    // Success is judged by the status alone; the body is ignored.
    _check(answer, u"deleteVideo"_s);
}
