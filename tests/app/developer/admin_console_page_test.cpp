/*
 * Checks the operator console at three depths: its formatting rules alone, the page against an
 * in-process backend with real accounts and stored generations, and the page against scripted HTTP
 * answers for failures and late replies. The live fixture opens the page, seeds data, searches and
 * answers confirm dialogs; the scripted fixture inherits those helpers and points the API at its
 * own server. Tests act through the page's widgets and then wait on its state accessors, since
 * answers arrive asynchronously. An operator has to be stored before the page is opened, because
 * access is read as soon as the first load ends.
 */
#include "../workspace/brand_fixture.h"

#include "Developer/admin_console_page.h"
#include "server.h"
#include "store/system_settings_store.h"
#include "support/scripted_server.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QTabBar>

using namespace Qt::StringLiterals;
using namespace testing_support;

TEST(AdminConsoleRules, FiguresDatesAndUserTitles)
{
    // The integer must come out whole: 4210987 has seven digits, which Qt's default six-digit
    // number formatting would turn into 4.21099e+06. Null, blank and absent values share one dash,
    // so a missing figure cannot be mistaken for zero.
    const QJsonObject stats{{u"total_users"_s, 4'210'987}, {u"mrr"_s, u"$1,200"_s}, {u"job_success_rate"_s, QJsonValue::Null},
                            {u"total_generations"_s, 12.5}, {u"blank"_s, u"  "_s}};
    const struct {
        QString key;
        QString shown;
    } figures[] = {{u"total_users"_s, u"4210987"_s}, {u"mrr"_s, u"$1,200"_s}, {u"job_success_rate"_s, u"—"_s},
                   {u"total_generations"_s, u"12.5"_s}, {u"blank"_s, u"—"_s}, {u"missing"_s, u"—"_s}};
    for (const auto &f : figures)
        EXPECT_EQ(admin_console::figureText(stats, f.key), f.shown) << f.key.toStdString();

    // A timestamp is cut down to its day, text that is no timestamp passes through unchanged, and
    // a flag with no date at all reads Recent.
    EXPECT_EQ(admin_console::flagDate({{u"created_at"_s, u"2026-12-17T10:20:30Z"_s}}), u"2026-12-17"_s);
    EXPECT_EQ(admin_console::flagDate({{u"created_at"_s, u"today"_s}}), u"today"_s);
    EXPECT_EQ(admin_console::flagDate({}), u"Recent"_s);
    // The email wins over the uid when both are present; with neither, the title is empty rather
    // than a placeholder.
    EXPECT_EQ(admin_console::userTitle({{u"email"_s, u"a@b.test"_s}, {u"uid"_s, u"u1"_s}}), u"a@b.test"_s);
    EXPECT_EQ(admin_console::userTitle({{u"uid"_s, u"u1"_s}}), u"u1"_s);
    EXPECT_EQ(admin_console::userTitle({}), QString());
}

namespace {

class AdminConsoleTest : public brand_testing::BrandScreenTest {
protected:
    // Returns the page once its first load has ended, whatever access that load gave. A timeout is
    // recorded with EXPECT because gtest's fatal assertions cannot be used in a function that
    // returns a value, so callers still get the page and check access themselves.
    AdminConsolePage *open()
    {
        auto *page = new AdminConsolePage;
        push(page);
        EXPECT_TRUE(waitUntil([page] { return !page->isLoading(); }));
        return page;
    }
    // Writes straight to the backend's settings store, bypassing the API. Call it before open(),
    // or the page loads with the user still refused.
    void makeOperator(const InProcessBackend::TestUser &user)
    {
        backend::SystemSettingsStore(backend.server().database()).set(u"operator_emails"_s, user.email);
    }
    // Flattens the figure labels to key=text entries, such as total_users=2, so a test can look
    // one up with contains() without depending on their order.
    QStringList figures(AdminConsolePage *page)
    {
        QStringList shown;
        for (auto *figure : page->findChildren<QLabel *>(u"figure"_s))
            shown << figure->property("statKey").toString() + u"="_s + figure->text();
        return shown;
    }
    // findChildren also returns hidden widgets, for instance those on a tab that is not current,
    // so a count of what the user sees needs this filter.
    QList<QWidget *> shownNamed(QWidget *root, const QString &name)
    {
        QList<QWidget *> found;
        for (auto *widget : root->findChildren<QWidget *>(name))
            if (isShown(widget))
                found << widget;
        return found;
    }
    // Returns false both when no dialog appears and when the dialog stays up after the press, so
    // one ASSERT_TRUE covers the whole exchange.
    bool answerConfirm(const QString &button)
    {
        QWidget *card = waitShown(navigator, u"confirmDialog"_s);
        if (!card)
            return false;
        findButton(card, button)->click();
        // The card fades out: the next question must not find this one.
        const QPointer<QWidget> asked = card;
        // The QPointer becomes null if the card is deleted during the wait, so the lambda does not
        // touch a dead widget. Deleted and hidden both count as closed.
        return waitUntil([asked] { return !asked || !isShown(asked); });
    }
    // Submits with Return and does not wait; callers wait for the list state or the held request
    // they need.
    void search(AdminConsolePage *page, const QString &text)
    {
        auto *field = page->findChild<QLineEdit *>(u"adminUserSearch"_s);
        field->setText(text);
        pressKey(field, Qt::Key_Return);
    }
    // The generation belongs to whichever account is signed in at the time. A failed ASSERT_TRUE
    // leaves this helper only, and the calling test carries on.
    void saveGeneration(const QString &result)
    {
        ApiService::GenerationToSave generation{.type = u"caption"_s, .prompt = u"A post"_s, .result = result};
        ASSERT_TRUE(runTask(ApiService::saveGeneration(generation)));
    }
};

TEST_F(AdminConsoleTest, AnOrdinaryUserSeesOperatorsOnlyAndNoFigures)
{
    AdminConsolePage *page = open();
    EXPECT_EQ(page->access(), AdminConsolePage::Access::refused);
    EXPECT_TRUE(isShown(page->findChild<QWidget *>(u"adminConsoleRefused"_s)));
    EXPECT_TRUE(findLabel(page, u"Operators only"_s));
    EXPECT_FALSE(isShown(page->findChild<QWidget *>(u"adminConsoleBody"_s)));
    // Passes whether the label was never built or was built but is hidden; the first lookup keeps
    // a missing label from reaching isShown.
    EXPECT_FALSE(findLabel(page, u"Moderation Queue Clean!"_s) && isShown(findLabel(page, u"Moderation Queue Clean!"_s)));
}

TEST_F(AdminConsoleTest, AnOperatorReadsFiguresResolvesFlagsAndSearchesUsers)
{
    makeOperator(owner);
    const auto other = backend.createUser(u"creator@example.test"_s);
    signIn(other);
    // Two of the three texts get flagged and the calm one does not, which is why the page later
    // shows 3 generations but Moderation (2).
    saveGeneration(u"Join our fake giveaway now"_s);
    saveGeneration(u"Counterfeit sneakers, cheap"_s);
    saveGeneration(u"A calm morning routine"_s);
    // Back to the operator before opening the page; the creator who owns the generations would be
    // refused.
    signIn(owner);

    AdminConsolePage *page = open();
    ASSERT_EQ(page->access(), AdminConsolePage::Access::granted);
    const QStringList shown = figures(page);
    EXPECT_TRUE(shown.contains(u"total_users=2"_s)) << shown.join(u", "_s).toStdString();
    EXPECT_TRUE(shown.contains(u"total_generations=3"_s)) << shown.join(u", "_s).toStdString();
    EXPECT_TRUE(shown.contains(u"mrr=—"_s)) << "no invented revenue: " << shown.join(u", "_s).toStdString();
    // Health is waited for on its own instead of being taken as settled once open() returns.
    EXPECT_TRUE(waitUntil([page] { return page->healthy() == true; }));
    EXPECT_EQ(page->tabBar()->tabText(1), u"Moderation (2)"_s);

    page->tabBar()->setCurrentIndex(1);
    // Lets the tab change take effect first, since shownNamed() skips cards that are not yet
    // visible.
    pump();
    ASSERT_EQ(shownNamed(page, u"adminFlagCard"_s).size(), 2);
    // Remove Asset asks first; cancelling leaves the flag and its generation.
    ASSERT_TRUE(clickShown(page, u"removeFlag"_s));
    ASSERT_TRUE(answerConfirm(u"Cancel"_s));
    // Gives a removal sent in spite of the cancel time to come back and shrink the list; checking
    // at once would miss it.
    pump(50);
    EXPECT_EQ(page->flags().size(), 2);
    ASSERT_TRUE(clickShown(page, u"removeFlag"_s));
    ASSERT_TRUE(answerConfirm(u"Remove Asset"_s));
    ASSERT_TRUE(waitUntil([page] { return page->flags().size() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return snackText(page) == u"Flag resolved: remove"_s; }));
    ASSERT_TRUE(clickShown(page, u"dismissFlag"_s));
    ASSERT_TRUE(waitUntil([page] { return page->flags().isEmpty(); }));
    EXPECT_EQ(page->tabBar()->tabText(1), u"Moderation (0)"_s);
    EXPECT_TRUE(waitShown(page, u"adminFlagsClean"_s));
    // Generations are read for the signed-in account, so the creator has to ask: 3 saved less 1
    // removed leaves 2.
    signIn(other);
    const auto kept = runTask(ApiService::getGenerations(u"caption"_s));
    EXPECT_EQ(kept.size(), 2) << "the removed asset's generation went, the dismissed one stayed";
    signIn(owner);

    page->tabBar()->setCurrentIndex(2);
    ASSERT_TRUE(waitUntil([page] { return page->usersState() == AdminConsolePage::ListState::ready; }));
    EXPECT_EQ(page->users().size(), 2);
    // The surrounding spaces must not count as part of the query, or no email would match.
    search(page, u"  creator@ "_s);
    // The list was already ready before this search, so the wait relies on the page leaving that
    // state as soon as Return is handled.
    ASSERT_TRUE(waitUntil([page] { return page->usersState() == AdminConsolePage::ListState::ready; }));
    ASSERT_EQ(page->users().size(), 1);
    EXPECT_EQ(page->users().first().value(u"email"_s).toString(), other.email);
    search(page, u"nobody-here"_s);
    ASSERT_TRUE(waitUntil([page] { return page->usersState() == AdminConsolePage::ListState::ready; }));
    EXPECT_TRUE(page->users().isEmpty()) << "no sample rows for a search that found nobody";
    EXPECT_TRUE(showsText(page, u"adminUsersMessage"_s, u"No creator matches “nobody-here”."_s));
    // Clearing needs no Return. The wait is on the count, because the state is also ready for the
    // empty result before it.
    page->findChild<QLineEdit *>(u"adminUserSearch"_s)->clear();
    ASSERT_TRUE(waitUntil([page] { return page->users().size() == 2; })) << "clearing lists everyone again";
}

TEST_F(AdminConsoleTest, TheCutoffAsksFirstAndRefusesTheStudiosOtherRequests)
{
    makeOperator(owner);
    AdminConsolePage *page = open();
    ASSERT_EQ(page->access(), AdminConsolePage::Access::granted);
    page->tabBar()->setCurrentIndex(3);
    auto *cutoff = page->findChild<QCheckBox *>(u"adminCutoffSwitch"_s);
    ASSERT_TRUE(waitUntil([cutoff] { return isShown(cutoff); }));
    EXPECT_FALSE(page->findChild<QPushButton *>(u"publishAnnouncement"_s)->isEnabled());

    // A checkbox normally flips itself on a click. Here it must stay unchecked, and disabled while
    // the question is open, so that it shows the backend's state and a second click cannot start
    // another change.
    cutoff->click();
    EXPECT_FALSE(cutoff->isChecked()) << "nothing changes before the backend said so";
    EXPECT_FALSE(cutoff->isEnabled());
    ASSERT_TRUE(answerConfirm(u"Cancel"_s));
    ASSERT_TRUE(waitUntil([cutoff] { return cutoff->isEnabled(); }));
    EXPECT_FALSE(page->maintenanceOn());
    EXPECT_EQ(errorOf(ApiService::createWorkspace(QJsonObject{{u"name"_s, u"During"_s}})), "") << "cancelled: the API still serves";

    cutoff->click();
    ASSERT_TRUE(answerConfirm(u"Cut Off the API"_s));
    ASSERT_TRUE(waitUntil([page] { return page->maintenanceOn() && !page->isTogglingCutoff(); }));
    EXPECT_TRUE(cutoff->isChecked());
    EXPECT_TRUE(waitUntil([&] { return snackText(page) == u"Platform Emergency Maintenance Enabled"_s; }));
    EXPECT_EQ(errorOf(ApiService::createWorkspace(QJsonObject{{u"name"_s, u"During"_s}})),
              "The service is down for emergency maintenance (Scheduled infrastructure upgrade). Please try again later.");

    // This request has to get through while workspace creation is refused, or the cutoff could not
    // be lifted from the page.
    cutoff->click();   // switching off asks nothing
    ASSERT_TRUE(waitUntil([page] { return !page->maintenanceOn() && !page->isTogglingCutoff(); }));
    EXPECT_TRUE(waitUntil([&] { return snackText(page) == u"Platform Maintenance Disabled"_s; }));
    // The name repeats that of the workspace made after the cancel, and the repeat is accepted.
    EXPECT_EQ(errorOf(ApiService::createWorkspace(QJsonObject{{u"name"_s, u"During"_s}})), "");
}

class AdminConsoleScripted : public AdminConsoleTest {
protected:
    // The base SetUp runs first and the base URL is replaced afterwards, so the page talks to the
    // scripted server. The answers are a healthy default; a test overrides just the endpoints it
    // cares about.
    void SetUp() override
    {
        AdminConsoleTest::SetUp();
        ApiConfig::setBaseUrlForTesting(server.baseUrl());
        server.answer("GET", u"/health"_s, ScriptedAnswer::json(200, R"({"status": "ok"})"));
        server.answer("GET", u"/admin/dashboard/stats"_s, ScriptedAnswer::json(200, R"({"total_users": 7})"));
        server.answer("GET", u"/admin/content/flags"_s, ScriptedAnswer::json(200, R"({"flags": []})"));
        server.answer("GET", u"/admin/users"_s, ScriptedAnswer::json(200, R"({"users": []})"));
    }
    ScriptedServer server;
};

TEST_F(AdminConsoleScripted, FailuresShowErrorsNotSampleData)
{
    // The first answer fails the opening load and the second serves the retry. Its cutoff value is
    // the string "true", not a boolean, and must leave maintenance off.
    server.answerInTurn("GET", u"/admin/dashboard/stats"_s,
                        {ScriptedAnswer::json(500, R"({"detail": "Database unavailable"})"),
                         ScriptedAnswer::json(200, R"({"total_users": 7, "maintenance_cutoff": "true"})")});
    server.answer("GET", u"/admin/content/flags"_s, ScriptedAnswer::json(500, "{}"));
    server.answer("GET", u"/admin/users"_s, ScriptedAnswer::json(502, "{}"));
    server.answer("GET", u"/health"_s, ScriptedAnswer::json(503, "{}"));
    AdminConsolePage *page = open();
    ASSERT_EQ(page->access(), AdminConsolePage::Access::failed);
    EXPECT_TRUE(findLabel(page, u"Database unavailable."_s));
    EXPECT_FALSE(isShown(page->findChild<QWidget *>(u"adminConsoleBody"_s)));
    EXPECT_EQ(server.requestCount(), 1) << "nothing else is asked before the figures answered";

    ASSERT_TRUE(clickShown(page, u"adminConsoleRetry"_s));
    // Access depends on the figures alone: it is granted although health, flags and users all
    // fail. Waiting for isLoading() as well lets those failures arrive before they are checked.
    ASSERT_TRUE(waitUntil([page] { return page->access() == AdminConsolePage::Access::granted && !page->isLoading(); }));
    EXPECT_TRUE(figures(page).contains(u"mrr=—"_s));
    EXPECT_TRUE(figures(page).contains(u"total_users=7"_s));
    EXPECT_FALSE(page->maintenanceOn()) << "only a true switches it on";
    EXPECT_EQ(page->healthy(), false);
    EXPECT_EQ(page->flagsState(), AdminConsolePage::ListState::failed);
    page->tabBar()->setCurrentIndex(1);
    EXPECT_TRUE(waitShown(page, u"adminFlagsFailed"_s));
    EXPECT_FALSE(isShown(page->findChild<QWidget *>(u"adminFlagsClean"_s)));
    EXPECT_EQ(page->usersState(), AdminConsolePage::ListState::failed);
    page->tabBar()->setCurrentIndex(2);
    // The empty body carries no detail, so a general message fills the place after the prefix,
    // hence the repeated words.
    EXPECT_TRUE(showsText(page, u"adminUsersMessage"_s, u"Failed to load the users: Failed to load the users."_s));
    EXPECT_TRUE(page->findChildren<QWidget *>(u"adminUserRow"_s).isEmpty());

    // The flags come as a bare array here, not under a "flags" key as in the default answer; the
    // page reads both shapes.
    server.answer("GET", u"/admin/content/flags"_s, ScriptedAnswer::json(200, R"([{"reason": "No id"}])"));
    page->tabBar()->setCurrentIndex(1);
    ASSERT_TRUE(clickShown(page, u"adminFlagsRetry"_s));
    auto *dismiss = waitShown<QPushButton>(page, u"dismissFlag"_s);
    ASSERT_TRUE(dismiss);
    EXPECT_FALSE(dismiss->isEnabled()) << "a flag without an id cannot be resolved";
    EXPECT_FALSE(shown<QPushButton>(page, u"removeFlag"_s)->isEnabled());
}

TEST_F(AdminConsoleScripted, ALateSearchAnswerAndARefusedCutoffChangeNothing)
{
    AdminConsolePage *page = open();
    ASSERT_EQ(page->access(), AdminConsolePage::Access::granted);
    // The first search is held back and the second answered at once, so the older answer arrives
    // last.
    server.answerInTurn("GET", u"/admin/users"_s,
                        {ScriptedAnswer::heldBack(ScriptedAnswer::json(200, R"({"users": [{"uid": "stale"}]})")),
                         ScriptedAnswer::json(200, R"({"users": [{"email": "fresh@b.test", "is_banned": true}]})")});
    page->tabBar()->setCurrentIndex(2);
    search(page, u"first"_s);
    // The first request must be on the server before the second search starts, or the two could
    // take each other's answers.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    search(page, u"second"_s);
    ASSERT_TRUE(waitUntil([page] { return page->usersState() == AdminConsolePage::ListState::ready; }));
    server.releaseHeld();
    // Leaves time for the stale answer to arrive; the fresh row must survive it.
    pump(100);
    ASSERT_EQ(page->users().size(), 1);
    EXPECT_EQ(page->users().first().value(u"email"_s).toString(), u"fresh@b.test"_s);
    auto rows = shownNamed(page, u"adminUserRow"_s);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows.first()->property("banned").toBool());

    server.answer("POST", u"/admin/maintenance/cutoff"_s, ScriptedAnswer::json(403, R"({"detail": "Not an operator."})"));
    page->tabBar()->setCurrentIndex(3);
    auto *cutoff = waitShown<QCheckBox>(page, u"adminCutoffSwitch"_s);
    ASSERT_TRUE(cutoff);
    cutoff->click();
    ASSERT_TRUE(answerConfirm(u"Cut Off the API"_s));
    // The message is the page's own wording, not the detail sent with the 403. Afterwards the
    // switch is still off and enabled, so the operator can try again.
    ASSERT_TRUE(waitUntil([&] { return snackText(page) == u"Cutoff toggle failed: the backend refused the change."_s; }));
    EXPECT_FALSE(cutoff->isChecked());
    EXPECT_TRUE(cutoff->isEnabled());
    EXPECT_FALSE(page->maintenanceOn());
}

} // namespace
