/*
 * Serves the social posts of a workspace: listing, creating, changing one or many, and generating
 * a draft text. It also holds the helpers that build CSV or JSON answers on the worker pool from a
 * separate database reader. Changes go through PostStore, and where a status or time moves, the
 * post's waiting publishing job and the workspace's activity follow in the same transaction. Lists
 * come from a shared PostListKeeper, which is asked first and filled after a miss.
 */
#include "routes/routes.h"

#include "clock.h"
#include "generate/post_text.h"
#include "http/http_error.h"
#include "http/http_server.h"
#include "http/responder.h"
#include "http/router.h"
#include "http/worker_pool.h"
#include "routes/post_fields.h"
#include "routes/workspace_access.h"
#include "routes/workspace_activity.h"
#include "server_context.h"
#include "store/database.h"
#include "store/post_list_keeper.h"
#include "store/post_store.h"
#include "store/publishing_store.h"
#include "store/workspace_store.h"

#include <QDateTime>
#include <QJsonObject>
#include <QTimeZone>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// Lists of up to this many posts take a few milliseconds to build: no need to go elsewhere.
constexpr qint64 listBuiltInPlace = 2000;

// A body without a status passes, so a patch can leave the status alone.
void checkStatus(const QJsonObject &fields)
{
    if (fields.contains(u"status"_s) && !PostStore::statuses().contains(fields.value(u"status"_s).toString()))
        throw HttpError::unprocessable(u"Unknown post status."_s);
}

// Both times may be absent or null; any other value must be a string that parses as ISO-8601, with
// or without milliseconds. A number is refused.
void checkTimes(const QJsonObject &fields)
{
    for (const auto &key : {u"scheduled_at"_s, u"published_at"_s}) {
        const auto value = fields.value(key);
        if (value.isUndefined() || value.isNull())
            continue;
        if (!value.isString() || !QDateTime::fromString(value.toString(), Qt::ISODateWithMs).isValid())
            throw HttpError::unprocessable(u"%1 must be an ISO-8601 time."_s.arg(key));
    }
}

} // namespace

// Shared by create and patch: workspace_id and platform are required only on create, so that a
// patch can carry just the fields it changes.
BodyFields postFields(bool creating)
{
    const auto workspace = field::name(u"workspace_id"_s);
    const auto platform = field::name(u"platform"_s);
    return {creating ? workspace.required() : workspace,
            creating ? platform.required(u"A post needs a platform."_s) : platform,
            field::text(u"text"_s),
            field::text(u"content"_s),
            field::name(u"content_pillar"_s),
            field::name(u"planned_date"_s),
            field::object(u"platform_data"_s),
            field::url(u"image_url"_s),
            field::url(u"video_url"_s),
            field::name(u"status"_s),
            field::name(u"scheduled_at"_s),
            field::name(u"published_at"_s),
            field::name(u"title"_s),
            field::list(u"hashtags"_s, 10'000),
            field::number(u"impressions"_s),
            field::number(u"likes"_s),
            field::number(u"comments"_s),
            field::number(u"shares"_s)};
}

// The posts are read and written as CSV on the pool, through a reader opened there instead of the
// request's database. The function passed as write therefore runs off the request thread. An empty
// disposition leaves the Content-Disposition header out.
Response answerPostsCsv(RequestContext &request, ServerContext &context, const QString &workspace,
                        QByteArray (*write)(const QJsonArray &posts), const QByteArray &disposition)
{
    return answerOffThread(request, context.workers,
                           [access = context.database.readAccess(), workspace, write] {
                               const auto reader = access.open();
                               return write(PostStore(*reader).listInOrder(workspace));
                           },
                           [disposition](const QByteArray &csv) {
                               auto answer = Response::bytes(csv, "text/csv; charset=utf-8");
                               return disposition.isEmpty() ? answer
                                                            : answer.withHeader("Content-Disposition", disposition);
                           });
}

// The callback runs on the pool, after being moved into the work, so whatever it captures must
// still be alive then. It should read through the Database it is handed, not through
// context.database.
Response answerFromReader(RequestContext &request, ServerContext &context,
                          std::function<QJsonObject(Database &reader)> read)
{
    // Written out there too: a large answer takes a while to lay out as JSON.
    return answerOffThread(request, context.workers,
                           [access = context.database.readAccess(), read = std::move(read)] {
                               const auto reader = access.open();
                               return Response::json(read(*reader));
                           },
                           [](Response answer) { return answer; });
}

// Takes over the connection: the caller's Responder is moved from and must not be used afterwards.
// The work fills the shared answer and the completion callback writes it. If the work throws, the
// answer is still empty, so the callback writes one made from the exception and line instead.
void writeFromReader(Responder &connection, ServerContext &context, std::function<QJsonObject(Database &reader)> read,
                     const QString &line)
{
    auto kept = std::make_shared<Responder>(std::move(connection));
    auto answer = std::make_shared<Response>();
    context.workers.run(
        [access = context.database.readAccess(), read = std::move(read), answer] {
            const auto reader = access.open();
            *answer = Response::json(read(*reader));
        },
        [kept, answer, line](std::exception_ptr failure) {
            writeResponse(*kept, failure ? failureAnswer(failure, line) : *answer);
        });
}

namespace {

// The post, after checking that the caller has the right on its workspace.
QJsonObject postFor(ServerContext &context, const QString &postId, const QString &uid, Need need)
{
    // An unknown post and a post in a workspace the caller has no access to give the same 404, so
    // the answer doesn't reveal that the id exists. A caller who has some access, but maybe not
    // the needed right, goes on to requireWorkspaceAccess.
    const auto post = PostStore(context.database).get(postId);
    const auto workspace = post.value(u"workspace_id"_s).toString();
    if (post.isEmpty() || WorkspaceStore(context.database).accessOf(workspace, uid).isEmpty())
        throw HttpError::notFound(u"Post not found."_s);
    requireWorkspaceAccess(context.database, workspace, uid, need);
    return post;
}

// A post that moved to another status shows in its workspace's activity.
void recordStatusChange(ServerContext &context, const QJsonObject &before, const QJsonObject &after, const QString &uid)
{
    // Moving an already scheduled post to another time records nothing, because the status is the
    // same before and after.
    const auto status = after.value(u"status"_s).toString();
    if (status != before.value(u"status"_s).toString())
        workspace_activity::recordPost(context.database, after, uid, workspace_activity::postCode(status),
                                       context.clock.now());
}

// A publishing job still waiting on a post goes out at the post's time, and only while the post
// is scheduled: what the calendar shows is what goes out. Runs for a change of the status or the
// time, inside the change's transaction.
void keepWaitingJobInStep(ServerContext &context, const QJsonObject &post)
{
    // A past time is refused only if a waiting job was really moved, so a post without one may
    // carry a past scheduled_at. The move happens before that check; the exception then leaves the
    // caller's transaction before its commit.
    PublishingStore jobs(context.database);
    const auto id = post.value(u"id"_s).toString();
    auto when = QDateTime::fromString(post.value(u"scheduled_at"_s).toString(), Qt::ISODateWithMs);
    // A cleared scheduled_at reads as an empty text and gives an invalid time, so the job is
    // withdrawn even if the status is still scheduled.
    if (post.value(u"status"_s).toString() != u"scheduled"_s || !when.isValid()) {
        jobs.withdrawWaiting(id);
        return;
    }
    // A time without an offset parses as local time. Its clock reading is kept and taken as UTC:
    // "2030-01-01T09:00:00" means 09:00 UTC, whatever zone this machine is in.
    if (when.timeSpec() == Qt::LocalTime)
        when.setTimeZone(QTimeZone::utc());
    // A job moved to a time already gone would send the post at once.
    if (jobs.moveWaiting(id, when.toMSecsSinceEpoch()) > 0 && when < context.clock.now())
        throw HttpError::unprocessable(u"scheduled_at must be in the future."_s);
}

} // namespace

void registerSocialPostRoutes(Router &router, ServerContext &context)
{
    // Lists are read far more often than posts change; a kept list takes in only the posts that
    // changed.
    const auto lists = PostListKeeper::follow(context.database);
    // A request takes one of three ways: a kept list, a short list built in place, or a long list
    // read on the pool.
    router.get(u"/social-posts"_s, withWorkspaceRight(context.database, Need::Read, [&context, lists](RequestContext &request) {
        const auto workspace = request.queryValue(u"workspace_id"_s);
        const auto status = request.queryValue(u"status"_s);
        if (!status.isEmpty() && !PostStore::statuses().contains(status))
            throw HttpError::unprocessable(u"Unknown post status."_s);
        const auto json = QByteArrayLiteral("application/json");
        // Turns a kept list into a response. Bytes joined earlier are sent as they are; otherwise
        // up to 2000 entries are joined here, and 2001 or more on the pool. The pool's lambdas
        // capture copies, because this lambda's own references end with the handler.
        const auto answer = [&](const PostListKeeper::Kept &kept) {
            if (!kept.bytes.isNull())
                return Response::bytes(kept.bytes, json);
            if (qint64(kept.entries->size()) <= listBuiltInPlace) {
                const auto bytes = PostStore::joinList(*kept.entries);
                // The bytes are handed over with the version of the entries they were joined from,
                // so they can be told apart from a list that has changed since.
                lists->keepBytes(workspace, status, kept.version, bytes);
                return Response::bytes(bytes, json);
            }
            // The bytes of a long list are tens of MB: joined on the pool.
            return answerOffThread(request, context.workers, [entries = kept.entries] { return PostStore::joinList(*entries); },
                                   [lists, workspace, status, json, version = kept.version](const QByteArray &bytes) {
                                       lists->keepBytes(workspace, status, version, bytes);
                                       return Response::bytes(bytes, json);
                                   });
        };
        if (const auto kept = lists->kept(workspace, status))
            return answer(*kept);
        // This counts the whole workspace, not the posts of the wanted status: with 5000 posts of
        // which 10 match, the list is still read on the pool.
        if (PostStore(context.database).count(workspace) <= listBuiltInPlace) {
            // The build must start before the entries are read; a change arriving between the two
            // would otherwise go unnoticed by the keeper.
            const auto build = lists->startBuild();
            auto entries = PostStore(context.database).listEntries(workspace, status);
            const auto bytes = PostStore::joinList(entries);
            return answer(lists->keep(workspace, status, std::move(entries), *build, bytes));
        }
        // A long list takes a good part of a second to read: off the request thread, and kept
        // afterwards with what changed meanwhile.
        using Read = std::pair<std::vector<PostStore::ListEntry>, QByteArray>;
        // The build is started while the arguments of this call are put together, so before the
        // pool can begin reading. Moving startBuild into the callback would lose the changes made
        // during the read.
        return answerOffThread(request, context.workers,
                               [access = context.database.readAccess(), workspace, status] {
                                   const auto reader = access.open();
                                   auto entries = PostStore(*reader).listEntries(workspace, status);
                                   auto bytes = PostStore::joinList(entries);
                                   return Read(std::move(entries), std::move(bytes));
                               },
                               [lists, build = lists->startBuild(), workspace, status, json](Read read) {
                                   const auto kept = lists->keep(workspace, status, std::move(read.first), *build,
                                                                 read.second);
                                   // The entries that keep returns may differ from those read, so
                                   // without bytes from the keeper they are joined anew instead of
                                   // sending what the pool joined.
                                   return Response::bytes(kept.bytes.isNull() ? PostStore::joinList(*kept.entries) : kept.bytes,
                                                          json);
                               });
    }, WorkspaceIn::Query));

    router.post(u"/social-posts/create"_s, postFields(true), withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto fields = request.jsonObject();
        const auto workspace = fields.value(u"workspace_id"_s).toString();
        // A platform of nothing but spaces is refused here as well.
        if (fields.value(u"platform"_s).toString().trimmed().isEmpty())
            throw HttpError::unprocessable(u"A post needs a platform."_s);
        checkStatus(fields);
        checkTimes(fields);
        PostStore store(context.database);
        const auto id = store.create(workspace, request.user().uid, fields, context.clock.now());
        // Read back so that the answer and the activity entry show the post as stored; the body
        // may have left the status out.
        const auto post = store.get(id);
        workspace_activity::recordPost(context.database, post, request.user().uid,
                                       workspace_activity::postCode(post.value(u"status"_s).toString()),
                                       context.clock.now());
        return Response::json(post);
    }, WorkspaceIn::Body));

    // The path names only the post, so the right is checked by postFor, on the workspace the
    // stored post belongs to.
    router.patch(u"/social-posts/{post}"_s, postFields(false), [&context](RequestContext &request) {
        const auto id = request.param(u"post"_s);
        const auto fields = request.jsonObject();
        // Must be read before the update: recordStatusChange compares this old state with the new
        // one.
        const auto before = postFor(context, id, request.user().uid, Need::Write);
        checkStatus(fields);
        checkTimes(fields);
        // The post, its waiting job and the activity entry change together. If
        // keepWaitingJobInStep refuses the time, the commit is not reached.
        Database::Transaction transaction(context.database);
        PostStore store(context.database);
        store.update(id, fields, context.clock.now());
        const auto after = store.get(id);
        // A change to other fields, such as the text, leaves the waiting job as it is.
        if (fields.contains(u"status"_s) || fields.contains(u"scheduled_at"_s))
            keepWaitingJobInStep(context, after);
        recordStatusChange(context, before, after, request.user().uid);
        transaction.commit();
        return Response::json(after);
    });

    // Which of status and scheduled_at is needed depends on the action, so both are optional here
    // and the handler checks them.
    const BodyFields bulkBody{field::name(u"action"_s).required(),
                              field::list(u"post_ids"_s, 100'000).required(), field::name(u"status"_s),
                              field::name(u"scheduled_at"_s)};
    router.post(u"/social-posts/bulk"_s, bulkBody, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto action = body.value(u"action"_s).toString();
        const auto ids = body.value(u"post_ids"_s);
        if (!ids.isArray() || ids.toArray().isEmpty())
            throw HttpError::unprocessable(u"post_ids must be a list of post ids."_s);
        // Built once and applied to each post. It stays empty for a delete, so the checks below
        // pass whatever status or time the body carries.
        QJsonObject change;
        if (action == u"delete"_s) {
            // Whoever may edit the workspace's posts may remove them: the app offers the same
            // selection to every editor.
        } else if (action == u"reschedule"_s) {
            if (!body.value(u"scheduled_at"_s).isString())
                throw HttpError::unprocessable(u"reschedule needs scheduled_at."_s);
            const auto when = QDateTime::fromString(body.value(u"scheduled_at"_s).toString(), Qt::ISODateWithMs);
            if (!when.isValid())
                throw HttpError::unprocessable(u"scheduled_at must be an ISO-8601 time."_s);
            // A time already gone would publish at once, or never, depending on the scheduler.
            if (when < context.clock.now())
                throw HttpError::unprocessable(u"scheduled_at must be in the future."_s);
            change.insert(u"scheduled_at"_s, body.value(u"scheduled_at"_s));
            // Without a status, a reschedule also sets the posts to scheduled, which keeps their
            // waiting jobs. If the body names another status, keepWaitingJobInStep withdraws them.
            change.insert(u"status"_s, body.value(u"status"_s).toString(u"scheduled"_s));
        } else if (action == u"status"_s) {
            if (!body.value(u"status"_s).isString())
                throw HttpError::unprocessable(u"status needs a status."_s);
            change.insert(u"status"_s, body.value(u"status"_s));
            // The time is optional for this action; a null one is ignored, not taken as a wish to
            // clear it.
            if (body.value(u"scheduled_at"_s).isString())
                change.insert(u"scheduled_at"_s, body.value(u"scheduled_at"_s));
        } else {
            throw HttpError::unprocessable(u"Unknown bulk action."_s);
        }
        checkStatus(change);
        checkTimes(change);
        QStringList postIds;
        for (const auto &value : ids.toArray()) {
            if (!value.isString())
                throw HttpError::unprocessable(u"post_ids must be a list of post ids."_s);
            postIds.append(value.toString());
        }
        // Every post is checked before any changes.
        QList<QJsonObject> before;
        // One post that is missing or that the caller may not change refuses the whole request.
        // The old states keep the order of postIds, so the loop below can pair them by index.
        for (const auto &id : postIds)
            before.append(postFor(context, id, request.user().uid, Need::Write));
        // One transaction spans the selection: if the third of five posts is refused, the first
        // two are not committed either.
        Database::Transaction transaction(context.database);
        PostStore store(context.database);
        const auto now = context.clock.now();
        for (qsizetype i = 0; i < postIds.size(); ++i) {
            const auto &id = postIds.at(i);
            if (action == u"delete"_s) {
                store.remove(id);
                PublishingStore(context.database).withdrawWaiting(id);
                // The post is gone from the store by now, so the entry is made from the state read
                // earlier.
                workspace_activity::recordPost(context.database, before.at(i), request.user().uid, u"post.deleted"_s, now);
            } else {
                store.update(id, change, now);
                const auto after = store.get(id);
                // Called without a condition, unlike in the single patch, because both remaining
                // actions put a status into the change.
                keepWaitingJobInStep(context, after);
                recordStatusChange(context, before.at(i), after, request.user().uid);
            }
        }
        transaction.commit();
        // The count is the number of ids sent, so an id listed twice counts twice.
        return Response::json(QJsonObject{{u"success"_s, true}, {u"count"_s, int(postIds.size())}});
    });

    const BodyFields generateBody{field::name(u"workspace_id"_s).required(),
                                  field::text(u"topic"_s, 2000).required(), field::name(u"platform"_s),
                                  field::object(u"answers"_s)};
    // Read is enough here, as the handler stores nothing: it returns a draft, which the create
    // route can save.
    router.post(u"/social-posts/generate"_s, generateBody, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto workspaceId = body.value(u"workspace_id"_s).toString();
        const auto topic = body.value(u"topic"_s).toString();
        // The platform shapes both the text and the hashtag rules, so a missing one is settled
        // before either is asked for.
        const auto platform = body.value(u"platform"_s).toString(u"instagram"_s);
        if (topic.trimmed().isEmpty())
            throw HttpError::unprocessable(u"A topic is required."_s);
        const auto workspace = WorkspaceStore(context.database).getFor(workspaceId, request.user().uid);
        const auto brand = post_text::Brand::fromWorkspace(workspace);
        const auto text = post_text::generate(topic, platform, brand, body.value(u"answers"_s).toObject());
        const auto rules = post_text::rulesFor(platform);
        // The same text goes out under text and content, and image_url is always null. The number
        // of hashtags asked for comes from the platform's rules.
        return Response::json(QJsonObject{
            {u"text"_s, text},
            {u"content"_s, text},
            {u"platform"_s, platform},
            {u"hashtags"_s, QJsonArray::fromStringList(post_text::hashtags(topic, brand, rules.hashtags))},
            {u"image_url"_s, QJsonValue::Null},
        });
    }, WorkspaceIn::Body));
}

} // namespace backend
