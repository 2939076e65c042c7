/*
 * Drives the composer screens and the publisher entry screen as a user would, with clicks, typed
 * text and the Tab key, then reads the result from the widgets and from the posts the backend
 * holds. The fixtures push a page on the navigator and keep a `closed` record, which tells whether
 * that page has left and with what value. Saves, questions and file picks finish only once the
 * event loop has run, so a test waits for the outcome before reading it, and pumps for a moment
 * where nothing should happen. The answer of the fake file selector has to be set before the click
 * that asks for it.
 */
#include "Components/mic_input_button.h"
#include "Publishing/Posts/instagram_composer_page.h"
#include "Publishing/Posts/platform_composer_router.h"
#include "Publishing/Posts/platform_publisher_entry_page.h"
#include "Publishing/Posts/tiktok_composer_page.h"
#include "Publishing/Posts/twitter_composer_page.h"
#include "Theme/style.h"
#include "Services/State/draft_auto_save_service.h"
#include "Theme/app_theme.h"
#include "UI/Feedback/v_snack_bar.h"
#include "app/publishing/publishing_fixture.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace testing_support;
using publishing_tests::Closed;

namespace {

QByteArray png()
{
    // A new QImage has undefined pixels until it is filled. The size and colour do not matter to
    // the tests, which need just bytes that decode as a picture.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString snackText(QWidget *page)
{
    // No bar gives empty text, so a wait on the message can start before the bar has appeared.
    VSnackBar *bar = currentVSnackBar(page);
    return bar ? bar->message() : QString();
}

QPushButton *saveButton(QWidget *page)
{
    return findByObjectName<QPushButton>(page, u"saveDraftButton"_s);
}

// The destructive question over the window, answered by its button.
bool answerConfirm(const QString &button)
{
    QWidget *card = nullptr;
    // The question may sit in any top-level window, so they are all searched on each round. `card`
    // is set from inside the lambda and is to be used only after the wait succeeds, since a card
    // found while still hidden does not count.
    if (!waitUntil([&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if ((card = findByObjectName(top, u"confirmDialog"_s)) && card->isVisible())
                    return true;
            }
            return false;
        }))
        return false;
    // Answering may delete the card, so the raw pointer must not be read after the click. The
    // QPointer turns null in that case, and the wait below accepts either a deleted or a hidden
    // card.
    const QPointer<QWidget> shown = card;
    click(findButton(card, button));
    // The question's barrier fades out before the answer arrives.
    const bool gone = waitUntil([&] { return !shown || !shown->isVisible(); });
    // The page resumes after the card is gone, and this gives it time to act on the answer before
    // the caller checks it.
    pump(20);
    return gone;
}

} // namespace

// Opens composers on the navigator and creates stored posts for them to edit. `closed` belongs to
// the page opened last, so a second open() drops the record of the first.
class DraftComposers : public publishing_tests::PublishingScreen {
protected:
    template<typename Page>
    Page *open(std::optional<SocialPost> post = std::nullopt, Workspace w = Workspace())
    {
        // A workspace with an empty id stands for "none given" and is replaced by the fixture's
        // own. A test that needs a different one passes it with its id set.
        if (w.id.isEmpty())
            w = workspace();
        auto *page = new Page(w, std::move(post));
        closed = push(page);
        return page;
    }
    QJsonObject onlyPost()
    {
        const auto saved = posts();
        // An ASSERT cannot be used in a function that returns a value. If nothing was saved,
        // value(0) below gives an empty object, so the caller's checks fail instead of reading
        // past the end.
        EXPECT_EQ(saved.size(), 1);
        return saved.value(0);
    }
    // The post is created in the backend and read back, so it carries the id under which a later
    // save must find it. Since the first stored post is returned, call this while no other post
    // exists.
    SocialPost existing(const QString &platform, const QJsonObject &extra = {})
    {
        QJsonObject body{{u"workspace_id"_s, workspaceId}, {u"platform"_s, platform}, {u"text"_s, u"Stored"_s},
                         {u"status"_s, u"draft"_s}};
        // These go in after the defaults, so a caller can replace a default such as the text as
        // well as add `platform_data`.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            body.insert(it.key(), it.value());
        // The creation has to be finished before posts() is read, or there would be no first post
        // to take.
        runTask(ApiService::createSocialPost(body));
        return SocialPost::fromJson(posts().first());
    }

    std::shared_ptr<Closed> closed;
};

TEST_F(DraftComposers, InstagramSavesItsModeCountsAndTrimmedHashtagsButTheCaptionAsTyped)
{
    auto *page = open<InstagramComposerPage>();
    // The pictures are added in carousel mode and stay when the mode changes, which is why the
    // saved video post still reports a `carousel_image_count` of 3.
    for (int i = 0; i < 3; ++i)
        page->addImage(png());
    click(findByObjectName(page, u"videoModeChip"_s));
    EXPECT_EQ(page->mode(), InstagramComposerPage::Mode::video);
    EXPECT_FALSE(saveButton(page)->isEnabled()) << "video mode with no video and no caption";
    page->setVideo("movie", u"reel.mp4"_s);
    EXPECT_EQ(textOf(findByObjectName(page, u"videoTile"_s)), u"reel.mp4"_s);
    // Both fields are given outer spaces on purpose. The caption must come back with them, the
    // hashtags without them and without the final line break.
    findByObjectName<QPlainTextEdit>(page, u"captionField"_s)->setPlainText(u"  Launch day  "_s);
    findByObjectName<QPlainTextEdit>(page, u"hashtagsField"_s)->setPlainText(u"  #launch #studio \n"_s);
    click(saveButton(page));
    // The page closes after its save has gone through, so neither the result nor the stored post
    // may be read before this.
    ASSERT_TRUE(waitUntil([&] { return closed->done; }));
    EXPECT_EQ(closed->value, QVariant(true));
    const QJsonObject saved = onlyPost();
    EXPECT_EQ(saved.value(u"platform"_s).toString(), u"instagram"_s);
    EXPECT_EQ(saved.value(u"status"_s).toString(), u"draft"_s);
    EXPECT_EQ(saved.value(u"text"_s).toString(), u"  Launch day  "_s);
    EXPECT_EQ(saved.value(u"platform_data"_s).toObject(),
              (QJsonObject{{u"mode"_s, u"video"_s}, {u"carousel_image_count"_s, 3}, {u"has_video"_s, true},
                           {u"first_comment_hashtags"_s, u"#launch #studio"_s}}));
}

TEST_F(DraftComposers, InstagramCarouselStopsAtTenAndSaveFollowsTheMediaOfTheMode)
{
    auto *page = open<InstagramComposerPage>();
    auto *add = findByObjectName<QToolButton>(page, u"addImageTile"_s);
    EXPECT_FALSE(saveButton(page)->isEnabled());
    EXPECT_FALSE(style::hasClass(saveButton(page), u"primary"_s)) << "it looks as unavailable as it is";
    // One more than the limit: the eleventh picture is dropped quietly and the count stays at ten.
    for (int i = 0; i < 11; ++i)
        page->addImage(png());
    pump(10);
    EXPECT_EQ(page->imageCount(), 10);
    // Visibility is asked relative to the page, so the answer depends on the tile's own state and
    // not on whether the window is on screen.
    EXPECT_FALSE(add->isVisibleTo(page));
    EXPECT_TRUE(saveButton(page)->isEnabled()) << "carousel mode with pictures";
    EXPECT_TRUE(style::hasClass(saveButton(page), u"primary"_s));
    click(findByObjectName(page, u"videoModeChip"_s));
    EXPECT_FALSE(saveButton(page)->isEnabled()) << "the pictures are not the video mode's media";
    click(findByObjectName(page, u"carouselModeChip"_s));
    // Which picture goes is not checked, just the count. Nine left after one removal also shows
    // that the visit to video mode cost no pictures, and with a place free the add tile returns.
    click(findByObjectName(page, u"removeImageButton"_s));
    pump(10);
    EXPECT_EQ(page->imageCount(), 9);
    EXPECT_TRUE(add->isVisibleTo(page));
}

TEST_F(DraftComposers, InstagramReopensInItsModeWithCaptionAndHashtags)
{
    const SocialPost post = existing(u"instagram"_s, {{u"platform_data"_s, QJsonObject{{u"mode"_s, u"video"_s},
                                                                                        {u"first_comment_hashtags"_s, u"#a"_s}}}});
    auto *page = open<InstagramComposerPage>(post);
    EXPECT_EQ(page->mode(), InstagramComposerPage::Mode::video);
    // The stored data keeps the mode but not the movie, so a reopened post is in video mode with
    // no video attached.
    EXPECT_FALSE(page->hasVideo());
    EXPECT_EQ(findByObjectName<QPlainTextEdit>(page, u"captionField"_s)->toPlainText(), u"Stored"_s);
    EXPECT_EQ(findByObjectName<QPlainTextEdit>(page, u"hashtagsField"_s)->toPlainText(), u"#a"_s);
}

TEST_F(DraftComposers, TikTokNeedsAVideoAndANewVideoDropsTheCover)
{
    auto *page = open<TikTokComposerPage>();
    auto *cover = findByObjectName<QToolButton>(page, u"coverFrameTile"_s);
    // A caption alone does not make a TikTok post savable, and the cover tile stays disabled until
    // there is a video to take a cover for.
    findByObjectName<QPlainTextEdit>(page, u"captionField"_s)->setPlainText(u"Caption alone"_s);
    EXPECT_FALSE(saveButton(page)->isEnabled());
    EXPECT_FALSE(cover->isEnabled());
    page->setVideo("first", u"a.mp4"_s);
    EXPECT_TRUE(cover->isEnabled());
    page->setCoverFrame(png());
    EXPECT_TRUE(page->hasCoverFrame());
    // The cover belonged to the first video, so attaching another removes it. With no file name
    // the tile shows a general text, and the saved `video_file_name` is null.
    page->setVideo("second", QString());
    EXPECT_FALSE(page->hasCoverFrame());
    EXPECT_EQ(textOf(findByObjectName(page, u"videoTile"_s)), u"Video attached"_s);
    // Clearing the caption before saving shows the other side of the rule: a video is enough by
    // itself.
    findByObjectName<QPlainTextEdit>(page, u"captionField"_s)->clear();
    click(saveButton(page));
    ASSERT_TRUE(waitUntil([&] { return closed->done; }));
    const QJsonObject saved = onlyPost();
    EXPECT_EQ(saved.value(u"text"_s).toString(), QString());
    EXPECT_EQ(saved.value(u"platform_data"_s).toObject(),
              (QJsonObject{{u"has_video"_s, true}, {u"video_file_name"_s, QJsonValue::Null},
                           {u"has_cover_frame"_s, false}}));
}

TEST_F(DraftComposers, TikTokPicksItsVideoThroughTheFileSelector)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"clip.mp4"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The picker does not look inside the file, so any bytes will do as long as there are some;
    // the empty file further down is refused.
    file.write("not really a movie");
    file.close();
    auto *page = open<TikTokComposerPage>();
    // No answer means the user cancelled the dialog.
    fakes.fileSelector->openAnswer.reset();
    click(findByObjectName(page, u"videoTile"_s));
    pump(20);
    EXPECT_FALSE(page->hasVideo()) << "a cancelled pick changes nothing";
    // A file that cannot be read leaves the screen as it was, without a message.
    const QString empty = dir.filePath(u"empty.mp4"_s);
    QFile emptyFile(empty);
    ASSERT_TRUE(emptyFile.open(QIODevice::WriteOnly));
    emptyFile.close();
    fakes.fileSelector->openAnswer = empty;
    // An unreadable pick leaves no trace on the screen to wait for. Counting the requests shows
    // that the selector was really asked, so the checks below do not pass merely because the click
    // had yet to take effect.
    const qsizetype asked = fakes.fileSelector->requests.size();
    click(findByObjectName(page, u"videoTile"_s));
    ASSERT_TRUE(waitUntil([&] { return fakes.fileSelector->requests.size() > asked; }));
    pump(20);
    EXPECT_FALSE(page->hasVideo());
    EXPECT_EQ(currentVSnackBar(page), nullptr);

    fakes.fileSelector->openAnswer = path;
    click(findByObjectName(page, u"videoTile"_s));
    ASSERT_TRUE(waitUntil([&] { return page->hasVideo(); }));
    EXPECT_EQ(textOf(findByObjectName(page, u"videoTile"_s)), u"clip.mp4"_s);
}

TEST_F(DraftComposers, XThreadWithABlankFirstPartSavesEveryPartInOrder)
{
    auto *page = open<TwitterComposerPage>();
    findByObjectName<QCheckBox>(page, u"threadModeSwitch"_s)->click();
    ASSERT_TRUE(page->isThreadMode());
    EXPECT_FALSE(isShown(findByObjectName(page, u"removeThreadPostButton"_s))) << "one part has no close icon";
    click(findByObjectName(page, u"addThreadPostButton"_s));
    // One written part is enough for a thread, wherever it stands, so Save becomes available while
    // the first part is still blank.
    page->partField(1)->setPlainText(u"second"_s);
    EXPECT_TRUE(saveButton(page)->isEnabled());
    // One unit past the limit of 280 in a single part blocks the whole thread, and clearing that
    // part lifts the block again.
    page->partField(0)->setPlainText(QString(281, u'a'));
    EXPECT_FALSE(saveButton(page)->isEnabled());
    EXPECT_TRUE(style::hasClass(page->partField(0), u"over-limit"_s)) << "the long part is outlined";
    page->partField(0)->clear();
    click(saveButton(page));
    ASSERT_TRUE(waitUntil([&] { return closed->done; }));
    const QJsonObject saved = onlyPost();
    EXPECT_EQ(saved.value(u"platform"_s).toString(), u"twitter"_s);
    // The post's `text` is blank like the first part, although the second has words. The complete
    // thread, blanks and order included, is kept in `platform_data`.
    EXPECT_EQ(saved.value(u"text"_s).toString(), QString());
    EXPECT_EQ(saved.value(u"platform_data"_s).toObject().value(u"thread"_s).toArray(),
              (QJsonArray{u""_s, u"second"_s}));
}

TEST_F(DraftComposers, XThreadStopsAtTwentyFivePartsAndRemovingRenumbers)
{
    auto *page = open<TwitterComposerPage>();
    // Changing the mode is a task because switching off may have to wait for the user's answer.
    // Running it to the end here makes sure the thread is ready before parts are added.
    runTask(page->_setThreadMode(true));
    page->partField(0)->setPlainText(u"one"_s);
    // Kept to show that adding parts leaves the existing field widget in place, not just its text.
    QPlainTextEdit *first = page->partField(0);
    // With one part already there, thirty additions would make 31; those past 25 are ignored and
    // the button is disabled.
    for (int i = 0; i < 30; ++i)
        page->_addThreadPost();
    // The parts there stay as they are: a field built anew would announce its own text as a
    // recovered draft.
    EXPECT_EQ(page->partField(0), first);
    EXPECT_EQ(page->parts().size(), 25);
    EXPECT_FALSE(findByObjectName<QPushButton>(page, u"addThreadPostButton"_s)->isEnabled());
    page->partField(1)->setPlainText(u"two"_s);
    page->partField(2)->setPlainText(u"three"_s);
    // Parts behind the removed one move up, so "three" goes from index 2 to index 1 and 24 parts
    // remain.
    page->_removeThreadPost(1);
    EXPECT_EQ(page->parts().size(), 24);
    EXPECT_EQ(page->parts().value(1), u"three"_s);
    pump(10);
    // Looks for labels that are shown, as one belonging to a removed part could still exist
    // hidden. The numbers must run to 24 without a gap, so "Post 25" has to be gone.
    const auto shownLabel = [page](const QString &text) {
        return findWidget<QLabel>(page, [&](QLabel *l) { return l->text() == text && isShown(l); }) != nullptr;
    };
    EXPECT_TRUE(shownLabel(u"Post 24"_s));
    EXPECT_FALSE(shownLabel(u"Post 25"_s));
}

TEST_F(DraftComposers, XThreadModeOffAsksBeforeDroppingWrittenParts)
{
    auto *page = open<TwitterComposerPage>();
    auto *toggle = findByObjectName<QCheckBox>(page, u"threadModeSwitch"_s);
    toggle->click();
    page->_addThreadPost();
    page->_addThreadPost();
    page->partField(0)->setPlainText(u"one"_s);
    // The middle part stays blank on purpose: cancelling must restore the list exactly, empty
    // parts included.
    page->partField(2)->setPlainText(u"three"_s);

    // The click flips the switch before the question is answered, so on Cancel the page has to
    // turn it back on to match the mode it kept.
    toggle->click();
    ASSERT_TRUE(answerConfirm(u"Cancel"_s));
    EXPECT_TRUE(page->isThreadMode());
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(page->parts(), (QStringList{u"one"_s, QString(), u"three"_s}));

    toggle->click();
    ASSERT_TRUE(answerConfirm(u"Discard"_s));
    EXPECT_FALSE(page->isThreadMode());
    // Only the first part survives a discard; "three" is gone for good and does not return when
    // the mode is switched on again.
    EXPECT_EQ(page->parts(), QStringList{u"one"_s});
    toggle->click();
    EXPECT_EQ(page->parts(), QStringList{u"one"_s}) << "switching on again adds no part";

    // Blank parts go without a question.
    page->_addThreadPost();
    // If a question did appear here, nobody would answer it and the page would still be in thread
    // mode at the check below.
    toggle->click();
    pump(20);
    EXPECT_FALSE(page->isThreadMode());
}

TEST_F(DraftComposers, XReopensAThreadAndUpdatesItsText)
{
    const SocialPost thread = existing(u"twitter"_s, {{u"platform_data"_s, QJsonObject{{u"thread"_s, QJsonArray{u"a"_s, u"b"_s}}}}});
    auto *page = open<TwitterComposerPage>(thread);
    EXPECT_TRUE(page->isThreadMode());
    EXPECT_EQ(page->parts(), (QStringList{u"a"_s, u"b"_s}));
    findByObjectName<QCheckBox>(page, u"threadModeSwitch"_s)->click();
    // The second part has text, so the switch asks before dropping it.
    ASSERT_TRUE(answerConfirm(u"Discard"_s));
    page->partField(0)->setPlainText(u"just one"_s);
    click(saveButton(page));
    ASSERT_TRUE(waitUntil([&] { return closed->done; }));
    // Besides fetching the post, this checks that there is exactly one: the save changed the
    // reopened post and did not add a second.
    const QJsonObject saved = onlyPost();
    EXPECT_EQ(saved.value(u"text"_s).toString(), u"just one"_s);
}

TEST_F(DraftComposers, AFailedSaveSaysSoKeepsEverythingAndClearsOnTheNextTry)
{
    Workspace elsewhere = workspace();
    elsewhere.id = u"no-such-workspace"_s;   // the backend refuses the post
    auto *page = open<TwitterComposerPage>(std::nullopt, elsewhere);
    page->partField(0)->setPlainText(u"hello"_s);
    click(saveButton(page));
    // The message is part of the condition because a page that has not begun to save is not saving
    // either. Waiting on isSaving() alone could end too early.
    ASSERT_TRUE(waitUntil([&] { return !page->isSaving() && !page->errorText().isEmpty(); }));
    EXPECT_EQ(page->errorText(), u"Could not save — try again."_s);
    EXPECT_TRUE(isShown(findByObjectName(page, u"errorText"_s)));
    EXPECT_TRUE(saveButton(page)->isEnabled());
    EXPECT_EQ(page->parts(), QStringList{u"hello"_s});
    EXPECT_FALSE(closed->done);
    // The checks right after this click run before the event loop does, so the page must clear the
    // message and disable Save at once, within the click itself. That is what stops a double click
    // from saving twice.
    click(saveButton(page));
    EXPECT_TRUE(page->errorText().isEmpty()) << "a new try starts without the old message";
    EXPECT_FALSE(saveButton(page)->isEnabled()) << "one save at a time";
    ASSERT_TRUE(waitUntil([&] { return !page->isSaving(); }));
    EXPECT_EQ(page->errorText(), u"Could not save — try again."_s);
    EXPECT_TRUE(posts().isEmpty());
}

// Reached with Tab, the dictation button beside a field shows a ring, and the chosen post type a
// ring that is not its chosen outline.
TEST_F(DraftComposers, TheKeyboardRingShowsOnTheMicrophoneAndOnTheChosenPostType)
{
    AppTheme::instance().apply(AppTheme::dark());
    // The theme is shared by the whole program. The guard puts it back even when an ASSERT leaves
    // the test early.
    const auto restore = qScopeGuard([] { AppTheme::instance().clearForTesting(); });
    auto *page = open<InstagramComposerPage>();
    const AppColors colours = AppThemeContext::colors();
    // Renders the widget to an image and counts the pixels of exactly one colour, so a ring is
    // judged by what is drawn and not by a style property.
    const auto pixelsOf = [](QWidget *w, const QColor &colour) {
        return publishing_tests::colourPixels(w->grab().toImage(), colour);
    };
    auto *caption = findByObjectName<QPlainTextEdit>(page, u"captionField"_s);
    // The focus is given with the Tab reason, as the ring under test is the one for keyboard
    // users.
    caption->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return caption->hasFocus(); }));
    QTest::keyClick(caption, Qt::Key_Tab);
    auto *mic = qobject_cast<MicInputButton *>(QApplication::focusWidget());
    ASSERT_NE(mic, nullptr) << "Tab goes from the caption to its microphone";
    EXPECT_GT(pixelsOf(mic, colours.primary), 20);
    QTest::keyClick(mic, Qt::Key_Tab);
    ASSERT_FALSE(mic->hasFocus());
    // The count falls to zero once the focus has moved on, so the pixels found before came from
    // the ring and not from the icon.
    EXPECT_EQ(pixelsOf(mic, colours.primary), 0);

    auto *carousel = findByObjectName<QPushButton>(page, u"carouselModeChip"_s);
    ASSERT_TRUE(carousel->isChecked());
    // The ring is accepted when it covers more than a quarter of this length. For a button 132
    // pixels wide the length is 100, so at least 26 pixels of the top edge must have the colour.
    const int edge = carousel->width() - 32;
    // Measured while the button is chosen but not focused: zero shows that the chosen outline uses
    // another colour, so the two can be told apart.
    EXPECT_EQ(publishing_tests::topEdgePixels(carousel, colours.textPrimary), 0);
    carousel->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return carousel->hasFocus(); }));
    EXPECT_GT(publishing_tests::topEdgePixels(carousel, colours.textPrimary), edge / 4);
}

// Every stop of Tab round a composer is a control the user can see take the focus: the
// scrolling columns that hold the fields are no stops of their own.
TEST_F(DraftComposers, TabStopsOnlyOnControls)
{
    // The names are joined into one text so that a failure lists the scroll areas which wrongly
    // took the focus.
    EXPECT_EQ(publishing_tests::scrollAreaTabStops(open<InstagramComposerPage>()).join(u", "_s).toStdString(), "");
    EXPECT_EQ(publishing_tests::scrollAreaTabStops(open<TikTokComposerPage>()).join(u", "_s).toStdString(), "");
    EXPECT_EQ(publishing_tests::scrollAreaTabStops(open<TwitterComposerPage>()).join(u", "_s).toStdString(), "");
}

TEST_F(DraftComposers, ThePreviewShowsFromItsWidth)
{
    // The two widths sit on either side of the threshold: 849 hides the preview, 850 is the first
    // to show it.
    for (const int width : {849, 850}) {
        auto *page = new InstagramComposerPage(workspace());
        // This page is not pushed on the navigator, so that its own window can be given an exact
        // width, and the test has to delete it.
        std::unique_ptr<QWidget> owner(page);
        showAndWait(page, QSize(width, 800));
        EXPECT_EQ(page->isPreviewShown(), width >= 850) << width;
        // Publishing from this screen stays unavailable whether or not the preview is shown.
        EXPECT_FALSE(findByObjectName<QPushButton>(page, u"publishComingSoonButton"_s)->isEnabled());
    }
}

// Opens the entry screen, finds its platform chips and writes the CSV files it imports. The
// temporary directory is a member so that a file is still there when the page reads it.
class PublisherEntry : public publishing_tests::PublishingScreen {
protected:
    PlatformPublisherEntryPage *open(std::optional<Workspace> w)
    {
        auto *page = new PlatformPublisherEntryPage(std::move(w));
        closed = push(page);
        // The chips are made from the platform list, so they cannot be looked up until it has
        // loaded.
        EXPECT_TRUE(waitUntil([page] { return !page->isLoading(); }));
        pump(10);
        return page;
    }
    QPushButton *chip(QWidget *page, const QString &id)
    {
        // Chips are made again when the selection changes, and an old one may linger hidden for a
        // while, so hidden ones are skipped. For the same reason a test asks for the chip again
        // after a selection and does not keep an earlier pointer.
        return findWidget<QPushButton>(page, [&](QPushButton *b) {
            return b->objectName() == u"platformChip"_s && b->property("platformId").toString() == id && !b->isHidden();
        });
    }
    QString csv(const QByteArray &contents)
    {
        // Each call overwrites the same file, hence Truncate: otherwise the end of a longer
        // earlier text could remain. The file is closed as the function returns, so its contents
        // are complete before the caller uses the path.
        const QString path = dir.filePath(u"posts.csv"_s);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
        return path;
    }

    QTemporaryDir dir;
    std::shared_ptr<Closed> closed;
};

TEST_F(PublisherEntry, ChipsComeFromThePlatformListWithSoonWhereNothingPublishesYet)
{
    auto *page = open(workspace());
    ASSERT_EQ(page->platforms().size(), 6);
    // The flag is true where the badge must appear. Such a platform can still be chosen and
    // continued with, as the TikTok clicks below show.
    for (const auto &[id, soon] : {std::pair{u"linkedin"_s, false}, {u"reddit"_s, false}, {u"youtube"_s, false},
                                   {u"instagram"_s, true}, {u"twitter"_s, true}, {u"tiktok"_s, true}}) {
        QPushButton *c = chip(page, id);
        ASSERT_NE(c, nullptr) << id.toStdString();
        EXPECT_EQ(findByObjectName(c, u"soonBadge"_s) != nullptr, soon) << id.toStdString();
    }
    EXPECT_FALSE(page->continueButton()->isEnabled());
    click(chip(page, u"tiktok"_s));
    click(chip(page, u"tiktok"_s));
    EXPECT_EQ(page->selectedPlatform(), u"tiktok"_s) << "a second tap keeps the selection";
    EXPECT_TRUE(chip(page, u"tiktok"_s)->isChecked());
    EXPECT_TRUE(page->continueButton()->isEnabled());
}

// A platform chosen with Space keeps the focus, though its chips are made again, so Tab goes on
// from there to Continue to Composer.
TEST_F(PublisherEntry, APlatformChosenFromTheKeyboardKeepsTheFocus)
{
    auto *page = open(workspace());
    chip(page, u"tiktok"_s)->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return chip(page, u"tiktok"_s)->hasFocus(); }));
    // The key goes to the chip that has the focus, but selecting replaces it. The page must
    // therefore hand the focus to the new chip, or the next Tab would start from somewhere else.
    QTest::keyClick(chip(page, u"tiktok"_s), Qt::Key_Space);
    EXPECT_EQ(page->selectedPlatform(), u"tiktok"_s);
    QPushButton *chosen = chip(page, u"tiktok"_s);
    ASSERT_TRUE(chosen->isChecked());
    QWidget *focus = QApplication::focusWidget();
    EXPECT_EQ(focus, chosen) << "the focus is on " << (focus ? focus->objectName().toStdString() : "nothing");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), page->continueButton()) << "TikTok is the last platform";
}

// The chosen platform's outline is the accent; the keyboard's ring on it is another.
TEST_F(PublisherEntry, TheKeyboardRingOnTheChosenPlatformIsNotItsOutline)
{
    AppTheme::instance().apply(AppTheme::dark());
    const auto restore = qScopeGuard([] { AppTheme::instance().clearForTesting(); });
    auto *page = open(workspace());
    click(chip(page, u"reddit"_s));
    QPushButton *chosen = chip(page, u"reddit"_s);
    ASSERT_TRUE(chosen->isChecked());
    const QColor ring = AppThemeContext::colors().textPrimary;
    // Moves the focus to another control first, so that the first measurement sees the chosen
    // outline without a ring.
    findByObjectName(page, u"bulkImportButton"_s)->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return !chosen->hasFocus(); }));
    EXPECT_EQ(publishing_tests::topEdgePixels(chosen, ring), 0);
    chosen->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return chosen->hasFocus(); }));
    // More than a quarter of the width less 32 must have the ring's colour: for a chip 132 pixels
    // wide, more than 25 pixels.
    EXPECT_GT(publishing_tests::topEdgePixels(chosen, ring), (chosen->width() - 32) / 4);
}

TEST_F(PublisherEntry, WithoutAWorkspaceNothingContinuesOrImports)
{
    auto *page = open(std::nullopt);
    // The chip can still be chosen; Continue needs a workspace as well as a platform.
    click(chip(page, u"reddit"_s));
    EXPECT_FALSE(page->continueButton()->isEnabled());
    click(findByObjectName(page, u"bulkImportButton"_s));
    pump(10);
    EXPECT_EQ(snackText(page), u"Please select or create a workspace first."_s);
    // The workspace is checked before the file dialog opens, so the user is not asked for a file
    // that could not be imported.
    EXPECT_TRUE(fakes.fileSelector->requests.isEmpty());
}

TEST_F(PublisherEntry, ABadFileShowsTheRowErrorsAndAGoodOneImportsAndCloses)
{
    auto *page = open(workspace());
    // The header counts as row 1, so the good LinkedIn line is row 2 and the faulty lines are rows
    // 3 and 4. Both faults are reported together, and the good row is not imported either.
    fakes.fileSelector->openAnswer = csv("platform,text,status\nlinkedin,Fine,draft\n,No platform,draft\nx,,draft\n");
    click(findByObjectName(page, u"bulkImportButton"_s));
    ASSERT_TRUE(waitUntil([&] { return snackText(page).startsWith(u"Row 3"_s); })) << snackText(page).toStdString();
    EXPECT_EQ(snackText(page).toStdString(), "Row 3: platform is empty.\nRow 4: text is empty.") << "one row a line";
    EXPECT_FALSE(closed->done);
    EXPECT_TRUE(posts().isEmpty()) << "all or nothing";
    EXPECT_EQ(fakes.fileSelector->requests.last().filters.value(0).extensions, QStringList{u"csv"_s});

    // The page stays open after the refusal, so the same screen can try again with a corrected
    // file. Its two good rows become two posts, and the page closes with true.
    fakes.fileSelector->openAnswer = csv("platform,text,status\nlinkedin,One,draft\ntwitter,Two,draft\n");
    click(findByObjectName(page, u"bulkImportButton"_s));
    ASSERT_TRUE(waitUntil([&] { return closed->done; }));
    EXPECT_EQ(closed->value, QVariant(true));
    EXPECT_EQ(posts().size(), 2);
}

TEST_F(PublisherEntry, TheEntryStaysBeneathTheComposerAndPassesItsSaveOnWhenLeft)
{
    auto *page = open(workspace());
    click(chip(page, u"twitter"_s));
    click(page->continueButton());
    TwitterComposerPage *composer = nullptr;
    // The lambda also stores the composer it finds. The null check is needed because there may be
    // no top page while the navigator moves from one to the next.
    ASSERT_TRUE(waitUntil([&] {
        return navigator->topPage() && (composer = findWidget<TwitterComposerPage>(navigator->topPage()));
    }));
    EXPECT_FALSE(closed->done) << "the entry stays beneath the composer";
    composer->partField(0)->setPlainText(u"From the entry"_s);
    click(saveButton(composer));
    // A successful save closes the composer and uncovers the very same entry page, not a fresh
    // one.
    ASSERT_TRUE(waitUntil([&] { return navigator->topPage() == page; }));
    EXPECT_EQ(posts().size(), 1);
    // Leaves time for an unwanted close to happen, so that the check below means something.
    pump(20);
    EXPECT_FALSE(closed->done) << "the composer's save leaves the entry open";
    // The entry remembers that something was saved and reports true only now, when it is left
    // itself.
    click(findByObjectName(page, u"backButton"_s));
    ASSERT_TRUE(waitUntil([&] { return closed->done; }));
    EXPECT_EQ(closed->value, QVariant(true)) << "the screen behind it reloads";
}

TEST_F(PublisherEntry, LeftWithoutASaveItClosesWithoutAResult)
{
    auto *page = open(workspace());
    click(chip(page, u"twitter"_s));
    click(page->continueButton());
    ASSERT_TRUE(waitUntil([&] { return navigator->topPage() && navigator->topPage() != page; }));
    click(findByObjectName(navigator->topPage(), u"backButton"_s));
    ASSERT_TRUE(waitUntil([&] { return navigator->topPage() == page; }));
    click(findByObjectName(page, u"backButton"_s));
    ASSERT_TRUE(waitUntil([&] { return closed->done; }));
    // Leaving without a save gives no value at all, not false, so the receiver must allow for an
    // empty result.
    EXPECT_FALSE(closed->value.has_value());
}

TEST_F(PublisherEntry, AnUnknownPlatformContinuesToTheGeneralEditor)
{
    auto *page = open(workspace());
    // "threads" is not among the six platforms on offer, so there is no chip to click and the
    // selection is made directly.
    page->selectPlatform(u"threads"_s);
    click(page->continueButton());
    ASSERT_TRUE(waitUntil([&] {
        return navigator->topPage() && findByObjectName(navigator->topPage(), u"DraftEditorPage"_s);
    }));
}

TEST_F(DraftComposers, TheAddTileMovesBehindEachNewPicture)
{
    auto *page = open<InstagramComposerPage>();
    auto *add = findByObjectName<QToolButton>(page, u"addImageTile"_s);
    for (int count = 1; count <= 2; ++count) {
        page->addImage(png());
        pump(20);
        // Starts left of any real position, so the first visible thumbnail always replaces it. The
        // loop then keeps the right edge of the one furthest to the right.
        int rightmost = -1;
        for (QWidget *thumb : findAll<QWidget>(page)) {
            if (thumb->objectName() == u"carouselThumbnail"_s && !thumb->isHidden())
                rightmost = std::max(rightmost, thumb->geometry().right());
        }
        // The comparison is strict: the tile must begin past the last pixel column of that
        // thumbnail, since sharing a column would be an overlap.
        EXPECT_GT(add->geometry().left(), rightmost) << count << " pictures: the tile is not covered";
    }
}

TEST_F(DraftComposers, ADraftLeftBehindFillsTheEmptyFieldAsTheScreenIsBuilt)
{
    struct Case {
        QString key;
        std::function<QWidget *(Workspace)> build;
        QString field;
    };
    // The first two keys are a prefix followed by the workspace id. The third has the id in the
    // middle and the index of the part at the end, so for an id "w1" it becomes
    // "twitter_post_w1_0", the first part of the thread.
    const Case cases[] = {
        {u"instagram_caption_"_s, [](Workspace w) { return new InstagramComposerPage(w); }, u"captionField"_s},
        {u"tiktok_caption_"_s, [](Workspace w) { return new TikTokComposerPage(w); }, u"captionField"_s},
        {u"twitter_post_%1_0"_s, [](Workspace w) { return new TwitterComposerPage(w); }, u"threadPartField"_s},
    };
    for (const Case &c : cases) {
        const QString key = c.key.contains(u"%1"_s) ? c.key.arg(workspaceId) : c.key + workspaceId;
        // The draft has to be stored before the page is built, because the field looks for it
        // during construction.
        runTask(DraftAutoSaveService::instance().saveDraftImmediately(key, u"Left behind"_s));
        // The page is never shown and no events are processed before the check, so the text must
        // be in place when the constructor returns.
        std::unique_ptr<QWidget> page(c.build(workspace()));
        EXPECT_EQ(findByObjectName<QPlainTextEdit>(page.get(), c.field)->toPlainText(), u"Left behind"_s)
            << key.toStdString();
    }
    // Reopened through the router, an edited post keeps its own text beside the banner.
    const SocialPost post = existing(u"instagram"_s, {{u"platform_data"_s, QJsonObject{{u"mode"_s, u"video"_s}}}});
    std::unique_ptr<QWidget> page(platform_composer_router::editComposerForPost(workspace(), post));
    // The router returns a plain QWidget. The cast also shows that an Instagram post led to the
    // Instagram screen.
    auto *composer = qobject_cast<InstagramComposerPage *>(page.get());
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(findByObjectName<QPlainTextEdit>(composer, u"captionField"_s)->toPlainText(), u"Stored"_s);
    EXPECT_EQ(composer->mode(), InstagramComposerPage::Mode::video);
}
