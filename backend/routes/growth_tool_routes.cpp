/*
 * Serves the growth tools: streamed hooks, radar scans, counter-scripts, thumbnail scoring and
 * post scheduling. Hooks, breakouts and scripts are fixed templates filled with the topic and the
 * workspace's brand, and the scores beside them are computed from a hash of the input. Thumbnail
 * figures come from decoded pixels instead, worked out on the worker pool so that the handler
 * returns early. Bad input is refused by throwing HttpError. Registration also sets up the scan
 * limiter, whose counts live in memory, and the job kind that the schedule route starts.
 */
#include "routes/routes.h"

#include "generate/post_text.h"
#include "generate/thumbnail_measure.h"
#include "http/body_fields.h"
#include "http/event_stream.h"
#include "http/http_error.h"
#include "http/http_server.h"
#include "http/responder.h"
#include "http/router.h"
#include "http/worker_pool.h"
#include "routes/creative_families.h"
#include "routes/growth_families.h"
#include "routes/multipart_form.h"
#include "routes/workspace_access.h"
#include "jobs/job_engine.h"
#include "rag/url_fetch.h"
#include "store/post_store.h"
#include "store/publishing_store.h"
#include "store/stored_values.h"
#include "clock.h"
#include "server_context.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QUrl>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

using creative_input::readableWorkspace;
using creative_input::workspaceRecord;
using creative_input::text;

constexpr int maxGrowthTopicLength = 500;
constexpr int maxHandles = 25;
constexpr int maxHandleLength = 100;
constexpr int scansPerMinute = 10;
constexpr qint64 scanWindowMs = 60'000;

// Milliseconds between the streamed hooks, so that they arrive one by one; 0 sends them at once.
std::chrono::milliseconds hookStreamPace()
{
    bool ok = false;
    // The flag stays false when the variable is unset or not a number, which gives 350 ms. A
    // number is clamped, so -5 becomes 0 and 9000 becomes 2000.
    const int ms = qEnvironmentVariableIntValue("VANTREL_HOOK_STREAM_PACE_MS", &ok);
    return std::chrono::milliseconds(ok ? std::clamp(ms, 0, 2000) : 350);
}

// A stable number from a text, so that the same input always gives the same answer.
quint32 seedOf(const QString &text)
{
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    // Joins the first four digest bytes, highest first: 01 02 03 04 gives 0x01020304. The cast
    // through quint8 matters because a char may be signed, and a negative one would widen with its
    // upper bits set and spoil the other bytes.
    return (quint32(quint8(digest[0])) << 24) | (quint32(quint8(digest[1])) << 16) | (quint32(quint8(digest[2])) << 8)
           | quint32(quint8(digest[3]));
}

QString audienceOf(const QJsonObject &workspace)
{
    const QString audience = post_text::Brand::fromWorkspace(workspace).audience;
    return audience.isEmpty() ? u"creators"_s : audience;
}

QJsonArray hooksFor(const QString &request, const QJsonObject &workspace)
{
    using topic_phrase::Fit;
    const auto topic = post_text::topicOf(request);
    const auto brand = post_text::Brand::fromWorkspace(workspace);
    const QString niche = brand.niche.isEmpty() ? u"your niche"_s : brand.niche;
    const QString audience = audienceOf(workspace);
    // The seed comes from the request text alone, so another workspace changes the wording of the
    // hooks but not their scores.
    const quint32 seed = seedOf(request);
    // Each hook for a noun phrase, and for any other topic (a question, a list title, a sentence).
    const auto hook = [&topic](Fit fit, const QString &narrow, const QString &any) {
        return topic_phrase::closed(topic_phrase::firstFitting(topic, {{fit, narrow}, {Fit::Any, any}}));
    };
    struct Style {
        // These three point at string literals, which live as long as the program; fromUtf16 reads
        // up to the closing zero and makes a QString of its own.
        const char16_t *name;
        const char16_t *emoji;
        const char16_t *driver;
        QString hook;
        QString action;
    };
    const Style styles[] = {
        {u"Curiosity Gap", u"🧠", u"Curiosity Gap & Open Loop",
         hook(Fit::Thing, u"Nobody in %1 talks about this part of {t}, and it changes everything."_s.arg(niche),
              u"Nobody in %1 talks about this, and it changes everything: {tail}"_s.arg(niche)),
         u"Lean into the lens and pause for one beat before the last word."_s},
        {u"Contrarian", u"🔥", u"Pattern Interrupt & Belief Challenge",
         hook(Fit::Thing, u"Everything you were told about {t} is backwards. Here is what actually works."_s,
              u"Everything you were told is backwards. {lead} Here is what actually works."_s),
         u"Shake your head on \"backwards\" and cut to a close-up."_s},
        {u"Shock", u"⚡", u"Surprise & Loss Aversion",
         hook(Fit::Thing, u"9 out of 10 %1 get {t} wrong, and it costs them every single week."_s.arg(audience),
              u"9 out of 10 %1 get this wrong, and it costs them every single week: {tail}"_s.arg(audience)),
         u"Flash the number on screen in bold for the first second."_s},
        {u"Story", u"📖", u"Narrative Transport & Empathy",
         hook(Fit::Thing, u"A year ago I almost gave up on {t}. Then one small change flipped it."_s,
              u"A year ago I almost gave up. Then one small change flipped it: {tail}"_s),
         u"Start mid-sentence while walking towards the camera."_s},
        {u"Challenge", u"🎯", u"Self-Assessment & Commitment",
         hook(Fit::Thing, u"Try this for 7 days: one rule for {t} that most %1 skip."_s.arg(audience),
              u"Try this for 7 days, the one rule most %1 skip: {tail}"_s.arg(audience)),
         u"Hold up seven fingers, then point at the viewer."_s},
    };
    QJsonArray hooks;
    int index = 0;
    for (const Style &style : styles) {
        // Shifting by three more bits per style gives the five hooks different scores from one
        // seed. The remainder is 0 to 9, so scores run from 88 to 97. A seed of 1000 gives 88 (B+)
        // for the first hook, and for the second 1000 >> 3 = 125, remainder 5, so 93 (A).
        const int score = 88 + int((seed >> (index * 3)) % 10);
        hooks.append(QJsonObject{
            {u"hook"_s, style.hook},
            {u"style"_s, QString::fromUtf16(style.name)},
            {u"emoji"_s, QString::fromUtf16(style.emoji)},
            {u"retention_score"_s, score},
            {u"score_grade"_s, score >= 94 ? u"A+"_s : score >= 90 ? u"A"_s : u"B+"_s},
            {u"psychological_driver"_s, QString::fromUtf16(style.driver)},
            {u"first_3s_action"_s, style.action},
            {u"sample"_s, true},  // the score is invented here, not measured
        });
        ++index;
    }
    return hooks;
}

// Writes each hook as one "data:" line, flushed as it is written, then ends the answer.
void streamHooks(EventStream *stream, const QJsonArray &hooks, std::chrono::milliseconds pace)
{
    // The position is shared because the lambda is copied into the timer's connection or the
    // single shot, and must advance one common counter. The hooks are captured by value, so they
    // remain after the handler has returned.
    auto next = std::make_shared<qsizetype>(0);
    const auto sendOne = [stream, next, hooks] {
        // The stream can close between two ticks, and a timer may still fire after the last hook;
        // both end here.
        if (!stream->isOpen())
            return;
        if (*next < hooks.size())
            stream->sendJson({}, hooks.at((*next)++));
        // Checked after sending, so the last hook closes the stream in the same call: with five
        // hooks the fifth call sends index 4, moves the counter to 5 and closes. An empty list
        // closes on the first call.
        if (*next == hooks.size())
            stream->close();
    };
    if (pace <= std::chrono::milliseconds::zero()) {
        // The zero timer puts the sending off until control is back in the event loop, after the
        // handler has returned. The loop ends because sendOne closes the stream after the last
        // hook. Naming the stream as context drops the call if the stream is destroyed first.
        QTimer::singleShot(0, stream, [stream, sendOne] {
            while (stream->isOpen())
                sendOne();
        });
        return;
    }
    // The stream owns the timer, so the ticks end when it is destroyed. The first hook goes out
    // after one interval, not at once.
    auto *timer = new QTimer(stream);
    timer->setInterval(pace);
    QObject::connect(timer, &QTimer::timeout, stream, sendOne);
    timer->start();
}

QStringList handlesOf(const QJsonObject &body)
{
    // A missing value or one that is not a list turns into an empty array, and so gets the same
    // refusal as an empty list.
    const QJsonArray list = body.value(u"handles"_s).toArray();
    if (list.isEmpty())
        throw HttpError::unprocessable(u"At least one handle is required."_s);
    if (list.size() > maxHandles)
        throw HttpError::unprocessable(u"At most %1 handles can be scanned at once."_s.arg(maxHandles));
    QStringList handles;
    for (const QJsonValue &value : list) {
        const QString handle = value.toString().trimmed();
        if (!value.isString() || handle.isEmpty())
            throw HttpError::unprocessable(u"Each handle must be a non-empty text."_s);
        if (handle.size() > maxHandleLength)
            throw HttpError::unprocessable(u"A handle must be at most %1 characters."_s.arg(maxHandleLength));
        // Repeated handles are kept: they count towards the limit of 25 and get an entry apiece in
        // the answer.
        handles.append(handle);
    }
    return handles;
}

QString viewsText(quint32 seed)
{
    // Gives 40 to 2439 thousand views. A seed of 0 reads "40K"; a seed of 1000 gives 1040, which
    // reaches the million branch and reads "1.0M".
    const int thousands = 40 + int(seed % 2400);
    if (thousands >= 1000)
        return u"%1M"_s.arg(thousands / 1000.0, 0, 'f', 1);
    return u"%1K"_s.arg(thousands);
}

// Which of the handles' recent videos run well above their usual pace: one per handle, the
// same for the same handle every time.
QJsonArray breakoutsFor(const QStringList &handles, const QJsonObject &workspace)
{
    const auto brand = post_text::Brand::fromWorkspace(workspace);
    const QString niche = brand.niche.isEmpty() ? u"creator growth"_s : brand.niche;
    static const char16_t *const titles[] = {
        u"I Tried Posting Every Day for 30 Days (Honest Results)",
        u"The One Editing Trick That Doubled My Watch Time",
        u"Why Your First 3 Seconds Are Losing You Viewers",
        u"I Rebuilt My Whole Workflow Around One Simple Rule",
        u"Stop Making This Thumbnail Mistake",
        u"What 100 Short Videos Taught Me About Hooks",
    };
    // Runs parallel to the titles: one index picks from both, so the two tables must keep the same
    // length and order.
    static const char16_t *const hooks[] = {
        u"Opens on the final result, then rewinds to day one.",
        u"Starts with a side-by-side before and after in the first second.",
        u"Calls out the viewer's mistake directly before saying hello.",
        u"Promises one rule and shows the calendar it produced.",
        u"Holds up the bad example and crosses it out on screen.",
        u"Counts down the lessons with a number on every cut.",
    };
    QJsonArray breakouts;
    for (const QString &handle : handles) {
        // Lower case makes "@Ann" and "@ann" share one seed and so the same figures, while the
        // answer still shows the handle as it was typed.
        const quint32 seed = seedOf(handle.toLower());
        const int pick = int(seed % std::size(titles));
        // Different bits of the seed feed the different figures. Velocity runs from 3.5 to 9.4 and
        // the viral score from 78 to 98. A seed of 0x00012345 picks index 3; 0x123 = 291 leaves
        // 51, so "8.6x"; 0x1234 = 4660 leaves 2260, so 2300 thousand views or "2.3M"; and the
        // upper half, 1, gives a score of 79.
        const double velocity = 3.5 + double((seed >> 8) % 60) / 10.0;
        breakouts.append(QJsonObject{
            {u"handle"_s, handle},
            {u"video_title"_s, QString::fromUtf16(titles[pick])},
            {u"views"_s, viewsText(seed >> 4)},
            {u"velocity"_s, u"%1x"_s.arg(velocity, 0, 'f', 1)},
            {u"viral_score"_s, 78 + int((seed >> 16) % 21)},
            {u"core_hook"_s, QString::fromUtf16(hooks[pick])},
            {u"opportunity"_s, u"Answer it from the %1 side: show where the advice breaks down and what to do instead."_s
                                   .arg(niche)},
            {u"sample"_s, true},  // invented here, not measured
        });
    }
    return breakouts;
}

QJsonObject counterScriptFor(const QString &topic, const QString &angle, const QJsonObject &workspace)
{
    const QString audience = audienceOf(workspace);
    const QString against = angle.isEmpty() ? u"the usual advice"_s : u"\"%1\""_s.arg(angle);
    // The three values go in through one arg call, which replaces the markers in a single pass.
    // With chained calls a topic containing "%2" would itself be filled in by the next value.
    const QString body = u"1. Name the claim: %1 is everywhere right now.\n"
                         "2. Show where it breaks: %2 works once, then the numbers flatten.\n"
                         "3. Offer the counter-move: one repeatable step %3 can use today.\n"
                         "4. Prove it: a quick before and after on screen.\n"
                         "5. Close: ask viewers which side they are on in the comments."_s
                             .arg(topic, against, audience);
    return {
        {u"title"_s, u"The Truth Behind \"%1\""_s.arg(topic)},
        {u"hook"_s, u"Everyone is copying \"%1\". Here is why it will not work for you, and what will."_s.arg(topic)},
        {u"body"_s, body},
        {u"pacing"_s, u"Fast (45-60s)"_s},
    };
}

// At most scansPerMinute scans per user in any minute, counted on the server's clock.
class ScanLimiter {
public:
    // Keeps the times of a user's admitted scans, oldest first, and says whether one more fits. It
    // takes no lock, so calls must not overlap on several threads.
    bool admit(const QString &uid, qint64 nowMs)
    {
        auto &times = _times[uid];
        // Times are added at the back, so the expired ones are at the front and the loop can stop
        // at the first that still counts. After ten scans at 0 to 9000 ms, one at 59,999 is
        // refused; at 60,000 the first has expired and the scan is admitted.
        while (!times.empty() && nowMs - times.front() >= scanWindowMs)
            times.pop_front();
        // A refused attempt is not recorded, so trying again too early does not lengthen the wait.
        if (int(times.size()) >= scansPerMinute)
            return false;
        times.push_back(nowMs);
        return true;
    }

private:
    QHash<QString, std::deque<qint64>> _times;
};


constexpr int maxThumbnailTitleLength = 300;
const QString thumbnailSamplesPath = u"/thumbnail/samples/"_s;

// The picture of an upload, refused plainly when it is none.
QImage decodedImage(const QByteArray &bytes)
{
    // The size is checked before the decoder sees the bytes, and this holds for uploads, stored
    // files and fetched pictures alike, since they all pass through here.
    if (bytes.size() > uploads::maxImageBytes)
        throw HttpError(413, u"The image is larger than 10 MB."_s);
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // Caps the memory of the decoded picture in megabytes, because a small compressed file can
    // unfold into a huge one: 10000 by 10000 pixels at 4 bytes need about 381 MB, so the read
    // fails and gives a null image. The setting is static in Qt and so applies to the whole
    // process.
    reader.setAllocationLimit(256);
    const QImage image = reader.read();
    if (image.isNull())
        throw HttpError::unprocessable(u"The file is not an image that can be read."_s);
    return image;
}

// The picture a link names when it is one of this server's own: an upload or a sample.
QImage ownImage(const QString &uploadsDir, const QString &link)
{
    const QUrl url(link);
    // Looks at the path alone and ignores host and query, so the caller must first have
    // established with isOwnLink that the link belongs to this server.
    const QString path = url.path();
    if (path.startsWith(thumbnailSamplesPath)) {
        const QImage image = thumbnail_measure::sample(path.mid(thumbnailSamplesPath.size()));
        if (image.isNull())
            throw HttpError::notFound(u"No such sample image."_s);
        return image;
    }
    const QString prefix = u"/uploads/"_s;
    const QString name = path.mid(prefix.size());
    // The name becomes part of a file path just below, so it has to pass isStoredName before that.
    // A wrong prefix, a refused name and a file that cannot be opened give the same 404.
    if (!path.startsWith(prefix) || !uploads::isStoredName(name))
        throw HttpError::notFound(u"No such image."_s);
    QFile file(QDir(uploadsDir).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        throw HttpError::notFound(u"No such image."_s);
    return decodedImage(file.readAll());
}

// The platforms a post can be scheduled for. This list is separate from
// PublishingStore::platforms(), which decides what also enters the publishing queue.
const QStringList &publisherPlatforms()
{
    static const QStringList ids = {u"instagram"_s, u"tiktok"_s, u"linkedin"_s, u"youtube"_s, u"x"_s, u"pinterest"_s};
    return ids;
}

constexpr int maxPostCaptionLength = 5000;
constexpr int maxMediaLinks = 10;

// The checked form of a schedule body: at least one known platform and none twice, the caption, at
// most ten web links, and a valid time that may still carry the client's own offset.
struct ScheduleRequest {
    QStringList platforms;
    QString content;
    QJsonArray mediaUrls;
    QDateTime at;
};

ScheduleRequest scheduleRequestOf(const QJsonObject &body, const QDateTime &now)
{
    ScheduleRequest r;
    for (const QJsonValue &value : body.value(u"platforms"_s).toArray()) {
        const QString id = value.toString();
        // The comparison is case-sensitive, so "X" is refused where "x" passes. A value that is
        // not text reads as empty and is refused as well. The echoed name is cut to 40 characters
        // to keep the error short.
        if (!publisherPlatforms().contains(id))
            throw HttpError::unprocessable(u"Unknown platform: %1."_s.arg(id.left(40)));
        // Repeats are dropped and the order is kept, so x, tiktok, x gives x, tiktok. Without this
        // the schedule route would create two posts for the same platform.
        if (!r.platforms.contains(id))
            r.platforms.append(id);
    }
    if (r.platforms.isEmpty())
        throw HttpError::unprocessable(u"At least one platform must be selected."_s);
    r.content = text(body, u"content"_s, maxPostCaptionLength, true);
    const QJsonArray media = body.value(u"media_urls"_s).toArray();
    if (media.size() > maxMediaLinks)
        throw HttpError::unprocessable(u"At most %1 media links can be attached."_s.arg(maxMediaLinks));
    for (const QJsonValue &value : media) {
        const auto link = value.toString().trimmed();
        if (!isWebLink(link))
            throw HttpError::unprocessable(u"Media links must be http or https addresses."_s);
        r.mediaUrls.append(QUrl(link, QUrl::StrictMode).toString());
    }
    // A time without an offset is read in the server's local zone, as Qt does for ISO dates. A
    // missing or unreadable one gives an invalid date, refused next.
    r.at = QDateTime::fromString(body.value(u"scheduled_time"_s).toString(), Qt::ISODateWithMs);
    if (!r.at.isValid())
        throw HttpError::unprocessable(u"scheduled_time must be an ISO-8601 time."_s);
    // Allows one minute of lag, since a time chosen as "now" has already passed when the request
    // arrives. At 12:00:00, 11:59:00 is accepted and 11:58:59 is refused.
    if (r.at < now.addSecs(-60))
        throw HttpError::unprocessable(u"Scheduled date & time cannot be in the past."_s);
    return r;
}

} // namespace

void registerGrowthToolRoutes(Router &router, ServerContext &context)
{
    const BodyFields hookBody{field::name(u"workspace_id"_s), field::text(u"topic"_s, maxGrowthTopicLength).required()};
    // Read once at registration, so a change to the environment variable takes effect after a
    // restart.
    const auto pace = hookStreamPace();
    router.post(u"/ab-hook/generate-stream"_s, hookBody, withWorkspaceRight(context.database, Need::Read, [&context, pace](RequestContext &request) {
        const auto body = request.jsonObject();
        const QString topic = text(body, u"topic"_s, maxGrowthTopicLength, true);
        const auto workspace = workspaceRecord(context, request, body.value(u"workspace_id"_s).toString());
        const QJsonArray hooks = hooksFor(topic, workspace);
        // The hooks are complete before the stream is opened, so a refusal of the topic or the
        // workspace can still go out as an ordinary error answer.
        streamHooks(EventStream::open(request), hooks, pace);
        return Response::takenOver();
    }, WorkspaceIn::Body, WorkspaceNamed::OptionalOrDefault));

    // Shared ownership keeps the limiter alive after this function returns, and copies of the
    // handler go on counting in the same place. The counts start afresh with the process.
    auto limiter = std::make_shared<ScanLimiter>();
    const BodyFields scanBody{field::name(u"workspace_id"_s), field::list(u"handles"_s).required()};
    router.post(u"/radar/scan"_s, scanBody, withWorkspaceRight(context.database, Need::Read, [&context, limiter](RequestContext &request) {
        const auto body = request.jsonObject();
        const QStringList handles = handlesOf(body);
        const auto workspace = workspaceRecord(context, request, body.value(u"workspace_id"_s).toString());
        // Comes after the handles and the workspace have been checked, so a request refused for
        // those does not use up one of the user's scans.
        if (!limiter->admit(request.user().uid, context.clock.nowMs()))
            throw HttpError::withBody(429, {{u"detail"_s, u"Too many radar scans. Please wait a minute."_s}});
        return Response::json(QJsonObject{{u"breakouts"_s, breakoutsFor(handles, workspace)}});
    }, WorkspaceIn::Body, WorkspaceNamed::OptionalOrDefault));

    const BodyFields scriptBody{field::name(u"workspace_id"_s), field::text(u"viral_topic"_s, maxGrowthTopicLength).required(),
                                field::text(u"competitor_angle"_s, maxGrowthTopicLength)};
    router.post(u"/radar/counter-script"_s, scriptBody, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const QString topic = text(body, u"viral_topic"_s, maxGrowthTopicLength, true);
        const QString angle = text(body, u"competitor_angle"_s, maxGrowthTopicLength);
        const auto workspace = workspaceRecord(context, request, body.value(u"workspace_id"_s).toString());
        return Response::json(counterScriptFor(topic, angle, workspace));
    }, WorkspaceIn::Body, WorkspaceNamed::OptionalOrDefault));

    // An upload in a form, or a link in a JSON body; the figures come from the picture's pixels.
    router.post(u"/thumbnail/predict-ctr"_s, BodyFields::raw(limits::uploadBody), [&context](RequestContext &request) {
        // Decoding and measuring a large picture takes a good part of a second: on the pool.
        std::function<QImage()> picture;
        QString title;
        QString workspaceId;
        // The route takes a raw body because it accepts two formats, so the fields are checked by
        // hand in both branches. Either branch fills in the title, the workspace and a function
        // that will later deliver the picture.
        if (request.header("Content-Type").startsWith("multipart/form-data")) {
            for (const FormPart &part : multipartParts(request)) {
                // A part that carries a file name is not taken as the title or the workspace, even
                // if it bears that name.
                if (part.name == u"title"_s && !part.fileName)
                    title = QString::fromUtf8(part.data).trimmed();
                else if (part.name == u"workspace_id"_s && !part.fileName)
                    workspaceId = QString::fromUtf8(part.data).trimmed();
            }
            // The bytes are captured by value because the function runs on a pool thread, when
            // this handler may already have returned.
            picture = [bytes = filePart(request, u"image"_s).data] { return decodedImage(bytes); };
        } else {
            const auto body = request.jsonObject();
            title = text(body, u"title"_s, maxThumbnailTitleLength);
            workspaceId = body.value(u"workspace_id"_s).toString();
            const QString link = text(body, u"image_url"_s, 2048, true);
            if (!isOwnLink(QUrl(link), context.baseUrl)) {
                // Any other picture is fetched with the checks of the knowledge-base fetch:
                // http(s) only, and no address on this machine or a private network.
                const QUrl url = rag::checkFetchUrl(link);
                // Must come before the responder is taken: a refusal thrown here can still be
                // answered in the usual way, while after that the answer rests with the callbacks.
                // The result is not used.
                readableWorkspace(context, request, workspaceId);
                // Held by a shared pointer because it passes from the fetch callback to the
                // completion callback and must live until the answer is written.
                auto responder = std::make_shared<Responder>(request.takeResponder());
                rag::fetchBody(url, u"image"_s, uploads::maxImageBytes, [&context, responder, title](rag::FetchedBody fetched) {
                    // Carries the result from the worker to the completion callback, which reads
                    // it when there was no failure.
                    auto answer = std::make_shared<QJsonObject>();
                    context.workers.run(
                        [fetched = std::move(fetched), title, answer] {
                            // Fetch errors are thrown inside the pool job, not in the fetch
                            // callback, so that they reach the completion as an exception_ptr and
                            // become an error answer like a decoding failure does.
                            if (!fetched.ok)
                                throw HttpError::unprocessable(fetched.error);
                            if (fetched.truncated)
                                throw HttpError(413, u"The image is larger than 10 MB."_s);
                            *answer = thumbnail_measure::predict(thumbnail_measure::measure(decodedImage(fetched.body)), title);
                        },
                        [responder, answer](std::exception_ptr failure) {
                            writeResponse(*responder, failure ? failureAnswer(failure, u"POST /thumbnail/predict-ctr"_s)
                                                              : Response::json(*answer));
                        });
                });
                return Response::takenOver();
            }
            // A link to this server is read from the samples or the uploads directory, with no
            // request over the network. The directory is copied into the function, which runs on
            // the pool.
            picture = [uploadsDir = context.uploadsDir, link] { return ownImage(uploadsDir, link); };
        }
        // Needed for the form branch, where the title has been trimmed but not yet measured; the
        // JSON branch passed the same limit to text().
        if (title.size() > maxThumbnailTitleLength)
            throw HttpError::unprocessable(u"The title must be at most %1 characters."_s.arg(maxThumbnailTitleLength));
        readableWorkspace(context, request, workspaceId);
        // The picture function is called inside the job, so reading and decoding happen on the
        // pool together with the measuring.
        return answerOffThread(request, context.workers,
                               [picture, title] { return thumbnail_measure::predict(thumbnail_measure::measure(picture()), title); },
                               [](const QJsonObject &answer) { return Response::json(answer); });
    });

    router.get(u"/thumbnail/samples/{name}"_s, [](RequestContext &request) {
        const QImage image = thumbnail_measure::sample(request.param(u"name"_s));
        if (image.isNull())
            throw HttpError::notFound();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // The sample is encoded again for each request that arrives; the header lets browsers and
        // shared caches keep the picture for 86400 seconds, one day.
        return Response::bytes(png, "image/png").withHeader("Cache-Control", "public, max-age=86400");
    }, Router::Access::Public);

    // One scheduled post per platform in the workspace, which the calendar lists; the platforms
    // the publishing scheduler serves get their queue entry too. The job records the batch.
    jobs::JobEngine::registerKind(u"publisher_schedule"_s, jobs::Kind{
        .stages = {{u"queued"_s, u"Queueing posts"_s, std::chrono::milliseconds(200)}},
        .finish = [](ServerContext &, const QJsonObject &job, const QJsonValue &) {
            // The posts exist before the job starts, so finishing creates nothing: it hands back
            // the ids that the route stored in the job's input.
            const QJsonObject input = job.value(u"input"_s).toObject();
            return jobs::Outcome{.result = input.value(u"post_ids"_s)};
        },
        .keepsContent = true});
    const BodyFields scheduleBody{field::name(u"workspace_id"_s).required(), field::list(u"platforms"_s).required(),
                                  field::text(u"content"_s, maxPostCaptionLength).required(),
                                  field::list(u"media_urls"_s), field::name(u"scheduled_time"_s).required()};
    router.post(u"/publisher/schedule"_s, scheduleBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const QString uid = request.user().uid;
        const QString workspaceId = body.value(u"workspace_id"_s).toString();
        // The wrapper below is registered with OptionalOrDefault, so this handler itself has to
        // insist on a real workspace to hold the posts.
        if (workspaceId.isEmpty() || workspaceId == u"default"_s)
            throw HttpError::unprocessable(u"Create or choose a workspace to schedule posts in."_s);
        // Taken once, so that the check against the past and the records of the whole batch use
        // the same moment.
        const QDateTime now = context.clock.now();
        const ScheduleRequest scheduled = scheduleRequestOf(body, now);
        // Converted to UTC before it is written, so 10:00 at +02:00 is stored as 08:00. The posts
        // and the job share this text.
        const QString when = stored::isoText(scheduled.at.toUTC());
        PostStore posts(context.database);
        PublishingStore queue(context.database);
        QJsonArray postIds;
        for (const QString &platform : scheduled.platforms) {
            // The post comes first because the queue entry below refers to it by id.
            const QString id = posts.create(workspaceId, uid,
                                            QJsonObject{{u"platform"_s, platform}, {u"content"_s, scheduled.content},
                                                        {u"media_urls"_s, scheduled.mediaUrls},
                                                        {u"status"_s, u"scheduled"_s}, {u"scheduled_at"_s, when}},
                                            now);
            postIds.append(id);
            // A platform the publishing store does not list keeps its scheduled post but gets no
            // queue entry.
            if (PublishingStore::platforms().contains(platform))
                queue.addPost(uid, platform, QJsonObject{{u"text"_s, scheduled.content}, {u"media_urls"_s, scheduled.mediaUrls}},
                              scheduled.at.toMSecsSinceEpoch(), id, now);
        }
        const QJsonObject input{{u"post_ids"_s, postIds}, {u"platforms"_s, QJsonArray::fromStringList(scheduled.platforms)},
                                {u"scheduled_time"_s, when}};
        // Started after the loop because its input must hold the complete list of post ids. The
        // first 80 characters of the caption go along as a short label.
        const auto job = context.jobs.start(uid, workspaceId, u"publisher_schedule"_s, scheduled.content.left(80), input);
        return Response::json(QJsonObject{{u"job_id"_s, job.value(u"id"_s)}, {u"status"_s, job.value(u"status"_s)},
                                          {u"post_ids"_s, postIds}});
    }, WorkspaceIn::Body, WorkspaceNamed::OptionalOrDefault));

    // The business tools are brought in here, so a caller of this function must not register them
    // a second time.
    registerBusinessToolRoutes(router, context);
}

} // namespace backend
