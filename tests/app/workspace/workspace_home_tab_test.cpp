/*
 * Pins down how the home tab turns a workspace summary into widgets, and taps into actions. The
 * fixture scripts the server's answer, builds a tab, waits for its refresh to end and reads
 * visible widgets by object name, while the actions just raise counters. A tab starts fetching
 * when it is built, so the answer has to be scripted first. The summary cache belongs to a shared
 * service: open() clears it, and tests that need a cached summary or a look at a running load
 * build the tab themselves. A derived fixture links a temporary folder for the new-files banner.
 */
#include "Workspace/Detail/workspace_home_tab.h"

#include "Routes/page_registry.h"
#include "Services/State/local_folder_service.h"
#include "Services/State/studio_ergonomics_service.h"
#include "Services/State/workspace_context_service.h"
#include "UI/Layout/page_navigator.h"
#include "animations.h"
#include "app/services/services_fixture.h"
#include "support/fake_facilities.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

const QString kId = u"ws-home"_s;
// Contains the value of kId, so the two have to change together.
const QString kSummaryPath = u"/workspaces/ws-home/summary"_s;

// Several controls raise the same counter, so tests compare with the value before a click instead
// of expecting 1.
struct Calls {
    int posts = 0, drafts = 0, projects = 0, calendar = 0, settings = 0, quickCreate = 0;
};

class WorkspaceHomeTabTest : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        fakes = installFakeFacilities();
        context().resetForTesting();
        animations::resetForTesting();
        workspace.id = kId;
        workspace.name = u"Home"_s;
        // A value other than the id, by which a test can tell that the record was passed on and
        // not just its id.
        workspace.brandColor = u"#0EA5E9"_s;
    }
    void TearDown() override
    {
        // The tab goes first and its deferred deletes run next, so no widget is left when the
        // context and the backend are taken down.
        tab.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        context().resetForTesting();
        // The override is static and would otherwise carry over into the next test.
        WorkspaceHomeTab::setCommunityInviteUrlForTesting({});
        BackendFixture::TearDown();
    }

    static WorkspaceContextService &context() { return WorkspaceContextService::instance(); }

    WorkspaceHomeTab::Actions actions()
    {
        // The values are positional, so their order has to follow the members of Actions.
        return {[this] { ++calls.posts; }, [this] { ++calls.drafts; }, [this] { ++calls.projects; },
                [this] { ++calls.calendar; }, [this] { ++calls.settings; }, [this] { ++calls.quickCreate; }};
    }

    // A later call takes over from an earlier one, which is how tests change what a reload brings.
    void answer(const QByteArray &json, int status = 200)
    {
        server.answer("GET", kSummaryPath, ScriptedAnswer::json(status, json));
    }

    // A tab shown at the width, with its first load ended.
    WorkspaceHomeTab *open(int width = 700, QWidget *connections = nullptr)
    {
        // Each tab opens as the first one: nothing cached.
        tab.reset();
        // Without this, a loop over cases would start with the figures of the case before, and a
        // failed load would keep them on screen instead of showing the error strip.
        context().resetForTesting();
        tab = std::make_unique<WorkspaceHomeTab>(workspace, connections, actions());
        showAndWait(tab.get(), QSize(width, 900));
        settle();
        return tab.get();
    }
    // Returns at once when no refresh is running, so it has to come after whatever starts one. The
    // extra pump lets work queued by the end of the load reach the widgets.
    void settle()
    {
        EXPECT_TRUE(waitUntil([&] { return !tab->isRefreshing(); }));
        pump();
    }
    WorkspaceHomeTab *openWith(const QByteArray &json)
    {
        answer(json);
        return open();
    }

    // Null stands for a widget that is hidden as well as for one that does not exist, so a
    // negative check accepts either.
    QWidget *shown(const QString &name) const
    {
        for (QWidget *w : findAll(tab.get())) {
            if (w->objectName() == name && isShown(w))
                return w;
        }
        return nullptr;
    }
    QList<QWidget *> allShown(const QString &name) const
    {
        QList<QWidget *> found;
        for (QWidget *w : findAll(tab.get())) {
            if (w->objectName() == name && isShown(w))
                found << w;
        }
        return found;
    }
    // Only the container has to be visible. A hidden or absent one gives an empty string, which is
    // how the case tables express that no strip is expected.
    QString textIn(const QString &container, const QString &name) const
    {
        QWidget *box = shown(container);
        QWidget *inner = box ? findByObjectName(box, name) : nullptr;
        return inner ? textOf(inner) : QString();
    }
    // The label is read from the accessible name, not from the text inside the tile.
    QWidget *tile(const QString &label) const
    {
        for (QWidget *w : allShown(u"statTile"_s)) {
            if (w->accessibleName() == label)
                return w;
        }
        return nullptr;
    }
    // The marker for an absent tile differs from an empty value, so a failing comparison tells
    // which of the two happened.
    QString tileValue(const QString &label) const
    {
        QWidget *t = tile(label);
        return t ? textOf(findByObjectName(t, u"statValue"_s)) : u"<no tile>"_s;
    }
    // Always in this order, wherever the tiles stand on screen.
    QStringList tileValues() const
    {
        return {tileValue(u"Scheduled"_s), tileValue(u"Published"_s), tileValue(u"Drafts"_s), tileValue(u"Projects"_s)};
    }
    QStringList texts(const QString &name) const
    {
        QStringList list;
        for (QWidget *w : allShown(name))
            list << textOf(w);
        return list;
    }

    Workspace workspace;
    FakeFacilities fakes;
    Calls calls;
    std::unique_ptr<WorkspaceHomeTab> tab;
};

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

TEST_F(WorkspaceHomeTabTest, ChecklistShowsOnlyForASetupMapThatIsNotComplete)
{
    struct Case {
        const char *name;
        QByteArray summary;
        bool checklist;
        QString ring;
        int done;
    };
    // The ring text and the done count matter only in cases that expect a checklist; the others
    // leave them blank.
    const QList<Case> cases{
        {"no setup map", R"({"counts": {}})", false, {}, 0},
        {"setup that is no map", R"({"setup": [true, true]})", false, {}, 0},
        {"complete hides even open flags", R"({"setup": {"connect_account": false}, "setup_complete": true})", false, {}, 0},
        {"complete must be exactly true", R"({"setup": {}, "setup_complete": "true"})", true, u"0"_s, 0},
        {"all four true, complete absent",
         R"({"setup": {"connect_account": true, "brand_details": true, "first_content": true, "scheduled_post": true}})",
         true, u"4"_s, 4},
        {"only exactly true is done",
         R"({"setup": {"connect_account": 1, "brand_details": "yes", "first_content": true, "scheduled_post": null}})",
         true, u"1"_s, 1},
    };
    for (const Case &c : cases) {
        openWith(c.summary);
        QWidget *checklist = shown(u"setupChecklist"_s);
        EXPECT_EQ(checklist != nullptr, c.checklist) << c.name;
        // Nothing further to compare when the checklist is hidden, and the lookups below would get
        // a null parent.
        if (!checklist)
            continue;
        EXPECT_EQ(findByObjectName(checklist, u"checklistRing"_s)->accessibleName(), c.ring) << c.name;
        QStringList labels;
        int done = 0;
        for (QWidget *item : allShown(u"checklistItem"_s)) {
            labels << item->accessibleName();
            // Counted from the items themselves and compared with its own column, so the items and
            // the ring must agree. With 1, "yes", true and null in the setup map only the true is
            // done, giving 1 in both places.
            done += item->property("done").toBool() ? 1 : 0;
            // A done step does nothing when tapped; an open one leads somewhere.
            EXPECT_EQ(item->property("tappable").toBool(), !item->property("done").toBool()) << c.name;
        }
        // The four steps and their order do not depend on the setup map: an empty one lists them
        // all the same.
        EXPECT_EQ(labels, (QStringList{u"Connect a platform"_s, u"Set brand voice"_s, u"Generate first post"_s,
                                       u"Schedule a post"_s})) << c.name;
        EXPECT_EQ(done, c.done) << c.name;
    }
}

TEST_F(WorkspaceHomeTabTest, CountsAreTruncatedAndMissingOnesAreZero)
{
    struct Case {
        const char *name;
        QByteArray summary;
        QStringList tiles;
        QString week;
    };
    // Cutting goes towards zero: 3.9 becomes 3 and -2.7 becomes -2, where rounding down would give
    // -3. A number inside a string is not converted, so "7" counts as 0.
    const QList<Case> cases{
        {"whole numbers", R"({"counts": {"scheduled": 3, "published": 12, "draft": 4, "projects": 2},
                              "week": {"scheduled": 2, "published": 5}})",
         {u"3"_s, u"12"_s, u"4"_s, u"2"_s}, u"2 scheduled · 5 published"_s},
        {"fractions are cut, not rounded", R"({"counts": {"scheduled": 3.9, "published": -2.7, "draft": 0.5},
                                               "week": {"scheduled": 1.99}})",
         {u"3"_s, u"-2"_s, u"0"_s, u"0"_s}, u"1 scheduled · 0 published"_s},
        {"texts and wrong kinds count 0", R"({"counts": {"scheduled": "7", "published": true, "projects": [1]},
                                             "week": "busy"})",
         {u"0"_s, u"0"_s, u"0"_s, u"0"_s}, u"0 scheduled · 0 published"_s},
        {"no keys at all", R"({"name": "x"})", {u"0"_s, u"0"_s, u"0"_s, u"0"_s}, u"0 scheduled · 0 published"_s},
    };
    for (const Case &c : cases) {
        openWith(c.summary);
        EXPECT_EQ(tileValues(), c.tiles) << c.name;
        EXPECT_EQ(textIn(u"weekCard"_s, u"weekLine"_s), c.week) << c.name;
        // Values of the wrong kind do not make a load fail. Each of these summaries is a map with
        // at least one key, and that is enough for an answer to be accepted.
        EXPECT_FALSE(shown(u"errorStrip"_s)) << c.name;
    }
}

TEST_F(WorkspaceHomeTabTest, OnlyMapEntriesOfListsCount)
{
    struct Case {
        const char *name;
        QByteArray summary;
        QString overloaded;   // empty: no warning
        QString attention;    // empty: no strip
    };
    // The first list has five entries, of which two are maps, so the warning says 2; the empty map
    // counts. For the attention strip, the list only decides whether it shows, and the number
    // comes from counts.failed: two entries with a count of 5.8 read as 5.
    const QList<Case> cases{
        {"overloaded maps among other values", R"({"week": {"overloaded_days": [{"date": "a"}, 3, "x", {}, null]}})",
         u"2 day(s) look overloaded — consider spreading posts out."_s, {}},
        {"overloaded without maps", R"({"week": {"overloaded_days": [1, 2]}})", {}, {}},
        {"attention without a failed count reads 0", R"({"needs_attention": [{"id": "p"}]})", {},
         u"0 post(s) failed to publish. Tap to review."_s},
        {"attention with the count", R"({"needs_attention": [{}, {}], "counts": {"failed": 5.8}})", {},
         u"5 post(s) failed to publish. Tap to review."_s},
        {"an empty list hides the strip whatever the count", R"({"needs_attention": [], "counts": {"failed": 5}})", {}, {}},
        {"a list without maps hides it", R"({"needs_attention": ["p1", 2], "counts": {"failed": 2}})", {}, {}},
        {"attention that is a map is no list", R"({"needs_attention": {"a": {}}, "counts": {"failed": 2}})", {}, {}},
    };
    for (const Case &c : cases) {
        openWith(c.summary);
        EXPECT_EQ(textIn(u"overloadedStrip"_s, u"overloadedText"_s), c.overloaded) << c.name;
        // Both strips are checked in every case, so a summary meant for one must leave the other
        // hidden.
        EXPECT_EQ(textIn(u"attentionStrip"_s, u"attentionText"_s), c.attention) << c.name;
    }
}

TEST_F(WorkspaceHomeTabTest, UpNextKeepsTheOrderAndShowsLocalTimes)
{
    // An optional keeps an unset variable apart from one that is set but empty, so that the end of
    // the test can restore either.
    const std::optional<QByteArray> before = qEnvironmentVariableIsSet("TZ") ? std::optional(qgetenv("TZ")) : std::nullopt;
    qputenv("TZ", "Asia/Kolkata");   // UTC+05:30 all year
    // Makes the C library read the changed variable; the local times below depend on it.
    tzset();
    const QJsonArray upcoming{
        QJsonObject{{u"title"_s, u"  Launch day  "_s}, {u"platform"_s, u"linkedin"_s}, {u"scheduled_at"_s, u"2026-03-14T09:05:00Z"_s}},
        u"not a map"_s,
        QJsonObject{{u"title"_s, u"   "_s}, {u"text"_s, u"  Body text  "_s}, {u"scheduled_at"_s, u"2026-12-31T20:00:00"_s}},
        QJsonObject{{u"title"_s, u""_s}, {u"text"_s, u" "_s}, {u"platform"_s, u"x_twitter"_s}, {u"scheduled_at"_s, u"soon"_s}},
        QJsonObject{{u"platform"_s, u"youtube"_s}, {u"scheduled_at"_s, u"2026-01-02T03:04:00+01:00"_s}},
    };
    openWith(json(QJsonObject{{u"upcoming"_s, upcoming}}));
    // A title that is not blank is shown as it is, spaces included. A blank one gives way to the
    // trimmed text, and "Untitled post" stands in when both are blank or absent. The string
    // between the maps is skipped.
    EXPECT_EQ(texts(u"upcomingTitle"_s),
              (QStringList{u"  Launch day  "_s, u"Body text"_s, u"Untitled post"_s, u"Untitled post"_s}));
    // 09:05 UTC plus 5:30 is 14:35. A time without a zone is taken as UTC, so 20:00 on 31 December
    // becomes 01:30 on 1 January. 03:04 at +01:00 is 02:04 UTC and shows as 07:34. A time that
    // cannot be parsed drops out with its separator, and an absent platform reads "post". The
    // January post stays last: the tab does not sort.
    EXPECT_EQ(texts(u"upcomingMeta"_s),
              (QStringList{u"linkedin · 14/3 14:35"_s, u"post · 1/1 01:30"_s, u"x_twitter"_s, u"youtube · 2/1 07:34"_s}));
    EXPECT_FALSE(shown(u"upcomingEmpty"_s));
    // The variable belongs to the whole process. The checks above are EXPECT and not ASSERT, so a
    // failing one still gets here.
    if (before)
        qputenv("TZ", *before);
    else
        qunsetenv("TZ");
    tzset();
}

TEST_F(WorkspaceHomeTabTest, NothingUpcomingOffersCreate)
{
    // An empty list, a list without maps and a map in place of the list all end in the same empty
    // state.
    for (const QByteArray &summary : {QByteArray(R"({"upcoming": []})"), QByteArray(R"({"upcoming": [1, "x"]})"),
                                     QByteArray(R"({"upcoming": {"a": {}}})")}) {
        openWith(summary);
        ASSERT_TRUE(shown(u"upcomingEmpty"_s)) << summary.constData();
        EXPECT_TRUE(findLabel(shown(u"upcomingEmpty"_s), u"Nothing scheduled yet. Plan your week in a tap."_s));
        EXPECT_TRUE(allShown(u"upcomingCard"_s).isEmpty());
    }
    // The tab still open is the one from the last round of the loop.
    const int before = calls.quickCreate;
    click(shown(u"upcomingCreate"_s));
    EXPECT_EQ(calls.quickCreate, before + 1);
}

TEST_F(WorkspaceHomeTabTest, PlaceholdersShowUntilTheFirstAnswerArrives)
{
    // The body is valid JSON only once the second piece has arrived, and the delay between the
    // pieces leaves time to look at the loading state.
    server.answer("GET", kSummaryPath, ScriptedAnswer::trickle(200, {R"({"counts": )", R"({"draft": 6}, "setup": {}})"},
                                                               std::chrono::milliseconds(150), "application/json"));
    tab = std::make_unique<WorkspaceHomeTab>(workspace, nullptr, actions());
    showAndWait(tab.get(), QSize(700, 900));
    EXPECT_TRUE(tab->isLoading());
    // A dash means not known yet, while a loaded summary without counts shows 0.
    EXPECT_EQ(tileValues(), (QStringList{u"—"_s, u"—"_s, u"—"_s, u"—"_s}));
    EXPECT_EQ(textIn(u"weekCard"_s, u"weekLine"_s), u"Loading…"_s);
    EXPECT_TRUE(shown(u"upcomingLoading"_s));
    EXPECT_FALSE(shown(u"setupChecklist"_s));   // not while loading
    EXPECT_TRUE(shown(u"refreshSpinner"_s));
    settle();
    EXPECT_FALSE(tab->isLoading());
    EXPECT_EQ(tileValue(u"Drafts"_s), u"6"_s);
    // The empty setup map in the answer is enough to bring up the checklist.
    EXPECT_TRUE(shown(u"setupChecklist"_s));
    EXPECT_FALSE(shown(u"refreshSpinner"_s));
}

TEST_F(WorkspaceHomeTabTest, ACachedSummaryShowsAtOnceAndSurvivesAFailedFetch)
{
    answer(R"({"counts": {"scheduled": 4}})");
    // Fills the shared cache before any tab exists. The tab below is then built by hand, since
    // open() would clear that cache again.
    ASSERT_TRUE(runTask(context().loadSummary(kId, true)));
    answer("{}", 500);
    tab = std::make_unique<WorkspaceHomeTab>(workspace, nullptr, actions());
    showAndWait(tab.get(), QSize(700, 900));
    // Before the fetch ends: the cached figures, no placeholders.
    EXPECT_FALSE(tab->isLoading());
    EXPECT_EQ(tileValue(u"Scheduled"_s), u"4"_s);
    EXPECT_NE(textIn(u"weekCard"_s, u"weekLine"_s), u"Loading…"_s);
    settle();
    // The fetch has failed by now. Its error is not shown, because there are figures to keep.
    EXPECT_EQ(tileValue(u"Scheduled"_s), u"4"_s);
    EXPECT_FALSE(shown(u"errorStrip"_s));

    // A refresh that works brings the new figures; the control and F5 both fetch.
    answer(R"({"counts": {"scheduled": 9}})");
    // Taken before both refreshes, so the last check also catches a click or key press that
    // fetches twice or not at all.
    const auto requests = server.requestCount();
    click(shown(u"refreshButton"_s));
    settle();
    EXPECT_EQ(tileValue(u"Scheduled"_s), u"9"_s);
    answer(R"({"counts": {"scheduled": 10}})");
    // The key press needs an active window with the focus on the tab.
    tab->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(tab.get()));
    tab->setFocus();
    pressKey(tab.get(), Qt::Key_F5);
    settle();
    EXPECT_EQ(tileValue(u"Scheduled"_s), u"10"_s);
    EXPECT_EQ(server.requestCount(), requests + 2);
}

TEST_F(WorkspaceHomeTabTest, AFailedFirstLoadShowsTheErrorStripAndRetryRecovers)
{
    struct Case { const char *name; int status; QByteArray body; };
    // An HTTP error, valid JSON of the wrong kind and an empty map with status 200 all count as a
    // failed load.
    const QList<Case> failures{{"server error", 500, R"({"detail": "down"})"},
                               {"an answer that is no map", 200, "[1, 2]"},
                               {"an empty map", 200, "{}"}};
    for (const Case &c : failures) {
        answer(c.body, c.status);
        open();
        ASSERT_TRUE(shown(u"errorStrip"_s)) << c.name;
        EXPECT_EQ(textIn(u"errorStrip"_s, u"errorText"_s), u"Could not load workspace activity."_s) << c.name;
        EXPECT_EQ(tab->errorText(), WorkspaceHomeTab::loadErrorText);
        // The placeholders do not stay after a failure: dashes turn into zeros and the upcoming
        // list into its empty state.
        EXPECT_EQ(tileValues(), (QStringList{u"0"_s, u"0"_s, u"0"_s, u"0"_s})) << c.name;
        EXPECT_EQ(textIn(u"weekCard"_s, u"weekLine"_s), u"0 scheduled · 0 published"_s) << c.name;
        EXPECT_TRUE(shown(u"upcomingEmpty"_s)) << c.name;
        EXPECT_FALSE(shown(u"setupChecklist"_s)) << c.name;
    }

    // The tab from the last failing case is still open, with its error strip, and is the one that
    // recovers.
    answer(R"({"counts": {"published": 3}, "setup": {"first_content": true}})");
    click(shown(u"retryButton"_s));
    settle();
    EXPECT_FALSE(shown(u"errorStrip"_s));
    EXPECT_TRUE(tab->errorText().isEmpty());
    EXPECT_EQ(tileValue(u"Published"_s), u"3"_s);
    EXPECT_TRUE(shown(u"setupChecklist"_s));

    // Once a summary is on screen, a failing reload leaves it there without an error.
    answer("{}", 500);
    // Unlike the failures above, this one meets a tab that already has a summary.
    runTask(tab->load());
    EXPECT_FALSE(shown(u"errorStrip"_s));
    EXPECT_EQ(tileValue(u"Published"_s), u"3"_s);
}

TEST_F(WorkspaceHomeTabTest, EveryLoadFetchesPastTheCache)
{
    answer(R"({"counts": {"draft": 1}})");
    open();
    // The summary is cached from here on, so one more request after load() shows that the cache
    // did not stand in for the fetch.
    const auto after = server.requestCount();
    answer(R"({"counts": {"draft": 2}})");
    runTask(tab->load());
    EXPECT_EQ(server.requestCount(), after + 1);
    EXPECT_EQ(tileValue(u"Drafts"_s), u"2"_s);
    // The new answer replaces the cached one as well, so a tab opened next would start from 2.
    EXPECT_EQ(context().cachedSummary(kId)->value(u"counts"_s).toObject().value(u"draft"_s).toInt(), 2);
}

TEST_F(WorkspaceHomeTabTest, ControlsCallTheirActions)
{
    answer(R"({"setup": {"connect_account": false, "brand_details": false, "first_content": false, "scheduled_post": false},
               "needs_attention": [{}], "counts": {"failed": 1}})");
    open();
    // Widgets are looked up and counters read through functions at the time of the click, so the
    // table holds no pointer or number from before.
    struct Case { const char *name; std::function<QWidget *()> find; std::function<int()> count; };
    // Gives back a finder, not the widget, to fit the find member of the table. The label is
    // captured by value because the finder outlives this call.
    const auto item = [this](const QString &label) {
        return [this, label]() -> QWidget * {
            for (QWidget *w : allShown(u"checklistItem"_s))
                if (w->accessibleName() == label)
                    return w;
            return nullptr;
        };
    };
    // The step for connecting a platform is absent here, as it scrolls and raises no counter; it
    // is tested further down.
    const QList<Case> cases{
        {"Scheduled tile", [this] { return tile(u"Scheduled"_s); }, [this] { return calls.posts; }},
        {"Published tile", [this] { return tile(u"Published"_s); }, [this] { return calls.posts; }},
        {"Drafts tile", [this] { return tile(u"Drafts"_s); }, [this] { return calls.drafts; }},
        {"Projects tile", [this] { return tile(u"Projects"_s); }, [this] { return calls.projects; }},
        {"week card", [this] { return shown(u"weekCard"_s); }, [this] { return calls.calendar; }},
        {"Create banner", [this] { return shown(u"createBanner"_s); }, [this] { return calls.quickCreate; }},
        {"needs attention", [this] { return shown(u"attentionStrip"_s); }, [this] { return calls.posts; }},
        {"brand voice step", item(u"Set brand voice"_s), [this] { return calls.settings; }},
        {"first post step", item(u"Generate first post"_s), [this] { return calls.quickCreate; }},
        {"schedule step", item(u"Schedule a post"_s), [this] { return calls.calendar; }},
    };
    for (const Case &c : cases) {
        QWidget *target = c.find();
        ASSERT_TRUE(target) << c.name;
        // Needed for shared counters: posts is raised by two tiles and by the attention strip.
        const int before = c.count();
        click(target);
        EXPECT_EQ(c.count(), before + 1) << c.name;
    }
    // The keyboard taps too.
    const int before = calls.quickCreate;
    shown(u"createBanner"_s)->setFocus();
    pressKey(shown(u"createBanner"_s), Qt::Key_Return);
    EXPECT_EQ(calls.quickCreate, before + 1);

    // "Connect a platform" goes to the end of the list, where the connections are.
    StudioErgonomicsService::instance().setReducedMotion(true);
    // At this height the content overflows. Otherwise the maximum would be 0 and the check after
    // the click would pass without any scrolling. Reduced motion lets that check follow the click
    // directly, with no wait for an animation.
    tab->resize(700, 400);
    pump(10);
    QScrollBar *bar = findWidget<QScrollArea>(tab.get())->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(0);
    click(item(u"Connect a platform"_s)());
    EXPECT_EQ(bar->value(), bar->maximum());
    // The setting lives in a shared service and would otherwise reach later tests.
    StudioErgonomicsService::instance().setReducedMotion(false);

    // Hiding the checklist lasts for the tab, across reloads.
    click(shown(u"dismissChecklist"_s));
    EXPECT_FALSE(shown(u"setupChecklist"_s));
    // The scripted answer still has four open steps, so the checklist would come back if the tab
    // did not remember that it was dismissed.
    runTask(tab->load());
    EXPECT_FALSE(shown(u"setupChecklist"_s));
}

TEST_F(WorkspaceHomeTabTest, DoneStepsDoNothingWhenTapped)
{
    answer(R"({"setup": {"connect_account": true, "brand_details": true, "first_content": true, "scheduled_post": true}})");
    open();
    for (QWidget *step : allShown(u"checklistItem"_s))
        click(step);
    // These three are the counters the steps raise while open. The connect step has none, so this
    // sum says nothing about it.
    EXPECT_EQ(calls.settings + calls.quickCreate + calls.calendar, 0);
}

TEST_F(WorkspaceHomeTabTest, RecurringCadencesOpenThroughThePageTable)
{
    // An empty map counts as a failed load, which is enough here: the banner does not depend on a
    // summary.
    answer(R"({})");
    auto *navigator = new PageNavigator;
    tab = nullptr;
    // Held by a plain pointer because it goes to the navigator. If the fixture's tab owned it too,
    // it would be deleted twice.
    auto *page = new WorkspaceHomeTab(workspace, nullptr, actions());
    navigator->setRootPage(page);
    showAndWait(navigator, QSize(700, 900));
    EXPECT_TRUE(waitUntil([&] { return !page->isRefreshing(); }));

    // Absent screen: the banner stays and does nothing.
    pages::unregisterForTesting(u"RecurringTemplatesPage"_s);
    click(findByObjectName(page, u"recurringBanner"_s));
    pump(10);
    EXPECT_EQ(navigator->depth(), 1);

    QString givenId;
    Workspace given;
    // The builder writes to local variables by reference, so the page must be unregistered before
    // this test returns. It keeps what it was given, to show that the id and the whole record both
    // arrive.
    pages::registerPage(u"RecurringTemplatesPage"_s, [&](const pages::PageArgs &args) -> QWidget * {
        givenId = args.workspaceId;
        given = args.extra.value(u"workspace"_s).value<Workspace>();
        return new QWidget;
    });
    click(findByObjectName(page, u"recurringBanner"_s));
    EXPECT_TRUE(waitUntil([&] { return navigator->depth() == 2; }));
    // The route name is the registered page name with a slash in front.
    EXPECT_EQ(navigator->routeNameAt(1), u"/RecurringTemplatesPage"_s);
    EXPECT_EQ(givenId, kId);
    EXPECT_EQ(given.id, kId);
    EXPECT_EQ(given.brandColor, workspace.brandColor);
    pages::unregisterForTesting(u"RecurringTemplatesPage"_s);
    delete navigator;
}

TEST_F(WorkspaceHomeTabTest, JoinOpensTheInviteOnlyWhenTheSystemCan)
{
    answer(R"({})");
    open();
    WorkspaceHomeTab::setCommunityInviteUrlForTesting(u"https://chat.example.test/invite-1"_s);
    // Stands for a system that cannot open the address; the tab must then launch nothing.
    fakes.urlLauncher->accepts = [](const QUrl &) { return false; };
    click(shown(u"joinButton"_s));
    EXPECT_TRUE(fakes.urlLauncher->launched.isEmpty());
    // With no function set, the fake takes the address again.
    fakes.urlLauncher->accepts = {};
    click(shown(u"joinButton"_s));
    // Exactly one launch, so the refused click was not made up for later.
    ASSERT_EQ(fakes.urlLauncher->launched.size(), 1);
    EXPECT_EQ(fakes.urlLauncher->launched.first(), QUrl(u"https://chat.example.test/invite-1"_s));
    EXPECT_FALSE(WorkspaceHomeTab::communityInviteUrl().isEmpty());
}

TEST_F(WorkspaceHomeTabTest, TwoColumnsFromExactly960)
{
    answer(R"({"counts": {"scheduled": 1}})");
    auto *connections = new QLabel(u"Connections here"_s);
    connections->setObjectName(u"connectionsSection"_s);
    // 960 is the first width with two columns; the resize to 959 below tests the other side of the
    // limit.
    open(960, connections);
    EXPECT_TRUE(tab->isTwoColumn());
    ASSERT_TRUE(shown(u"rightColumn"_s));
    EXPECT_TRUE(shown(u"rightColumn"_s)->isAncestorOf(connections));
    EXPECT_TRUE(shown(u"leftColumn"_s)->isAncestorOf(shown(u"statGrid"_s)));
    QList<int> rows;
    for (QWidget *t : allShown(u"statTile"_s))
        rows << t->y();
    // Equal y positions mean one row, so every tile is compared with the first.
    EXPECT_EQ(rows, (QList<int>{rows.first(), rows.first(), rows.first(), rows.first()}));   // 4 in a row
    // Tiles are 2.2 times as wide as high.
    EXPECT_NEAR(double(tile(u"Scheduled"_s)->width()) / tile(u"Scheduled"_s)->height(), 2.2, 0.05);

    tab->resize(959, 900);
    // Lets the layout follow the new width before positions are read.
    pump(10);
    EXPECT_FALSE(tab->isTwoColumn());
    EXPECT_FALSE(shown(u"rightColumn"_s));
    EXPECT_TRUE(isShown(connections));   // the section moves along, it is not rebuilt
    rows.clear();
    for (QWidget *t : allShown(u"statTile"_s))
        rows << t->y();
    EXPECT_EQ(rows.at(0), rows.at(1));
    EXPECT_LT(rows.at(1), rows.at(2));   // 2 in a row
    // One column: connections after the upcoming list, the community card last.
    EXPECT_LT(shown(u"upcomingList"_s)->mapTo(tab.get(), QPoint()).y(), connections->mapTo(tab.get(), QPoint()).y());
    // Positions are mapped to the tab because y() counts from the parent, and these widgets need
    // not share one.
    EXPECT_LT(connections->mapTo(tab.get(), QPoint()).y(), shown(u"communityCard"_s)->mapTo(tab.get(), QPoint()).y());

    // Going back to a wide tab has to return the same connections widget to the right column.
    tab->resize(1440, 900);
    pump(10);
    EXPECT_TRUE(tab->isTwoColumn());
    EXPECT_TRUE(shown(u"rightColumn"_s)->isAncestorOf(connections));
}

namespace {

// Links an empty temporary folder to the workspace and sets the last look in the past, so files
// written during a test count as new. Tests write their files before opening the tab or reloading
// it, as the count is taken by a load.
class WorkspaceHomeNewFiles : public WorkspaceHomeTabTest {
protected:
    void SetUp() override
    {
        WorkspaceHomeTabTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        LocalFolderService::setLinkedFolder(kId, folder.path());
        // The last look was an hour ago.
        Preferences::instance().setValue(LocalFolderService::lastCheckedKeyPrefix + kId,
                                         QDateTime::currentMSecsSinceEpoch() - 3'600'000);
        answer(R"({})");
    }
    void addFiles(int count)
    {
        for (int i = 0; i < count; ++i) {
            // The index keeps names apart within one call and the time does so between calls; a
            // repeated name would overwrite a file and lower the count.
            QFile file(QDir(folder.path()).filePath(u"clip-%1-%2.mp4"_s.arg(QDateTime::currentMSecsSinceEpoch()).arg(i)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
    }
    QTemporaryDir folder;
};

} // namespace

TEST_F(WorkspaceHomeNewFiles, TheBannerCountsNewFilesInTheSingularAndPlural)
{
    struct Case { int files; QString title; };
    for (const Case &c : {Case{1, u"1 new file in linked folder"_s}, Case{2, u"2 new files in linked folder"_s},
                          Case{3, u"3 new files in linked folder"_s}}) {
        // Each case starts with an empty folder. If the files were left in place, the counts would
        // add up to 1, 3 and 6.
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
        addFiles(c.files);
        open();
        EXPECT_EQ(tab->newFileCount(), c.files);
        EXPECT_EQ(textIn(u"newFilesBanner"_s, u"newFilesTitle"_s), c.title);
    }
}

TEST_F(WorkspaceHomeNewFiles, NoNewFilesNoBanner)
{
    open();
    EXPECT_EQ(tab->newFileCount(), 0);
    EXPECT_FALSE(shown(u"newFilesBanner"_s));
    LocalFolderService::unlinkFolder(kId);
    // With the folder still linked these two files would bring up the banner, so its absence comes
    // from the unlinking.
    addFiles(2);
    runTask(tab->load());
    EXPECT_FALSE(shown(u"newFilesBanner"_s));
}

TEST_F(WorkspaceHomeNewFiles, DismissMarksTheFolderCheckedAndHidesTheBannerForTheTab)
{
    addFiles(2);
    open();
    ASSERT_TRUE(shown(u"newFilesBanner"_s));
    // Taken just before the click, as the lower bound for the time that dismissing stores.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    click(shown(u"dismissNewFiles"_s));
    EXPECT_FALSE(shown(u"newFilesBanner"_s));
    EXPECT_EQ(tab->newFileCount(), 0);
    EXPECT_GE(Preferences::instance().value(LocalFolderService::lastCheckedKeyPrefix + kId).toLongLong(), before);

    // New files later still do not bring it back while this tab lives.
    Preferences::instance().setValue(LocalFolderService::lastCheckedKeyPrefix + kId, before - 3'600'000);
    runTask(tab->load());
    // Setting the last look back makes both files new again and the count follows, yet the banner
    // stays hidden: the dismissal is remembered apart from the count.
    EXPECT_EQ(tab->newFileCount(), 2);
    EXPECT_FALSE(shown(u"newFilesBanner"_s));
}

TEST_F(WorkspaceHomeNewFiles, BrowseOpensTheFolderAndClearsTheCountWhenItCloses)
{
    addFiles(1);
    open();
    ASSERT_TRUE(shown(u"newFilesBanner"_s));
    click(findButton(shown(u"newFilesBanner"_s), u"Browse"_s));
    QDialog *browser = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The browser is a window of its own and not part of the tab's widgets, so it is searched
        // among the application's top-level windows.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == u"linkedFolderBrowser"_s && w->isVisible())
                browser = qobject_cast<QDialog *>(w);
        }
        return browser != nullptr;
    }));
    EXPECT_TRUE(shown(u"newFilesBanner"_s));   // until the browser closes
    // Even closing by rejection counts as having looked, so the count drops to 0.
    browser->reject();
    EXPECT_TRUE(waitUntil([&] { return tab->newFileCount() == 0; }));
    pump();
    EXPECT_FALSE(shown(u"newFilesBanner"_s));
    // The browser recorded the look: a reload finds nothing new.
    runTask(tab->load());
    EXPECT_FALSE(shown(u"newFilesBanner"_s));
}

TEST_F(WorkspaceHomeTabTest, ALoadEndingAfterTheTabClosedChangesNothing)
{
    // The pause between the two pieces keeps the answer unfinished while the tab is destroyed.
    server.answer("GET", kSummaryPath, ScriptedAnswer::trickle(200, {R"({"counts": )", R"({"draft": 1}})"},
                                                               std::chrono::milliseconds(100), "application/json"));
    tab = std::make_unique<WorkspaceHomeTab>(workspace, nullptr, actions());
    // The tab may go only once its request has reached the server; otherwise no load would be left
    // to end after it.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    tab.reset();
    // The service still takes the answer; the closed tab is not touched.
    EXPECT_TRUE(waitUntil([&] { return context().cachedSummary(kId).has_value(); }));
    // Gives leftover callbacks of the load a chance to run here, where touching the destroyed tab
    // would show up in this test.
    pump(10);
}

TEST_F(WorkspaceHomeTabTest, SetWorkspaceRepaintsTheSameOneAndLoadsAnotherOne)
{
    answer(R"({"counts": {"draft": 1}})");
    open();
    const auto requests = server.requestCount();
    Workspace recoloured = workspace;
    recoloured.brandColor = u"#22C55E"_s;
    // The id is unchanged, so the tab repaints from the summary it has and sends no request.
    tab->setWorkspace(recoloured);
    EXPECT_EQ(server.requestCount(), requests);
    EXPECT_EQ(tileValue(u"Drafts"_s), u"1"_s);

    // The other workspace has its own path and needs its own answer; the one scripted above covers
    // only kId.
    server.answer("GET", u"/workspaces/ws-other/summary"_s, ScriptedAnswer::json(200, R"({"counts": {"draft": 7}})"));
    Workspace other = workspace;
    other.id = u"ws-other"_s;
    tab->setWorkspace(other);
    EXPECT_TRUE(tab->isLoading());   // nothing cached for it
    settle();
    // The 1 of the first workspace must not remain once the second summary is in.
    EXPECT_EQ(tileValue(u"Drafts"_s), u"7"_s);
}
