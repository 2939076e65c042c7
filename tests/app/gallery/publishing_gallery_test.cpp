/*
 * Draws the publishing pages, the schedule sheet and the suggestion banner with gallery::render
 * and passes the outcome to gallery::expectWritten. A builder lambda constructs the widget and
 * returns it for drawing. The page builders first pump waitUntil until the page reports that its
 * opening work is done, since a picture taken earlier would show a half-loaded page. The scheduler
 * and upload tests also call connect for their platform ahead of the first render, because the
 * pages are constructed inside the builders. The fixture adds a fresh theme, a private image cache
 * directory and fixed sample data to the base setup.
 */
#include "Publishing/draft_editor_page.h"
#include "Publishing/linkedin_scheduler_page.h"
#include "Publishing/optimal_time_banner.h"
#include "Publishing/reddit_scheduler_page.h"
#include "Publishing/youtube_upload_page.h"
#include "Publishing/smart_schedule_picker.h"
#include "Services/Backend/network_image_loader.h"
#include "Theme/theme_controller.h"
#include "app/publishing/publishing_fixture.h"
#include "support/gallery.h"

#include <QBuffer>
#include <QFileInfo>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class PublishingGallery : public publishing_tests::PublishingScreen {
protected:
    void SetUp() override
    {
        PublishingScreen::SetUp();
        ThemeController::instance().resetForTesting();
        // The cache lives inside the fixture's temporary directory, so images stored there
        // disappear with the fixture and cannot serve a later test.
        NetworkImageLoader::instance().setCacheDirectory(dir.filePath(u"images"_s));
    }
    // Only the height differs between the page tests; the full-page flag and the two widths, 700
    // and 1440, are fixed here so that the pictures stay comparable.
    static gallery::Options screen(int height)
    {
        return gallery::Options{}.withFullPage(true).withNarrowWidth(700).withWideWidth(1440).withHeight(height);
    }
    // Paints a 640 by 400 gradient and encodes it as PNG in memory, so the tests need no image
    // file on disk. The gradient runs from corner to corner, which makes cropping or stretching
    // visible in the result.
    static QByteArray picture()
    {
        QImage image(640, 400, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient gradient(0, 0, 640, 400);
        gradient.setColorAt(0, QColor(0x1840A8));
        gradient.setColorAt(1, QColor(0xF09808));
        p.fillRect(image.rect(), gradient);
        // Ends painting explicitly, because the painter would otherwise stay active on the image
        // until the function returns, which is after the save.
        p.end();
        QByteArray bytes;
        // The buffer writes straight into bytes, which is declared first and so outlives it.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
    // Waits for the editor's loads and hands the page back, so a builder can end with it. The
    // result of the wait is dropped, so a wait that runs out still lets the page be drawn as it
    // is.
    static QWidget *settled(DraftEditorPage *page)
    {
        (void)waitUntil([page] { return page->loadsFinished(); });
        return page;
    }
    // Builds a suggestion with a fixed date and literal labels, so the picture does not change
    // with the day of the run. The flag picks the reason text and sets isDataDriven together,
    // which keeps the wording and the marker in agreement.
    static OptimalTimeSuggestion suggestion(bool fromHistory)
    {
        OptimalTimeSuggestion s;
        s.dateTime = QDateTime(QDate(2030, 3, 5), QTime(9, 0));
        s.dayLabel = u"Tomorrow"_s;
        s.timeLabel = u"9:00 AM"_s;
        s.reason = fromHistory ? u"Your posts at this hour earn the most engagement"_s
                               : u"Professionals check LinkedIn before the work day starts"_s;
        s.isDataDriven = fromHistory;
        return s;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(PublishingGallery, DraftEditor)
{
    gallery::expectWritten(gallery::render(u"draft-editor-linkedin"_s, [this] {
        auto *page = new DraftEditorPage(workspace(true), std::nullopt,
                                         {.suggestedText = u"Three lessons from shipping our first studio release."_s});
        // Attached before settled() polls, so the wait covers the page with its image already in
        // place.
        page->attachImage(picture(), u"launch.png"_s);
        return settled(page);
    }, screen(1000)), 0);
    gallery::expectWritten(gallery::render(u"draft-editor-x-over-limit"_s, [this] {
        // X allows 280 characters in a standard post, so 300 letters put the text 20 over.
        auto *page = new DraftEditorPage(workspace(), std::nullopt,
                                         {.suggestedText = QString(300, u'a'), .platform = u"twitter"_s});
        return settled(page);
    }, screen(900)), 0);
}

TEST_F(PublishingGallery, ScheduleSheetAndBanner)
{
    gallery::expectWritten(gallery::render(u"smart-schedule-sheet"_s, [] {
        const OptimalTimeSuggestion history = suggestion(true);
        // The second entry starts from the other variant and moves one day on, so the two differ
        // in reason, marker and date.
        OptimalTimeSuggestion later = suggestion(false);
        later.dateTime = later.dateTime.addDays(1);
        later.dayLabel = u"Thursday, Mar 6"_s;
        auto *sheet = new SmartScheduleSheet(history.dateTime, u"linkedin"_s, QString());
        sheet->showSuggestions({history, later});
        return sheet;
    }, gallery::Options{}.withNarrowWidth(390).withWideWidth(640)), 0);
    gallery::expectWritten(gallery::render(u"optimal-time-banner"_s, [] {
        // The two banners differ in both the suggestion variant and the final flag. Their
        // callbacks are empty, as nothing is pressed here.
        return gallery::column({gallery::caption(u"Suggested"_s),
                                new OptimalTimeSuggestionBanner(suggestion(false), [] {}, false),
                                gallery::caption(u"Applied, from the workspace's history"_s),
                                new OptimalTimeSuggestionBanner(suggestion(true), [] {}, true)});
    }), 0);
}

TEST_F(PublishingGallery, LinkedInScheduler)
{
    // Takes only a platform name and is not the signal-slot QObject::connect. It must run before
    // the builder constructs the page.
    connect(u"linkedin"_s);
    gallery::expectWritten(gallery::render(u"linkedin-scheduler"_s, [this] {
        // The wait also asks for a suggestion, because a finished opening and an idle page do not
        // by themselves say that one has arrived.
        auto *page = new LinkedInSchedulerPage(workspace(true));
        (void)waitUntil([page] { return page->openingFinished() && !page->isBusy() && page->suggestion(); });
        page->setImage(picture(), u"launch.png"_s);
        return page;
    }, screen(1100)), 0);
}

TEST_F(PublishingGallery, RedditScheduler)
{
    connect(u"reddit"_s);
    gallery::expectWritten(gallery::render(u"reddit-scheduler"_s, [this] {
        auto *page = new RedditSchedulerPage(workspace(), std::nullopt,
                                             {.url = u"https://example.com/launch"_s, .title = u"We shipped the studio"_s});
        (void)waitUntil([page] { return page->openingFinished() && !page->isBusy() && page->suggestion(); });
        // Filled in after the wait, so the opening work is over by then. The lookup goes by object
        // name and the result is used at once, so renaming subredditField breaks this test.
        findByObjectName<QLineEdit>(page, u"subredditField"_s)->setText(u"SideProject"_s);
        return page;
    }, screen(1000)), 0);
    gallery::expectWritten(gallery::render(u"reddit-scheduler-text-post"_s, [this] {
        // Built without a preset link or title, and the wait does not require a suggestion.
        auto *page = new RedditSchedulerPage(workspace());
        (void)waitUntil([page] { return page->openingFinished() && !page->isBusy(); });
        return page;
    }, screen(1000)), 0);
}

TEST_F(PublishingGallery, YoutubeUpload)
{
    connect(u"youtube"_s);
    gallery::expectWritten(gallery::render(u"youtube-upload"_s, [this] {
        auto *page = new YoutubeUploadPage(workspace());
        (void)waitUntil([page] { return page->openingFinished() && !page->isBusy(); });
        return page;
    }, screen(1200)), 0);
    gallery::expectWritten(gallery::render(u"youtube-upload-scheduled"_s, [this] {
        auto *page = new YoutubeUploadPage(workspace(), std::nullopt, {.title = u"Studio tour"_s});
        (void)waitUntil([page] { return page->openingFinished() && !page->isBusy() && page->suggestion(); });
        // The content is just five bytes; the very long file name is what strains the layout of
        // the box.
        page->setVideo("bytes", u"studio-tour-final-cut-with-a-very-long-file-name-for-the-box.mp4"_s);
        // Switched on last, when the suggestion has arrived and the video is set.
        findByObjectName<QCheckBox>(page, u"scheduleSwitch"_s)->setChecked(true);
        return page;
    }, screen(1300)), 0);
}
