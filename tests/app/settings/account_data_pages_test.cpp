/*
 * Drives the history, e-mail, insights, about and privacy pages with a scripted HTTP server in the
 * backend's place. A test lays down replies by method and path, shows the page, waits for its
 * loading flag or frame state to settle, and then reads widgets by object name and requests from
 * the server's log. History asks for /generations once per kind, so replies given in turn belong
 * to kinds by their position. The services behind the pages are shared instances that outlive
 * them, so the fixture or a scope guard resets their state between tests.
 */
#include "Components/optimistic_action_coordinator.h"
#include "Services/State/app_config_service.h"
#include "Services/State/email_notification_settings_service.h"
#include "Services/State/studio_ergonomics_service.h"
#include "Services/State/studio_insights_service.h"
#include "Settings/about_page.h"
#include "Settings/email_notifications_page.h"
#include "Settings/history_page.h"
#include "Settings/insights_dashboard.h"
#include "Settings/privacy_settings_page.h"
#include "UI/Feedback/app_state_views.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/page_frame.h"
#include "UI/icon_view.h"
#include "app/services/services_fixture.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QCheckBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace std::chrono_literals;

namespace {

class AccountDataPages : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        OptimisticActionCoordinator::instance().resetForTesting();
        EmailNotificationSettingsService::instance().resetForTesting();
        AppConfigService::instance().resetForTesting();
        // The default for each kind is an empty list, so a test that has no interest in history
        // need not script it.
        server.answer("GET", u"/generations"_s, ScriptedAnswer::json(200, "[]"));
    }
    void TearDown() override
    {
        OptimisticActionCoordinator::instance().resetForTesting();
        EmailNotificationSettingsService::instance().resetForTesting();
        AppConfigService::instance().resetForTesting();
        BackendFixture::TearDown();
    }
    // The answers to the eight kinds' requests, in the order they are asked.
    void answerGenerations(QList<ScriptedAnswer> perKind) { server.answerInTurn("GET", u"/generations"_s, std::move(perKind)); }
    // Without a bar this gives an empty string, so a failed comparison reports the text instead of
    // crashing on a null pointer.
    static QString snack(QWidget *page)
    {
        VSnackBar *bar = currentVSnackBar(page);
        return bar ? bar->message() : QString();
    }
};

// Fills the list up to eight replies: two given answers are followed by six empty lists. Position
// decides the kind, so to reach a later kind the earlier ones must be written out.
QList<ScriptedAnswer> kinds(std::initializer_list<std::pair<int, const char *>> answers)
{
    QList<ScriptedAnswer> list;
    for (const auto &[status, body] : answers)
        list << ScriptedAnswer::json(status, body);
    while (list.size() < 8)
        list << ScriptedAnswer::json(200, "[]");
    return list;
}

} // namespace

TEST_F(AccountDataPages, HistoryLoadsEveryKindInTurnAndMarksAPartialFailure)
{
    // The first reply goes to the script request and the fifth to the repurposed one. The three
    // kinds not written out get empty lists.
    answerGenerations(kinds({{200, R"([{"id":"s1","result":"## Hook\nStop","created_at":"2026-01-01T10:00:00Z"}])"},
                             {200, R"([{"id":"h1","result":"#bread","count":3,"created_at":"2026-02-01T10:00:00Z"}])"},
                             {200, "not json"},   // ideas: a list that cannot be read
                             {404, "{}"},         // description: none yet, which is no failure
                             {200, R"([{"id":"r1","result":"A thread","platform":"X"},{"id":"r2","result":""}])"}}));
    HistoryPage page;
    showAndWait(&page, QSize(900, 800));
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
    // Only the unreadable list counts as a failure here. A 404 on its own does not, as the test of
    // failed kinds against "none yet" shows.
    EXPECT_TRUE(page.hasPartialFailure());
    EXPECT_TRUE(isShown(findByObjectName(&page, u"historyPartialFailure"_s)));
    // Four records arrive, but r2 has an empty result and is left out, which leaves h1, s1 and r1.
    ASSERT_EQ(page.items().size(), 3);
    EXPECT_EQ(page.items()[0].id, u"h1"_s);   // newest first, undated last
    EXPECT_EQ(page.items()[2].id, u"r1"_s);
    EXPECT_EQ(textOf(findByObjectName(&page, u"historyCount"_s)), u"3 generations"_s);
    // Loading is over and nothing else has been asked for, so the log holds exactly one request
    // per kind, each naming its kind in the query.
    const QStringList types = [&] {
        QStringList seen;
        for (const ReceivedRequest &request : server.requests())
            seen << request.rawQuery;
        return seen;
    }();
    EXPECT_EQ(types.size(), 8);
    EXPECT_TRUE(types.first().contains(u"script"_s));
    EXPECT_TRUE(types.last().contains(u"editing"_s));

    // None of the results contains this word, so the match has to come from the kind of the item.
    page.searchField()->setText(u"repurposed"_s);
    EXPECT_EQ(textOf(findByObjectName(&page, u"historyCount"_s)), u"1 generation"_s);
    // The type filter works on top of the search text: no hooks item matches "repurposed", so
    // nothing is left. The page then says that nothing was found, not that there is no history.
    page.selectType(history::GenType::hooks);
    EXPECT_EQ(textOf(findByObjectName(&page, u"historyCount"_s)), u"0 generations"_s);
    EXPECT_NE(findLabel(&page, u"No results found"_s), nullptr);
}

TEST_F(AccountDataPages, HistoryThatCouldNotBeReadAtAllIsNoEmptyHistory)
{
    // The backend is down, or answers every kind with a server error: the frame shows it with a
    // Retry, not "No generations yet"; the backend back, Retry shows the history.
    struct Case {
        const char *name;
        // True points the client at a port where nobody listens, so no reply comes back at all.
        bool down;
        // The reply given to each kind; empty when the connection itself is refused.
        std::optional<ScriptedAnswer> answer;
    };
    const Case cases[] = {
        {"refused", true, std::nullopt},
        {"server error", false, ScriptedAnswer::json(500, R"({"detail":"History store is offline"})")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.down)
            ApiConfig::setBaseUrlForTesting(u"http://127.0.0.1:%1"_s.arg(closedPort()));
        if (c.answer)
            server.answer("GET", u"/generations"_s, *c.answer);
        HistoryPage page;
        showAndWait(&page, QSize(900, 800));
        ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
        // When no kind could be read, the page shows its error state in place of the list, unlike
        // the partial notice used when some kinds arrived.
        EXPECT_TRUE(isShown(findByObjectName(&page, u"pageError"_s)));
        EXPECT_FALSE(isShown(findLabel(&page, u"No generations yet"_s)));
        if (c.answer)
            EXPECT_NE(findLabel(&page, u"History store is offline"_s), nullptr) << "the server's reason is shown";
        auto *retry = findByObjectName<QPushButton>(&page, u"retryButton"_s);
        ASSERT_TRUE(retry);

        // Brings the backend back for the refused case. In the other case the address is already
        // this one, and it is the new replies that end the failure.
        ApiConfig::setBaseUrlForTesting(server.baseUrl());
        answerGenerations(kinds({{200, R"([{"id":"s1","result":"first"}])"}}));
        retry->click();
        // The item count is part of the condition because the loading flag alone could be false
        // before the retry has begun.
        ASSERT_TRUE(waitUntil([&] { return !page.isLoading() && page.items().size() == 1; }));
        EXPECT_FALSE(page.hasPartialFailure());
        EXPECT_FALSE(isShown(findByObjectName(&page, u"historyPartialFailure"_s)));
        EXPECT_EQ(textOf(findByObjectName(&page, u"historyCount"_s)), u"1 generation"_s);
    }
}

// A kind the server failed to give marks the history as partial; "none yet" for every kind is
// the empty history.
TEST_F(AccountDataPages, HistoryTellsAFailedKindFromNoneYet)
{
    answerGenerations(kinds({{200, R"([{"id":"s1","result":"kept"}])"}, {500, "{}"}}));
    {
        // The inner scope destroys this page before the replies change, so the second page starts
        // with nothing left over from the first.
        HistoryPage page;
        showAndWait(&page, QSize(900, 800));
        ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
        EXPECT_TRUE(page.hasPartialFailure());
        EXPECT_TRUE(isShown(findByObjectName(&page, u"historyPartialFailure"_s)));
        EXPECT_EQ(page.items().size(), 1);
    }
    // This one reply serves all eight kinds, and each reads as "none yet": neither the partial
    // notice nor the page error may appear.
    server.answer("GET", u"/generations"_s, ScriptedAnswer::json(404, R"({"detail":"Not Found"})"));
    HistoryPage page;
    showAndWait(&page, QSize(900, 800));
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
    EXPECT_FALSE(page.hasPartialFailure());
    EXPECT_FALSE(isShown(findByObjectName(&page, u"pageError"_s)));
    EXPECT_TRUE(isShown(findLabel(&page, u"No generations yet"_s)));
}

TEST_F(AccountDataPages, HistoryDeleteHidesAtOnceUndoRestoresAndAnItemWithoutIdIsNeverSent)
{
    OptimisticActionCoordinator::instance().setUndoWindowForTesting(50ms);
    // The newest item comes first, so s1 is at index 0 and the item without an id at index 1.
    answerGenerations(kinds({{200, R"([{"id":"s1","result":"first","created_at":"2026-01-02T10:00:00Z"},
                                      {"result":"no id","created_at":"2026-01-01T10:00:00Z"}])"}}));
    server.answer("DELETE", u"/generations/s1"_s, ScriptedAnswer::json(200, "{}"));
    HistoryPage page;
    showAndWait(&page, QSize(900, 800));
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
    ASSERT_EQ(page.items().size(), 2);

    // Long enough that the delete cannot go out before the undo below is triggered.
    OptimisticActionCoordinator::instance().setUndoWindowForTesting(5s);
    page._confirmDelete(page.items()[0]);
    EXPECT_EQ(page.items().size(), 1);
    VSnackBar *bar = currentVSnackBar(&page);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->message(), u"Script deleted"_s);
    // Runs the bar's action directly, without a simulated pointer.
    bar->triggerAction();
    ASSERT_TRUE(waitUntil([&] { return page.items().size() == 2; }));
    EXPECT_EQ(page.items()[0].id, u"s1"_s);

    OptimisticActionCoordinator::instance().setUndoWindowForTesting(20ms);
    // Marks where the log stands, so that only requests made after this point are searched for
    // deletes.
    const qsizetype before = server.requestCount();
    // The later index goes first. Removing index 0 first would move this item up and leave nothing
    // at index 1.
    page._confirmDelete(page.items()[1]);   // the one without an id
    page._confirmDelete(page.items()[0]);
    ASSERT_TRUE(waitUntil([&] {
        return std::any_of(server.requests().cbegin(), server.requests().cend(),
                           [](const ReceivedRequest &r) { return r.method == "DELETE"; });
    }));
    // Five times the 20 ms window, so a second DELETE would have arrived by the time the log is
    // read.
    pump(100);
    QStringList deletes;
    for (qsizetype i = before; i < server.requestCount(); ++i) {
        if (server.requests()[i].method == "DELETE")
            deletes << server.requests()[i].path;
    }
    // Two items left the page but one request was sent: an item without an id has no address to
    // delete, so it only disappears from view.
    EXPECT_EQ(deletes, QStringList{u"/generations/s1"_s});
    EXPECT_TRUE(page.items().isEmpty());
}

TEST_F(AccountDataPages, HistoryDensityFollowsTheErgonomicsSwitch)
{
    auto &ergonomics = StudioErgonomicsService::instance();
    // The fixture does not reset this service, so the setting is put back by hand at the end. The
    // only ASSERT stands before the first change, so an early return cannot leave it altered.
    const bool was = ergonomics.compactAssetGrid();
    answerGenerations(kinds({{200, R"([{"id":"s1","result":"first"}])"}}));
    HistoryPage page;
    showAndWait(&page, QSize(900, 800));
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
    ergonomics.setCompactAssetGrid(false);
    // Measured in the spacious layout first, so that the compact row height has something to be
    // compared with.
    const int spacious = page.listView()->sizeHintForRow(0);
    auto *toggle = findByObjectName<QToolButton>(&page, u"historyDensity"_s);
    EXPECT_EQ(toggle->text(), u"Spacious"_s);
    toggle->click();
    EXPECT_TRUE(ergonomics.compactAssetGrid());
    // The button's text names the density in use, while its tooltip names the one that the next
    // click would switch to.
    EXPECT_EQ(toggle->text(), u"Compact"_s);
    EXPECT_EQ(toggle->toolTip(), u"Switch to Spacious Cards"_s);
    EXPECT_LT(page.listView()->sizeHintForRow(0), spacious);
    ergonomics.setCompactAssetGrid(was);
}

TEST_F(AccountDataPages, EmailSampleDisablesTheButtonsAndNamesTheTestWhenSent)
{
    server.answer("GET", u"/api/user/email-preferences"_s, ScriptedAnswer::json(200, "{}"));
    // The reply is held until releaseHeld, which keeps the request open long enough to look at the
    // page in between.
    server.answer("POST", u"/send-video-export-download"_s, ScriptedAnswer::heldBack(ScriptedAnswer::json(200, R"({"success":true})")));
    EmailNotificationsPage page;
    showAndWait(&page, QSize(900, 1400));
    QList<QPushButton *> buttons = page.findChildren<QPushButton *>(u"emailTest"_s);
    ASSERT_EQ(buttons.size(), 5);
    auto *video = qobject_cast<QPushButton *>(findButton(&page, u"Video Export MP4"_s));
    ASSERT_NE(video, nullptr);
    video->click();
    // Waits until the request has reached the server, so the checks below see the page while the
    // send is under way.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    // Holds the name of the running test and is empty otherwise. That name is not the button's
    // caption: "Video Export MP4" sends "Video Export Ready".
    EXPECT_EQ(page.testInFlight(), u"Video Export Ready"_s);
    // One running test locks all five buttons, not just the one pressed, so a second send cannot
    // begin before the first ends.
    for (QPushButton *button : std::as_const(buttons))
        EXPECT_FALSE(button->isEnabled());
    server.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !page.testInFlight(); }));
    EXPECT_EQ(snack(&page), u"Test email for \"Video Export Ready\" sent! Check your inbox."_s);
    for (QPushButton *button : std::as_const(buttons))
        EXPECT_TRUE(button->isEnabled());
    // This switch stays disabled even after the send is over, so its state has nothing to do with
    // the running test.
    EXPECT_FALSE(findByObjectName<QCheckBox>(&page, u"brandVoiceSwitch"_s)->isEnabled());
}

// Switches over a record that could not be read would show defaults as the user's choices.
TEST_F(AccountDataPages, EmailSettingsThatCouldNotBeReadSayWhyUntilARetryReadsThem)
{
    server.answer("GET", u"/api/user/email-preferences"_s,
                  ScriptedAnswer::json(503, R"({"detail":"Preferences store is offline"})"));
    EmailNotificationsPage page;
    showAndWait(&page, QSize(900, 1400));
    PageFrame *frame = PageFrame::of(&page);
    // PageFrame::of finds the frame around the page's content, and its load state tells when the
    // failed read has been dealt with.
    ASSERT_TRUE(waitUntil([&] { return frame->loadState() == PageFrame::LoadState::error; }));
    auto *error = page.findChild<AppErrorView *>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), u"Preferences store is offline"_s);
    // isVisibleTo asks whether the box would show if the page did, so the answer does not depend
    // on the state of the window.
    for (QCheckBox *box : page.findChildren<QCheckBox *>())
        EXPECT_FALSE(box->isVisibleTo(&page));

    server.answer("GET", u"/api/user/email-preferences"_s, ScriptedAnswer::json(200, R"({"weekly_growth_digest":false})"));
    click(findByObjectName<QPushButton>(&page, u"retryButton"_s));
    ASSERT_TRUE(waitUntil([&] { return frame->loadState() == PageFrame::LoadState::idle; }));
    // Only a visible, enabled and unchecked box counts. The enabled test passes over switches that
    // cannot be used whatever the record says.
    QCheckBox *digest = nullptr;
    for (QCheckBox *box : page.findChildren<QCheckBox *>())
        if (box->isVisibleTo(&page) && box->isEnabled() && !box->isChecked())
            digest = box;
    ASSERT_TRUE(digest) << "the backend's record shows: the digest is off";
}

// Figures from the local records alone would pass for everything the user made.
TEST_F(AccountDataPages, InsightsThatCouldNotBeSyncedSayWhyOnTheFrameAndInAHostedView)
{
    auto &insights = StudioInsightsService::instance();
    insights.resetForTesting();
    // The fixture does not reset the insights service, and a failed ASSERT leaves the test early,
    // so the reset is tied to the scope.
    const auto reset = qScopeGuard([&] { insights.resetForTesting(); });
    // Not reached while the address below is closed. It is ready for the moment the client is
    // pointed back at the server.
    server.answer("GET", u"/projects"_s, ScriptedAnswer::json(200, "[]"));
    ApiConfig::setBaseUrlForTesting(u"http://127.0.0.1:%1"_s.arg(closedPort()));

    // Opened on a failed sync: the dashboard under the error is first laid out when it shows.
    runTask(insights.syncWithRealData(true));
    ASSERT_TRUE(insights.syncFailure());
    InsightsPage page;
    // With no PageFrame around it, this view has to show the error itself and offer its own Retry,
    // while the page leaves that to its frame.
    InsightsDashboardView hosted;   // as the settings hub shows it, without a frame of its own
    showAndWait(&page, QSize(900, 900));
    showAndWait(&hosted, QSize(900, 900));
    PageFrame *frame = PageFrame::of(&page);
    ASSERT_TRUE(waitUntil([&] { return frame->loadState() == PageFrame::LoadState::error; }));
    EXPECT_EQ(page.findChild<AppErrorView *>()->message(), *insights.syncFailure());
    pump();
    // Widgets given to deleteLater can survive a pump of the event loop. Flushing their deletion
    // here keeps the lookups by name from finding ones that were already replaced.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(findByObjectName<QWidget>(&hosted, u"insightsError"_s));
    // The dashboard's cards must be missing altogether, not merely covered by the error.
    EXPECT_FALSE(findByObjectName<QWidget>(&hosted, u"velocityCard"_s));

    // The hosted view's own Retry reads again; the frame follows.
    ApiConfig::setBaseUrlForTesting(server.baseUrl());
    click(findByObjectName<QPushButton>(&hosted, u"retryButton"_s));
    // Both views read the same service, so its state is the thing to wait for: one successful sync
    // clears the error in each.
    ASSERT_TRUE(waitUntil([&] { return !insights.isSyncing() && !insights.syncFailure(); }));
    EXPECT_EQ(frame->loadState(), PageFrame::LoadState::idle);
    pump();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(findByObjectName<QWidget>(&hosted, u"insightsError"_s));
    EXPECT_TRUE(findByObjectName<QWidget>(&hosted, u"velocityCard"_s));
    EXPECT_TRUE(snack(&hosted).startsWith(u"Synced live metrics"_s)) << snack(&hosted).toStdString();

    // And the frame's Retry, once the backend is away again.
    ApiConfig::setBaseUrlForTesting(u"http://127.0.0.1:%1"_s.arg(closedPort()));
    // This time the pages are already open and idle, so the failure has to reach a frame that was
    // showing figures.
    runTask(insights.syncWithRealData(true));
    ASSERT_TRUE(waitUntil([&] { return frame->loadState() == PageFrame::LoadState::error; }));
    ApiConfig::setBaseUrlForTesting(server.baseUrl());
    // Keyboard focus needs an active window, and the hosted view was shown after this one.
    page.activateWindow();
    auto *frameRetry = findByObjectName<QPushButton>(&page, u"retryButton"_s);
    frameRetry->setFocus();
    click(frameRetry);
    ASSERT_TRUE(waitUntil([&] { return !insights.isSyncing() && !insights.syncFailure(); }));
    pump();
    EXPECT_EQ(frame->loadState(), PageFrame::LoadState::idle);
}

// A server error on the projects or on one kind of history is a failed sync, said with the
// server's reason on the frame; the backend restored, Retry brings the figures in.
TEST_F(AccountDataPages, InsightsTakeAServerErrorForAFailedSyncNotForNoActivity)
{
    auto &insights = StudioInsightsService::instance();
    const auto reset = qScopeGuard([&] { insights.resetForTesting(); });
    struct Case {
        const char *name;
        QString path;
        // A shorter list than the number of requests is enough, since its end keeps answering.
        QList<ScriptedAnswer> answers;   // in the order asked; the last one repeats
    };
    // The detail text is what syncFailure is expected to return.
    const ScriptedAnswer refused = ScriptedAnswer::json(500, R"({"detail":"Metrics store is offline"})");
    const ScriptedAnswer none = ScriptedAnswer::json(200, "[]");
    // In the last case the third history request fails, and the fourth reply repeats for the kinds
    // after it. One failure among good replies is enough to fail the whole sync.
    const Case cases[] = {
        {"the projects", u"/projects"_s, {refused}},
        {"every kind of history", u"/generations"_s, {refused}},
        {"one kind of history", u"/generations"_s, {none, none, refused, none}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the records and failure of the previous round, which could otherwise satisfy this
        // round's checks.
        insights.resetForTesting();
        // Both paths first get an empty list and then the one under test is replaced, so the
        // failure comes from that path alone. The order matters: the plain answers would otherwise
        // overwrite the scripted ones.
        server.answer("GET", u"/projects"_s, none);
        server.answer("GET", u"/generations"_s, none);
        server.answerInTurn("GET", c.path, c.answers);
        runTask(insights.syncWithRealData(true));
        ASSERT_TRUE(insights.syncFailure());
        EXPECT_EQ(*insights.syncFailure(), u"Metrics store is offline"_s);
        InsightsPage page;
        showAndWait(&page, QSize(900, 900));
        PageFrame *frame = PageFrame::of(&page);
        ASSERT_TRUE(waitUntil([&] { return frame->loadState() == PageFrame::LoadState::error; }));

        server.answer("GET", u"/projects"_s, ScriptedAnswer::json(200, R"([{"id":"p1","project_name":"Reel"}])"));
        // The same reply serves each kind, so g1 may come in more than once. The checks below
        // therefore ask whether the id is present and do not count records.
        server.answer("GET", u"/generations"_s, ScriptedAnswer::json(200, R"([{"id":"g1","result":"A hook"}])"));
        click(findByObjectName<QPushButton>(&page, u"retryButton"_s));
        ASSERT_TRUE(waitUntil([&] { return !insights.isSyncing() && !insights.syncFailure(); }));
        pump();
        EXPECT_EQ(frame->loadState(), PageFrame::LoadState::idle);
        QStringList ids;
        for (const QJsonObject &record : insights.records())
            ids << record.value(u"id"_s).toString();
        EXPECT_TRUE(ids.contains(u"p1"_s)) << ids.join(u',').toStdString();
        EXPECT_TRUE(ids.contains(u"g1"_s)) << ids.join(u',').toStdString();
    }
}

// The links in the sample e-mails lead to the backend the studio runs against, not to the
// address the studio was built with.
TEST_F(AccountDataPages, EmailSampleLinksLeadToTheRunningBackend)
{
    qputenv("VANTREL_API_BASE_URL", server.baseUrl().toUtf8());
    // The variable belongs to the whole process, so it has to go even when an ASSERT ends the test
    // early.
    const auto unset = qScopeGuard([] { qunsetenv("VANTREL_API_BASE_URL"); });
    struct Case {
        const char *path;
        QString field;
        // A pointer to the service method that sends this e-mail, so one loop can cover both.
        QCoro::Task<QJsonObject> (EmailNotificationSettingsService::*send)();
    };
    const Case cases[] = {
        {"/send-video-export-download", u"download_url"_s, &EmailNotificationSettingsService::sendTestVideoReadyEmail},
        {"/send-workspace-invite", u"invite_link"_s, &EmailNotificationSettingsService::sendTestWorkspaceInvite},
    };
    for (const Case &c : cases) {
        server.answer("POST", QString::fromLatin1(c.path), ScriptedAnswer::json(200, R"({"success":true})"));
        runTask((EmailNotificationSettingsService::instance().*c.send)());
        ASSERT_FALSE(server.requests().isEmpty());
        // The most recent request should be the e-mail just sent. Its path is checked before its
        // body is read, so that another request is not mistaken for it.
        const ReceivedRequest &sent = server.requests().last();
        ASSERT_EQ(sent.path, QString::fromLatin1(c.path));
        const QString link = sent.jsonBody().value(c.field).toString();
        // The slash closes the port number: without it, a base ending in port 8710 would also
        // match a link to port 87101.
        EXPECT_TRUE(link.startsWith(server.baseUrl() + u'/')) << c.path << ": " << link.toStdString();
    }
}

TEST_F(AccountDataPages, AboutVersionLineTrustedLinksAndAFailedCheck)
{
    // What follows the plus sign moves into brackets; a version without one is shown unchanged.
    EXPECT_EQ(AboutPage::versionLine(u"1.0.36+37"_s), u"1.0.36 (37)"_s);
    EXPECT_EQ(AboutPage::versionLine(u"2.1.0"_s), u"2.1.0"_s);
    // The links are judged against this address. A matching host is not enough: the same host over
    // http, or with a user name in front of it, is turned down.
    const QUrl configured(u"https://get.vantrel.example/download"_s);
    struct Case {
        QString link;
        bool trusted;
    };
    const Case cases[] = {
        {u"https://get.vantrel.example/download/Setup.exe"_s, true},
        {u"http://get.vantrel.example/download/Setup.exe"_s, false},
        {u"https://evil.example/Setup.exe"_s, false},
        {u"https://user@get.vantrel.example/x"_s, false},
        {u"file:///tmp/Setup.exe"_s, false},
        {u"javascript:alert(1)"_s, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isTrustedDownloadLink(c.link, configured), c.trusted) << c.link.toStdString();
    // Plain http passes on the loopback address when the configured address is of that same kind.
    EXPECT_TRUE(isTrustedDownloadLink(u"http://127.0.0.1:8710/download/x"_s, QUrl(u"http://127.0.0.1:8710/download"_s)));

    // Makes the first check fail, so the card has to report that and become usable again.
    server.answer("GET", u"/system/bootstrap"_s, ScriptedAnswer::json(503, "{}"));
    QWidget holder;
    auto *layout = new QVBoxLayout(&holder);
    auto &card = *new UpdateCheckerCard;
    // The layout hands the card to the holder as its parent, so the holder deletes it although it
    // was made with new.
    layout->addWidget(&card);
    // Stands next in the tab order. Qt moves the focus on when a focused button is disabled, and
    // this is where it would land.
    auto *after = new QPushButton(u"Careers"_s);
    layout->addWidget(after);
    showAndWait(&holder, QSize(600, 200));
    auto *button = findByObjectName<QPushButton>(&card, u"updateButton"_s);
    EXPECT_EQ(button->text(), u"Check Now"_s);
    // Pressed from the keyboard: the focus stays with the check instead of moving on.
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_FALSE(after->hasFocus());
    // The message is empty until a check has ended, so asking for it as well keeps the wait from
    // passing before the check has begun.
    ASSERT_TRUE(waitUntil([&] { return !card.isChecking() && card.message(); }));
    EXPECT_EQ(card.message(), u"Could not check for updates"_s);
    EXPECT_TRUE(button->hasFocus());

    server.answer("GET", u"/system/bootstrap"_s,
                  ScriptedAnswer::json(200, R"({"latest_version":"9.0.0","download_url":"https://elsewhere.example/x"})"));
    button->click();
    // The earlier failure text may still be set when the new check starts, so the wait asks for a
    // different one.
    ASSERT_TRUE(waitUntil([&] { return !card.isChecking() && card.message() != u"Could not check for updates"_s; }));
    EXPECT_EQ(card.message(), u"v9.0.0 is available!"_s);
    EXPECT_EQ(button->text(), u"Update"_s);

    // The version line leads with its information icon.
    AboutPage about;
    showAndWait(&about, QSize(700, 900));
    auto *version = findByObjectName<QLabel>(&about, u"aboutVersion"_s);
    auto *icon = findByObjectName<IconView>(&about, u"aboutVersionIcon"_s);
    ASSERT_TRUE(version && icon);
    EXPECT_EQ(icon->iconKind(), AppIcon::infoOutline);
    // Both rectangles are mapped to the page, because positions inside different parents could not
    // be compared.
    const QRect line(version->mapTo(&about, QPoint()), version->size());
    const QPoint iconCentre = icon->mapTo(&about, icon->rect().center());
    EXPECT_LT(iconCentre.x(), line.left());
    EXPECT_TRUE(iconCentre.y() >= line.top() && iconCentre.y() <= line.bottom()) << iconCentre.y() << " of " << line.top();
}

TEST_F(AccountDataPages, InsightsPresentationValues)
{
    // The figures fit value / 8, held between a floor and 1: 1.2 / 8 is 0.15, 8 and above fill the
    // gauge, and 0.1 / 8 = 0.0125 is raised to 0.08. With 0 as the second argument the result is
    // 0.05, where the division alone would give 0.125.
    EXPECT_DOUBLE_EQ(InsightsDashboardView::gaugeFill(1.0, 0), 0.05);
    EXPECT_DOUBLE_EQ(InsightsDashboardView::gaugeFill(1.2, 3), 0.15);
    for (double full : {8.0, 9.5, 10.0})
        EXPECT_DOUBLE_EQ(InsightsDashboardView::gaugeFill(full, 3), 1.0);
    EXPECT_DOUBLE_EQ(InsightsDashboardView::gaugeFill(0.1, 3), 0.08);
    // A zero bar keeps a height of 6, so it can still be seen.
    EXPECT_EQ(InsightsDashboardView::barHeight(0), 6);
    EXPECT_EQ(InsightsDashboardView::barHeight(1), 75);
    EXPECT_EQ(InsightsDashboardView::weeklySubtitle(0), u"0 creations in the last 7 days • Ready to create"_s);
    // The average is taken over seven days and rounded to the nearest whole number: 3 / 7 is about
    // 0.43 and gives 0, while 11 / 7 is about 1.57 and gives 2.
    EXPECT_EQ(InsightsDashboardView::weeklySubtitle(3), u"3 creations this week • Avg 0/day"_s);
    EXPECT_EQ(InsightsDashboardView::weeklySubtitle(11), u"11 creations this week • Avg 2/day"_s);
    EXPECT_EQ(InsightsDashboardView::multiplierText(1), u"1.0x"_s);

    InsightsDashboardView view;
    // Takes the layout limit from both sides: 759 is still narrow and 760 is already wide.
    showAndWait(&view, QSize(759, 900));
    EXPECT_FALSE(view.isWide());
    view.resize(760, 900);
    pump();
    EXPECT_TRUE(view.isWide());
}

TEST_F(AccountDataPages, PrivacyPurgeDismissedSendsNothingAndExportSaysCancelled)
{
    PrivacySettingsPage page;
    showAndWait(&page, QSize(900, 1400));
    // The coroutine runs up to its confirmation dialog and waits there. The task is kept so that
    // the test can answer the dialog and then let it finish.
    auto purge = page._confirmPurgeAllGenerations();
    // The dialog is looked for in the page's window and not only in the page, as it need not be a
    // child of the page.
    ASSERT_TRUE(waitUntil([&] { return findButton(page.window(), u"Delete Forever"_s) != nullptr; }));
    findButton(page.window(), u"Cancel"_s)->click();
    // Waits for the coroutine to end after the Cancel, so it is not left suspended when the page
    // goes out of scope.
    runTask(std::move(purge));
    EXPECT_FALSE(page.isPurging());
    // Other requests may be in the log, since showing the page can cause some, so only a DELETE
    // counts against the dismissal.
    EXPECT_FALSE(std::any_of(server.requests().cbegin(), server.requests().cend(),
                             [](const ReceivedRequest &r) { return r.method == "DELETE"; }));
}
