/*
 * Drives the sharing, feedback and publishing clients over real HTTP against a backend in the same
 * process, so both ends of a call are tested together. One test plays several people by swapping
 * the signed-in identity between calls; the order of steps matters, because later expectations
 * rest on links, members and jobs made earlier. Where time counts, the backend's own clock is
 * moved instead of waiting. Publishing has a separate fixture, which also speeds up the scheduler
 * that turns due jobs into posts.
 */
#include "Services/Api/api_service.h"
#include "Services/Api/feedback_service.h"
#include "Services/Api/project_sharing_service.h"
#include "Services/Api/workspace_sharing_service.h"
#include "app/api/api_fixtures.h"
#include "support/task_runner.h"

#include "clock.h"
#include "jobs/publishing_scheduler.h"
#include "server.h"
#include "store/post_store.h"
#include "store/sharing_store.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace testing_support;
using api_tests::LiveBackend;

namespace {

// Blocks until the reply has finished and gives its HTTP status. A request that got no HTTP answer
// has no status attribute, so it yields 0 and fails the caller's comparison with 200. The reply
// belongs to the local network manager, so the status has to be read before returning.
int post(const QString &url, const QByteArray &form)
{
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/x-www-form-urlencoded"_s);
    QNetworkReply *reply = network.post(request, form);
    EXPECT_TRUE(waitUntil([reply] { return reply->isFinished(); }));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

// Accepts the consent page that a connect link opens, as the user would in the browser.
void consent(const QString &link, const QString &platform)
{
    // The state is decoded fully here and encoded again for the form body. Passed on undecoded,
    // its percent signs would be encoded twice; passed on raw, a plus or an ampersand in it would
    // change the form.
    const auto state = QUrlQuery(QUrl(link)).queryItemValue(u"state"_s, QUrl::FullyDecoded);
    // The decision goes to the address of the page without its query, as the state now travels in
    // the body.
    const auto status = post(QUrl(link).adjusted(QUrl::RemoveQuery).toString(),
                             "state=" + QUrl::toPercentEncoding(state) + "&decision=allow");
    EXPECT_EQ(status, 200) << platform.toStdString();
}

// Shortens the scheduler's interval for as long as the object lives. The setting is static and so
// shared by the whole process, which is why the destructor puts it back to 0.
struct FastScheduler {
    FastScheduler() { backend::PublishingScheduler::setIntervalForTesting(std::chrono::milliseconds(10)); }
    ~FastScheduler() { backend::PublishingScheduler::setIntervalForTesting(std::chrono::milliseconds(0)); }
};

} // namespace

class SharingLive : public LiveBackend {
protected:
    // Returns to a user created earlier, with the same id and token, so memberships and ownership
    // in the backend still apply.
    void signInAs(const InProcessBackend::TestUser &who) { identity->signInAs(who.uid, who.idToken); }
};

TEST_F(SharingLive, GuestJoinsByLinkWithReadAccessAndIsRefusedAWrite)
{
    // Kept before the switch to a guest, because the test signs in as the owner again further
    // down.
    const auto owner = user;
    const auto workspace = runTask(ApiService::createWorkspace(QJsonObject{{u"name"_s, u"Studio"_s}}));
    const auto link = runTask(WorkspaceSharingService::createShareLink(workspace, u"read"_s));
    const auto url = link.value(u"url"_s).toString();
    ASSERT_FALSE(url.isEmpty());
    EXPECT_EQ(runTask(WorkspaceSharingService::listShareLinks(workspace)).size(), 1);

    const auto guest = switchToNewUser();
    // What a person may really paste: blanks in front, a trailing slash, a query and a fragment.
    // Preview and join each have to find the token in it.
    const QString pasted = u"  "_s + url + u"/?utm=chat#join"_s;
    EXPECT_EQ(runTask(WorkspaceSharingService::preview(pasted)).value(u"name"_s).toString(), u"Studio"_s);
    EXPECT_EQ(runTask(WorkspaceSharingService::join(pasted)).value(u"permission"_s).toString(), u"read"_s);
    EXPECT_EQ(runTask(ApiService::getWorkspace(workspace)).value(u"name"_s).toString(), u"Studio"_s);
    // The guest tries to raise their own right from read to write, then to hand out a write link.
    // Both need ownership, not just membership.
    EXPECT_EQ(errorOf(WorkspaceSharingService::setMemberAccess(workspace, guest.uid, u"write"_s)),
              "Only the workspace owner can do this.");
    EXPECT_EQ(errorOf(WorkspaceSharingService::createShareLink(workspace, u"write"_s)),
              "Only the workspace owner can do this.");
    const auto members = runTask(WorkspaceSharingService::members(workspace));
    EXPECT_EQ(members.value(u"owner"_s).toObject().value(u"user_id"_s).toString(), owner.uid);
    // The owner is listed apart from the collaborators, so the single entry is the guest.
    EXPECT_EQ(members.value(u"collaborators"_s).toArray().size(), 1);

    signInAs(owner);
    runTask(WorkspaceSharingService::setMemberAccess(workspace, guest.uid, u"write"_s));
    const auto entries = runTask(WorkspaceSharingService::activity(workspace));
    // Creating the link, joining and changing the access make three entries. The list runs newest
    // first, so the access change just made leads it; the assertion also guards first() against an
    // empty list.
    ASSERT_GE(entries.size(), 3);
    EXPECT_EQ(entries.first().value(u"action"_s).toString(), u"member.access_changed"_s);
    // Revoking goes by the id of the link, not by its address or token.
    runTask(WorkspaceSharingService::revokeShareLink(workspace, link.value(u"id"_s).toString()));
    EXPECT_TRUE(runTask(WorkspaceSharingService::listShareLinks(workspace)).isEmpty());
    runTask(WorkspaceSharingService::removeMember(workspace, guest.uid));
    EXPECT_TRUE(runTask(WorkspaceSharingService::members(workspace)).value(u"collaborators"_s).toArray().isEmpty());

    signInAs(guest);
    // The plain address is used here, so the refusal comes from the revocation and not from extra
    // text around the link.
    EXPECT_EQ(errorOf(WorkspaceSharingService::join(url)), "This invite link is not valid or has been revoked.");
}

TEST_F(SharingLive, PublicLinkPreviewsWithoutATokenUntilRevokedAndLetsAUserJoinAndLeave)
{
    const auto owner = user;
    const auto project = runTask(ApiService::createProject(QJsonObject{{u"name"_s, u"Launch"_s}}));
    const auto share = runTask(ProjectSharingService::createPublicShare(project, u"24h"_s));
    const auto token = share.value(u"token"_s).toString();
    EXPECT_EQ(share.value(u"view_count"_s).toInt(), 0);
    EXPECT_FALSE(share.value(u"expires_at"_s).toString().isEmpty());

    identity->setSignedOut();
    // Nobody is signed in for this call. The preview counts itself: the share started at 0 views
    // and the first look already reports 1.
    EXPECT_EQ(runTask(ProjectSharingService::getPublicPreview(token)).value(u"view_count"_s).toInt(), 1);

    const auto guest = switchToNewUser();
    // Here the token sits in the query while the path ends in "open", so taking the last path
    // segment would give the wrong token.
    const QString pasted = u"https://studio.example/projects/open?token="_s + token;
    EXPECT_EQ(runTask(ProjectSharingService::previewSharedProject(pasted)).value(u"name"_s).toString(), u"Launch"_s);
    runTask(ProjectSharingService::joinSharedProject(pasted));
    const auto members = runTask(ProjectSharingService::getMembers(project)).value(u"members"_s).toArray();
    // The owner first, then who joined by the link.
    ASSERT_EQ(members.size(), 2);
    EXPECT_EQ(members.at(0).toObject().value(u"uid"_s).toString(), owner.uid);
    EXPECT_EQ(members.at(1).toObject().value(u"user_id"_s).toString(), guest.uid);
    // The flag depends on who asks: the guest is signed in, so the guest's row carries it.
    EXPECT_TRUE(members.at(1).toObject().value(u"is_you"_s).toBool());
    EXPECT_EQ(errorOf(ProjectSharingService::removeMember(project, owner.uid)), "Only the project owner can do this.");
    runTask(ProjectSharingService::leaveProject(project));
    // After leaving, the project is reported as not found, not as forbidden.
    EXPECT_EQ(errorOf(ProjectSharingService::getMembers(project)), "Project not found.");

    signInAs(owner);
    runTask(ProjectSharingService::revokePublicShare(project, share.value(u"id"_s).toString()));
    EXPECT_EQ(errorOf(ProjectSharingService::getPublicPreview(token)), "This link has been revoked.");

    const auto brief = runTask(ProjectSharingService::createPublicShare(project, u"1h"_s)).value(u"token"_s).toString();
    // The link lasts 60 minutes and the backend's clock moves 61, so it has just run out. Expiry
    // has its own message, different from that of a revoked link.
    backend.server().clock().advance(std::chrono::minutes(61));
    EXPECT_EQ(errorOf(ProjectSharingService::getPublicPreview(brief)), "This link has expired.");
    backend.server().clock().reset();
}

TEST_F(SharingLive, FeedbackReachesTheBackendWithItsCategory)
{
    identity->signInAs(user.uid, user.idToken);
    runTask(FeedbackService::submitFeedback(u"feature_request"_s, u"Dark mode for exports"_s));
    // Read straight from the backend's database, which shows what was stored and not just that the
    // call succeeded.
    const auto stored = backend::FeedbackStore(backend.server().database()).all();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.at(0).toObject().value(u"category"_s).toString(), u"feature_request"_s);
    // A single blank is sent and refused by the backend; the client puts its own prefix before the
    // raw answer body.
    EXPECT_EQ(errorOf(FeedbackService::submitFeedback(u"bug"_s, u" "_s)),
              R"(Failed to submit feedback: {"detail":"message is required."})");
}

class PublishingLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before the first client call, since every ApiService request goes to this
        // address. TearDown clears it again.
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        user = backend.createUser();
        identity->signInAs(user.uid, user.idToken);
    }
    void TearDown() override { ApiConfig::setBaseUrlForTesting({}); }

    // Declared before the backend, so the short interval is set before the backend is built and
    // lasts until it has been destroyed.
    FastScheduler fast;
    ScopedPreferencesFile preferences;
    ScopedFakeIdentity identity;
    InProcessBackend backend;
    InProcessBackend::TestUser user;
};

TEST_F(PublishingLive, ConnectPublishScheduleUploadAndDisconnect)
{
    EXPECT_FALSE(runTask(ApiService::getLinkedInStatus()).value(u"connected"_s).toBool());
    // Each connect address leads to a consent page; the account counts as connected only after
    // that page has been answered.
    consent(runTask(ApiService::getLinkedInConnectUrl()), u"linkedin"_s);
    consent(runTask(ApiService::getRedditConnectUrl()), u"reddit"_s);
    consent(runTask(ApiService::getYouTubeConnectUrl()), u"youtube"_s);
    EXPECT_TRUE(runTask(ApiService::getLinkedInStatus()).value(u"connected"_s).toBool());
    EXPECT_TRUE(runTask(ApiService::getRedditStatus()).value(u"connected"_s).toBool());
    EXPECT_FALSE(runTask(ApiService::getYouTubeStatus()).value(u"channel_title"_s).toString().isEmpty());

    EXPECT_EQ(runTask(ApiService::publishLinkedInNow({}, {}, {}, u"Now"_s)).value(u"status"_s).toString(), u"published"_s);
    EXPECT_EQ(runTask(ApiService::publishRedditNow(u"baking"_s, u"Body"_s, u"Title"_s, u"https://example.com"_s))
                  .value(u"status"_s)
                  .toString(),
              u"published"_s);

    const auto workspace = runTask(ApiService::createWorkspace(QJsonObject{{u"name"_s, u"W"_s}}));
    const QJsonObject draft{{u"workspace_id"_s, workspace}, {u"platform"_s, u"linkedin"_s}, {u"text"_s, u"Soon"_s}};
    const auto postId = runTask(ApiService::createSocialPost(draft));
    // Taken from the backend's clock, not the system's, because that clock decides when the job is
    // due. It is handed over as local time.
    const auto at = backend.server().clock().now().addSecs(120).toLocalTime();
    const auto job = runTask(ApiService::scheduleLinkedInPost({}, {}, {}, at, postId, u"Soon"_s));
    EXPECT_EQ(job.value(u"status"_s).toString(), u"scheduled"_s);
    const auto reddit = runTask(ApiService::scheduleRedditPost(at, u"baking"_s, u"B"_s, u"T"_s));
    EXPECT_FALSE(reddit.value(u"job_id"_s).toString().isEmpty());

    // The jobs were due 120 seconds ahead, so 121 puts them one second in the past. That only
    // makes them due; the scheduler publishes on a later pass, hence the wait below.
    backend.server().clock().advance(std::chrono::seconds(121));
    backend::PostStore posts(backend.server().database());
    EXPECT_TRUE(waitUntil([&] { return posts.get(postId).value(u"status"_s).toString() == u"published"_s; }));
    const auto published = runTask(ApiService::getSocialPosts(workspace, u"published"_s));
    // Only the LinkedIn post was created in this workspace; the Reddit job was scheduled without
    // one.
    ASSERT_EQ(published.size(), 1);

    const QByteArray video("fake mp4 bytes");
    const auto uploaded = runTask(ApiService::uploadYouTubeVideo(u"About"_s, u"unlisted"_s, {}, u"a,b"_s, u"Clip"_s,
                                                                 video, u"clip.mp4"_s));
    QNetworkAccessManager network;
    // Fetched without a token; the answer must be the uploaded bytes, unchanged.
    QNetworkReply *reply = network.get(QNetworkRequest(QUrl(uploaded.value(u"video_url"_s).toString())));
    ASSERT_TRUE(waitUntil([reply] { return reply->isFinished(); }));
    EXPECT_EQ(reply->readAll(), video);
    reply->deleteLater();

    runTask(ApiService::disconnectYouTube());
    runTask(ApiService::disconnectReddit());
    runTask(ApiService::disconnectLinkedIn());
    const auto platforms = runTask(ApiService::getPlatforms());
    // All known platforms are listed, connected or not, so the three used here are checked along
    // with three that were never connected.
    ASSERT_EQ(platforms.size(), 6);
    for (const auto &platform : platforms)
        EXPECT_FALSE(platform.value(u"connected"_s).toBool()) << platform.value(u"id"_s).toString().toStdString();
    EXPECT_TRUE(QString::fromStdString(errorOf(ApiService::publishLinkedInNow({}, {}, {}, u"x"_s)))
                    .startsWith(u"LinkedIn publish failed: Your LinkedIn account is not connected."_s));
}
