/*
 * Connects a user's accounts on publishing platforms and hands posts to those platforms, now or at
 * a later time. A connection starts with a one-use state that names the user; the public consent
 * page carries it back, and the POST from that page uses it up. A post route then checks the
 * connection, parses the multipart form, builds the platform's data and the workspace's view of
 * it, and settles which workspace post records it. All post routes end in handOver, which writes
 * the platform job and the workspace post in one transaction. Uploaded videos are kept as files
 * and served by id.
 */
#include "routes/sharing_families.h"

#include "clock.h"
#include "http/body_fields.h"
#include "http/http_error.h"
#include "http/router.h"
#include "jobs/publishing_scheduler.h"
#include "routes/multipart_form.h"
#include "routes/workspace_access.h"
#include "routes/workspace_activity.h"
#include "server_context.h"
#include "store/consent_state_store.h"
#include "store/database.h"
#include "store/post_store.h"
#include "store/publishing_store.h"
#include "store/sharing_store.h"
#include "store/stored_values.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// Ten minutes in milliseconds, counted from the moment the connect link is made.
constexpr qint64 connectStateLifetimeMs = 10 * 60 * 1000;
// These limits are compared with QString::size, which counts UTF-16 units, so many emoji count as
// two.
constexpr qsizetype maxLinkedInText = 3000;
constexpr qsizetype maxRedditTitle = 300;
constexpr qsizetype maxRedditText = 40000;
constexpr qsizetype maxYouTubeTitle = 100;
constexpr qsizetype maxYouTubeDescription = 5000;

// Platforms a post can be written for here but not yet published from the studio.
struct ComingSoon {
    QString id, name, reason;
};
// The list is built on the first call and then shared, so the returned reference stays valid for
// the life of the program.
const QList<ComingSoon> &comingSoonPlatforms()
{
    static const QList<ComingSoon> list{
        {u"instagram"_s, u"Instagram"_s,
         u"Publishing to Instagram is coming soon. Save this post as a draft and publish it from Instagram for now."_s},
        {u"twitter"_s, u"X"_s,
         u"Publishing to X is coming soon. Save this post as a draft and post it from X for now."_s},
        {u"tiktok"_s, u"TikTok"_s,
         u"Publishing to TikTok is coming soon. Save this post as a draft and upload it from TikTok for now."_s},
    };
    return list;
}

QString notConnected(const QString &platform)
{
    return u"Your %1 account is not connected."_s.arg(PublishingStore::displayName(platform));
}

// A stored account name is what makes a platform connected; there is no separate flag. The key
// that holds the name depends on the platform and is present, as null, even when nothing is
// connected.
QJsonObject statusOf(Database &database, const QString &uid, const QString &platform)
{
    const auto account = PublishingStore(database).accountName(uid, platform);
    QJsonObject status{{u"platform"_s, platform}, {u"connected"_s, account.has_value()}, {u"configured"_s, true}};
    const QString key = platform == u"reddit"_s ? u"username"_s
                        : platform == u"youtube"_s ? u"channel_title"_s
                                                   : u"name"_s;
    status.insert(key, account ? QJsonValue(*account) : QJsonValue(QJsonValue::Null));
    return status;
}

// The post routes call this before they parse the form, so a user without a connection is refused
// before the parts are taken apart.
void requireConnected(Database &database, const QString &uid, const QString &platform)
{
    if (!PublishingStore(database).accountName(uid, platform))
        throw HttpError::badRequest(notConnected(platform));
}

// Text fields of a multipart body; the first of repeated names wins.
struct Form {
    QList<FormPart> parts;

    // An absent field and an empty one both give an empty string; where the difference matters,
    // ask has as well.
    QString text(const QString &name) const
    {
        for (const auto &part : parts) {
            // A part with a file name is an upload and is skipped here, so a file sent under a
            // text field's name is not read as text.
            if (part.name == name && !part.fileName)
                return QString::fromUtf8(part.data);
        }
        return {};
    }
    bool has(const QString &name) const
    {
        return std::any_of(parts.begin(), parts.end(),
                           [&name](const FormPart &part) { return part.name == name && !part.fileName; });
    }
    // The pointer leads into this form's own list, so it is valid just as long as the form lives
    // and its parts are not changed. Null means that no file came under that name.
    const FormPart *file(const QString &name) const
    {
        for (const auto &part : parts) {
            if (part.name == name && part.fileName)
                return &part;
        }
        return nullptr;
    }
};

// A publish time in ISO-8601; a time without a zone is taken as UTC.
qint64 publishTimeFrom(const Form &form, bool required, bool *given)
{
    const auto text = form.text(u"publish_at"_s).trimmed();
    *given = !text.isEmpty();
    if (text.isEmpty()) {
        if (required)
            throw HttpError::unprocessable(u"publish_at is required."_s);
        // Zero is also a real instant, the start of 1970, so a caller for whom the time is
        // optional must look at given and not at this value.
        return 0;
    }
    auto time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        throw HttpError::unprocessable(u"publish_at must be an ISO-8601 time."_s);
    // A time without a zone is parsed as local time. Setting the zone keeps the clock reading and
    // changes what it means, so 10:00 becomes 10:00 UTC whatever zone the server runs in. A time
    // with its own offset is left alone: 10:00+02:00 is 08:00 UTC.
    if (time.timeSpec() == Qt::LocalTime)
        time.setTimeZone(QTimeZone::utc());
    return time.toMSecsSinceEpoch();
}

// Just the name, type and size go into the post's data; the bytes themselves do not.
QJsonObject mediaSummary(const FormPart &part)
{
    return {{u"file_name"_s, part.fileName.value_or(QString())},
            {u"content_type"_s, QString::fromLatin1(part.contentType)},
            {u"size"_s, qint64(part.data.size())}};
}

QJsonObject answerFor(Database &database, const QString &id)
{
    auto post = PublishingStore(database).post(id);
    // The user's id belongs to the stored record and is taken out before the post goes to the
    // client.
    post.remove(u"user_id"_s);
    return post;
}

// The workspace post that records what a request hands to a platform: the post it names, else a
// new post of the workspace it names, else none. The caller must be allowed to change either.
// What the sender keeps of its own fields comes along as "platform_data", a JSON object. A sender
// that names its "local_utc_offset" (seconds east of UTC) has the record's times written as its
// own wall-clock time, without a zone; the job itself always runs on the UTC instant.
struct Record {
    // At most one of the two ids is set: recordOf returns as soon as a named post is accepted,
    // which leaves workspaceId empty. Both empty means that no workspace post records the request.
    QString postId;
    QString workspaceId;
    std::optional<QJsonObject> platformData;
    std::optional<int> localUtcOffset;
};

// The longest offset any zone has is 14 hours; a margin keeps odd but real ones.
constexpr int kLongestUtcOffsetSecs = 18 * 3600;

QString recordTime(const QDateTime &instant, const std::optional<int> &localUtcOffset)
{
    if (!localUtcOffset)
        return stored::isoText(instant);
    // The instant is shifted and then printed without a zone, so the result reads as the sender's
    // clock. With an offset of 7200, 10:00 UTC is written as 12:00:00.000. The shifted value is no
    // longer the true instant and must not be used for anything but this text.
    const QDateTime wall = instant.toUTC().addSecs(*localUtcOffset);
    return wall.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
}

Record recordOf(ServerContext &context, const Form &form, const QString &uid)
{
    Record record;
    const auto data = form.text(u"platform_data"_s);
    if (!data.isEmpty()) {
        const auto parsed = QJsonDocument::fromJson(data.toUtf8());
        // Text that does not parse and JSON that is not an object, such as an array, are refused
        // alike; an absent or empty field leaves platformData unset.
        if (!parsed.isObject())
            throw HttpError::unprocessable(u"platform_data must be a JSON object."_s);
        record.platformData = parsed.object();
    }
    if (const auto offset = form.text(u"local_utc_offset"_s).trimmed(); !offset.isEmpty()) {
        bool ok = false;
        const int seconds = offset.toInt(&ok);
        // A failed conversion yields 0, which is a valid offset, so ok has to be tested as well as
        // the range. The range runs from -64800 to 64800, both included.
        if (!ok || std::abs(seconds) > kLongestUtcOffsetSecs)
            throw HttpError::unprocessable(u"local_utc_offset must be a number of seconds east of UTC."_s);
        record.localUtcOffset = seconds;
    }
    record.postId = form.text(u"social_post_id"_s).trimmed();
    // A named post wins over a workspace_id, which is then not even read. The right is checked on
    // the workspace the post itself belongs to, so a sender cannot pass the check by naming
    // another workspace.
    if (!record.postId.isEmpty()) {
        const auto post = PostStore(context.database).get(record.postId);
        if (post.isEmpty())
            throw HttpError::notFound(u"Post not found."_s);
        requireWorkspaceAccess(context.database, post.value(u"workspace_id"_s).toString(), uid, Need::Write);
        return record;
    }
    record.workspaceId = form.text(u"workspace_id"_s).trimmed();
    // Without a post or a workspace there is nothing to check, and the request goes to the
    // platform with no workspace post beside it.
    if (!record.workspaceId.isEmpty())
        requireWorkspaceAccess(context.database, record.workspaceId, uid, Need::Write);
    return record;
}

// A post on its way to a platform: what the platform gets, and what the workspace's post shows of
// it ("text", and "video_url" for a video).
struct Outgoing {
    QString platform;
    QJsonObject data;
    // Unset means publish now; handOver picks the status and the time field from this.
    std::optional<qint64> publishAtMs;
    QJsonObject shown;
};

// Hands the post to the platform and writes its workspace post in one step, so neither is
// kept without the other.
Response handOver(ServerContext &context, const QString &uid, const Outgoing &outgoing, const Record &record)
{
    const auto now = context.clock.now();
    // Starts from what the platform's route wants shown; the platform, status and time are added
    // on top, and an inserted key replaces one of the same name.
    QJsonObject fields = outgoing.shown;
    fields.insert(u"platform"_s, outgoing.platform);
    if (record.platformData)
        fields.insert(u"platform_data"_s, *record.platformData);
    if (outgoing.publishAtMs) {
        fields.insert(u"status"_s, u"scheduled"_s);
        fields.insert(u"scheduled_at"_s,
                      recordTime(QDateTime::fromMSecsSinceEpoch(*outgoing.publishAtMs, QTimeZone::utc()),
                                 record.localUtcOffset));
    } else {
        fields.insert(u"status"_s, u"published"_s);
        // The time of publishing is the clock reading taken at the start, the same one given to
        // the stores, so the records of one request agree.
        fields.insert(u"published_at"_s, recordTime(now, record.localUtcOffset));
    }

    // Opened before the old status is read, so that the reading, the withdrawal of waiting jobs
    // and the writes all belong to one step.
    Database::Transaction transaction(context.database);
    PublishingStore publishing(context.database);
    PostStore posts(context.database);
    QString postId = record.postId;
    // Stays empty for a new post, so its first status counts as a change and is recorded as
    // activity.
    QString statusBefore;
    if (!postId.isEmpty()) {
        // Must be read before the update below, which overwrites the status; afterwards there
        // would be nothing to compare with.
        statusBefore = posts.get(postId).value(u"status"_s).toString();
        // The post goes out once: what it still waited to send is replaced by this.
        publishing.withdrawWaiting(postId);
        // The time of the other state goes; the post's own media stay.
        fields.insert(outgoing.publishAtMs ? u"published_at"_s : u"scheduled_at"_s, QJsonValue::Null);
        // The fields hold just what this request sets, with the unused time as null, so they are
        // an update to the named post and not a full replacement for it.
        posts.update(postId, fields, now);
    } else if (!record.workspaceId.isEmpty()) {
        postId = posts.create(record.workspaceId, uid, fields, now);
    }
    // Comes after the workspace post, because the job needs the id of a post that may have been
    // created just now. It also has to follow withdrawWaiting, which works on the same post id and
    // could otherwise take back the new job. The id is empty when no workspace post is involved.
    const auto id = publishing.addPost(uid, outgoing.platform, outgoing.data, outgoing.publishAtMs, postId, now);
    if (!postId.isEmpty()) {
        const auto post = posts.get(postId);
        const auto status = post.value(u"status"_s).toString();
        // Activity is recorded on a change of status. A draft that gets scheduled is recorded,
        // while a scheduled post that is scheduled again for another time is not.
        if (status != statusBefore)
            workspace_activity::recordPost(context.database, post, uid, workspace_activity::postCode(status), now);
    }
    transaction.commit();
    return Response::json(answerFor(context.database, id));
}

// The local stand-in for a platform's consent screen. Everything it echoes is escaped.
QString consentPage(const QString &title, const QString &body)
{
    // The title is escaped here, but the body is inserted as markup, so callers must escape each
    // outside value they put into it.
    return u"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>"_s + title.toHtmlEscaped()
           + u"</title><style>body{font-family:sans-serif;max-width:32em;margin:4em auto;}"
             "button{padding:.5em 1.5em;margin-right:1em;}</style></head><body><h1>"_s
           + title.toHtmlEscaped() + u"</h1>"_s + body + u"</body></html>"_s;
}

// Looks the state up without using it up, so the consent page can be reloaded. A state that is
// unknown, meant for another platform, used or expired gets the same message, which does not tell
// which of these it was. The link is already expired at the exact moment of its expiry time.
ConsentStateStore::State usableState(ServerContext &context, const QString &platform, const QString &state)
{
    const auto found = ConsentStateStore(context.database).find(ConsentFlow::Publishing, state);
    if (!found || found->service != platform || found->used || found->expiresAtMs <= context.clock.nowMs())
        throw HttpError::badRequest(u"This connection link is not valid or has expired. Start again from Vantrel AI."_s);
    return *found;
}

void registerConnectionRoutes(Router &router, ServerContext &context, const QString &platform)
{
    // For "reddit" the routes become /reddit/status, /reddit/connect-url, /reddit/connect and
    // /reddit/disconnect. The handlers copy the platform and the base because they run after this
    // function has returned; the context is held by reference and must outlive the router.
    const QString base = u"/"_s + platform;
    router.get(base + u"/status"_s, [&context, platform](RequestContext &request) {
        return Response::json(statusOf(context.database, request.user().uid, platform));
    });

    router.get(base + u"/connect-url"_s, [&context, platform, base](RequestContext &request) {
        // The state stores the user, the platform and the expiry, which is how the public pages
        // later know whom they act for without a login.
        const auto state = ConsentStateStore(context.database)
                               .create(ConsentFlow::Publishing, request.user().uid, {}, platform,
                                       context.clock.nowMs() + connectStateLifetimeMs);
        QUrl url(context.baseUrl + base + u"/connect"_s);
        QUrlQuery query;
        query.addQueryItem(u"state"_s, state);
        url.setQuery(query);
        return Response::json(QJsonObject{{u"url"_s, url.toString(QUrl::FullyEncoded)}});
    });

    // The consent page is opened in the browser, which has no bearer token: the one-use state
    // names the user who asked for the link, and only a POST from the page connects.
    router.get(base + u"/connect"_s, [&context, platform, base](RequestContext &request) {
        const auto stateText = request.queryValue(u"state"_s);
        const auto title = u"Connect %1"_s.arg(PublishingStore::displayName(platform));
        // Errors are caught here so that the browser shows a readable page; the response keeps the
        // error's own status.
        try {
            const auto state = usableState(context, platform, stateText);
            const auto user = userSummary(context.database, state.uid);
            const QString body = u"<p>Vantrel AI asks to publish to your "_s + PublishingStore::displayName(platform)
                              + u" account for "_s + user.value(u"email"_s).toString().toHtmlEscaped()
                              + u".</p><form method=\"post\" action=\""_s + base + u"/connect\">"
                                "<input type=\"hidden\" name=\"state\" value=\""_s + stateText.toHtmlEscaped()
                              + u"\"><button name=\"decision\" value=\"allow\">Allow</button>"
                                "<button name=\"decision\" value=\"deny\">Cancel</button></form>"_s;
            return Response::html(consentPage(title, body));
        } catch (const HttpError &error) {
            const auto detail = error.body().value(u"detail"_s).toString();
            return Response::html(consentPage(title, u"<p>"_s + detail.toHtmlEscaped() + u"</p>"_s), error.status());
        }
    }, Router::Access::Public);

    router.post(base + u"/connect"_s, BodyFields::raw(limits::formBody), [&context, platform](RequestContext &request) {
        const auto form = request.form();
        const auto stateText = form.value(u"state"_s);
        const auto name = PublishingStore::displayName(platform);
        try {
            const auto state = usableState(context, platform, stateText);
            // The earlier check does not reserve the state, so two submissions can both get past
            // it; the result of consume decides which of them goes on. It runs before the decision
            // is read, so pressing Cancel uses the link up too.
            if (!ConsentStateStore(context.database).consume(ConsentFlow::Publishing, stateText))
                throw HttpError::badRequest(u"This connection link has already been used."_s);
            PublishingStore store(context.database);
            // Any value other than "allow", a missing one included, counts as a refusal and leaves
            // the connection as it was.
            if (form.value(u"decision"_s) != u"allow"_s)
                return Response::html(consentPage(u"%1 not connected"_s.arg(name),
                                                  u"<p>Nothing was changed. You can close this window.</p>"_s));
            // The user comes from the state, since this public route has no signed-in user to ask.
            store.connectAsUser(state.uid, platform, context.clock.now());
            return Response::html(consentPage(u"%1 connected"_s.arg(name),
                                              u"<p>You can close this window and return to Vantrel AI.</p>"_s));
        } catch (const HttpError &error) {
            const auto detail = error.body().value(u"detail"_s).toString();
            return Response::html(consentPage(u"Connect %1"_s.arg(name), u"<p>"_s + detail.toHtmlEscaped() + u"</p>"_s),
                                  error.status());
        }
    }, Router::Access::Public);

    router.post(base + u"/disconnect"_s, {}, [&context, platform](RequestContext &request) {
        PublishingStore(context.database).disconnect(request.user().uid, platform);
        return Response::json(QJsonObject{{u"success"_s, true}, {u"connected"_s, false}});
    });
}

QJsonObject linkedInData(const Form &form)
{
    const auto text = form.text(u"text"_s);
    const auto *image = form.file(u"image"_s);
    const auto *video = form.file(u"video"_s);
    // Blank text is accepted when an image or a video comes with it.
    if (text.trimmed().isEmpty() && !image && !video)
        throw HttpError::unprocessable(u"text is required."_s);
    if (text.size() > maxLinkedInText)
        throw HttpError::unprocessable(u"text is longer than LinkedIn allows."_s);
    QJsonObject data{{u"text"_s, text}};
    if (image) {
        // The type is judged by the file's bytes and not by the content type the sender claims.
        if (uploads::imageTypeOf(image->data).isEmpty())
            throw HttpError(415, u"The image is not a PNG, JPEG, WebP or GIF file."_s);
        data.insert(u"image"_s, mediaSummary(*image));
    }
    if (video)
        data.insert(u"video"_s, mediaSummary(*video));
    return data;
}

// What the workspace's post shows of a LinkedIn post: its text, and the links of its media where
// the sender names them (an empty link: none).
QJsonObject linkedInShown(const Form &form, const QJsonObject &data)
{
    QJsonObject shown{{u"text"_s, data.value(u"text"_s)}};
    for (const auto &key : {u"image_url"_s, u"video_url"_s}) {
        // A field that was not sent is left out, so an update keeps the post's own media, while a
        // field sent empty is stored as null and clears the link.
        if (!form.has(key))
            continue;
        const auto link = form.text(key).trimmed();
        if (link.size() > limits::url)
            throw HttpError::unprocessable(u"%1 is too long."_s.arg(key));
        shown.insert(key, stored::textOrNull(link));
    }
    return shown;
}

QJsonObject redditData(const Form &form)
{
    static const QRegularExpression subredditPattern(u"^[A-Za-z0-9_]{2,21}$"_s);
    auto subreddit = form.text(u"subreddit"_s).trimmed();
    // Accepts the name with or without its prefix: "r/cpp" becomes "cpp". A leading slash, as in
    // "/r/cpp", is not stripped and fails the pattern.
    if (subreddit.startsWith(u"r/"_s))
        subreddit = subreddit.mid(2);
    if (!subredditPattern.match(subreddit).hasMatch())
        throw HttpError::unprocessable(u"subreddit must be a subreddit name."_s);
    const auto title = form.text(u"title"_s).trimmed();
    // The title is trimmed before it is measured and stored, so spaces around it do not count
    // towards the 300 characters.
    if (title.isEmpty() || title.size() > maxRedditTitle)
        throw HttpError::unprocessable(u"title is required and at most 300 characters."_s);
    const auto text = form.text(u"text"_s);
    if (text.size() > maxRedditText)
        throw HttpError::unprocessable(u"text is longer than Reddit allows."_s);
    QJsonObject data{{u"subreddit"_s, subreddit}, {u"title"_s, title}, {u"text"_s, text}};
    const auto link = form.text(u"url"_s).trimmed();
    // The url key is added just for a link, and its presence is what redditShown uses to tell a
    // link post from a text post. The text stays in the data either way.
    if (!link.isEmpty()) {
        if (!isWebLink(link))
            throw HttpError::unprocessable(u"url must be an http or https address."_s);
        data.insert(u"url"_s, link);
    }
    return data;
}

// What the workspace's post shows of a Reddit submission: the link of a link post, else its body.
QJsonObject redditShown(const QJsonObject &data)
{
    return {{u"text"_s, data.contains(u"url"_s) ? data.value(u"url"_s) : data.value(u"text"_s)}};
}

void registerPostRoutes(Router &router, ServerContext &context)
{
    router.post(u"/linkedin/posts/publish-now"_s, BodyFields::multipart(), [&context](RequestContext &request) {
        const auto uid = request.user().uid;
        requireConnected(context.database, uid, u"linkedin"_s);
        const Form form{multipartParts(request)};
        const auto data = linkedInData(form);
        const Outgoing outgoing{u"linkedin"_s, data, std::nullopt, linkedInShown(form, data)};
        // The record is an argument, so its checks on the post or workspace are finished before
        // handOver writes anything.
        return handOver(context, uid, outgoing, recordOf(context, form, uid));
    });

    router.post(u"/linkedin/posts/schedule"_s, BodyFields::multipart(), [&context](RequestContext &request) {
        const auto uid = request.user().uid;
        requireConnected(context.database, uid, u"linkedin"_s);
        const Form form{multipartParts(request)};
        const auto data = linkedInData(form);
        bool given = false;
        // The time is required here, so a missing one throws and given needs no look afterwards.
        const auto publishAt = publishTimeFrom(form, true, &given);
        const Outgoing outgoing{u"linkedin"_s, data, publishAt, linkedInShown(form, data)};
        return handOver(context, uid, outgoing, recordOf(context, form, uid));
    });

    router.post(u"/reddit/posts/publish-now"_s, BodyFields::multipart(), [&context](RequestContext &request) {
        const auto uid = request.user().uid;
        requireConnected(context.database, uid, u"reddit"_s);
        const Form form{multipartParts(request)};
        const auto data = redditData(form);
        return handOver(context, uid, Outgoing{u"reddit"_s, data, std::nullopt, redditShown(data)},
                        recordOf(context, form, uid));
    });

    router.post(u"/reddit/posts/schedule"_s, BodyFields::multipart(), [&context](RequestContext &request) {
        const auto uid = request.user().uid;
        requireConnected(context.database, uid, u"reddit"_s);
        const Form form{multipartParts(request)};
        const auto data = redditData(form);
        bool given = false;
        const auto publishAt = publishTimeFrom(form, true, &given);
        return handOver(context, uid, Outgoing{u"reddit"_s, data, publishAt, redditShown(data)},
                        recordOf(context, form, uid));
    });

    router.post(u"/youtube/upload"_s, BodyFields::multipart(), [&context](RequestContext &request) {
        const auto uid = request.user().uid;
        requireConnected(context.database, uid, u"youtube"_s);
        const Form form{multipartParts(request)};
        const auto title = form.text(u"title"_s).trimmed();
        if (title.isEmpty() || title.size() > maxYouTubeTitle)
            throw HttpError::unprocessable(u"title is required and at most 100 characters."_s);
        const auto description = form.text(u"description"_s);
        if (description.size() > maxYouTubeDescription)
            throw HttpError::unprocessable(u"description is longer than YouTube allows."_s);
        auto privacy = form.text(u"privacy_status"_s).trimmed();
        // An upload that does not say who may see it is made private, the most closed of the three
        // choices.
        if (privacy.isEmpty())
            privacy = u"private"_s;
        if (privacy != u"public"_s && privacy != u"private"_s && privacy != u"unlisted"_s)
            throw HttpError::unprocessable(u"privacy_status must be public, private or unlisted."_s);
        const auto *video = form.file(u"video"_s);
        // An empty file is refused like a missing one.
        if (!video || video->data.isEmpty())
            throw HttpError::unprocessable(u"A video file is required."_s);
        bool given = false;
        const auto publishAt = publishTimeFrom(form, false, &given);
        // Settled before the file is written, so a sender without the right to the post or
        // workspace leaves no video on disk.
        const auto record = recordOf(context, form, uid);

        // Only video types are served back as such; anything else is served as plain bytes. A
        // sender that labels the file only by its name gets the type of a known video extension.
        static const QRegularExpression videoType(u"^video/[A-Za-z0-9.+-]+$"_s);
        static const QHash<QString, QString> videoExtensions{
            {u"mp4"_s, u"video/mp4"_s}, {u"m4v"_s, u"video/mp4"_s}, {u"mov"_s, u"video/quicktime"_s},
            {u"webm"_s, u"video/webm"_s}, {u"mkv"_s, u"video/x-matroska"_s}};
        // Just the last suffix counts, in lower case: "Clip.MOV" gives "mov" and so
        // video/quicktime. It matters only when the sent content type is not a video type; an
        // unknown suffix falls back to plain bytes.
        const QString extension = QFileInfo(video->fileName.value_or(QString())).suffix().toLower();
        const auto type = videoType.match(QString::fromLatin1(video->contentType)).hasMatch()
                              ? QString::fromLatin1(video->contentType)
                              : videoExtensions.value(extension, u"application/octet-stream"_s);
        // Stored under a name of our own; the sender's file name is only recorded.
        const auto videoId = QUuid::createUuid().toString(QUuid::Id128);
        // The result is not checked here, because a folder that cannot be made shows up as a
        // failed open just below.
        QDir().mkpath(QDir(context.uploadsDir).filePath(u"videos"_s));
        QFile file(QDir(context.uploadsDir).filePath(u"videos/"_s + videoId));
        // A short write counts as a failure too. The exception comes before handOver, so no post
        // ever refers to a video that was cut off.
        if (!file.open(QIODevice::WriteOnly) || file.write(video->data) != video->data.size())
            throw HttpError(500, u"The video could not be stored."_s);
        file.close();
        QFile typeFile(QDir(context.uploadsDir).filePath(u"videos/"_s + videoId + u".type"_s));
        // The type is kept in a small file beside the video. Failing to write it does not stop the
        // upload, since the serving route then answers with plain bytes.
        if (typeFile.open(QIODevice::WriteOnly))
            typeFile.write(type.toLatin1());

        QStringList tags;
        // Entries are trimmed and blank ones dropped, so "a, ,b" gives the tags "a" and "b".
        for (const auto &tag : form.text(u"tags"_s).split(u',', Qt::SkipEmptyParts)) {
            if (!tag.trimmed().isEmpty())
                tags.append(tag.trimmed());
        }
        // The path must match the serving route registered below, since this link is stored with
        // the post.
        const QString videoUrl = context.baseUrl + u"/youtube/videos/"_s + videoId;
        const QJsonObject data{{u"title"_s, title},
                               {u"description"_s, description},
                               {u"tags"_s, QJsonArray::fromStringList(tags)},
                               {u"privacy_status"_s, privacy},
                               {u"video_id"_s, videoId},
                               {u"video_url"_s, videoUrl},
                               {u"video"_s, mediaSummary(*video)}};
        const QJsonObject shown{{u"text"_s, title}, {u"video_url"_s, videoUrl}};
        return handOver(context, uid,
                        Outgoing{u"youtube"_s, data, given ? std::optional<qint64>(publishAt) : std::nullopt, shown},
                        record);
    });

    // Served by its unguessable id, as video links opened in a browser must be.
    router.get(u"/youtube/videos/{video}"_s, [&context](RequestContext &request) {
        static const QRegularExpression idPattern(u"^[0-9a-f]{32}$"_s);
        const auto id = request.param(u"video"_s);
        // Exactly the form that the upload route gives its ids, 32 lower-case hex digits. Testing
        // it before the path is built keeps separators and dots out of the file name, and keeps
        // the ".type" files from being served as videos.
        if (!idPattern.match(id).hasMatch())
            throw HttpError::notFound();
        QFile file(QDir(context.uploadsDir).filePath(u"videos/"_s + id));
        if (!file.open(QIODevice::ReadOnly))
            throw HttpError::notFound();
        QFile typeFile(QDir(context.uploadsDir).filePath(u"videos/"_s + id + u".type"_s));
        // A missing or empty type file leaves this empty, and the answer then falls back to plain
        // bytes.
        const auto type = typeFile.open(QIODevice::ReadOnly) ? typeFile.readAll().trimmed() : QByteArray();
        return Response::bytes(file.readAll(), type.isEmpty() ? QByteArray("application/octet-stream") : type);
    }, Router::Access::Public);
}

} // namespace

void registerPublishingRoutes(Router &router, ServerContext &context)
{
    // A platform added to the store's list gets its connection routes and its entry under
    // /platforms from these loops, but its post routes must be written by hand.
    for (const auto &platform : PublishingStore::platforms())
        registerConnectionRoutes(router, context, platform);
    registerPostRoutes(router, context);

    // The scheduler lives as long as the routes that feed it.
    auto scheduler = std::make_shared<PublishingScheduler>(context);
    // The handler's copy of the pointer keeps the scheduler alive after this function returns. The
    // body does not use it, but without the capture the scheduler would be destroyed here and
    // scheduled posts would have nothing to run them.
    router.get(u"/platforms"_s, [&context, scheduler](RequestContext &request) {
        QJsonArray platforms;
        for (const auto &platform : PublishingStore::platforms()) {
            auto status = statusOf(context.database, request.user().uid, platform);
            status.insert(u"id"_s, platform);
            status.insert(u"name"_s, PublishingStore::displayName(platform));
            status.insert(u"display_name"_s, PublishingStore::displayName(platform));
            status.insert(u"publish_supported"_s, true);
            status.insert(u"coming_soon_reason"_s, QJsonValue(QJsonValue::Null));
            platforms.append(status);
        }
        // These entries carry fixed values and need no lookup in the database. They come after the
        // supported platforms and share their main keys, so a client can read one list and tell
        // the two kinds apart by publish_supported.
        for (const auto &platform : comingSoonPlatforms()) {
            platforms.append(QJsonObject{{u"id"_s, platform.id},
                                         {u"name"_s, platform.name},
                                         {u"display_name"_s, platform.name},
                                         {u"configured"_s, false},
                                         {u"connected"_s, false},
                                         {u"publish_supported"_s, false},
                                         {u"coming_soon_reason"_s, platform.reason}});
        }
        return Response::json(QJsonObject{{u"platforms"_s, platforms}});
    });
}

} // namespace backend
