/*
 * Settles platform posts whose time has come. On each timer tick the scheduler runs
 * publishDuePosts(), which takes the due posts from the publishing store and withdraws, fails or
 * publishes each one, then copies a failed or published outcome to the workspace post linked to
 * it. The stores are opened on the shared context's database for each round, so no state is kept
 * between ticks.
 */
#include "jobs/publishing_scheduler.h"

#include "clock.h"
#include "log.h"
#include "server_context.h"
#include "store/post_store.h"
#include "store/publishing_store.h"
#include "store/stored_values.h"

#include <QJsonObject>
#include <QTimer>

#include <exception>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

std::chrono::milliseconds g_interval = PublishingScheduler::defaultInterval;

// Does nothing for a platform post that has no workspace post.
void mirrorInto(ServerContext &context, const QString &socialPostId, const QJsonObject &changes)
{
    if (socialPostId.isEmpty())
        return;
    PostStore posts(context.database);
    if (posts.get(socialPostId).isEmpty())
        return;  // the workspace post was deleted meanwhile
    posts.update(socialPostId, changes, context.clock.now());
}

} // namespace

// The due list is read once per round. An exception ends the round early, leaving the posts after
// it untouched.
int publishDuePosts(ServerContext &context)
{
    PublishingStore store(context.database);
    const auto due = store.due(context.clock.nowMs());
    for (const auto &post : due) {
        const auto now = context.clock.now();
        // Its post was deleted, alone or with its workspace: what the calendar no longer shows
        // does not go out.
        if (!post.socialPostId.isEmpty() && PostStore(context.database).get(post.socialPostId).isEmpty()) {
            store.withdrawWaiting(post.socialPostId);
            continue;
        }
        // Checked at publishing time because the account may have been disconnected since the post
        // was scheduled.
        if (!store.accountName(post.uid, post.platform)) {
            const auto error = u"The %1 account is no longer connected."_s.arg(PublishingStore::displayName(post.platform));
            store.markFailed(post.id, error);
            mirrorInto(context, post.socialPostId, QJsonObject{{u"status"_s, u"failed"_s}, {u"error"_s, error}});
            continue;
        }
        store.markPublished(post.id, now);
        mirrorInto(context, post.socialPostId,
                   QJsonObject{{u"status"_s, u"published"_s}, {u"published_at"_s, stored::isoText(now)}});
    }
    // Withdrawn and failed posts are counted too, not just published ones.
    return int(due.size());
}

void PublishingScheduler::setIntervalForTesting(std::chrono::milliseconds interval)
{
    // Zero and negative values both restore the default.
    g_interval = interval.count() > 0 ? interval : defaultInterval;
}

std::chrono::milliseconds PublishingScheduler::interval() { return g_interval; }

// The first round runs one interval after construction, not at once. The context is held by
// reference and must outlive the scheduler.
PublishingScheduler::PublishingScheduler(ServerContext &context, QObject *parent)
    : QObject(parent), _context(context), _timer(new QTimer(this))
{
    _timer->setInterval(g_interval);
    // Exceptions are caught inside the slot because Qt does not support them passing through its
    // event loop.
    connect(_timer, &QTimer::timeout, this, [this] {
        try {
            publishDuePosts(_context);
        } catch (const std::exception &error) {
            // A failing round is retried at the next tick; the posts stay scheduled.
            qCWarning(lcBackend) << "publishing scheduler:" << error.what();
        }
    });
    _timer->start();
}

} // namespace backend
