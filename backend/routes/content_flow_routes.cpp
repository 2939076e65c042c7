// The "New Project" wizard's catalogue, its generation and the slides download.

#include "routes/routes.h"

#include "clock.h"
#include "generate/picture.h"
#include "generate/post_text.h"
#include "http/body_fields.h"
#include "http/http_error.h"
#include "http/router.h"
#include "jobs/job_engine.h"
#include "jobs/long_form_render.h"
#include "routes/multipart_form.h"
#include "routes/project_access.h"
#include "routes/result_record.h"
#include "routes/workspace_access.h"
#include "server_context.h"
#include "store/post_store.h"
#include "store/project_store.h"
#include "store/workspace_store.h"

#include "Platform/zip_archive_module.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QUrl>

using namespace Qt::StringLiterals;

// The same libzip writer the studio loads as a module, linked into the server.
extern "C" zip_archive::module::Write vantrel_zip_write;

namespace backend {

namespace {

using result_record::postsTable;
using result_record::projectsTable;
// The two feature names tie a request to its worker: registerContentFlowRoutes registers stages
// and callbacks under them, and the generate route starts its job under the same name.
const QString carouselFeature = u"content_flow_carousel"_s;
const QString videoFeature = u"content_flow_video"_s;
// The catalogue offers this type as a video, but the generate route refuses it by this name and
// points the caller to the plan route.
const QString longFormType = u"faceless_video_long"_s;
// Every carousel gets exactly this many slides; slideTexts pads short texts with the title and
// drops lines beyond the fifth.
constexpr int slideCount = 5;
constexpr QSize slideSize{1080, 1350};
// Three scenes of 2.5 seconds ask for 7.5 seconds of video in all.
constexpr int videoSceneCount = 3;
constexpr double videoSceneSeconds = 2.5;
// Every video format of the wizard (reel, short, TikTok video) is watched upright.
constexpr QSize verticalVideoSize{720, 1280};
// Passed to the assembler as the limit for one render, next to the check for a requested stop.
constexpr std::chrono::minutes videoTimeLimit{5};
constexpr int maxTitleLength = 80;

// The kind decides how generation runs: "carousel" and "video" start a job, and any other value is
// answered at once as text. A new kind that needs a job therefore also needs a branch in the
// generate route.
struct Format {
    const char *contentType;
    const char *label;
    const char *kind;
};

// The texts are plain literals converted with fromLatin1 and compared as Latin-1, so entries must
// stay within that character set.
struct Platform {
    const char *id;
    const char *displayName;
    bool publishSupported;
    QList<Format> formats;
};

const QList<Platform> &catalogue()
{
    // Built once on first use and never changed, so the pointers platformOf hands out into this
    // list stay valid for the life of the program.
    static const QList<Platform> platforms = {
        {"instagram", "Instagram", true,
         {{"instagram_carousel", "Carousel", "carousel"}, {"instagram_reel", "Reel", "video"},
          {"instagram_post", "Post", "text"}}},
        {"linkedin", "LinkedIn", true,
         {{"linkedin_post", "Post", "text"}, {"linkedin_carousel", "Carousel", "carousel"},
          {"linkedin_article", "Article", "text"}}},
        {"youtube", "YouTube", true,
         {{"faceless_video_long", "Faceless Video", "video"}, {"youtube_short", "Short", "video"},
          {"community_post", "Community post", "text"}}},
        {"tiktok", "TikTok", false, {{"tiktok_video", "Video", "video"}}},
        {"twitter", "X (Twitter)", false, {{"x_thread", "Thread", "text"}, {"x_post", "Post", "text"}}},
    };
    return platforms;
}

// The match is exact and case-sensitive. The result is null for an unknown id, so callers must
// test it before use.
const Platform *platformOf(const QString &id)
{
    // "x" is the short name some openers use for the same platform.
    const QString wanted = id == u"x"_s ? u"twitter"_s : id;
    for (const auto &platform : catalogue()) {
        if (wanted == QLatin1StringView(platform.id))
            return &platform;
    }
    return nullptr;
}

// A catalogue format joined with the id of the platform it belongs to, so that one lookup by
// content type gives the generator everything it needs.
struct Kind {
    QString platform;
    QString label;
    QString kind;
};

// The content type alone names the platform: "x_thread" gives platform "twitter" and kind "text".
// The first match wins, so a content type must appear only once in the whole catalogue.
std::optional<Kind> kindOf(const QString &contentType)
{
    for (const auto &platform : catalogue()) {
        for (const auto &format : platform.formats) {
            if (contentType == QLatin1StringView(format.contentType))
                return Kind{QString::fromLatin1(platform.id), QString::fromLatin1(format.label),
                            QString::fromLatin1(format.kind)};
        }
    }
    return std::nullopt;
}

QString titleOf(const QString &description)
{
    // Only the first line counts, with its runs of spaces collapsed, and the result is fitted to
    // 80 characters. This is why the caller passes the description with its line breaks still in
    // it.
    return post_text::fitted(post_text::requestOf(description).section(u'\n', 0, 0).simplified(), maxTitleLength);
}

// What the user told the planner shapes the text: the first answer, when given, names who the
// post is for, over the brand's audience.
post_text::Brand brandFor(const QJsonObject &workspace, const QJsonObject &aiAnswers)
{
    auto brand = post_text::Brand::fromWorkspace(workspace);
    // The answer is collapsed to one line and cut at 80 characters. No answers, or a blank one,
    // leave the audience that came from the workspace.
    const QString answered =
        aiAnswers.isEmpty() ? QString() : aiAnswers.begin().value().toString().simplified().left(maxTitleLength);
    if (!answered.isEmpty())
        brand.audience = answered;
    return brand;
}

// What a job made goes to the result's project and, in a workspace, to its draft post. An
// incognito result has neither: the record goes back in the job's answer, held in memory only.
jobs::Outcome recordResult(ServerContext &context, const QJsonObject &input, const QJsonObject &made,
                           jobs::Outcome outcome)
{
    // Kept apart from the made fields because generation_status is also kept apart, under
    // projectOnly, when the record is created.
    const QJsonObject done{{u"generation_status"_s, u"done"_s}};
    // The presence of "record" in the job's input is the mark of an incognito result. The generate
    // route sets it only when nothing was saved, and recordEnd and the download route test the
    // same key.
    if (input.contains(u"record"_s)) {
        auto record = input.value(u"record"_s).toObject();
        // The fields are laid over the copy taken from the input, so "running" becomes "done" and
        // the empty image_urls gives way to the real links.
        for (const auto &fields : {made, done}) {
            for (auto it = fields.begin(); it != fields.end(); ++it)
                record.insert(it.key(), it.value());
        }
        // The download route reads the record back from this exact place, meta and then record, so
        // the two must change together.
        outcome.meta.insert(u"record"_s, record);
        return outcome;
    }
    result_record::update(context.database, input.value(u"table"_s).toString(), input.value(u"record_id"_s).toString(),
                          made, done, context.clock.now());
    // Set only on the saved path, after the update has gone through without throwing.
    outcome.filesRecorded = true;
    return outcome;
}

// ---- jobs

QList<jobs::Stage> carouselStages()
{
    using std::chrono::milliseconds;
    return {{u"queued"_s, u"Queued"_s, milliseconds{200}},
            {u"writing"_s, u"Writing your slides"_s, milliseconds{400}},
            {u"painting"_s, u"Painting your slides"_s, milliseconds{800}}};
}

// The "queued" and "writing" stages mirror those of the carousel. The script itself is already
// written when the job starts, since its scenes arrive in the input.
QList<jobs::Stage> videoStages()
{
    using std::chrono::milliseconds;
    return {{u"queued"_s, u"Queued"_s, milliseconds{200}},
            {u"writing"_s, u"Writing the script"_s, milliseconds{400}},
            {u"rendering"_s, u"Rendering your video"_s, milliseconds{800}}};
}

// Works only from the job's input and the workshop, without the server context, so everything a
// slide shows must be put into the input when the job starts. The returned array of links is what
// finishSlides receives as its worked value.
QJsonValue paintSlides(const QJsonObject &input, const jobs::Workshop &workshop)
{
    QStringList colors;
    for (const auto &color : input.value(u"colors"_s).toArray())
        colors.append(color.toString());
    const auto texts = input.value(u"slides"_s).toArray();
    QList<picture::Slide> slides;
    for (const auto &value : texts) {
        const auto slide = value.toObject();
        // The size is read before the append, so the first slide gets number 1 and the last one a
        // number equal to the count, such as 5 of 5.
        slides.append({.heading = slide.value(u"heading"_s).toString(), .text = slide.value(u"text"_s).toString(),
                       .number = int(slides.size()) + 1, .count = int(texts.size()), .colors = colors});
    }
    return QJsonArray::fromStringList(picture::storeSlides(workshop.uploadsDir, workshop.baseUrl, slides, slideSize));
}

QJsonValue renderVideo(const QJsonObject &input, const jobs::Workshop &workshop)
{
    // The stop check holds its own copy of the workshop, so it does not depend on the reference
    // passed to this function.
    const long_form::AssembleSettings settings{.baseUrl = workshop.baseUrl, .uploadsDir = workshop.uploadsDir,
                                               .timeLimit = videoTimeLimit,
                                               .stopRequested = [workshop] { return workshop.stopRequested(); },
                                               .stillSize = verticalVideoSize};
    const auto built = long_form::assemble(input.value(u"scenes"_s).toArray(), settings);
    // Only the file name and the length are returned; finishVideo turns the name into a link.
    return QJsonObject{{u"file_name"_s, built.fileName}, {u"duration_seconds"_s, built.durationSeconds}};
}

// The first slide doubles as the record's cover in image_url and as the job's result link. With no
// links the cover is null and the result link is empty, so first() is never called on an empty
// array.
jobs::Outcome finishSlides(ServerContext &context, const QJsonObject &job, const QJsonValue &worked)
{
    const auto input = job.value(u"input"_s).toObject();
    const auto links = worked.toArray();
    return recordResult(context, input,
                        {{u"image_urls"_s, links}, {u"image_url"_s, links.isEmpty() ? QJsonValue() : links.first()}},
                        {.result = links, .resultUrl = links.isEmpty() ? QString() : links.first().toString()});
}

// The link is stored in the record as video_url and given as the job's result link, while the
// job's result itself carries only the duration.
jobs::Outcome finishVideo(ServerContext &context, const QJsonObject &job, const QJsonValue &worked)
{
    const auto input = job.value(u"input"_s).toObject();
    const auto built = worked.toObject();
    // The path must match the route under which rendered files are served, because the worker
    // reports a bare file name.
    const QString link = context.baseUrl + u"/editor/renders/"_s + built.value(u"file_name"_s).toString();
    return recordResult(context, input, {{u"video_url"_s, link}, {u"duration_sec"_s, built.value(u"duration_seconds"_s)}},
                        {.result = QJsonObject{{u"duration_seconds"_s, built.value(u"duration_seconds"_s)}},
                         .resultUrl = link});
}

// A job that did not complete leaves its project marked failed, so the list does not show it
// as still running.
void recordEnd(ServerContext &context, const QJsonObject &job)
{
    // A completed job was already marked done by recordResult, and an incognito one has no stored
    // project to mark, so both leave early.
    const auto input = job.value(u"input"_s).toObject();
    if (job.value(u"status"_s).toString() == u"completed"_s || input.contains(u"record"_s))
        return;
    ProjectStore(context.database)
        .update(input.value(u"record_id"_s).toString(),
                {{u"generation_status"_s, u"failed"_s}}, context.clock.now());
}

// The slides' words: the title opens, then a line of the text each (its tags left out).
QJsonArray slideTexts(const QString &title, const QString &text)
{
    // Empty lines are skipped by the split, and any line starting with "#" is left out, so neither
    // uses up one of the five slides.
    QStringList lines;
    for (const auto &line : text.split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.trimmed().startsWith(u'#'))
            lines << line.trimmed();
    }
    QJsonArray slides;
    // Only the first slide has a heading. When the text has two usable lines, slides 1 and 2 show
    // them and slides 3 to 5 fall back to the title, so no slide is missing.
    for (int i = 0; i < slideCount; ++i)
        slides.append(QJsonObject{{u"heading"_s, i == 0 ? title : QString()}, {u"text"_s, lines.value(i, title)}});
    return slides;
}

// The workspace's brand colour, then its palette.
QJsonArray brandColors(const QJsonObject &workspace)
{
    // The order matters, as the brand colour must come before the palette. Repeats are dropped by
    // exact text, so the same colour in another letter case stays. Without a workspace the object
    // is empty and so is the result.
    QJsonArray colors;
    if (const auto color = workspace.value(u"brand_color"_s).toString(); !color.isEmpty())
        colors.append(color);
    for (const auto &color : workspace.value(u"brand_palette"_s).toArray()) {
        if (color.isString() && !colors.contains(color))
            colors.append(color);
    }
    return colors;
}

// Gives the assembler its scenes: one line of the text is both the narration and, after the title,
// the picture prompt. A text with fewer than three lines repeats the title for the rest, and lines
// after the third are not used.
QJsonArray videoScenes(const QString &title, const QString &text)
{
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    QJsonArray scenes;
    for (int i = 0; i < videoSceneCount; ++i) {
        const QString line = lines.value(i, title).trimmed();
        scenes.append(QJsonObject{{u"scene_num"_s, i + 1},
                                  {u"narration"_s, line},
                                  {u"visual_prompt"_s, QString(title + u" — "_s + line)},
                                  {u"duration_sec"_s, videoSceneSeconds}});
    }
    return scenes;
}

// ---- the slides archive

// The stored picture a link of this server names, or none for any other link.
std::optional<QString> storedPicturePath(ServerContext &context, const QString &link)
{
    // The link comes from a stored record and may point anywhere, so host, path prefix and file
    // name are checked in turn before it becomes a path on disk.
    const QUrl url(link);
    if (!isOwnLink(url, context.baseUrl))
        return std::nullopt;
    const QString prefix = u"/uploads/"_s;
    // QUrl gives the path with its percent-encoding undone, so the name check below sees the same
    // characters that are later joined to the uploads folder.
    const QString path = url.path();
    if (!path.startsWith(prefix))
        return std::nullopt;
    const QString name = path.mid(prefix.size());
    // This check must stay ahead of filePath, which joins whatever it is given: only a name in the
    // form the store uses may reach the folder.
    if (!uploads::isStoredName(name))
        return std::nullopt;
    return QDir(context.uploadsDir).filePath(name);
}

// The record as the caller may read it; 404 for one out of reach, like a missing one.
QJsonObject readableRecord(ServerContext &context, const RequestContext &request, const QString &table,
                           const QString &id)
{
    const auto uid = request.user().uid;
    // The id alone is not enough for a post: its right comes from the workspace it belongs to,
    // whereas a project is judged by projectAccessOf.
    if (table == postsTable) {
        const auto post = PostStore(context.database).get(id);
        if (post.isEmpty())
            throw HttpError::notFound(u"Record not found."_s);
        // A refusal of any status is turned into the same 404 as a missing post, so the answer
        // does not reveal that the id exists.
        try {
            requireWorkspaceAccess(context.database, post.value(u"workspace_id"_s).toString(), uid, Need::Read);
        } catch (const HttpError &) {
            throw HttpError::notFound(u"Record not found."_s);
        }
        return post;
    }
    const auto project = ProjectStore(context.database).get(id);
    // An empty access value means no right at all. Both cases share one test and so give one and
    // the same answer.
    if (project.isEmpty() || projectAccessOf(context.database, project, uid).isEmpty())
        throw HttpError::notFound(u"Record not found."_s);
    return project;
}

// Collects the slides in the order of the links and packs them in memory. A link to another server
// or a file that cannot be opened is passed over, so one lost picture does not stop the download.
QByteArray slidesArchive(ServerContext &context, const QJsonArray &links)
{
    QList<zip_archive::Entry> entries;
    int number = 0;
    for (const auto &link : links) {
        const auto path = storedPicturePath(context, link.toString());
        if (!path)
            continue;
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        // The extension follows the content of the file rather than its name; whatever is neither
        // JPEG nor WebP is named png.
        const QByteArray type = uploads::imageTypeOf(bytes);
        const QString extension = type == "image/jpeg" ? u"jpg"_s : type == "image/webp" ? u"webp"_s : u"png"_s;
        // The number grows only when an entry is added, so the names have no gaps: with the second
        // of three links unusable, the archive holds slide_01 and slide_02. Two digits keep them
        // in order when sorted by name.
        entries.append({u"slide_%1.%2"_s.arg(++number, 2, 10, QLatin1Char('0')).arg(extension), bytes});
    }
    // Reached by a record without pictures, such as a text post, and equally by one whose links
    // were all passed over.
    if (entries.isEmpty())
        throw HttpError::notFound(u"This record has no slides to download."_s);
    QByteArray archive;
    QString error;
    if (!vantrel_zip_write(entries, archive, error))
        throw HttpError(500, error);
    return archive;
}

// Both routes answer from the fixed catalogue alone, so their handlers capture nothing and need no
// database.
void registerCatalogue(Router &router)
{
    router.get(u"/content-flow/platforms"_s, [](RequestContext &) {
        QJsonArray list;
        for (const auto &platform : catalogue())
            list.append(QJsonObject{{u"id"_s, QString::fromLatin1(platform.id)},
                                    {u"display_name"_s, QString::fromLatin1(platform.displayName)},
                                    {u"format_count"_s, int(platform.formats.size())},
                                    {u"publish_supported"_s, platform.publishSupported}});
        return Response::json(QJsonObject{{u"platforms"_s, list}});
    });

    router.get(u"/content-flow/platforms/{platform_id}/formats"_s, [](RequestContext &request) {
        // Through platformOf the path also accepts "x", although the platform list reports that
        // entry as "twitter".
        const auto *platform = platformOf(request.param(u"platform_id"_s));
        if (!platform)
            throw HttpError::notFound(u"Unknown platform."_s);
        QJsonArray list;
        for (const auto &format : platform->formats)
            list.append(QJsonObject{{u"content_type"_s, QString::fromLatin1(format.contentType)},
                                    {u"label"_s, QString::fromLatin1(format.label)},
                                    {u"kind"_s, QString::fromLatin1(format.kind)}});
        return Response::json(QJsonObject{{u"formats"_s, list}});
    });
}

// The handlers keep a reference to the context, so it must outlive the router. Generation writes
// the text and creates the record within the request, and leaves pictures and video to a job that
// completes the record later.
void registerGeneration(Router &router, ServerContext &context)
{
    const BodyFields generateBody{field::text(u"description"_s).required(u"description is required."_s),
                                  field::name(u"content_type"_s).required(u"content_type is required."_s),
                                  field::object(u"answers"_s), field::object(u"ai_answers"_s),
                                  field::name(u"workspace_id"_s)};
    router.post(u"/content-flow/generate"_s, generateBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto uid = request.user().uid;
        // A description made only of spaces is present in the body but trims to nothing, so it is
        // tested again here.
        const auto description = body.value(u"description"_s).toString().trimmed();
        if (description.isEmpty())
            throw HttpError::unprocessable(u"description is required."_s);
        const auto contentType = body.value(u"content_type"_s).toString();
        // This must come before the catalogue lookup, which would accept the type as an ordinary
        // video and start a three-scene upright render.
        if (contentType == longFormType)
            throw HttpError::unprocessable(u"Faceless videos are planned through /content-flow/plan."_s);
        const auto kind = kindOf(contentType);
        if (!kind)
            throw HttpError::unprocessable(u"Unknown content_type."_s);
        const auto aiAnswers = body.value(u"ai_answers"_s).toObject();
        // brandFor reads the answers with toString, which turns a number or an object into an
        // empty text. Refusing them here keeps an answer from being lost silently.
        for (auto it = aiAnswers.begin(); it != aiAnswers.end(); ++it) {
            if (!it.value().isString())
                throw HttpError::unprocessable(u"ai_answers must map each question to a text."_s);
        }
        const auto workspaceId = body.value(u"workspace_id"_s).toString();
        // Stays empty when no workspace is named; the brand is then built from an empty object and
        // the slides get no brand colours.
        QJsonObject workspace;
        if (!workspaceId.isEmpty())
            workspace = WorkspaceStore(context.database).getFor(workspaceId, uid);
        const auto answers = body.value(u"answers"_s).toObject();
        // The text is generated before anything is stored, so an error here leaves no half-made
        // record behind. The generator gets the description as one line, while titleOf below still
        // needs its line breaks.
        const auto text = post_text::generate(description.simplified(), kind->platform,
                                              brandFor(workspace, aiAnswers), answers);
        const QString title = titleOf(description);
        const bool immediate = kind->kind != u"carousel"_s && kind->kind != u"video"_s;

        // Title and text are each stored under two names, and both copies start out equal. The
        // empty image_urls is replaced by finishSlides once a carousel is painted.
        QJsonObject fields{{u"title"_s, title},         {u"project_name"_s, title}, {u"text"_s, text},
                           {u"content"_s, text},        {u"platform"_s, kind->platform},
                           {u"content_type"_s, contentType}, {u"description"_s, description},
                           {u"answers"_s, answers},     {u"ai_answers"_s, aiAnswers},
                           {u"image_urls"_s, QJsonArray()}};
        // The choice depends on whether a workspace was named. The answer repeats the table
        // because the download route needs it in its path along with the record id.
        const QString table = result_record::tableFor(workspaceId);
        const QJsonObject projectOnly{{u"result_text"_s, text},
                                      {u"generation_status"_s, immediate ? u"done"_s : u"running"_s}};
        // An incognito result is answered and kept nowhere: its record lives in the answer and,
        // while slides or a video are made, in the job's memory.
        const bool saved = !request.privacy().incognito;
        QJsonObject record;
        if (saved) {
            // The record is read back after it is created, so the answer shows it as stored,
            // including the id used below.
            record = result_record::read(context.database, table,
                                         result_record::create(context.database, uid, workspaceId, fields, projectOnly,
                                                               context.clock.now()));
        } else {
            // The unsaved record is built from a single object, so the project-only fields are
            // merged in first; the client then finds result_text and generation_status there too.
            QJsonObject unsaved = fields;
            for (auto it = projectOnly.begin(); it != projectOnly.end(); ++it)
                unsaved.insert(it.key(), it.value());
            record = ProjectStore::unsaved(uid, workspaceId, unsaved, context.clock.now());
        }
        // An unsaved record is also looked up by this id: the download route compares it with the
        // record_id in the input of held jobs.
        const QString recordId = record.value(u"id"_s).toString();
        QJsonObject answer{{u"table"_s, table}, {u"saved"_s, saved}};
        if (!immediate) {
            const bool carousel = kind->kind == u"carousel"_s;
            // The input is all that the worker and the finish callbacks get to know about this
            // request. The table and id lead recordResult back to the right record.
            QJsonObject input{{u"table"_s, table}, {u"record_id"_s, recordId}};
            if (!saved)
                input.insert(u"record"_s, record);
            if (carousel) {
                input.insert(u"slides"_s, slideTexts(title, text));
                input.insert(u"colors"_s, brandColors(workspace));
            }
            else {
                input.insert(u"scenes"_s, videoScenes(title, text));
            }
            // Started only after the record exists, so that even a quick job finds the row it has
            // to update.
            const auto job = context.jobs.start(uid, workspaceId, carousel ? carouselFeature : videoFeature,
                                                title, input);
            answer.insert(u"job_id"_s, job.value(u"id"_s));
        }
        answer.insert(u"status"_s, immediate ? u"done"_s : u"running"_s);
        // For a carousel or a video this is the record as it stood before the job ran, still
        // "running"; the job_id is how the client follows the rest.
        answer.insert(u"records"_s, QJsonArray{record});
        return Response::json(answer);
    }, WorkspaceIn::Body, WorkspaceNamed::Optional));

    // The record's slides as one archive. It needs the bearer token like every route here, so
    // the studio fetches it itself rather than handing the link to a browser.
    router.get(u"/content-flow/records/{table}/{record_id}/download-zip"_s, [&context](RequestContext &request) {
        const auto table = request.param(u"table"_s);
        // readableRecord treats every table other than posts as projects, so an unknown name has
        // to be stopped here.
        if (table != postsTable && table != projectsTable)
            throw HttpError::notFound(u"Unknown record table."_s);
        const auto recordId = request.param(u"record_id"_s);
        // An incognito carousel is found only in its job's answer, while that is held.
        const auto held = context.jobs.findHeld(request.user().uid, [&](const QJsonObject &input) {
            return input.value(u"record_id"_s).toString() == recordId && input.contains(u"record"_s);
        });
        // A held record is used without the access checks of readableRecord, as the search was
        // given the caller's own uid. If the job has no record in its meta yet, the lookups yield
        // an empty object and slidesArchive answers 404.
        const auto record = held ? held->value(u"meta"_s).toObject().value(u"record"_s).toObject()
                                 : readableRecord(context, request, table, recordId);
        const auto archive = slidesArchive(context, record.value(u"image_urls"_s).toArray());
        return Response::bytes(archive, "application/zip")
            .withHeader("Content-Disposition", "attachment; filename=\"slides.zip\"");
    });
}

} // namespace

void registerContentFlowRoutes(Router &router, ServerContext &context)
{
    // The value returned by work is handed to finish, so each pair must agree on its form: an
    // array of links for slides, an object with file_name and duration_seconds for video.
    jobs::JobEngine::registerKind(carouselFeature, {.stages = carouselStages(), .work = paintSlides,
                                                    .finish = finishSlides, .ended = recordEnd});
    jobs::JobEngine::registerKind(videoFeature, {.stages = videoStages(), .work = renderVideo,
                                                 .finish = finishVideo, .ended = recordEnd});
    // The job kinds are registered before the routes that can start them.
    registerCatalogue(router);
    registerGeneration(router, context);
}

} // namespace backend
