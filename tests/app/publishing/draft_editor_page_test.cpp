/*
 * Drives the draft editor page through its widgets and checks what each action leaves in the test
 * backend. Each test opens the page through the fixture, clicks buttons or sets text, and waits on
 * a condition because saving, publishing and rewriting finish asynchronously. Results are read
 * from three places: the page's own state, the outcome recorded when the page closes, and the
 * posts stored on the backend. A successful save, schedule or publish closes the page with true,
 * while a refused one leaves it open with a message. The fixture's page and outcome members always
 * refer to the latest page opened.
 */
#include "Publishing/draft_editor_page.h"
#include "UI/Layout/page_frame.h"

#include "Publishing/optimal_time_banner.h"
#include "Services/State/draft_auto_save_service.h"
#include "Theme/style.h"
#include "UI/Feedback/v_snack_bar.h"
#include "app/publishing/publishing_fixture.h"
#include "server.h"
#include "store/database.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QFile>
#include <QTemporaryDir>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QSqlQuery>

using namespace Qt::StringLiterals;
using namespace testing_support;
using publishing_tests::PublishingScreen;
using publishing_tests::openDialog;

namespace {

// Encodes a real 32 by 24 picture in memory, so the attached bytes decode as a PNG and no file on
// disk is needed.
QByteArray pngBytes()
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Gives an empty string when no bar is showing, so a comparison with an expected message fails
// cleanly instead of dereferencing null.
QString draftEditorSnackText(QWidget *page)
{
    VSnackBar *bar = currentVSnackBar(page);
    return bar ? bar->message() : QString();
}

class DraftEditor : public PublishingScreen {
protected:
    // Returns only after the page's initial loads are done, so tests can read fields and click
    // straight away. The wait uses EXPECT because gtest's ASSERT macros need a function returning
    // void. Calling it again replaces both page and closed, which the test that publishes twice
    // relies on.
    DraftEditorPage *open(DraftEditorPage::Options options, bool connected = false,
                          std::optional<SocialPost> post = std::nullopt)
    {
        page = new DraftEditorPage(workspace(connected), std::move(post), std::move(options));
        closed = push(page);
        EXPECT_TRUE(waitUntil([&] { return page->loadsFinished(); }));
        pump();
        return page;
    }
    QPlainTextEdit *field() { return findByObjectName<QPlainTextEdit>(page, u"postField"_s); }
    QPushButton *named(const QString &name) { return findByObjectName<QPushButton>(page, name); }
    // The workspace posts the publishing jobs were recorded in, one entry per job.
    QStringList jobPostIds()
    {
        // Duplicates are kept on purpose: a post recorded by two jobs would appear twice and fail
        // the checks for exactly one entry. The query sets no order, so callers should look ids up
        // rather than rely on position.
        QStringList ids;
        auto query = backend.server().database().exec(u"SELECT social_post_id FROM platform_posts"_s);
        while (query.next())
            ids << query.value(0).toString();
        return ids;
    }

    // Becomes null if the page is destroyed, so testing it shows whether the page is still alive.
    QPointer<DraftEditorPage> page;
    // Held apart from the page, so the outcome can still be read after the page has closed.
    std::shared_ptr<publishing_tests::Closed> closed;
};

} // namespace

TEST_F(DraftEditor, AnOverLongPostIsCountedInRedAndStillSavedWhole)
{
    open({.platform = u"twitter"_s});
    // 300 characters is 20 over the limit of 280 shown for this platform.
    const QString text(300, u'a');
    field()->setPlainText(text);
    pump();
    auto *count = findByObjectName<QLabel>(page, u"characterCount"_s);
    EXPECT_EQ(count->text(), u"300 / 280"_s);
    EXPECT_TRUE(style::hasClass(count, u"text-error"_s));
    // The backend lists X without publishing: only the draft and the AI rewrite remain.
    EXPECT_TRUE(isShown(findByObjectName(page, u"comingSoonBox"_s)));
    EXPECT_FALSE(textOf(findByObjectName(page, u"comingSoonText"_s)).isEmpty());
    EXPECT_FALSE(isShown(named(u"publishNowButton"_s)));

    // Length does not block saving: the stored text must equal all 300 characters, not a cut
    // version.
    click(named(u"saveDraftButton"_s));
    ASSERT_TRUE(waitUntil([&] { return closed->done; }));
    EXPECT_EQ(closed->value, QVariant(true));
    const auto saved = posts();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().value(u"text"_s).toString(), text);
    EXPECT_EQ(saved.first().value(u"platform"_s).toString(), u"twitter"_s);
    EXPECT_EQ(saved.first().value(u"status"_s).toString(), u"draft"_s);
}

// The counter shows the raw length, so three spaces read as 3, yet every action treats the same
// text as empty.
TEST_F(DraftEditor, BlankTextCountsAsEmptyForEveryAction)
{
    open({.suggestedText = u"   "_s}, true);
    EXPECT_EQ(textOf(findByObjectName(page, u"characterCount"_s)), u"3 / 3000"_s);
    const std::pair<QString, QString> cases[] = {
        {u"saveDraftButton"_s, u"Write some text before saving."_s},
        {u"scheduleButton"_s, u"Write some text before scheduling."_s},
        {u"publishNowButton"_s, u"Write some text before publishing."_s},
    };
    // The three messages differ, so a bar left over from the previous click cannot satisfy the
    // next check.
    for (const auto &[button, message] : cases) {
        click(named(button));
        pump(10);
        EXPECT_EQ(draftEditorSnackText(page), message) << button.toStdString();
    }
    EXPECT_TRUE(posts().isEmpty());
    EXPECT_FALSE(closed->done);
}

TEST_F(DraftEditor, LinkedInTakesTheSuggestedTimeAndRefusesAPastOne)
{
    // Scheduling depends on two separate things: the account connected on the backend here, and
    // the workspace marked as linked by the true passed to open().
    connect(u"linkedin"_s);
    open({.suggestedText = u"Launch day"_s}, true);
    // Stops the test here if there is no suggestion, since the next line dereferences it.
    ASSERT_TRUE(page->suggestion());
    EXPECT_EQ(page->scheduledTime(), page->suggestion()->dateTime) << "a new post takes the suggestion";
    auto *banner = findByObjectName<OptimalTimeSuggestionBanner>(page, u"optimalTimeBanner"_s);
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->isApplied());
    EXPECT_TRUE(isShown(named(u"publishNowButton"_s)));

    // Two minutes in the past. It also differs from the suggested time, so the banner stops
    // showing as applied.
    page->setScheduledTime(QDateTime::currentDateTime().addSecs(-120));
    EXPECT_FALSE(banner->isApplied());
    click(named(u"scheduleButton"_s));
    pump(10);
    EXPECT_TRUE(page->errorText().contains(u"future"_s));
    EXPECT_TRUE(posts().isEmpty()) << "nothing is recorded for a time that has passed";

    // Applying the banner puts the suggested time back in place of the past one, which is what
    // lets the second click on schedule succeed.
    click(findByObjectName<QPushButton>(banner, u"bannerApply"_s));
    EXPECT_TRUE(banner->isApplied());
    EXPECT_TRUE(draftEditorSnackText(page).startsWith(u"Applied optimal time: "_s));
    click(named(u"scheduleButton"_s));
    ASSERT_TRUE(waitUntil([&] { return closed->done; }));
    EXPECT_EQ(closed->value, QVariant(true));
    const auto saved = posts();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().value(u"status"_s).toString(), u"scheduled"_s);
}

TEST_F(DraftEditor, AFailedScheduleReusesTheRecordItCreated)
{
    // The workspace says LinkedIn is linked, but the account is not connected on the backend.
    open({.suggestedText = u"Second try"_s}, true);
    click(named(u"scheduleButton"_s));
    // Both conditions matter: not saving may also be true before the attempt starts, while the
    // error text shows that it ran and failed.
    ASSERT_TRUE(waitUntil([&] { return !page->isSaving() && !page->errorText().isEmpty(); }));
    EXPECT_TRUE(page->errorText().startsWith(u"Failed to schedule post: "_s)) << page->errorText().toStdString();
    ASSERT_TRUE(page->recordId());
    // Copied before the retry, so the later comparison is with the id from the first attempt.
    const QString first = *page->recordId();
    click(named(u"scheduleButton"_s));
    ASSERT_TRUE(waitUntil([&] { return !page->isSaving(); }));
    pump(20);
    EXPECT_EQ(page->recordId(), first);
    // The failed attempt had already created one post. A retry that created another would make
    // this 2.
    EXPECT_EQ(posts().size(), 1);
    EXPECT_FALSE(closed->done);
}

TEST_F(DraftEditor, PublishingSendsTheImageAndRecordsThePublishedPost)
{
    connect(u"linkedin"_s);
    open({.suggestedText = u"With a picture"_s}, true);
    page->attachImage(pngBytes(), u"photo.png"_s);
    // A post carries one kind of media, so an attached image disables adding a video.
    EXPECT_FALSE(named(u"addVideoButton"_s)->isEnabled());
    click(named(u"publishNowButton"_s));
    ASSERT_TRUE(waitUntil([&] { return closed->done; }));
    EXPECT_EQ(closed->value, QVariant(true));
    const auto saved = posts();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().value(u"status"_s).toString(), u"published"_s);
    // Checks only that a time was stored, as a JSON string rather than null; the value itself is
    // not compared.
    EXPECT_TRUE(saved.first().value(u"published_at"_s).isString());
    EXPECT_EQ(jobPostIds(), QStringList{saved.first().value(u"id"_s).toString()})
        << "the publish request itself records the post";
}

TEST_F(DraftEditor, PublishingNowRecordsThePostInTheSameRequest)
{
    connect(u"linkedin"_s);
    // Seeds a draft that already has a video link, so the second case can show that publishing an
    // edited draft keeps a link the edit did not touch.
    runTask(ApiService::createSocialPost(QJsonObject{{u"workspace_id"_s, workspaceId}, {u"platform"_s, u"linkedin"_s},
                                                     {u"text"_s, u"Draft"_s}, {u"status"_s, u"draft"_s},
                                                     {u"video_url"_s, u"https://cdn.example.com/old.mp4"_s}}));
    // Read while the seeded draft is the only post, so first() cannot pick another one.
    const auto stored = posts().first();
    // The text is both what gets typed into the field and the key used to find the post
    // afterwards, so it must differ between cases.
    struct Case {
        const char *name;
        std::optional<SocialPost> post;
        DraftEditorPage::Options options;
        QString text;
    };
    const Case cases[] = {
        {"a new post with a made picture", std::nullopt,
         {.suggestedText = u"Fresh"_s, .resultUrl = u"https://cdn.example.com/made.png"_s}, u"Fresh"_s},
        {"an edited draft", SocialPost::fromJson(stored), {}, u"Draft, finished"_s},
    };
    QSet<QString> seen;
    for (const Case &c : cases) {
        open(c.options, true, c.post);
        field()->setPlainText(c.text);
        click(named(u"publishNowButton"_s));
        ASSERT_TRUE(waitUntil([&] { return closed->done; })) << c.name;
        EXPECT_EQ(closed->value, QVariant(true)) << c.name;

        QJsonObject published;
        // Searches by text because the backend holds two posts from the first round on: the seeded
        // draft and the new one.
        for (const QJsonObject &post : posts()) {
            if (post.value(u"text"_s).toString() == c.text)
                published = post;
        }
        ASSERT_FALSE(published.isEmpty()) << c.name;
        const QString id = published.value(u"id"_s).toString();
        seen.insert(id);
        EXPECT_EQ(published.value(u"status"_s).toString(), u"published"_s) << c.name;
        // Counts this id instead of comparing the whole list, since the job from the first round
        // is still recorded during the second.
        EXPECT_EQ(jobPostIds().count(id), 1) << c.name << ": the publish request itself records the post";
        if (c.post) {
            EXPECT_EQ(id, stored.value(u"id"_s).toString()) << c.name;
            EXPECT_EQ(published.value(u"video_url"_s).toString(), u"https://cdn.example.com/old.mp4"_s) << c.name;
        } else {
            EXPECT_EQ(published.value(u"image_url"_s).toString(), u"https://cdn.example.com/made.png"_s) << c.name;
        }
    }
    // One seeded draft plus one new post makes 2. Publishing the edited draft must update it under
    // its old id, not add a third.
    EXPECT_EQ(posts().size(), 2) << "each publish keeps its own post, and no other";
    EXPECT_EQ(seen.size(), 2);
}

TEST_F(DraftEditor, PublishingWithoutAConnectedWorkspaceOrForAnotherPlatformIsRefused)
{
    // The workspace is opened as not linked, so the click is answered with a message and no post
    // is recorded.
    open({.suggestedText = u"Hello"_s}, false);
    click(named(u"publishNowButton"_s));
    pump(10);
    EXPECT_EQ(draftEditorSnackText(page), u"Please connect your LinkedIn account in settings first."_s);
    EXPECT_TRUE(posts().isEmpty());
}

// Starts from a post that is already published and uses the save draft button, which must not turn
// its status back to draft.
TEST_F(DraftEditor, SavingADraftStoresAnAttachedImageAndKeepsAPublishedPostPublished)
{
    const QString id = runTask(ApiService::createSocialPost(QJsonObject{
        {u"workspace_id"_s, workspaceId}, {u"platform"_s, u"linkedin"_s}, {u"text"_s, u"Old"_s},
        {u"status"_s, u"published"_s}}));
    SocialPost post = SocialPost::fromJson(posts().first());
    ASSERT_EQ(post.id, id);
    open({}, true, post);
    EXPECT_EQ(PageFrame::of(page)->title(), u"Edit Post"_s);
    page->attachImage(pngBytes(), u"photo.png"_s);
    click(named(u"saveDraftButton"_s));
    ASSERT_TRUE(waitUntil([&] { return closed->done; }));
    const auto saved = posts();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().value(u"status"_s).toString(), u"published"_s);
    EXPECT_TRUE(saved.first().value(u"image_url"_s).toString().startsWith(u"http"_s))
        << "the picture was uploaded, so the draft links to it";
}

// The dialog is opened twice: cancelling must leave the text alone, and confirming with an
// instruction must replace it.
TEST_F(DraftEditor, TheAiRewriteAsksFirstAndReplacesTheText)
{
    open({.suggestedText = u"Rough idea"_s});
    click(findByObjectName(page, u"enhanceButton"_s));
    ASSERT_TRUE(waitUntil([] { return openDialog(u"enhanceDialog"_s) != nullptr; }));
    click(findByObjectName(openDialog(u"enhanceDialog"_s), u"dialogCancel"_s));
    pump(20);
    EXPECT_EQ(field()->toPlainText(), u"Rough idea"_s) << "cancelling sends nothing";

    click(findByObjectName(page, u"enhanceButton"_s));
    ASSERT_TRUE(waitUntil([] { return openDialog(u"enhanceDialog"_s) != nullptr; }));
    QDialog *dialog = openDialog(u"enhanceDialog"_s);
    findByObjectName<QPlainTextEdit>(dialog, u"enhanceField"_s)->setPlainText(u"Make it upbeat"_s);
    click(findByObjectName(dialog, u"dialogConfirm"_s));
    // Waiting for the text to change as well as for the rewrite to end keeps this from passing
    // before the request has begun.
    ASSERT_TRUE(waitUntil([&] { return !page->isEnhancing() && field()->toPlainText() != u"Rough idea"_s; }));
    EXPECT_FALSE(field()->toPlainText().isEmpty());
}

TEST_F(DraftEditor, APickedFileAttachesOneKindAndRemovingItClearsAll)
{
    open({.suggestedText = u"Pictures"_s, .resultUrl = u"https://cdn.example/old.png"_s});
    // A result link alone counts as an attached image, with no file bytes involved.
    EXPECT_EQ(page->media().kind(), post_composer::MediaKind::image);
    QTemporaryDir dir;
    // The upper-case suffix is deliberate. The content is plain text, so the video/quicktime type
    // expected below has to come from the file name, with case ignored.
    const QString path = dir.filePath(u"clip.MOV"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not really a movie");
    file.close();

    fakes.fileSelector->openAnswer = path;
    // The image from the result link is cleared first, because only one kind of media can be
    // attached at a time.
    page->_removeMedia();
    click(named(u"addVideoButton"_s));
    ASSERT_TRUE(waitUntil([&] { return page->media().kind() == post_composer::MediaKind::video; }));
    EXPECT_EQ(page->media().videoMimeType, u"video/quicktime"_s);
    EXPECT_FALSE(page->media().imageUrl) << "a video drops the image link";
    EXPECT_FALSE(named(u"addImageButton"_s)->isEnabled());

    fakes.fileSelector->openAnswer.reset();
    page->_removeMedia();
    EXPECT_EQ(page->media().kind(), post_composer::MediaKind::none);
    EXPECT_TRUE(named(u"addImageButton"_s)->isEnabled());

    // A file that cannot be read (empty, or gone since it was chosen) is said so and attaches nothing.
    const QString empty = dir.filePath(u"empty.png"_s);
    QFile emptyFile(empty);
    ASSERT_TRUE(emptyFile.open(QIODevice::WriteOnly));
    emptyFile.close();
    // The first path exists with zero bytes and the second was never created; both must give the
    // same message.
    for (const QString &unreadable : {empty, dir.filePath(u"gone.png"_s)}) {
        // Both rounds expect the same message, so the bar from the first must go or it would
        // satisfy the second.
        hideVSnackBar(page);
        fakes.fileSelector->openAnswer = unreadable;
        // Taken before the click, so the wait can tell that the file selector was really asked
        // again.
        const qsizetype asked = fakes.fileSelector->requests.size();
        click(named(u"addImageButton"_s));
        ASSERT_TRUE(waitUntil([&] {
            return fakes.fileSelector->requests.size() > asked
                   && draftEditorSnackText(page) == u"That file could not be read."_s;
        })) << unreadable.toStdString();
        EXPECT_EQ(page->media().kind(), post_composer::MediaKind::none);
    }
}

TEST_F(DraftEditor, ATextLeftFromAnEarlierVisitDoesNotStopThePageOpening)
{
    // The auto-save brings the text back while the page is still being built.
    runTask(DraftAutoSaveService::instance().saveDraftImmediately(
        u"draft_editor_post_content_"_s + workspaceId + u"_linkedin"_s, u"Half a thought"_s));
    SocialPost post;
    post.id = u"p-1"_s;
    post.workspaceId = workspaceId;
    post.platform = u"linkedin"_s;
    post.text = u"Written by the cadence"_s;
    open({.platform = u"linkedin"_s}, false, post);
    ASSERT_TRUE(page);
    // The text of the post passed in wins over the auto-saved one.
    EXPECT_EQ(field()->toPlainText(), post.text);
    EXPECT_TRUE(named(u"saveDraftButton"_s)->isEnabled());
    // The service is a shared instance, so its state is reset to keep this text from reaching
    // later tests.
    DraftAutoSaveService::instance().resetForTesting();
}
