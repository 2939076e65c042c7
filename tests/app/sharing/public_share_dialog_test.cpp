/*
 * Opens the public share dialog over a test window and follows a link through its life: made or
 * found again, counted, extended, copied, opened and revoked. open starts the modal without
 * waiting for it to end, ready tells when the link can be read, and closeDialog waits until the
 * dialog is really gone, so a test that opens twice must close in between. The first two tests use
 * the test backend; the others script the answers, to choose exact field names, failures and
 * delays. Parts are looked up by object name on each call, and the link is read from the QR code.
 */
#include "sharing_screen_fixture.h"

#include "Services/Api/project_sharing_service.h"
#include "UI/Feedback/shell_modal_barrier.h"
#include "Workspace/Sharing/public_share_dialog.h"
#include "Workspace/Sharing/qr_code_view.h"

#include <QPushButton>
#include <QStackedWidget>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace sharing_testing;
using namespace std::chrono_literals;

namespace {

// Takes just the inside of the object and adds the braces, so "id": "s" becomes {"id": "s"}.
ScriptedAnswer shareAnswer(const QByteArray &fields) { return ScriptedAnswer::json(200, "{" + fields + "}"); }

} // namespace

class PublicShareDialog : public SharingScreenTest {
protected:
    void SetUp() override
    {
        SharingScreenTest::SetUp();
        // Short times let the tests see the copied text fall back and the view count follow within
        // a normal wait.
        public_share_dialog::setCopiedResetMsForTesting(40);
        public_share_dialog::setViewsRefreshMsForTesting(30);
    }
    void TearDown() override
    {
        public_share_dialog::setCopiedResetMsForTesting(0);
        public_share_dialog::setViewsRefreshMsForTesting(0);
        SharingScreenTest::TearDown();
    }

    std::shared_ptr<bool> open(const QString &projectId)
    {
        // The modal's task ends only when the dialog closes, so it is started and left running;
        // the flag turns true at its end.
        auto closed = startVoid(public_share_dialog::showPublicShareModal(homeField, projectId, u"Launch"_s));
        // EXPECT and not ASSERT: a failed ASSERT returns without a value, which this function
        // cannot do.
        EXPECT_TRUE(waitUntil([this] { return content() != nullptr; }));
        return closed;
    }
    QWidget *content() const { return window->findChild<QWidget *>(u"publicShareContent"_s); }
    // Null when the dialog is closed or has no such part. Helpers that use the result directly,
    // such as shownLink and chipSelected, need an open dialog.
    template<typename T = QWidget>
    T *part(const QString &name) const
    {
        return content() ? content()->findChild<T *>(name) : nullptr;
    }
    bool ready() const { return part(u"publicShareReady"_s) && isShown(part(u"publicShareReady"_s)); }
    QString shownLink() const { return part<QrCodeView>(u"publicShareQr"_s)->text(); }
    void tapChip(const QString &value) { click(part(u"expiryChip:"_s + value)); }
    bool chipSelected(const QString &value) const { return part(u"expiryChip:"_s + value)->property("selected").toBool(); }
    void closeDialog(const std::shared_ptr<bool> &closed)
    {
        click(part(u"publicShareClose"_s));
        // The flag and the widget are both awaited, so that a later open cannot find the content
        // of the old dialog.
        ASSERT_TRUE(waitUntil([&] { return *closed && content() == nullptr; }));
    }
};

// The link is opened elsewhere while the dialog stays open: its count follows.
TEST_F(PublicShareDialog, AViewOfTheLinkShowsInTheOpenDialog)
{
    const QString project = runTask(ApiService::createProject(QJsonObject{{u"name"_s, u"Launch"_s}}));
    showWindow();
    auto closed = open(project);
    ASSERT_TRUE(waitUntil([this] { return ready(); }));
    EXPECT_EQ(textOf(part(u"publicShareViews"_s)), u"Not viewed yet"_s);
    // The token is the last piece of the link's path: /p/t gives t.
    const QString token = shownLink().section(u'/', -1);
    // Fetching the preview is what counts as a view; the dialog learns of it by its own refresh,
    // every 30 ms here.
    runTask(ProjectSharingService::getPublicPreview(token));
    EXPECT_TRUE(waitUntil([this] { return textOf(part(u"publicShareViews"_s)) == u"Viewed 1 time"_s; }))
        << textOf(part(u"publicShareViews"_s)).toStdString();
    EXPECT_EQ(shownLink().section(u'/', -1), token);
    closeDialog(closed);
}

TEST_F(PublicShareDialog, ReopeningShowsTheSameLinkThatExtendsCopiesAndRevokes)
{
    const QString project = runTask(ApiService::createProject(QJsonObject{{u"name"_s, u"Launch"_s}}));
    showWindow();
    auto closed = open(project);
    ASSERT_TRUE(waitUntil([this] { return ready(); }));
    const QString first = shownLink();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(chipSelected(u"24h"_s));
    EXPECT_TRUE(textOf(part(u"publicShareExpiry"_s)).startsWith(u"Expires "_s));
    EXPECT_EQ(textOf(part(u"publicShareViews"_s)), u"Not viewed yet"_s);
    // The smallest QR code has 21 modules a side, so this fails when no code was built.
    EXPECT_GT(part<QrCodeView>(u"publicShareQr"_s)->moduleCount(), 20);
    closeDialog(closed);

    // Opening again hands out the link that is live, not a new one.
    closed = open(project);
    ASSERT_TRUE(waitUntil([this] { return ready(); }));
    EXPECT_EQ(shownLink(), first);

    const auto before = runTask(ProjectSharingService::currentPublicShare(project));
    click(part(u"publicShareExtend"_s));
    ASSERT_TRUE(waitUntil([this] { return snackShows(u"Share link extended by 7d!"_s); }));
    EXPECT_EQ(shownLink(), first) << "the same link lives longer";
    EXPECT_TRUE(chipSelected(u"7d"_s));
    const auto after = runTask(ProjectSharingService::currentPublicShare(project));
    EXPECT_EQ(after.value(u"id"_s), before.value(u"id"_s));
    // The 7 days, 604800 seconds, are added to the old end, not counted from now: a link with 24
    // hours left then has 8 days.
    EXPECT_EQ(QDateTime::fromString(before.value(u"expires_at"_s).toString(), Qt::ISODateWithMs)
                  .secsTo(QDateTime::fromString(after.value(u"expires_at"_s).toString(), Qt::ISODateWithMs)),
              7 * 86400);

    auto *copy = part<QPushButton>(u"publicShareCopyButton"_s);
    click(copy);
    EXPECT_EQ(QApplication::clipboard()->text(), first);
    EXPECT_EQ(copy->text(), u"Link Copied!"_s);
    EXPECT_EQ(part<QPushButton>(u"publicShareCopyChip"_s)->text(), u"Copied"_s);
    EXPECT_TRUE(snackShows(u"Preview link copied to clipboard!"_s));
    ASSERT_TRUE(waitUntil([&] { return copy->text() == u"Copy Share Link"_s; }));

    click(part(u"publicShareOpen"_s));
    EXPECT_EQ(fakes.urlLauncher->launched, QList<QUrl>{QUrl(first)});

    click(part(u"publicShareRevoke"_s));
    ASSERT_TRUE(waitUntil([this] { return snackShows(u"Public share access revoked."_s); }));
    EXPECT_TRUE(runTask(ProjectSharingService::currentPublicShare(project)).isEmpty());
    EXPECT_FALSE(part<QPushButton>(u"publicShareRevoke"_s)->isEnabled());
    EXPECT_TRUE(isShown(part(u"publicShareRevoked"_s)));
    identity->setSignedOut();
    EXPECT_EQ(errorOf(ProjectSharingService::getPublicPreview(first.section(u'/', -1))), "This link has been revoked.");
}

TEST_F(PublicShareDialog, TheWindowWidthChoosesDialogOrSheet)
{
    useScripted();
    // A null share means that there is no live link, so the dialog posts for a new one.
    scripted.answer("GET", u"/projects/p/public-share"_s, ScriptedAnswer::json(200, R"({"share": null})"));
    scripted.answer("POST", u"/projects/p/public-share"_s, shareAnswer(R"("url": "https://x.example/p/t", "id": "s")"));
    // Both sides of the limit: 599 pixels still give a sheet, 600 the dialog.
    for (const auto &[width, sheet] : {std::pair{599, true}, std::pair{600, false}}) {
        showWindow(QSize(width, 760));
        auto closed = open(u"p"_s);
        EXPECT_EQ(openSheet() != nullptr, sheet) << width;
        closeDialog(closed);
    }
}

TEST_F(PublicShareDialog, AShortWindowScrollsTheDialogAndKeepsTheQrCodeWhole)
{
    useScripted();
    scripted.answer("GET", u"/projects/p/public-share"_s, ScriptedAnswer::json(200, R"({"share": null})"));
    scripted.answer("POST", u"/projects/p/public-share"_s, shareAnswer(R"("url": "https://x.example/p/t", "id": "s")"));
    showWindow(QSize(1100, 560));
    auto closed = open(u"p"_s);
    ASSERT_TRUE(waitUntil([this] { return ready(); }));
    auto *qr = part<QrCodeView>(u"publicShareQr"_s);
    const QWidget *tile = qr->parentWidget();
    // geometry is in the parent's coordinates and rect is the tile's own, so the two can be
    // compared directly.
    EXPECT_TRUE(tile->rect().contains(qr->geometry())) << "the tile holds the whole code";
    EXPECT_GE(tile->height(), qr->height());
    closeDialog(closed);
}

TEST_F(PublicShareDialog, AnswersReadTolerantlyAndOnlyWebLinksOpen)
{
    useScripted();
    scripted.answer("GET", u"/projects/p/public-share"_s, ScriptedAnswer::json(200, R"({"share": null})"));
    // The first answer is for opening, the second for the tapped chip. They differ in their names,
    // share_id and views against view_count, and in their odd values: an unreadable end time, an
    // empty one and a count of 3.9.
    scripted.answerInTurn("POST", u"/projects/p/public-share"_s,
                          {shareAnswer(R"x("url": "javascript:alert(1)", "share_id": "s1", "views": 1, "expires_at": "soon")x"),
                           shareAnswer(R"("url": "https://x.example/p/t2", "view_count": 3.9, "expires_at": "")")});
    showWindow();
    open(u"p"_s);
    ASSERT_TRUE(waitUntil([this] { return ready(); }));
    EXPECT_EQ(textOf(part(u"publicShareViews"_s)), u"Viewed 1 time"_s);
    // A time that cannot be read is not taken for no end: "soon" gives this text, the empty string
    // below gives Never expires.
    EXPECT_EQ(textOf(part(u"publicShareExpiry"_s)), u"Expires with link"_s);
    click(part(u"publicShareOpen"_s));
    EXPECT_TRUE(fakes.urlLauncher->launched.isEmpty()) << "not a web address";

    tapChip(u"30d"_s);
    ASSERT_TRUE(waitUntil([this] { return ready() && shownLink() == u"https://x.example/p/t2"_s; }));
    // The fraction is dropped, not rounded: 3.9 counts as 3.
    EXPECT_EQ(textOf(part(u"publicShareViews"_s)), u"Viewed 3 times"_s);
    EXPECT_EQ(textOf(part(u"publicShareExpiry"_s)), u"Never expires"_s);
    click(part(u"publicShareOpen"_s));
    EXPECT_EQ(fakes.urlLauncher->launched, QList<QUrl>{QUrl(u"https://x.example/p/t2"_s)});
}

TEST_F(PublicShareDialog, AnswersOfChipsLeftBehindAreDropped)
{
    useScripted();
    scripted.answer("GET", u"/projects/p/public-share"_s, ScriptedAnswer::json(200, R"({"share": null})"));
    // One answer per post, in order: a for opening, slow for 1h, c for 30d. The slow one comes in
    // two pieces, so it is still under way when the last chip is tapped.
    scripted.answerInTurn("POST", u"/projects/p/public-share"_s,
                          {shareAnswer(R"("url": "https://x.example/a", "id": "a")"),
                           ScriptedAnswer::trickle(200, {R"({"url": "https://x.example/slow",)", R"( "id": "slow"})"}, 150ms,
                                                   "application/json"),
                           shareAnswer(R"("url": "https://x.example/c", "id": "c")")});
    showWindow();
    open(u"p"_s);
    ASSERT_TRUE(waitUntil([this] { return ready(); }));
    // The wait below makes sure that the slow answer belongs to 1h; a tap on 30d before that post
    // could take it instead.
    tapChip(u"1h"_s);
    // Counted by the link's posts: the views are read again now and then besides.
    ASSERT_TRUE(waitUntil([this] {
        const auto &sent = scripted.requests();
        return std::count_if(sent.cbegin(), sent.cend(), [](const auto &r) { return r.method == "POST"; }) == 2;
    }));
    tapChip(u"30d"_s);
    ASSERT_TRUE(waitUntil([this] { return ready() && shownLink() == u"https://x.example/c"_s; }));
    // Pauses of 150 ms are well over by then, so a late answer had its chance to replace the link.
    pump(400);   // the slow answer for "1h" arrives now
    EXPECT_EQ(shownLink(), u"https://x.example/c"_s);
    EXPECT_TRUE(chipSelected(u"30d"_s));
}

TEST_F(PublicShareDialog, RevokingAlwaysReachesTheBackendAndAFailureIsReported)
{
    useScripted();
    scripted.answer("GET", u"/projects/p/public-share"_s, ScriptedAnswer::json(200, R"({"share": null})"));
    scripted.answer("POST", u"/projects/p/public-share"_s, shareAnswer(R"("url": "https://x.example/p/t")"));
    scripted.answerInTurn("DELETE", u"/projects/p/public-share"_s,
                          {ScriptedAnswer::json(500, R"({"detail": "Exception: store offline"})"), ScriptedAnswer::json(200, "{}")});
    showWindow();
    open(u"p"_s);
    ASSERT_TRUE(waitUntil([this] { return ready(); }));

    // No id in the answer: every link of the project is revoked on the backend.
    click(part(u"publicShareRevoke"_s));
    // The detail is tidied for the reader: the leading "Exception: " goes, the first letter
    // becomes a capital and a full stop is added.
    ASSERT_TRUE(waitUntil([this] { return snackShows(u"Could not revoke: Store offline."_s); }));
    EXPECT_EQ(shownLink(), u"https://x.example/p/t"_s);
    // The button comes back for another try, perhaps a moment after the message, hence the wait.
    ASSERT_TRUE(waitUntil([this] { return part<QPushButton>(u"publicShareRevoke"_s)->isEnabled(); }));
    click(part(u"publicShareRevoke"_s));
    ASSERT_TRUE(waitUntil([this] { return snackShows(u"Public share access revoked."_s); }));
    int deletes = 0;
    for (const auto &request : scripted.requests())
        deletes += request.method == "DELETE" ? 1 : 0;
    EXPECT_EQ(deletes, 2);
}

TEST_F(PublicShareDialog, AFailedExtensionShowsTheErrorAndNoExtensionMessage)
{
    useScripted();
    // Here a live link exists and is used as it is; no answer for a post is scripted.
    scripted.answer("GET", u"/projects/p/public-share"_s,
                    ScriptedAnswer::json(200, R"({"share": {"url": "https://x.example/p/t", "id": "s", "expires_in": "1h"}})"));
    scripted.answer("PATCH", u"/projects/p/public-share/s"_s, ScriptedAnswer::json(403, R"({"detail": "Only the project owner can do this."})"));
    showWindow();
    open(u"p"_s);
    ASSERT_TRUE(waitUntil([this] { return ready(); }));
    EXPECT_TRUE(chipSelected(u"1h"_s)) << "the live link's lifetime";
    click(part(u"publicShareExtend"_s));
    ASSERT_TRUE(waitUntil([this] { return isShown(part(u"publicShareError"_s)); }));
    EXPECT_EQ(textOf(part(u"publicShareErrorText"_s)), u"Only the project owner can do this."_s);
    // Gives a message that follows the error late the time to appear before its absence is
    // checked.
    pump(20);
    EXPECT_FALSE(snackShows(u"Share link extended by 7d!"_s));
}
