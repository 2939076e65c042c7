/*
 * Runs the Drive, Zapier, Slack, LinkedIn and social channel setup pages against scripted backend
 * answers and checks what they show, send, open in the browser and keep after a failure. A test
 * sets the answer for a path, shows the page, waits for any first load, and then either awaits a
 * page task or clicks as a user would. Many tests feed a table of answers to one page, so the
 * state and message of one case carry into the next and the order of the cases matters. The
 * server's request log and the launcher's list also build up until a test clears them. Two tests
 * stand apart from the fixture and check the key order helper and the channel table.
 */
#include "Integrations/drive_setup_page.h"
#include "Integrations/linkedin_connected_app_page.h"
#include "Integrations/slack_setup_page.h"
#include "Integrations/social_channel_setup_page.h"
#include "Integrations/zapier_setup_page.h"
#include "Models/social_channel.h"
#include "Utils/ordered_json.h"
#include "app/workspace/brand_deals_fixture.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// A page of a connector the backend holds, on a navigator, against the scripted server.
class BackendConnectorPages : public brand_deal_tests::ScriptedDeals {
protected:
    template<typename T = QWidget>
    T *find(const QString &name) const
    {
        // Searches the top page alone. Dialogs and sheets are looked up from the window instead.
        return window->topPage()->findChild<T *>(name);
    }
    QString valueOf(const QString &row) const
    {
        // A missing row gives an empty text, which fails against the non-empty fallbacks the tests
        // expect. A row that is there must hold a label named "value".
        QWidget *line = find(row);
        return line ? line->findChild<QLabel *>(u"value"_s)->text() : QString();
    }
    qsizetype requestsTo(const QString &path) const
    {
        // Adds 1 for each request on this path since the log was last cleared. The method is not
        // compared, so a GET and a DELETE on one path count together.
        qsizetype count = 0;
        for (const auto &request : server.requests())
            count += request.path == path;
        return count;
    }
    const ReceivedRequest *lastTo(const QString &path) const
    {
        // Walks back from the newest request. The pointer leads into the server's own log, so read
        // it before the log is cleared or grows.
        for (auto it = server.requests().crbegin(); it != server.requests().crend(); ++it)
            if (it->path == path)
                return &*it;
        return nullptr;
    }
    QJsonObject lastBodyTo(const QString &path) const
    {
        // With no request, or a body that is not a JSON object, the result is an empty object, so
        // a comparison fails instead of crashing.
        const ReceivedRequest *request = lastTo(path);
        return request ? QJsonDocument::fromJson(request->body).object() : QJsonObject();
    }
    // Answers the confirmation card that the page raised.
    void answerConfirmation(const QString &label)
    {
        QWidget *dialog = nullptr;
        // The wait assigns the dialog on each try, so on success it points to the card on screen.
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(waitUntil([&] { return (dialog = findByObjectName(window.get(), u"confirmDialog"_s)) && isShown(dialog); }));
        click(findButton(dialog, label));
    }
    // Returns a copy. To empty the list, a test must clear the launcher's own member.
    QList<QUrl> launched() const { return facilities.urlLauncher->launched; }
    // The frame shows the failure in the body's place, with its Retry.
    bool shownFailure(const QString &message) const
    {
        QWidget *error = find(u"pageError"_s);
        return isShown(error) && findLabel(error, message) && isShown(find(u"retryButton"_s));
    }
    // What a channel page told its opener; it outlives the page, which goes in TearDown.
    QList<bool> heard;
};

} // namespace

TEST(OrderedJsonKeys, AMembersKeysComeInTheTextsOrder)
{
    // QJsonObject sorts its keys and would give "drafts" before "posts", so the order has to come
    // from the raw text.
    struct Case { QByteArray json; QStringList keys; };
    // In the second case the "counts" nested under "a" is passed over, the space before the colon
    // is allowed, the escaped quote is decoded, and the inner keys "inner" and "c" are left out. A
    // member that is a string, absent or empty gives no keys.
    const QList<Case> cases = {
        {R"({"is_connected":true,"counts":{"posts":12,"drafts":3}})", {u"posts"_s, u"drafts"_s}},
        {R"({"a":{"counts":{"x":1}},"counts" : { "z\"q" : {"inner":1}, "b":[{"c":2}] }})", {u"z\"q"_s, u"b"_s}},
        {R"({"counts":"posts: 3"})", {}},
        {R"({"other":{"posts":1}})", {}},
        {R"({"counts":{}})", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ordered_json::memberKeys(c.json, u"counts"_s), c.keys) << c.json.toStdString();
}

TEST_F(BackendConnectorPages, DriveStatusShowsItsFallbacksAndAFailedReadKeepsTheLastOne)
{
    const QString path = u"/integrations/gdrive/status/w-acme"_s;
    // The very first read fails, so the page has no earlier status to fall back on and must show
    // neither a connected nor an unconnected body.
    server.answer("GET", path, ScriptedAnswer::json(500, R"({"detail":"down"})"));
    auto *page = show(new GoogleDriveSetupPage(u"w-acme"_s, u"Acme Studio"_s));
    ASSERT_TRUE(waitUntil([page] { return !page->loading(); }));
    EXPECT_TRUE(shownFailure(u"Could not load the Drive status."_s));
    EXPECT_FALSE(find(u"connectButton"_s)) << "an unread status offers no connection";

    struct Case { QByteArray body; bool connected; QString folder, sync, counts; };
    // A missing folder shows a dash, a missing sync time "Never" and missing counts "0". Counts
    // sent as the list [1,2] are not an object and also read "0". The string "true" does not count
    // as connected.
    const QList<Case> cases = {
        {R"({"is_connected":true})", true, u"—"_s, u"Never"_s, u"0"_s},
        {R"({"is_connected":true,"folder_path":"/VantrelAI-Backup/Acme Studio","last_sync_at":"2026-12-01 10:00","counts":{"posts":12,"drafts":3}})",
         true, u"/VantrelAI-Backup/Acme Studio"_s, u"2026-12-01 10:00"_s, u"posts: 12 · drafts: 3"_s},
        {R"({"is_connected":true,"counts":[1,2]})", true, u"—"_s, u"Never"_s, u"0"_s},
        {R"({"is_connected":"true"})", false, {}, {}, {}},
    };
    // The same page reads again for each case. The third case follows the full second one and
    // still expects the fallbacks, so values from an earlier answer must not linger.
    for (const Case &c : cases) {
        server.answer("GET", path, ScriptedAnswer::json(200, c.body));
        runTask(page->checkStatus());
        EXPECT_FALSE(page->loadFailure()) << "a good read clears the error";
        EXPECT_FALSE(find(u"pageError"_s));
        EXPECT_EQ(page->connected(), c.connected) << c.body.toStdString();
        EXPECT_EQ(bool(find(u"backupButton"_s)), c.connected);
        // The unconnected body has no status rows to compare.
        if (!c.connected)
            continue;
        EXPECT_EQ(valueOf(u"folderRow"_s), c.folder);
        EXPECT_EQ(valueOf(u"lastSyncRow"_s), c.sync);
        EXPECT_EQ(valueOf(u"countsRow"_s), c.counts);
    }

    // The last case left the page unconnected, so a good read comes first to give the failed one a
    // connected state to keep.
    server.answer("GET", path, ScriptedAnswer::json(200, R"({"is_connected":true})"));
    runTask(page->checkStatus());
    server.answer("GET", path, ScriptedAnswer::json(502, "{}"));
    runTask(page->checkStatus());
    // The flag and the view part ways here: the page still counts as connected while the frame
    // shows the failure in place of the body.
    EXPECT_TRUE(page->connected()) << "the previous status stays";
    EXPECT_TRUE(shownFailure(u"Could not load the Drive status."_s));

    const QStringList tree = GoogleDriveSetupPage::folderTree(u"Acme Studio"_s);
    // The folder keeps the workspace name as it is, while the file name below turns "Acme Studio"
    // into "acme_studio".
    EXPECT_EQ(tree.first(), u"/VantrelAI-Backup/Acme Studio/"_s);
    EXPECT_EQ(tree.at(1), u"    ├── acme_studio_backup_[date].zip"_s);
    EXPECT_EQ(tree.size(), 9);
}

TEST_F(BackendConnectorPages, DriveConnectOpensOnlyAWebLinkFromTheAnswer)
{
    server.answer("GET", u"/integrations/gdrive/status/w-acme"_s, ScriptedAnswer::json(200, R"({"is_connected":false})"));
    auto *page = show(new GoogleDriveSetupPage(u"w-acme"_s, u"Acme"_s));
    ASSERT_TRUE(waitUntil([page] { return !page->loading(); }));
    struct Case { int status; QByteArray body; QString message; bool error; int launches; };
    // An empty link and a missing one give the same message. A backend detail replaces the general
    // text, as the 403 shows. The file link is refused before it reaches the launcher, hence 0
    // launches. The web link comes last because the check after the loop reads its launch.
    const QList<Case> cases = {
        {200, R"({"auth_url":""})", u"No authorization URL returned."_s, true, 0},
        {200, R"({})", u"No authorization URL returned."_s, true, 0},
        {403, R"({"detail":"Only editors can connect Drive."})", u"Only editors can connect Drive."_s, true, 0},
        {500, R"({})", u"Could not start the Google Drive connection."_s, true, 0},
        {200, R"({"auth_url":"file:///etc/passwd"})", u"The authorization link could not be opened."_s, true, 0},
        {200, R"({"auth_url":"https://accounts.example/consent?state=s1"})",
         u"Finish the Google sign-in in your browser, then tap Refresh."_s, false, 1},
    };
    for (const Case &c : cases) {
        server.answer("GET", u"/integrations/gdrive/auth-url/w-acme"_s, ScriptedAnswer::json(c.status, c.body));
        // Cleared for each case, so the number of launches belongs to that case alone.
        facilities.urlLauncher->launched.clear();
        runTask(page->connectDrive());
        EXPECT_EQ(page->lastMessage(), c.message) << c.body.toStdString();
        EXPECT_EQ(page->lastMessageWasError(), c.error);
        EXPECT_EQ(launched().size(), c.launches);
        EXPECT_FALSE(page->busy());
        // The button must work again after a failure as well as after a success, so the user can
        // try once more.
        EXPECT_TRUE(find<QPushButton>(u"connectButton"_s)->isEnabled());
    }
    EXPECT_EQ(launched().first(), QUrl(u"https://accounts.example/consent?state=s1"_s));
    // The one read is the page's own load. The sign-in ends in the browser, so the user has to ask
    // for the new status.
    EXPECT_EQ(requestsTo(u"/integrations/gdrive/status/w-acme"_s), 1) << "no status read after the browser sign-in";
}

TEST_F(BackendConnectorPages, DriveBackupUploadsTheZipFallsBackToTheBackendAndNamesWhatItMissed)
{
    server.answer("GET", u"/integrations/gdrive/status/w-acme"_s, ScriptedAnswer::json(200, R"({"is_connected":true})"));
    // Only the posts answer: every other part of the workspace cannot be read.
    server.answer("GET", u"/social-posts"_s,
                  ScriptedAnswer::json(200, R"([{"id":1,"status":"scheduled","platform":"x","content":"a"},{"id":2,"status":"draft","platform":"x","content":"b"}])"));
    auto *page = show(new GoogleDriveSetupPage(u"w-acme"_s, u"Acme Studio"_s));
    ASSERT_TRUE(waitUntil([page] { return !page->loading(); }));

    struct Case { int upload, backup; QByteArray backupBody; bool succeeds; QString message; };
    // The first two numbers are the answers to the upload and to the backend's own backup. With
    // 200 the second is not asked; with 413 it is asked and saves the backup. When both fail, the
    // message ends with the backend's detail, or with a general text if there is none.
    const QList<Case> cases = {
        {200, 500, "{}", true, {}},
        {413, 200, "{}", true, {}},
        {500, 500, R"({"detail":"Drive quota exceeded"})", false, u"Could not sync backup to Google Drive: Drive quota exceeded"_s},
        {500, 403, "{}", false, u"Could not sync backup to Google Drive: Could not back up this workspace to Drive."_s},
    };
    for (const Case &c : cases) {
        // Also drops the status read of the page's load, so the counts below cover this backup
        // alone.
        server.clearRequests();
        server.answer("POST", u"/integrations/gdrive/w-acme/upload-backup"_s, ScriptedAnswer::json(c.upload, "{}"));
        server.answer("POST", u"/integrations/gdrive/w-acme/backup-now"_s, ScriptedAnswer::json(c.backup, c.backupBody));
        // The limit is raised to 20 seconds, since the page reads the parts of the workspace and
        // packs the ZIP before it sends.
        runTask(page->backupNow(), std::chrono::seconds(20));
        EXPECT_FALSE(page->busy());
        EXPECT_TRUE(find<QPushButton>(u"backupButton"_s)->isEnabled());
        // Holds for the successes too: just the posts could be read, and a backup with parts
        // missing is reported as an error.
        EXPECT_TRUE(page->lastMessageWasError());
        EXPECT_EQ(requestsTo(u"/integrations/gdrive/w-acme/backup-now"_s), c.upload == 200 ? 0 : 1);
        // After a failure nothing was stored, so there is no reason to read the status again.
        if (!c.succeeds) {
            EXPECT_EQ(page->lastMessage(), c.message);
            EXPECT_EQ(requestsTo(u"/integrations/gdrive/status/w-acme"_s), 0) << "the status stays as it was";
            continue;
        }
        // A backup that missed parts says which instead of claiming the whole workspace.
        EXPECT_TRUE(page->lastMessage().startsWith(u"Backed up 1 posts, 1 drafts, and 0 docs to Google Drive. Not included (could not be read): workspace, summary, "_s))
            << page->lastMessage().toStdString();
        // A backup that worked reads the status once more, so a new sync time can show.
        EXPECT_EQ(requestsTo(u"/integrations/gdrive/status/w-acme"_s), 1);
        // Present in both successful cases, because the upload is tried first even when the
        // backend's backup ends up doing the work.
        const ReceivedRequest *upload = lastTo(u"/integrations/gdrive/w-acme/upload-backup"_s);
        ASSERT_TRUE(upload);
        // The name is the workspace name in lower case with underscores, then the time with
        // hyphens where the colons would be, as in acme_studio_backup_2026-12-01T10-00-00.zip. The
        // class before ".zip" admits a fraction or zone but no colon or quote.
        static const QRegularExpression fileName(
            uR"(name="file"; filename="acme_studio_backup_\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d[^":]*\.zip")"_s);
        // The part's header sits at the start of the multipart body, so the first 600 bytes are
        // enough and most of the binary data is left out.
        EXPECT_TRUE(fileName.match(QString::fromLatin1(upload->body.left(600))).hasMatch()) << upload->body.left(300).toStdString();
        // These four bytes open a ZIP local file header.
        EXPECT_TRUE(upload->body.contains("PK\x03\x04")) << "the part is the ZIP";
    }
}

TEST_F(BackendConnectorPages, ZapierListsHooksMaskedAndOffersTheFallbackEvent)
{
    // The first hook has the number 7 as its id, the second the string "h2" and neither an event
    // type nor a last firing. Both kinds of id must work as text in the paths below.
    server.answer("GET", u"/webhooks/list/w-acme"_s,
                  ScriptedAnswer::json(200, R"([{"id":7,"event_type":"post.published","hook_url":"https://hooks.zapier.com/hooks/catch/123/s3cret/","last_triggered_at":"2026-12-01T08:00:00Z"},{"id":"h2","hook_url":"https://hooks.zapier.com/hooks/catch/9/other/"}])"));
    // This list fails on purpose. The page must still finish loading and offer "post.published" as
    // its one choice.
    server.answer("GET", u"/webhooks/event-types"_s, ScriptedAnswer::json(500, "{}"));
    auto *page = show(new ZapierSetupPage(u"w-acme"_s));
    ASSERT_TRUE(waitUntil([page] { return !page->loading(); }));
    EXPECT_EQ(page->eventChoices(), QStringList{u"post.published"_s});
    // Children are found in the order they were added, so cards[0] is hook 7. The cards stay valid
    // until the list is drawn again.
    const auto cards = window->topPage()->findChildren<QWidget *>(u"hookCard"_s);
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->findChild<QLabel *>(u"hookEvent"_s)->text(), u"post.published"_s);
    EXPECT_EQ(cards[1]->findChild<QLabel *>(u"hookEvent"_s)->text(), u"—"_s);
    EXPECT_EQ(cards[0]->findChild<QLabel *>(u"hookLastFired"_s)->text(), u"Last fired: 2026-12-01T08:00:00Z"_s);
    // With no firing time the label is left out altogether rather than shown empty.
    EXPECT_FALSE(cards[1]->findChild<QLabel *>(u"hookLastFired"_s));
    for (QWidget *card : cards) {
        // The part after the host identifies the hook and lets its holder post to it, so the card
        // may show the host but not the path.
        const QString shown = card->findChild<QLabel *>(u"hookUrl"_s)->text();
        EXPECT_TRUE(shown.startsWith(u"https://hooks.zapier.com/"_s)) << shown.toStdString();
        EXPECT_FALSE(shown.contains(u"catch"_s)) << "the secret path never shows";
    }

    server.answer("POST", u"/webhooks/7/test"_s, ScriptedAnswer::json(200, "{}"));
    click(cards[0]->findChild<QToolButton *>(u"testHookButton"_s));
    // The click returns before the test event is answered. Waiting for a message as well as for an
    // idle page keeps the check from passing too early.
    ASSERT_TRUE(waitUntil([page] { return !page->lastMessage().isEmpty() && !page->busy(); }));
    EXPECT_EQ(page->lastMessage(), u"Test event sent — check your Zap history."_s);
    EXPECT_EQ(requestsTo(u"/webhooks/list/w-acme"_s), 1) << "a test reads nothing again";

    server.answer("DELETE", u"/webhooks/h2"_s, ScriptedAnswer::json(404, R"({"detail":"Webhook not found."})"));
    // The refused delete leaves both hooks in the list.
    runTask(page->deleteHook(u"h2"_s));
    EXPECT_EQ(page->lastMessage(), u"Webhook not found."_s);
    EXPECT_EQ(page->hooks().size(), 2);

    server.answer("DELETE", u"/webhooks/7"_s, ScriptedAnswer::json(200, "{}"));
    // The new list is scripted before the delete, because a delete that works reads the list again
    // at once.
    server.answer("GET", u"/webhooks/list/w-acme"_s, ScriptedAnswer::json(200, "[]"));
    // The number 7 from the backend is addressed here as the text "7".
    runTask(page->deleteHook(u"7"_s));
    EXPECT_TRUE(find(u"noTriggers"_s));
    // The message of the failed delete before it is still there, which shows that the successful
    // one set none.
    EXPECT_EQ(page->lastMessage(), u"Webhook not found."_s) << "a delete says nothing when it works";
    EXPECT_FALSE(page->busy());
}

TEST_F(BackendConnectorPages, ZapierSavesOnlyATrimmedHttpsCatchHook)
{
    server.answer("GET", u"/webhooks/list/w-acme"_s, ScriptedAnswer::json(200, "[]"));
    // Here the types come inside an object; the sheet test sends a bare array. The page accepts
    // both forms.
    server.answer("GET", u"/webhooks/event-types"_s, ScriptedAnswer::json(200, R"({"event_types":["post.published","deal.closed"]})"));
    auto *page = show(new ZapierSetupPage(u"w-acme"_s));
    ASSERT_TRUE(waitUntil([page] { return !page->loading(); }));
    EXPECT_EQ(page->eventChoices(), (QStringList{u"post.published"_s, u"deal.closed"_s}));

    const QString refused = u"Enter the https catch hook URL from your Zap."_s;
    struct Case { QString typed; int status; QString message; bool sent; };
    const QList<Case> cases = {
        {u"http://hooks.zapier.com/hooks/catch/1/a/"_s, 200, refused, false},
        {u"HTTPS://hooks.zapier.com/hooks/catch/1/a/"_s, 200, refused, false},
        {u"   "_s, 200, refused, false},
        {u"  https://hooks.zapier.com/hooks/catch/1/a/ "_s, 400, u"Could not save the Zap trigger."_s, true},
        {u"  https://hooks.zapier.com/hooks/catch/1/a/ "_s, 200, u"Trigger saved."_s, true},
    };
    for (const Case &c : cases) {
        // After the loop the log holds just the requests of the last case, the saved one, and the
        // checks below rely on that.
        server.clearRequests();
        server.answer("POST", u"/webhooks/register"_s, ScriptedAnswer::json(c.status, "{}"));
        // Calls the page directly and skips the sheet, so the URL check is shown to be the page's
        // own.
        runTask(page->saveWebhook(u"deal.closed"_s, c.typed));
        EXPECT_EQ(page->lastMessage(), c.message) << c.typed.toStdString();
        EXPECT_EQ(requestsTo(u"/webhooks/register"_s), c.sent ? 1 : 0);
        EXPECT_FALSE(page->busy());
        EXPECT_TRUE(find<QPushButton>(u"addTriggerButton"_s)->isEnabled());
    }
    const QJsonObject sent = lastBodyTo(u"/webhooks/register"_s);
    EXPECT_EQ(sent.value(u"hook_url"_s).toString(), u"https://hooks.zapier.com/hooks/catch/1/a/"_s);
    EXPECT_EQ(sent.value(u"event_type"_s).toString(), u"deal.closed"_s);
    EXPECT_EQ(sent.value(u"workspace_id"_s).toString(), u"w-acme"_s);
    EXPECT_EQ(requestsTo(u"/webhooks/list/w-acme"_s), 1) << "a saved trigger reloads the list";
}

TEST_F(BackendConnectorPages, ZapierSheetSendsNothingWhenDismissedAndTheChosenEventWhenSaved)
{
    server.answer("GET", u"/webhooks/list/w-acme"_s, ScriptedAnswer::json(200, "[]"));
    server.answer("GET", u"/webhooks/event-types"_s, ScriptedAnswer::json(200, R"(["post.published","deal.closed"])"));
    // Answered in both rounds, so a send after a dismissal would go through and be counted instead
    // of stalling.
    server.answer("POST", u"/webhooks/register"_s, ScriptedAnswer::json(200, "{}"));
    auto *page = show(new ZapierSetupPage(u"w-acme"_s));
    ASSERT_TRUE(waitUntil([page] { return !page->loading(); }));

    // The dismissed round runs first and the log is not cleared between the two. The final count
    // of 1 therefore covers both: a late send from the first round would make it 2.
    for (const bool save : {false, true}) {
        click(find<QPushButton>(u"addTriggerButton"_s));
        QWidget *sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (sheet = findByObjectName(window.get(), u"zapierSheet"_s)) && isShown(sheet); }));
        auto *events = sheet->findChild<QComboBox *>(u"eventDropdown"_s);
        EXPECT_EQ(events->currentText(), u"post.published"_s);
        // Moves off the preselected first type, so "deal.closed" in the sent body proves that the
        // choice was read.
        events->setCurrentIndex(1);
        // Filled in for the dismissed round too, so Escape has to drop an entry that could have
        // been saved.
        typeText(sheet->findChild<QLineEdit *>(u"hookUrlField"_s), u"https://hooks.zapier.com/hooks/catch/5/b/"_s);
        if (save)
            click(sheet->findChild<QPushButton *>(u"saveTriggerButton"_s));
        else
            pressKey(sheet->findChild<QLineEdit *>(u"hookUrlField"_s), Qt::Key_Escape);
        // The sheet must be gone before the requests are counted, and before the next round looks
        // for a sheet by the same name.
        ASSERT_TRUE(waitUntil([&] { return !findByObjectName(window.get(), u"zapierSheet"_s); }));
        // A saved trigger is sent after the sheet closes; a dismissed one would show up by the
        // time the saved one has been answered.
        if (save)
            ASSERT_TRUE(waitUntil([&] { return requestsTo(u"/webhooks/register"_s) > 0 && !page->busy(); }));
        EXPECT_EQ(requestsTo(u"/webhooks/register"_s), save ? 1 : 0);
        EXPECT_FALSE(page->busy());
    }
    ASSERT_TRUE(waitUntil([page] { return page->lastMessage() == u"Trigger saved."_s && !page->busy(); }));
    EXPECT_EQ(lastBodyTo(u"/webhooks/register"_s).value(u"event_type"_s).toString(), u"deal.closed"_s);
}

TEST_F(BackendConnectorPages, SlackChecksTheLinkBeforeTheEventsAndSendsEventsInTheOrderChosen)
{
    server.answer("GET", u"/integrations/slack/status/w-acme"_s, ScriptedAnswer::json(200, R"({"is_connected":false})"));
    server.answer("GET", u"/webhooks/event-types"_s, ScriptedAnswer::json(200, R"(["post.published","deal.closed","generation.done"])"));
    server.answer("POST", u"/integrations/slack/connect"_s, ScriptedAnswer::json(200, "{}"));
    auto *page = show(new SlackSetupPage(u"w-acme"_s));
    ASSERT_TRUE(waitUntil([page] { return !page->loading(); }));
    ASSERT_EQ(window->topPage()->findChildren<QPushButton *>(u"eventChip"_s).size(), 3);
    // The webhook URL works like a password for posting to the channel, so it is hidden while it
    // is typed.
    EXPECT_EQ(find<QLineEdit>(u"webhookField"_s)->echoMode(), QLineEdit::Password);

    const QString prefix = SlackSetupPage::webhookPrefix();
    const QString refusedLink = u"Paste a Slack incoming webhook URL (starts with "_s + prefix + u")."_s;
    // Built from the page's own prefix, so it passes the link check whatever that prefix is.
    const QString good = prefix + u"services/T1/B1/abc"_s;
    struct Case { QString typed; QString message; };
    const QList<Case> cases = {
        {u"https://example.com/services/T1/B1/abc"_s, refusedLink},
        {good.mid(8), refusedLink},
        {u"http://"_s + good.mid(8), refusedLink},
        {u"  "_s + good + u" "_s, u"Select at least one event to notify Slack about."_s},
    };
    for (const Case &c : cases) {
        // Looked up for each case, since a redraw may have replaced the field.
        auto *field = find<QLineEdit>(u"webhookField"_s);
        field->clear();
        typeText(field, c.typed);
        runTask(page->connectSlack());
        EXPECT_EQ(page->lastMessage(), c.message) << c.typed.toStdString();
        EXPECT_TRUE(page->lastMessageWasError());
    }
    EXPECT_EQ(requestsTo(u"/integrations/slack/connect"_s), 0);

    // Finds the chip anew for each click, because a click redraws the page and an earlier pointer
    // may be dead. The cast of null gives both returns the same type, which the lambda needs to
    // compile.
    const auto chip = [this](const QString &type) {
        for (auto *button : window->topPage()->findChildren<QPushButton *>(u"eventChip"_s))
            if (button->text() == type)
                return button;
        return static_cast<QPushButton *>(nullptr);
    };
    // The choice goes from [generation] to [generation, post], then to [post] when the first is
    // clicked off, and to [post, generation] when it is clicked on again. An event chosen again
    // goes to the end.
    click(chip(u"generation.done"_s));
    click(chip(u"post.published"_s));
    click(chip(u"generation.done"_s));
    click(chip(u"generation.done"_s));
    EXPECT_EQ(page->selectedEvents(), (QStringList{u"post.published"_s, u"generation.done"_s}));
    EXPECT_EQ(window->topPage()->findChildren<QLineEdit *>(u"webhookField"_s).size(), 1) << "a redraw leaves no old field behind";
    EXPECT_EQ(window->topPage()->findChildren<QToolButton *>(u"webhookHelpButton"_s).size(), 1);
    EXPECT_TRUE(chip(u"post.published"_s)->isChecked());
    EXPECT_FALSE(chip(u"deal.closed"_s)->isChecked());

    // Scripted before the connect, so a status read that follows it finds the link connected with
    // the same address and events.
    server.answer("GET", u"/integrations/slack/status/w-acme"_s,
                  ScriptedAnswer::json(200, R"({"is_connected":true,"event_types":["post.published","generation.done"],"webhook_url":")"
                                                + good.toUtf8() + R"("})"));
    // The field still holds the good link with its spaces from the last case. That text has
    // outlived the redraws by the chips, and it is trimmed when sent.
    runTask(page->connectSlack());
    EXPECT_EQ(page->lastMessage(), u"Slack connected."_s);
    const QJsonObject sent = lastBodyTo(u"/integrations/slack/connect"_s);
    EXPECT_EQ(sent.value(u"webhook_url"_s).toString(), good);
    EXPECT_EQ(sent.value(u"event_types"_s).toArray(), (QJsonArray{u"post.published"_s, u"generation.done"_s}));
    EXPECT_TRUE(page->connected());
    EXPECT_FALSE(page->busy());
}

TEST_F(BackendConnectorPages, SlackConnectedShowsFallbacksAndKeepsTheStoredAddressOffTheScreen)
{
    server.answer("GET", u"/webhooks/event-types"_s, ScriptedAnswer::json(200, R"(["post.published"])"));
    struct Case { QByteArray status; QString mode, events, used; QStringList selected; };
    // A missing mode shows "webhook", missing events a dash and a missing last use "Never". The
    // local record mode is spelled out, so the user knows that nothing leaves the backend. Stored
    // events keep the order in which the backend lists them.
    const QList<Case> cases = {
        {R"({"is_connected":true,"webhook_url":"https://hooks.slack.com/services/T9/B9/s3cret"})", u"webhook"_s, u"—"_s,
         u"Never"_s, {}},
        {R"({"is_connected":true,"mode":"bot","event_types":["deal.closed","post.published"],"last_used_at":"yesterday","webhook_url":"https://hooks.slack.com/services/T9/B9/s3cret"})",
         u"bot"_s, u"deal.closed, post.published"_s, u"yesterday"_s, {u"deal.closed"_s, u"post.published"_s}},
        {R"({"is_connected":true,"mode":"local_record","webhook_url":"https://hooks.slack.com/services/T9/B9/s3cret"})",
         u"Recorded by the local backend (nothing is sent to the outside service)"_s, u"—"_s, u"Never"_s, {}},
    };
    for (const Case &c : cases) {
        // The page reads its status when shown, so each case sets the answer first and then shows
        // a new page.
        server.answer("GET", u"/integrations/slack/status/w-acme"_s, ScriptedAnswer::json(200, c.status));
        auto *page = show(new SlackSetupPage(u"w-acme"_s));
        ASSERT_TRUE(waitUntil([page] { return !page->loading(); }));
        EXPECT_EQ(find<QLabel>(u"connectionState"_s)->text(), u"Connected"_s);
        EXPECT_EQ(valueOf(u"modeRow"_s), c.mode);
        EXPECT_EQ(valueOf(u"eventsRow"_s), c.events);
        EXPECT_EQ(valueOf(u"lastUsedRow"_s), c.used);
        // In the second case "deal.closed" is stored but not offered. It must stay chosen, or the
        // next save would silently drop it.
        EXPECT_EQ(page->selectedEvents(), c.selected) << "a stored type the list does not offer stays chosen";
        // One chip, because chips are made from the offered types and not from the stored ones.
        EXPECT_EQ(window->topPage()->findChildren<QPushButton *>(u"eventChip"_s).size(), 1);
        auto *field = find<QLineEdit>(u"webhookField"_s);
        // The stored address is hinted at in the placeholder, starting with the host and without
        // the secret end. The field itself stays empty, so the address cannot be sent back by
        // accident.
        EXPECT_TRUE(field->text().isEmpty());
        EXPECT_FALSE(field->placeholderText().contains(u"s3cret"_s)) << field->placeholderText().toStdString();
        EXPECT_TRUE(field->placeholderText().startsWith(u"https://hooks.slack.com/"_s));
        // The two buttons exclude each other: once connected, the page offers a test in place of
        // the connect.
        EXPECT_TRUE(find(u"testButton"_s));
        EXPECT_FALSE(find(u"connectButton"_s));
    }
}

TEST_F(BackendConnectorPages, SlackMessagesAreTheFailureAloneAndAGoodLoadClearsTheLoadError)
{
    // An empty list of types is a valid answer, so the failure seen below comes from the status
    // read.
    server.answer("GET", u"/webhooks/event-types"_s, ScriptedAnswer::json(200, "[]"));
    server.answer("GET", u"/integrations/slack/status/w-acme"_s, ScriptedAnswer::json(500, "{}"));
    auto *page = show(new SlackSetupPage(u"w-acme"_s));
    ASSERT_TRUE(waitUntil([page] { return !page->loading(); }));
    EXPECT_TRUE(shownFailure(u"Could not load Slack settings."_s));
    EXPECT_FALSE(find(u"connectionState"_s)) << "an unread status is not shown as Not connected";

    server.answer("GET", u"/integrations/slack/status/w-acme"_s, ScriptedAnswer::json(200, R"({"is_connected":true})"));
    click(find<QToolButton>(u"refreshButton"_s));
    // The page is already idle when the click returns, so the wait also needs the connected flag,
    // which the new answer alone can set.
    ASSERT_TRUE(waitUntil([page] { return !page->loading() && page->connected(); }));
    EXPECT_FALSE(page->loadFailure());
    EXPECT_FALSE(find(u"pageError"_s));

    struct Case { QByteArray method; QString path; int status; QByteArray body; QString message; bool error; };
    // A backend detail is shown by itself with nothing in front of it, and a general text stands
    // in when there is none. None of the cases may end the connection, not even the failed
    // disconnect.
    const QList<Case> cases = {
        {"POST", u"/integrations/slack/test"_s, 502, "{}", u"Could not send Slack test message."_s, true},
        {"POST", u"/integrations/slack/test"_s, 400, R"({"detail":"Slack said: invalid_token"})", u"Slack said: invalid_token"_s, true},
        {"POST", u"/integrations/slack/test"_s, 200, "{}", u"Test message sent to Slack."_s, false},
        {"DELETE", u"/integrations/slack/disconnect/w-acme"_s, 500, "{}", u"Could not disconnect Slack."_s, true},
    };
    for (const Case &c : cases) {
        server.answer(c.method, c.path, ScriptedAnswer::json(c.status, c.body));
        if (c.method == "POST")
            runTask(page->testSlack());
        else
            runTask(page->disconnectSlack());
        EXPECT_EQ(page->lastMessage(), c.message);
        EXPECT_EQ(page->lastMessageWasError(), c.error);
        EXPECT_FALSE(page->busy());
        EXPECT_TRUE(page->connected());
    }

    // The test path was last scripted to answer 200, so this message can come from nowhere but the
    // missing sign-in.
    identity->setSignedOut();
    runTask(page->testSlack());
    EXPECT_EQ(page->lastMessage(), u"Not authenticated"_s);
}

TEST_F(BackendConnectorPages, LinkedInCountsOnlyABooleanTrueAndKeepsItsStateWhenARequestFails)
{
    // The first status answer is held back so that the page can be looked at while it loads.
    server.answerInTurn("GET", u"/linkedin/status"_s,
                        {ScriptedAnswer::heldBack(ScriptedAnswer::json(200, R"({"connected":true})"))});
    auto *page = show(new LinkedinConnectedAppPage);
    // Once the server holds the answer, the page is known to be waiting for it.
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
    auto *connecting = find<QPushButton>(u"connectButton"_s);
    EXPECT_EQ(connecting->text(), u"Connecting..."_s);
    // Both buttons are off while the read runs, so a second one cannot be started from them.
    EXPECT_FALSE(connecting->isEnabled());
    EXPECT_FALSE(find<QToolButton>(u"refreshButton"_s)->isEnabled());
    server.releaseHeld();
    ASSERT_TRUE(waitUntil([page] { return !page->loading(); }));
    EXPECT_TRUE(page->connected());
    EXPECT_EQ(find<QLabel>(u"connectionState"_s)->text(), u"Connected to LinkedIn"_s);
    EXPECT_TRUE(find(u"viewProfileButton"_s));

    // No value means that there is no message at all, which is not the same as an empty one.
    struct Case { int status; QByteArray body; bool connected; std::optional<QString> message; };
    // The failure comes first, while the page is still connected from its load, so there is a
    // state to keep. The good read after it must also remove the failure's message. A profile name
    // without the flag does not count as connected.
    const QList<Case> cases = {
        {500, "{}", true, u"Could not fetch LinkedIn status."_s},
        {200, R"({"connected":"true"})", false, std::nullopt},
        {200, R"({"connected":true})", true, std::nullopt},
        {200, R"({"name":"Ana"})", false, std::nullopt},
    };
    for (const Case &c : cases) {
        server.answer("GET", u"/linkedin/status"_s, ScriptedAnswer::json(c.status, c.body));
        runTask(page->loadStatus());
        EXPECT_EQ(page->connected(), c.connected) << c.body.toStdString();
        EXPECT_EQ(page->message(), c.message);
        EXPECT_EQ(find<QLabel>(u"connectionState"_s)->text(), c.connected ? u"Connected to LinkedIn"_s : u"Not Connected"_s);
    }
}

TEST_F(BackendConnectorPages, LinkedInConnectWaitsForARefreshAndDisconnectAsksFirst)
{
    server.answer("GET", u"/linkedin/status"_s, ScriptedAnswer::json(200, R"({"connected":false})"));
    auto *page = show(new LinkedinConnectedAppPage);
    ASSERT_TRUE(waitUntil([page] { return !page->loading(); }));

    const QString launchFailed = u"Failed to launch LinkedIn OAuth: Exception: "_s;
    struct Case { int status; QByteArray body; QString message; int launches; };
    // The third body contains a bracket followed by a quote, which would end a plain raw string,
    // so it has its own delimiter. That link has a scheme that must not reach the launcher, hence
    // 0 launches.
    const QList<Case> cases = {
        {200, R"({"url":""})", launchFailed + u"No authorization URL returned."_s, 0},
        {500, "{}", launchFailed + u"Failed to create LinkedIn auth URL."_s, 0},
        {200, R"j({"url":"javascript:alert(1)"})j", launchFailed + u"The authorization link could not be opened."_s, 0},
        {200, R"({"url":"https://www.linkedin.example/oauth?state=1"})",
         u"Complete authorization in your browser, then tap \"Refresh Status\" below."_s, 1},
    };
    for (const Case &c : cases) {
        // The list outlives the case, so it is emptied to count the launches of this one alone.
        facilities.urlLauncher->launched.clear();
        server.answer("GET", u"/linkedin/connect-url"_s, ScriptedAnswer::json(c.status, c.body));
        runTask(page->connectLinkedIn());
        EXPECT_EQ(page->message(), c.message);
        EXPECT_EQ(find<QLabel>(u"statusMessage"_s)->text(), c.message);
        EXPECT_EQ(launched().size(), c.launches);
        EXPECT_FALSE(page->connected()) << "only a status read connects";
    }

    // The message points below it, where the status is read again.
    server.answer("GET", u"/linkedin/status"_s, ScriptedAnswer::json(200, R"({"connected":true})"));
    // The card is built again when the page is next laid out.
    QPushButton *again = nullptr;
    // An old card may still be around next to its new version, so the loop keeps a button that is
    // visible. The wait leaves it in "again" for the click.
    ASSERT_TRUE(waitUntil([&] {
        for (QPushButton *button : page->findChildren<QPushButton *>(u"refreshStatusButton"_s))
            again = button->isVisible() ? button : again;
        return again != nullptr;
    }));
    click(again);
    // Loading is still false right after the click, so the wait also asks for the connected flag.
    ASSERT_TRUE(waitUntil([page] { return page->connected() && !page->loading(); }));
    EXPECT_FALSE(page->message()) << "a good read leaves no message";

    // Scripted before the cancelled round, so a request sent in spite of the cancel would be
    // answered and counted.
    server.answer("POST", u"/linkedin/disconnect"_s, ScriptedAnswer::json(500, R"({"detail":"Token revoke failed"})"));
    click(find<QPushButton>(u"disconnectButton"_s));
    answerConfirmation(u"Cancel"_s);
    // Gives such a request time to arrive before the count is taken.
    pump(50);
    EXPECT_EQ(requestsTo(u"/linkedin/disconnect"_s), 0);
    // The button is looked up again each time, since the card may have been rebuilt in between.
    click(find<QPushButton>(u"disconnectButton"_s));
    answerConfirmation(u"Disconnect"_s);
    // The good read left no message, so the first one to appear marks the end of the refused
    // disconnect.
    ASSERT_TRUE(waitUntil([page] { return page->message().has_value() && !page->loading(); }));
    EXPECT_EQ(page->message(), u"Failed to disconnect: Exception: Token revoke failed"_s);
    EXPECT_TRUE(page->connected());

    server.answer("POST", u"/linkedin/disconnect"_s, ScriptedAnswer::json(200, "{}"));
    click(find<QPushButton>(u"disconnectButton"_s));
    answerConfirmation(u"Disconnect"_s);
    ASSERT_TRUE(waitUntil([page] { return !page->connected() && !page->loading(); }));
    EXPECT_EQ(page->message(), u"Disconnected from LinkedIn."_s);

    // The link opened by the last connect case is still in the list and would make the count 2.
    facilities.urlLauncher->launched.clear();
    page->openLinkedInProfile();
    ASSERT_EQ(launched().size(), 1);
    EXPECT_EQ(launched().first().path(), u"/in/me/"_s);
}

TEST(SocialChannels, SixChannelsCarryTheirLinksAndAMissingEndColourIsTheStartAtSeventyPercent)
{
    const auto &all = social_channels::all();
    ASSERT_EQ(all.size(), 6);
    QStringList ids;
    // The pages are built but not shown, since the test needs just the gradient each one works out
    // from its channel.
    for (const SocialChannelConfig &config : all) {
        ids << config.id;
        // The last part of the link is the channel's id, so x_twitter ends in
        // "/connect/x_twitter".
        EXPECT_TRUE(config.connectUrl.endsWith(u"/connect/"_s + config.id)) << config.connectUrl.toStdString();
        EXPECT_TRUE(config.guideUrl.endsWith(u"/product#scheduler"_s));
        EXPECT_EQ(config.permissions.size(), 3);
        SocialChannelSetupPage page(config, u"w-acme"_s, false);
        // The expected end colour is the start colour at 0.7 opacity. It applies just to channels
        // that have no second colour of their own.
        QColor end = config.color;
        end.setAlphaF(0.7f);
        EXPECT_EQ(page.gradientEnd(), config.secondaryColor.value_or(end)) << config.id.toStdString();
    }
    EXPECT_EQ(ids, (QStringList{u"youtube"_s, u"instagram"_s, u"tiktok"_s, u"x_twitter"_s, u"facebook"_s, u"reddit"_s}));
    // The twin is a second key under which a workspace may store the same channel. The status test
    // below relies on it.
    EXPECT_EQ(social_channels::twinOf(u"x_twitter"_s), u"twitter"_s);
    // An unknown id gives an empty result, so a caller must check before using it.
    EXPECT_FALSE(social_channels::find(u"myspace"_s));
}

TEST_F(BackendConnectorPages, SocialChannelCountsConnectedOnlyWhenTheWorkspaceSaysSo)
{
    // Taken without a check because the id is one of the six in the table.
    const SocialChannelConfig x = *social_channels::find(u"x_twitter"_s);
    // The callback writes to the fixture's list and not to a local, because the page may still
    // report after the test body has ended.
    auto *page = show(new SocialChannelSetupPage(x, u"w-acme"_s, false, [this](bool on) { heard << on; }));
    EXPECT_EQ(find<QLabel>(u"statusPillText"_s)->text(), u"Disconnected"_s);
    EXPECT_EQ(find<QLabel>(u"authBadge"_s)->text(), u"X API v2"_s);
    EXPECT_EQ(window->topPage()->findChildren<QLabel *>(u"permissionRow"_s).size(), 3);
    EXPECT_EQ(find<QPushButton>(u"channelActionButton"_s)->accessibleName(), u"Connect X (Twitter)"_s);
    EXPECT_FALSE(findByTextContaining(window.get(), u"@creator"_s)) << "no invented handle";

    server.answer("POST", u"/workspaces/w-acme/channels/x_twitter/connect-link"_s, ScriptedAnswer::json(500, R"({"detail":"Only editors can connect channels."})"));
    // Fails before any link exists, so the launcher stays unused. The message names the channel
    // and then gives the backend's detail.
    runTask(page->connectChannel());
    EXPECT_EQ(page->lastMessage(), u"Could not open the X (Twitter) connect page: Only editors can connect channels."_s);
    EXPECT_TRUE(launched().isEmpty());

    // The state holds an ampersand, which must be escaped in the query. Left as it is, it would
    // split the value and read back as "st".
    server.answer("POST", u"/workspaces/w-acme/channels/x_twitter/connect-link"_s, ScriptedAnswer::json(200, R"({"state":"st&1"})"));
    runTask(page->connectChannel());
    ASSERT_EQ(launched().size(), 1);
    const QUrl opened = launched().first();
    // With the query removed, the link must be exactly the channel's own, so the state is the one
    // thing added.
    EXPECT_EQ(opened.adjusted(QUrl::RemoveQuery), QUrl(x.connectUrl));
    EXPECT_EQ(QUrlQuery(opened).queryItemValue(u"state"_s, QUrl::FullyDecoded), u"st&1"_s);
    EXPECT_FALSE(page->connected()) << "opening the page connects nothing";
    EXPECT_FALSE(page->lastMessageWasError());
    EXPECT_TRUE(heard.isEmpty());

    struct Case { QByteArray workspace; bool connected; };
    // The string "yes" does not count as connected. The second case is true through the twin key
    // "twitter". The empty one turns the flag off, and the last turns it on under the channel's
    // own key.
    const QList<Case> cases = {
        {R"({"id":"w-acme","connected_accounts":{"x_twitter":"yes"}})", false},
        {R"({"id":"w-acme","connected_accounts":{"twitter":true}})", true},
        {R"({"id":"w-acme","connected_accounts":{}})", false},
        {R"({"id":"w-acme","connected_accounts":{"x_twitter":true}})", true},
    };
    for (const Case &c : cases) {
        server.answer("GET", u"/workspaces/w-acme"_s, ScriptedAnswer::json(200, c.workspace));
        click(find<QToolButton>(u"refreshButton"_s));
        ASSERT_TRUE(waitUntil([page] { return !page->busy(); }));
        // Lets the redraw and the report to the opener run before the texts are read.
        pump(20);
        EXPECT_EQ(page->connected(), c.connected) << c.workspace.toStdString();
        EXPECT_EQ(find<QLabel>(u"statusPillText"_s)->text(), c.connected ? u"Live"_s : u"Disconnected"_s);
        EXPECT_EQ(page->lastMessage(), u"Status refreshed."_s);
    }
    // There are four reads but three entries: the first left the channel unconnected, as it was,
    // and so reported nothing.
    EXPECT_EQ(heard, (QList<bool>{true, false, true})) << "each change, once";

    server.answer("GET", u"/workspaces/w-acme"_s, ScriptedAnswer::json(500, "{}"));
    runTask(page->refreshStatus());
    EXPECT_TRUE(page->connected()) << "a failed read changes nothing";
    EXPECT_TRUE(page->lastMessageWasError());
}

TEST_F(BackendConnectorPages, SocialChannelDisconnectsThroughTheBackendAndClosesWithItsFlag)
{
    const SocialChannelConfig youtube = *social_channels::find(u"youtube"_s);
    // The "true" is the state the opener already knows. The page starts from it and shows "Live"
    // without a status read being scripted.
    auto *page = show(new SocialChannelSetupPage(youtube, u"w-acme"_s, true, [this](bool on) { heard << on; }));
    EXPECT_EQ(find<QLabel>(u"statusPillText"_s)->text(), u"Live"_s);
    EXPECT_EQ(find<QPushButton>(u"channelActionButton"_s)->accessibleName(), u"Disconnect YouTube & Shorts"_s);

    const QString path = u"/workspaces/w-acme/channels/youtube"_s;
    click(find<QPushButton>(u"channelActionButton"_s));
    answerConfirmation(u"Cancel"_s);
    // Gives a request sent in spite of the cancel time to arrive before it is counted.
    pump(50);
    EXPECT_EQ(requestsTo(path), 0);

    server.answer("DELETE", path, ScriptedAnswer::json(403, R"({"detail":"Only editors can disconnect channels."})"));
    click(find<QPushButton>(u"channelActionButton"_s));
    answerConfirmation(u"Yes, Disconnect"_s);
    // The page has shown no message so far, so the first one marks the end of the refused
    // disconnect.
    ASSERT_TRUE(waitUntil([page] { return !page->lastMessage().isEmpty() && !page->busy(); }));
    EXPECT_EQ(page->lastMessage(), u"Disconnect failed: Only editors can disconnect channels."_s);
    EXPECT_TRUE(page->connected());

    server.answer("DELETE", path, ScriptedAnswer::json(200, "{}"));
    click(find<QPushButton>(u"channelActionButton"_s));
    answerConfirmation(u"Yes, Disconnect"_s);
    // The message of the refused try is still there, so this wait goes by the connected flag
    // instead.
    ASSERT_TRUE(waitUntil([page] { return !page->connected() && !page->busy(); }));
    EXPECT_EQ(page->lastMessage(), u"YouTube & Shorts disconnected."_s);
    // One entry for two tries: the refused disconnect changed nothing and was not reported.
    EXPECT_EQ(heard, QList<bool>{false});
    EXPECT_EQ(find<QPushButton>(u"channelActionButton"_s)->accessibleName(), u"Connect YouTube & Shorts"_s);

    click(find(u"backButton"_s));
    // Closing runs after the click returns, so the result has to be waited for before it is read.
    ASSERT_TRUE(waitUntil([this] { return closedWith().has_value(); }));
    EXPECT_FALSE(closedWith()->toBool());
    // The second entry comes from closing. It repeats "false" although the flag has not changed
    // since the disconnect.
    ASSERT_TRUE(waitUntil([this] { return heard.size() == 2; }));
    EXPECT_EQ(heard.last(), false) << "closing tells the opener where the channel stands";
}
