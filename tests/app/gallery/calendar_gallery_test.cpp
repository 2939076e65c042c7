/*
 * Pictures the content calendar in its month, week, day and agenda views, and with the day panel
 * or drafts drawer open. The fixture stores posts through ApiService before each test; each
 * builder then makes a page, runs its load to the end and only afterwards changes view or opens a
 * panel, so the posts are present when the picture is taken.
 */
#include "Theme/theme_controller.h"
#include "Workspace/Calendar/calendar_logic.h"
#include "Workspace/Calendar/content_calendar_page.h"
#include "app/publishing/publishing_fixture.h"
#include "support/gallery.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class CalendarGallery : public publishing_tests::PublishingScreen {
protected:
    void SetUp() override
    {
        PublishingScreen::SetUp();
        ThemeController::instance().resetForTesting();
        const QDate today = QDate::currentDate();
        // Posts are placed relative to the first of the current month, so the month view shows
        // them whenever the test runs. Day 12 becomes first.addDays(11). The highest day used is
        // 20, which every month has, so no post spills into the next one.
        const QDate first(today.year(), today.month(), 1);
        // The rows mix platforms and the statuses scheduled, draft, published and failed. Four
        // posts share the 12th to show a crowded day, and one of them has no text.
        const struct { int day, hour; const char *platform, *status, *text; } posts[] = {
            {2, 9, "linkedin", "scheduled", "Quarterly roadmap: what ships next"},
            {2, 14, "twitter", "draft", "Thread idea on creator burnout"},
            {5, 11, "instagram", "published", "Behind the scenes at the studio"},
            {9, 8, "tiktok", "failed", "15-second teaser"},
            {12, 10, "linkedin", "scheduled", "Hiring: senior editor"},
            {12, 12, "twitter", "scheduled", "Launch countdown"},
            {12, 15, "instagram", "draft", ""},
            {12, 18, "linkedin", "scheduled", "Customer story"},
            {20, 17, "youtube", "draft", "Weekly vlog"},
        };
        for (const auto &p : posts) {
            // The hour is local time; utcText turns the moment into the text that is stored.
            const QDateTime at(first.addDays(p.day - 1), QTime(p.hour, 0));
            runTask(ApiService::createSocialPost(QJsonObject{
                {u"workspace_id"_s, workspaceId}, {u"platform"_s, QString::fromLatin1(p.platform)},
                {u"status"_s, QString::fromLatin1(p.status)}, {u"text"_s, QString::fromLatin1(p.text)},
                {u"scheduled_at"_s, content_calendar::utcText(at)}}));
        }
    }
    static gallery::Options screen(int height)
    {
        return gallery::Options{}.withFullPage(true).withNarrowWidth(700).withWideWidth(1440).withHeight(height);
    }
};

} // namespace

TEST_F(CalendarGallery, Month)
{
    gallery::expectWritten(gallery::render(u"calendar-month"_s, [] {
        auto *page = new ContentCalendarPage;
        runTask(page->_loadData());
        return page;
    }, screen(1000)), 0);
}

TEST_F(CalendarGallery, Week)
{
    gallery::expectWritten(gallery::render(u"calendar-week"_s, [] {
        auto *page = new ContentCalendarPage;
        runTask(page->_loadData());
        page->_setViewMode(content_calendar::ViewMode::week);
        pump(10);
        return page;
    }, screen(800)), 0);
}

TEST_F(CalendarGallery, DayAndAgenda)
{
    const struct { const char *name; content_calendar::ViewMode mode; } views[] = {
        {"calendar-day", content_calendar::ViewMode::day}, {"calendar-agenda", content_calendar::ViewMode::agenda}};
    for (const auto &view : views) {
        // The mode is copied into the lambda, so the builder does not depend on the loop variable.
        gallery::expectWritten(gallery::render(QString::fromLatin1(view.name), [mode = view.mode] {
            auto *page = new ContentCalendarPage;
            runTask(page->_loadData());
            // Visits the 12th, the day with four posts, and closes the panel again before
            // switching view, so the panel itself stays out of the picture.
            page->_openDayPanel(QDate(QDate::currentDate().year(), QDate::currentDate().month(), 12));
            page->_closeDayPanel();
            page->_setViewMode(mode);
            pump(10);
            return page;
        }, screen(900)), 0);
    }
}

TEST_F(CalendarGallery, DaySheetAndDraftsDrawer)
{
    gallery::expectWritten(gallery::render(u"calendar-day-sheet"_s, [] {
        auto *page = new ContentCalendarPage;
        runTask(page->_loadData());
        // Here the panel is left open, so the picture shows the 12th with its four posts.
        page->_openDayPanel(QDate(QDate::currentDate().year(), QDate::currentDate().month(), 12));
        pump(10);
        return page;
    }, screen(900)), 0);
    gallery::expectWritten(gallery::render(u"calendar-drafts-drawer"_s, [] {
        auto *page = new ContentCalendarPage;
        runTask(page->_loadData());
        page->_setViewMode(content_calendar::ViewMode::week);
        page->_setShowDrafts(true);
        pump(10);
        return page;
    }, screen(800)), 0);
}
