/*
 * Turns a list of platforms with weekly rates into dated draft posts for a workspace. The request
 * is checked first, then the rates become day offsets, each day gets a theme and a topic, and a
 * text is generated for each draft. Pictures are optional and are ordered in the same sequence as
 * the posts, because the two are joined again by index. Storing happens last, in one transaction,
 * either at once or after the pictures are ready. Platforms that are not known do not stop the
 * plan but are reported back beside the drafts.
 */
#include "routes/content_plan.h"

#include "clock.h"
#include "generate/picture.h"
#include "generate/post_text.h"
#include "http/http_error.h"
#include "http/request_context.h"
#include "routes/painted_answer.h"
#include "server_context.h"
#include "store/database.h"
#include "store/post_store.h"
#include "store/stored_values.h"
#include "store/workspace_store.h"

#include <QDateTime>
#include <QJsonObject>
#include <QTimeZone>

#include <cmath>

using namespace Qt::StringLiterals;

namespace backend::content_plan {

namespace {

// The hour (UTC) at which planned drafts are placed.
constexpr int plannedHour = 9;
// The width requested for each picture; its height follows from the aspect of the platform.
constexpr int pictureWidth = 1080;
constexpr int maxPlatforms = 16;
constexpr int maxPillars = 50;
constexpr qsizetype maxGoalLength = 500;
constexpr qsizetype maxPillarLength = 200;

// The ids are in lower case because readPlatforms lowers the requested id before it looks here.
const QStringList &knownPlatforms()
{
    static const QStringList platforms = {u"linkedin"_s, u"instagram"_s, u"x"_s,        u"twitter"_s, u"youtube"_s,
                                          u"tiktok"_s,   u"facebook"_s,  u"threads"_s, u"pinterest"_s, u"reddit"_s};
    return platforms;
}

// The themes a platform without pillars of its own rotates through.
const QStringList &plannerThemes()
{
    static const QStringList themes = {u"How-To & Tips"_s, u"Behind the Scenes"_s, u"Customer Stories"_s,
                                       u"Industry Insights"_s};
    return themes;
}

// The shape of the picture that suits a platform's feed.
QString aspectFor(const QString &platform)
{
    if (platform == u"instagram" || platform == u"threads" || platform == u"facebook")
        return u"1:1"_s;
    if (platform == u"tiktok" || platform == u"pinterest")
        return u"2:3"_s;
    if (platform == u"youtube")
        return u"16:9"_s;
    // Covers the remaining known platforms, such as LinkedIn, X and Reddit.
    return u"1.91:1"_s;
}

// The index is the zero-based position in the request, so the first entry gives "platforms[0]
// needs a platform id." As it never returns, callers go on without an else or a return.
[[noreturn]] void refuse(int index, const QString &what)
{
    throw HttpError::unprocessable(u"platforms[%1] %2"_s.arg(index).arg(what));
}

// Missing and null both read as an empty text, which leaves it to the caller to decide whether the
// field is needed. The length is measured after trimming, so surrounding spaces do not count.
QString boundedText(const QJsonValue &value, qsizetype maxLength, int index, const QString &key)
{
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        refuse(index, u"%1 must be text."_s.arg(key));
    const QString text = value.toString().trimmed();
    if (text.size() > maxLength)
        refuse(index, u"%1 is longer than %2 characters."_s.arg(key).arg(maxLength));
    return text;
}

} // namespace

// A malformed entry refuses the whole request, whereas a well-formed entry with an unknown id is
// only noted in failed. For a platform listed twice the first entry counts and the later one is
// dropped.
Platforms readPlatforms(const QJsonArray &list)
{
    if (list.isEmpty())
        throw HttpError::unprocessable(u"platforms must list at least one platform."_s);
    if (list.size() > maxPlatforms)
        throw HttpError::unprocessable(u"platforms may list at most %1 platforms."_s.arg(maxPlatforms));
    Platforms result;
    QStringList seen;
    for (int i = 0; i < list.size(); ++i) {
        if (!list.at(i).isObject())
            refuse(i, u"must be an object with a platform id."_s);
        const QJsonObject entry = list.at(i).toObject();
        const QString id = boundedText(entry.value(u"platform"_s), limits::name, i, u"platform"_s);
        if (id.isEmpty())
            refuse(i, u"needs a platform id."_s);

        PlatformPlan plan;
        plan.platform = id.toLower();
        const QJsonValue perWeek = entry.value(u"posts_per_week"_s);
        if (!perWeek.isUndefined() && !perWeek.isNull()) {
            // The range is tested on the double before the cast to int, so 2.5, 0 and very large
            // numbers are refused. Without a value, the default of PlatformPlan stays.
            const double n = perWeek.toDouble(-1);
            if (!perWeek.isDouble() || n != std::floor(n) || n < 1 || n > maxPostsPerWeek)
                refuse(i, u"posts_per_week must be a whole number from 1 to %1."_s.arg(maxPostsPerWeek));
            plan.postsPerWeek = int(n);
        }
        plan.goal = boundedText(entry.value(u"goal"_s), maxGoalLength, i, u"goal"_s);
        const QJsonValue pillars = entry.value(u"content_pillars"_s);
        if (!pillars.isUndefined() && !pillars.isNull()) {
            if (!pillars.isArray() || pillars.toArray().size() > maxPillars)
                refuse(i, u"content_pillars must be a list of at most %1 texts."_s.arg(maxPillars));
            for (const QJsonValue &pillar : pillars.toArray()) {
                const QString text = boundedText(pillar, maxPillarLength, i, u"content_pillars"_s);
                // boundedText lets null through as empty, so the type is tested here as well.
                // Blank texts are dropped; if none remain, plan falls back to the planner's own
                // themes.
                if (!pillar.isString())
                    refuse(i, u"content_pillars must be a list of texts."_s);
                if (!text.isEmpty())
                    plan.pillars.append(text);
            }
        }

        // Decided after all fields are read, so an unknown platform with a bad field is still
        // refused. The failed list keeps the caller's spelling.
        if (!knownPlatforms().contains(plan.platform)) {
            if (!result.failed.contains(id))
                result.failed.append(id);
        } else if (!seen.contains(plan.platform)) {
            seen.append(plan.platform);
            result.wanted.append(plan);
        }
    }
    return result;
}

int draftCount(int postsPerWeek, int days)
{
    if (postsPerWeek <= 0 || days <= 0)
        return 0;
    // Scales the weekly rate to the period and rounds: 3 a week over 10 days is 4.29, so 4 drafts.
    // One a week over 3 days would round to 0 and is raised to 1, so each wanted platform gets a
    // draft.
    return std::max(1, int(std::lround(double(postsPerWeek) * days / 7.0)));
}

QList<int> draftDays(int count, int days)
{
    QList<int> result;
    // Spreads the drafts evenly as offsets from 1 to days: 4 over 10 days fall on 1, 3, 6 and 8.
    // With more drafts than days some share a day, as 3 over 2 days give 1, 1 and 2. A count of
    // zero never reaches the division, and the 64-bit product cannot overflow.
    for (int i = 0; i < count; ++i)
        result.append(int(qint64(i) * days / count) + 1);
    return result;
}

QList<PlannedDraft> plan(const QList<PlatformPlan> &platforms, int days, QDate today, const QString &subject)
{
    QList<PlannedDraft> drafts;
    for (const PlatformPlan &platform : platforms) {
        const QStringList &pillars = platform.pillars.isEmpty() ? plannerThemes() : platform.pillars;
        const QList<int> onDays = draftDays(draftCount(platform.postsPerWeek, days), days);
        for (int i = 0; i < onDays.size(); ++i) {
            // The themes rotate in order and start again: with the four default ones, the fifth
            // draft returns to the first. The list is never empty here, so the remainder is
            // defined.
            const QString pillar = pillars.at(i % pillars.size());
            // Offsets start at 1, so the earliest draft falls on the day after today. The drafts
            // stay grouped by platform rather than sorted by date.
            drafts.append({.platform = platform.platform,
                           .pillar = pillar,
                           .topic = subject.isEmpty() ? pillar : u"%1 for %2"_s.arg(pillar, subject),
                           .goal = platform.goal,
                           .day = today.addDays(onDays.at(i))});
        }
    }
    return drafts;
}

// Declares the expected fields and the size limit of the platforms list; the finer rules, such as
// whole days and the range of rates, are checked in generate and readPlatforms.
BodyFields bodyFields()
{
    return {field::name(u"workspace_id"_s).required(), field::number(u"days"_s).required(),
            field::list(u"platforms"_s, 64 * 1024).required(), field::flag(u"generate_images"_s)};
}

Response generate(ServerContext &context, RequestContext &request)
{
    const auto body = request.jsonObject();
    const auto workspaceId = body.value(u"workspace_id"_s).toString();
    const QString uid = request.user().uid;
    const auto days = body.value(u"days"_s);
    if (!days.isDouble() || days.toDouble() != std::floor(days.toDouble()) || days.toDouble() < 1
        || days.toDouble() > maxDays)
        throw HttpError::unprocessable(u"days must be a whole number from 1 to %1."_s.arg(maxDays));
    const auto images = body.value(u"generate_images"_s);
    if (!images.isUndefined() && !images.isNull() && !images.isBool())
        throw HttpError::unprocessable(u"generate_images must be true or false."_s);
    // A value that is not a list reads as an empty array and is refused there. All input checks
    // come before the workspace is loaded.
    const auto platforms = readPlatforms(body.value(u"platforms"_s).toArray());

    const auto workspace = WorkspaceStore(context.database).getFor(workspaceId, uid);
    const auto brand = post_text::Brand::fromWorkspace(workspace);
    const auto now = context.clock.now();
    // With neither a niche nor a name the subject is empty, and each topic is then the bare theme.
    const QString subject = brand.niche.isEmpty() ? brand.name : brand.niche;
    // The date is taken in UTC because the planned hour is in UTC too; a local date could shift
    // the whole plan by a day.
    const QList<PlannedDraft> drafts = plan(platforms.wanted, int(days.toDouble()), now.toUTC().date(), subject);

    QList<QJsonObject> posts;
    // Either empty or exactly as long as posts and in the same order, which finish relies on when
    // it gives link i to post i.
    QList<picture::Order> pictures;
    const bool paint = images.toBool(false);
    for (const PlannedDraft &draft : drafts) {
        QJsonObject answers;
        if (!draft.goal.isEmpty())
            answers.insert(u"goal"_s, draft.goal);
        const QDateTime planned(draft.day, QTime(plannedHour, 0), QTimeZone::utc());
        posts.append(QJsonObject{{u"workspace_id"_s, workspaceId},
                                 {u"platform"_s, draft.platform},
                                 {u"text"_s, post_text::generate(draft.topic, draft.platform, brand, answers)},
                                 {u"status"_s, u"draft"_s},
                                 {u"planned_date"_s, stored::isoText(planned)},
                                 {u"content_pillar"_s, draft.pillar}});
        if (paint)
            pictures.append({u"%1, %2 post visual"_s.arg(draft.topic, draft.platform),
                             picture::frameFor(aspectFor(draft.platform), pictureWidth)});
    }

    // The drafts are stored only once their pictures are: a plan is written whole or not at all.
    const QStringList failed = platforms.failed;
    // The closure may run after this function has returned, so it holds copies of everything but
    // the context. The copied time gives all drafts the same moment of creation, however long
    // painting takes.
    auto finish = [&context, workspaceId, uid, posts, failed, now](const QStringList &links) {
        PostStore store(context.database);
        QJsonArray written;
        Database::Transaction transaction(context.database);
        for (int i = 0; i < posts.size(); ++i) {
            QJsonObject post = posts.at(i);
            if (i < links.size())
                post.insert(u"image_url"_s, links.at(i));
            // Each draft is read back after it is created, so the answer shows the stored form
            // with its id.
            written.append(store.get(store.create(workspaceId, uid, post, now)));
        }
        transaction.commit();
        return QJsonObject{{u"drafts"_s, written},
                           {u"failed_platforms"_s, QJsonArray::fromStringList(failed)},
                           {u"count"_s, int(written.size())}};
    };
    // Also the way out when no listed platform is known: the answer then has no drafts, a count of
    // 0 and the failed ids.
    if (pictures.isEmpty())
        return Response::json(finish({}));
    return answerWhenPainted(context, request, Draft{.pictures = pictures, .finish = finish});
}

} // namespace backend::content_plan
