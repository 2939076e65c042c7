/*
 * Tests sharing over HTTP: invite links and members of a workspace, public links and members of a
 * project, the activity list, public previews and feedback. The fixture makes three users, an
 * owner, a guest and a stranger, plus a workspace and a separate project that belong to the owner.
 * A test usually has the owner create a link, lets the others use it, and checks the status each
 * of them gets. By and large 404 is the answer to people outside, who are not told that the thing
 * exists, and 403 the answer to members who lack the right. Tests of expiry move the server's
 * clock instead of waiting.
 */
#include "http_client.h"

#include "clock.h"
#include "identity/identity_service.h"
#include "server.h"
#include "store/database.h"
#include "store/sharing_store.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using User = testing_support::InProcessBackend::TestUser;

namespace {

// The project is created outside the workspace, so joining one gives no access to the other. Tests
// that need them linked create another project.
class SharingRoutes : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = backend.createUser(u"owner@example.com"_s);
        guest = backend.createUser(u"guest@example.com"_s);
        stranger = backend.createUser();
        const auto created = call("POST", u"/workspaces/create"_s, owner, QJsonObject{{u"name"_s, u"Studio"_s}});
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
        // ids being filled in.
        ASSERT_EQ(created.status, 200) << created.body.toStdString();
        workspace = created.object().value(u"id"_s).toString();
        const auto project = call("POST", u"/projects/create"_s, owner, QJsonObject{{u"name"_s, u"Launch"_s}});
        ASSERT_EQ(project.status, 200) << project.body.toStdString();
        projectId = project.object().value(u"id"_s).toString();
    }

    // Sends a request as the given user, so changing roles is a matter of one argument. An empty
    // body is left out together with its Content-Type, except for PATCH, which then sends "{}".
    Answer call(const QByteArray &verb, const QString &path, const User &who, const QJsonObject &body = {})
    {
        Headers headers{{"Authorization", "Bearer " + who.idToken.toUtf8()}};
        QByteArray data;
        if (!body.isEmpty() || verb == "PATCH") {
            headers.append(QPair<QByteArray, QByteArray>("Content-Type", "application/json"));
            data = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        return http.send(verb, backend.baseUrl() + path, data, headers);
    }
    QString ws(const QString &rest = {}) const { return u"/workspaces/"_s + workspace + rest; }
    // Reads projectId at the time of the call. Tests that create their own project assign the
    // member, and from then on this path and publicShare() follow the new one.
    QString project(const QString &rest = {}) const { return u"/projects/"_s + projectId + rest; }

    // Each call creates another link for the workspace and leaves a "share.created" entry in its
    // activity, which matters to tests that count links or entries. The owner is always the one
    // asking.
    QString inviteToken(const QString &permission)
    {
        const auto link = call("POST", ws(u"/share"_s), owner, QJsonObject{{u"permission"_s, permission}});
        EXPECT_EQ(link.status, 200) << link.body.toStdString();
        EXPECT_TRUE(link.object().value(u"url"_s).toString().endsWith(link.object().value(u"token"_s).toString()));
        return link.object().value(u"token"_s).toString();
    }

    // Returns the whole answer, since callers need its id, url, expiry or view count as well as
    // the token. It creates a new link each time, even while an earlier one is live.
    QJsonObject publicShare(const QString &expiresIn)
    {
        const auto share = call("POST", project(u"/public-share"_s), owner, QJsonObject{{u"expires_in"_s, expiresIn}});
        EXPECT_EQ(share.status, 200) << share.body.toStdString();
        return share.object();
    }

    testing_support::InProcessBackend backend;
    Http http;
    User owner, guest, stranger;
    QString workspace, projectId;
};

} // namespace

TEST_F(SharingRoutes, TheDatabaseKeepsNoLinkTokenInTheClear)
{
    const auto invite = inviteToken(u"write"_s);
    const auto share = publicShare(u"7d"_s).value(u"token"_s).toString();
    auto &database = backend.server().database();
    // Both statements take two values so that one loop can bind the token twice. The second table
    // is searched in one column only; its "? = ''" merely uses up the second value and is false
    // for a token that is not empty.
    const QString selects[] = {
        u"SELECT COUNT(*) FROM workspace_share_links WHERE token_hash = ? OR token_sealed = ?"_s,
        u"SELECT COUNT(*) FROM project_public_shares WHERE token_hash = ? OR ? = ''"_s,
    };
    // Each token is looked for in both tables, which makes four counts that must be zero.
    for (const auto &token : {invite, share}) {
        for (const auto &select : selects)
            EXPECT_EQ(database.scalar(select, {token, token}).toInt(), 0) << token.toStdString();
    }
    // The owner can still copy the link, and it still opens the workspace and the project.
    const auto links = call("GET", ws(u"/shares"_s), owner).array();
    ASSERT_EQ(links.size(), 1);
    // The list gives back the same token although no column holds it as it is, so the server must
    // be able to recover it from what it stored.
    EXPECT_EQ(links.first().toObject().value(u"token"_s).toString(), invite);
    EXPECT_TRUE(links.first().toObject().value(u"url"_s).toString().endsWith(u"/invite/"_s + invite));
    EXPECT_EQ(call("GET", u"/workspaces/shared/"_s + invite, guest).status, 200);
    // Opened without signing in, unlike the workspace invite in the line before.
    EXPECT_EQ(http.get(backend.baseUrl() + u"/projects/preview/"_s + share).status, 200);
}

TEST_F(SharingRoutes, ReadLinkLetsAGuestReadButNotWriteUntilTheOwnerRaisesTheRight)
{
    const auto token = inviteToken(u"read"_s);
    const auto preview = call("GET", u"/workspaces/shared/"_s + token, guest);
    ASSERT_EQ(preview.status, 200);
    EXPECT_EQ(preview.object().value(u"name"_s).toString(), u"Studio"_s);
    EXPECT_EQ(preview.object().value(u"permission"_s).toString(), u"read"_s);
    EXPECT_EQ(call("GET", ws(), guest).status, 404) << "a preview grants nothing";

    const auto joined = call("POST", u"/workspaces/shared/"_s + token + u"/join"_s, guest);
    ASSERT_EQ(joined.status, 200) << joined.body.toStdString();
    // The right comes from the link, not from anything the guest sends.
    EXPECT_EQ(joined.object().value(u"permission"_s).toString(), u"read"_s);
    // The owner's own link is refused with why, not answered as a workspace added.
    const auto own = call("POST", u"/workspaces/shared/"_s + token + u"/join"_s, owner);
    EXPECT_EQ(own.status, 409);
    EXPECT_EQ(own.detail(), u"This workspace is already yours."_s);

    const QJsonObject rename{{u"name"_s, u"Mine now"_s}};
    // From here the guest is a member, so refusals turn from 404 into 403: the workspace may be
    // seen but not changed. Raising one's own right is among the things refused.
    EXPECT_EQ(call("GET", ws(), guest).status, 200);
    EXPECT_EQ(call("PATCH", ws(), guest, rename).status, 403);
    EXPECT_EQ(call("POST", ws(u"/share"_s), guest, QJsonObject{{u"permission"_s, u"write"_s}}).status, 403);
    EXPECT_EQ(call("GET", ws(u"/shares"_s), guest).status, 403);
    EXPECT_EQ(call("PATCH", ws(u"/members/"_s + guest.uid), guest, QJsonObject{{u"permission"_s, u"write"_s}}).status, 403);

    const auto members = call("GET", ws(u"/members"_s), guest).object();
    EXPECT_EQ(members.value(u"owner"_s).toObject().value(u"user_id"_s).toString(), owner.uid);
    const auto collaborators = members.value(u"collaborators"_s).toArray();
    ASSERT_EQ(collaborators.size(), 1);
    EXPECT_EQ(collaborators.at(0).toObject().value(u"email"_s).toString(), u"guest@example.com"_s);

    // An unknown permission is refused before it can be stored; only then is the right raised to
    // "write". The guest's rename succeeds after that without joining again.
    EXPECT_EQ(call("PATCH", ws(u"/members/"_s + guest.uid), owner, QJsonObject{{u"permission"_s, u"admin"_s}}).status, 422);
    EXPECT_EQ(call("PATCH", ws(u"/members/"_s + guest.uid), owner, QJsonObject{{u"permission"_s, u"write"_s}}).status, 200);
    EXPECT_EQ(call("PATCH", ws(), guest, rename).status, 200);

    // A second join with a weaker link keeps the stronger right.
    call("POST", u"/workspaces/shared/"_s + inviteToken(u"read"_s) + u"/join"_s, guest);
    // Had the read link lowered the right, this rename would be back at 403.
    EXPECT_EQ(call("PATCH", ws(), guest, rename).status, 200);

    EXPECT_EQ(call("GET", ws(u"/members"_s), stranger).status, 404);
    EXPECT_EQ(call("GET", ws(u"/activity"_s), stranger).status, 404);
}

TEST_F(SharingRoutes, RevokedAndUnknownLinksJoinNobody)
{
    const auto token = inviteToken(u"write"_s);
    const auto links = call("GET", ws(u"/shares"_s), owner).array();
    ASSERT_EQ(links.size(), 1);
    const auto linkId = links.at(0).toObject().value(u"id"_s).toString();
    // The stranger's attempt must leave the link alone, which the owner's 200 on the next line
    // confirms. Deleting it a second time finds nothing.
    EXPECT_EQ(call("DELETE", ws(u"/share/"_s + linkId), stranger).status, 404);
    EXPECT_EQ(call("DELETE", ws(u"/share/"_s + linkId), owner).status, 200);
    EXPECT_EQ(call("DELETE", ws(u"/share/"_s + linkId), owner).status, 404);
    EXPECT_TRUE(call("GET", ws(u"/shares"_s), owner).array().isEmpty());

    EXPECT_EQ(call("GET", u"/workspaces/shared/"_s + token, guest).status, 404);
    // A revoked token and one that never existed get the same answer.
    EXPECT_EQ(call("POST", u"/workspaces/shared/"_s + token + u"/join"_s, guest).status, 404);
    EXPECT_EQ(call("POST", u"/workspaces/shared/not-a-token/join"_s, guest).status, 404);
    EXPECT_EQ(call("GET", ws(), guest).status, 404);
}

TEST_F(SharingRoutes, InviteLinkOpenedInABrowserShowsHowToJoinAndNothingOfTheWorkspace)
{
    // Calls the route directly because inviteToken() gives only the token, and this test needs the
    // full address.
    const auto link = call("POST", ws(u"/share"_s), owner, QJsonObject{{u"permission"_s, u"read"_s}}).object();
    const QString url = link.value(u"url"_s).toString();
    ASSERT_TRUE(url.startsWith(backend.baseUrl() + u"/invite/"_s));
    // A browser sends no token.
    const Answer page = http.get(url);
    ASSERT_EQ(page.status, 200) << page.body.toStdString();
    EXPECT_TRUE(page.header("content-type").startsWith("text/html"));
    EXPECT_TRUE(page.body.contains("Open shared workspace"));
    EXPECT_TRUE(page.body.contains(url.toUtf8()));
    EXPECT_FALSE(page.body.contains("Studio"));   // the workspace's name stays with its members
    // The address contains the token, and this policy keeps the browser from passing it on in the
    // Referer header when a link on the page is followed.
    EXPECT_EQ(page.header("referrer-policy"), "no-referrer");
    // What the address holds is shown as text, never as markup.
    const Answer odd = http.get(backend.baseUrl() + u"/invite/%3Cb%3Ex"_s);
    ASSERT_EQ(odd.status, 200);
    EXPECT_FALSE(odd.body.contains("<b>x"));
}

TEST_F(SharingRoutes, MembersLeaveOwnersRemoveAndActivityTellsTheStory)
{
    // The link is created while the arguments are built, before the join is sent, so each of these
    // lines leaves two entries: first "share.created", then "member.joined".
    call("POST", u"/workspaces/shared/"_s + inviteToken(u"read"_s) + u"/join"_s, guest);
    call("POST", u"/workspaces/shared/"_s + inviteToken(u"write"_s) + u"/join"_s, stranger);

    // The guest may remove only themselves. An owner cannot leave their own workspace, and the two
    // removals that succeed are logged differently: "member.left" for one's own, "member.removed"
    // for the owner's.
    EXPECT_EQ(call("DELETE", ws(u"/members/"_s + stranger.uid), guest).status, 403) << "only the owner removes others";
    EXPECT_EQ(call("DELETE", ws(u"/members/"_s + owner.uid), owner).status, 400);
    EXPECT_EQ(call("DELETE", ws(u"/members/"_s + guest.uid), guest).status, 200);
    EXPECT_EQ(call("GET", ws(), guest).status, 404);
    EXPECT_EQ(call("DELETE", ws(u"/members/"_s + stranger.uid), owner).status, 200);
    EXPECT_EQ(call("GET", ws(), stranger).status, 404);

    const auto entries = call("GET", ws(u"/activity?limit=25"_s), owner).object().value(u"entries"_s).toArray();
    QStringList actions;
    for (const auto &entry : entries)
        actions.append(entry.toObject().value(u"action"_s).toString());
    // Newest first. Read from the end, it is the read link, the guest joining, the write link, the
    // stranger joining, the guest leaving and the stranger being removed. The refused removals
    // left no entry.
    EXPECT_EQ(actions, (QStringList{u"member.removed"_s, u"member.left"_s, u"member.joined"_s, u"share.created"_s,
                                    u"member.joined"_s, u"share.created"_s}));
    EXPECT_EQ(entries.at(1).toObject().value(u"actor_uid"_s).toString(), guest.uid);
    // Entry 2 is the stranger's join, whose write right is put into words for the reader.
    EXPECT_EQ(entries.at(2).toObject().value(u"summary"_s).toString(), u"Can edit"_s);
    EXPECT_EQ(entries.at(1).toObject().value(u"user_email"_s).toString(), u"guest@example.com"_s);
    EXPECT_EQ(call("GET", ws(u"/activity?limit=2"_s), owner).object().value(u"entries"_s).toArray().size(), 2);
    EXPECT_EQ(call("GET", ws(u"/activity?limit=x"_s), owner).status, 422);
}

TEST_F(SharingRoutes, ActivityListsTheWorkspacesOwnChanges)
{
    // Fetches the list anew on each call, so the same lambda shows the state before and after a
    // change.
    const auto entries = [&] {
        QList<QPair<QString, QString>> out;   // action, summary; newest first
        for (const auto &entry : call("GET", ws(u"/activity?limit=25"_s), owner).object().value(u"entries"_s).toArray())
            out.append({entry.toObject().value(u"action"_s).toString(), entry.toObject().value(u"summary"_s).toString()});
        return out;
    };
    // An edit names the fields it changed; sending the same values again is no change.
    const QJsonObject kit{{u"tone"_s, u"Witty"_s}, {u"niche"_s, u"Food"_s}, {u"name"_s, u"Studio"_s}};
    ASSERT_EQ(call("PATCH", ws(), owner, kit).status, 200);
    ASSERT_EQ(call("PATCH", ws(), owner, kit).status, 200);
    // One entry after two identical edits. It also shows that creating the workspace in SetUp is
    // not logged.
    ASSERT_EQ(entries().size(), 1);
    EXPECT_EQ(entries().first(), (QPair<QString, QString>{u"workspace.updated"_s, u"Niche, Tone"_s}));

    // No status is given, and the entry expected for it below is "post.draft". The workspace_id is
    // what brings the post into this workspace's activity.
    const auto post = call("POST", u"/social-posts/create"_s, owner,
                           QJsonObject{{u"workspace_id"_s, workspace}, {u"platform"_s, u"linkedin"_s},
                                       {u"title"_s, u"Launch day"_s}});
    ASSERT_EQ(post.status, 200) << post.body.toStdString();
    const auto postId = post.object().value(u"id"_s).toString();
    // Two days ahead, so the post can be scheduled for a time that has not passed.
    const auto later = QDateTime::currentDateTimeUtc().addDays(2).toString(Qt::ISODateWithMs);
    ASSERT_EQ(call("PATCH", u"/social-posts/"_s + postId, owner,
                   QJsonObject{{u"status"_s, u"scheduled"_s}, {u"scheduled_at"_s, later}}).status, 200);
    // Only the text changes. Entries for posts follow the status, so this request adds none to the
    // list below.
    ASSERT_EQ(call("PATCH", u"/social-posts/"_s + postId, owner, QJsonObject{{u"text"_s, u"Same status"_s}}).status,
              200);
    ASSERT_EQ(call("POST", u"/social-posts/bulk"_s, owner,
                   QJsonObject{{u"action"_s, u"delete"_s}, {u"post_ids"_s, QJsonArray{postId}}}).status, 200);

    const QList<QPair<QString, QString>> expected{{u"post.deleted"_s, u"Launch day"_s},
                                                  {u"post.scheduled"_s, u"Launch day"_s},
                                                  {u"post.draft"_s, u"Launch day"_s},
                                                  {u"workspace.updated"_s, u"Niche, Tone"_s}};
    EXPECT_EQ(entries(), expected);
}

TEST_F(SharingRoutes, PublicLinksExpireByTheirLifetime)
{
    struct Case {
        const char *lifetime;
        std::chrono::seconds wait;
        int status;
    };
    // The one-hour rows sit a second on either side of 3600. The longer lifetimes are tried an
    // hour or a day on either side, and "never" is tried ten years on.
    const Case cases[] = {
        {"1h", std::chrono::seconds(3599), 200}, {"1h", std::chrono::seconds(3601), 410},
        {"24h", std::chrono::hours(23), 200},    {"24h", std::chrono::hours(25), 410},
        {"7d", std::chrono::hours(24 * 6), 200}, {"7d", std::chrono::hours(24 * 8), 410},
        {"30d", std::chrono::hours(24 * 29), 200}, {"30d", std::chrono::hours(24 * 31), 410},
        {"never", std::chrono::hours(24 * 3650), 200},
    };
    for (const auto &c : cases) {
        // Expiry is reckoned on the server's clock. Without the reset the waits would add up from
        // row to row, and the owner's token would grow too old to create the next link.
        backend.server().clock().reset();
        const auto share = publicShare(QString::fromLatin1(c.lifetime));
        // "never" is the only lifetime without an expiry, sent as an explicit null.
        EXPECT_EQ(share.value(u"expires_at"_s).isNull(), std::string(c.lifetime) == "never") << c.lifetime;
        backend.server().clock().advance(c.wait);
        const auto preview = http.get(backend.baseUrl() + u"/projects/preview/"_s + share.value(u"token"_s).toString());
        EXPECT_EQ(preview.status, c.status) << c.lifetime << " after " << c.wait.count() << " s";
        if (c.status == 410) {
            EXPECT_EQ(preview.detail(), u"This link has expired."_s);
        }
    }
    backend.server().clock().reset();
    // Needs the clock reset first: the last row left it ten years ahead, where the owner's token
    // could be refused before the lifetime is looked at.
    EXPECT_EQ(call("POST", project(u"/public-share"_s), owner, QJsonObject{{u"expires_in"_s, u"2w"_s}}).status, 422);
}

TEST_F(SharingRoutes, PublicPreviewCountsViewsAndRefusesARevokedLink)
{
    const auto share = publicShare(u"7d"_s);
    const QString preview = backend.baseUrl() + u"/projects/preview/"_s + share.value(u"token"_s).toString();
    EXPECT_EQ(share.value(u"view_count"_s).toInt(), 0);
    // The answer counts the view it is itself part of, so the first visit already says 1.
    EXPECT_EQ(http.get(preview).object().value(u"view_count"_s).toInt(), 1);
    const auto second = http.get(preview).object();
    EXPECT_EQ(second.value(u"view_count"_s).toInt(), 2);
    EXPECT_EQ(second.value(u"project"_s).toObject().value(u"name"_s).toString(), u"Launch"_s);
    // Anybody with the link can read this, so the owner's id stays out of it.
    EXPECT_FALSE(second.value(u"project"_s).toObject().contains(u"owner_uid"_s));

    const auto id = share.value(u"id"_s).toString();
    EXPECT_EQ(call("DELETE", project(u"/public-share/"_s + id), stranger).status, 404);
    EXPECT_EQ(call("DELETE", project(u"/public-share/"_s + id), owner).status, 200);
    // A revoked link is told apart from an unknown token: 410 with a reason, against 404.
    const auto revoked = http.get(preview);
    EXPECT_EQ(revoked.status, 410);
    EXPECT_EQ(revoked.detail(), u"This link has been revoked."_s);
    EXPECT_EQ(http.get(backend.baseUrl() + u"/projects/preview/unknown"_s).status, 404);
    EXPECT_EQ(call("POST", project(u"/public-share"_s), stranger, QJsonObject{{u"expires_in"_s, u"1h"_s}}).status, 404);
}

// The link the dialog hands out, opened in a browser: a page to read, whose fields are text
// whatever they hold, and which counts as a view the dialog then shows.
TEST_F(SharingRoutes, APublicLinkOpenedInABrowserIsAReadablePage)
{
    // The fields carry markup, a script and an image address with a javascript: scheme, to show
    // what the page does with each of them.
    const auto created = call("POST", u"/projects/create"_s, owner,
                              QJsonObject{{u"name"_s, u"Zest <b>&</b> Crumb"_s},
                                          {u"content_type"_s, u"linkedin_post"_s},
                                          {u"image_urls"_s, QJsonArray{u"javascript:alert(1)"_s}},
                                          {u"data"_s, QJsonObject{{u"hook"_s, u"<script>alert(1)</script> Crust talk"_s},
                                                                  {u"variants"_s, QJsonArray{QJsonObject{{u"content"_s, u"Second take"_s}}}}}}});
    ASSERT_EQ(created.status, 200) << created.body.toStdString();
    projectId = created.object().value(u"id"_s).toString();
    const auto share = publicShare(u"7d"_s);
    const QString link = share.value(u"url"_s).toString();
    // The Accept header decides the form of the answer at one and the same address: a page when it
    // asks for HTML, JSON fields for the plain request further down.
    const Headers browser{{"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"}};

    const Answer page = http.send("GET", link, {}, browser);
    ASSERT_EQ(page.status, 200) << page.body.toStdString();
    EXPECT_TRUE(page.header("content-type").startsWith("text/html"));
    // The ampersand is escaped along with the angle brackets, so the name reads exactly as it was
    // typed.
    EXPECT_TRUE(page.body.contains("<h1>Zest &lt;b&gt;&amp;&lt;/b&gt; Crumb</h1>")) << page.body.toStdString();
    EXPECT_TRUE(page.body.contains("&lt;script&gt;alert(1)&lt;/script&gt; Crust talk"));
    EXPECT_TRUE(page.body.contains("<p class=\"meta\">LinkedIn post · by ")) << "the kind as a reader says it";
    EXPECT_TRUE(page.body.contains("Second take"));
    EXPECT_FALSE(page.body.contains("<script>"));
    // The image is dropped altogether: escaping would not help an address that is itself a script.
    EXPECT_FALSE(page.body.contains("javascript:"));
    // With 'none' as the default, the browser loads nothing that the policy does not allow by
    // name, a second barrier behind the escaping.
    EXPECT_TRUE(page.header("content-security-policy").contains("default-src 'none'"));
    EXPECT_EQ(page.header("referrer-policy"), "no-referrer");

    // Read before the plain request below, which would count as another view.
    const auto current = call("GET", project(u"/public-share"_s), owner).object().value(u"share"_s).toObject();
    EXPECT_EQ(current.value(u"view_count"_s).toInt(), 1) << "the page was a view";
    EXPECT_EQ(http.get(link).object().value(u"project_name"_s).toString(), u"Zest <b>&</b> Crumb"_s) << "the studio still reads fields";

    call("DELETE", project(u"/public-share/"_s + share.value(u"id"_s).toString()), owner);
    // The refusal keeps to the form that was asked for, so a person in a browser sees a page and
    // not JSON.
    const Answer refused = http.send("GET", link, {}, browser);
    EXPECT_EQ(refused.status, 410);
    EXPECT_TRUE(refused.header("content-type").startsWith("text/html"));
    EXPECT_TRUE(refused.body.contains("This link has been revoked."));
}

TEST_F(SharingRoutes, ProjectLinkLetsAUserJoinWithReadAccessAndLeave)
{
    const auto token = publicShare(u"24h"_s).value(u"token"_s).toString();
    // Shows that the guest starts without access, so what they can see later comes from joining.
    EXPECT_EQ(call("GET", project(u"/members"_s), guest).status, 404);
    const auto preview = call("GET", u"/projects/shared/"_s + token, guest);
    ASSERT_EQ(preview.status, 200);
    EXPECT_EQ(preview.object().value(u"name"_s).toString(), u"Launch"_s);
    ASSERT_EQ(call("POST", u"/projects/shared/"_s + token + u"/join"_s, guest).status, 200);

    const auto answer = call("GET", project(u"/members"_s), guest).object();
    EXPECT_EQ(answer.value(u"your_access"_s).toString(), u"read"_s);
    // The owner comes first and the guest second; is_you is worked out for whoever asks.
    const auto members = answer.value(u"members"_s).toArray();
    ASSERT_EQ(members.size(), 2);
    EXPECT_TRUE(members.at(0).toObject().value(u"is_owner"_s).toBool());
    EXPECT_EQ(members.at(1).toObject().value(u"access"_s).toString(), u"read"_s);
    EXPECT_TRUE(members.at(1).toObject().value(u"is_you"_s).toBool());
    // Read access does not let a member hand the project on or remove its owner, but the guest may
    // still leave. After leaving, the project is hidden from them again.
    EXPECT_EQ(call("POST", project(u"/public-share"_s), guest, QJsonObject{{u"expires_in"_s, u"1h"_s}}).status, 403);
    EXPECT_EQ(call("DELETE", project(u"/members/"_s + owner.uid), guest).status, 403);

    EXPECT_EQ(call("DELETE", project(u"/members/"_s + guest.uid), guest).status, 200);
    EXPECT_EQ(call("GET", project(u"/members"_s), guest).status, 404);
}

TEST_F(SharingRoutes, FeedbackIsStoredWithItsCategory)
{
    // The spaces around the message are there to be trimmed. A message of spaces alone is empty
    // after trimming and is refused in the next request.
    const auto sent = call("POST", u"/feedback"_s, guest,
                           QJsonObject{{u"category"_s, u"bug"_s}, {u"message"_s, u"  The button flickers  "_s}});
    EXPECT_EQ(sent.status, 201) << sent.body.toStdString();
    EXPECT_EQ(call("POST", u"/feedback"_s, guest, QJsonObject{{u"category"_s, u"bug"_s}, {u"message"_s, u"  "_s}}).status, 422);
    EXPECT_EQ(http.postJson(backend.baseUrl() + u"/feedback"_s, QJsonObject{{u"message"_s, u"hi"_s}}).status, 401);

    // Reads the stored entries straight from the server's database. There must be exactly one, so
    // neither refused request left a trace.
    const auto stored = backend::FeedbackStore(backend.server().database()).all();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.at(0).toObject().value(u"category"_s).toString(), u"bug"_s);
    EXPECT_EQ(stored.at(0).toObject().value(u"message"_s).toString(), u"The button flickers"_s);
    EXPECT_EQ(stored.at(0).toObject().value(u"user_id"_s).toString(), guest.uid);
}

TEST_F(SharingRoutes, OpeningAgainShowsTheLiveLinkAndExtendingKeepsItsAddress)
{
    backend.server().clock().reset();
    // Without a link the answer is still an object, with "share" set to null.
    EXPECT_TRUE(call("GET", project(u"/public-share"_s), owner).object().value(u"share"_s).isNull());
    const auto share = publicShare(u"24h"_s);
    const auto id = share.value(u"id"_s).toString();
    const auto url = share.value(u"url"_s).toString();

    const auto again = call("GET", project(u"/public-share"_s), owner).object().value(u"share"_s).toObject();
    EXPECT_EQ(again.value(u"id"_s).toString(), id);
    EXPECT_EQ(again.value(u"url"_s).toString(), url);
    EXPECT_EQ(again.value(u"expires_in"_s).toString(), u"24h"_s);

    // Seven days on top of the day it had: alive after a week, gone after nine days.
    const auto extended = call("PATCH", project(u"/public-share/"_s + id), owner, QJsonObject{{u"expires_in"_s, u"7d"_s}});
    ASSERT_EQ(extended.status, 200) << extended.body.toStdString();
    EXPECT_EQ(extended.object().value(u"url"_s).toString(), url);
    const auto before = QDateTime::fromString(share.value(u"expires_at"_s).toString(), Qt::ISODateWithMs);
    const auto after = QDateTime::fromString(extended.object().value(u"expires_at"_s).toString(), Qt::ISODateWithMs);
    // The extension is added to the old expiry and not counted from now, so the two times differ
    // by exactly seven days, 604800 seconds.
    EXPECT_EQ(before.secsTo(after), 7 * 86400);
    const QString preview = backend.baseUrl() + u"/projects/preview/"_s + share.value(u"token"_s).toString();
    // The link now lasts 1 + 7 = 8 days. At seven and a half days it still opens, which it would
    // not if the week had been counted from the moment of extending; one more day makes eight and
    // a half, and it is gone.
    backend.server().clock().advance(std::chrono::hours(24 * 7 + 12));
    EXPECT_EQ(http.get(preview).status, 200);
    backend.server().clock().advance(std::chrono::hours(24));
    EXPECT_EQ(http.get(preview).status, 410);
    owner.idToken = backend.server().identity().signInDirectly(owner.uid).idToken;   // a week on, a new token
    EXPECT_TRUE(call("GET", project(u"/public-share"_s), owner).object().value(u"share"_s).isNull())
        << "an expired link is not shown again";
    // An expired link cannot be brought back by extending it.
    EXPECT_EQ(call("PATCH", project(u"/public-share/"_s + id), owner, QJsonObject{{u"expires_in"_s, u"7d"_s}}).status, 404);
    backend.server().clock().reset();

    // Revoking without an id takes every link of the project not revoked yet, the expired one too.
    const auto first = publicShare(u"never"_s);
    publicShare(u"1h"_s);
    const auto all = call("DELETE", project(u"/public-share"_s), owner);
    ASSERT_EQ(all.status, 200);
    // The three are the extended link, the one that never expires and the one-hour link.
    EXPECT_EQ(all.object().value(u"revoked"_s).toInt(), 3);
    EXPECT_EQ(http.get(backend.baseUrl() + u"/projects/preview/"_s + first.value(u"token"_s).toString()).status, 410);
    // The lifetime is invalid as well, but the revoked link is reported first. With a live link,
    // as below, the same lifetime gives 422.
    EXPECT_EQ(call("PATCH", project(u"/public-share/"_s + id), owner, QJsonObject{{u"expires_in"_s, u"2w"_s}}).status, 404);
    const auto live = publicShare(u"1h"_s).value(u"id"_s).toString();
    EXPECT_EQ(call("PATCH", project(u"/public-share/"_s + live), owner, QJsonObject{{u"expires_in"_s, u"2w"_s}}).status, 422);
}

TEST_F(SharingRoutes, OnlyTheOwnerPublishesDeletesOrManagesMembers)
{
    // The guest may write in the workspace that holds the project, and is a member of it.
    call("POST", u"/workspaces/shared/"_s + inviteToken(u"write"_s) + u"/join"_s, guest);
    // Placed in the workspace, so the guest can see the project and has to be refused with 403 and
    // not 404.
    const auto created = call("POST", u"/projects/create"_s, owner,
                              QJsonObject{{u"name"_s, u"Team"_s}, {u"workspace_id"_s, workspace}});
    ASSERT_EQ(created.status, 200);
    projectId = created.object().value(u"id"_s).toString();
    const auto share = publicShare(u"24h"_s);
    const auto id = share.value(u"id"_s).toString();
    // The stranger becomes a member of the project only, by way of its public link, and stays
    // outside the workspace.
    ASSERT_EQ(call("POST", u"/projects/shared/"_s + share.value(u"token"_s).toString() + u"/join"_s, stranger).status, 200);

    struct Case {
        const char *name;
        QByteArray verb;
        QString path;
        QJsonObject body;
    };
    // Each row would change or reveal something if it went through, and the deletions would spoil
    // the rows after them, so an early success shows up as later failures too.
    const Case cases[] = {
        {"create a public link", "POST", project(u"/public-share"_s), QJsonObject{{u"expires_in"_s, u"1h"_s}}},
        {"see the public link", "GET", project(u"/public-share"_s), {}},
        {"extend it", "PATCH", project(u"/public-share/"_s + id), QJsonObject{{u"expires_in"_s, u"7d"_s}}},
        {"revoke it", "DELETE", project(u"/public-share/"_s + id), {}},
        {"revoke every link", "DELETE", project(u"/public-share"_s), {}},
        {"delete the project", "DELETE", project(), {}},
        {"change a workspace member", "PATCH", ws(u"/members/"_s + guest.uid), QJsonObject{{u"permission"_s, u"read"_s}}},
        {"delete the workspace", "DELETE", ws(), {}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(call(c.verb, c.path, guest, c.body).status, 403) << c.name;
        // The stranger belongs to the project but not to the workspace, so the refusal may differ
        // from row to row. What counts is that none of them succeeds.
        EXPECT_NE(call(c.verb, c.path, stranger, c.body).status, 200) << c.name;
    }
    EXPECT_EQ(call("DELETE", project(u"/members/"_s + stranger.uid), guest).status, 403);
    // The same link is still live, so none of the attempts to extend or revoke it had an effect.
    EXPECT_EQ(call("GET", project(u"/public-share"_s), owner).object().value(u"share"_s).toObject().value(u"id"_s).toString(), id);
}

// The files attached to a request travel inside its description; a public link shows the
// request alone, never their names or contents.
TEST_F(SharingRoutes, APublicPreviewKeepsTheAttachedFilesOutOfTheRequest)
{
    // The request proper ends at the blank line before the marker. The marker and all that follows
    // it must be gone from the preview, the empty lines between them included.
    const QString sent = u"Five calm habits\n\n--- Attached Reference Materials ---\n\n[File: notes.txt (TXT)]\nContent:\nprivate plans"_s;
    const auto created = call("POST", u"/projects/create"_s, owner, QJsonObject{{u"name"_s, u"Habits"_s}, {u"description"_s, sent}});
    ASSERT_EQ(created.status, 200);
    projectId = created.object().value(u"id"_s).toString();
    const auto preview = http.get(backend.baseUrl() + u"/projects/preview/"_s + publicShare(u"7d"_s).value(u"token"_s).toString());
    ASSERT_EQ(preview.status, 200);
    // The description appears twice in the answer, at the top level and inside "project", and both
    // copies have to be cut.
    EXPECT_EQ(preview.object().value(u"description"_s).toString(), u"Five calm habits"_s);
    EXPECT_EQ(preview.object().value(u"project"_s).toObject().value(u"description"_s).toString(), u"Five calm habits"_s);
    // Searches the whole body, so the text may not slip through under some other field either.
    EXPECT_FALSE(preview.body.contains("private plans"));
    EXPECT_FALSE(preview.body.contains("notes.txt"));
}

TEST_F(SharingRoutes, PreviewNamesTheProjectByWhicheverNameFieldItWasSavedWith)
{
    struct Case { const char *name; QJsonObject fields; QString expected; };
    // The rows show the order of choice: project_name beats name, a title serves when it stands
    // alone, and a fixed text stands in when there is no name at all.
    const Case cases[] = {
        {"project_name, as /projects/create is sent it", {{u"project_name"_s, u"Launch reel"_s}}, u"Launch reel"_s},
        {"name", {{u"name"_s, u"Spring drop"_s}}, u"Spring drop"_s},
        {"title, as older records hold it", {{u"title"_s, u"Autumn"_s}}, u"Autumn"_s},
        {"project_name wins", {{u"project_name"_s, u"Own"_s}, {u"name"_s, u"Other"_s}}, u"Own"_s},
        {"none", {{u"content_type"_s, u"reel"_s}}, u"Untitled project"_s},
    };
    for (const auto &c : cases) {
        // Creation takes no title; a record saved with one is written as it was.
        const bool older = c.fields.contains(u"title"_s);
        // For the older record the project is created empty, just to obtain a row and its id.
        const auto created = call("POST", u"/projects/create"_s, owner, older ? QJsonObject() : c.fields);
        ASSERT_EQ(created.status, 200) << c.name << created.body.toStdString();
        projectId = created.object().value(u"id"_s).toString();
        if (older) {
            // Replaces the stored data as a whole, so the title is the only name left in the
            // record.
            backend.server().database().exec(u"UPDATE projects SET data = ? WHERE id = ?"_s,
                                             {QString::fromUtf8(QJsonDocument(c.fields).toJson(QJsonDocument::Compact)), projectId});
        }
        const auto token = publicShare(u"7d"_s).value(u"token"_s).toString();
        const auto preview = http.get(backend.baseUrl() + u"/projects/preview/"_s + token).object();
        EXPECT_EQ(preview.value(u"project_name"_s).toString(), c.expected) << c.name;
    }
}

TEST_F(SharingRoutes, PreviewsCarryTheNamesAndVersionsTheScreensRead)
{
    // The hook and the variants are sent inside "data", but the preview has to offer them at its
    // top level, where the checks below look for them.
    const auto created = call("POST", u"/projects/create"_s, owner,
                              QJsonObject{{u"name"_s, u"Spring drop"_s},
                                          {u"content_type"_s, u"reel"_s},
                                          {u"description"_s, u"Three cuts"_s},
                                          {u"image_urls"_s, QJsonArray{u"https://cdn.example/a.png"_s}},
                                          {u"data"_s, QJsonObject{{u"hook"_s, u"Wait for it"_s},
                                                                  {u"variants"_s, QJsonArray{QJsonObject{{u"script"_s, u"One"_s}},
                                                                                            QJsonObject{{u"script"_s, u"Two"_s}}}}}}});
    ASSERT_EQ(created.status, 200) << created.body.toStdString();
    projectId = created.object().value(u"id"_s).toString();
    const auto token = publicShare(u"7d"_s).value(u"token"_s).toString();

    const auto preview = http.get(backend.baseUrl() + u"/projects/preview/"_s + token).object();
    EXPECT_EQ(preview.value(u"project_name"_s).toString(), u"Spring drop"_s);
    // Matches the part before the @ of the address the owner was created with in SetUp.
    EXPECT_EQ(preview.value(u"owner_name"_s).toString(), u"owner"_s);
    EXPECT_EQ(preview.value(u"content_type"_s).toString(), u"reel"_s);
    EXPECT_EQ(preview.value(u"description"_s).toString(), u"Three cuts"_s);
    EXPECT_EQ(preview.value(u"hook"_s).toString(), u"Wait for it"_s);
    // The project holds a list of images; the preview gives the first one under a singular key.
    EXPECT_EQ(preview.value(u"image_url"_s).toString(), u"https://cdn.example/a.png"_s);
    EXPECT_EQ(preview.value(u"variants"_s).toArray().size(), 2);
    EXPECT_FALSE(preview.contains(u"owner_uid"_s));

    // The same token also opens the preview for a signed-in user who may join, and both must use
    // the same names.
    const auto joinPreview = call("GET", u"/projects/shared/"_s + token, guest).object();
    EXPECT_EQ(joinPreview.value(u"project_name"_s).toString(), u"Spring drop"_s);
    EXPECT_EQ(joinPreview.value(u"owner_name"_s).toString(), u"owner"_s);

    // Only looks at a write link. The guest joins further down with a different, read-only link,
    // which is why the access found there is "read".
    const auto invite = call("GET", u"/workspaces/shared/"_s + inviteToken(u"write"_s), guest).object();
    EXPECT_EQ(invite.value(u"owner_name"_s).toString(), u"owner"_s);
    EXPECT_EQ(invite.value(u"permission"_s).toString(), u"write"_s);

    call("POST", u"/workspaces/shared/"_s + inviteToken(u"read"_s) + u"/join"_s, guest);
    const auto members = call("GET", ws(u"/members"_s), guest).object().value(u"members"_s).toArray();
    ASSERT_EQ(members.size(), 2);
    EXPECT_TRUE(members.at(0).toObject().value(u"is_owner"_s).toBool());
    // The guest is asking, so is_you is false for the owner's entry and true for the guest's.
    EXPECT_FALSE(members.at(0).toObject().value(u"is_you"_s).toBool());
    EXPECT_EQ(members.at(1).toObject().value(u"uid"_s).toString(), guest.uid);
    EXPECT_EQ(members.at(1).toObject().value(u"access"_s).toString(), u"read"_s);
    EXPECT_TRUE(members.at(1).toObject().value(u"is_you"_s).toBool());
}
