/*
 * Pins down what the sharing and feedback clients send and how they read answers, using a server
 * that replies with prepared responses and records each request. Prepared answers allow malformed
 * bodies and odd statuses, and the request count shows when a client refused a call before sending
 * it. The token cases at the top need no server. An answer has to be registered under the encoded
 * path before the call that uses it.
 */
#include "Services/Api/feedback_service.h"
#include "Services/Api/project_sharing_service.h"
#include "Services/Api/workspace_sharing_service.h"
#include "Services/State/studio_privacy_service.h"
#include "app/services/services_fixture.h"
#include "support/task_runner.h"

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// One pasted text with the token each service should find. There are two results because a "token"
// query parameter counts for projects but not for workspaces.
struct TokenCase {
    const char *name;
    QString pasted;
    QString workspaceToken;
    QString projectToken;
};

// The workspace token is the last path segment once query, fragment and trailing slashes are gone:
// "invite/tok-1/?x=1#top" gives "tok-1". For "p/other?token=q-tok" the project service takes
// "q-tok" instead. A query token of "%20%20" is only blanks once decoded, so the path segment
// "last" is used. An empty and a null QString compare equal.
const TokenCase tokenCases[] = {
    {"bare token, trimmed", u"  abc123  "_s, u"abc123"_s, u"abc123"_s},
    {"address with slash, query and fragment", u"https://app.example/invite/tok-1/?x=1#top"_s, u"tok-1"_s, u"tok-1"_s},
    {"fragment only", u"https://app.example/invite/tok-2#frag"_s, u"tok-2"_s, u"tok-2"_s},
    {"project token in the query", u"https://app.example/p/other?token=q-tok"_s, u"other"_s, u"q-tok"_s},
    {"blank query token falls back", u"https://app.example/p/last?token=%20%20"_s, u"last"_s, u"last"_s},
    {"empty", u"   "_s, QString(), QString()},
    {"only slashes", u"///"_s, QString(), QString()},
};

} // namespace

TEST(SharingTokens, ComeOutOfPastedTexts)
{
    for (const auto &c : tokenCases) {
        EXPECT_EQ(WorkspaceSharingService::extractToken(c.pasted), c.workspaceToken) << c.name;
        EXPECT_EQ(ProjectSharingService::extractToken(c.pasted), c.projectToken) << c.name;
    }
}

class SharingScripted : public BackendFixture {};

TEST_F(SharingScripted, TokensThatNoLinkHoldsAreRefusedBeforeSending)
{
    // Texts without a usable token. The third holds encoded slashes and would become "a/../b" once
    // decoded, reaching into other paths.
    const QString bad[] = {u""_s, u"https://app.example/invite/"_s, u"a%2F..%2Fb"_s, u"tok en"_s, u"<script>"_s};
    for (const auto &pasted : bad) {
        EXPECT_EQ(errorOf(WorkspaceSharingService::join(pasted)), "This link is not valid. Check it and try again.")
            << pasted.toStdString();
        EXPECT_EQ(errorOf(ProjectSharingService::previewSharedProject(pasted)),
                  "This link is not valid. Check it and try again.");
    }
    // This call takes a bare token, not a pasted link, yet the token is checked all the same
    // before it becomes part of a path.
    EXPECT_EQ(errorOf(ProjectSharingService::getPublicPreview(u"../../admin"_s)),
              "This link is not valid. Check it and try again.");
    // Counted after all the calls, so a single request that slipped out would show.
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(SharingScripted, IdsFromDataStayInsideTheirSegment)
{
    // The slash in "w/1" and the question mark in "u?2" have to be encoded. Left as they are, the
    // first would add a path segment and the second would begin a query, and the request would
    // name another resource.
    server.answer("DELETE", u"/workspaces/w%2F1/members/u%3F2"_s, ScriptedAnswer::json(200, "{}"));
    runTask(WorkspaceSharingService::removeMember(u"w/1"_s, u"u?2"_s));
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests().at(0).path, u"/workspaces/w%2F1/members/u%3F2"_s);
}

TEST_F(SharingScripted, FailedAnswersRaiseTheDetailOrTheGenericText)
{
    struct Case {
        const char *name;
        ScriptedAnswer answer;
        const char *message;
    };
    // The server's own words are shown only if the body is an object whose "detail" is text. A
    // list, a page of HTML or a null detail gives the generic message. The last case shows that
    // these calls take 200 alone as success, even when a 201 carries a proper body.
    const Case cases[] = {
        {"text detail", ScriptedAnswer::json(403, R"({"detail":"Only the workspace owner can do this."})"),
         "Only the workspace owner can do this."},
        {"list body", ScriptedAnswer::json(400, R"([{"detail":"x"}])"), "Something went wrong. Please try again."},
        {"html page", ScriptedAnswer::text(502, "<html>bad gateway</html>", "text/html"),
         "Something went wrong. Please try again."},
        {"null detail", ScriptedAnswer::json(500, R"({"detail":null})"), "Something went wrong. Please try again."},
        {"201 is no success", ScriptedAnswer::json(201, R"({"id":"l1"})"), "Something went wrong. Please try again."},
    };
    // Both clients get the same answer, so workspace and project sharing have to agree on every
    // case.
    for (const auto &c : cases) {
        server.answer("POST", u"/workspaces/w1/share"_s, c.answer);
        EXPECT_EQ(errorOf(WorkspaceSharingService::createShareLink(u"w1"_s, u"read"_s)), c.message) << c.name;
        server.answer("POST", u"/projects/p1/public-share"_s, c.answer);
        EXPECT_EQ(errorOf(ProjectSharingService::createPublicShare(u"p1"_s, u"1h"_s)), c.message) << c.name;
    }
}

TEST_F(SharingScripted, ActivityTakesEntriesOrABareList)
{
    struct Case {
        const char *name;
        QByteArray body;
        qsizetype count;
    };
    // A body that holds no list counts as no activity, not as an error.
    const Case cases[] = {
        {"entries", R"({"entries":[{"action":"a"},{"action":"b"}]})", 2},
        {"bare list", R"([{"action":"a"}])", 1},
        {"object without entries", R"({"other":1})", 0},
        {"null entries", R"({"entries":null})", 0},
    };
    for (const auto &c : cases) {
        server.answer("GET", u"/workspaces/w1/activity"_s, ScriptedAnswer::json(200, c.body));
        EXPECT_EQ(runTask(WorkspaceSharingService::activity(u"w1"_s)).size(), c.count) << c.name;
    }
    // The calls above name no limit, so this is the client's default.
    EXPECT_EQ(server.requests().last().rawQuery, u"limit=25"_s);
}

TEST_F(SharingScripted, SharingCallsCarryNoPrivacyHeadersAndThePublicPreviewNoToken)
{
    // Turned on first, because the missing header below would prove nothing while the mode is off.
    runTask(StudioPrivacyService::instance().setIncognitoMode(true));
    server.answer("GET", u"/workspaces/w1/members"_s, ScriptedAnswer::json(200, R"({"owner":{}})"));
    server.answer("GET", u"/projects/preview/pv1"_s, ScriptedAnswer::json(200, R"({"view_count":1})"));
    runTask(WorkspaceSharingService::members(u"w1"_s));
    EXPECT_EQ(runTask(ProjectSharingService::getPublicPreview(u"pv1"_s)).value(u"view_count"_s).toInt(), 1);
    ASSERT_EQ(server.requestCount(), 2);
    const auto &members = server.requests().at(0);
    EXPECT_EQ(members.header("Authorization"), "Bearer token-1");
    EXPECT_FALSE(members.hasHeader("x-incognito-mode"));
    const auto &preview = server.requests().at(1);
    // The user is signed in at this point, so the token is left out on purpose and not for lack of
    // one.
    EXPECT_FALSE(preview.hasHeader("Authorization"));
    EXPECT_EQ(preview.header("Content-Type"), "application/json");
}

TEST_F(SharingScripted, LeavingWhileSignedOutSendsNothing)
{
    identity->setSignedOut();
    // The id is never looked at by a server: without a user the client fails before sending, as
    // the count of 0 confirms.
    EXPECT_EQ(errorOf(ProjectSharingService::leaveProject(u"p1"_s)), "Not authenticated");
    EXPECT_EQ(errorOf(WorkspaceSharingService::members(u"w1"_s)), "Not authenticated");
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(SharingScripted, FeedbackAcceptsTwoHundredOneAndReportsTheRawBody)
{
    // Unlike the sharing calls, feedback takes a 201 as success, and it does not need a body.
    server.answer("POST", u"/feedback"_s, ScriptedAnswer::text(201, ""));
    runTask(FeedbackService::submitFeedback(u"bug"_s, u"It broke"_s));
    ASSERT_EQ(server.requestCount(), 1);
    // Compared byte for byte, so key order and the lack of spaces count too.
    EXPECT_EQ(server.requests().at(0).body, R"({"category":"bug","message":"It broke"})");
    EXPECT_EQ(server.requests().at(0).header("Authorization"), "Bearer token-1");

    server.answer("POST", u"/feedback"_s, ScriptedAnswer::json(422, R"({"detail":[{"msg":"bad"}]})"));
    // Here "detail" is a list, and the whole body is passed on as it came instead of a generic
    // text.
    EXPECT_EQ(errorOf(FeedbackService::submitFeedback(u"general"_s, u"x"_s)),
              R"(Failed to submit feedback: {"detail":[{"msg":"bad"}]})");

    // Still signed in, but with an empty token. This has a different message from being signed
    // out, which follows; neither sends anything, so the count stays at the two earlier requests.
    identity->setToken({});
    EXPECT_EQ(errorOf(FeedbackService::submitFeedback(u"general"_s, u"x"_s)), "Failed to obtain auth token");
    identity->setSignedOut();
    EXPECT_EQ(errorOf(FeedbackService::submitFeedback(u"general"_s, u"x"_s)), "User is not authenticated");
    EXPECT_EQ(server.requestCount(), 2);
}

TEST_F(SharingScripted, TheLivePublicLinkIsReadExtendedAndRevokedInsideItsSegments)
{
    server.answer("GET", u"/projects/p%2F1/public-share"_s, ScriptedAnswer::json(200, R"({"share": {"id": "s"}})"));
    server.answer("PATCH", u"/projects/p%2F1/public-share/s%3F2"_s, ScriptedAnswer::json(200, R"({"id": "s?2"})"));
    server.answer("DELETE", u"/projects/p%2F1/public-share"_s, ScriptedAnswer::json(200, "{}"));
    // The answer wraps the link in "share" and the client returns the inner object. A null there,
    // as for p2 below, means no live link and gives an empty object.
    EXPECT_EQ(runTask(ProjectSharingService::currentPublicShare(u"p/1"_s)).value(u"id"_s).toString(), u"s"_s);
    EXPECT_EQ(runTask(ProjectSharingService::extendPublicShare(u"p/1"_s, u"s?2"_s, u"7d"_s)).value(u"id"_s).toString(), u"s?2"_s);
    runTask(ProjectSharingService::revokeAllPublicShares(u"p/1"_s));
    ASSERT_EQ(server.requestCount(), 3);
    // Index 1 is the PATCH, the second of the three calls; the lifetime travels in its body and
    // the ids only in its path.
    EXPECT_EQ(server.requests().at(1).body, QByteArray(R"({"expires_in":"7d"})"));

    server.answer("GET", u"/projects/p2/public-share"_s, ScriptedAnswer::json(200, R"({"share": null})"));
    EXPECT_TRUE(runTask(ProjectSharingService::currentPublicShare(u"p2"_s)).isEmpty());
    server.answer("DELETE", u"/projects/p3/public-share"_s, ScriptedAnswer::json(403, R"({"detail": "Only the project owner can do this."})"));
    EXPECT_EQ(errorOf(ProjectSharingService::revokeAllPublicShares(u"p3"_s)), "Only the project owner can do this.");
}
