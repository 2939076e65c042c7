/*
 * Serves the talking avatars: creating one from three photos, generating a narrated video from it,
 * and reading, listing or deleting the results. A generate request is cut into scenes that pair a
 * photo with a piece of the script, and the whole is handed to the job engine as JSON input. The
 * worker function renders from that input alone; the finishing function then writes the file to
 * the video's row and builds the link. A saved video's row and its job share one id, which is how
 * status, cancelling and completion find each other. Incognito videos have no row, so their data
 * is carried in the job's input and read back from there.
 */
#include "routes/routes.h"

#include "clock.h"
#include "generate/post_text.h"
#include "http/http_error.h"
#include "http/router.h"
#include "jobs/editor_render.h"
#include "jobs/job_engine.h"
#include "jobs/long_form_render.h"
#include "routes/avatar_catalogue.h"
#include "routes/multipart_form.h"
#include "routes/video_source.h"
#include "server_context.h"
#include "store/avatar_store.h"
#include "store/stored_values.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include <cmath>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// Ties three places together: the job kind is registered under it, jobs are started with it, and
// heldVideo() uses it to refuse jobs of other features.
const QString feature = u"avatar_creation"_s;
constexpr int maxNameLength = 100;
constexpr int maxScriptLength = 3000;
constexpr int maxPromptLength = 1000;
constexpr int maxScenes = 12;
constexpr int maxPageLimit = 100;
constexpr qint64 maxSampleBytes = 50 * 1024 * 1024;
constexpr double wordsPerSecond = 2.5;
constexpr double minSceneSeconds = 2.0;
constexpr double maxSceneSeconds = 20.0;
constexpr std::chrono::minutes renderLimit{10};
constexpr QSize portraitSize{384, 384};
constexpr QSize videoFrame{640, 360};
// The order matters. The first side is the thumbnail, ensureStockPhotos() turns the figure by
// position in this list, and created avatars store their photos in the same order. With "_image"
// added, the names are also the form parts of an upload.
const QStringList sides = {u"front"_s, u"left"_s, u"right"_s};

// The server's own presenters: painted once into the uploads folder under names derived from
// their keys, so their links stay the same from one run to the next.
struct StockAvatar {
    // Feeds the derived ids and file names. Changing a key gives the avatar a new id, and videos
    // already stored under the old one no longer lead to it.
    const char *key;
    const char *name;
    // A hue in degrees, 0 to 359, that colours the background, the clothes and the hair.
    int hue;
};
constexpr StockAvatar stockAvatars[] = {
    {"nova", "Nova", 262}, {"atlas", "Atlas", 200}, {"maya", "Maya", 330}, {"kenji", "Kenji", 28}};

// A version 5 UUID is a hash of the namespace and the text, so equal text gives an equal id on any
// machine and in any run. Changing the namespace would change the id and the photo names of every
// stock avatar.
QString derivedId(const QString &text)
{
    static const QUuid space = QUuid::fromString(u"6f1c8f55-8a3e-4b6e-9d7a-2b7f3f0c4a11"_s);
    return QUuid::createUuidV5(space, text).toString(QUuid::WithoutBraces);
}

QString stockId(const StockAvatar &avatar)
{
    return derivedId(u"stock:"_s + QLatin1String(avatar.key));
}

// The side is part of the hashed text, as in "stock:nova:front", so each photo gets its own name
// and none equals the avatar's id.
QString stockPhoto(const StockAvatar &avatar, const QString &side)
{
    return derivedId(u"stock:"_s + QLatin1String(avatar.key) + u':' + side) + u".png"_s;
}

QString uploadLink(const QString &baseUrl, const QString &name)
{
    return baseUrl + u"/uploads/"_s + name;
}

// A head-and-shoulders figure turned to one side (-1 left, 0 front, 1 right). No text is drawn,
// so it needs no font database.
QByteArray paintPortrait(int hue, int turn)
{
    QImage image(portraitSize, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(QPointF(0, 0), QSizeF(portraitSize));
    QLinearGradient background(frame.topLeft(), frame.bottomRight());
    background.setColorAt(0, QColor::fromHsl(hue, 120, 200));
    // The modulo keeps the second hue within the colour circle: 330 becomes 370 and wraps to 10.
    background.setColorAt(1, QColor::fromHsl((hue + 40) % 360, 110, 120));
    p.fillRect(frame, background);
    const double w = frame.width();
    // About 23 pixels at a width of 384, with the sign of the turn. The neck takes 0.3 of it, head
    // and hair 0.4, eyes and mouth all of it; these unequal moves make the face seem turned
    // instead of merely displaced.
    const double shift = turn * w * 0.06;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromHsl(hue, 90, 60));
    // The ellipse reaches 1.26 times the width down, past the lower edge, so just its upper part
    // shows as shoulders.
    p.drawEllipse(QRectF(w * 0.14, w * 0.66, w * 0.72, w * 0.6));
    p.setBrush(QColor::fromHsl(24, 90, 170));
    p.drawRect(QRectF(w * 0.44 + shift * 0.3, w * 0.52, w * 0.12, w * 0.16));
    p.drawEllipse(QRectF(w * 0.31 + shift * 0.4, w * 0.2, w * 0.38, w * 0.42));
    p.setBrush(QColor::fromHsl(hue, 60, 45));
    QPainterPath hair;
    hair.addEllipse(QRectF(w * 0.29 + shift * 0.4, w * 0.15, w * 0.42, w * 0.22));
    p.drawPath(hair);
    p.setBrush(QColor(40, 30, 30));
    for (const double x : {0.43, 0.57})
        p.drawEllipse(QPointF(w * x + shift, w * 0.4), w * 0.018, w * 0.022);
    p.setPen(QPen(QColor(150, 70, 70), w * 0.012, Qt::SolidLine, Qt::RoundCap));
    // Qt measures arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
    // Starting at 200 and sweeping 140 degrees follows the lower edge of the ellipse, which draws
    // a smile.
    p.drawArc(QRectF(w * 0.44 + shift, w * 0.45, w * 0.12, w * 0.07), 200 * 16, 140 * 16);
    // The painter must be finished with the image before it is encoded.
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Cheap to call before any stock link is handed out, as a photo that exists is skipped. For the
// same reason a change to the painting does not show until the old files are removed. A file that
// cannot be opened is passed over, and the next call tries again.
void ensureStockPhotos(const QString &uploadsDir)
{
    const QDir folder(uploadsDir);
    for (const auto &avatar : stockAvatars) {
        for (int i = 0; i < sides.size(); ++i) {
            const auto path = folder.filePath(stockPhoto(avatar, sides.at(i)));
            if (QFileInfo::exists(path))
                continue;
            QFile file(path);
            // Position 0 is the front, 1 the left and 2 the right, given to the painter as 0, -1
            // and 1.
            if (file.open(QIODevice::WriteOnly))
                file.write(paintPortrait(avatar.hue, i == 0 ? 0 : i == 1 ? -1 : 1));
        }
    }
}

QJsonObject avatarJson(const QString &id, const QString &name, const QString &type,
                       const std::optional<QString> &thumbnail)
{
    return QJsonObject{{u"id"_s, id},
                       {u"avatar_name"_s, name},
                       {u"avatar_type"_s, type},
                       {u"avatar_thumbnail"_s, thumbnail ? QJsonValue(*thumbnail) : QJsonValue()}};
}

QJsonObject ownAvatarJson(const QString &baseUrl, const StoredAvatar &avatar)
{
    auto thumbnail = avatar.thumbnail;
    // The first photo, the front one, takes precedence over the stored thumbnail. The link is
    // built from the present base URL each time, since the row holds bare file names.
    if (!avatar.photos.isEmpty())
        thumbnail = uploadLink(baseUrl, avatar.photos.first());
    return avatarJson(avatar.id, avatar.name, avatar.type, thumbnail);
}

// The photos a video of the avatar is made from, as links; none when the user may not use it.
std::optional<QStringList> photosOf(ServerContext &context, const QString &avatarId, const QString &uid)
{
    // Stock avatars are open to every user and are tried first; anything else must be an avatar of
    // this user. An unknown id gives no value, which the caller answers as not found.
    for (const auto &stock : stockAvatars) {
        if (stockId(stock) != avatarId)
            continue;
        ensureStockPhotos(context.uploadsDir);
        QStringList links;
        for (const auto &side : sides)
            links.append(uploadLink(context.baseUrl, stockPhoto(stock, side)));
        return links;
    }
    const auto own = AvatarStore(context.database).avatar(avatarId, uid);
    if (!own)
        return std::nullopt;
    QStringList links;
    for (const auto &name : own->photos)
        links.append(uploadLink(context.baseUrl, name));
    // A returned list is never empty. The generate route relies on this when it takes the first
    // photo and divides by the number of photos.
    if (links.isEmpty())
        throw HttpError::unprocessable(u"This avatar has no photos to make a video from."_s);
    return links;
}

// The speech voice of a language and a voice id such as "en_uk_female_1".
QString speechVoiceOf(const QString &language, const QString &voiceId)
{
    static const QHash<QString, QString> voices = {{u"en"_s, u"en-us"_s}, {u"hi"_s, u"hi"_s}, {u"es"_s, u"es"_s},
                                                   {u"fr"_s, u"fr"_s},    {u"de"_s, u"de"_s}, {u"pt"_s, u"pt-br"_s},
                                                   {u"ja"_s, u"ja"_s},    {u"ko"_s, u"ko"_s}};
    // A language outside the table is spoken with the American English voice.
    auto voice = voices.value(language, u"en-us"_s);
    if (language == u"en"_s && voiceId.startsWith(u"en_uk"_s))
        voice = u"en-gb"_s;
    // "female" contains "male", so it has to be tested first. "en_uk_female_1" with language "en"
    // gives "en-gb+f3"; an id with neither word keeps the plain voice.
    if (voiceId.contains(u"female"_s))
        voice += u"+f3"_s;
    else if (voiceId.contains(u"male"_s))
        voice += u"+m3"_s;
    return voice;
}

// A short spoken script from the user's idea.
QString scriptFromPrompt(const QString &prompt)
{
    const auto topic = post_text::topicOf(prompt);
    const auto opening = topic_phrase::firstFitting(topic, {{topic_phrase::Fit::About, u"Let's talk about {t}."_s},
                                                            {topic_phrase::Fit::Any, u"{lead} Let's talk about it."_s}});
    return opening + u" Here is the one idea worth keeping: start small, stay consistent, and "
                     "share what you learn along the way. Try it this week, and tell me how it goes."_s;
}

// The script in spoken parts, a sentence or a few each, one part per scene.
QStringList partsOf(const QString &script)
{
    // The lookbehind splits at the space after the mark and leaves the mark on its sentence: "Hi.
    // Go on!" becomes "Hi." and "Go on!". Line breaks count as spaces, because the script is
    // simplified first.
    static const QRegularExpression sentenceEnd(u"(?<=[.!?])\\s+"_s);
    QStringList sentences;
    for (const auto &sentence : script.simplified().split(sentenceEnd, Qt::SkipEmptyParts))
        sentences.append(sentence.trimmed());
    if (sentences.isEmpty())
        return {};
    // Rounding up keeps the number of parts within maxScenes. Twelve sentences give one per part;
    // 25 give 25/12, rounded up to 3, and so nine parts, the last holding a single sentence.
    const int perPart = int(std::ceil(double(sentences.size()) / maxScenes));
    QStringList parts;
    for (qsizetype i = 0; i < sentences.size(); i += perPart)
        parts.append(sentences.mid(i, perPart).join(u' '));
    return parts;
}

// Speaking time at 2.5 words a second plus 0.8 seconds of air, held between the two limits. Ten
// words give 4.8 seconds; one word would give 1.2 and is raised to 2; sixty would give 24.8 and
// are cut to 20.
double secondsFor(const QString &text)
{
    const auto words = text.split(u' ', Qt::SkipEmptyParts).size();
    return qBound(minSceneSeconds, words / wordsPerSecond + 0.8, maxSceneSeconds);
}

// A photo set into a 16:9 frame, so that every video has one size and its captions room to
// stand whatever the photo's shape. Gives the framed still's stored name, empty on failure.
QString framedStill(const QString &photoLink, const jobs::Workshop &workshop)
{
    const editor_render::Settings where{.baseUrl = workshop.baseUrl, .uploadsDir = workshop.uploadsDir};
    // A link that leads to no readable picture leaves a null image, which ends here with an empty
    // name instead of an error.
    const QImage photo(editor_render::allowedAssetPath(photoLink, where));
    if (photo.isNull())
        return {};
    QImage frame(videoFrame, QImage::Format_RGB32);
    frame.fill(QColor(18, 18, 24));
    QPainter p(&frame);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The aspect ratio is kept and the rest stays dark. A 384 by 384 portrait becomes 360 by 360
    // and is drawn 140 pixels from the left, touching top and bottom.
    const auto fitted = photo.scaled(videoFrame, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    p.drawImage((videoFrame.width() - fitted.width()) / 2, (videoFrame.height() - fitted.height()) / 2, fitted);
    p.end();
    // A fresh name for each still, so that renders running side by side do not overwrite or remove
    // each other's files.
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + u".png"_s;
    return frame.save(QDir(workshop.uploadsDir).filePath(name), "PNG") ? name : QString();
}

// On a worker thread: the video from the avatar's photos, the script spoken and captioned.
QJsonValue renderVideo(const QJsonObject &input, const jobs::Workshop &workshop)
{
    // Everything the render needs comes from the job's input and the workshop. The stop check
    // captures the workshop by value, so the settings do not depend on the caller's reference.
    long_form::AssembleSettings settings{.baseUrl = workshop.baseUrl, .uploadsDir = workshop.uploadsDir,
                                         .timeLimit = renderLimit,
                                         .stopRequested = [workshop] { return workshop.stopRequested(); },
                                         .captions = true,
                                         .voice = input.value(u"speech_voice"_s).toString()};
    QJsonArray scenes;
    QHash<QString, QString> framed;   // photo link -> framed still
    for (const auto &value : input.value(u"scenes"_s).toArray()) {
        auto scene = value.toObject();
        const auto photo = scene.value(u"asset_url"_s).toString();
        // Scenes repeat the same few photos, so each photo is framed once and reused. A failure is
        // remembered too, as an empty name, and is not tried again for the next scene.
        if (!framed.contains(photo))
            framed.insert(photo, framedStill(photo, workshop));
        // When framing failed, the scene keeps its original link and goes to the assembly with the
        // photo as it is.
        if (!framed.value(photo).isEmpty())
            scene.insert(u"asset_url"_s, uploadLink(workshop.baseUrl, framed.value(photo)));
        scenes.append(scene);
    }
    // The framed stills are needed only while the video is assembled. They are removed after a
    // success and after an exception alike, but not earlier, as the scenes point at them.
    const auto removeFramed = [&] {
        for (const auto &name : framed)
            if (!name.isEmpty())
                QFile::remove(QDir(workshop.uploadsDir).filePath(name));
    };
    long_form::Assembled built;
    try {
        built = long_form::assemble(scenes, settings);
    } catch (...) {
        // The exception is passed on after the clean-up, so the job still learns that the render
        // failed.
        removeFramed();
        throw;
    }
    removeFramed();
    // These two keys are what finishVideo() reads from the worker's result.
    return QJsonObject{{u"file_name"_s, built.fileName}, {u"notes"_s, QJsonArray::fromStringList(built.notes)}};
}

// Takes the last path segment, so a link ending in "/uploads/ab.png" gives "ab.png". Rows keep
// such names and links are built anew for each answer.
QString storedNameOf(const QString &link)
{
    return QUrl(link).fileName();
}

// An incognito video has no row: what the studio shows of it travels in its job's input,
// which the job holds in memory only.
bool isUnsaved(const QJsonObject &input)
{
    // A missing key is not an object either, so ordinary jobs answer false.
    return input.value(u"unsaved"_s).isObject();
}

// Runs with the worker's result once the render has succeeded. A saved video has its row completed
// under the job's id; an incognito one has no row to update, and the outcome says through
// filesRecorded that its file is not recorded.
jobs::Outcome finishVideo(ServerContext &context, const QJsonObject &job, const QJsonValue &worked)
{
    const auto input = job.value(u"input"_s).toObject();
    const auto file = worked.toObject().value(u"file_name"_s).toString();
    const bool saved = !isUnsaved(input);
    if (saved)
        AvatarStore(context.database)
            .finishVideo(job.value(u"id"_s).toString(), u"completed"_s, file, input.value(u"thumbnail_file"_s).toString());
    const auto link = renderLink(context.baseUrl, file);
    return {.result = QJsonObject{{u"video_url"_s, link}, {u"notes"_s, worked.toObject().value(u"notes"_s)}},
            .resultUrl = link,
            .filesRecorded = saved};
}

void recordEnd(ServerContext &context, const QJsonObject &job)
{
    // Completed jobs are left out because finishVideo() has already written their row, and
    // incognito ones because they have none. What remains, whatever its end, is stored as failed.
    if (job.value(u"status"_s).toString() != u"completed"_s && !isUnsaved(job.value(u"input"_s).toObject()))
        AvatarStore(context.database).finishVideo(job.value(u"id"_s).toString(), u"failed"_s, {}, {});
}

// The keys written here are read back by heldVideo(), so the two must change together. The id, the
// status and the file are left out because the job itself supplies them. A missing prompt gets no
// key, which keeps it apart from an empty one.
QJsonObject unsavedJson(const StoredAvatarVideo &video)
{
    QJsonObject fields{{u"avatar_id"_s, video.avatarId}, {u"voice_id"_s, video.voiceId},
                       {u"language"_s, video.language}, {u"script"_s, video.script},
                       {u"created_at"_s, video.createdAt}};
    if (video.prompt)
        fields.insert(u"prompt"_s, *video.prompt);
    return fields;
}

// An incognito video as its job holds it: where the job stands and, once done, its file.
std::optional<StoredAvatarVideo> heldVideo(ServerContext &context, const QString &id, const QString &uid)
{
    const auto job = context.jobs.findPrivate(id, uid);
    // The id comes from the request, so a job of another feature must not be answered as a video,
    // even if it belongs to the same user.
    if (!job || job->value(u"feature"_s).toString() != feature)
        return std::nullopt;
    const auto input = job->value(u"input"_s).toObject();
    // A saved video is described by its row, so its job is not used here.
    if (!isUnsaved(input))
        return std::nullopt;
    const auto fields = input.value(u"unsaved"_s).toObject();
    StoredAvatarVideo video{.id = id, .avatarId = fields.value(u"avatar_id"_s).toString(),
                            .voiceId = fields.value(u"voice_id"_s).toString(),
                            .language = fields.value(u"language"_s).toString(),
                            .script = fields.value(u"script"_s).toString(),
                            .status = u"queued"_s,
                            .createdAt = fields.value(u"created_at"_s).toString()};
    if (fields.value(u"prompt"_s).isString())
        video.prompt = fields.value(u"prompt"_s).toString();
    // The video starts as queued and is changed only if the job has ended. While the job runs,
    // that queued status makes videoJson() ask the job for the current one.
    const auto status = job->value(u"status"_s).toString();
    if (status == u"completed"_s) {
        video.status = status;
        video.videoFile = QUrl(job->value(u"result_url"_s).toString()).fileName();
        video.thumbnailFile = input.value(u"thumbnail_file"_s).toString();
    } else if (jobs::JobEngine::isEnded(status)) {
        // The job has ended without completing, whether by an error or another way, and the
        // clients get one word for it.
        video.status = u"failed"_s;
    }
    return video;
}

QList<jobs::Stage> stages()
{
    using std::chrono::milliseconds;
    return {{u"queued"_s, u"Queued"_s, milliseconds{300}},
            {u"animating"_s, u"Animating the avatar"_s, milliseconds{700}},
            {u"speaking"_s, u"Recording the voice"_s, milliseconds{600}},
            {u"rendering"_s, u"Rendering the video"_s, milliseconds{500}}};
}

// The video as the clients read it; a video still rendering takes its status from its job.
QJsonObject videoJson(ServerContext &context, const StoredAvatarVideo &video, const QString &uid)
{
    auto status = video.status;
    // An ended status in the row is final and needs no job. Otherwise the job decides, and if none
    // is found the row's own status is kept.
    if (status != u"completed"_s && status != u"failed"_s) {
        if (const auto job = context.jobs.find(video.id, uid)) {
            const auto jobStatus = job->value(u"status"_s).toString();
            // A completed job whose video is not yet marked completed is reported as processing,
            // since the file name may still be missing. Any job status other than these three
            // reads as failed.
            status = jobStatus == u"queued"_s || jobStatus == u"processing"_s ? jobStatus
                     : jobStatus == u"completed"_s                            ? u"processing"_s
                                                                              : u"failed"_s;
        }
    }
    // Clients get null instead of a link that leads nowhere. The video's link needs both the
    // completed status and a file name.
    const auto linkOr = [](const QString &link, bool when) { return when ? QJsonValue(link) : QJsonValue(); };
    return QJsonObject{
        {u"id"_s, video.id},
        {u"avatar_id"_s, video.avatarId},
        {u"voice_id"_s, video.voiceId},
        {u"language"_s, video.language},
        {u"prompt"_s, video.prompt ? QJsonValue(*video.prompt) : QJsonValue()},
        {u"script"_s, video.script},
        {u"status"_s, status},
        {u"video_url"_s, linkOr(renderLink(context.baseUrl, video.videoFile),
                                status == u"completed"_s && !video.videoFile.isEmpty())},
        {u"thumbnail_url"_s, linkOr(uploadLink(context.baseUrl, video.thumbnailFile), !video.thumbnailFile.isEmpty())},
        {u"created_at"_s, video.createdAt},
    };
}

// Only a missing parameter gets the fallback. A value that is empty, not a number or out of range
// is an error and is not clamped: with a maximum of 100, both 0 and 101 are refused.
int pageNumber(const RequestContext &request, const QString &name, int fallback, int max)
{
    if (!request.hasQuery(name))
        return fallback;
    bool ok = false;
    const int value = request.queryValue(name).toInt(&ok);
    if (!ok || value < 1 || value > max)
        throw HttpError::unprocessable(u"%1 must be a number from 1 to %2."_s.arg(name).arg(max));
    return value;
}

// The pointer leads into the caller's list and is good only while that list lives unchanged. With
// repeated names the first part wins.
const FormPart *partNamed(const QList<FormPart> &parts, const QString &name)
{
    for (const auto &part : parts) {
        if (part.name == name)
            return &part;
    }
    return nullptr;
}

QString storeSample(const FormPart &part, const QString &uploadsDir)
{
    if (part.data.isEmpty())
        throw HttpError::unprocessable(u"The speaking sample is empty."_s);
    if (part.data.size() > maxSampleBytes)
        throw HttpError(413, u"The speaking sample is larger than 50 MB."_s);
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + u".mp4"_s;
    QFile file(QDir(uploadsDir).filePath(name));
    // A short write counts as a failure, as on a full disk, and the partial file is removed so
    // that no broken sample stays behind.
    if (!file.open(QIODevice::WriteOnly) || file.write(part.data) != part.data.size()) {
        file.remove();
        throw HttpError(500, u"The speaking sample could not be stored."_s);
    }
    return name;
}

} // namespace

QJsonArray avatarList(ServerContext &context, const QString &uid)
{
    QJsonArray list;
    for (const auto &avatar : AvatarStore(context.database).avatars(uid))
        list.append(ownAvatarJson(context.baseUrl, avatar));
    // The links below point at these files, so they have to be painted before the list is
    // answered.
    ensureStockPhotos(context.uploadsDir);
    for (const auto &stock : stockAvatars)
        list.append(avatarJson(stockId(stock), QString::fromLatin1(stock.name), u"stock"_s,
                               uploadLink(context.baseUrl, stockPhoto(stock, sides.first()))));
    return list;
}

void registerAvatarRoutes(Router &router, ServerContext &context)
{
    // The kind must be known to the engine before a route can start such a job. renderVideo() does
    // the work on a worker thread, its result goes to finishVideo(), and recordEnd() hears of the
    // job's end.
    jobs::JobEngine::registerKind(feature, jobs::Kind{.stages = stages(), .work = renderVideo,
                                                      .finish = finishVideo, .ended = recordEnd});

    router.post(u"/avatar/create"_s, BodyFields::multipart(), [&context](RequestContext &request) {
        // The list has to live to the end of the handler, because the name, photo and sample
        // pointers all lead into it.
        const auto parts = multipartParts(request);
        const auto *namePart = partNamed(parts, u"avatar_name"_s);
        const auto name = namePart ? QString::fromUtf8(namePart->data).trimmed() : QString();
        if (name.isEmpty())
            throw HttpError::unprocessable(u"avatar_name is required."_s);
        if (name.size() > maxNameLength)
            throw HttpError::unprocessable(u"avatar_name is longer than %1 characters."_s.arg(maxNameLength));
        // Every part is checked before anything is stored.
        QList<const FormPart *> photos;
        // Checked in the order of the sides, so the first problem found is the one reported and
        // photos.first() is the front view.
        for (const auto &side : sides) {
            const auto *photo = partNamed(parts, side + u"_image"_s);
            if (!photo || photo->data.isEmpty())
                throw HttpError::unprocessable(u"%1_image is required."_s.arg(side));
            if (photo->data.size() > uploads::maxImageBytes)
                throw HttpError(413, u"%1_image is larger than 10 MB."_s.arg(side));
            if (uploads::imageTypeOf(photo->data).isEmpty())
                throw HttpError(415, u"%1_image must be a PNG, JPEG, WebP or GIF picture."_s.arg(side));
            photos.append(photo);
        }
        QStringList names;
        for (const auto *photo : photos) {
            // The studio labels a photo by its file name's extension (a WebP goes as JPEG), so
            // the picture is judged by its bytes alone.
            auto stored = *photo;
            stored.contentType.clear();
            // The storing function answers with a link, of which only the file name is kept, so
            // that stored avatars do not depend on the server's address.
            names.append(storedNameOf(uploads::storeImage(stored, context.uploadsDir, context.baseUrl)));
        }
        QString sample;
        if (const auto *video = partNamed(parts, u"optional_video"_s))
            sample = storeSample(*video, context.uploadsDir);
        AvatarStore store(context.database);
        const auto id = store.addAvatar(request.user().uid, name, {}, context.clock.now(), names, sample);
        // The new row is read back so that the answer has the same form as an entry of the avatar
        // list.
        return Response::json(QJsonObject{{u"avatar"_s, ownAvatarJson(context.baseUrl, *store.avatar(id, request.user().uid))}});
    });

    const BodyFields generateBody{field::name(u"avatar_id"_s).required(u"avatar_id is required."_s),
                                  field::name(u"voice_id"_s).required(u"voice_id is required."_s),
                                  field::name(u"language"_s).required(u"language is required."_s),
                                  field::text(u"script"_s, maxScriptLength),
                                  field::text(u"prompt"_s, maxPromptLength)};
    router.post(u"/avatar/generate"_s, generateBody, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto uid = request.user().uid;
        // These are the languages speechVoiceOf() has a voice for. One added here but not there
        // would pass this check and be spoken in American English.
        static const QStringList languages = {u"en"_s, u"hi"_s, u"es"_s, u"fr"_s,
                                              u"de"_s, u"pt"_s, u"ja"_s, u"ko"_s};
        const auto language = body.value(u"language"_s).toString();
        if (!languages.contains(language))
            throw HttpError::unprocessable(u"language must be one of %1."_s.arg(languages.join(u", "_s)));
        const auto prompt = body.value(u"prompt"_s).toString().trimmed();
        auto script = body.value(u"script"_s).toString().trimmed();
        if (script.isEmpty() && prompt.isEmpty())
            throw HttpError::unprocessable(u"A script or a prompt is required."_s);
        const auto avatarId = body.value(u"avatar_id"_s).toString();
        // Settled before any script is written or job started. An unknown avatar becomes a 404,
        // and one without photos has already thrown inside photosOf().
        const auto photos = photosOf(context, avatarId, uid);
        if (!photos)
            throw HttpError::notFound(u"Avatar not found."_s);
        // The user's own script takes precedence; a prompt is turned into one only when the script
        // is blank. The prompt is still stored with the video in either case.
        if (script.isEmpty())
            script = scriptFromPrompt(prompt);
        const auto voiceId = body.value(u"voice_id"_s).toString();

        QJsonArray scenes;
        const auto parts = partsOf(script);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            // The photos take turns: with three of them the fourth scene, at index 3, gets 3 % 3 =
            // 0 and shows the front again. Scene numbers start at 1.
            scenes.append(QJsonObject{{u"scene_num"_s, int(i + 1)},
                                      {u"asset_url"_s, photos->at(i % photos->size())},
                                      {u"narration"_s, parts.at(i)},
                                      {u"duration_sec"_s, secondsFor(parts.at(i))}});
        }
        // The worker and the finishing step see nothing of this request but this object, so
        // whatever they need must be in it.
        QJsonObject input{{u"uid"_s, uid},
                          {u"scenes"_s, scenes},
                          {u"speech_voice"_s, speechVoiceOf(language, voiceId)},
                          {u"thumbnail_file"_s, storedNameOf(photos->first())}};
        // The id is still empty here, because the job that supplies it has not been started.
        StoredAvatarVideo video{.avatarId = avatarId, .voiceId = voiceId, .language = language,
                                .script = script, .status = u"queued"_s,
                                .createdAt = stored::isoText(context.clock.now())};
        if (!prompt.isEmpty())
            video.prompt = prompt;
        // An incognito video is answered and kept nowhere: no row, no history entry; its job
        // holds it, and its file, until their lifetime ends.
        const bool saved = !request.privacy().incognito;
        // Has to be added before the job starts, as the input handed over is the only place that
        // keeps these fields.
        if (!saved)
            input.insert(u"unsaved"_s, unsavedJson(video));
        const auto title = (prompt.isEmpty() ? script : prompt).left(120);
        const auto job = context.jobs.start(uid, {}, feature, title, input);
        // The job's id becomes the video's id. Completion, status and cancelling all look up the
        // row and the job by this one value, so a row with an id of its own would never be
        // finished.
        video.id = job.value(u"id"_s).toString();
        QJsonObject generation;
        if (saved) {
            AvatarStore store(context.database);
            store.addVideo(uid, video, context.clock.now());
            generation = videoJson(context, *store.video(video.id, uid), uid);
        } else {
            generation = videoJson(context, video, uid);
        }
        generation.insert(u"saved"_s, saved);
        return Response::json(QJsonObject{{u"generation"_s, generation}});
    });

    router.get(u"/avatar/status/{id}"_s, [&context](RequestContext &request) {
        const auto uid = request.user().uid;
        const auto id = request.param(u"id"_s);
        auto video = AvatarStore(context.database).video(id, uid);
        // Noted before the fallback below fills the same variable, after which a held video could
        // not be told from a stored one.
        const bool saved = video.has_value();
        if (!video)
            video = heldVideo(context, id, uid);
        if (!video)
            throw HttpError::notFound(u"Video not found."_s);
        auto answer = videoJson(context, *video, uid);
        answer.insert(u"saved"_s, saved);
        return Response::json(answer);
    });

    router.get(u"/avatar/history"_s, [&context](RequestContext &request) {
        const auto uid = request.user().uid;
        const int page = pageNumber(request, u"page"_s, 1, 100000);
        const int limit = pageNumber(request, u"limit"_s, 20, maxPageLimit);
        AvatarStore store(context.database);
        QJsonArray data;
        // Each video passes through videoJson(), so those still rendering show their job's present
        // status and not the one stored at the start.
        for (const auto &video : store.videos(uid, page, limit))
            data.append(videoJson(context, video, uid));
        return Response::json(QJsonObject{
            {u"data"_s, data}, {u"total"_s, store.videoCount(uid)}, {u"page"_s, page}, {u"limit"_s, limit}});
    });

    router.del(u"/avatar/video/{id}"_s, [&context](RequestContext &request) {
        const auto uid = request.user().uid;
        const auto id = request.param(u"id"_s);
        AvatarStore store(context.database);
        // Read before the row is removed, because its file name is needed afterwards to delete the
        // video. An incognito video has no row and answers 404 here.
        const auto video = store.video(id, uid);
        if (!video)
            throw HttpError::notFound(u"Video not found."_s);
        // The render is cancelled while the row still exists, so the job is told to stop before
        // the data it reports to is taken away.
        context.jobs.cancel(id, uid);
        store.removeVideo(id, uid);
        // The thumbnail is the avatar's own photo and stays with it.
        if (!video->videoFile.isEmpty())
            QFile::remove(QDir(context.uploadsDir).filePath(QFileInfo(video->videoFile).fileName()));
        return Response::json(QJsonObject{{u"deleted"_s, true}, {u"id"_s, id}});
    });
}

} // namespace backend
