/*
 * Checks the month grid, its chip labels, the local zone helper and the weekly summary card,
 * largely by reaching one result in two ways. A grid or card that was drawn and then changed has
 * to match one built afresh in the final state, which exposes anything stale kept from before. The
 * picture tests go through ShownGrid, which fills, sizes and shows a MonthGrid and then lets
 * queued work run. Theme colours and the TZ variable belong to the whole process, so the tests
 * that change them put the old values back.
 */
#include "Theme/app_theme.h"
#include "Theme/theme_controller.h"
#include "Workspace/Calendar/calendar_insights.h"
#include "Workspace/Calendar/calendar_logic.h"
#include "Workspace/Calendar/calendar_style.h"
#include "Workspace/Calendar/month_grid.h"

#include <QApplication>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace content_calendar;

namespace {

QDate firstOfMonth() { return QDate(2029, 5, 1); }

// The day counts from 1, and the hour is local time turned into UTC, so the post lands on the
// intended local day in whichever zone the machine runs. The status follows from the number: post
// 6 gets the enum value 2.
SocialPost numberedPost(int n, const QString &platform, int day, int hour, QString text = {})
{
    SocialPost p;
    p.id = u"post-%1"_s.arg(n);
    p.platform = platform;
    p.status = PostStatus(n % 4);
    p.text = text.isEmpty() ? u"Post %1 of the month, long enough to be cut on its chip"_s.arg(n) : text;
    p.createdAt = QDateTime(firstOfMonth().addDays(day - 1), QTime(hour, 0)).toUTC();
    p.scheduledAt = p.createdAt;
    return p;
}

// Posts over a few days with ties in time, so that the order within a day matters.
QList<SocialPost> samplePosts()
{
    const char *const platforms[] = {"linkedin", "twitter", "instagram"};
    QList<SocialPost> posts;
    // Days run from 1 to 6 and hours from 8 to 11. Posts 1, 7 and 13 all fall on day 2, at 9, 11
    // and 9 o'clock, so the first and third tie.
    for (int n = 0; n < 40; ++n)
        posts.append(numberedPost(n, QString::fromLatin1(platforms[n % 3]), 1 + n % 6, 8 + (n * 5) % 4));
    return posts;
}

// Reduces posts to their ids, so that a comparison covers which posts there are and their order,
// and nothing else.
QStringList ids(const QList<SocialPost> &posts)
{
    QStringList out;
    for (const SocialPost &p : posts)
        out << p.id;
    return out;
}

// A grid shown in a window of its own, as the calendar shows it.
struct ShownGrid {
    MonthGrid grid;
    explicit ShownGrid(const QList<SocialPost> &posts, int width = 900)
    {
        // Month and posts go in before heightForWidth is asked, so the height is taken for this
        // content.
        grid.setMonth(firstOfMonth());
        grid.setPosts(posts);
        grid.resize(width, grid.heightForWidth(width));
        grid.show();
        (void)QTest::qWaitForWindowExposed(&grid);
        settle();
    }
    // Lets the idle work (the labels laid out ahead) run to its end.
    static void settle()
    {
        // Handling one event may queue another, so a single pass could leave follow-up work
        // undone. This serves the whole application, including other grids on show.
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
    }
    // The grab renders the entire widget through a paint event, so anything recording paints sees
    // a full repaint here.
    QImage picture() { return grid.grab().toImage(); }
};

// Keeps the colours active at construction and puts them back when the scope ends, also when a
// failed ASSERT leaves the test early. If none were active, the theme is cleared instead.
class ThemeScope {
public:
    ThemeScope() : _before(AppTheme::instance().activeColors()) {}
    ~ThemeScope()
    {
        if (_before)
            AppTheme::instance().apply(AppTheme::build(*_before));
        else
            AppTheme::instance().clearForTesting();
    }

private:
    std::optional<AppColors> _before;
};

} // namespace

// The expected list is built the plain way, by filtering the posts first and grouping them by day
// afterwards. Day 7 has no posts and no sample post is on youtube, so empty days and a filter that
// matches nothing are covered too.
TEST(MonthGrid, ANarrowedDayHoldsThePlatformsPostsInTheOrderOfGroupingThemAlone)
{
    const QList<SocialPost> posts = samplePosts();
    MonthGrid grid;
    grid.setMonth(firstOfMonth());
    grid.setPosts(posts);
    // Back and forth, so that a narrowing is never built on the one before it.
    const std::optional<QString> filters[] = {u"twitter"_s, std::nullopt, u"linkedin"_s, u"youtube"_s, u"instagram"_s, std::nullopt};
    for (const std::optional<QString> &filter : filters) {
        grid.setPlatformFilter(filter);
        const LocalZoneScope zone;
        for (int day = 1; day <= 7; ++day) {
            const QDate date = firstOfMonth().addDays(day - 1);
            EXPECT_EQ(ids(grid.postsOn(date)), ids(postsForDay(visiblePosts(posts, filter), date)))
                << filter.value_or(u"all"_s).toStdString() << " on day " << day;
        }
    }
}

TEST(MonthGrid, ALaidOutLabelNeverOutlivesItsTextWidthFontOrFilter)
{
    // Each case paints the grid, changes one thing and paints again; the picture must be the one
    // a grid built afresh in the new state paints.
    struct Case {
        const char *what;
        std::function<void(QList<SocialPost> &, int &)> changeState;   // the posts and the width
        // Applied to the painted grid and to the fresh one alike. Either function may be left
        // empty, hence the checks before the calls.
        std::function<void(MonthGrid &)> changeGrid;
    };
    // The edited posts keep their ids, so a label remembered by id alone would still show the old
    // words.
    const Case cases[] = {
        {"an edited text", [](QList<SocialPost> &posts, int &) { posts[0].text = u"Rewritten: a shorter line"_s; }, {}},
        {"an emptied text", [](QList<SocialPost> &posts, int &) { posts[3].text = u"  "_s; }, {}},
        {"a narrower window", [](QList<SocialPost> &, int &width) { width = 700; }, {}},
        {"a bold font", {}, [](MonthGrid &grid) {
             QFont bold = grid.font();
             bold.setBold(true);
             grid.setFont(bold);
         }},
        {"a platform filter", {}, [](MonthGrid &grid) { grid.setPlatformFilter(u"twitter"_s); }},
    };
    for (const Case &c : cases) {
        QList<SocialPost> posts = samplePosts();
        int width = 900;
        // The picture taken from this grid makes it draw its labels in the old state; without that
        // there would be nothing stale to find.
        ShownGrid painted(posts, width);
        (void)painted.picture();
        if (c.changeState)
            c.changeState(posts, width);
        // Runs for every case, even where posts and width are unchanged. The resize comes before
        // changeGrid, as it does in the fresh grid's constructor, so both heights are measured
        // with the old font and filter and the pictures have the same size.
        painted.grid.setPosts(posts);
        painted.grid.resize(width, painted.grid.heightForWidth(width));
        if (c.changeGrid)
            c.changeGrid(painted.grid);
        ShownGrid::settle();

        ShownGrid fresh(posts, width);
        if (c.changeGrid)
            c.changeGrid(fresh.grid);
        ShownGrid::settle();
        EXPECT_TRUE(painted.picture() == fresh.picture()) << c.what;
    }
}

TEST(MonthGrid, ChipsTakeTheNewThemeOverTheirLaidOutLabels)
{
    // Declared first, so it is destroyed last: both grids are gone before the previous theme
    // returns.
    const ThemeScope restore;
    const QList<SocialPost> posts = samplePosts();
    AppTheme::instance().apply(AppTheme::build(ThemeController::instance().activeLightColors()));
    ShownGrid painted(posts);
    const QImage light = painted.picture();
    AppTheme::instance().apply(AppTheme::build(ThemeController::instance().activeDarkColors()));
    // Building the second grid also runs the event loop, which lets the first one handle the theme
    // change before its picture is taken.
    ShownGrid fresh(posts);
    const QImage dark = painted.picture();
    // Agreement with the fresh grid would also hold if neither had changed its colours, so the
    // picture must differ from the light one as well.
    EXPECT_FALSE(dark == light);
    EXPECT_TRUE(dark == fresh.picture());
}

// QPainter's own drawText is the reference: the text shortened by labelText is drawn directly, and
// ChipLabels has to give the same pixels. The inputs include empty text, line breaks, an emoji
// that takes two UTF-16 units and right-to-left script.
TEST(ChipLabels, DrawTheTextAsDrawTextDrawsItElided)
{
    const QString texts[] = {
        u"Quarterly roadmap: what ships next and who it helps"_s,
        u"Short"_s,
        u""_s,
        u"Line one\nline two\tand a tab"_s,
        u"Ünïcödé ✓ and an emoji 🎉 in the middle of the line"_s,
        u"اللغة العربية في سطر طويل بما يكفي ليقطع"_s,
    };
    const int widths[] = {4, 40, 98, 300};
    for (const qreal dpr : {1.0, 1.25, 2.0}) {
        for (const bool bold : {false, true}) {
            QFont font = QApplication::font();
            font.setPixelSize(11);
            font.setBold(bold);
            for (const QString &text : texts) {
                for (const int width : widths) {
                    SocialPost p;
                    p.id = u"p"_s;
                    p.text = text;
                    // Placed off the origin, so that a label drawn without the rectangle's offset
                    // would show. The widest case still fits the canvas: 23 + 300 is 323 of 360.
                    const QRect rect(23, 5, width, 22);
                    // The image is sized in device pixels, 450 wide at ratio 1.25, while painting
                    // still uses the logical 360.
                    QImage expected(QSize(360, 34) * dpr, QImage::Format_ARGB32_Premultiplied);
                    expected.setDevicePixelRatio(dpr);
                    expected.fill(Qt::white);
                    QImage drawn = expected.copy();
                    {
                        QPainter painter(&expected);
                        painter.setRenderHint(QPainter::Antialiasing);
                        painter.setFont(font);
                        painter.setPen(Qt::darkBlue);
                        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                                         calendar_style::ChipLabels::labelText(p, font, width));
                    }
                    // Made new for each combination, so the first round cannot borrow a label laid
                    // out for another width or font.
                    calendar_style::ChipLabels labels;
                    // Twice: the second paint draws the label laid out by the first.
                    for (int round = 0; round < 2; ++round) {
                        // Without clearing, the smooth edges of the second drawing would blend
                        // with the first and come out darker.
                        drawn.fill(Qt::white);
                        QPainter painter(&drawn);
                        painter.setRenderHint(QPainter::Antialiasing);
                        painter.setPen(Qt::darkBlue);
                        labels.draw(painter, rect, p, font);
                    }
                    EXPECT_TRUE(drawn == expected) << text.toStdString() << " at " << width << " px, ratio " << dpr
                                                   << (bold ? ", bold" : "");
                }
            }
        }
    }
}

TEST(MonthGrid, ARedditChipShowsTheSubmissionsTitle)
{
    // The post of a Reddit submission keeps its body as text and the title beside it.
    auto submission = [](const QString &text, std::optional<QJsonObject> data) {
        // Number, day and hour are fixed, so two submissions share id, status and time, and their
        // chips can differ only through text and title.
        SocialPost p = numberedPost(1, u"reddit"_s, 3, 9, text);
        p.platformData = std::move(data);
        return p;
    };
    const QJsonObject titled{{u"subreddit"_s, u"cpp"_s}, {u"title"_s, u"Title of the thread"_s}};
    struct Case { SocialPost post; const char *shown; };
    // A title made of blanks counts as none, so the body is shown, just as when there is no
    // platform data at all.
    const Case cases[] = {
        {submission(u"The body under it"_s, titled), "Title of the thread"},
        {submission(u"The body under it"_s, QJsonObject{{u"title"_s, u"  "_s}}), "The body under it"},
        {submission(u"The body under it"_s, std::nullopt), "The body under it"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(postHeadline(c.post), QString::fromUtf8(c.shown));
        ShownGrid shown({c.post});
        ShownGrid expected({submission(QString::fromUtf8(c.shown), std::nullopt)});
        EXPECT_TRUE(shown.picture() == expected.picture()) << c.shown;
    }
    // Other platforms keep their text even with a title among their own fields.
    SocialPost linkedIn = submission(u"The body under it"_s, titled);
    linkedIn.platform = u"linkedin"_s;
    EXPECT_EQ(postHeadline(linkedIn), u"The body under it"_s);

    // A title edited after the chip was drawn is drawn anew, not the label made before.
    ShownGrid grid({submission(u"The body under it"_s, titled)});
    const QImage before = grid.picture();
    // Id and text stay the same; only the title inside the platform data changes, so a label
    // checked against the text field alone would be kept.
    grid.grid.setPosts({submission(u"The body under it"_s, QJsonObject{{u"title"_s, u"Another title"_s}})});
    ShownGrid::settle();
    ShownGrid renamed({submission(u"Another title"_s, std::nullopt)});
    EXPECT_FALSE(grid.picture() == before);
    EXPECT_TRUE(grid.picture() == renamed.picture());
}

TEST(CalendarLogic, OneZoneScopeReadsEveryTimeAsTheSystemZoneDoes)
{
    // Times on both sides of clock changes, out of order, so that the scope reuses and looks up
    // the stretches between transitions in every order.
    const QDateTime times[] = {
        QDateTime(QDate(2029, 3, 11), QTime(6, 59), Qt::UTC),  QDateTime(QDate(2029, 11, 4), QTime(6, 30), Qt::UTC),
        QDateTime(QDate(2029, 3, 11), QTime(7, 0), Qt::UTC),   QDateTime(QDate(2029, 3, 25), QTime(1, 0), Qt::UTC),
        QDateTime(QDate(2029, 3, 25), QTime(0, 59), Qt::UTC),  QDateTime(QDate(2029, 10, 28), QTime(0, 59), Qt::UTC),
        QDateTime(QDate(2029, 10, 28), QTime(1, 0), Qt::UTC),  QDateTime(QDate(2029, 4, 1), QTime(12, 0), Qt::UTC),
        QDateTime(QDate(2029, 11, 4), QTime(5, 59), Qt::UTC),  QDateTime(QDate(1969, 7, 20), QTime(20, 17), Qt::UTC),
        QDateTime(QDate(2041, 6, 30), QTime(23, 59), Qt::UTC), QDateTime(QDate(2029, 3, 11), QTime(6, 59), Qt::UTC),
        QDateTime(),
    };
    // In New York, 06:59 UTC on 11 March reads 01:59 and 07:00 reads 03:00. On 4 November 05:59
    // UTC reads 01:59 but 06:30 reads 01:30, so a later instant shows an earlier clock time.
    const char *const zones[] = {"America/New_York", "Europe/Berlin", "Australia/Sydney", "Asia/Kolkata", "UTC"};
    // An unset variable and an empty one both come back from qgetenv as an empty array, so whether
    // it was set is kept apart.
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    const QByteArray before = qgetenv("TZ");
    for (const char *zone : zones) {
        qputenv("TZ", zone);
        // The C library holds on to the zone it has read; tzset makes it read the changed TZ.
        tzset();
        QList<SocialPost> posts;
        for (const QDateTime &at : times) {
            SocialPost p;
            p.createdAt = at;
            posts.append(p);
        }
        // These readings must be made before the scope exists, because postDate is called the same
        // way with and without it. The scope ends with the loop body, so none carries over to the
        // next zone.
        QList<QDateTime> plain;
        for (const SocialPost &p : posts)
            plain.append(postDate(p));
        const LocalZoneScope scope;
        for (qsizetype i = 0; i < posts.size(); ++i) {
            const QDateTime scoped = postDate(posts[i]);
            // Equality of two QDateTime values compares instants, which can agree while the local
            // readings differ, so date and time are checked as well.
            EXPECT_EQ(scoped, plain[i]) << zone << " " << times[i].toString(Qt::ISODate).toStdString();
            EXPECT_EQ(scoped.date(), plain[i].date()) << zone << " " << times[i].toString(Qt::ISODate).toStdString();
            EXPECT_EQ(scoped.time(), plain[i].time()) << zone << " " << times[i].toString(Qt::ISODate).toStdString();
        }
    }
    if (hadZone)
        qputenv("TZ", before);
    else
        qunsetenv("TZ");
    tzset();
}

TEST(CalendarInsights, ASummaryCardTakingNewFiguresReadsAsOneBuiltForThem)
{
    // Lists object names with their texts, so a missing, added or reordered label shows up as well
    // as a wrong figure.
    const auto texts = [](QWidget *card) {
        QStringList out;
        for (const QLabel *label : card->findChildren<QLabel *>())
            out << label->objectName() + u'=' + label->text();
        return out;
    };
    WeekSummary first;
    first.start = QDate(2029, 5, 6);
    first.scheduled = 3;
    first.drafts = 1;
    first.failed = 2;
    first.notes = {u"2 posts failed to publish"_s};
    // Same shape means one note, as before, and failures still above zero. The published count set
    // to 4 does not stand in the way of an update in place.
    WeekSummary sameShape = first;
    sameShape.start = QDate(2029, 5, 13);
    sameShape.scheduled = 9;
    sameShape.published = 4;
    sameShape.failed = 1;
    sameShape.notes = {u"1 post failed to publish"_s};
    WeekSummary noFailures = sameShape;
    noFailures.failed = 0;
    noFailures.notes = {};
    WeekSummary moreNotes = sameShape;
    moreNotes.notes << u"Overloaded: Mon"_s;

    struct Case { const char *what; const WeekSummary &next; bool inPlace; };
    const Case cases[] = {
        {"other counts and notes", sameShape, true},
        {"no failures any more", noFailures, false},
        {"one note more", moreNotes, false},
    };
    for (const Case &c : cases) {
        QWidget host;
        QWidget *card = calendar_insights::weeklySummaryCard(first, &host);
        const QStringList left = texts(card);
        // False means the card was not updated for the new figures. It must then read exactly as
        // before, with no half-done change.
        ASSERT_EQ(calendar_insights::updateWeeklySummaryCard(card, c.next), c.inPlace) << c.what;
        if (!c.inPlace) {
            EXPECT_EQ(texts(card), left) << c.what;
            continue;
        }
        QWidget freshHost;
        EXPECT_EQ(texts(card), texts(calendar_insights::weeklySummaryCard(c.next, &freshHost))) << c.what;
    }
}

namespace {

// The region each paint of the widget covered, since the last take().
class MonthGridPaints final : public QObject {
public:
    explicit MonthGridPaints(QWidget *widget) { widget->installEventFilter(this); }
    QRegion take() { return std::exchange(_painted, QRegion()); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            _painted += static_cast<QPaintEvent *>(event)->region();
        // Returning false passes the event on, so the widget still paints itself.
        return false;
    }

private:
    QRegion _painted;
};

} // namespace

TEST(MonthGrid, ThePointerMovingOverTheMonthRepaintsTheCellItLeavesAndTheOneItReachesOnly)
{
    const QDate today = QDate::currentDate();
    // Days whose hover shows: not today, whose own border wins.
    const auto notToday = [&](int day) { return firstOfMonth().addDays(day - 1) == today ? firstOfMonth().addDays(day + 1) : firstOfMonth().addDays(day - 1); };
    // A day that happens to be today moves two days on: 2 becomes 4, which still has posts, while
    // 21 becomes 23 and 24 becomes 26, which have none.
    const QDate busy = notToday(2), empty = notToday(21), other = notToday(24);
    ShownGrid shown(samplePosts());
    MonthGrid &grid = shown.grid;
    ASSERT_FALSE(grid.postsOn(busy).isEmpty());
    ASSERT_TRUE(grid.postsOn(empty).isEmpty());
    const QImage resting = shown.picture();
    MonthGridPaints paints(&grid);
    std::optional<QDate> before;
    for (const QDate &day : {busy, empty, other}) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        paints.take();   // a grab paints the whole grid
        const QPointF at = grid.cellRect(day).center();
        QMouseEvent move(QEvent::MouseMove, at, grid.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&grid, &move);
        ShownGrid::settle();
        // On the first move there is no cell to leave, so only the reached one may be painted.
        const QRegion changed = QRegion(grid.cellRect(day)) + (before ? QRegion(grid.cellRect(*before)) : QRegion());
        const QRegion painted = paints.take();
        // Two subtractions instead of one equality, so that a failure tells too much painting from
        // too little.
        EXPECT_TRUE(painted.subtracted(changed).isEmpty()) << "only the changed cells";
        EXPECT_TRUE(changed.subtracted(painted).isEmpty()) << "both changed cells";
        EXPECT_FALSE(shown.picture() == resting) << "the hovered cell looks hovered";
        before = day;
    }
    // Drops the full repaint caused by the last picture in the loop, so that only the repaint
    // after leaving is counted.
    paints.take();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&grid, &leave);
    ShownGrid::settle();
    EXPECT_TRUE(paints.take() == QRegion(grid.cellRect(other)));
    EXPECT_TRUE(shown.picture() == resting);
}
