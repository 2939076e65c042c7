/*
 * Exercises the YouTube upload page together with the link download that brings in generated and
 * stored videos. A scripted HTTP server plays the media host and a fake file selector answers the
 * picker, so a video can reach the page from either side. The tests then follow it through the
 * page's checks, the upload and the stored record, reading the outcome from the status text, the
 * watch link and posts(). They also cover the visibility chips, down to the pixels of their
 * outlines.
 */
#include "Publishing/video_link_fetch.h"
#include "Publishing/youtube_upload_page.h"
#include "Theme/app_theme.h"
#include "UI/Layout/elided_label.h"

#include "app/publishing/publishing_fixture.h"
#include "support/scripted_server.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace testing_support;
using publishing_tests::PublishingScreen;

namespace {

ScriptedAnswer videoAnswer(const QByteArray &bytes, const QByteArray &type = "video/mp4")
{
    return ScriptedAnswer{.status = 200, .headers = {{"Content-Type", type}}, .body = bytes};
}

class YoutubePublisher : public PublishingScreen {
protected:
    // Waits for the opening but not for the page to be idle, because a prefilled or stored video
    // may still be downloading. Tests that need the download finished wait for that themselves.
    YoutubeUploadPage *open(std::optional<SocialPost> post = std::nullopt,
                            YoutubeUploadPage::Prefill prefill = YoutubeUploadPage::Prefill())
    {
        page = new YoutubeUploadPage(workspace(), std::move(post), prefill);
        closed = push(page);
        EXPECT_TRUE(waitUntil([&] { return page->openingFinished(); }));
        return page;
    }
    QPushButton *named(const QString &name) { return findByObjectName<QPushButton>(page, name); }
    QLineEdit *title() { return findByObjectName<QLineEdit>(page, u"titleField"_s); }
    // A file the picker answers with.
    QString videoFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = folder.filePath(name);
        // The file is closed, and its bytes are flushed, when this object goes out of scope on
        // return, before the page is asked to read it.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Holds the files made by videoFile() and removes them together with the fixture.
    QTemporaryDir folder;
    ScriptedServer media;
    QPointer<YoutubeUploadPage> page;
    std::shared_ptr<publishing_tests::Closed> closed;
};

} // namespace

TEST_F(YoutubePublisher, TheLinkFetchKeepsOnlyAVideoUnderTheCap)
{
    media.answer("GET", u"/media/clip.mp4"_s, videoAnswer("0123456789"));
    media.answer("GET", u"/media/page.html"_s, videoAnswer("<html></html>", "text/html"));
    // Four times the cap of 1024 bytes that the loop below passes to fetch().
    media.answer("GET", u"/media/big.mp4"_s, videoAnswer(QByteArray(4096, 'x')));
    media.answer("GET", u"/media/"_s, videoAnswer("abc"));
    struct Case {
        QString link;
        QByteArray bytes;
        QString fileName, problem;
    };
    // The query is not part of the file name, so "clip.mp4?sig=abc" gives "clip.mp4", and a path
    // ending in a slash gives no name. A row with a problem text expects fetch() to throw, so its
    // bytes and name stay empty. Nothing is scripted for missing.mp4, which leads to the 404.
    const Case cases[] = {
        {media.baseUrl() + u"/media/clip.mp4?sig=abc"_s, "0123456789", u"clip.mp4"_s, {}},
        {media.baseUrl() + u"/media/"_s, "abc", u""_s, {}},
        {media.baseUrl() + u"/media/missing.mp4"_s, {}, {}, u"status 404"_s},
        {media.baseUrl() + u"/media/page.html"_s, {}, {}, u"not a video"_s},
        {media.baseUrl() + u"/media/big.mp4"_s, {}, {}, u"larger than"_s},
        {u"file:///etc/passwd"_s, {}, {}, u"only http and https"_s},
        // Nothing listens there: the reason is the failed connection, not a status it never had.
        {u"http://127.0.0.1:%1/clip.mp4"_s.arg(closedPort()), {}, {}, u"refused"_s},
    };
    for (const Case &c : cases) {
        VideoLinkFetch fetch;
        try {
            const auto video = runTask(fetch.fetch(c.link, 1024));
            // Reaching this line means nothing was thrown, so a row that expects a problem fails
            // here. The catch block checks the opposite case, a row that should have succeeded.
            EXPECT_TRUE(c.problem.isEmpty()) << c.link.toStdString();
            EXPECT_EQ(video.bytes, c.bytes) << c.link.toStdString();
            EXPECT_EQ(video.fileName, c.fileName) << c.link.toStdString();
        } catch (const std::exception &error) {
            EXPECT_FALSE(c.problem.isEmpty()) << c.link.toStdString() << ": " << error.what();
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(c.problem)) << error.what();
        }
    }
}

TEST_F(YoutubePublisher, AChosenFileStopsTheFetchAndUploadWaitsForIt)
{
    connect(u"youtube"_s);
    // The answer is held back until releaseHeld(), which keeps the fetch running for as long as
    // the test needs, whatever the speed of the machine.
    media.answer("GET", u"/media/generated.mp4"_s, ScriptedAnswer::heldBack(videoAnswer("generated")));
    open(std::nullopt, {.videoUrl = media.baseUrl() + u"/media/generated.mp4"_s, .title = u"Generated"_s});
    // Waits for the connection as well as the request; otherwise the disabled upload button below
    // could be due to the missing account and not to the fetch.
    ASSERT_TRUE(waitUntil([&] { return media.heldCount() == 1 && page->isConnected(); }));
    EXPECT_EQ(page->statusText(), u"Fetching your generated video..."_s);
    EXPECT_TRUE(page->isFetching());
    EXPECT_FALSE(named(u"uploadButton"_s)->isEnabled()) << "no upload while the fetch runs";
    EXPECT_TRUE(named(u"videoBox"_s)->isEnabled());

    // The fake selector needs its answer before the click, since the click is what opens the
    // picker.
    fakes.fileSelector->openAnswer = videoFile(u"mine.mov"_s, "from disk");
    click(named(u"videoBox"_s));
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); }));
    // Released after the file was chosen, and followed by a pause, so a late download would have
    // its chance to overwrite the choice before the checks.
    media.releaseHeld();
    pump(50);
    EXPECT_EQ(page->videoFileName(), u"mine.mov"_s) << "the chosen file is not replaced by the download";
    EXPECT_FALSE(page->isFetching());
    EXPECT_TRUE(named(u"uploadButton"_s)->isEnabled());
    EXPECT_EQ(textOf(findByObjectName(page, u"videoName"_s)), u"mine.mov"_s);
}

TEST_F(YoutubePublisher, AFailedFetchSaysSoAndTheFileCanStillBeChosen)
{
    connect(u"youtube"_s);
    // No answer is scripted for this path, so the server replies with a 404, which must turn up in
    // the status after the fixed prefix.
    open(std::nullopt, {.videoUrl = media.baseUrl() + u"/media/gone.mp4"_s});
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy() && !page->isFetching(); }));
    EXPECT_TRUE(page->statusText().startsWith(u"Could not load the generated video: "_s)) << page->statusText().toStdString();
    EXPECT_TRUE(page->statusText().contains(u"404"_s));
    EXPECT_FALSE(page->hasVideo());
}

TEST_F(YoutubePublisher, UploadingChecksTheVideoFirstAndRecordsTheWatchLink)
{
    connect(u"youtube"_s);
    open();
    EXPECT_TRUE(textOf(findByObjectName(page, u"statusCardText"_s)).startsWith(u"Connected: "_s));
    EXPECT_FALSE(isShown(named(u"scheduleTimeButton"_s))) << "the publish time shows only when scheduling";
    EXPECT_EQ(page->visibility(), u"private"_s);
    EXPECT_TRUE(named(u"visibility_private"_s)->isChecked());
    // Nothing has been chosen yet, so the click stops at the missing video. The complaint about
    // the title comes further down, once a file is there.
    click(named(u"uploadButton"_s));
    pump(10);
    EXPECT_EQ(page->statusText(), u"Choose a video to upload."_s);

    fakes.fileSelector->openAnswer = videoFile(u"launch.mp4"_s, "video bytes");
    click(named(u"videoBox"_s));
    ASSERT_TRUE(waitUntil([&] { return page->hasVideo(); }));
    // A title of blanks counts as missing, even though the field is not empty.
    title()->setText(u"   "_s);
    click(named(u"uploadButton"_s));
    pump(10);
    EXPECT_EQ(page->statusText(), u"Enter a video title."_s);

    // The outer spaces are dropped on upload, so the record holds "Launch" as its text.
    title()->setText(u"  Launch  "_s);
    click(named(u"visibility_unlisted"_s));
    EXPECT_EQ(page->visibility(), u"unlisted"_s);
    // The chips exclude one another: choosing one releases the one that was checked before.
    EXPECT_FALSE(named(u"visibility_private"_s)->isChecked());
    click(named(u"uploadButton"_s));
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy() && page->statusText() == u"Uploaded to YouTube successfully."_s; }));
    // The link is optional and is dereferenced below, so the test must stop here if it is absent.
    ASSERT_TRUE(page->watchLink());
    EXPECT_TRUE(isShown(named(u"watchButton"_s)));
    const auto saved = posts();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().value(u"text"_s).toString(), u"Launch"_s);
    EXPECT_EQ(saved.first().value(u"status"_s).toString(), u"published"_s);
    EXPECT_EQ(saved.first().value(u"video_url"_s).toString(), *page->watchLink());
    EXPECT_EQ(saved.first().value(u"platform_data"_s).toObject().value(u"privacy"_s).toString(), u"unlisted"_s);

    // The watch link is the uploaded file, served as a video, and opens in the browser.
    VideoLinkFetch fetch;
    EXPECT_EQ(runTask(fetch.fetch(*page->watchLink(), 1024)).bytes, QByteArray("video bytes"));
    click(named(u"watchButton"_s));
    // The fake launcher records the address, so the test can compare it without a browser opening.
    ASSERT_EQ(fakes.urlLauncher->launched.size(), 1);
    EXPECT_EQ(fakes.urlLauncher->launched.first().toString(), *page->watchLink());
}

// The chosen chip is outlined in the accent, so the keyboard's ring must look otherwise, on the
// chosen chip and on the others alike.
TEST_F(YoutubePublisher, TheKeyboardRingOnAVisibilityChipIsNotTheChosenOutline)
{
    AppTheme::instance().apply(AppTheme::dark());
    // The theme is shared by the whole process. The guard resets it on every way out, including a
    // failed ASSERT, which returns early.
    const auto restore = qScopeGuard([] { AppTheme::instance().clearForTesting(); });
    open();
    // Read after the theme was applied, so the pixel counts compare against the colours the chips
    // are drawn in.
    const AppColors colours = AppThemeContext::colors();
    QPushButton *chosen = named(u"visibility_private"_s);
    QPushButton *other = named(u"visibility_unlisted"_s);
    ASSERT_TRUE(chosen->isChecked());
    auto *tags = findByObjectName<QLineEdit>(page, u"tagsField"_s);
    // Puts the focus on the field before the chips, which gives a first measurement with no ring
    // on either chip and a known start for the Tab key.
    tags->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return tags->hasFocus(); }));
    // The thresholds scale with the chip's width. For a chip 112 pixels wide, edge is 80, so the
    // outline must show more than 40 accent pixels along the top and the ring more than 20 in the
    // text colour.
    const int edge = chosen->width() - 32;
    EXPECT_GT(publishing_tests::topEdgePixels(chosen, colours.primary), edge / 2) << "the chosen outline";
    EXPECT_EQ(publishing_tests::topEdgePixels(chosen, colours.textPrimary), 0);
    EXPECT_EQ(publishing_tests::topEdgePixels(other, colours.textPrimary), 0);

    QTest::keyClick(tags, Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return chosen->hasFocus(); })) << "Tab goes from the tags to the chips";
    EXPECT_GT(publishing_tests::topEdgePixels(chosen, colours.textPrimary), edge / 4) << "the ring on the chosen chip";
    // With the focus on it, the chosen chip shows less than half of its top edge in the accent;
    // once the focus moves on, the outline is back above half.
    EXPECT_LT(publishing_tests::topEdgePixels(chosen, colours.primary), edge / 2);
    QTest::keyClick(chosen, Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return other->hasFocus(); }));
    EXPECT_GT(publishing_tests::topEdgePixels(other, colours.textPrimary), (other->width() - 32) / 4) << "the ring on another chip";
    EXPECT_EQ(publishing_tests::topEdgePixels(chosen, colours.textPrimary), 0) << "the ring left the chosen chip";
    EXPECT_GT(publishing_tests::topEdgePixels(chosen, colours.primary), edge / 2);
}

TEST_F(YoutubePublisher, SchedulingSendsAFutureTimeAndSaysWhenItGoesLive)
{
    connect(u"youtube"_s);
    open();
    // Hands the bytes straight to the page, so this test needs neither the picker nor a download.
    page->setVideo("bytes", u"clip.webm"_s);
    title()->setText(u"Later"_s);
    click(findByObjectName<QCheckBox>(page, u"scheduleSwitch"_s));
    EXPECT_TRUE(page->schedulesForLater());
    EXPECT_EQ(textOf(named(u"uploadButton"_s)), u"Upload & Schedule"_s);
    EXPECT_TRUE(isShown(named(u"scheduleTimeButton"_s)));
    EXPECT_TRUE(textOf(named(u"scheduleTimeButton"_s)).startsWith(u"Publish at: "_s));

    // A minute in the past is refused before anything is recorded: the later upload ends with a
    // single post in the list.
    page->setScheduleTime(QDateTime::currentDateTime().addSecs(-60));
    click(named(u"uploadButton"_s));
    pump(10);
    EXPECT_TRUE(page->statusText().contains(u"future"_s));

    page->setScheduleTime(QDateTime(QDate::currentDate().addDays(3), QTime(9, 0)));
    click(named(u"uploadButton"_s));
    ASSERT_TRUE(waitUntil(
        [&] { return !page->isBusy() && page->statusText() == u"Uploaded — will go live at the scheduled time."_s; }));
    const auto saved = posts();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().value(u"status"_s).toString(), u"scheduled"_s);
    // The record shows the time as picked, the user's wall-clock time without a zone.
    EXPECT_TRUE(saved.first().value(u"scheduled_at"_s).toString().endsWith(u"T09:00:00.000"_s))
        << saved.first().value(u"scheduled_at"_s).toString().toStdString();
}

TEST_F(YoutubePublisher, AStoredPostOpensWithItsValuesAndFetchesItsVideo)
{
    media.answer("GET", u"/media/stored.mp4"_s, videoAnswer("stored-bytes"));
    const QString stored = media.baseUrl() + u"/media/stored.mp4"_s;
    const QString id = runTask(ApiService::createSocialPost(QJsonObject{
        {u"workspace_id"_s, workspaceId}, {u"platform"_s, u"youtube"_s}, {u"text"_s, u"Stored title"_s},
        {u"status"_s, u"scheduled"_s}, {u"video_url"_s, stored},
        {u"scheduled_at"_s, QDateTime::currentDateTimeUtc().addDays(2).toString(Qt::ISODate)},
        {u"platform_data"_s, QJsonObject{{u"description"_s, u"About"_s}, {u"privacy"_s, u"members"_s}}}}));
    ASSERT_FALSE(id.isEmpty());
    open(SocialPost::fromJson(posts().first()));
    ASSERT_TRUE(waitUntil([&] { return page->hasVideo() && !page->isFetching(); }));
    // The stored video was requested once, so opening the page did not download it twice.
    EXPECT_EQ(media.requestCount(), 1);
    // The label may shorten what it draws, so the full text is compared. The name comes from the
    // last part of the stored link.
    EXPECT_EQ(findByObjectName<ElidedLabel>(page, u"videoName"_s)->fullText(), u"stored.mp4"_s);
    EXPECT_TRUE(page->statusText().isEmpty()) << page->statusText().toStdString();
    EXPECT_EQ(title()->text(), u"Stored title"_s);
    EXPECT_EQ(findByObjectName<QPlainTextEdit>(page, u"descriptionField"_s)->toPlainText(), u"About"_s);
    // "members" matches none of the three chips. The page keeps the value as stored and leaves
    // every chip unchecked, so it does not fall back to another visibility.
    EXPECT_EQ(page->visibility(), u"members"_s);
    for (const QString &chip : {u"private"_s, u"unlisted"_s, u"public"_s})
        EXPECT_FALSE(named(u"visibility_"_s + chip)->isChecked()) << chip.toStdString();
    EXPECT_TRUE(page->schedulesForLater());
    // Two days were stored and more than one is asked for, which avoids comparing exact moments.
    EXPECT_GT(page->scheduleTime(), QDateTime::currentDateTime().addDays(1));
}
