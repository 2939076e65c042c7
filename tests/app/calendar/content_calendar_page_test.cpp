/*
 * Drives the content calendar page through clicks, keys, drag events and window sizes, and checks
 * what it shows against the posts the API has stored. Posts go in through the API first; then
 * open() pushes the page and waits for its load, so a post added later needs a further load to
 * appear. Answers and rebuilt widgets arrive from the event loop, which is why the tests poll with
 * waitUntil and look widgets up again after a step that may replace them. A move travels as a post
 * id in mime data, and stored() reads back the time that was sent. Scheduled times go out as UTC
 * text and are compared as local time.
 */
#include "Routes/page_registry.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/icon_view.h"
#include "UI/icons.h"
#include "Workspace/Calendar/calendar_cards.h"
#include "Workspace/Calendar/calendar_logic.h"
#include "Workspace/Calendar/calendar_views.h"
#include "Workspace/Calendar/content_calendar_page.h"
#include "Workspace/Calendar/day_post_row.h"
#include "Workspace/Calendar/month_grid.h"
#include "app/publishing/publishing_fixture.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QUrl>
#include <QTemporaryDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// The colour of an icon's most opaque pixel as drawn in the mode.
QRgb calendarIconInk(const QIcon &icon, QIcon::Mode mode)
{
    // The ratio of 1.0 keeps the picture at one image pixel per logical pixel. ARGB32 is not
    // premultiplied, so a half transparent edge pixel still carries the icon's full colour instead
    // of a darkened one.
    const QImage image = icon.pixmap(QSize(24, 24), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
    // Starts fully transparent and is replaced on a strictly greater alpha, so among equally
    // opaque pixels the first one from the top left is kept.
    QRgb best = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > qAlpha(best))
                best = image.pixel(x, y);
        }
    }
    // QColor drops the alpha of a QRgb and rgb() returns an opaque value, so an ink found at alpha
    // 200 still equals the theme colour's rgb(). An icon with no visible pixel comes out as opaque
    // black.
    return QColor(best).rgb();
}


// Adds to the publishing fixture what the calendar tests share: posts put in through the API, a
// page that has finished loading, a look at the stored record, and drops on the month grid.
class CalendarScreen : public publishing_tests::PublishingScreen {
protected:
    // Creates a post and hands back the result of the API task, which the tests use as its id. The
    // time is taken as the caller gives it and converted to UTC text on the way out; an empty
    // workspace stands for the fixture's own one.
    QString addPost(const QString &platform, const QString &status, const QDateTime &scheduled, QString text = u"Post"_s,
                    QString workspace = {}, const QJsonObject &extra = {})
    {
        QJsonObject body{{u"workspace_id"_s, workspace.isEmpty() ? workspaceId : workspace},
                         {u"platform"_s, platform},
                         {u"text"_s, text},
                         {u"status"_s, status},
                         {u"scheduled_at"_s, content_calendar::utcText(scheduled)}};
        // Goes in last, and inserting into a QJsonObject replaces a key that is already there, so
        // extra can override the standard fields as well as add new ones.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            body.insert(it.key(), it.value());
        return runTask(ApiService::createSocialPost(body));
    }
    // Posts that a test expects in the first load must be added before this call. It uses EXPECT
    // and not ASSERT because a fatal assertion returns without a value, which a function with a
    // result can't do; a load that times out is reported and the page is returned all the same.
    ContentCalendarPage *open()
    {
        auto *page = new ContentCalendarPage(std::nullopt);
        closed = push(page);
        EXPECT_TRUE(waitUntil([&] { return !page->isLoading(); }));
        return page;
    }
    // Reads the posts anew at each call, so it can be polled inside waitUntil. An unknown id gives
    // an empty object, whose fields read as empty strings: a comparison then fails instead of
    // crashing.
    QJsonObject stored(const QString &id)
    {
        for (const QJsonObject &post : posts()) {
            if (post.value(u"id"_s).toString() == id)
                return post;
        }
        return {};
    }
    // Sends a drop of the post's id onto a day of the grid, as a drag from any view would.
    bool drop(MonthGrid *grid, const QString &postId, const QDate &day)
    {
        // The events hold a plain pointer to this data and don't own it. It may live on the stack
        // because sendEvent delivers at once and returns only when the grid has handled the event.
        QMimeData mime;
        mime.setData(QString::fromLatin1(calendar_drag::kPostMime), postId.toUtf8());
        const QPoint at = grid->cellRect(day).center();
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid, &enter);
        QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid, &move);
        // A refusal shows on the move, and a drop must not follow it. The false returned here
        // therefore means the day did not take the post, before any drop was sent.
        if (!move.isAccepted())
            return false;
        QDropEvent dropEvent(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid, &dropEvent);
        return dropEvent.isAccepted();
    }
    // Set by open(). The Escape test reads its done flag to tell whether the calendar page itself
    // has been left.
    std::shared_ptr<publishing_tests::Closed> closed;
};

// Gives a local time in the current month, so the post falls in the month the page opens on. The
// day has to exist in every month, February included; the tests stay between 2 and 12. Callers
// that need just the date pass 0, 0 and take date().
QDateTime thisMonth(int day, int hour, int minute)
{
    const QDate today = QDate::currentDate();
    return QDateTime(QDate(today.year(), today.month(), day), QTime(hour, minute));
}

// True when the file opened and all the bytes were taken. The file is closed as the function
// returns, which flushes it, so the page can read the rows straight afterwards.
bool writeCalendarCsv(const QString &path, const QByteArray &rows)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(rows) == rows.size();
}

} // namespace

// Checks the page's registration and its opening state: the workspace, its name in the selector,
// the title of the current month and the posts under their local day.
TEST_F(CalendarScreen, IsRegisteredAndShowsTheFirstWorkspacesPostsOnTheirLocalDays)
{
    ASSERT_TRUE(pages::has(u"ContentCalendarPage"_s));
    // The later post is created first. If the grid kept the order of creation, the 7:00 post would
    // be last; finding this one last shows that the day is sorted by time.
    const QString late = addPost(u"linkedin"_s, u"scheduled"_s, thisMonth(10, 23, 30));
    addPost(u"twitter"_s, u"draft"_s, thisMonth(10, 7, 0));
    auto *page = open();
    EXPECT_EQ(page->workspace()->id, workspaceId);
    EXPECT_EQ(findByObjectName<QComboBox>(page, u"workspaceSelector"_s)->currentText(), u"Northwind"_s);
    // 23:30 local goes out as UTC and still stands on the 10th here, whatever the offset.
    const QList<SocialPost> tenth = page->monthGrid()->postsOn(thisMonth(10, 0, 0).date());
    // Fatal, because last() on an empty list is undefined and the lines below depend on there
    // being an entry.
    ASSERT_EQ(tenth.size(), 2);
    EXPECT_EQ(tenth.last().id, late);
    EXPECT_EQ(content_calendar::postDate(tenth.last()).time(), QTime(23, 30));
    EXPECT_EQ(textOf(findByObjectName(page, u"calendarTitle"_s)),
              content_calendar::dateTitle(content_calendar::ViewMode::month, QDate::currentDate()));
    // The page opens on the current day, so there is nowhere for the button to go and it is
    // disabled. The next test sees it enabled after a step to another month.
    EXPECT_FALSE(findByObjectName<QPushButton>(page, u"todayButton"_s)->isEnabled());
}

// Both posts stand on the 3rd and differ in platform, so the number of posts on that one day shows
// whether the filter is on: 2 without it, 1 with it.
TEST_F(CalendarScreen, PlatformChipsNarrowTheGridAndAStepMovesTheMonth)
{
    addPost(u"linkedin"_s, u"scheduled"_s, thisMonth(3, 9, 0));
    addPost(u"twitter"_s, u"draft"_s, thisMonth(3, 10, 0));
    auto *page = open();
    const QDate third = thisMonth(3, 0, 0).date();
    click(findByObjectName(page, u"platformChip_twitter"_s));
    pump(10);
    EXPECT_EQ(page->platformFilter(), u"twitter"_s);
    // Fatal so that first() below has an entry to read. Size and platform are checked together, as
    // one post left over could also be the wrong one.
    ASSERT_EQ(page->monthGrid()->postsOn(third).size(), 1);
    EXPECT_EQ(page->monthGrid()->postsOn(third).first().platform, u"twitter"_s);
    EXPECT_TRUE(findByObjectName<QPushButton>(page, u"platformChip_twitter"_s)->isChecked());
    click(findByObjectName(page, u"platformChipAll"_s));
    pump(10);
    // No filter is an empty optional, not an empty string, and choosing the chip for all platforms
    // has to bring that state back.
    EXPECT_EQ(page->platformFilter(), std::nullopt);
    EXPECT_EQ(page->monthGrid()->postsOn(third).size(), 2);

    // Each platform chip keeps room for its whole label and icon; a narrow window scrolls the row.
    for (QPushButton *chip : findByObjectName(page, u"platformFilters"_s)->findChildren<QPushButton *>()) {
        // The measure below adds the icon's width to the label's, so it is applied to chips that
        // have an icon.
        if (chip->icon().isNull())
            continue;
        // With a label 60 px wide and an icon of 16 px, for example, the minimum width must be at
        // least 76 px. A smaller minimum would let the layout squeeze the chip and cut its text.
        EXPECT_GE(chip->minimumWidth(), chip->fontMetrics().horizontalAdvance(chip->text()) + chip->iconSize().width())
            << chip->text().toStdString();
    }

    click(findByObjectName(page, u"nextButton"_s));
    // A step lands on the first of the next month at the start of the day, not on the same day
    // number. From 31 January, addMonths(1) gives the last day of February, and the expected focus
    // is 1 February.
    const QDate next = QDate::currentDate().addMonths(1);
    EXPECT_EQ(page->focusedDay(), QDate(next.year(), next.month(), 1).startOfDay());
    EXPECT_TRUE(findByObjectName<QPushButton>(page, u"todayButton"_s)->isEnabled());
    click(findByObjectName(page, u"todayButton"_s));
    EXPECT_EQ(page->focusedDay().date(), QDate::currentDate());
}

// Each move is checked in three places: the grid's target day, the stored record, and the message
// in the window. A drop names only a day, so the clock time has to come from the post itself.
TEST_F(CalendarScreen, DroppingAPostKeepsItsLocalClockTimeAndSendsUtc)
{
    const QString scheduled = addPost(u"linkedin"_s, u"scheduled"_s, thisMonth(4, 14, 30));
    const QString failed = addPost(u"linkedin"_s, u"failed"_s, thisMonth(5, 9, 5));
    const QString published = addPost(u"linkedin"_s, u"published"_s, thisMonth(6, 8, 0));
    auto *page = open();
    MonthGrid *grid = page->monthGrid();
    struct Case { QString id; QDate to; QTime kept; };
    // The target days start out empty, so one post on them can only be the one just moved. The odd
    // minutes, 14:30 and 9:05, would expose a time that was rounded or reset to a default.
    const Case cases[] = {{scheduled, thisMonth(8, 0, 0).date(), QTime(14, 30)},
                          {failed, thisMonth(9, 0, 0).date(), QTime(9, 5)}};
    for (const Case &c : cases) {
        ASSERT_TRUE(drop(grid, c.id, c.to));
        // Waits for both signs of the end: no post is marked as being moved any more, and the grid
        // shows the post on its new day. The next drop then starts from a settled page.
        ASSERT_TRUE(waitUntil([&] { return !page->reschedulingPostId() && grid->postsOn(c.to).size() == 1; }));
        const QJsonObject saved = stored(c.id);
        // The failed post ends as scheduled too: a move to a new day puts it back in line to be
        // published.
        EXPECT_EQ(saved.value(u"status"_s).toString(), u"scheduled"_s);
        const QDateTime sent = QDateTime::fromString(saved.value(u"scheduled_at"_s).toString(), Qt::ISODateWithMs);
        // Two QDateTime values compare as instants, so this holds in whatever zone the test runs.
        // Had 14:30 been sent as if it were UTC, the two would differ by the local offset.
        EXPECT_EQ(sent.toLocalTime(), QDateTime(c.to, c.kept));
        EXPECT_NE(findByTextContaining(page->window(), u"Moved to "_s + content_calendar::prettyDay(c.to)), nullptr);
    }
    // Moving it back again lands on the same clock time: nothing drifts by the offset.
    ASSERT_TRUE(drop(grid, scheduled, thisMonth(4, 0, 0).date()));
    ASSERT_TRUE(waitUntil([&] { return grid->postsOn(thisMonth(4, 0, 0).date()).size() == 1; }));
    EXPECT_EQ(content_calendar::postDate(grid->postsOn(thisMonth(4, 0, 0).date()).first()).time(), QTime(14, 30));

    // A published post is refused by the cell; a drop on the post's own day sends nothing.
    const QJsonObject before = stored(published);
    EXPECT_FALSE(drop(grid, published, thisMonth(12, 0, 0).date()));
    EXPECT_FALSE(drop(grid, u"not-a-post"_s, thisMonth(12, 0, 0).date()));
    // Since the loop above, the failed post stands on the 9th, so this is its own day. The cell
    // accepts the drop here, unlike the two before it.
    ASSERT_TRUE(drop(grid, failed, thisMonth(9, 0, 0).date()));
    // There is no event to wait for when nothing should happen, so the loop runs for a moment to
    // let an unwanted change come through before the record is compared.
    pump(50);
    EXPECT_EQ(stored(published), before);
    EXPECT_EQ(grid->postsOn(thisMonth(6, 0, 0).date()).size(), 1);
}

// Starts two loads back to back and checks that the page's workspace, its posts and the selector
// agree afterwards.
TEST_F(CalendarScreen, AnOverlappingLoadForAnotherWorkspaceNeverReplacesTheCurrentLists)
{
    const QString other = runTask(ApiService::createWorkspace(QJsonObject{{u"name"_s, u"Contoso"_s}}));
    addPost(u"linkedin"_s, u"draft"_s, thisMonth(2, 9, 0), u"Northwind post"_s);
    // Same day and hour as the post above but in the other workspace. Each workspace has exactly
    // one post, so a mixed or doubled list would not have the size 1 checked below.
    addPost(u"reddit"_s, u"draft"_s, thisMonth(2, 9, 0), u"Contoso post"_s, other);
    auto *page = open();
    auto *selector = findByObjectName<QComboBox>(page, u"workspaceSelector"_s);
    ASSERT_EQ(selector->count(), 2);
    // Picks the entry to leave for, so that the second selection comes back to the start. With the
    // fixture's workspace shown, first is 1 and 1 - first is 0.
    const int first = page->workspace()->id == workspaceId ? 1 : 0;
    // Two selections in a row: the second wins, whichever answer comes back last.
    page->_selectWorkspace(first);
    page->_selectWorkspace(1 - first);
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading(); }));
    // The loading flag can clear while the answer to the dropped selection is still under way.
    // Running the loop a little longer gives that answer its chance to overwrite the list.
    pump(50);
    ASSERT_EQ(page->posts().size(), 1);
    // Compares the parts of the page with each other rather than with a fixed id, so the check
    // doesn't depend on the order in which the selector lists the workspaces.
    EXPECT_EQ(page->posts().first().workspaceId, page->workspace()->id);
    EXPECT_EQ(page->workspace()->id, selector->currentData().toString());
}

// Covers the week's columns for keyboard and screen reader: the name each header announces, its
// count or warning, the order of the Tab stops, and what Space and Enter do.
TEST_F(CalendarScreen, WeekColumnHeadersSayTheirDayAndOpenItFromTheKeyboard)
{
    // The week starts on Sunday, so offsets from it name the weekdays: 1 is Monday, 3 is
    // Wednesday.
    const QDate sunday = content_calendar::weekStart(QDate::currentDate());
    addPost(u"linkedin"_s, u"draft"_s, QDateTime(sunday, QTime(9, 0)));
    addPost(u"x"_s, u"scheduled"_s, QDateTime(sunday, QTime(11, 0)));
    // Four posts, at 10:00, 11:00, 12:00 and 13:00: the smallest number above the limit of three
    // that makes a day overloaded.
    for (int i = 0; i < 4; ++i)
        addPost(u"linkedin"_s, u"scheduled"_s, QDateTime(sunday.addDays(3), QTime(10 + i, 0)));
    auto *page = open();
    click(findByObjectName(page, u"viewPillWeek"_s));
    // Every column has a header of the same name, so the search goes through the column of the
    // date first. It is repeated at each call because columns may be rebuilt.
    const auto headerOf = [&](const QDate &date) {
        return findByObjectName(findByObjectName(page, u"weekColumn_"_s + date.toString(Qt::ISODate)), u"weekColumnHeader"_s);
    };
    ASSERT_TRUE(waitUntil([&] { return headerOf(sunday.addDays(3)) != nullptr; }));
    // Offset from Sunday and the end of the name expected there. Sunday has two posts and gets a
    // plain count, Monday has none and says nothing more, Wednesday has four and gets the warning
    // before its count.
    const std::pair<int, QString> said[] = {{0, u", 2 items"_s}, {1, QString()}, {3, u", overloaded day (>3 posts), 4 items"_s}};
    for (const auto &[offset, tail] : said) {
        const QDate date = sunday.addDays(offset);
        QWidget *header = headerOf(date);
        ASSERT_NE(header, nullptr) << offset;
        // The note for today stands between the date and the count. On a Sunday the first header
        // therefore reads weekday, date, ", today" and then ", 2 items".
        const QString day = content_calendar::weekdayLong(date) + u", "_s + content_calendar::prettyDay(date)
                            + (date == QDate::currentDate() ? u", today"_s : QString());
        EXPECT_EQ(header->accessibleName(), day + tail) << offset;
        EXPECT_TRUE(header->focusPolicy() & Qt::TabFocus) << offset;
    }
    // The overloaded day's warning icon, and only it, has the tooltip; the busy day has a count.
    auto *overloaded = qobject_cast<WeekColumnHeader *>(headerOf(sunday.addDays(3)));
    ASSERT_NE(overloaded, nullptr);
    EXPECT_TRUE(overloaded->showsWarning());
    // The warning takes the place of the visible count, though the accessible name still gives the
    // number.
    EXPECT_FALSE(overloaded->showsCount());
    EXPECT_EQ(overloaded->toolTipAt(overloaded->warningRect().center()), u"Overloaded day (>3 posts)"_s);
    // A point in the corner lies off the icon, so the tooltip belongs to the icon's rectangle and
    // not to the header as a whole.
    EXPECT_EQ(overloaded->toolTipAt(QPoint(2, 2)), QString());
    auto *busy = qobject_cast<WeekColumnHeader *>(headerOf(sunday));
    EXPECT_TRUE(busy->showsCount());
    EXPECT_FALSE(busy->showsWarning());
    EXPECT_EQ(busy->toolTipAt(busy->rect().center()), QString());

    // Tab goes from Sunday's header through its cards to its "Add", which shows the ring and
    // says its name; Space runs it as a click does, opening the publisher.
    QWidget *sundayHeader = headerOf(sunday);
    // The reason matters: focus that came by Tab shows the ring, focus from the mouse does not, as
    // the checks on the button below show.
    sundayHeader->setFocus(Qt::TabFocusReason);
    auto *sundayColumn = findByObjectName(page, u"weekColumn_"_s + sunday.toString(Qt::ISODate));
    auto *add = findByObjectName<WeekColumnAdd>(sundayColumn, u"addButton"_s);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->accessibleName(), u"Add"_s);
    EXPECT_TRUE(add->focusPolicy() & Qt::TabFocus);
    QStringList stops;
    // At most three Tabs are sent, so a broken focus chain ends in a failed check instead of an
    // endless loop. The names passed on the way are kept for the failure message.
    for (int i = 0; i < 3 && QApplication::focusWidget() != add; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        stops << QApplication::focusWidget()->objectName();
    }
    ASSERT_EQ(QApplication::focusWidget(), add) << stops.join(u", "_s).toStdString();
    EXPECT_EQ(stops.size(), 3);   // both cards, then "Add"
    EXPECT_TRUE(add->showsFocusRing());
    // From the last stop of Sunday, Tab goes on to Monday's header and Shift+Tab returns, so the
    // columns form one chain in both directions.
    QTest::keyClick(add, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), headerOf(sunday.addDays(1)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), add);
    // Setting the focus on a widget that already has it changes nothing, so it is given up first.
    // The button then receives the focus anew with the mouse as its reason.
    add->clearFocus();
    add->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(add->showsFocusRing());
    QTest::keyClick(add, Qt::Key_Space);
    // The publisher opens as a page above the calendar. It is closed again and the calendar
    // awaited, as the rest of the test needs the week view on top.
    ASSERT_TRUE(waitUntil([&] { return navigator->topPage() && navigator->topPage() != page; }));
    navigator->closeTopPage();
    ASSERT_TRUE(waitUntil([&] { return navigator->topPage() == page; }));

    // Enter on Wednesday's header opens its day, as a click does.
    QWidget *wednesday = headerOf(sunday.addDays(3));
    wednesday->setFocus(Qt::TabFocusReason);
    QTest::keyClick(wednesday, Qt::Key_Return);
    // The switch of view is awaited before the focused day is read, so that the day belongs to the
    // new view.
    ASSERT_TRUE(waitUntil([&] { return page->viewMode() == content_calendar::ViewMode::day; }));
    EXPECT_EQ(page->focusedDay().date(), sunday.addDays(3));
}

// Follows two posts of one Sunday through the week and day views: the draft can be moved and
// leaves for Friday, the published one stays and is found there at the end.
TEST_F(CalendarScreen, WeekColumnsTakeDropsAndTheirHeaderOpensTheDayView)
{
    const QDate sunday = content_calendar::weekStart(QDate::currentDate());
    const QString draft = addPost(u"linkedin"_s, u"draft"_s, QDateTime(sunday, QTime(9, 5)), u"Morning note"_s);
    // Midnight is chosen for the last check of this test, where the hour 0 has to read as 12:00
    // AM.
    const QString published = addPost(u"twitter"_s, u"published"_s, QDateTime(sunday, QTime(0, 0)));
    for (int i = 0; i < 4; ++i)
        addPost(u"linkedin"_s, u"scheduled"_s, QDateTime(sunday.addDays(2), QTime(10 + i, 0)));
    auto *page = open();
    click(findByObjectName(page, u"viewPillWeek"_s));
    ASSERT_TRUE(waitUntil([&] { return findByObjectName(page, u"weekColumn_"_s + sunday.toString(Qt::ISODate)); }));
    EXPECT_EQ(page->viewMode(), content_calendar::ViewMode::week);
    // The cards come in as they are built, from the event loop.
    ASSERT_TRUE(waitUntil([&] {
        return findByObjectName(page, u"weekPostCard_"_s + published) && findByObjectName(page, u"weekPostCard_"_s + draft);
    }));
    auto *busy = findByObjectName(page, u"weekColumn_"_s + sunday.addDays(2).toString(Qt::ISODate));
    EXPECT_TRUE(findByObjectName<WeekColumnHeader>(busy, u"weekColumnHeader"_s)->showsWarning());
    EXPECT_FALSE(findByObjectName<WeekColumnHeader>(busy, u"weekColumnHeader"_s)->showsCount());
    // Monday has no posts, and an empty column offers an open slot.
    EXPECT_NE(findByObjectName(findByObjectName(page, u"weekColumn_"_s + sunday.addDays(1).toString(Qt::ISODate)), u"openSlot"_s), nullptr);
    EXPECT_FALSE(findByObjectName<WeekPostCard>(page, u"weekPostCard_"_s + published)->showsDragHandle());
    EXPECT_TRUE(findByObjectName<WeekPostCard>(page, u"weekPostCard_"_s + draft)->showsDragHandle());

    // A drop on Friday's column moves the draft there at its 9:05 and schedules it.
    auto *friday = findByObjectName(page, u"weekColumn_"_s + sunday.addDays(5).toString(Qt::ISODate));
    QMimeData mime;
    mime.setData(QString::fromLatin1(calendar_drag::kPostMime), draft.toUtf8());
    // Goes straight to the column without the drop() helper, which works on the month grid. The
    // column answers on entering, before any move, and that answer is what is checked.
    QDragEnterEvent enter(QPoint(20, 20), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(friday, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent dropEvent(QPointF(20, 20), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(friday, &dropEvent);
    // The stored status is the sign that the move has arrived, as the post began as a draft. After
    // that the saved time can be read without racing the request.
    ASSERT_TRUE(waitUntil([&] { return stored(draft).value(u"status"_s).toString() == u"scheduled"_s; }));
    const QDateTime sent = QDateTime::fromString(stored(draft).value(u"scheduled_at"_s).toString(), Qt::ISODateWithMs);
    EXPECT_EQ(sent.toLocalTime(), QDateTime(sunday.addDays(5), QTime(9, 5)));

    QMimeData publishedMime;
    publishedMime.setData(QString::fromLatin1(calendar_drag::kPostMime), published.toUtf8());
    QDragEnterEvent refused(QPoint(20, 20), Qt::MoveAction, &publishedMime, Qt::LeftButton, Qt::NoModifier);
    // The column is looked up again instead of reusing friday: the move just made may have rebuilt
    // the week, and the old pointer would then be dangling.
    QApplication::sendEvent(findByObjectName(page, u"weekColumn_"_s + sunday.addDays(5).toString(Qt::ISODate)), &refused);
    EXPECT_FALSE(refused.isAccepted());

    // Tuesday's header opens its day view; its posts and actions follow.
    ASSERT_TRUE(waitUntil([&] { return findByObjectName(page, u"weekColumn_"_s + sunday.addDays(2).toString(Qt::ISODate)); }));
    auto *tuesday = findByObjectName(page, u"weekColumn_"_s + sunday.addDays(2).toString(Qt::ISODate));
    click(findByObjectName(tuesday, u"weekColumnHeader"_s));
    // Both the mode and a widget of the day view are awaited, because the mode can change before
    // the new view's widgets exist.
    ASSERT_TRUE(waitUntil([&] { return page->viewMode() == content_calendar::ViewMode::day && findByObjectName(page, u"dayCount"_s); }));
    EXPECT_EQ(page->focusedDay().date(), sunday.addDays(2));
    EXPECT_EQ(textOf(findByObjectName(page, u"dayCount"_s)), u"4 posts scheduled"_s);
    EXPECT_EQ(textOf(findByObjectName(page, u"calendarTitle"_s)),
              content_calendar::dateTitle(content_calendar::ViewMode::day, sunday.addDays(2)));
    // In the day view a step is one day: from Tuesday to Monday, which is empty, and with the next
    // click to Sunday. Only the published post is looked for there, as the draft has moved to
    // Friday.
    click(findByObjectName(page, u"previousButton"_s));
    ASSERT_TRUE(waitUntil([&] { return findByObjectName(page, u"dayEmpty"_s); }));
    EXPECT_EQ(page->selectedDay(), sunday.addDays(1));
    EXPECT_EQ(textOf(findByObjectName(page, u"dayCount"_s)), u"No content scheduled for this day."_s);
    click(findByObjectName(page, u"previousButton"_s));
    ASSERT_TRUE(waitUntil([&] { return findByObjectName(page, u"dayPostItem_"_s + published); }));
    auto *item = findByObjectName<DayPostRow>(page, u"dayPostItem_"_s + published);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->canReschedule());
    // A disabled button looks disabled: its icon is drawn in the tertiary ink, never the primary.
    const QImage drawn = item->grab().toImage();
    // Collects the distinct colours inside a box. QRect's bottom() and right() are the last row
    // and column inside it, hence the <=. The row's coordinates are used as image pixels, which
    // holds at a device pixel ratio of 1.
    const auto inks = [&](const QRect &box) {
        QSet<QRgb> found;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x)
                found.insert(drawn.pixelColor(x, y).rgb());
        }
        return found;
    };
    // Taking 4 px off each side leaves the button's edge out, so a border colour is not mistaken
    // for the icon's. A box 32 px wide would be read over its inner 24.
    const QSet<QRgb> reschedule = inks(item->rescheduleRect().adjusted(4, 4, -4, -4));
    EXPECT_TRUE(reschedule.contains(colorFor(ColorRole::textTertiary).rgb()));
    EXPECT_FALSE(reschedule.contains(colorFor(ColorRole::textPrimary).rgb()));
    // Editing stays open for a published post, so this button keeps the active colour beside the
    // disabled one.
    EXPECT_TRUE(inks(item->editRect().adjusted(4, 4, -4, -4)).contains(colorFor(ColorRole::primary).rgb()));
    EXPECT_EQ(item->timeText(), u"12:00 AM"_s);
}

// Chooses the four pills in turn and, after each, reads the ink of all four icons. That makes 16
// checks and also shows that a pill gets its resting colour back once another is chosen.
TEST_F(CalendarScreen, TheViewPillsCarryIconsAndTheChosenOneIsWhiteOnPrimary)
{
    auto *page = open();
    for (const QString &name : {u"Month"_s, u"Week"_s, u"Day"_s, u"Agenda"_s}) {
        click(findByObjectName(page, u"viewPill"_s + name));
        // The icon's own colour is awaited, not just the click, since the recolouring may come
        // after it. Once the chosen pill has its new ink, the others are compared.
        ASSERT_TRUE(waitUntil([&] {
            return calendarIconInk(findByObjectName<QPushButton>(page, u"viewPill"_s + name)->icon(), QIcon::Normal)
                   == colorFor(ColorRole::textOnPrimary).rgb();
        })) << name.toStdString();
        for (const QString &other : {u"Month"_s, u"Week"_s, u"Day"_s, u"Agenda"_s}) {
            auto *pill = findByObjectName<QPushButton>(page, u"viewPill"_s + other);
            // Fatal because a null icon has no pixels, and calendarIconInk would report black for
            // it as if that were its colour.
            ASSERT_FALSE(pill->icon().isNull()) << other.toStdString();
            const ColorRole ink = other == name ? ColorRole::textOnPrimary : ColorRole::textSecondary;
            EXPECT_EQ(calendarIconInk(pill->icon(), QIcon::Normal), colorFor(ink).rgb())
                << other.toStdString() << " with " << name.toStdString() << " chosen";
        }
    }
    // An empty day's card shows the calendar icon.
    click(findByObjectName(page, u"viewPillDay"_s));
    ASSERT_TRUE(waitUntil([&] { return findByObjectName(page, u"dayEmpty"_s); }));
    // The kinds are gathered in a list so that the comparison covers the number as well: a second
    // icon in the card would fail it too.
    QList<AppIcon> drawn;
    for (IconView *icon : findByObjectName(page, u"dayEmpty"_s)->findChildren<IconView *>())
        drawn << icon->iconKind();
    EXPECT_EQ(drawn, QList<AppIcon>{AppIcon::calendar});
}

// The file dialog is a fake that returns the answer set beforehand and records what it was asked
// for. Each answer must be in place before the import or export runs.
TEST_F(CalendarScreen, ImportReloadsAndAnExportSpeaksOnlyOfAFileWritten)
{
    auto *page = open();
    QTemporaryDir dir;
    const QString csvPath = dir.filePath(u"plan.csv"_s);
    ASSERT_TRUE(writeCalendarCsv(csvPath, "platform,text,status\nlinkedin,One,draft\ntwitter,Two,draft\n"));
    fakes.fileSelector->openAnswer = csvPath;
    runTask(page->_importCSV());
    // The two rows of the file are the first posts in this workspace, so a size of 2 shows that
    // the page loaded its list again after the import.
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading() && page->posts().size() == 2; }));
    // value(0) gives a default filter when the list is empty, so a request without filters fails
    // the comparison instead of reading out of range.
    EXPECT_EQ(fakes.fileSelector->requests.last().filters.value(0).extensions, QStringList{u"csv"_s});

    // An empty saveTo stands for a cancelled dialog. A null said means that no success may be
    // reported and no file may appear; name is the start of the suggested file name.
    struct Case { bool analytics; std::optional<QString> saveTo; const char *said; const char *name; };
    const QString target = dir.filePath(u"out.csv"_s);
    const Case cases[] = {
        {false, target, "Posts exported successfully.", "social-posts-export-"},
        {true, target, "Analytics exported successfully.", "analytics-export-"},
        {false, std::nullopt, nullptr, "social-posts-export-"},   // cancelled: nothing more is said
    };
    for (const Case &c : cases) {
        // Without this the file written by the first case would still be there, and would satisfy
        // the second case or break the cancelled one.
        QFile::remove(target);
        fakes.fileSelector->saveAnswer = c.saveTo;
        if (c.analytics)
            runTask(page->_exportAnalytics());
        else
            runTask(page->_exportPosts());
        // The workspace id is part of the suggestion, so exports of two workspaces get different
        // names. The request is recorded even when the dialog is then cancelled.
        EXPECT_EQ(fakes.fileSelector->requests.last().suggestedName, QString::fromLatin1(c.name) + workspaceId + u".csv"_s);
        // There may be no message at all; it then counts as an empty text, which fails both
        // branches below with a readable result.
        VSnackBar *bar = currentVSnackBar(page);
        const QString shown = bar ? bar->message() : QString();
        if (c.said) {
            EXPECT_TRUE(QFile::exists(target));
            EXPECT_TRUE(shown.contains(QString::fromLatin1(c.said))) << shown.toStdString();
        } else {
            EXPECT_FALSE(QFile::exists(target));
            // After a cancel the notice from the start of the export is still the current one. It
            // follows the analytics case, so its text also shows that the earlier success message
            // was replaced.
            EXPECT_EQ(shown, u"Preparing posts export..."_s);
        }
    }
}

namespace {

// Sends a whole drag of the post's id to a widget at a point of it, as the window would.
bool dragOnto(QWidget *receiver, const QPoint &at, const QString &postId)
{
    QMimeData mime;
    mime.setData(QString::fromLatin1(calendar_drag::kPostMime), postId.toUtf8());
    QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &enter);
    QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The move begins with the answer given to the enter event, so a receiver that decides on
    // entering and leaves moves untouched still counts as willing.
    move.setAccepted(enter.isAccepted());
    QApplication::sendEvent(receiver, &move);
    if (!move.isAccepted()) {
        // A refused drag ends with a leave event, so the receiver can clear whatever it set up on
        // entering. Without it the next drag would start from a leftover state.
        QDragLeaveEvent leave;
        QApplication::sendEvent(receiver, &leave);
        return false;
    }
    QDropEvent dropEvent(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &dropEvent);
    return dropEvent.isAccepted();
}

} // namespace

// Runs one failing and one successful import and compares the message, the look and whether a
// button to dismiss it is there.
TEST_F(CalendarScreen, AnImportErrorWaitsToBeDismissedWhileNewsOfSuccessLeavesByItself)
{
    auto *page = open();
    QTemporaryDir dir;
    const QString good = dir.filePath(u"plan.csv"_s);
    ASSERT_TRUE(writeCalendarCsv(good, "platform,text,status\nlinkedin,One,draft\n"));
    // Finds the button by its label and returns null if there is none. The null is a result in its
    // own right: for a success it is what the test expects.
    auto dismissOf = [](VSnackBar *bar) -> QPushButton * {
        for (QPushButton *button : bar->findChildren<QPushButton *>()) {
            if (button->text() == u"Dismiss"_s)
                return button;
        }
        return nullptr;
    };
    struct Case { QString path; bool error; const char *said; };
    // The first path is never written, so reading it fails; the second file exists and holds one
    // valid row.
    const Case cases[] = {
        {dir.filePath(u"gone.csv"_s), true, "Could not read file bytes."},
        {good, false, "Imported"},
    };
    for (const Case &c : cases) {
        // Clears the message of the previous case, because the wait below ends on any message and
        // would otherwise read the old one.
        hideVSnackBar(page);
        fakes.fileSelector->openAnswer = c.path;
        runTask(page->_importCSV());
        ASSERT_TRUE(waitUntil([&] { return currentVSnackBar(page) && !page->isLoading(); })) << c.said;
        VSnackBar *bar = currentVSnackBar(page);
        EXPECT_TRUE(bar->message().contains(QString::fromLatin1(c.said))) << bar->message().toStdString();
        EXPECT_EQ(bar->isErrorLook(), c.error) << c.said;
        QPushButton *dismiss = dismissOf(bar);
        // One comparison covers both directions: an error must have the button and a success must
        // not.
        EXPECT_EQ(dismiss != nullptr, c.error) << c.said;
        if (dismiss) {
            click(dismiss);
            EXPECT_TRUE(waitUntil([&] { return !currentVSnackBar(page); }));
        }
    }
}

namespace {

// Counts the paints a widget takes.
class CalendarPaintCounter final : public QObject {
public:
    // Doesn't own the widget. Qt drops an event filter when the filtering object is destroyed, so
    // a counter on the stack needs no clean-up. Paints of child widgets go to the children and are
    // not counted.
    explicit CalendarPaintCounter(QWidget *watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    // Returning false passes the event on, so the widget still paints as usual and counting
    // doesn't change what is measured.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

// Counts the paints of the grid while the day sheet slides in and out above it. If each frame of
// the slide repainted the month, the count would grow with the number of frames; the limit of 3
// holds it to a fixed few.
TEST_F(CalendarScreen, TheMonthUnderTheScrimIsNotPaintedAgainAtEachFrameOfTheSheetsSlide)
{
    const QDate day = thisMonth(10, 0, 0).date();
    addPost(u"linkedin"_s, u"scheduled"_s, QDateTime(day, QTime(9, 0)), u"Roadmap"_s);
    auto *page = open();
    page->window()->resize(1300, 900);
    MonthGrid *grid = page->monthGrid();
    ASSERT_TRUE(waitUntil([&] { return grid->isVisible(); }));
    SideSheet *sheet = page->daySheet();
    // Installed after the grid is visible, so that the paints of the page's first showing are
    // mostly out of the way before the sheet opens.
    const CalendarPaintCounter month(grid);
    int sheetPaints = 0;
    const CalendarPaintCounter scrim(sheet);
    page->_openDayPanel(day);
    // The slide's frames repaint the scrim; the month beneath is painted once for its picture
    // and once more as it shows through the settled scrim.
    ASSERT_TRUE(waitUntil([&] {
        sheetPaints = scrim.paints;
        // The slide is over when the sheet touches the right edge: in a width of 1300 with a sheet
        // of, say, 400, at x = 900. The attribute must be off as well, since it is set while the
        // scrim paints over a picture of the month.
        return sheet->isVisible() && sheet->sheet()->x() == sheet->width() - sheet->sheetWidth()
               && !sheet->testAttribute(Qt::WA_OpaquePaintEvent);
    }));
    // The lower bound keeps the test honest: a counter that saw nothing would pass the limit below
    // without proof.
    EXPECT_TRUE(waitUntil([&] { return month.paints >= 1; }));
    EXPECT_LE(month.paints, 3) << "frames of the scrim: " << sheetPaints;
    // Closing is measured from here as a difference, so paints spent on opening don't use up its
    // allowance.
    const int beforeClosing = month.paints;
    page->_closeDayPanel();
    ASSERT_TRUE(waitUntil([&] { return !sheet->isVisible(); }));
    EXPECT_LE(month.paints - beforeClosing, 3) << "frames of the scrim: " << scrim.paints - sheetPaints;
    // Nothing of the picture is left once the sheet has gone.
    EXPECT_FALSE(sheet->testAttribute(Qt::WA_OpaquePaintEvent));
}

// The drawer covers the whole page, so it receives the drag itself and has to pass it to the
// column below. The test sends events to the drawer and looks for the effect on Monday.
TEST_F(CalendarScreen, ADraftDraggedOutOfTheDrawerLandsThroughTheScrimOnAWeekColumn)
{
    const QDate sunday = content_calendar::weekStart(QDate::currentDate());
    const QString draft = addPost(u"twitter"_s, u"draft"_s, QDateTime(sunday, QTime(9, 5)), u"Holiday hours"_s);
    addPost(u"linkedin"_s, u"scheduled"_s, QDateTime(sunday, QTime(10, 0)), u"Roadmap"_s);
    auto *page = open();
    page->window()->resize(1300, 900);
    click(findByObjectName(page, u"viewPillWeek"_s));
    EXPECT_EQ(textOf(findByObjectName(page, u"draftsButton"_s)), u"Drafts (1)"_s);
    click(findByObjectName(page, u"draftsButton"_s));
    SideSheet *drawer = page->draftsDrawer();
    // Waits for the end of the slide, because the sheet's rectangle is used below to decide which
    // points lie on it and which on the scrim.
    ASSERT_TRUE(waitUntil([&] { return drawer->isVisible() && drawer->sheet()->x() == drawer->width() - drawer->sheetWidth(); }));
    EXPECT_EQ(drawer->sheetWidth(), SideSheet::kSheetWidth);
    auto *card = findByObjectName<ContentCard>(drawer, u"contentCard_"_s + draft);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->timeText(), u"9:05 AM"_s);

    // Over the sheet itself nothing lands; over the scrim the column beneath takes it.
    pump(20);
    EXPECT_FALSE(dragOnto(drawer, drawer->sheet()->geometry().center(), draft));
    // A late answer rebuilds the week, whose new columns show and take their place from the event loop.
    const QString mondayName = u"weekColumn_"_s + sunday.addDays(1).toString(Qt::ISODate);
    QWidget *monday = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Old columns may still exist beside the new ones, and a new one has no size until it is
        // laid out. Asking for a shown column with a width keeps the point below from being
        // computed on either.
        monday = findWidget<QWidget>(page, [&](QWidget *w) { return w->objectName() == mondayName && isShown(w) && w->width() > 0; });
        return monday != nullptr;
    }));
    // Takes a point halfway across the column and 60 px down, and turns it into the drawer's
    // coordinates by way of the screen, because the drawer is the one that gets the event.
    const QPoint overMonday = drawer->mapFromGlobal(monday->mapToGlobal(QPoint(monday->width() / 2, 60)));
    // A precondition for the next line: had the column been under the sheet, the drop would be
    // refused for that reason and say nothing about the scrim.
    ASSERT_FALSE(drawer->sheet()->geometry().contains(overMonday));
    EXPECT_TRUE(dragOnto(drawer, overMonday, draft));
    ASSERT_TRUE(waitUntil([&] { return stored(draft).value(u"status"_s).toString() == u"scheduled"_s; }));
    const QDateTime sent = QDateTime::fromString(stored(draft).value(u"scheduled_at"_s).toString(), Qt::ISODateWithMs);
    EXPECT_EQ(sent.toLocalTime(), QDateTime(sunday.addDays(1), QTime(9, 5)));
    // The drawer stays open and the post, now scheduled, leaves it.
    ASSERT_TRUE(waitUntil([&] { return findByObjectName(drawer, u"noDrafts"_s) != nullptr; }));
    EXPECT_TRUE(page->showsDrafts());
    EXPECT_EQ(textOf(findByObjectName(page, u"draftsButton"_s)), u"Drafts (0)"_s);

    // A tap on the scrim closes the drawer; closed, it lets everything through.
    QTest::mouseClick(drawer, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(waitUntil([&] { return !drawer->isVisible(); }));
    EXPECT_FALSE(page->showsDrafts());
}

// Three posts of one day cover the ways a card can look: a video without a picture, a picture file
// that is missing, and one that loads. The same sheet is then tried narrow, closed, and on an
// empty day.
TEST_F(CalendarScreen, ATappedDayOpensItsSheetOfContentCardsFullWidthOnANarrowWindow)
{
    QTemporaryDir dir;
    const QString picturePath = dir.filePath(u"cover.png"_s);
    QImage cover(24, 24, QImage::Format_RGB32);
    cover.fill(Qt::darkCyan);
    ASSERT_TRUE(cover.save(picturePath));
    const QDate day = thisMonth(10, 0, 0).date();
    // No image address here, only a video one, so the card is expected to show the video icon. The
    // pillar is checked further down.
    const QString failed = addPost(u"tiktok"_s, u"failed"_s, QDateTime(day, QTime(8, 0)), u"Teaser"_s, {},
                                   {{u"video_url"_s, u"https://cdn.test/teaser.mp4"_s}, {u"content_pillar"_s, u"Launch"_s}});
    // The address points to a file that is not there, and the text is empty: the card has to fall
    // back to a placeholder and to "Untitled draft".
    const QString broken = addPost(u"linkedin"_s, u"draft"_s, QDateTime(day, QTime(9, 0)), u""_s, {},
                                   {{u"image_url"_s, QUrl::fromLocalFile(dir.filePath(u"missing.png"_s)).toString()}});
    const QString pictured = addPost(u"instagram"_s, u"published"_s, QDateTime(day, QTime(10, 0)), u"Studio tour"_s, {},
                                     {{u"image_url"_s, QUrl::fromLocalFile(picturePath).toString()}});
    auto *page = open();
    MonthGrid *grid = page->monthGrid();
    clickAt(grid, grid->cellRect(day).topLeft() + QPoint(10, 10));
    SideSheet *sheet = page->daySheet();
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible() && findByObjectName(sheet, u"dayDetailPanel"_s); }));
    EXPECT_EQ(page->panelDay(), day);
    EXPECT_EQ(page->selectedDay(), day);
    EXPECT_EQ(textOf(findByObjectName(sheet, u"dayPanelTitle"_s)), content_calendar::weekdayShort(day) + u", "_s + content_calendar::prettyDay(day));
    EXPECT_EQ(textOf(findByObjectName(sheet, u"dayPanelCount"_s)), u"3 items"_s);

    // Each card in post-date order, with its pill, time, pillar, picture or placeholder.
    const QList<ContentCard *> cards = findAll<ContentCard>(sheet);
    // Fatal, because the list is indexed up to 2 from here on.
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[0]->post().id, failed);
    EXPECT_EQ(cards[2]->post().id, pictured);
    // What each card must show: its pill, its text, the video icon, a real picture, and the handle
    // for dragging, which the published post lacks.
    struct Case { QString id; const char *pill; const char *text; bool video; bool picture; bool handle; };
    const Case cases[] = {
        {failed, "Failed", "Teaser", true, false, true},
        {broken, "Draft", "Untitled draft", false, false, true},
        {pictured, "Published", "Studio tour", false, true, false},
    };
    for (const Case &c : cases) {
        auto *card = findByObjectName<ContentCard>(sheet, u"contentCard_"_s + c.id);
        ASSERT_NE(card, nullptr);
        // Loading a picture can take a few turns of the event loop, so it is polled. The cases
        // that expect none pass as soon as the card shows none.
        EXPECT_TRUE(waitUntil([&] { return card->showsPicture() == c.picture; })) << c.pill;
        EXPECT_EQ(card->showsVideoIcon(), c.video) << c.pill;
        EXPECT_EQ(card->pillText(), QString::fromLatin1(c.pill));
        EXPECT_EQ(card->shownText(), QString::fromLatin1(c.text));
        EXPECT_EQ(card->showsDragHandle(), c.handle) << c.pill;
    }
    EXPECT_EQ(cards[0]->pillarText(), u"Launch"_s);
    EXPECT_EQ(cards[0]->timeText(), u"8:00 AM"_s);
    // A published card opens on a press but never waits to be dragged.
    QTest::mousePress(cards[2], Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(cards[2]->isLongPressPending());
    QTest::mouseRelease(cards[2], Qt::LeftButton, {}, QPoint(5, 5));
    // The contrast to the published card: a draft starts waiting for a long press. It is released
    // straight away, before the wait could turn into a drag.
    QTest::mousePress(cards[1], Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(cards[1]->isLongPressPending());
    QTest::mouseRelease(cards[1], Qt::LeftButton, {}, QPoint(5, 5));
    pump(10);

    // Below 620 px the sheet covers the whole width; the close button shuts it.
    page->window()->resize(600, 800);
    // Also while it is still sliding in: the size follows at once.
    ASSERT_TRUE(waitUntil([&] { return sheet->sheet()->width() == sheet->width(); }));
    EXPECT_EQ(sheet->sheetWidth(), sheet->width());
    click(findByObjectName(sheet, u"sheetClose"_s));
    ASSERT_TRUE(waitUntil([&] { return !sheet->isVisible(); }));
    // Closing also clears the page's record of the open day, so the state and the visible sheet
    // agree.
    EXPECT_EQ(page->panelDay(), std::nullopt);
    page->window()->resize(1200, 900);

    // An empty day says so; a post being moved shows the ring in place of its handle.
    page->_openDayPanel(day.addDays(1));
    ASSERT_TRUE(waitUntil([&] { return findByObjectName(sheet, u"dayOpen"_s) != nullptr; }));
    EXPECT_EQ(textOf(findByObjectName(sheet, u"dayPanelCount"_s)), u"Nothing planned yet"_s);
    // Builds the panel directly, with the same posts and one of them named as being moved. That
    // state passes quickly on a live page; here it holds still. The other post's card must stay
    // without a ring.
    DayDetailPanel busyPanel(day, page->monthGrid()->postsOn(day), broken);
    EXPECT_NE(findByObjectName(findByObjectName(&busyPanel, u"contentCard_"_s + broken), u"busyRing"_s), nullptr);
    EXPECT_FALSE(findByObjectName<ContentCard>(&busyPanel, u"contentCard_"_s + broken)->showsDragHandle());
    EXPECT_EQ(findByObjectName(findByObjectName(&busyPanel, u"contentCard_"_s + failed), u"busyRing"_s), nullptr);
}

// Five posts on four days, two platforms and four statuses give every chip and group a number that
// can be checked by hand.
TEST_F(CalendarScreen, TheAgendaCountsOnItsChipsGroupsByDayAndKeepsItsFilterAcrossViews)
{
    const QDate today = QDate::currentDate();
    // Added before the morning post, so that the order in today's group has to come from the time
    // and not from creation.
    const QString evening = addPost(u"linkedin"_s, u"scheduled"_s, QDateTime(today, QTime(18, 0)), u"Evening"_s);
    const QString morning = addPost(u"linkedin"_s, u"draft"_s, QDateTime(today, QTime(9, 0)), u"Morning"_s);
    addPost(u"linkedin"_s, u"published"_s, QDateTime(today.addDays(1), QTime(12, 0)), u"Noon"_s);
    // 400 days back lies far outside the month, yet it counts in the agenda. Its status has no
    // chip checked below, which is why the total exceeds the sum of the three.
    addPost(u"twitter"_s, u"failed"_s, QDateTime(today.addDays(-400), QTime(7, 0)), u"Old"_s);
    const QString twitterDraft = addPost(u"twitter"_s, u"draft"_s, QDateTime(today.addDays(3), QTime(7, 0)), u"Thread"_s);
    auto *page = open();
    click(findByObjectName(page, u"viewPillAgenda"_s));
    ASSERT_TRUE(waitUntil([&] { return findByObjectName(page, u"agendaStatusChips"_s) != nullptr; }));
    EXPECT_FALSE(findByObjectName(page, u"insightCards"_s)->isVisible());
    EXPECT_EQ(textOf(findByObjectName(page, u"calendarTitle"_s)), content_calendar::dateTitle(content_calendar::ViewMode::agenda, today));
    // Looked up at each use, because leaving the agenda and coming back may replace the widget.
    const auto statusChips = [&] { return findByObjectName<AgendaStatusChips>(page, u"agendaStatusChips"_s); };
    const auto chipCount = [&](const char *value) { return QString::number(statusChips()->count(QString::fromLatin1(value))); };
    // The chips are drawn by one widget and are not buttons of their own, so a click is aimed at
    // the middle of the chip's rectangle.
    const auto chooseChip = [&](const char *value) {
        QTest::mouseClick(statusChips(), Qt::LeftButton, {}, statusChips()->chipRect(QString::fromLatin1(value)).center());
    };
    const auto groupTitles = [&] {
        QStringList titles;
        for (QWidget *title : findAll(findByObjectName(page, u"agendaView"_s))) {
            if (title->objectName() == u"agendaGroupTitle"_s)
                titles.append(textOf(title));
        }
        return titles;
    };
    struct Case { std::optional<QString> platform; const char *all, *scheduled, *published, *drafts; int groups; };
    // Without a platform: 1 scheduled, 1 published, 2 drafts and 1 failed make 5, on four days.
    // With LinkedIn: evening, morning and noon make 3, and today and tomorrow are the two groups.
    const Case cases[] = {{std::nullopt, "5", "1", "1", "2", 4}, {u"linkedin"_s, "3", "1", "1", "1", 2}};
    for (const Case &c : cases) {
        page->_setPlatformFilter(c.platform);
        ASSERT_TRUE(waitUntil([&] { return chipCount("all") == QString::fromLatin1(c.all); }));
        EXPECT_EQ(chipCount("scheduled"), QString::fromLatin1(c.scheduled));
        EXPECT_EQ(chipCount("published"), QString::fromLatin1(c.published));
        EXPECT_EQ(chipCount("draft"), QString::fromLatin1(c.drafts));
        // The groups are built as they come into view, from the event loop.
        EXPECT_TRUE(waitUntil([&] { return groupTitles().size() == c.groups; })) << groupTitles().size();
    }
    // Today's group holds the 09:00 post before the 18:00 one; tomorrow follows.
    EXPECT_EQ(groupTitles(), (QStringList{u"Today · "_s + content_calendar::prettyDay(today),
                                          u"Tomorrow · "_s + content_calendar::prettyDay(today.addDays(1))}));
    // Today's cards are looked up anew each time: a late answer may rebuild the group, and a
    // rebuilt group is laid out from the event loop.
    const auto todayCard = [&](const QString &postId) -> QWidget * {
        auto *todayGroup = findByObjectName(page, u"agendaGroup_"_s + today.toString(Qt::ISODate));
        return todayGroup ? findByObjectName(todayGroup, u"agendaCard_"_s + postId) : nullptr;
    };
    // Cards that have not been laid out yet sit at the same height, so different y values show
    // that the layout has run and their order can be compared.
    EXPECT_TRUE(waitUntil([&] {
        auto *morningCard = todayCard(morning);
        auto *eveningCard = todayCard(evening);
        return morningCard && eveningCard && morningCard->y() != eveningCard->y();
    }));
    auto *morningCard = todayCard(morning);
    auto *eveningCard = todayCard(evening);
    ASSERT_TRUE(morningCard && eveningCard);
    EXPECT_LT(morningCard->y(), eveningCard->y());
    EXPECT_EQ(qobject_cast<AgendaPostCard *>(morningCard)->timeText(), u"9:00 AM"_s);

    // "Drafts" stays chosen through a visit to the month view; the drawer ignores the platform.
    chooseChip("draft");
    // LinkedIn is still chosen from the last case, and it has one draft, today's morning post;
    // hence a single group.
    ASSERT_TRUE(waitUntil([&] { return groupTitles().size() == 1; }));
    click(findByObjectName(page, u"viewPillMonth"_s));
    ASSERT_TRUE(waitUntil([&] { return page->viewMode() == content_calendar::ViewMode::month; }));
    click(findByObjectName(page, u"viewPillAgenda"_s));
    ASSERT_TRUE(waitUntil([&] { return page->viewMode() == content_calendar::ViewMode::agenda && statusChips(); }));
    // Checks the page's state and the rebuilt chips apart: the filter could survive in one and be
    // lost in the other.
    EXPECT_EQ(page->statusFilter(), u"draft"_s);
    EXPECT_EQ(statusChips()->chosen(), u"draft"_s);
    // Two drafts although the LinkedIn filter lets one through: the button and the drawer count
    // across platforms.
    EXPECT_EQ(textOf(findByObjectName(page, u"draftsButton"_s)), u"Drafts (2)"_s);
    click(findByObjectName(page, u"draftsButton"_s));
    ASSERT_TRUE(waitUntil([&] { return findByObjectName(page->draftsDrawer(), u"contentCard_"_s + twitterDraft) != nullptr; }));
    EXPECT_NE(findByObjectName(page->draftsDrawer(), u"contentCard_"_s + morning), nullptr);

    // A filter that leaves nothing shows the empty card.
    page->_setPlatformFilter(u"twitter"_s);
    chooseChip("published");
    // Twitter has a failed post and a draft but nothing published, so the two filters together
    // leave no post.
    ASSERT_TRUE(waitUntil([&] { return findByObjectName(page, u"agendaEmpty"_s) != nullptr; }));
    EXPECT_TRUE(groupTitles().isEmpty());
}

// Follows the cards below the calendar through a platform filter, another week, a reload with more
// data, and the changes of view.
TEST_F(CalendarScreen, InsightCardsFollowTheSelectedWeekThePlatformAndTheBestTimes)
{
    const QDate sunday = content_calendar::weekStart(QDate::currentDate());
    // This week gets two posts on Monday and one on Tuesday, the week before gets one. The summary
    // must therefore say 3 and the volume 4.
    addPost(u"linkedin"_s, u"scheduled"_s, QDateTime(sunday.addDays(1), QTime(9, 0)));
    addPost(u"LinkedIn"_s, u"draft"_s, QDateTime(sunday.addDays(1), QTime(10, 0)));
    addPost(u"twitter"_s, u"failed"_s, QDateTime(sunday.addDays(2), QTime(10, 0)));
    addPost(u"reddit"_s, u"draft"_s, QDateTime(sunday.addDays(-7), QTime(10, 0)));
    auto *page = open();
    auto *insights = findByObjectName(page, u"insightCards"_s);
    ASSERT_TRUE(waitUntil([&] { return findByObjectName(insights, u"weeklySummary"_s) != nullptr; }));
    EXPECT_EQ(textOf(findByObjectName(insights, u"summaryWeek"_s)), u"Week of "_s + content_calendar::prettyDay(sunday));
    EXPECT_EQ(textOf(findByObjectName(insights, u"summaryTotal"_s)), u"3 items"_s);
    EXPECT_NE(findByObjectName(insights, u"summaryStat_Failed"_s), nullptr);
    EXPECT_EQ(textOf(findByObjectName(insights, u"volumeTotal"_s)), u"4 total posts"_s);
    EXPECT_EQ(findByObjectName(insights, u"bestTimeCard"_s), nullptr);   // too little data yet

    // The summary narrows with the platform; the volume still counts every post.
    page->_setPlatformFilter(u"twitter"_s);
    ASSERT_TRUE(waitUntil([&] { return textOf(findByObjectName(insights, u"summaryTotal"_s)) == u"1 item"_s; }));
    EXPECT_EQ(textOf(findByObjectName(insights, u"volumeTotal"_s)), u"4 total posts"_s);
    QStringList notes;
    for (QWidget *note : findAll(insights)) {
        if (note->objectName() == u"summaryNote"_s)
            notes.append(textOf(note));
    }
    // The week's one Twitter post has failed, so it is reported as a failure and does not count as
    // something planned: both notes appear.
    EXPECT_EQ(notes, (QStringList{u"1 post failed to publish"_s, u"Nothing planned this week"_s}));
    // A day of another week moves the summary there.
    page->_setPlatformFilter(std::nullopt);
    // Five days before Sunday is the Tuesday of the previous week, which began seven days before.
    // The one post there is the Reddit draft.
    page->_openDayPanel(sunday.addDays(-5));
    ASSERT_TRUE(waitUntil([&] { return textOf(findByObjectName(insights, u"summaryWeek"_s)) == u"Week of "_s + content_calendar::prettyDay(sunday.addDays(-7)); }));
    EXPECT_EQ(textOf(findByObjectName(insights, u"summaryTotal"_s)), u"1 item"_s);
    page->_closeDayPanel();

    // Five published posts at the same hour give the workspace its best times.
    const QDateTime slot(sunday.addDays(-14).addDays(2), QTime(15, 0), Qt::UTC);
    // Steps of seven days keep weekday and hour the same, so the five posts, the oldest 28 days
    // before the first, fall into one slot. The likes run from 10 to 14.
    for (int i = 0; i < 5; ++i) {
        addPost(u"linkedin"_s, u"published"_s, slot.addDays(-7 * i), u"Past"_s, {},
                {{u"published_at"_s, content_calendar::utcText(slot.addDays(-7 * i))}, {u"likes"_s, 10 + i}});
    }
    // The page is already open and doesn't know the posts just added, so it is loaded again by
    // hand.
    runTask(page->_loadData());
    ASSERT_TRUE(waitUntil([&] { return findByObjectName(insights, u"bestTimeCard"_s) != nullptr; }));
    QStringList chips;
    for (QWidget *chip : findAll(findByObjectName(insights, u"bestTimeCard"_s))) {
        if (chip->objectName() == u"bestTimeChip"_s)
            chips.append(textOf(chip));
    }
    // Five posts in a single slot give a single chip; more would mean that the weeks had been told
    // apart.
    ASSERT_EQ(chips.size(), 1);
    EXPECT_TRUE(chips.first().startsWith(content_calendar::weekdayLong(slot.date()) + u" 3pm · "_s)) << chips.first().toStdString();

    // The week view keeps the summary alone; the day view has the best-time line instead.
    click(findByObjectName(page, u"viewPillWeek"_s));
    ASSERT_TRUE(waitUntil([&] { return findByObjectName(page, u"weekColumn_"_s + sunday.toString(Qt::ISODate)) != nullptr; }));
    EXPECT_TRUE(isShown(findByObjectName(insights, u"weeklySummary"_s)));
    // The others stay built, hidden, for the month.
    QPointer<QWidget> volume = findByObjectName(insights, u"postingVolume"_s);
    QPointer<QWidget> best = findByObjectName(insights, u"bestTimeCard"_s);
    ASSERT_TRUE(volume && best);
    EXPECT_FALSE(isShown(volume));
    EXPECT_FALSE(isShown(best));
    click(findByObjectName(page, u"viewPillDay"_s));
    ASSERT_TRUE(waitUntil([&] { return findByObjectName(page, u"bestTimeLine"_s) != nullptr; }));
    EXPECT_FALSE(insights->isVisible());
    EXPECT_EQ(textOf(findByObjectName(page, u"bestTimeLine"_s)), u"Best time to post: 3pm based on past reach"_s);
    // Back on the month, the same cards show again rather than being built anew.
    QPointer<QWidget> summary = findByObjectName(insights, u"weeklySummary"_s);
    click(findByObjectName(page, u"viewPillMonth"_s));
    ASSERT_TRUE(waitUntil([&] { return insights->isVisible(); }));
    EXPECT_EQ(findByObjectName(insights, u"postingVolume"_s), volume.data());
    EXPECT_EQ(findByObjectName(insights, u"bestTimeCard"_s), best.data());
    EXPECT_EQ(findByObjectName(insights, u"weeklySummary"_s), summary.data());
    EXPECT_TRUE(isShown(volume) && isShown(best) && isShown(summary));

    // A page loaded before it is first shown has its cards all the same.
    ContentCalendarPage unshown;
    runTask(unshown._loadData());
    EXPECT_NE(findByObjectName(&unshown, u"weeklySummary"_s), nullptr);
    EXPECT_NE(findByObjectName(&unshown, u"postingVolume"_s), nullptr);
}

// Opens both sheets and presses Escape three times. Each press may close one layer only, and the
// third leaves the page.
TEST_F(CalendarScreen, EscapeClosesTheSheetOnTopBeforeItLeavesTheCalendar)
{
    const QDate day = thisMonth(10, 0, 0).date();
    addPost(u"linkedin"_s, u"draft"_s, QDateTime(day, QTime(9, 0)), u"Plan"_s);
    auto *page = open();
    page->_openDayPanel(day);
    page->_setShowDrafts(true);
    ASSERT_TRUE(waitUntil([&] { return page->daySheet()->isVisible() && page->draftsDrawer()->isVisible(); }));
    // The state expected after a press: whether the day sheet and the drawer are still open, and
    // whether the calendar has been left.
    struct Step {
        const char *what;
        bool dayOpen;
        bool draftsOpen;
        bool left;
    };
    // The drawer lies above the day sheet, so it goes first.
    const Step steps[] = {{"drawer", true, false, false}, {"day sheet", false, false, false}, {"calendar", false, false, true}};
    for (const Step &s : steps) {
        // Chosen anew before each press from what is still open, so that the key goes to the top
        // layer, as it would with the focus there.
        QWidget *target = page->showsDrafts() ? page->draftsDrawer()->sheet()
                          : page->panelDay()    ? page->daySheet()->sheet()
                                                : static_cast<QWidget *>(page->monthGrid());
        pressKey(target, Qt::Key_Escape);
        pump(10);
        EXPECT_EQ(page->panelDay().has_value(), s.dayOpen) << s.what;
        EXPECT_EQ(page->showsDrafts(), s.draftsOpen) << s.what;
        // When the page should stay, the wait is expected to run out after 50 ms with false. For
        // the last step it may take up to 5000 ms and must return true.
        EXPECT_EQ(waitUntil([&] { return closed->done; }, std::chrono::milliseconds(s.left ? 5000 : 50)), s.left) << s.what;
    }
}

// A row is one focusable widget with parts inside: the row itself, its reschedule button and its
// edit button. Tab walks the parts before it leaves for the next row, so both the widget and its
// focused part are checked.
TEST_F(CalendarScreen, TabWalksTheDayViewsRowsAndTheirButtonsAndEnterOpensThePost)
{
    const QDate today = QDate::currentDate();
    const QString first = addPost(u"linkedin"_s, u"scheduled"_s, QDateTime(today, QTime(9, 0)), u"Morning"_s);
    const QString done = addPost(u"twitter"_s, u"published"_s, QDateTime(today, QTime(10, 0)), u"Shipped"_s);
    const QString last = addPost(u"linkedin"_s, u"draft"_s, QDateTime(today, QTime(11, 0)), u"Later"_s);
    auto *page = open();
    click(findByObjectName(page, u"viewPillDay"_s));
    ASSERT_TRUE(waitUntil([&] { return findByObjectName(page, u"dayPostItem_"_s + last) != nullptr; }));
    auto *morning = findByObjectName<DayPostRow>(page, u"dayPostItem_"_s + first);
    auto *shipped = findByObjectName<DayPostRow>(page, u"dayPostItem_"_s + done);
    auto *later = findByObjectName<DayPostRow>(page, u"dayPostItem_"_s + last);
    ASSERT_TRUE(morning && shipped && later);
    EXPECT_EQ(morning->accessibleName(), u"LinkedIn, 9:00 AM, Scheduled: Morning"_s);

    // Each row, then its buttons; a published post has no reschedule stop.
    using Part = DayPostRow::Part;
    morning->setFocus(Qt::TabFocusReason);
    // The same widget appears several times in a row, once for each of its parts. The published
    // row goes from the row straight to its edit button.
    const std::pair<DayPostRow *, Part> stops[] = {{morning, Part::row}, {morning, Part::reschedule}, {morning, Part::edit},
                                                   {shipped, Part::row}, {shipped, Part::edit},      {later, Part::row}};
    for (size_t i = 0; i < std::size(stops); ++i) {
        SCOPED_TRACE(i);
        // The first stop was reached by setFocus above, so a Tab there would skip it.
        if (i > 0)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), stops[i].first);
        EXPECT_EQ(stops[i].first->focusedPart(), stops[i].second);
        EXPECT_TRUE(stops[i].first->showsFocusRing());
    }
    // Shift+Tab comes back onto the last button of the row before.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), shipped);
    EXPECT_EQ(shipped->focusedPart(), Part::edit);
    // The accessible name follows the focused part: on the edit button the action stands before
    // the description of the post.
    EXPECT_EQ(shipped->accessibleName(),
              u"Edit in Composer: "_s + content_calendar::platformLabel(u"twitter"_s) + u", 10:00 AM, Published: Shipped"_s);

    // Enter on the reschedule button asks for a date beside it; Escape leaves the post alone.
    // A click focuses the row without the ring; Tab to its button shows it.
    morning->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(morning->showsFocusRing());
    QTest::keyClick(morning, Qt::Key_Tab);
    EXPECT_TRUE(morning->showsFocusRing());
    ASSERT_EQ(morning->focusedPart(), Part::reschedule);
    QTest::keyClick(morning, Qt::Key_Return);
    QPointer<QWidget> picker;
    // The picker is looked up in the window and not in the page. It is kept in a QPointer because
    // closing it may delete it, and the wait after Escape accepts a deleted picker as well as a
    // hidden one.
    ASSERT_TRUE(waitUntil([&] { return (picker = findByObjectName(page->window(), u"reschedulePicker"_s)) && picker->isVisible(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !picker || !picker->isVisible(); }));
    EXPECT_EQ(stored(first).value(u"status"_s).toString(), u"scheduled"_s);
    // The focus is back on the button, and Tab goes on from it.
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == morning; }));
    EXPECT_EQ(morning->focusedPart(), Part::reschedule);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), morning);
    EXPECT_EQ(morning->focusedPart(), Part::edit);

    // Enter on a row opens its post in the composer.
    later->setFocus(Qt::TabFocusReason);
    QTest::keyClick(later, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return navigator->topPage() && navigator->topPage() != page; }));
}
