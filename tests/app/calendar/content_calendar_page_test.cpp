#include "Routes/page_registry.h"
#include "UI/Feedback/v_snack_bar.h"
#include "Workspace/Calendar/calendar_cards.h"
#include "Workspace/Calendar/calendar_logic.h"
#include "Workspace/Calendar/content_calendar_page.h"
#include "Workspace/Calendar/month_grid.h"
#include "app/publishing/publishing_fixture.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class CalendarScreen : public publishing_tests::PublishingScreen {
protected:
    QString addPost(const QString &platform, const QString &status, const QDateTime &scheduled, QString text = u"Post"_s,
                    QString workspace = {})
    {
        QJsonObject body{{u"workspace_id"_s, workspace.isEmpty() ? workspaceId : workspace},
                         {u"platform"_s, platform},
                         {u"text"_s, text},
                         {u"status"_s, status},
                         {u"scheduled_at"_s, content_calendar::utcText(scheduled)}};
        return runTask(ApiService::createSocialPost(body));
    }
    ContentCalendarPage *open()
    {
        auto *page = new ContentCalendarPage(std::nullopt);
        closed = push(page);
        EXPECT_TRUE(waitUntil([&] { return !page->isLoading(); }));
        return page;
    }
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
        QMimeData mime;
        mime.setData(QString::fromLatin1(calendar_drag::kPostMime), postId.toUtf8());
        const QPoint at = grid->cellRect(day).center();
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid, &enter);
        QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid, &move);
        if (!move.isAccepted())
            return false;
        QDropEvent dropEvent(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid, &dropEvent);
        return dropEvent.isAccepted();
    }
    std::shared_ptr<publishing_tests::Closed> closed;
};

QDateTime thisMonth(int day, int hour, int minute)
{
    const QDate today = QDate::currentDate();
    return QDateTime(QDate(today.year(), today.month(), day), QTime(hour, minute));
}

} // namespace

TEST_F(CalendarScreen, IsRegisteredAndShowsTheFirstWorkspacesPostsOnTheirLocalDays)
{
    ASSERT_TRUE(pages::has(u"ContentCalendarPage"_s));
    const QString late = addPost(u"linkedin"_s, u"scheduled"_s, thisMonth(10, 23, 30));
    addPost(u"twitter"_s, u"draft"_s, thisMonth(10, 7, 0));
    auto *page = open();
    EXPECT_EQ(page->workspace()->id, workspaceId);
    EXPECT_EQ(findByObjectName<QComboBox>(page, u"workspaceSelector"_s)->currentText(), u"Northwind"_s);
    // 23:30 local goes out as UTC and still stands on the 10th here, whatever the offset.
    const QList<SocialPost> tenth = page->monthGrid()->postsOn(thisMonth(10, 0, 0).date());
    ASSERT_EQ(tenth.size(), 2);
    EXPECT_EQ(tenth.last().id, late);
    EXPECT_EQ(content_calendar::postDate(tenth.last()).time(), QTime(23, 30));
    EXPECT_EQ(textOf(findByObjectName(page, u"calendarTitle"_s)),
              content_calendar::dateTitle(content_calendar::ViewMode::month, QDate::currentDate()));
    EXPECT_FALSE(findByObjectName<QPushButton>(page, u"todayButton"_s)->isEnabled());
}

TEST_F(CalendarScreen, PlatformChipsNarrowTheGridAndAStepMovesTheMonth)
{
    addPost(u"linkedin"_s, u"scheduled"_s, thisMonth(3, 9, 0));
    addPost(u"twitter"_s, u"draft"_s, thisMonth(3, 10, 0));
    auto *page = open();
    const QDate third = thisMonth(3, 0, 0).date();
    click(findByObjectName(page, u"platformChip_twitter"_s));
    pump(10);
    EXPECT_EQ(page->platformFilter(), u"twitter"_s);
    ASSERT_EQ(page->monthGrid()->postsOn(third).size(), 1);
    EXPECT_EQ(page->monthGrid()->postsOn(third).first().platform, u"twitter"_s);
    EXPECT_TRUE(findByObjectName<QPushButton>(page, u"platformChip_twitter"_s)->isChecked());
    click(findByObjectName(page, u"platformChipAll"_s));
    pump(10);
    EXPECT_EQ(page->platformFilter(), std::nullopt);
    EXPECT_EQ(page->monthGrid()->postsOn(third).size(), 2);

    click(findByObjectName(page, u"nextButton"_s));
    const QDate next = QDate::currentDate().addMonths(1);
    EXPECT_EQ(page->focusedDay(), QDate(next.year(), next.month(), 1).startOfDay());
    EXPECT_TRUE(findByObjectName<QPushButton>(page, u"todayButton"_s)->isEnabled());
    click(findByObjectName(page, u"todayButton"_s));
    EXPECT_EQ(page->focusedDay().date(), QDate::currentDate());
}

TEST_F(CalendarScreen, DroppingAPostKeepsItsLocalClockTimeAndSendsUtc)
{
    const QString scheduled = addPost(u"linkedin"_s, u"scheduled"_s, thisMonth(4, 14, 30));
    const QString failed = addPost(u"linkedin"_s, u"failed"_s, thisMonth(5, 9, 5));
    const QString published = addPost(u"linkedin"_s, u"published"_s, thisMonth(6, 8, 0));
    auto *page = open();
    MonthGrid *grid = page->monthGrid();
    struct Case { QString id; QDate to; QTime kept; };
    const Case cases[] = {{scheduled, thisMonth(8, 0, 0).date(), QTime(14, 30)},
                          {failed, thisMonth(9, 0, 0).date(), QTime(9, 5)}};
    for (const Case &c : cases) {
        ASSERT_TRUE(drop(grid, c.id, c.to));
        ASSERT_TRUE(waitUntil([&] { return !page->reschedulingPostId() && grid->postsOn(c.to).size() == 1; }));
        const QJsonObject saved = stored(c.id);
        EXPECT_EQ(saved.value(u"status"_s).toString(), u"scheduled"_s);
        const QDateTime sent = QDateTime::fromString(saved.value(u"scheduled_at"_s).toString(), Qt::ISODateWithMs);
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
    ASSERT_TRUE(drop(grid, failed, thisMonth(9, 0, 0).date()));
    pump(50);
    EXPECT_EQ(stored(published), before);
    EXPECT_EQ(grid->postsOn(thisMonth(6, 0, 0).date()).size(), 1);
}

TEST_F(CalendarScreen, AnOverlappingLoadForAnotherWorkspaceNeverReplacesTheCurrentLists)
{
    const QString other = runTask(ApiService::createWorkspace(QJsonObject{{u"name"_s, u"Contoso"_s}}));
    addPost(u"linkedin"_s, u"draft"_s, thisMonth(2, 9, 0), u"Northwind post"_s);
    addPost(u"reddit"_s, u"draft"_s, thisMonth(2, 9, 0), u"Contoso post"_s, other);
    auto *page = open();
    auto *selector = findByObjectName<QComboBox>(page, u"workspaceSelector"_s);
    ASSERT_EQ(selector->count(), 2);
    const int first = page->workspace()->id == workspaceId ? 1 : 0;
    // Two selections in a row: the second wins, whichever answer comes back last.
    page->_selectWorkspace(first);
    page->_selectWorkspace(1 - first);
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading(); }));
    pump(50);
    ASSERT_EQ(page->posts().size(), 1);
    EXPECT_EQ(page->posts().first().workspaceId, page->workspace()->id);
    EXPECT_EQ(page->workspace()->id, selector->currentData().toString());
}

TEST_F(CalendarScreen, WeekColumnsTakeDropsAndTheirHeaderOpensTheDayView)
{
    const QDate sunday = content_calendar::weekStart(QDate::currentDate());
    const QString draft = addPost(u"linkedin"_s, u"draft"_s, QDateTime(sunday, QTime(9, 5)), u"Morning note"_s);
    const QString published = addPost(u"twitter"_s, u"published"_s, QDateTime(sunday, QTime(0, 0)));
    for (int i = 0; i < 4; ++i)
        addPost(u"linkedin"_s, u"scheduled"_s, QDateTime(sunday.addDays(2), QTime(10 + i, 0)));
    auto *page = open();
    click(findByObjectName(page, u"viewPillWeek"_s));
    ASSERT_TRUE(waitUntil([&] { return findByObjectName(page, u"weekColumn_"_s + sunday.toString(Qt::ISODate)); }));
    EXPECT_EQ(page->viewMode(), content_calendar::ViewMode::week);
    auto *busy = findByObjectName(page, u"weekColumn_"_s + sunday.addDays(2).toString(Qt::ISODate));
    EXPECT_NE(findByObjectName(busy, u"overloadedIcon"_s), nullptr);
    EXPECT_EQ(findByObjectName(busy, u"postCount"_s), nullptr);
    EXPECT_NE(findByObjectName(findByObjectName(page, u"weekColumn_"_s + sunday.addDays(1).toString(Qt::ISODate)), u"openSlot"_s), nullptr);
    EXPECT_EQ(findByObjectName(findByObjectName(page, u"weekPostCard_"_s + published), u"dragHandle"_s), nullptr);
    EXPECT_NE(findByObjectName(findByObjectName(page, u"weekPostCard_"_s + draft), u"dragHandle"_s), nullptr);

    // A drop on Friday's column moves the draft there at its 9:05 and schedules it.
    auto *friday = findByObjectName(page, u"weekColumn_"_s + sunday.addDays(5).toString(Qt::ISODate));
    QMimeData mime;
    mime.setData(QString::fromLatin1(calendar_drag::kPostMime), draft.toUtf8());
    QDragEnterEvent enter(QPoint(20, 20), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(friday, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent dropEvent(QPointF(20, 20), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(friday, &dropEvent);
    ASSERT_TRUE(waitUntil([&] { return stored(draft).value(u"status"_s).toString() == u"scheduled"_s; }));
    const QDateTime sent = QDateTime::fromString(stored(draft).value(u"scheduled_at"_s).toString(), Qt::ISODateWithMs);
    EXPECT_EQ(sent.toLocalTime(), QDateTime(sunday.addDays(5), QTime(9, 5)));

    QMimeData publishedMime;
    publishedMime.setData(QString::fromLatin1(calendar_drag::kPostMime), published.toUtf8());
    QDragEnterEvent refused(QPoint(20, 20), Qt::MoveAction, &publishedMime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(findByObjectName(page, u"weekColumn_"_s + sunday.addDays(5).toString(Qt::ISODate)), &refused);
    EXPECT_FALSE(refused.isAccepted());

    // Tuesday's header opens its day view; its posts and actions follow.
    ASSERT_TRUE(waitUntil([&] { return findByObjectName(page, u"weekColumn_"_s + sunday.addDays(2).toString(Qt::ISODate)); }));
    auto *tuesday = findByObjectName(page, u"weekColumn_"_s + sunday.addDays(2).toString(Qt::ISODate));
    click(findByObjectName(tuesday, u"weekColumnHeader"_s));
    ASSERT_TRUE(waitUntil([&] { return page->viewMode() == content_calendar::ViewMode::day && findByObjectName(page, u"dayCount"_s); }));
    EXPECT_EQ(page->focusedDay().date(), sunday.addDays(2));
    EXPECT_EQ(textOf(findByObjectName(page, u"dayCount"_s)), u"4 posts scheduled"_s);
    EXPECT_EQ(textOf(findByObjectName(page, u"calendarTitle"_s)),
              content_calendar::dateTitle(content_calendar::ViewMode::day, sunday.addDays(2)));
    click(findByObjectName(page, u"previousButton"_s));
    ASSERT_TRUE(waitUntil([&] { return findByObjectName(page, u"dayEmpty"_s); }));
    EXPECT_EQ(page->selectedDay(), sunday.addDays(1));
    EXPECT_EQ(textOf(findByObjectName(page, u"dayCount"_s)), u"No content scheduled for this day."_s);
    click(findByObjectName(page, u"previousButton"_s));
    ASSERT_TRUE(waitUntil([&] { return findByObjectName(page, u"dayPostItem_"_s + published); }));
    EXPECT_FALSE(findByObjectName<QToolButton>(findByObjectName(page, u"dayPostItem_"_s + published), u"rescheduleButton"_s)->isEnabled());
    EXPECT_EQ(textOf(findByObjectName(findByObjectName(page, u"dayPostItem_"_s + published), u"timeChip"_s)), u"12:00 AM"_s);
}

TEST_F(CalendarScreen, ImportReloadsAndAnExportSpeaksOnlyOfAFileWritten)
{
    auto *page = open();
    QTemporaryDir dir;
    const QString csvPath = dir.filePath(u"plan.csv"_s);
    {
        QFile file(csvPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("platform,text,status\nlinkedin,One,draft\ntwitter,Two,draft\n");
    }
    fakes.fileSelector->openAnswer = csvPath;
    runTask(page->_importCSV());
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading() && page->posts().size() == 2; }));
    EXPECT_EQ(fakes.fileSelector->requests.last().filters.value(0).extensions, QStringList{u"csv"_s});

    struct Case { bool analytics; std::optional<QString> saveTo; const char *said; const char *name; };
    const QString target = dir.filePath(u"out.csv"_s);
    const Case cases[] = {
        {false, target, "Posts exported successfully.", "social-posts-export-"},
        {true, target, "Analytics exported successfully.", "analytics-export-"},
        {false, std::nullopt, nullptr, "social-posts-export-"},   // cancelled: nothing more is said
    };
    for (const Case &c : cases) {
        QFile::remove(target);
        fakes.fileSelector->saveAnswer = c.saveTo;
        if (c.analytics)
            runTask(page->_exportAnalytics());
        else
            runTask(page->_exportPosts());
        EXPECT_EQ(fakes.fileSelector->requests.last().suggestedName, QString::fromLatin1(c.name) + workspaceId + u".csv"_s);
        VSnackBar *bar = currentVSnackBar(page);
        const QString shown = bar ? bar->message() : QString();
        if (c.said) {
            EXPECT_TRUE(QFile::exists(target));
            EXPECT_TRUE(shown.contains(QString::fromLatin1(c.said))) << shown.toStdString();
        } else {
            EXPECT_FALSE(QFile::exists(target));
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
    move.setAccepted(enter.isAccepted());
    QApplication::sendEvent(receiver, &move);
    if (!move.isAccepted()) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(receiver, &leave);
        return false;
    }
    QDropEvent dropEvent(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &dropEvent);
    return dropEvent.isAccepted();
}

} // namespace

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
    ASSERT_TRUE(waitUntil([&] { return drawer->isVisible() && drawer->sheet()->x() == drawer->width() - drawer->sheetWidth(); }));
    EXPECT_EQ(drawer->sheetWidth(), SideSheet::kSheetWidth);
    auto *card = findByObjectName<ContentCard>(drawer, u"contentCard_"_s + draft);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(textOf(findByObjectName(card, u"cardTime"_s)), u"9:05 AM"_s);

    // Over the sheet itself nothing lands; over the scrim the column beneath takes it.
    pump(20);
    EXPECT_FALSE(dragOnto(drawer, drawer->sheet()->geometry().center(), draft));
    auto *monday = findByObjectName<QWidget>(page, u"weekColumn_"_s + sunday.addDays(1).toString(Qt::ISODate));
    ASSERT_NE(monday, nullptr);
    const QPoint overMonday = drawer->mapFromGlobal(monday->mapToGlobal(QPoint(monday->width() / 2, 60)));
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
