/*
 * Serves the media tools over HTTP: pictures painted from text or from a picture, captions,
 * voiceovers, reframing, background removal and music suggestions. Long work runs as a job: a
 * route checks the input, packs it into a JSON object, starts the job and answers at once with its
 * id, and a work function later reads the same keys back and returns a link. Shorter work goes
 * through answerAside(), which holds the request open until the result is ready. Uploads and
 * results share the uploads folder, so each path must say who removes a temporary file. The job
 * kinds are registered before the routes that start them.
 */
#include "routes/routes.h"

#include "http/http_error.h"
#include "http/http_server.h"
#include "http/router.h"
#include "jobs/editor_render.h"
#include "jobs/job_engine.h"
#include "jobs/media_captions.h"
#include "jobs/media_images.h"
#include "jobs/media_music.h"
#include "jobs/media_voiceover.h"
#include "log.h"
#include "routes/multipart_form.h"
#include "routes/video_source.h"
#include "routes/workspace_access.h"
#include "server_context.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include <memory>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// Applies to prompts and negative prompts alike. In Form::text() the count is of UTF-16 units, so
// an emoji outside the basic plane uses two, and a text of exactly 2000 still passes.
constexpr int maxPromptLength = 2000;
using uploads::maxVideoBytes;
// Passed to the caption, voiceover and music measuring work; the picture tools are given no limit
// here.
constexpr std::chrono::minutes mediaTimeLimit{10};
// Used twice for image-to-image: by the route when the form has no strength, and by
// paintImageToImage() when the job input has none. Sharing the constant keeps the two defaults
// equal.
constexpr double imageStrength = 0.35;

// Reframing has its own, shorter list below: "21:9" is accepted for a new picture but refused by
// change-aspect-ratio.
const QStringList textToImageRatios = {u"1:1"_s, u"16:9"_s, u"9:16"_s, u"4:5"_s, u"3:2"_s, u"21:9"_s};
const QStringList outpaintRatios = {u"16:9"_s, u"9:16"_s, u"1:1"_s, u"4:5"_s, u"3:2"_s};
// These labels are also the values sent by clients. longestSideOf() compares against the second
// one letter for letter, so a label changed only here would still be accepted but painted at 1024.
const QStringList qualities = {u"Standard (1K)"_s, u"High Definition (2K)"_s};
const QStringList stylePresets = {u"none"_s,    u"photorealistic"_s, u"cinematic"_s,  u"high_contrast_yt"_s,
                                  u"cyberpunk"_s, u"3d_render"_s,     u"anime"_s,      u"minimalist"_s,
                                  u"fantasy"_s};
const QStringList captionLanguages = {u"English"_s, u"Hindi"_s,  u"Spanish"_s,  u"French"_s,  u"German"_s,
                                      u"Portuguese"_s, u"Arabic"_s, u"Japanese"_s, u"Korean"_s, u"Italian"_s};
// The caption styles: the generator's effects and the kinetic presets.
const QStringList &captionEffects()
{
    // Built on the first call and not at program start, because the order in which globals of
    // different source files are initialised is not fixed and presetIds() belongs to another one.
    // Later calls return the same list.
    static const QStringList effects = QStringList{u"none"_s, u"fadeIn"_s, u"typewriter"_s, u"highlight"_s}
                                       + media_captions::presetIds();
    return effects;
}
// Accepted as a language by the voiceover route only, which appends it to a copy of
// captionLanguages; the caption routes refuse it.
const QString clonedVoicesEntry = u"✨ My Cloned Voices"_s;

int longestSideOf(const QString &quality)
{
    // Any label other than the 2K one gives 1024, including an empty string from a job input
    // without a quality.
    return quality == u"High Definition (2K)"_s ? 2048 : 1024;
}

// The multipart form of an upload: its text fields and files, read once.
class Form {
public:
    // Parsing happens here once, and every getter searches the same list. The getters rely on
    // refuse() not returning: file() has no return statement after it.
    explicit Form(const RequestContext &request) : _parts(multipartParts(request)) {}

    // A text field: absent gives the fallback; one longer than the limit is refused.
    QString text(const QString &name, int maxLength, const QString &fallback = {}) const
    {
        // The first matching part wins when a field is sent twice. A part with a file name is
        // skipped even if its name matches, so an upload cannot stand in for a text field.
        for (const auto &part : _parts) {
            if (part.name != name || part.fileName)
                continue;
            const auto value = QString::fromUtf8(part.data);
            if (value.size() > maxLength)
                refuse(u"%1 is too long."_s.arg(name));
            return value;
        }
        return fallback;
    }
    QString choice(const QString &name, const QStringList &allowed, const QString &fallback) const
    {
        // The fallback replaces an absent field only. A field sent empty stays empty and is
        // refused unless the list contains an empty entry, which differs from number() and
        // colourOf().
        const auto value = text(name, 100, fallback);
        if (!allowed.contains(value))
            refuse(u"%1 must be one of: %2."_s.arg(name, allowed.join(u", "_s)));
        return value;
    }
    double number(const QString &name, double low, double high, double fallback) const
    {
        // Empty and absent are treated alike here, since text() gives an empty string for both.
        // The fallback is returned without a range check, so callers must pass one that fits.
        const auto value = text(name, 40);
        if (value.isEmpty())
            return fallback;
        bool ok = false;
        const double n = value.toDouble(&ok);
        // Both ends are allowed: for a font size from 6 to 96, "6" and "96" pass while "5.9" and
        // "12px" are refused, the latter because the whole text must parse.
        if (!ok || n < low || n > high)
            refuse(u"%1 must be a number from %2 to %3."_s.arg(name).arg(low).arg(high));
        return n;
    }
    // Gives a reference into the form's own list, so it must not be used after the Form is gone.
    // Only a part with a file name counts as a file.
    const FormPart &file(const QString &name) const
    {
        for (const auto &part : _parts)
            if (part.name == name && part.fileName)
                return part;
        refuse(u"The file \"%1\" is missing."_s.arg(name));
    }

private:
    QList<FormPart> _parts;
};

// The size is checked before the content, giving 413 or 415. The type is judged from the bytes and
// not from the file name. The returned array is a value of its own, so it may outlive the form,
// which the work passed to answerAside() needs.
QByteArray imageOf(const Form &form)
{
    const auto &part = form.file(u"image"_s);
    if (part.data.size() > uploads::maxImageBytes)
        throw HttpError(413, u"The image is larger than 10 MB."_s);
    if (uploads::imageTypeOf(part.data).isEmpty())
        throw HttpError(415, u"The upload must be a PNG, JPEG, WebP or GIF image."_s);
    return part.data;
}

// A colour sent as "#rrggbb".
QColor colourOf(const Form &form, const QString &name, const QColor &fallback)
{
    // QColor also understands names such as "red" and forms such as "#fff"; this pattern holds
    // clients to six hex digits. An empty field gives the fallback before the pattern is tried.
    static const QRegularExpression hex(u"^#[0-9a-fA-F]{6}$"_s);
    const auto value = form.text(name, 20);
    if (value.isEmpty())
        return fallback;
    if (!hex.match(value).hasMatch())
        refuse(u"%1 must be a colour written as #rrggbb."_s.arg(name));
    return QColor(value);
}

// Stores an uploaded video under a fresh name; gives its path. The jobs remove it when they end.
QString storeVideo(const FormPart &part, const QString &uploadsDir)
{
    // uploads::storeVideo() gives a name inside the folder, and the join turns it into the path
    // that goes into a job's video_path or to the music measuring.
    return QDir(uploadsDir).filePath(uploads::storeVideo(part, uploadsDir));
}

QString storePng(const QString &uploadsDir, const QString &baseUrl, const QByteArray &png)
{
    // A random name per picture means results do not overwrite one another and need no lookup. The
    // link uses the same name under /uploads/.
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + u".png"_s;
    QFile file(QDir(uploadsDir).filePath(name));
    // A short write counts as a failure too, so no link is given for a picture that was only
    // partly accepted. The error is a plain exception and not an HttpError because this runs
    // inside a job, after the request was answered.
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size())
        throw std::runtime_error("The image could not be stored.");
    return baseUrl + u"/uploads/"_s + name;
}

QString workspaceOf(ServerContext &context, const RequestContext &request, const QString &workspaceId)
{
    // No workspace id means the job belongs to no workspace, so there is no right to check.
    // Otherwise read access is required before the id is handed back.
    if (workspaceId.isEmpty())
        return {};
    requireWorkspaceAccess(context.database, workspaceId, request.user().uid, Need::Read);
    return workspaceId;
}

QList<jobs::Stage> stages(const QString &first, const QString &second)
{
    using std::chrono::milliseconds;
    // The stage ids and times are the same for every kind registered here; only the two labels
    // differ, for example "Speaking" and "Mixing" for a voiceover.
    return {{u"queued"_s, u"Queued"_s, milliseconds{200}},
            {u"working"_s, first, milliseconds{400}},
            {u"finishing"_s, second, milliseconds{300}}};
}

// What the work of a job gave as its one stored link.
jobs::Outcome linkOutcome(ServerContext &, const QJsonObject &, const QJsonValue &worked)
{
    // Every work function in this group must therefore return an object with a "url" entry;
    // without it the job would end with an empty link. The whole object is kept as the result, so
    // extra entries such as transcript_source survive.
    return {.result = worked, .resultUrl = worked.toObject().value(u"url"_s).toString()};
}

void removeInputVideo(ServerContext &, const QJsonObject &job)
{
    // The path is read from the job's stored input, where the upload routes put it under
    // video_path. An input without that key gives an empty path and nothing is removed.
    const auto path = job.value(u"input"_s).toObject().value(u"video_path"_s).toString();
    if (!path.isEmpty())
        QFile::remove(path);
}

QJsonValue paintTextToImage(const QJsonObject &input, const jobs::Workshop &workshop)
{
    const auto frame = media_images::frameOf(input.value(u"aspect_ratio"_s).toString(),
                                             longestSideOf(input.value(u"quality"_s).toString()));
    // Seed and negative prompt are joined into one text: seed 7 with "blur" gives "7blur". Without
    // a seed the first half is empty, so the negative prompt stands alone.
    const auto png = media_images::generate(input.value(u"prompt"_s).toString(), input.value(u"style_preset"_s).toString(),
                                            input.value(u"seed"_s).toVariant().toString()
                                                + input.value(u"negative_prompt"_s).toString(),
                                            frame);
    return QJsonObject{{u"url"_s, storePng(workshop.uploadsDir, workshop.baseUrl, png)}};
}

QJsonValue paintImageToImage(const QJsonObject &input, const jobs::Workshop &workshop)
{
    const auto sourcePath = input.value(u"source_path"_s).toString();
    QFile file(sourcePath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("The source image is no longer available.");
    const auto source = file.readAll();
    // The source is closed and removed as soon as its bytes are in memory, before the painting
    // starts. A failing reimagine() thus leaves no upload behind, but the file can be read only
    // once: running the same input again ends in the error above. Closing comes first because some
    // platforms refuse to remove an open file.
    file.close();
    QFile::remove(sourcePath);
    const auto png = media_images::reimagine(source, input.value(u"prompt"_s).toString(),
                                             input.value(u"style_preset"_s).toString(),
                                             input.value(u"strength"_s).toDouble(imageStrength),
                                             longestSideOf(input.value(u"quality"_s).toString()));
    return QJsonObject{{u"url"_s, storePng(workshop.uploadsDir, workshop.baseUrl, png)}};
}

QJsonValue burnCaptions(const QJsonObject &input, const jobs::Workshop &workshop)
{
    // The keys are read without fallbacks, so a missing one would become an empty text, false or
    // 0. Both branches of /captions/generate must write the full set; a new style setting has to
    // be added in all three places.
    media_captions::Style style;
    style.language = input.value(u"language"_s).toString();
    style.position = input.value(u"position"_s).toString();
    style.effect = input.value(u"effect"_s).toString();
    style.textColor = QColor(input.value(u"text_color"_s).toString());
    style.bgColor = QColor(input.value(u"bg_color"_s).toString());
    style.showBg = input.value(u"show_bg"_s).toBool();
    style.bgOpacity = input.value(u"bg_opacity"_s).toDouble();
    style.fontSize = input.value(u"font_size"_s).toDouble();
    style.autoEmojis = input.value(u"auto_emojis"_s).toBool();
    // The lambda holds its own copy of the workshop, so the settings can be passed on without
    // depending on the caller's reference. The same stop check is also given to videoSourcePath(),
    // so a stop can be noticed while the source is being fetched as well as during burning.
    const media_captions::Settings settings{.uploadsDir = workshop.uploadsDir, .timeLimit = mediaTimeLimit,
                                            .stopRequested = [workshop] { return workshop.stopRequested(); }};
    const auto result = media_captions::burn(videoSourcePath(input, workshop.uploadsDir, settings.stopRequested), style,
                                             settings);
    // The video is linked under the editor's renders, while the two subtitle files go through the
    // /captions/files route below, which accepts only names of its expected shape.
    const QJsonObject links{{u"video_url"_s, QString(workshop.baseUrl + u"/editor/renders/"_s + result.videoName)},
                            {u"srt_url"_s, QString(workshop.baseUrl + u"/captions/files/"_s + result.srtName)},
                            {u"vtt_url"_s, QString(workshop.baseUrl + u"/captions/files/"_s + result.vttName)}};
    // The caption page reads the three links from the job's result link as JSON text.
    return QJsonObject{{u"url"_s, QString::fromUtf8(QJsonDocument(links).toJson(QJsonDocument::Compact))},
                       {u"transcript_source"_s, result.transcriptSource}};
}

QJsonValue renderVoiceover(const QJsonObject &input, const jobs::Workshop &workshop)
{
    media_voiceover::Request request;
    // The path is taken straight from the input, unlike in burnCaptions(), because a voiceover
    // starts from an uploaded file and never from a link.
    request.videoPath = input.value(u"video_path"_s).toString();
    request.voiceId = input.value(u"voice_id"_s).toString();
    request.language = input.value(u"language"_s).toString();
    request.speed = input.value(u"speed"_s).toDouble(1.0);
    request.title = input.value(u"title"_s).toString();
    const media_voiceover::Settings settings{.uploadsDir = workshop.uploadsDir, .timeLimit = mediaTimeLimit,
                                             .stopRequested = [workshop] { return workshop.stopRequested(); }};
    const auto name = media_voiceover::render(request, settings);
    return QJsonObject{{u"url"_s, QString(workshop.baseUrl + u"/editor/renders/"_s + name)}};
}

// Answers with what the work gives once it is done off the request thread.
Response answerAside(ServerContext &context, RequestContext &request, std::function<QJsonValue()> work,
                     std::function<Response(const QJsonValue &)> answer, QString failureDetail)
{
    // Taking the responder moves the duty to answer from the handler to the callback. The shared
    // pointer keeps it alive after the handler has returned and keeps the callback copyable, as
    // std::function requires.
    auto responder = std::make_shared<Responder>(request.takeResponder());
    context.jobs.runAside(std::move(work), [responder, answer = std::move(answer),
                                            failureDetail = std::move(failureDetail)](const QJsonValue &value,
                                                                                      std::exception_ptr failure) {
        // The lambda is called on the spot to get one response from every branch. Because answer()
        // runs inside the try block, an exception while building the reply is turned into an error
        // response just like a failure of the work.
        const auto response = [&] {
            try {
                if (failure)
                    std::rethrow_exception(failure);
                return answer(value);
            } catch (const HttpError &refusal) {
                return Response::json(refusal.body(), refusal.status());
            } catch (const std::exception &error) {
                // The tools' messages are meant for the user; they never carry a path.
                qCInfo(lcBackend) << "media: a tool answer failed:" << error.what();
                return Response::error(422, failureDetail.isEmpty() ? QString::fromUtf8(error.what()) : failureDetail);
            }
        }();
        writeResponse(*responder, response);
    });
    // Tells the server that the reply comes later through the responder; the handler must not
    // produce a second one.
    return Response::takenOver();
}

QByteArray pngFromAside(const QJsonValue &value)
{
    // A QJsonValue cannot hold raw bytes, so the work encodes the PNG as base64 and this undoes
    // it. Base64 is plain ASCII, so the Latin-1 round trip loses nothing.
    return QByteArray::fromBase64(value.toString().toLatin1());
}

} // namespace

// The handlers keep a reference to the context, so it must outlive the router. The kind names
// registered first must match the strings given to jobs.start() further down.
void registerMediaToolRoutes(Router &router, ServerContext &context)
{
    jobs::JobEngine::registerKind(u"text_to_image"_s, jobs::Kind{.stages = stages(u"Painting"_s, u"Polishing"_s),
                                                                 .work = paintTextToImage, .finish = linkOutcome});
    jobs::JobEngine::registerKind(u"image_to_image"_s, jobs::Kind{.stages = stages(u"Re-imagining"_s, u"Polishing"_s),
                                                                  .work = paintImageToImage, .finish = linkOutcome});
    // Captions and voiceovers have an ended hook because their uploaded video has to stay until
    // the job is over. Image-to-image needs none, as its work removes the source itself.
    jobs::JobEngine::registerKind(u"captions"_s, jobs::Kind{.stages = stages(u"Transcribing"_s, u"Burning in captions"_s),
                                                            .work = burnCaptions, .finish = linkOutcome,
                                                            .ended = removeInputVideo});
    jobs::JobEngine::registerKind(u"voiceover"_s, jobs::Kind{.stages = stages(u"Speaking"_s, u"Mixing"_s),
                                                             .work = renderVoiceover, .finish = linkOutcome,
                                                             .ended = removeInputVideo});

    const BodyFields textToImageBody{field::text(u"prompt"_s, maxPromptLength).required(),
                                     field::name(u"aspect_ratio"_s), field::name(u"model"_s),
                                     field::name(u"quality"_s), field::name(u"style_preset"_s),
                                     field::text(u"negative_prompt"_s, maxPromptLength), field::number(u"seed"_s),
                                     field::name(u"workspace_id"_s)};
    // The wrapper looks for the workspace in the body and accepts its absence, so this handler
    // reads workspace_id without a check of its own. The multipart routes have no such wrapper and
    // check the workspace by hand after parsing the form.
    router.post(u"/generate/text-to-image"_s, textToImageBody, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto prompt = body.value(u"prompt"_s).toString();
        if (prompt.trimmed().isEmpty())
            refuse(u"prompt must not be empty."_s);
        // A value that is absent or not a string falls back to the default; a string outside the
        // list is refused.
        const auto pick = [&body](const QString &key, const QStringList &allowed, const QString &fallback) {
            const auto value = body.value(key).toString(fallback);
            if (!allowed.contains(value))
                refuse(u"%1 must be one of: %2."_s.arg(key, allowed.join(u", "_s)));
            return value;
        };
        QJsonObject input{{u"prompt"_s, prompt},
                          {u"aspect_ratio"_s, pick(u"aspect_ratio"_s, textToImageRatios, u"1:1"_s)},
                          {u"model"_s, body.value(u"model"_s).toString(u"flux-schnell"_s)},
                          {u"quality"_s, pick(u"quality"_s, qualities, u"Standard (1K)"_s)},
                          {u"style_preset"_s, pick(u"style_preset"_s, stylePresets, u"none"_s)},
                          {u"negative_prompt"_s, body.value(u"negative_prompt"_s).toString()}};
        // A null seed counts as not sent. Anything that is not a number reads as -1 and is
        // refused, as is 1.5, whose floor is 1. The largest accepted value is 4294967295, which a
        // double holds exactly, so the conversion to qint64 changes nothing.
        if (body.contains(u"seed"_s) && !body.value(u"seed"_s).isNull()) {
            const double seed = body.value(u"seed"_s).toDouble(-1);
            if (seed < 0 || seed != std::floor(seed) || seed > 4294967295.0)
                refuse(u"seed must be a whole number of 0 or more."_s);
            input.insert(u"seed"_s, qint64(seed));
        }
        const auto workspaceId = body.value(u"workspace_id"_s).toString();
        // The job title is the trimmed prompt cut to 120 characters; the input keeps the prompt as
        // it was sent.
        const auto job = context.jobs.start(request.user().uid, workspaceId, u"text_to_image"_s,
                                            prompt.trimmed().left(120), input);
        return Response::json(QJsonObject{{u"job_id"_s, job.value(u"id"_s)}, {u"status"_s, job.value(u"status"_s)}});
    }, WorkspaceIn::Body, WorkspaceNamed::Optional));

    router.post(u"/generate/image-to-image"_s, BodyFields::multipart(), [&context](RequestContext &request) {
        const Form form(request);
        const auto source = imageOf(form);
        const auto prompt = form.text(u"prompt"_s, maxPromptLength);
        if (prompt.trimmed().isEmpty())
            refuse(u"prompt must not be empty."_s);
        const double strength = form.number(u"strength"_s, 0.0, 1.0, imageStrength);
        // All fields and the workspace are checked before the source is written, so a refused
        // request leaves no file in the uploads folder.
        const QJsonObject fields{{u"prompt"_s, prompt},
                                 {u"strength"_s, strength},
                                 {u"model"_s, form.text(u"model"_s, 100, u"flux-dev"_s)},
                                 {u"quality"_s, form.choice(u"quality"_s, qualities, u"Standard (1K)"_s)},
                                 {u"style_preset"_s, form.choice(u"style_preset"_s, stylePresets, u"none"_s)},
                                 {u"negative_prompt"_s, form.text(u"negative_prompt"_s, maxPromptLength)},
                                 {u"seed"_s, form.text(u"seed"_s, 40)}};
        const auto workspaceId = workspaceOf(context, request, form.text(u"workspace_id"_s, 100));
        // The source waits in the uploads folder for the job's work, which removes it.
        const auto sourcePath = QDir(context.uploadsDir).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces)
                                                                  + u".source"_s);
        QFile file(sourcePath);
        if (!file.open(QIODevice::WriteOnly) || file.write(source) != source.size())
            throw HttpError(500, u"The image could not be stored."_s);
        // Closing flushes the buffered bytes to disk. It has to happen before the job is started,
        // since the work may open the file at once.
        file.close();
        QJsonObject input = fields;
        input.insert(u"source_path"_s, sourcePath);
        const auto job = context.jobs.start(request.user().uid, workspaceId, u"image_to_image"_s,
                                            prompt.trimmed().left(120), input);
        return Response::json(QJsonObject{{u"job_id"_s, job.value(u"id"_s)}, {u"status"_s, job.value(u"status"_s)}});
    });

    router.post(u"/edit/change-aspect-ratio"_s, BodyFields::multipart(), [&context](RequestContext &request) {
        const Form form(request);
        const auto source = imageOf(form);
        const auto ratio = form.choice(u"aspect_ratio"_s, outpaintRatios, u"16:9"_s);
        // Model and prompt are read just for their length check; outpaint() is given the picture
        // and the ratio alone.
        form.text(u"model"_s, 100);
        form.text(u"prompt"_s, maxPromptLength);
        // The work captures its inputs by value, because the form and the request handler's locals
        // may be gone by the time it runs.
        return answerAside(
            context, request,
            [source, ratio] { return QJsonValue(QString::fromLatin1(media_images::outpaint(source, ratio).toBase64())); },
            [](const QJsonValue &value) { return Response::bytes(pngFromAside(value), "image/png"); }, {});
    });

    router.post(u"/edit/remove-background"_s, BodyFields::multipart(), [&context](RequestContext &request) {
        const Form form(request);
        const auto source = imageOf(form);
        // Read only so that an overlong model name is refused; cutOut() takes the picture alone.
        form.text(u"model"_s, 100);
        return answerAside(
            context, request,
            [source] { return QJsonValue(QString::fromLatin1(media_images::cutOut(source).toBase64())); },
            [](const QJsonValue &value) { return Response::bytes(pngFromAside(value), "image/png"); }, {});
    });

    // The caption page sends a link as JSON, or a file as a form; the caption generator a form.
    router.post(u"/captions/generate"_s, BodyFields::raw(maxVideoBytes + 1024 * 1024), [&context](RequestContext &request) {
        const auto &uid = request.user().uid;
        if (request.declaresJson()) {
            const auto body = request.jsonObject();
            // These helpers are stricter than the one for text-to-image: absent and null give the
            // fallback, but a value of another type is refused. A show_bg of "true" in quotes
            // fails here, whereas the form branch expects exactly that text.
            const auto text = [&body](const QString &key, const QString &fallback) {
                const auto value = body.value(key);
                if (!value.isUndefined() && !value.isNull() && !value.isString())
                    refuse(u"%1 must be a text."_s.arg(key));
                return value.toString(fallback);
            };
            const auto flag = [&body](const QString &key, bool fallback) {
                const auto value = body.value(key);
                if (!value.isUndefined() && !value.isNull() && !value.isBool())
                    refuse(u"%1 must be true or false."_s.arg(key));
                return value.toBool(fallback);
            };
            const auto pick = [&text](const QString &key, const QStringList &allowed, const QString &fallback) {
                const auto value = text(key, fallback);
                if (!allowed.contains(value))
                    refuse(u"%1 must be one of: %2."_s.arg(key, allowed.join(u", "_s)));
                return value;
            };
            const auto workspaceId = readableWorkspace(context, text(u"workspace_id"_s, {}).left(200), uid);
            const auto link = text(u"video_url"_s, {});
            // Colours, opacity and font size cannot be chosen in the JSON branch. The fixed values
            // equal the form branch's defaults, so a request without style settings looks the same
            // either way.
            QJsonObject input{
                {u"language"_s, pick(u"language"_s, captionLanguages, u"English"_s)},
                {u"position"_s, pick(u"position"_s, {u"top"_s, u"middle"_s, u"bottom"_s}, u"bottom"_s)},
                {u"effect"_s, pick(u"effect"_s, captionEffects(), u"none"_s)},
                {u"text_color"_s, u"#ffffff"_s},
                {u"bg_color"_s, u"#000000"_s},
                {u"show_bg"_s, flag(u"show_bg"_s, true)},
                {u"auto_emojis"_s, flag(u"auto_emojis"_s, false)},
                {u"bg_opacity"_s, 0.6},
                {u"font_size"_s, 16},
            };
            // The source's own fields are merged into the input for videoSourcePath() to read when
            // the job runs. An equal key would replace the setting above it, so the two sets of
            // keys must stay apart.
            const auto source = videoSourceOf(link, context);
            for (auto it = source.constBegin(); it != source.constEnd(); ++it)
                input.insert(it.key(), it.value());
            const auto name = videoSourceName(link);
            const auto job = context.jobs.start(uid, workspaceId, u"captions"_s,
                                                name.isEmpty() ? u"Captions"_s : name, input);
            return Response::json(QJsonObject{{u"job_id"_s, job.value(u"id"_s)}, {u"status"_s, job.value(u"status"_s)}});
        }
        const Form form(request);
        // The form carries text only, so switches are matched against "true" and "false" and then
        // turned into booleans; "1" is refused. name() writes a colour back as lower-case #rrggbb,
        // the form burnCaptions() parses.
        const QJsonObject settings{
            {u"language"_s, form.choice(u"language"_s, captionLanguages, u"English"_s)},
            {u"position"_s, form.choice(u"position"_s, {u"top"_s, u"middle"_s, u"bottom"_s}, u"bottom"_s)},
            {u"effect"_s, form.choice(u"effect"_s, captionEffects(), u"none"_s)},
            {u"text_color"_s, colourOf(form, u"text_color"_s, Qt::white).name()},
            {u"bg_color"_s, colourOf(form, u"bg_color"_s, Qt::black).name()},
            {u"show_bg"_s, form.choice(u"show_bg"_s, {u"true"_s, u"false"_s}, u"true"_s) == u"true"_s},
            {u"auto_emojis"_s, form.choice(u"auto_emojis"_s, {u"true"_s, u"false"_s}, u"false"_s) == u"true"_s},
            {u"bg_opacity"_s, form.number(u"bg_opacity"_s, 0.0, 1.0, 0.6)},
            {u"font_size"_s, form.number(u"font_size"_s, 6, 96, 16)},
        };
        const auto workspaceId = readableWorkspace(context, form.text(u"workspace_id"_s, 200), uid);
        const auto &video = form.file(u"video"_s);
        QJsonObject input = settings;
        // Storing comes after every check, since the ended hook that removes the video exists only
        // for a started job.
        input.insert(u"video_path"_s, storeVideo(video, context.uploadsDir));
        const auto job = context.jobs.start(uid, workspaceId, u"captions"_s,
                                            video.fileName.value_or(u"Captions"_s).left(120), input);
        return Response::json(QJsonObject{{u"job_id"_s, job.value(u"id"_s)}, {u"status"_s, job.value(u"status"_s)}});
    });

    // The extra 1024 * 1024 bytes leave room beside a video of the largest size for the other
    // fields and the multipart boundaries.
    router.post(u"/voiceover/generate"_s, BodyFields::raw(maxVideoBytes + 1024 * 1024), [&context](RequestContext &request) {
        const Form form(request);
        const auto voiceId = form.text(u"voice_id"_s, 200);
        if (voiceId.trimmed().isEmpty())
            refuse(u"voice_id must not be empty."_s);
        QStringList languages = captionLanguages;
        languages.append(clonedVoicesEntry);
        const auto &video = form.file(u"video"_s);
        // Drops the folder and the last extension only: "my.clip.mp4" gives "my.clip". If nothing
        // is left, the job is called "Voiceover" while the input keeps the empty title.
        const auto title = QFileInfo(video.fileName.value_or(QString())).completeBaseName();
        QJsonObject input{{u"voice_id"_s, voiceId},
                          {u"language"_s, form.choice(u"language"_s, languages, u"English"_s)},
                          {u"speed"_s, form.number(u"speed"_s, 0.5, 2.0, 1.0)},
                          {u"title"_s, title.left(120)}};
        // Added after the object is built because choice() and number() may still refuse, and a
        // video stored earlier would then have no job to remove it.
        input.insert(u"video_path"_s, storeVideo(video, context.uploadsDir));
        // The workspace id is left empty, so a voiceover belongs to the user alone.
        const auto job = context.jobs.start(request.user().uid, {}, u"voiceover"_s,
                                            title.isEmpty() ? u"Voiceover"_s : title.left(120), input);
        return Response::json(QJsonObject{{u"job_id"_s, job.value(u"id"_s)}, {u"status"_s, job.value(u"status"_s)}});
    });

    router.post(u"/music/suggest"_s, BodyFields::raw(maxVideoBytes + 1024 * 1024), [&context](RequestContext &request) {
        const Form form(request);
        const auto path = storeVideo(form.file(u"video"_s), context.uploadsDir);
        // No job is started, so no ended hook applies and the work must remove the video itself.
        return answerAside(
            context, request,
            [path, baseUrl = context.baseUrl] {
                // Set up before the measuring so that the upload is removed whether the work
                // returns or throws. The guard refers to the path held by the enclosing lambda,
                // which outlives it.
                const auto cleanUp = qScopeGuard([&path] { QFile::remove(path); });
                const auto footage = media_music::measure(path, mediaTimeLimit);
                return QJsonValue(QJsonObject{{u"vibe"_s, media_music::vibeOf(media_music::energyOf(footage))},
                                              {u"suggestions"_s, media_music::suggest(footage, baseUrl)}});
            },
            [](const QJsonValue &value) { return Response::json(value); }, {});
    });

    // The catalogue's clips, made on first use and kept; public like the other media links.
    router.get(u"/music/tracks/{name}"_s, [&context](RequestContext &request) {
        const auto name = request.param(u"name"_s);
        if (!name.endsWith(u".wav"_s))
            throw HttpError::notFound();
        // Cuts the four characters of ".wav", so "calm.wav" is looked up as "calm". The file path
        // below is built from the id of the track that was found, not from the requested name.
        const auto *track = media_music::findTrack(name.chopped(4));
        if (!track)
            throw HttpError::notFound();
        const auto path = QDir(context.uploadsDir).filePath(u"music-"_s + track->id + u".wav"_s);
        QFile file(path);
        // A file that cannot be opened is taken as not made yet. The clip is rendered and answered
        // from memory, so storing it is only a saving for later requests: if the file cannot be
        // written, this one still succeeds and the next renders again.
        if (!file.open(QIODevice::ReadOnly)) {
            const auto clip = media_music::renderClip(*track);
            QFile out(path);
            if (out.open(QIODevice::WriteOnly))
                out.write(clip);
            // Clients and shared caches may keep the clip for 86400 seconds, which is one day.
            return Response::bytes(clip, "audio/wav").withHeader("Cache-Control", "public, max-age=86400");
        }
        return Response::bytes(file.readAll(), "audio/wav").withHeader("Cache-Control", "public, max-age=86400");
    }, Router::Access::Public);

    router.get(u"/captions/files/{name}"_s, [&context](RequestContext &request) {
        // Matches a lower-case UUID without braces followed by .srt or .vtt. The uploads folder
        // also holds videos and pictures, and this keeps the route to subtitle names. A name of
        // another shape gets the same 404 as a missing file.
        static const QRegularExpression pattern(
            u"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.(srt|vtt)$"_s);
        const auto name = request.param(u"name"_s);
        if (!pattern.match(name).hasMatch())
            throw HttpError::notFound();
        QFile file(QDir(context.uploadsDir).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            throw HttpError::notFound();
        // With two endings admitted by the pattern, whatever is not .vtt is sent as SubRip. The
        // attachment header makes browsers save the file instead of showing it.
        const QByteArray type = name.endsWith(u".vtt"_s) ? "text/vtt; charset=utf-8" : "application/x-subrip; charset=utf-8";
        return Response::bytes(file.readAll(), type)
            .withHeader("Content-Disposition", "attachment; filename=\"" + name.toLatin1() + "\"");
    }, Router::Access::Public);
}

} // namespace backend
