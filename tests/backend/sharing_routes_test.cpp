#include "http_client.h"

#include "clock.h"
#include "server.h"
#include "store/database.h"
#include "store/sharing_store.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using User = testing_support::InProcessBackend::TestUser;

namespace {

class SharingRoutes : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = backend.createUser(u"owner@example.com"_s);
        guest = backend.createUser(u"guest@example.com"_s);
        stranger = backend.createUser();
        const auto created = call("POST", u"/workspaces/create"_s, owner, QJsonObject{{u"name"_s, u"Studio"_s}});
        ASSERT_EQ(created.status, 200) << created.body.toStdString();
        workspace = created.object().value(u"id"_s).toString();
        const auto project = call("POST", u"/projects/create"_s, owner, QJsonObject{{u"name"_s, u"Launch"_s}});
        ASSERT_EQ(project.status, 200) << project.body.toStdString();
        projectId = project.object().value(u"id"_s).toString();
    }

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
    QString project(const QString &rest = {}) const { return u"/projects/"_s + projectId + rest; }

    QString inviteToken(const QString &permission)
    {
        const auto link = call("POST", ws(u"/share"_s), owner, QJsonObject{{u"permission"_s, permission}});
        EXPECT_EQ(link.status, 200) << link.body.toStdString();
        EXPECT_TRUE(link.object().value(u"url"_s).toString().endsWith(link.object().value(u"token"_s).toString()));
        return link.object().value(u"token"_s).toString();
    }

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
    const QString selects[] = {
        u"SELECT COUNT(*) FROM workspace_share_links WHERE token_hash = ? OR token_sealed = ?"_s,
        u"SELECT COUNT(*) FROM project_public_shares WHERE token_hash = ? OR ? = ''"_s,
    };
    for (const auto &token : {invite, share}) {
        for (const auto &select : selects)
            EXPECT_EQ(database.scalar(select, {token, token}).toInt(), 0) << token.toStdString();
    }
    // The owner can still copy the link, and it still opens the workspace and the project.
    const auto links = call("GET", ws(u"/shares"_s), owner).array();
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links.first().toObject().value(u"token"_s).toString(), invite);
    EXPECT_TRUE(links.first().toObject().value(u"url"_s).toString().endsWith(u"/invite/"_s + invite));
    EXPECT_EQ(call("GET", u"/workspaces/shared/"_s + invite, guest).status, 200);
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
    EXPECT_EQ(joined.object().value(u"permission"_s).toString(), u"read"_s);

    const QJsonObject rename{{u"name"_s, u"Mine now"_s}};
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

    EXPECT_EQ(call("PATCH", ws(u"/members/"_s + guest.uid), owner, QJsonObject{{u"permission"_s, u"admin"_s}}).status, 422);
    EXPECT_EQ(call("PATCH", ws(u"/members/"_s + guest.uid), owner, QJsonObject{{u"permission"_s, u"write"_s}}).status, 200);
    EXPECT_EQ(call("PATCH", ws(), guest, rename).status, 200);

    // A second join with a weaker link keeps the stronger right.
    call("POST", u"/workspaces/shared/"_s + inviteToken(u"read"_s) + u"/join"_s, guest);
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
    EXPECT_EQ(call("DELETE", ws(u"/share/"_s + linkId), stranger).status, 404);
    EXPECT_EQ(call("DELETE", ws(u"/share/"_s + linkId), owner).status, 200);
    EXPECT_EQ(call("DELETE", ws(u"/share/"_s + linkId), owner).status, 404);
    EXPECT_TRUE(call("GET", ws(u"/shares"_s), owner).array().isEmpty());

    EXPECT_EQ(call("GET", u"/workspaces/shared/"_s + token, guest).status, 404);
    EXPECT_EQ(call("POST", u"/workspaces/shared/"_s + token + u"/join"_s, guest).status, 404);
    EXPECT_EQ(call("POST", u"/workspaces/shared/not-a-token/join"_s, guest).status, 404);
    EXPECT_EQ(call("GET", ws(), guest).status, 404);
}

TEST_F(SharingRoutes, MembersLeaveOwnersRemoveAndActivityTellsTheStory)
{
    call("POST", u"/workspaces/shared/"_s + inviteToken(u"read"_s) + u"/join"_s, guest);
    call("POST", u"/workspaces/shared/"_s + inviteToken(u"write"_s) + u"/join"_s, stranger);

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
    EXPECT_EQ(actions, (QStringList{u"member_removed"_s, u"member_left"_s, u"member_joined"_s, u"link_created"_s,
                                    u"member_joined"_s, u"link_created"_s}));
    EXPECT_EQ(entries.at(1).toObject().value(u"user_email"_s).toString(), u"guest@example.com"_s);
    EXPECT_EQ(call("GET", ws(u"/activity?limit=2"_s), owner).object().value(u"entries"_s).toArray().size(), 2);
    EXPECT_EQ(call("GET", ws(u"/activity?limit=x"_s), owner).status, 422);
}

TEST_F(SharingRoutes, PublicLinksExpireByTheirLifetime)
{
    struct Case {
        const char *lifetime;
        std::chrono::seconds wait;
        int status;
    };
    const Case cases[] = {
        {"1h", std::chrono::seconds(3599), 200}, {"1h", std::chrono::seconds(3601), 410},
        {"24h", std::chrono::hours(23), 200},    {"24h", std::chrono::hours(25), 410},
        {"7d", std::chrono::hours(24 * 6), 200}, {"7d", std::chrono::hours(24 * 8), 410},
        {"30d", std::chrono::hours(24 * 29), 200}, {"30d", std::chrono::hours(24 * 31), 410},
        {"never", std::chrono::hours(24 * 3650), 200},
    };
    for (const auto &c : cases) {
        backend.server().clock().reset();
        const auto share = publicShare(QString::fromLatin1(c.lifetime));
        EXPECT_EQ(share.value(u"expires_at"_s).isNull(), std::string(c.lifetime) == "never") << c.lifetime;
        backend.server().clock().advance(c.wait);
        const auto preview = http.get(backend.baseUrl() + u"/projects/preview/"_s + share.value(u"token"_s).toString());
        EXPECT_EQ(preview.status, c.status) << c.lifetime << " after " << c.wait.count() << " s";
        if (c.status == 410) {
            EXPECT_EQ(preview.detail(), u"This link has expired."_s);
        }
    }
    backend.server().clock().reset();
    EXPECT_EQ(call("POST", project(u"/public-share"_s), owner, QJsonObject{{u"expires_in"_s, u"2w"_s}}).status, 422);
}

TEST_F(SharingRoutes, PublicPreviewCountsViewsAndRefusesARevokedLink)
{
    const auto share = publicShare(u"7d"_s);
    const QString preview = backend.baseUrl() + u"/projects/preview/"_s + share.value(u"token"_s).toString();
    EXPECT_EQ(share.value(u"view_count"_s).toInt(), 0);
    EXPECT_EQ(http.get(preview).object().value(u"view_count"_s).toInt(), 1);
    const auto second = http.get(preview).object();
    EXPECT_EQ(second.value(u"view_count"_s).toInt(), 2);
    EXPECT_EQ(second.value(u"project"_s).toObject().value(u"name"_s).toString(), u"Launch"_s);
    EXPECT_FALSE(second.value(u"project"_s).toObject().contains(u"owner_uid"_s));

    const auto id = share.value(u"id"_s).toString();
    EXPECT_EQ(call("DELETE", project(u"/public-share/"_s + id), stranger).status, 404);
    EXPECT_EQ(call("DELETE", project(u"/public-share/"_s + id), owner).status, 200);
    const auto revoked = http.get(preview);
    EXPECT_EQ(revoked.status, 410);
    EXPECT_EQ(revoked.detail(), u"This link has been revoked."_s);
    EXPECT_EQ(http.get(backend.baseUrl() + u"/projects/preview/unknown"_s).status, 404);
    EXPECT_EQ(call("POST", project(u"/public-share"_s), stranger, QJsonObject{{u"expires_in"_s, u"1h"_s}}).status, 404);
}

TEST_F(SharingRoutes, ProjectLinkLetsAUserJoinWithReadAccessAndLeave)
{
    const auto token = publicShare(u"24h"_s).value(u"token"_s).toString();
    EXPECT_EQ(call("GET", project(u"/members"_s), guest).status, 404);
    const auto preview = call("GET", u"/projects/shared/"_s + token, guest);
    ASSERT_EQ(preview.status, 200);
    EXPECT_EQ(preview.object().value(u"name"_s).toString(), u"Launch"_s);
    ASSERT_EQ(call("POST", u"/projects/shared/"_s + token + u"/join"_s, guest).status, 200);

    const auto members = call("GET", project(u"/members"_s), guest).object().value(u"members"_s).toArray();
    ASSERT_EQ(members.size(), 1);
    EXPECT_EQ(members.at(0).toObject().value(u"permission"_s).toString(), u"read"_s);
    EXPECT_EQ(call("POST", project(u"/public-share"_s), guest, QJsonObject{{u"expires_in"_s, u"1h"_s}}).status, 403);
    EXPECT_EQ(call("DELETE", project(u"/members/"_s + owner.uid), guest).status, 403);

    EXPECT_EQ(call("DELETE", project(u"/members/"_s + guest.uid), guest).status, 200);
    EXPECT_EQ(call("GET", project(u"/members"_s), guest).status, 404);
}

TEST_F(SharingRoutes, FeedbackIsStoredWithItsCategory)
{
    const auto sent = call("POST", u"/feedback"_s, guest,
                           QJsonObject{{u"category"_s, u"bug"_s}, {u"message"_s, u"  The button flickers  "_s}});
    EXPECT_EQ(sent.status, 201) << sent.body.toStdString();
    EXPECT_EQ(call("POST", u"/feedback"_s, guest, QJsonObject{{u"category"_s, u"bug"_s}, {u"message"_s, u"  "_s}}).status, 422);
    EXPECT_EQ(http.postJson(backend.baseUrl() + u"/feedback"_s, QJsonObject{{u"message"_s, u"hi"_s}}).status, 401);

    const auto stored = backend::FeedbackStore(backend.server().database()).all();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.at(0).toObject().value(u"category"_s).toString(), u"bug"_s);
    EXPECT_EQ(stored.at(0).toObject().value(u"message"_s).toString(), u"The button flickers"_s);
    EXPECT_EQ(stored.at(0).toObject().value(u"user_id"_s).toString(), guest.uid);
}
