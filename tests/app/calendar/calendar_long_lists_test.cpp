/*
 * Drives the calendar page and its widgets in shown windows: how many cards long lists build, when
 * views are kept or rebuilt, how the top bar lays itself out, and how keys and focus move. Lists
 * fill over several turns of the event loop, so tests act, then run the loop with
 * settleLongLists() or longListsUntil(), and only then look at widgets. Reading a count or a row
 * straight after an action would see a half-built state. The CrowdedCalendar fixture puts
 * thousands of posts on one day, while the other tests build small pages or bare widgets. Tests of
 * looks install a theme first and keep it until their widgets are gone.
 */
#include "Models/social_post.h"
#include "Models/workspace.h"
#include "Workspace/Calendar/calendar_cards.h"
#include "Workspace/Calendar/calendar_logic.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/app_typography.h"
#include "Workspace/Calendar/calendar_style.h"
#include "Workspace/Calendar/calendar_views.h"
#include "Workspace/Calendar/content_calendar_page.h"
#include "Workspace/Calendar/day_post_row.h"
#include "Workspace/Calendar/lazy_column.h"
#include "Workspace/Calendar/month_grid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Far more than any window shows; a list that builds them all is caught by the counts.
constexpr int kLongListDayPosts = 5000;
// What a list may build for one window of 900 px, with its margin above and below.
constexpr int kLongListBuiltAtMost = 60;

// The posts lie one second apart from 08:00 local, so list order is also time order; with 5000 of
// them the last falls at 09:23:19, still the same day. Platforms alternate from twitter, and posts
// 0, 3, 6 and so on are scheduled while the rest are drafts.
QList<SocialPost> crowdedDayPosts(const QDate &day, int count)
{
    QList<SocialPost> posts;
    posts.reserve(count);
    for (int i = 0; i < count; ++i) {
        SocialPost post;
        post.id = u"post-%1"_s.arg(i);
        post.workspaceId = u"w1"_s;
        post.platform = i % 2 ? u"linkedin"_s : u"twitter"_s;
        post.status = i % 3 ? PostStatus::draft : PostStatus::scheduled;
        post.text = u"Entry %1: a text long enough to take two lines on a narrow card of the calendar"_s.arg(i);
        post.createdAt = QDateTime(day, QTime(8, 0)).addSecs(i).toUTC();
        // Drafts get a scheduled time too, equal to the creation time, so each post has the same
        // date whichever of the two is read.
        post.scheduledAt = post.createdAt;
        posts.append(post);
    }
    return posts;
}

// Repeats the pass because handling one event may post another, as when a list builds some rows
// and asks for a further turn.
void settleLongLists()
{
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents();
        // processEvents() called outside a running event loop leaves deleteLater() requests
        // pending. Without this line, dropped cards would still be found by findChildren() and
        // counted.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Runs the event loop until the condition holds or a generous time has passed.
bool longListsUntil(const std::function<bool()> &condition)
{
    QElapsedTimer waited;
    waited.start();
    // The condition is tested first, so one that already holds costs no turn of the loop. The time
    // is looked at only between passes.
    while (!condition()) {
        if (waited.elapsed() > 10000)
            return false;
        settleLongLists();
    }
    return true;
}

// Runs the event loop until the number stops changing: the rows come in over several turns.
int longListsSettled(const std::function<int()> &count)
{
    // Starts at -1, which no count can be, so the first reading never passes for a repeat.
    int last = -1, steady = 0;
    // The outcome of the wait is not looked at: when the number never comes to rest, the latest
    // reading is returned and the caller's limits judge it.
    longListsUntil([&] {
        const int now = count();
        // One differing reading starts the run again. Twenty repeats are needed, each a full
        // settling pass apart, so a pause between two batches of rows is not taken for the end.
        steady = now == last ? steady + 1 : 0;
        last = now;
        return steady >= 20;
    });
    return last;
}

template<typename T>
int longListCount(QWidget *root)
{
    return int(root->findChildren<T *>().size());
}

// Gives each test a fresh page over the crowded day. That day is today because tests open the
// week, the day and the agenda without moving the page first.
class CrowdedCalendar : public ::testing::Test {
protected:
    void SetUp() override
    {
        workspace.id = u"w1"_s;
        workspace.name = u"Crowded"_s;
        page.resize(1200, 900);
        // Loaded and sized before it is shown, so the first layout already works with the full
        // list and the 900 px height that the limit on built cards assumes.
        page.setLoadedForTesting(workspace, crowdedDayPosts(day, kLongListDayPosts));
        page.show();
        (void)QTest::qWaitForWindowExposed(&page);
        settleLongLists();
    }
    Workspace workspace;
    const QDate day = QDate::currentDate();
    ContentCalendarPage page;
};

} // namespace

TEST_F(CrowdedCalendar, EveryListOfTheCrowdedDayBuildsOnlyWhatIsInView)
{
    struct Case {
        const char *what;
        std::function<void()> open;
        std::function<int()> built;
    };
    // The cases run in turn on one page. Cards of the sheet and of the drawer are counted under
    // their own parent because both use ContentCard, and a count over the whole page could mix
    // them. The day and agenda counts go by the prefix of the object name.
    const Case cases[] = {
        {"day sheet", [&] { page._openDayPanel(day); }, [&] { return longListCount<ContentCard>(page.daySheet()); }},
        {"drafts drawer", [&] { page._setShowDrafts(true); }, [&] { return longListCount<ContentCard>(page.draftsDrawer()); }},
        {"week view", [&] { page._setViewMode(content_calendar::ViewMode::week); }, [&] { return longListCount<WeekPostCard>(&page); }},
        {"day view", [&] { page._setViewMode(content_calendar::ViewMode::day); },
         [&] {
             int items = 0;
             for (QWidget *w : page.findChildren<QWidget *>())
                 items += w->objectName().startsWith(u"dayPostItem_"_s) ? 1 : 0;
             return items;
         }},
        {"agenda", [&] { page._setViewMode(content_calendar::ViewMode::agenda); },
         [&] {
             int cards = 0;
             for (QWidget *w : page.findChildren<QWidget *>())
                 cards += w->objectName().startsWith(u"agendaCard_"_s) ? 1 : 0;
             return cards;
         }},
    };
    for (const Case &c : cases) {
        c.open();
        const int built = longListsSettled(c.built);
        // Without this an empty list would satisfy the upper limit and the case would prove
        // nothing.
        EXPECT_GT(built, 0) << c.what;
        EXPECT_LE(built, kLongListBuiltAtMost) << c.what;
    }
}

// Follows one list from top to bottom. Its scroll range has to reflect cards that are not built:
// at 60 px each, 4999 cards come to 299,940 px, far more than the built ones could fill.
TEST_F(CrowdedCalendar, ScrollingTheDaySheetBuildsTheCardsComingIntoViewAndDropsTheOthers)
{
    page._openDayPanel(day);
    SideSheet *sheet = page.daySheet();
    ASSERT_TRUE(longListsUntil([&] { return !sheet->findChildren<LazyColumn *>().isEmpty(); }));
    const QList<LazyColumn *> lists = sheet->findChildren<LazyColumn *>();
    ASSERT_EQ(lists.size(), 1);
    LazyColumn *list = lists.first();
    // count() is the number of rows the list stands for; builtCount() and rowWidget() tell which
    // of them exist as widgets.
    EXPECT_EQ(list->count(), kLongListDayPosts);
    ASSERT_NE(list->rowWidget(0), nullptr);
    auto *scroll = sheet->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    // The whole list scrolls: its height counts every card, built or not.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), (kLongListDayPosts - 1) * 60);

    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    // Waits for both halves: the last card built and the first one dropped. A list that only added
    // cards would reach the first half and run out of time on the second.
    ASSERT_TRUE(longListsUntil([&] { return list->rowWidget(kLongListDayPosts - 1) && !list->rowWidget(0); }));
    EXPECT_LE(longListsSettled([&] { return list->builtCount(); }), kLongListBuiltAtMost);
    // The last card stands at the foot of the view, in the order of the day.
    auto *last = qobject_cast<ContentCard *>(list->rowWidget(kLongListDayPosts - 1));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->post().id, u"post-%1"_s.arg(kLongListDayPosts - 1));
    // A built card may also stand in the margin outside the view, so its rectangle is moved into
    // the viewport's coordinates and tested there.
    const QRect inView(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(scroll->viewport()->rect().intersects(inView));
}

TEST_F(CrowdedCalendar, AViewShownAgainOverTheSamePostsStandsAsBuiltAndAChangeBuildsItAnew)
{
    using content_calendar::ViewMode;
    // A widget each view builds afresh, and changes each must follow.
    struct Case {
        ViewMode mode;
        const char *marker;
        std::function<void(ContentCalendarPage &)> change;
        const char *what;
    };
    // Each row pairs a view with something that must make it stale: the filter, the period shown,
    // the posts or the status filter. The marker is a widget inside the view, so its fate tells
    // whether the view was kept or built again.
    const Case cases[] = {
        {ViewMode::week, "weekScroll", [](ContentCalendarPage &p) { p._setPlatformFilter(u"linkedin"_s); }, "a filter"},
        {ViewMode::week, "weekScroll", [](ContentCalendarPage &p) { p._navigateNext(); }, "the next week"},
        {ViewMode::day, "dayHeader", [](ContentCalendarPage &p) { p._navigateNext(); }, "the next day"},
        {ViewMode::day, "dayHeader", [this](ContentCalendarPage &p) {
             // Loads the same workspace with the last post taken away. The day and the filters
             // stay the same, so the posts alone have to tell the view that it is out of date.
             QList<SocialPost> posts = p.posts();
             posts.removeLast();
             p.setLoadedForTesting(workspace, posts);
         }, "a post gone"},
        {ViewMode::agenda, "agendaGroups", [](ContentCalendarPage &p) { p._setStatusFilter(u"draft"_s); }, "a status filter"},
        {ViewMode::agenda, "agendaGroups", [](ContentCalendarPage &p) { p._setPlatformFilter(u"twitter"_s); }, "a filter"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes the filter and the step in time left by the case before, as all cases share one
        // page. The status filter set by the fifth case stays on, which does not matter to the
        // sixth, as that one changes the platform.
        page._setPlatformFilter(std::nullopt);
        page._jumpToToday();
        page._setViewMode(c.mode);
        settleLongLists();
        // A QPointer turns null when its widget is destroyed, which is what tells a kept view from
        // a rebuilt one after the changes below.
        QPointer<QWidget> built = page.findChild<QWidget *>(QString::fromLatin1(c.marker));
        ASSERT_TRUE(built);
        page._setViewMode(ViewMode::month);
        settleLongLists();
        page._setViewMode(c.mode);
        settleLongLists();
        // Equal pointers mean the same living widget: had it been destroyed, built would be null
        // and could not match the one found.
        EXPECT_EQ(page.findChild<QWidget *>(QString::fromLatin1(c.marker)), built.data()) << "built anew unchanged";
        EXPECT_TRUE(built && built->isVisible());
        c.change(page);
        settleLongLists();
        // Holds only once the old widget is really destroyed. Hiding it would not do, and the
        // settling pass before this has carried out pending deletions.
        EXPECT_FALSE(built) << "kept past a change";
        ASSERT_TRUE(page.findChild<QWidget *>(QString::fromLatin1(c.marker)));
    }
}

TEST(ClampedLines, TakeAtMostTheirLinesAndCutTheLastWithAnEllipsis)
{
    struct Case {
        const char *what;
        QString text;
        int lines;
        bool cut;
    };
    const Case cases[] = {
        {"short", u"Teaser"_s, 2, false},
        {"two lines", u"Entry import: spring clock change, with a second line"_s, 2, false},
        {"runs on", QString(u"word "_s).repeated(60).trimmed(), 2, true},
        {"one line only", QString(u"word "_s).repeated(20).trimmed(), 1, true},
        {"a long post", QString(u"paragraph "_s).repeated(400).trimmed(), 2, true},
    };
    // Has to be the same font for clamping and for measuring, since the width check below compares
    // the two.
    const QFont font = AppTypography::bodySm().font();
    const QFontMetrics metrics(font);
    constexpr int width = 220;
    for (const Case &c : cases) {
        const QStringList shown = calendar_cards::clampLines(c.text, font, width, c.lines);
        EXPECT_LE(shown.size(), c.lines) << c.what;
        // The ellipsis is the sign of a cut, so it must be there when text was left out and absent
        // when everything fitted.
        EXPECT_EQ(shown.last().endsWith(u"…"_s), c.cut) << c.what;
        // Wrapping drops only the space at each break, so joining the lines with spaces must give
        // back the whole text when nothing was cut.
        if (!c.cut)
            EXPECT_EQ(shown.join(u' '), c.text) << c.what;
        // The last line is measured with its ellipsis, so room for it has to be made by cutting
        // text and not by running over the width.
        for (const QString &line : shown)
            EXPECT_LE(metrics.horizontalAdvance(line), width) << c.what;
    }
}

TEST(NarrowCalendar, TheDayViewFitsANarrowWindowWithoutScrollingSideways)
{
    Workspace workspace;
    workspace.id = u"w1"_s;
    workspace.name = u"Narrow"_s;
    const QDate day = QDate::currentDate();
    QList<SocialPost> posts = crowdedDayPosts(day, 3);
    const QStringList platforms = {u"facebook"_s, u"instagram"_s, u"reddit"_s, u"tiktok"_s, u"youtube"_s, u"twitter"_s};
    // Adds one post for each of six platforms, all with a long content pillar, so the day's rows
    // and counts hold their widest content. Each copy needs its own id, as it starts out as the
    // first post.
    for (int i = 0; i < platforms.size(); ++i) {
        SocialPost post = posts.first();
        post.id = u"p-%1"_s.arg(i);
        post.platform = platforms[i];
        post.contentPillar = u"Behind the scenes"_s;
        posts.append(post);
    }
    ContentCalendarPage page;
    // A 700 px window, less the shell's rail beside the page.
    page.resize(520, 900);
    page.setLoadedForTesting(workspace, posts);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    settleLongLists();
    // The day view fits the width: no part of it lies beyond the right edge.
    page._setViewMode(content_calendar::ViewMode::day);
    longListsUntil([&] { return page.findChild<QWidget *>(u"dayPostItems"_s) != nullptr; });
    settleLongLists();
    auto *scroll = page.findChild<QScrollArea *>(u"calendarScroll"_s);
    ASSERT_NE(scroll, nullptr);
    // A maximum of 0 means there is nothing to scroll to, so the content is no wider than the
    // viewport.
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
}

namespace {

// The studio's style sheet for the test's length, and the test's own look put back afterwards.
class CalendarTopBarTheme {
public:
    // The colours in force are saved in the initialiser, before the body installs the studio's
    // theme; the other way round the saved value would be the new theme. Declare this before any
    // widget in a test: locals are destroyed in reverse order, so the theme then outlasts them.
    CalendarTopBarTheme() : _before(AppTheme::instance().activeColors()) { AppTheme::instance().install(); }
    // Tests share one application, so a theme left in place would change the looks seen by those
    // that run later.
    ~CalendarTopBarTheme()
    {
        if (_before)
            AppTheme::instance().apply(AppTheme::build(*_before));
        else
            AppTheme::instance().clearForTesting();
    }

private:
    // Empty when no theme was active, in which case the destructor clears the theme where it would
    // otherwise apply one.
    std::optional<AppColors> _before;
};

} // namespace

TEST(DayRows, KeepTheLineBreaksTypedInAPost)
{
    // Past the picture's height, a row grows by one line of text for each line of its post.
    const auto heightOf = [](const QString &text) {
        // The row is never shown. heightForWidth() gives the height it would need at 640 px, the
        // same width for each text, so differences come from the text alone.
        SocialPost post = crowdedDayPosts(QDate::currentDate(), 1).first();
        post.text = text;
        return DayPostRow(post).heightForWidth(640);
    };
    const QString fourLines = u"What I learned.\nAt walkbrand\nSee what's next.\nThanks"_s;
    const int four = heightOf(fourLines);
    // The height of a line is measured as the difference between five lines and four, so the test
    // holds no pixel figure that depends on the font.
    const int line = heightOf(fourLines + u"\nOne more"_s) - four;
    ASSERT_GT(line, 0) << "a line break starts a new line";
    // The same words joined by spaces must take less height, which shows that the breaks
    // themselves make the row grow.
    EXPECT_LT(heightOf(QString(fourLines).replace(u'\n', u' ')), four);
    // The expected height is that of four lines plus one line height for each line beyond. A
    // carriage return adds nothing, so Windows breaks still make 4 lines; the blank line and Bye
    // make 6, two line heights more.
    const struct {
        const char *what;
        QString text;
        int lines;
    } cases[] = {
        {"Windows breaks", QString(fourLines).replace(u"\n"_s, u"\r\n"_s), 4},
        {"a blank line between", fourLines + u"\n\nBye"_s, 6},
    };
    for (const auto &c : cases)
        EXPECT_EQ(heightOf(c.text), four + (c.lines - 4) * line) << c.what;
}

TEST(CalendarTopBar, TheChosenViewIsFilledAndTodayLooksIdleWhileShown)
{
    const CalendarTopBarTheme theme;
    Workspace workspace;
    workspace.id = u"w1"_s;
    workspace.name = u"Bar"_s;
    ContentCalendarPage page;
    page.resize(1200, 800);
    page.setLoadedForTesting(workspace, crowdedDayPosts(QDate::currentDate(), 2));
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Read through the colour of the scheduled status, so the expected colour follows the theme
    // and is not written out here.
    settleLongLists();
    // Most of the chosen pill is the primary colour; an unchosen one has none of it.
    const QColor primary = calendar_style::statusColor(calendar_style::colors(), PostStatus::scheduled);
    const auto primaryShare = [&](QWidget *pill) {
        const QImage picture = pill->grab().toImage();
        int near = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // Addition binds tighter than the comparison, so the three channel differences are
                // summed, the sum is compared with 40, and the outcome adds 1 or 0. The tolerance
                // takes in pixels slightly off the exact colour.
                near += std::abs(c.red() - primary.red()) + std::abs(c.green() - primary.green())
                                + std::abs(c.blue() - primary.blue()) < 40;
            }
        }
        return double(near) / (picture.width() * picture.height());
    };
    auto *month = page.findChild<QPushButton *>(u"viewPillMonth"_s);
    auto *week = page.findChild<QPushButton *>(u"viewPillWeek"_s);
    ASSERT_TRUE(month && week);
    // The share is well below 1 even for a filled pill, because its text and its rounded corners
    // take pixels of other colours.
    EXPECT_GT(primaryShare(month), 0.4);
    EXPECT_LT(primaryShare(week), 0.05);

    auto *today = page.findChild<QPushButton *>(u"todayButton"_s);
    // The page opens on today's period, where the button has nowhere to go and is disabled. One
    // step on it must be enabled and also look different, hence the comparison of the two
    // pictures.
    ASSERT_FALSE(today->isEnabled());
    const QImage idle = today->grab().toImage();
    page._navigateNext();
    settleLongLists();
    ASSERT_TRUE(today->isEnabled());
    EXPECT_NE(today->grab().toImage(), idle);
}

TEST(CalendarTopBar, OneRowWhenWideTitleSelectorAndOptionsOverTheControlsWhenNarrow)
{
    const CalendarTopBarTheme theme;
    Workspace workspace;
    workspace.id = u"w1"_s;
    workspace.name = u"A workspace with a long name"_s;
    ContentCalendarPage page;
    page.setLoadedForTesting(workspace, crowdedDayPosts(QDate::currentDate(), 2));
    page.resize(1280, 800);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Positions are taken in the page's coordinates, so widgets under different parents can be
    // compared. A name that is not found gives -1.
    const auto top = [&](const char *name) {
        auto *w = page.findChild<QWidget *>(QString::fromLatin1(name));
        return w ? w->mapTo(&page, QPoint(0, 0)).y() : -1;
    };
    // Controls of different heights that share a line agree in their centres and not in their
    // tops, so the line checks go by this.
    const auto centre = [&](const char *name) {
        auto *w = page.findChild<QWidget *>(QString::fromLatin1(name));
        return w ? w->mapTo(&page, QPoint(0, w->height() / 2)).y() : -1;
    };
    const char *const controls[] = {"viewPillMonth", "viewPillAgenda", "todayButton", "nextButton", "draftsButton"};
    // A thousand drafts widen their button past what one row of the widest column holds; the
    // controls scroll only on a window narrower than the studio's narrowest.
    const struct {
        // One page goes through all the cases, widening and narrowing in turn, so each layout is
        // also reached from the other. Of 1500 posts every third is scheduled, which leaves 1000
        // drafts for the button's count; of 2 posts one is a draft.
        int width;
        int posts;
        bool oneRow;
        bool scrolls;
    } cases[] = {{1280, 2, true, false}, {700, 2, false, false}, {1280, 2, true, false}, {1280, 1500, false, false},
                 {700, 1500, false, false}, {480, 1500, false, true}, {700, 2, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " px, " << c.posts << " posts");
        page.setLoadedForTesting(workspace, crowdedDayPosts(QDate::currentDate(), c.posts));
        page.resize(c.width, 800);
        settleLongLists();
        // Looked up again in each case, so no pointer is carried over from the layout of the case
        // before.
        auto *title = page.findChild<QWidget *>(u"calendarTitle"_s);
        auto *options = page.findChild<QWidget *>(u"calendarOptions"_s);
        ASSERT_TRUE(title && options);
        // Never wrapped: every control on one line, whatever the width.
        for (const char *name : controls)
            EXPECT_NEAR(centre(name), centre("viewPillMonth"), 3) << name;
        // Round in every arrangement: a button squeezed under its rounding is drawn square.
        EXPECT_EQ(options->size(), QSize(36, 36));
        // The options stay on the title's line, at the right of the bar.
        EXPECT_LT(std::abs(centre("calendarOptions") - title->mapTo(&page, QPoint(0, 0)).y()), 40);
        auto *bar = page.findChild<QWidget *>(u"calendarTopBar"_s);
        // Compares the right edge of the options with that of the bar: within 2 px when the bar
        // has two rows, while a single row may have up to 260 px beyond it.
        EXPECT_GE(options->mapTo(bar, QPoint(options->width(), 0)).x(), bar->width() - (c.oneRow ? 260 : 2));
        auto *row = page.findChild<QScrollArea *>(u"topBarControls"_s);
        ASSERT_NE(row, nullptr);
        auto *selector = page.findChild<QWidget *>(u"workspaceSelector"_s);
        ASSERT_NE(selector, nullptr);
        // The workspace box changes rows with the layout: it is level with the view pills in a
        // single row and with the options when there are two.
        EXPECT_NEAR(centre("workspaceSelector"), centre(c.oneRow ? "viewPillMonth" : "calendarOptions"), 3);
        // The workspace box is whole inside the bar, beside the options rather than under them.
        const QRect box(selector->mapTo(bar, QPoint(0, 0)), selector->size());
        EXPECT_TRUE(bar->rect().contains(box)) << box.x() << "+" << box.width() << " in " << bar->width();
        EXPECT_FALSE(box.intersects(QRect(options->mapTo(bar, QPoint(0, 0)), options->size())));
        // Whether there is something to scroll and whether the bar shows are checked apart, since
        // a hidden bar over a scrollable row would leave controls out of sight without a hint.
        EXPECT_EQ(row->horizontalScrollBar()->maximum() > 0, c.scrolls);
        EXPECT_EQ(row->horizontalScrollBar()->isVisible(), c.scrolls);
        if (c.oneRow) {
            EXPECT_NEAR(centre("viewPillMonth"), centre("calendarOptions"), 3);
        } else {
            // The controls must start at or below the foot of the options: with options at y 10
            // and 36 px tall, the pills have to begin at 46 or lower.
            EXPECT_GT(top("viewPillMonth"), top("calendarOptions") + options->height() - 1);
            // The row scrolls to its end instead of running past the window.
            EXPECT_LE(row->mapTo(&page, QPoint(row->width(), 0)).x(), page.width());
        }
    }
}

TEST(CalendarTopBar, IconButtonsDrawTheirIconsAtTheirIconSize)
{
    const CalendarTopBarTheme theme;
    Workspace workspace;
    workspace.id = u"w1"_s;
    ContentCalendarPage page;
    page.setLoadedForTesting(workspace, crowdedDayPosts(QDate::currentDate(), 2));
    page.resize(1280, 800);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    settleLongLists();
    // The icons are looked for by the theme's main text colour, the ink they are drawn in.
    const QColor ink = calendar_style::colors().textPrimary;
    // The box of the pixels drawn in the icon's colour: the options' three dots stand tall.
    for (const char *name : {"calendarOptions", "previousButton"}) {
        auto *button = page.findChild<QToolButton *>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        const QImage picture = button->grab().toImage();
        // Starts as a null rectangle, which uniting with a pixel replaces, so it ends as the
        // smallest box around all the inked pixels.
        QRect inked;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // A wider tolerance than that used for filled pills, since thin strokes blend into
                // the background at their edges.
                if (std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) + std::abs(c.blue() - ink.blue()) < 90)
                    inked |= QRect(x, y, 1, 1);
            }
        }
        // The longer side is taken because the dots are tall and narrow. With an icon size of 20
        // px the ink must span at least 10, which an icon drawn far too small would not.
        EXPECT_GE(std::max(inked.width(), inked.height()), button->iconSize().height() / 2) << name << " " << inked.width()
                                                                                            << "x" << inked.height();
    }
}

TEST(AgendaCard, HoldsItsTopRowAndBothLinesOfTextWholeInsideTheCard)
{
    const CalendarTopBarTheme theme;
    Workspace workspace;
    workspace.id = u"w1"_s;
    workspace.name = u"Agenda"_s;
    QList<SocialPost> posts = crowdedDayPosts(QDate::currentDate(), 3);
    // Long enough to overrun two lines at this width, with letters that reach below the baseline,
    // where a card that is too short would cut them off.
    posts[0].text = u"Typography: jumpy quirky glyphs, and a second line that runs on past the width of the card "_s.repeated(6);
    // The first crowded post is on twitter, whose label is the single letter X; a longer name is
    // needed to see whether it is shown whole.
    posts[0].platform = u"linkedin"_s;
    ContentCalendarPage page;
    page.resize(1200, 800);
    page.setLoadedForTesting(workspace, posts);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    page._setViewMode(content_calendar::ViewMode::agenda);
    AgendaPostCard *card = nullptr;
    // The condition also stores what it finds, so card points to the widget as soon as the wait
    // succeeds.
    ASSERT_TRUE(longListsUntil([&] { return (card = page.findChild<AgendaPostCard *>(u"agendaCard_post-0"_s)) != nullptr; }));
    settleLongLists();
    const QStringList lines = card->shownText().split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(u"…"_s));
    // Descenders included: the card is as tall as its margins, its top row and two lines.
    const int topRow = QFontMetrics(card->font()).height();
    const int text = 2 * QFontMetrics(AppTypography::bodySm().font()).lineSpacing();
    // With a top row of 14 px and a line spacing of 17 px, the card must be at least 20 + 14 + 4 +
    // 34 = 72 px tall.
    EXPECT_GE(card->height(), 20 + topRow + 4 + text);
    // The platform's name whole, with room to spare.
    EXPECT_EQ(card->platformText(), u"LinkedIn"_s);
    // The card's time has to be the post's local one, as postDate() gives it, although the post
    // stores UTC.
    EXPECT_EQ(card->timeText(), content_calendar::timeLabel(content_calendar::postDate(posts[0]).time()));
}

TEST(PostCards, OpenOnEnterOrSpaceAndTellAScreenReaderWhatTheyShow)
{
    const CalendarTopBarTheme theme;
    SocialPost post = crowdedDayPosts(QDate::currentDate(), 1).first();
    post.platform = u"linkedin"_s;
    post.status = PostStatus::failed;
    post.text = u"Launch   recap"_s;
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    // The three kinds of card share the PostCard base, so one loop can check focus, keys and the
    // accessible name for all of them.
    const QList<PostCard *> cards = {new ContentCard(post, false, &host), new WeekPostCard(post, &host),
                                     new AgendaPostCard(post, &host)};
    for (PostCard *card : cards)
        layout->addWidget(card);
    host.resize(420, 500);
    host.show();
    // Some platforms never make a window active, so an exposed window is enough to go on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host) || QTest::qWaitForWindowExposed(&host));
    const int keys[] = {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space};
    for (PostCard *card : cards) {
        SCOPED_TRACE(card->objectName().toStdString());
        // The three spaces typed in the text are read as one. The time comes from the card itself,
        // so the spoken name must match what is drawn.
        EXPECT_EQ(card->accessibleName(), u"LinkedIn, "_s + card->timeText() + u", Failed: Launch recap"_s);
        EXPECT_EQ(card->focusPolicy(), Qt::StrongFocus);
        // A click focuses without the ring; Tab shows it.
        card->setFocus(Qt::MouseFocusReason);
        EXPECT_FALSE(card->showsFocusRing());
        // Setting the focus on a widget that already has it does nothing, so it has to be given up
        // first for the Tab reason to arrive.
        card->clearFocus();
        card->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(card->showsFocusRing());
        QSignalSpy tapped(card, &PostCard::tapped);
        for (int key : keys)
            QTest::keyClick(card, Qt::Key(key));
        // One tap for each of the three keys. The signal carries the post itself, which is checked
        // by its id on the next line.
        ASSERT_EQ(tapped.size(), 3);
        EXPECT_EQ(tapped.first().first().value<SocialPost>().id, post.id);
        // Other keys do nothing.
        QTest::keyClick(card, Qt::Key_A);
        EXPECT_EQ(tapped.size(), 3);
    }
}

TEST(AgendaStatusChips, TabAndArrowsWalkTheChipsEnterOrSpaceChoosesAndAScreenReaderHearsEach)
{
    const CalendarTopBarTheme theme;
    QWidget host;
    auto *layout = new QHBoxLayout(&host);
    auto *before = new QPushButton(u"Before"_s, &host);
    auto *chips = new AgendaStatusChips({{u"All"_s, u"all"_s, 9}, {u"Scheduled"_s, u"scheduled"_s, 4},
                                         {u"Published"_s, u"published"_s, 1}, {u"Drafts"_s, u"draft"_s, 3}},
                                        u"all"_s, &host);
    auto *after = new QPushButton(u"After"_s, &host);
    for (QWidget *w : {static_cast<QWidget *>(before), static_cast<QWidget *>(chips), static_cast<QWidget *>(after)})
        layout->addWidget(w);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host) || QTest::qWaitForWindowExposed(&host));
    QSignalSpy chosen(chips, &AgendaStatusChips::chosenChanged);
    // The walk starts from the button before the chips, so the first Tab shows how the row is
    // entered from outside.
    before->setFocus(Qt::TabFocusReason);
    // Tab reaches the row on its first chip, then each chip in turn, then what follows.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char *focused;   // nullptr: the focus has left the row
        QString heard;
    } steps[] = {
        {Qt::Key_Tab, {}, "all", u"All, 9, chosen"_s},
        {Qt::Key_Tab, {}, "scheduled", u"Scheduled, 4"_s},
        {Qt::Key_Right, {}, "published", u"Published, 1"_s},
        {Qt::Key_Right, {}, "draft", u"Drafts, 3"_s},
        {Qt::Key_Right, {}, "draft", u"Drafts, 3"_s},
        {Qt::Key_Left, {}, "published", u"Published, 1"_s},
        {Qt::Key_Tab, {}, "draft", u"Drafts, 3"_s},
        {Qt::Key_Tab, {}, nullptr, {}},
        {Qt::Key_Backtab, Qt::ShiftModifier, "draft", u"Drafts, 3"_s},
    };
    for (const auto &step : steps) {
        // The key goes to whichever widget has the focus and not always to the chips: the last
        // step starts from the button after them.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(step.key), step.modifiers);
        SCOPED_TRACE(step.heard.toStdString());
        EXPECT_EQ(chips->hasFocus(), step.focused != nullptr);
        if (!step.focused) {
            EXPECT_TRUE(after->hasFocus());
            continue;
        }
        EXPECT_EQ(chips->focusedValue(), QString::fromLatin1(step.focused));
        // The row is a single widget, so its accessible name has to change with the focused chip:
        // label, count, and whether it is the chosen one.
        EXPECT_EQ(chips->accessibleName(), step.heard);
        EXPECT_TRUE(chips->showsFocusRing());
    }
    // Moving over the chips chooses nothing; only the keys below and the click do.
    EXPECT_TRUE(chosen.isEmpty());
    // The walk ended on the drafts chip. Return chooses it, and Space then finds it already
    // chosen, so a single signal is expected for the two keys.
    for (const int key : {Qt::Key_Return, Qt::Key_Space}) {
        QTest::keyClick(chips, Qt::Key(key));
        EXPECT_EQ(chips->chosen(), u"draft"_s);
        EXPECT_EQ(chips->accessibleName(), u"Drafts, 3, chosen"_s);
    }
    // Chosen once: choosing it again changes nothing.
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().first().toString(), u"draft"_s);
    // A click chooses the chip under it, and the counts follow the posts.
    QTest::mouseClick(chips, Qt::LeftButton, {}, chips->chipRect(u"published"_s).center());
    EXPECT_EQ(chips->chosen(), u"published"_s);
    ASSERT_EQ(chosen.size(), 2);
    // Counts are matched by position to the chips as they were given: All 12, Scheduled 5,
    // Published 2, Drafts 5. The chosen chip stays chosen, and its accessible name takes the new
    // count.
    chips->setCounts({12, 5, 2, 5});
    EXPECT_EQ(chips->count(u"published"_s), 2);
    EXPECT_EQ(chips->accessibleName(), u"Published, 2, chosen"_s);
    // The chips never overlap, whatever their counts' widths.
    EXPECT_FALSE(chips->chipRect(u"all"_s).intersects(chips->chipRect(u"scheduled"_s)));
    // QRect::right() is the last column inside the rectangle, so 1 is added: a chip 80 px wide at
    // x 300 has its right at 379 and the row is 380 wide.
    EXPECT_EQ(chips->sizeHint().width(), chips->chipRect(u"draft"_s).right() + 1);
}

TEST_F(CrowdedCalendar, TabWalksTheDaySheetsCardsInOrderAndKeepsTheFocusedOneAsTheListScrolls)
{
    page._openDayPanel(day);
    SideSheet *sheet = page.daySheet();
    LazyColumn *list = nullptr;
    // Also waits until the sheet has slid to its final place at the right edge, so that positions
    // are not measured while it moves.
    ASSERT_TRUE(longListsUntil([&] {
        const QList<LazyColumn *> lists = sheet->findChildren<LazyColumn *>();
        list = lists.isEmpty() ? nullptr : lists.first();
        return list && list->rowWidget(0) && sheet->sheet()->x() == sheet->width() - sheet->sheetWidth();
    }));
    auto *scroll = sheet->findChild<QScrollArea *>();
    // Asks for the whole card inside the viewport. A card that has the focus but is partly cut off
    // does not count as in view.
    const auto inView = [&](QWidget *card) {
        return scroll->viewport()->rect().contains(QRect(card->mapTo(scroll->viewport(), QPoint(0, 0)), card->size()));
    };
    // From the close button above the list, Tab passes the list's scroll area and lands on a
    // card, bringing it into view.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
    settleLongLists();
    sheet->findChild<QToolButton *>(u"sheetClose"_s)->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Moving the focus can scroll the list, which builds and drops rows, so that must be done
        // before the next key is sent.
        settleLongLists();
    }
    // Gives null when the focus rests on something other than a card, which the next line then
    // reports.
    auto *reached = qobject_cast<PostCard *>(QApplication::focusWidget());
    ASSERT_NE(reached, nullptr);
    EXPECT_TRUE(inView(reached));

    scroll->verticalScrollBar()->setValue(0);
    settleLongLists();
    list->rowWidget(0)->setFocus(Qt::TabFocusReason);
    // Past the cards built when the sheet opened: each Tab lands on the next card, in view.
    constexpr int steps = 25;
    // Stops at the first wrong card, as each later step would start from the wrong place.
    for (int i = 1; i <= steps; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settleLongLists();
        ASSERT_EQ(QApplication::focusWidget(), list->rowWidget(i)) << i;
        EXPECT_TRUE(qobject_cast<PostCard *>(list->rowWidget(i))->showsFocusRing()) << i;
        EXPECT_TRUE(inView(list->rowWidget(i))) << i;
    }
    // The loop ends on row 25, so Shift+Tab must lead to row 24, which also holds the focus for
    // the part that follows.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    settleLongLists();
    EXPECT_EQ(QApplication::focusWidget(), list->rowWidget(steps - 1));

    // Scrolled far away, the focused card stays, and Tab goes on from it.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    ASSERT_TRUE(longListsUntil([&] { return list->rowWidget(kLongListDayPosts - 1) != nullptr; }));
    // One more than the usual limit, for the focused card that is kept although it lies far
    // outside the view.
    EXPECT_LE(longListsSettled([&] { return list->builtCount(); }), kLongListBuiltAtMost + 1);
    ASSERT_NE(list->rowWidget(steps - 1), nullptr);
    EXPECT_TRUE(list->rowWidget(steps - 1)->hasFocus());
    // Row 25 lies far above what is in view. The focus has to reach it by the order of the list,
    // not jump to a card that happens to be on screen.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settleLongLists();
    EXPECT_EQ(QApplication::focusWidget(), list->rowWidget(steps));
}

TEST_F(CrowdedCalendar, APostAddedWhileAnotherViewShowsIsInTheWeekAndTheAgendaWhenTheyComeBack)
{
    using content_calendar::ViewMode;
    struct Case {
        ViewMode mode;
        // A function and not a pointer, because a view built again has a new list and a pointer
        // from before would dangle.
        std::function<LazyColumn *()> dayList;   // the list of the crowded day's cards
    };
    const Case cases[] = {
        {ViewMode::week,
         [&] {
             auto *column = page.findChild<QWidget *>(u"weekColumn_"_s + day.toString(Qt::ISODate));
             return column ? column->findChild<LazyColumn *>(u"weekCards"_s) : nullptr;
         }},
        {ViewMode::agenda,
         [&] {
             auto *group = page.findChild<QWidget *>(u"agendaGroup_"_s + day.toString(Qt::ISODate));
             return group ? group->findChild<LazyColumn *>() : nullptr;
         }},
    };
    int added = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.mode));
        page._setViewMode(c.mode);
        settleLongLists();
        ASSERT_TRUE(c.dayList());
        // Read afresh for each case, since the post added by the first stays on the page: the week
        // goes from 5000 to 5001 and the agenda from 5001 to 5002.
        const int before = c.dayList()->count();
        page._setViewMode(ViewMode::month);
        settleLongLists();
        // As a load after a post was made elsewhere would leave the lists.
        QList<SocialPost> posts = page.posts();
        // A copy of the first post has the same date, so it must turn up in the same day's list.
        // It gets an id of its own so that it counts as another post.
        SocialPost post = posts.first();
        post.id = u"added-%1"_s.arg(++added);
        posts.append(post);
        page.setLoadedForTesting(workspace, posts);
        settleLongLists();
        page._setViewMode(c.mode);
        ASSERT_TRUE(longListsUntil([&] { return c.dayList() && c.dayList()->count() == before + 1; }));
    }
}

// The page shown over the posts as a load would leave them, settled.
bool showLoadedCalendar(ContentCalendarPage &page, const QString &name, const QList<SocialPost> &posts)
{
    Workspace workspace;
    workspace.id = u"w1"_s;
    workspace.name = name;
    page.resize(1200, 800);
    page.setLoadedForTesting(workspace, posts);
    page.show();
    // Handed back to the caller to assert, because googletest's ASSERT macros work only in
    // functions that return void.
    const bool exposed = QTest::qWaitForWindowExposed(&page);
    settleLongLists();
    return exposed;
}

TEST(CalendarScreenPlatforms, PostsStoredAsXAndAsTwitterShareOneChipAndOneFilter)
{
    const CalendarTopBarTheme theme;
    QList<SocialPost> posts = crowdedDayPosts(QDate::currentDate(), 4);
    posts[0].platform = u"x"_s;
    posts[1].platform = u"twitter"_s;
    posts[2].platform = u"linkedin"_s;
    posts[3].platform = u"X"_s;
    ContentCalendarPage page;
    ASSERT_TRUE(showLoadedCalendar(page, u"Names"_s, posts));
    QStringList chips;
    // Chips may exist without being shown, so the hidden ones are passed over. Name and text are
    // joined to check the id behind a chip together with its label.
    for (QPushButton *chip : page.findChild<QWidget *>(u"platformFilters"_s)->findChildren<QPushButton *>()) {
        if (chip->isVisibleTo(&page))
            chips << chip->objectName() + u'=' + chip->text();
    }
    EXPECT_EQ(chips, QStringList({u"platformChipAll=All"_s, u"platformChip_linkedin=LinkedIn"_s, u"platformChip_twitter=X"_s}));
    auto *twitter = page.findChild<QPushButton *>(u"platformChip_twitter"_s);
    ASSERT_TRUE(twitter);
    QTest::mouseClick(twitter, Qt::LeftButton);
    settleLongLists();
    EXPECT_EQ(page.platformFilter(), u"twitter"_s);
    QStringList shown;
    for (const SocialPost &post : page.monthGrid()->postsOn(QDate::currentDate()))
        shown << post.id;
    // Sorted because only which posts remain matters here, not their order on the day.
    shown.sort();
    EXPECT_EQ(shown, QStringList({u"post-0"_s, u"post-1"_s, u"post-3"_s}));
}

// Tab from the last platform chip goes on to a control, not to the chips' scrolling row.
TEST(CalendarScreenPlatforms, TabFromTheLastChipReachesAControl)
{
    const CalendarTopBarTheme theme;
    QList<SocialPost> posts = crowdedDayPosts(QDate::currentDate(), 2);
    posts[0].platform = u"linkedin"_s;
    posts[1].platform = u"twitter"_s;
    ContentCalendarPage page;
    ASSERT_TRUE(showLoadedCalendar(page, u"Tabs"_s, posts));
    for (const content_calendar::ViewMode mode : {content_calendar::ViewMode::month, content_calendar::ViewMode::week,
                                                  content_calendar::ViewMode::day, content_calendar::ViewMode::agenda}) {
        page._setViewMode(mode);
        settleLongLists();
        // Found again after each change of view, as is the widget that Tab leads to, which differs
        // from one view to the next.
        auto *last = page.findChild<QPushButton *>(u"platformChip_twitter"_s);
        ASSERT_TRUE(last);
        last->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([last] { return last->hasFocus(); }));
        QTest::keyClick(last, Qt::Key_Tab);
        QWidget *next = QApplication::focusWidget();
        ASSERT_TRUE(next);
        // The class and the name of the widget reached go into the failure messages, which would
        // otherwise only say that the focus went wrong.
        const std::string what = std::string(next->metaObject()->className()) + " " + next->objectName().toStdString();
        // Scroll areas accept Tab focus by default in Qt, so the chips' row or the view's own area
        // would become a stop of its own unless told not to.
        EXPECT_FALSE(qobject_cast<QAbstractScrollArea *>(next)) << int(mode) << ": " << what;
        EXPECT_TRUE(next->isVisible()) << int(mode) << ": " << what;
        EXPECT_TRUE(next->focusPolicy() & Qt::TabFocus) << int(mode) << ": " << what;
    }
}

TEST(AgendaCard, CardsOfAGroupBuiltOnlyWhenScrolledToOpenWithEnter)
{
    const CalendarTopBarTheme theme;
    // Thirty days of twenty posts: far more groups than a window shows.
    const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    QList<SocialPost> posts;
    // Runs 30 days on from the first of this month whatever its length, so in a 28-day February
    // the last two groups fall in March.
    for (int d = 0; d < 30; ++d) {
        for (SocialPost &post : crowdedDayPosts(first.addDays(d), 20)) {
            // Each day's posts are numbered from post-0 again, so the day is put in front to keep
            // ids distinct: the last is d29-post-19.
            post.id = u"d%1-%2"_s.arg(d).arg(post.id);
            posts.append(post);
        }
    }
    ContentCalendarPage page;
    ASSERT_TRUE(showLoadedCalendar(page, u"Agenda"_s, posts));
    page._setViewMode(content_calendar::ViewMode::agenda);
    settleLongLists();
    auto *groups = page.findChild<LazyColumn *>(u"agendaGroups"_s);
    ASSERT_TRUE(groups);
    ASSERT_EQ(groups->count(), 30);
    EXPECT_FALSE(groups->rowWidget(29)) << "the last day is built before it is in view";
    auto *scroll = page.findChild<QScrollArea *>(u"calendarScroll"_s);
    ASSERT_TRUE(scroll);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    // Lists are nested here: a day's group is one row of the outer list and holds a list of its
    // own cards. The group has to be built before its last card can be, so both are waited for.
    ASSERT_TRUE(longListsUntil([&] {
        QWidget *last = groups->rowWidget(29);
        return last && last->findChild<LazyColumn *>() && last->findChild<LazyColumn *>()->rowWidget(19);
    }));
    auto *card = qobject_cast<PostCard *>(groups->rowWidget(29)->findChild<LazyColumn *>()->rowWidget(19));
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->post().id.startsWith(u"d29-"_s));
    QSignalSpy tapped(card, &PostCard::tapped);
    // The card was built long after the page was connected and shown, yet it must take the focus
    // and answer Return like the first ones.
    card->setFocus(Qt::TabFocusReason);
    QTest::keyClick(card, Qt::Key_Return);
    ASSERT_EQ(tapped.size(), 1);
    EXPECT_EQ(tapped.first().first().value<SocialPost>().id, card->post().id);
}

TEST_F(CrowdedCalendar, TabWalksAWeekColumnFromItsHeaderThroughItsCardsToItsAdd)
{
    page._setViewMode(content_calendar::ViewMode::week);
    settleLongLists();
    auto *column = page.findChild<QWidget *>(u"weekColumn_"_s + day.toString(Qt::ISODate));
    ASSERT_NE(column, nullptr);
    auto *header = column->findChild<QWidget *>(u"weekColumnHeader"_s);
    auto *add = column->findChild<QWidget *>(u"addButton"_s);
    auto *cards = column->findChild<LazyColumn *>(u"weekCards"_s);
    ASSERT_TRUE(header && add && cards);
    // Shift+Tab leaves the header for what stands before the week, not for the row of columns.
    header->setFocus(Qt::TabFocusReason);
    QTest::keyClick(header, Qt::Key_Backtab);
    auto *weekScroll = page.findChild<QWidget *>(u"weekScroll"_s);
    EXPECT_NE(QApplication::focusWidget(), weekScroll);
    // Not only the scroll area itself: no widget inside it may get the focus either, as this
    // header belongs to the first stop for Shift+Tab only if everything before it lies outside the
    // week.
    EXPECT_FALSE(weekScroll->isAncestorOf(QApplication::focusWidget()));
    header->setFocus(Qt::TabFocusReason);
    QTest::keyClick(header, Qt::Key_Tab);
    settleLongLists();
    EXPECT_EQ(QApplication::focusWidget(), cards->rowWidget(0));
    // Far down the list, after its first cards were dropped, Shift+Tab from "Add" reaches the last card.
    auto *scroll = page.findChild<QScrollArea *>(u"calendarScroll"_s);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    // Waits for the last card to exist, as Tab order can only lead to widgets that are built.
    ASSERT_TRUE(longListsUntil([&] { return cards->rowWidget(cards->count() - 1) != nullptr; }));
    add->setFocus(Qt::TabFocusReason);
    QTest::keyClick(add, Qt::Key_Backtab);
    settleLongLists();
    EXPECT_EQ(QApplication::focusWidget(), cards->rowWidget(cards->count() - 1));
    // Back at the top, its first cards built anew, Tab from the header reaches the first card again.
    header->setFocus(Qt::TabFocusReason);
    scroll->verticalScrollBar()->setValue(0);
    // Waits until the last card is dropped as well, so the order is tested on first cards that
    // were built again after the others had gone.
    ASSERT_TRUE(longListsUntil([&] { return cards->rowWidget(0) != nullptr && cards->rowWidget(cards->count() - 1) == nullptr; }));
    QTest::keyClick(header, Qt::Key_Tab);
    settleLongLists();
    EXPECT_EQ(QApplication::focusWidget(), cards->rowWidget(0));
}

TEST(LazyColumnOrder, ARowBuiltWhenNoOtherIsStandsWhereTheColumnStandsInTheTabOrder)
{
    QWidget window;
    window.resize(400, 500);
    auto *windowLayout = new QVBoxLayout(&window);
    auto *scroll = new QScrollArea(&window);
    scroll->setWidgetResizable(true);
    windowLayout->addWidget(scroll);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    auto *before = new QPushButton(u"Before"_s, content);
    layout->addWidget(before);
    auto *rows = new LazyColumn(
        40, [](int row, QWidget *parent) -> QWidget * {
            // Made with the parent that the column passes in, so the column's side owns it. The
            // fixed height makes the 40 rows 1600 px tall.
            auto *button = new QPushButton(u"Row %1"_s.arg(row), parent);
            button->setFixedHeight(40);
            return button;
        },
        40, 4, content);
    layout->addWidget(rows);
    // Far enough below the rows that scrolling there leaves none of them in view or built.
    layout->addSpacing(4000);
    auto *after = new QPushButton(u"After"_s, content);
    layout->addWidget(after);
    scroll->setWidget(content);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settleLongLists();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    // With no row left, a new one has no built neighbour to be placed after in the tab order. New
    // widgets otherwise go to the end of it, which here would be behind the After button.
    ASSERT_TRUE(longListsUntil([&] { return rows->builtCount() == 0; }));
    scroll->verticalScrollBar()->setValue(0);
    ASSERT_TRUE(longListsUntil([&] { return rows->rowWidget(0) != nullptr; }));
    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    // Tab from the button above has to reach the first row and not skip to the button below the
    // column.
    EXPECT_EQ(QApplication::focusWidget(), rows->rowWidget(0));
}

TEST(LazyColumnOrder, AColumnHiddenInAShownWindowWaitsForItsShowInsteadOfFillingAgainAndAgain)
{
    QWidget window;
    window.resize(400, 500);
    auto *layout = new QVBoxLayout(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *host = new QWidget(&window);
    // Giving the layout its widget installs it there, so the pointer need not be kept;
    // host->layout() returns it below.
    new QVBoxLayout(host);
    // Hidden before it joins the shown window's layout, so the column inside never gets a show
    // event until the test asks for it.
    host->hide();
    layout->addWidget(host);
    // As a view not shown yet builds its lists: in a shown window, under a hidden parent.
    auto *rows = new LazyColumn(
        200, [](int row, QWidget *parent) -> QWidget * {
            auto *button = new QPushButton(u"Row %1"_s.arg(row), parent);
            button->setFixedHeight(40);
            return button;
        },
        40, 4, host);
    host->layout()->addWidget(rows);
    struct Calls : QObject {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // Queued calls reach an object as MetaCall events, so this counts how often the column
            // asks itself for another turn.
            count += event->type() == QEvent::MetaCall ? 1 : 0;
            // Lets each event through, so counting does not change what the column does.
            return false;
        }
    } calls;
    rows->installEventFilter(&calls);
    settleLongLists();
    // After a first settling the counter must stand still. A column that kept queueing its fill
    // while hidden would raise it on every pass and use the processor without end.
    const int settled = calls.count;
    // How many rows are built while hidden is left open; the number just may not change until the
    // host is shown, and must grow after that.
    const int built = rows->builtCount();
    settleLongLists();
    EXPECT_EQ(calls.count, settled);
    EXPECT_EQ(rows->builtCount(), built);
    // Shown, it builds the rows in view first and its margin just after.
    host->show();
    ASSERT_TRUE(longListsUntil([&] { return rows->builtCount() > built; }));
}
