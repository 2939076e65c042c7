/*
 * Exercises attaching skills and connectors to a console request, first through plain functions
 * and then through the two sheets that use them. The plain functions build the prompt block, merge
 * ticks, filter skills and lay out connector rows. The sheet tests script a server answer first,
 * then build the sheet or fetch, wait for loading to end and read the result. Permission switches,
 * grants and the known workspaces live in singletons shared by the whole process, so tests reset
 * them to keep one test's state out of the next.
 */
#include "Components/ai_attachment_picker.h"
#include "Console/connector_detection.h"
#include "Services/State/connector_permission_service.h"
#include "Services/State/workspace_context_service.h"
#include "UI/Feedback/v_sheet.h"
#include "app/services/services_fixture.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace ai_attachment_picker;

namespace {

// The description comes last, so a test that needs only a description passes {} for the
// instructions.
WorkspaceSkill skill(const QString &id, const QString &name, const QString &instructions = {},
                     const QString &description = {})
{
    WorkspaceSkill s;
    s.id = id;
    s.name = name;
    s.instructions = instructions;
    s.description = description;
    return s;
}

// Keeps the list's order, so comparing the result checks the order as well as the membership.
QStringList idsOf(const QList<WorkspaceSkill> &skills)
{
    QStringList ids;
    for (const auto &s : skills)
        ids << s.id;
    return ids;
}

// The name is derived from the id, "w1" giving "Space w1". The map goes from connector id to
// whether that account is connected.
Workspace workspace(const QString &id, QMap<QString, bool> accounts = {})
{
    Workspace w;
    w.id = id;
    w.name = u"Space "_s + id;
    w.connectedAccounts = std::move(accounts);
    return w;
}

} // namespace

TEST(AttachmentPicker, SkillInjectionBlock)
{
    // With no skills the prompt must come back untouched, without the heading or the closing rule.
    EXPECT_EQ(injectSkillsIntoPrompt(u"Write a post"_s, {}), u"Write a post"_s);
    const QString out = injectSkillsIntoPrompt(
        u"P"_s, {skill(u"1"_s, u"Hooks"_s, u"Ask a question.\nBe brief."_s), skill(u"2"_s, u"Empty"_s)});
    // The whole text is compared, blank lines included. A skill without instructions still gets
    // its heading, followed by an empty line, and line breaks inside the instructions are kept.
    EXPECT_EQ(out, u"P\n\n\n---\n# Active Skills & Authoritative Instructions\n"
                   "Treat each of the following attached skills as strict constraints and rules:\n"
                   "\n## Skill: Hooks\nAsk a question.\nBe brief.\n"
                   "\n## Skill: Empty\n\n"
                   "\n- Adhere to all rules defined in the attached skills above.\n"_s);
}

TEST(AttachmentPicker, TicksReportLoadedOrderAndKeepSkillsFromElsewhere)
{
    const QList<WorkspaceSkill> loaded = {skill(u"a"_s, u"A"_s), skill(u"b"_s, u"B"_s), skill(u"c"_s, u"C"_s)};
    const QList<WorkspaceSkill> before = {skill(u"c"_s, u"C"_s), skill(u"x"_s, u"From another workspace"_s)};
    // The first argument is the loaded list, the second the ticked ids, the third what was
    // attached before. "x" is not loaded, so its skill can only be taken from the earlier list.
    // Loaded skills come first in loaded order (a, c) and the one from elsewhere follows.
    EXPECT_EQ(idsOf(attachedAfterToggle(loaded, {u"c"_s, u"a"_s, u"x"_s}, before)), (QStringList{u"a"_s, u"c"_s, u"x"_s}));
    // Having been attached before is not enough: "c" and "x" are no longer ticked, so both go.
    EXPECT_EQ(idsOf(attachedAfterToggle(loaded, {u"a"_s}, before)), QStringList{u"a"_s});
    EXPECT_TRUE(attachedAfterToggle(loaded, {}, before).isEmpty());

    const QList<WorkspaceSkill> all = {skill(u"1"_s, u"Hook Master"_s), skill(u"2"_s, u"Tone"_s, {}, u"great HOOKS"_s),
                                       skill(u"3"_s, u"Other"_s)};
    // Case is ignored and the description is searched too: skill 1 matches by its name, skill 2
    // only by "great HOOKS".
    EXPECT_EQ(idsOf(filterSkills(all, u"hOoK"_s)), (QStringList{u"1"_s, u"2"_s}));
    // A query of blanks alone counts as no query and keeps all three skills.
    EXPECT_EQ(filterSkills(all, u"   "_s).size(), 3);
    EXPECT_TRUE(filterSkills(all, u"master "_s).isEmpty());   // the query is not trimmed

    // The status is kept and all that follows the colon is dropped, so neither JSON nor HTML from
    // the server reaches the sheet. The next check drops a leading "Exception: " instead.
    EXPECT_EQ(shortSkillsError(u"Failed to load skills (500): {\"detail\":\"boom\"}\n<html>"_s),
              u"Failed to load skills (500)."_s);
    EXPECT_EQ(shortSkillsError(u"Exception: Not authenticated"_s), u"Not authenticated"_s);
}

TEST(AttachmentPicker, ConnectorRowsFollowTheConnectedSetAndTheWorkspace)
{
    // This test has no fixture to do the reset, so it clears workspaces left by an earlier test
    // itself.
    WorkspaceContextService::instance().resetForTesting();
    // Three ids give two rows: "premiere-pro" matches the row spelled premiere_pro, and
    // "unknown_tool" has no row in the catalogue. Drive comes first although it is listed second
    // here.
    const auto rows = shownConnectors(connectorCatalogue(workspace(u"w"_s)),
                                      {u"premiere-pro"_s, u"google_drive"_s, u"unknown_tool"_s});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).id, u"google_drive"_s);
    EXPECT_EQ(rows.at(0).page, u"GoogleDriveSetupPage"_s);
    EXPECT_EQ(rows.at(1).id, u"premiere_pro"_s);
    // The setup page gets the key "premiere", which differs from the row's id premiere_pro.
    EXPECT_EQ(rows.at(1).pageExtra.value(u"editorKey"_s).toString(), u"premiere"_s);
    // Without a workspace just two rows still name a page to open; Drive, which had one above, is
    // not among them.
    QStringList withPage;
    for (const auto &row : connectorCatalogue(std::nullopt))
        if (!row.page.isEmpty())
            withPage << row.id;
    EXPECT_EQ(withPage, (QStringList{u"slack"_s, u"zapier"_s}));
    EXPECT_EQ(connectorsSubtitle(0), u"Connect tools (Notion, Drive, Sheets, Slack...)"_s);
    // One tool takes the singular wording, three the plural, and zero turns the line into an
    // invitation.
    EXPECT_EQ(connectorsSubtitle(1), u"1 connected tool active"_s);
    EXPECT_EQ(connectorsSubtitle(3), u"3 connected tools active"_s);
}

namespace {

// Gives each sheet test the scripted server and fresh singletons. A test must set its answers
// before it builds a sheet, because the sheets begin loading without being told to.
class PickerSheets : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        ConnectorPermissionService::instance().resetForTesting();
        // Caps a connector fetch at 300 ms, so a test whose fetch gets no answer does not wait
        // long.
        ConnectorPermissionService::instance().setFetchLimitForTesting(std::chrono::milliseconds(300));
        WorkspaceContextService::instance().resetForTesting();
    }
    void TearDown() override
    {
        // Clears the switches, grants and connected tools before the base fixture takes its
        // backend down.
        ConnectorPermissionService::instance().resetForTesting();
        BackendFixture::TearDown();
    }
};

} // namespace

TEST_F(PickerSheets, SkillSheetShowsAShortErrorAndStillCloses)
{
    // The detail text in this body must not show up: the checks below expect the status alone,
    // both in error() and in the visible label.
    server.answer("GET", u"/workspaces/w1/skills"_s,
                  ScriptedAnswer::json(500, R"({"detail":"database exploded at line 42"})"));
    SkillSelectorSheet sheet(u"w1"_s, {skill(u"s1"_s, u"Kept"_s)}, {});
    ASSERT_TRUE(waitUntil([&] { return !sheet.isLoading(); }));
    EXPECT_EQ(sheet.error(), u"Failed to load skills (500)."_s);
    EXPECT_EQ(findByObjectName<QLabel>(&sheet, u"skillsError"_s)->text(), u"Failed to load skills (500)."_s);
    // The skill passed in stays attached although the list could not be loaded, so the count is 1
    // and not 0.
    EXPECT_EQ(sheet.doneLabel(), u"Done (1 Attached)"_s);
}

TEST_F(PickerSheets, SkillSheetTicksReportToTheOwner)
{
    server.answer("GET", u"/workspaces/w1/skills"_s, ScriptedAnswer::json(200, R"({"skills":[
        {"id":"a","name":"Hook Rules","category":"Writing"},
        {"id":"b","name":"Brand Voice","category":"Custom","description":"our tone"},
        {"id":"c","name":"CTA","category":""}]})"));
    QList<QList<WorkspaceSkill>> reports;
    // "b" is also in the loaded list, "z" is not. Each report is appended, so the test can check
    // how many came as well as what the last one held.
    SkillSelectorSheet sheet(u"w1"_s, {skill(u"b"_s, u"Brand Voice"_s), skill(u"z"_s, u"Elsewhere"_s)},
                             [&](QList<WorkspaceSkill> list) { reports << list; });
    ASSERT_TRUE(waitUntil([&] { return !sheet.isLoading(); }));
    EXPECT_EQ(findAll<QLabel>(&sheet).size() > 0, true);
    // One category badge: "Custom" and an empty category show none.
    int badges = 0;
    // The comparison yields 0 or 1, so the sum counts the labels that are category badges. Only
    // "Writing" earns one.
    for (QLabel *l : findAll<QLabel>(&sheet))
        badges += l->objectName() == u"skillCategory"_s;
    EXPECT_EQ(badges, 1);
    // Ticking "a" sends one report with the complete attached list, not just the change: a and b
    // in loaded order, then z.
    sheet._toggleSkill(sheet.skills().at(0));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(idsOf(reports.last()), (QStringList{u"a"_s, u"b"_s, u"z"_s}));
    EXPECT_EQ(sheet.doneLabel(), u"Done (3 Attached)"_s);
    // The first call unticks "a" again and the second unticks "b". What remains is "z", which has
    // no entry among the loaded skills and so survives both.
    sheet._toggleSkill(sheet.skills().at(0));
    sheet._toggleSkill(sheet.skills().at(1));
    EXPECT_EQ(idsOf(reports.last()), QStringList{u"z"_s});
}

TEST_F(PickerSheets, ConnectorPickerShowsTheConnectedRowsAndTheirSwitches)
{
    // The entries say they are connected in two ways, by status or by is_connected, and both must
    // count. "mystery" is connected too but is not in the catalogue.
    server.answer("GET", u"/workspaces/w1/connectors"_s, ScriptedAnswer::json(200, R"({"connectors":[
        {"id":"google-drive","status":"connected","account_name":"me@drive"},
        {"id":"slack","is_connected":true},
        {"id":"mystery","status":"connected"}]})"));
    QList<QPair<QString, QString>> attached;
    // Notion is known only from the workspace's own accounts; the server's answer does not mention
    // it.
    ConnectorPickerModal picker(u"w1"_s, workspace(u"w1"_s, {{u"notion"_s, true}}),
                                [&](QString id, QString name) { attached << qMakePair(id, name); });
    // The workspace's own accounts show before the fetch answers.
    EXPECT_EQ(picker.shownRows().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return !picker.isLoading(); }));
    QStringList ids;
    for (const auto &row : picker.shownRows())
        ids << row.id;
    // The fetch adds to the workspace's accounts and does not replace them. Notion stays,
    // google-drive becomes google_drive, slack joins and mystery is dropped, which makes the three
    // counted by the badge below.
    EXPECT_EQ(ids, (QStringList{u"notion"_s, u"google_drive"_s, u"slack"_s}));
    // Lets the event loop run so the rows built after the fetch exist before their labels are
    // looked up.
    pump(5);
    auto *badge = findByObjectName<QLabel>(&picker, u"connectorsAdded"_s);
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->text(), u"3 Added"_s);
    // Only the Drive entry carries an account_name, so the label found must be that one.
    auto *account = findByObjectName<QLabel>(&picker, u"connectorAccount"_s);
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->text(), u"me@drive"_s);

    // The switches share one object name, so the accessible name tells which connector a switch
    // belongs to.
    QCheckBox *slackSwitch = findWidget<QCheckBox>(&picker, [](QCheckBox *b) {
        return b->objectName() == u"connectorSwitch"_s && b->accessibleName() == u"Slack"_s;
    });
    ASSERT_NE(slackSwitch, nullptr);
    // A real click is used to check that the switch is wired to the service. It turns Slack off
    // for w1 and must leave Notion on.
    slackSwitch->click();
    auto &service = ConnectorPermissionService::instance();
    EXPECT_FALSE(service.isToggledOn(u"w1"_s, u"slack"_s));
    EXPECT_TRUE(service.isToggledOn(u"w1"_s, u"notion"_s));
}

TEST_F(PickerSheets, EffectiveWorkspaceFollowsTheCallerThenTheActiveThenTheFirstListed)
{
    auto &context = WorkspaceContextService::instance();
    // The sheets take no "default": without any workspace they get no id.
    const auto effectiveWorkspaceId = [&](const QString &given) { return context.resolveWorkspaceId(given, QString()); };
    // Nothing is loaded yet, so there is neither an active nor a listed workspace to fall back on.
    EXPECT_EQ(effectiveWorkspaceId(QString()), QString());
    EXPECT_FALSE(effectiveWorkspace(QString()));
    server.answer("GET", u"/workspaces"_s,
                  ScriptedAnswer::json(200, R"([{"id":"first","name":"First"},{"id":"second","name":"Second"}])"));
    runTask(context.ensureLoaded());
    ASSERT_EQ(context.workspaces().size(), 2);
    // Loading may already have made a workspace active. The fall back to the first listed one can
    // be seen only when none is, so these checks run only then.
    if (!context.activeWorkspace()) {
        // An empty string counts as no id given, just like a null one.
        EXPECT_EQ(effectiveWorkspaceId(u""_s), u"first"_s);
        EXPECT_EQ(effectiveWorkspace(u"first"_s)->name, u"First"_s);
    }
    runTask(context.setActive(context.workspaces().at(1)));
    // Once a workspace is active it goes before the first in the list.
    EXPECT_EQ(effectiveWorkspaceId(QString()), u"second"_s);
    // An id from the caller is returned as it is, even when no listed workspace has it. Looking up
    // the workspace itself for that id gives the active one, so the id and the object can differ.
    EXPECT_EQ(effectiveWorkspaceId(u"elsewhere"_s), u"elsewhere"_s);
    EXPECT_EQ(effectiveWorkspace(u"elsewhere"_s)->id, u"second"_s);
    // The fixture's TearDown resets only the permission service, so the active workspace set here
    // is cleared by hand.
    context.resetForTesting();
}

TEST_F(PickerSheets, DescriptionsOnlyStartReadingConnectorsAndAllowOnceIsSpent)
{
    namespace detect = connector_detection;
    auto &service = ConnectorPermissionService::instance();
    const Workspace space = workspace(u"w1"_s, {{u"notion"_s, true}, {u"slack"_s, true}, {u"google_sheets"_s, true}});
    server.answer("GET", u"/workspaces/w1/connectors"_s, ScriptedAnswer::json(200, R"({"connectors":[
        {"id":"notion","status":"connected"},{"id":"slack","status":"connected"},{"id":"google_sheets","status":"connected"}]})"));
    // Loads the connected tools into the service before detection is asked about them.
    runTask(service.fetchConnectedConnectors(u"w1"_s, space));

    // Without a workspace id no connector is suggested.
    EXPECT_FALSE(detect::detectRelevantConnector(u"use the brief"_s, std::nullopt));
    // Case is ignored in the description, and the match starts as pending, not as running.
    const auto notion = detect::detectRelevantConnector(u"Use our Notion BRIEF"_s, u"w1"_s);
    ASSERT_TRUE(notion);
    EXPECT_EQ(notion->connectorId, u"notion"_s);
    EXPECT_EQ(notion->status, u"pending"_s);
    // Sending to Slack or appending rows is never started by words.
    EXPECT_FALSE(detect::detectRelevantConnector(u"notify team on slack and export to sheets"_s, u"w1"_s));
    // Turning the switch off is enough to stop detection, though the account is still connected.
    service.setToggled(u"w1"_s, u"notion"_s, false);
    EXPECT_FALSE(detect::detectRelevantConnector(u"the brief"_s, u"w1"_s));

    service.grantAllowOnce(u"w1"_s, u"notion"_s);
    // Asking spends the one-time grant: the first call says yes and the second no. A caller must
    // therefore ask once for each run and keep the answer.
    EXPECT_TRUE(detect::mayRunWithoutAsking(u"w1"_s, u"notion"_s));
    EXPECT_FALSE(detect::mayRunWithoutAsking(u"w1"_s, u"notion"_s));
    // A lasting grant is not used up, so repeated questions get the same yes.
    service.grantAlwaysAllow(u"w1"_s, u"notion"_s);
    EXPECT_TRUE(detect::mayRunWithoutAsking(u"w1"_s, u"notion"_s));
    EXPECT_TRUE(detect::mayRunWithoutAsking(u"w1"_s, u"notion"_s));
    // Even a lasting grant does not let Slack run unasked.
    service.grantAlwaysAllow(u"w1"_s, u"slack"_s);
    EXPECT_FALSE(detect::mayRunWithoutAsking(u"w1"_s, u"slack"_s));
}

// The list is built again when the connectors answer; the keyboard stays in the sheet, so
// Escape still closes it and nothing under it takes the key.
TEST_F(PickerSheets, EscapeClosesTheConnectorSheetAfterItsListArrives)
{
    // The answer arrives in two pieces with a pause of 100 ms, so the sheet is already open when
    // its list is built again.
    server.answer("GET", u"/workspaces/w1/connectors"_s,
                  ScriptedAnswer::trickle(200, {R"({"connectors":[)", R"({"id":"slack","is_connected":true}]})"},
                                          std::chrono::milliseconds(100), "application/json"));
    QWidget host;
    host.resize(800, 700);
    auto *under = new QLineEdit(&host);
    host.show();
    host.activateWindow();
    // Keyboard focus needs an active window; without this wait the focus checks below would mean
    // nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    under->setFocus();
    auto *picker = new ConnectorPickerModal(u"w1"_s, workspace(u"w1"_s, {}), {});
    // Becomes null if the sheet is deleted, so the wait below can test it without touching freed
    // memory.
    QPointer<ConnectorPickerModal> alive = picker;
    const VSheetOptions options;
    auto closed = VSheet::open(&host, picker, options);
    ASSERT_TRUE(waitUntil([&] { return alive && !alive->isLoading(); }));
    pump(5);
    // Rebuilding the list can delete the widget that had the focus. The focus must still be
    // somewhere inside a sheet, and the class name is printed if it is not.
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(VSheet::of(focused) != nullptr) << focused->metaObject()->className();
    // The key goes to the focused widget, as a real key press would, and not straight to the
    // sheet.
    QTest::keyClick(focused, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return closed.isReady(); }));
    EXPECT_TRUE(under->text().isEmpty());
}

// With no tool connected the sheet offers to connect one, its whole label with the "&" shown.
TEST_F(PickerSheets, AnEmptyConnectorSheetOffersTheIntegrationsWithItsWholeLabel)
{
    server.answer("GET", u"/workspaces/w1/connectors"_s, ScriptedAnswer::json(200, R"({"connectors":[]})"));
    ConnectorPickerModal picker(u"w1"_s, workspace(u"w1"_s, {}), {});
    ASSERT_TRUE(waitUntil([&] { return !picker.isLoading(); }));
    // The button's width is only meaningful once the sheet has been shown and laid out.
    picker.show();
    auto *connectTools = findByObjectName<QPushButton>(&picker, u"connectorsConnect"_s);
    ASSERT_NE(connectTools, nullptr);
    EXPECT_EQ(connectTools->text(), u"Connect Tools & Integrations"_s);
    EXPECT_GE(connectTools->width(), connectTools->fontMetrics().horizontalAdvance(connectTools->text()));
    // The current width could fit by luck, so the minimum is checked too: it keeps a narrower
    // layout from cutting the label.
    EXPECT_GE(connectTools->minimumWidth(), connectTools->fontMetrics().horizontalAdvance(connectTools->text()));
}
