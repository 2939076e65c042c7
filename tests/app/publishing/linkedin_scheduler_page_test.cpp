/*
 * Drives the LinkedIn publishing page as a user would, against an in-process backend, and compares
 * what the page shows with what the backend stored. A test opens the page through open(), types
 * through write(), clicks buttons by object name, waits until the page is idle and then reads its
 * status text or asks the backend again through posts(). Calling connect() before open() lets the
 * page start out connected; the first test calls it afterwards to show that a refresh is needed.
 * Later tests use the same fixture for the focus and Tab order of other composer pages and for the
 * image preview.
 */
#include "Publishing/Posts/instagram_composer_page.h"
#include "Publishing/Posts/platform_publisher_entry_page.h"
#include "Publishing/Posts/tiktok_composer_page.h"
#include "Publishing/Posts/twitter_composer_page.h"
#include "Publishing/draft_editor_page.h"
#include "Publishing/linkedin_scheduler_page.h"
#include "Publishing/reddit_scheduler_page.h"
#include "Publishing/youtube_upload_page.h"
#include "Utils/iso_time.h"

#include "app/models/model_test_support.h"
#include "app/publishing/publishing_fixture.h"
#include "server.h"
#include "store/publishing_store.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <functional>

using namespace Qt::StringLiterals;
using namespace testing_support;
using publishing_tests::PublishingScreen;
using publishing_tests::openDialog;

namespace {

// Lookups go through page, so a test must call open() before named(), card() or write().
class LinkedInPublisher : public PublishingScreen {
protected:
    // The workspace passed in always claims a LinkedIn connection, yet the first test expects the
    // card to deny it. What the page shows must therefore come from the backend's answer, not from
    // this flag. A post given here is opened for editing; without one the page starts a new post.
    LinkedInSchedulerPage *open(std::optional<SocialPost> post = std::nullopt)
    {
        page = new LinkedInSchedulerPage(workspace(true), std::move(post));
        closed = push(page);
        // Waits for the opening load and the suggestion as well as for the busy state, so that a
        // test's first click does not run into work still going on. It is an EXPECT because
        // gtest's ASSERT macros return without a value and cannot be used in a function that
        // returns a pointer.
        EXPECT_TRUE(waitUntil([&] { return page->openingFinished() && !page->isBusy() && page->suggestion(); }));
        return page;
    }
    QPushButton *named(const QString &name) { return findByObjectName<QPushButton>(page, name); }
    QString card() { return textOf(findByObjectName(page, u"statusCardText"_s)); }
    // Replaces the whole text, so a second call does not append to what an earlier one wrote.
    void write(const QString &text) { findByObjectName<QPlainTextEdit>(page, u"postField"_s)->setPlainText(text); }

    // A QPointer becomes null if the page is destroyed, for instance after it was closed, instead
    // of dangling.
    QPointer<LinkedInSchedulerPage> page;
    // Shared with the coroutine in push(), which sets done only after the navigator's push has
    // finished, that is, once the page is closed.
    std::shared_ptr<publishing_tests::Closed> closed;
};

} // namespace

// connect() is left out at the start on purpose: the backend has no LinkedIn account yet, so
// publishing has to be disabled.
TEST_F(LinkedInPublisher, ConnectingOpensTheConsentPageAndTheCardChangesOnRefresh)
{
    open();
    EXPECT_EQ(card(), u"LinkedIn is not connected."_s);
    EXPECT_FALSE(named(u"publishNowButton"_s)->isEnabled());
    click(named(u"connectButton"_s));
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy() && !page->statusText().isEmpty(); }));
    EXPECT_EQ(page->statusText(), u"Complete LinkedIn login in browser, then tap Refresh Status."_s);
    // The fake launcher records the address instead of opening a browser. One click must launch
    // one page, and it must belong to the in-process backend.
    ASSERT_EQ(fakes.urlLauncher->launched.size(), 1);
    EXPECT_TRUE(fakes.urlLauncher->launched.first().toString().startsWith(backend.baseUrl()));

    // Plays the user's part in the browser. The page gets no word of it, so the card may change
    // only after the refresh button has asked the backend.
    connect(u"linkedin"_s);
    EXPECT_EQ(card(), u"LinkedIn is not connected."_s) << "nothing changes before a refresh";
    click(named(u"refreshStatusButton"_s));
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy() && page->isConnected(); }));
    EXPECT_EQ(card(), u"LinkedIn is connected."_s);
    EXPECT_TRUE(isShown(named(u"disconnectButton"_s)));
    EXPECT_FALSE(isShown(named(u"connectButton"_s)));
    EXPECT_TRUE(named(u"publishNowButton"_s)->isEnabled());
}

// Covers the refusal of blank text, a publish with an image, and a second publish from the same
// open page, which must add a record rather than overwrite the first.
TEST_F(LinkedInPublisher, EachPublishFromTheScreenKeepsItsOwnPost)
{
    const model_tests::ScopedLocalZone zone;
    connect(u"linkedin"_s);
    open();
    write(u"   "_s);
    click(named(u"publishNowButton"_s));
    // A refusal starts no work that could be waited for, so a short run of the event loop is
    // enough before the status is read.
    pump(10);
    EXPECT_EQ(page->statusText(), u"Write something for your LinkedIn post."_s);

    write(u"Big news"_s);
    // Makes a real PNG in memory, so the test needs no picture on disk. The bytes are in png once
    // save() returns, as the buffer writes straight into that array.
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    page->setImage(png, u"news.PNG"_s);
    click(named(u"publishNowButton"_s));
    // The page can be idle both before and after the publish, so the busy state alone proves
    // nothing; the status text still holds the earlier refusal until the publish succeeds.
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy() && page->statusText() == u"Posted successfully to LinkedIn."_s; }));
    auto saved = posts();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().value(u"status"_s).toString(), u"published"_s);
    // The record keeps the user's wall-clock time, without a zone.
    const QString publishedAt = saved.first().value(u"published_at"_s).toString();
    const std::optional<QDateTime> published = iso_time::parse(publishedAt);
    ASSERT_TRUE(published && published->timeSpec() == Qt::LocalTime) << publishedAt.toStdString();
    // The difference is taken without its sign, so a record up to two minutes before or after the
    // present passes, while one shifted by a whole hour through a zone mistake fails.
    EXPECT_LT(std::abs(published->secsTo(QDateTime::currentDateTime())), 120) << publishedAt.toStdString();

    // A second publish asks first, and then goes out as a post of its own.
    write(u"Bigger news"_s);
    click(named(u"publishNowButton"_s));
    // openDialog looks through every top-level window, so the dialog is found whichever window it
    // belongs to.
    ASSERT_TRUE(waitUntil([] { return openDialog(u"confirmDialog"_s) != nullptr; }));
    EXPECT_TRUE(visibleTexts(openDialog(u"confirmDialog"_s)).join(u' ').contains(u"as a new post"_s));
    click(findByObjectName(openDialog(u"confirmDialog"_s), u"dialogConfirm"_s));
    // Both conditions are needed: the second record can exist in the backend while the page is
    // still finishing its work.
    ASSERT_TRUE(waitUntil([&] { return posts().size() == 2 && !page->isBusy(); }));
    QStringList texts;
    for (const QJsonObject &post : posts())
        texts << post.value(u"text"_s).toString() + u' ' + post.value(u"status"_s).toString();
    // Sorting frees the check from the order in which the backend lists posts. "Big news" comes
    // before "Bigger news", since the space sorts before the letter g.
    texts.sort();
    EXPECT_EQ(texts, (QStringList{u"Big news published"_s, u"Bigger news published"_s}));
    EXPECT_FALSE(closed->done) << "publishing leaves the screen open";
}

// A button pressed from the keyboard is disabled while it works; the focus comes back to it
// afterwards instead of staying on the back arrow, where the next Enter would leave the screen.
TEST_F(LinkedInPublisher, AButtonPressedFromTheKeyboardHasTheFocusAgainWhenItsWorkEnds)
{
    connect(u"linkedin"_s);
    open();
    write(u"Big news"_s);
    // Publishing comes first and happens once, so no confirmation dialog gets in the way of the
    // loop and one post is expected after it.
    for (const QString &name : {u"publishNowButton"_s, u"refreshStatusButton"_s}) {
        QPushButton *button = named(name);
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return button->hasFocus(); })) << name.toStdString();
        QTest::keyClick(button, Qt::Key_Space);
        // Checked without waiting: keyClick delivers press and release before it returns, so the
        // work must already have begun by then.
        ASSERT_TRUE(page->isBusy()) << name.toStdString();
        // Qt takes the focus from a widget that gets disabled, which is why the page has to hand
        // it back afterwards.
        EXPECT_FALSE(button->isEnabled());
        ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); }));
        QWidget *focus = QApplication::focusWidget();
        EXPECT_EQ(focus, button) << name.toStdString() << ": the focus is on "
                                 << (focus ? focus->objectName().toStdString() : "nothing");
    }
    EXPECT_EQ(posts().size(), 1);

    // A control the user moves to meanwhile keeps the focus.
    QPushButton *refresh = named(u"refreshStatusButton"_s);
    refresh->setFocus(Qt::TabFocusReason);
    QTest::keyClick(refresh, Qt::Key_Space);
    ASSERT_TRUE(page->isBusy());
    QWidget *back = findByObjectName(page, u"backButton"_s);
    ASSERT_NE(back, nullptr);
    // The focus moves while the refresh is still running. When the work ends, the page may give
    // the focus back only if the user has not placed it elsewhere.
    back->setFocus(Qt::BacktabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); }));
    EXPECT_TRUE(back->hasFocus());

    // A second publish asks first; answered, the focus is on the button again.
    QPushButton *publish = named(u"publishNowButton"_s);
    // The field still holds the text published in the loop, so this publish is valid and has only
    // the confirmation before it.
    publish->setFocus(Qt::TabFocusReason);
    QTest::keyClick(publish, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([] { return openDialog(u"confirmDialog"_s) != nullptr; }));
    click(findByObjectName(openDialog(u"confirmDialog"_s), u"dialogConfirm"_s));
    ASSERT_TRUE(waitUntil([&] { return posts().size() == 2 && !page->isBusy(); }));
    // The window's focus: the offscreen platform does not give the window back its activation.
    QWidget *held = page->window()->focusWidget();
    EXPECT_EQ(held, publish) << "the focus is on " << (held ? held->objectName().toStdString() : "nothing");
}

// Schedules two posts from one open page and then pairs each stored record with its backend job,
// to prove that neither replaced the other and that both mean the same instant.
TEST_F(LinkedInPublisher, SchedulingTwiceGivesTwoPostsEachWithItsOwnJob)
{
    // A zone with daylight saving: the second post lies half a year on, so mostly in the other
    // season, and its record keeps the wall-clock time of its own day.
    const model_tests::ScopedLocalZone zone("GMT0BST,M3.5.0/1,M10.5.0");
    connect(u"linkedin"_s);
    open();
    write(u"Later"_s);
    // Five minutes ago: a time in the past must be refused before any record is created, hence the
    // empty list below.
    page->setScheduleTime(QDateTime::currentDateTime().addSecs(-300));
    click(named(u"schedulePostButton"_s));
    pump(10);
    EXPECT_TRUE(page->statusText().contains(u"future"_s));
    EXPECT_TRUE(posts().isEmpty());

    // The job each schedule reports, by the post it records itself in.
    QHash<QString, QJsonObject> jobOfPost;
    // An ASSERT in here leaves only the lambda, not the test. The count and the lookups after both
    // calls then fail for a schedule that did not go through.
    const auto schedule = [&](const QString &text, int days) {
        write(text);
        // Nine o'clock local time is 09:00 UTC in winter but 08:00 UTC in summer under this zone,
        // so a fixed offset would get one of two posts in different seasons wrong.
        page->setScheduleTime(QDateTime(QDate::currentDate().addDays(days), QTime(9, 0)));
        // Both successes begin with the same words. Remembering the old text keeps the second call
        // from taking the first job's message for its own.
        const QString before = page->statusText();
        click(named(u"schedulePostButton"_s));
        // An entry in the hash means a post was scheduled before, and from then on the page asks
        // for confirmation first.
        if (!jobOfPost.isEmpty()) {
            ASSERT_TRUE(waitUntil([] { return openDialog(u"confirmDialog"_s) != nullptr; }));
            click(findByObjectName(openDialog(u"confirmDialog"_s), u"dialogConfirm"_s));
        }
        ASSERT_TRUE(waitUntil([&] {
            return !page->isBusy() && page->statusText() != before && page->statusText().startsWith(u"Scheduled. Job ID: "_s);
        }));
        // Cuts off the fixed words and keeps the id: "Scheduled. Job ID: abc" leaves "abc".
        const QString jobId = page->statusText().mid(QStringLiteral("Scheduled. Job ID: ").size());
        const QJsonObject job = backend::PublishingStore(backend.server().database()).post(jobId);
        ASSERT_FALSE(job.isEmpty()) << jobId.toStdString();
        // Keyed by the record the job names. If both jobs named the same record, the hash would
        // hold one key and the lookup for the other post would fail.
        jobOfPost.insert(job.value(u"social_post_id"_s).toString(), job);
    };
    schedule(u"Monday's post"_s, 2);
    schedule(u"Summer's post"_s, 183);

    const auto saved = posts();
    ASSERT_EQ(saved.size(), 2);
    for (const QJsonObject &post : saved) {
        ASSERT_TRUE(jobOfPost.contains(post.value(u"id"_s).toString())) << post.value(u"text"_s).toString().toStdString();
        const QJsonObject job = jobOfPost.value(post.value(u"id"_s).toString());
        EXPECT_EQ(post.value(u"status"_s).toString(), u"scheduled"_s);
        EXPECT_EQ(post.value(u"text"_s).toString(), job.value(u"text"_s).toString());
        // The job runs on the UTC instant; the record shows 9:00 as the user picked it.
        const QString scheduledAt = post.value(u"scheduled_at"_s).toString();
        EXPECT_TRUE(scheduledAt.endsWith(u"T09:00:00.000"_s)) << scheduledAt.toStdString();
        const std::optional<QDateTime> runs = iso_time::parse(job.value(u"publish_at"_s).toString());
        const std::optional<QDateTime> shown = iso_time::parse(scheduledAt);
        ASSERT_TRUE(runs && shown);
        // Compares instants, not texts: in summer a job at 08:00 UTC equals a record that reads
        // 09:00 local time.
        EXPECT_EQ(runs->toMSecsSinceEpoch(), shown->toMSecsSinceEpoch()) << scheduledAt.toStdString();
    }
}

// Opening a stored draft must make scheduling update that record: same id, new text and status,
// and still one post in the list.
TEST_F(LinkedInPublisher, AnEditedPostIsTheOneItSchedules)
{
    connect(u"linkedin"_s);
    // The draft is stored before the page opens, so the post handed to open() carries the id the
    // backend gave it.
    runTask(ApiService::createSocialPost(QJsonObject{{u"workspace_id"_s, workspaceId}, {u"platform"_s, u"linkedin"_s},
                                                     {u"text"_s, u"Draft"_s}, {u"status"_s, u"draft"_s}}));
    const QString id = posts().first().value(u"id"_s).toString();
    open(SocialPost::fromJson(posts().first()));
    write(u"Final words"_s);
    page->setScheduleTime(QDateTime::currentDateTime().addDays(1));
    click(named(u"schedulePostButton"_s));
    // No dialog is answered here, so a confirmation on this first schedule would keep the status
    // from coming and fail the wait.
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy() && page->statusText().startsWith(u"Scheduled. Job ID: "_s); }));
    const auto saved = posts();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().value(u"id"_s).toString(), id);
    EXPECT_EQ(saved.first().value(u"status"_s).toString(), u"scheduled"_s);
    EXPECT_EQ(saved.first().value(u"text"_s).toString(), u"Final words"_s);
}

TEST_F(LinkedInPublisher, SaveChangesSendsTheTextAndClosesWithTrue)
{
    runTask(ApiService::createSocialPost(QJsonObject{{u"workspace_id"_s, workspaceId}, {u"platform"_s, u"linkedin"_s},
                                                     {u"text"_s, u"Before"_s}, {u"status"_s, u"draft"_s}}));
    open(SocialPost::fromJson(posts().first()));
    EXPECT_EQ(textOf(findByObjectName(page, u"postField"_s)), u"Before"_s);
    write(u"After"_s);
    click(named(u"saveChangesButton"_s));
    ASSERT_TRUE(waitUntil([&] { return closed->done; }));
    // The value is an optional, so a page closed without a result would not compare equal to true.
    EXPECT_EQ(closed->value, QVariant(true));
    EXPECT_EQ(posts().first().value(u"text"_s).toString(), u"After"_s);
}

// Every multi-line post field of the studio passes Tab on: forward and back leave the field, and
// no tab is typed, Ctrl+Tab included.
TEST_F(LinkedInPublisher, TabLeavesEveryMultiLinePostField)
{
    // build makes its page only when the loop reaches it, so the pages are created and shown one
    // after another.
    struct Case {
        const char *name;
        std::function<QWidget *()> build;
        QString field;
    };
    const Workspace w = workspace();
    const Case cases[] = {
        {"linkedin", [w] { return new LinkedInSchedulerPage(w); }, u"postField"_s},
        {"reddit", [w] { return new RedditSchedulerPage(w); }, u"bodyField"_s},
        {"youtube", [w] { return new YoutubeUploadPage(w); }, u"descriptionField"_s},
        {"general editor", [w] { return new DraftEditorPage(w, std::nullopt); }, u"postField"_s},
        {"x", [w] { return new TwitterComposerPage(w); }, u"threadPartField"_s},
        {"instagram", [w] { return new InstagramComposerPage(w); }, u"captionField"_s},
        {"tiktok", [w] { return new TikTokComposerPage(w); }, u"captionField"_s},
    };
    for (const Case &c : cases) {
        QWidget *screen = c.build();
        auto shown = push(screen);
        auto *field = findByObjectName<QPlainTextEdit>(screen, c.field);
        ASSERT_NE(field, nullptr) << c.name;
        field->setPlainText(u"Hello"_s);
        // Shift+Tab reaches Qt widgets as Key_Backtab, so going back needs that key and not
        // Key_Tab with Shift.
        for (const auto &[key, modifiers] : {std::pair{Qt::Key_Tab, Qt::KeyboardModifiers()},
                                             {Qt::Key_Backtab, Qt::ShiftModifier},
                                             {Qt::Key_Tab, Qt::ControlModifier}}) {
            // Needed in each round, because the key before may have moved the focus out of the
            // field.
            field->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); })) << c.name;
            QTest::keyClick(field, key, modifiers);
            pump(5);
            // A plain text edit types a tab by default. With the cursor at the start after
            // setPlainText, that would show here as a tab before Hello.
            EXPECT_EQ(field->toPlainText(), u"Hello"_s) << c.name << " key " << key << " modifiers " << modifiers;
            // For Ctrl+Tab only the unchanged text matters; where the focus ends up is left open.
            if (modifiers != Qt::ControlModifier)
                EXPECT_FALSE(field->hasFocus()) << c.name << " key " << key;
        }
        navigator->pop();
        ASSERT_TRUE(waitUntil([&] { return shown->done; })) << c.name;
    }
}

// The names of the widgets in the page's focus chain, each the first time it comes, among those asked for.
QStringList linkedInTestChainOf(QWidget *page, const QStringList &names)
{
    QStringList chain;
    QWidget *w = page;
    // The focus chain is a ring, so meeting page again ends the round, and the step limit bounds
    // the walk in any case. A name not found leaves the result shorter, which fails the caller's
    // comparison.
    for (int step = 0; step < 1000 && chain.size() < names.size(); ++step) {
        w = w->nextInFocusChain();
        if (w == page)
            break;
        // The chain also holds hidden and disabled widgets, so buttons count even while LinkedIn
        // is not connected. Of several widgets sharing a name, such as platform chips, the first
        // decides the position.
        if (names.contains(w->objectName()) && !chain.contains(w->objectName()))
            chain << w->objectName();
    }
    return chain;
}

// Tab runs down each screen as it reads: the fields first, the buttons below them after, though
// the frames make those buttons before the screens add their fields.
TEST_F(LinkedInPublisher, TabFollowsThePageFromTopToBottom)
{
    const QString id = runTask(ApiService::createSocialPost(QJsonObject{
        {u"workspace_id"_s, workspaceId}, {u"platform"_s, u"linkedin"_s}, {u"text"_s, u"Stored"_s},
        {u"status"_s, u"draft"_s}}));
    ASSERT_FALSE(id.isEmpty());
    open(SocialPost::fromJson(posts().first()));
    const QStringList publisher{u"refreshStatusButton"_s, u"postField"_s,        u"pickImageButton"_s,
                                u"scheduleTimeButton"_s,  u"publishNowButton"_s, u"schedulePostButton"_s,
                                u"saveChangesButton"_s};
    // The same list serves as filter and as expected order, so both a missing and a misplaced
    // widget make the two differ.
    EXPECT_EQ(linkedInTestChainOf(page, publisher), publisher);

    auto *composer = new TwitterComposerPage(workspace());
    auto composerShown = push(composer);
    const QStringList composerOrder{u"threadModeSwitch"_s, u"threadPartField"_s, u"saveDraftButton"_s};
    EXPECT_EQ(linkedInTestChainOf(composer, composerOrder), composerOrder);

    auto *entry = new PlatformPublisherEntryPage(workspace());
    auto entryShown = push(entry);
    ASSERT_TRUE(waitUntil([&] { return !entry->isLoading(); }));
    const QStringList entryOrder{u"bulkImportButton"_s, u"platformChip"_s, u"continueButton"_s};
    EXPECT_EQ(linkedInTestChainOf(entry, entryOrder), entryOrder);
}

TEST_F(LinkedInPublisher, APickedImageCoversItsPreview)
{
    open();
    // A wide picture: letterboxed it would leave the card colour above and below it.
    QImage wide(600, 60, QImage::Format_RGB32);
    wide.fill(QColor(200, 30, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    wide.save(&buffer, "PNG");
    page->setImage(bytes, u"wide.png"_s);
    QWidget *preview = findByObjectName(page, u"imagePreview"_s);
    // The samples lie 20 pixels inside the edges, so the preview must have its real width before
    // they mean anything.
    ASSERT_TRUE(waitUntil([&] { return isShown(preview) && preview->width() > 100; }));
    const QImage shot = preview->grab().toImage();
    // grab() gives device pixels while widget positions are logical ones. At a ratio of 2 the
    // point (20, 50) is read at (40, 100).
    const qreal ratio = shot.devicePixelRatio();
    // One point near the middle of each side: the upper and lower ones catch a letterboxed
    // picture, the left and right ones a picture that is too narrow.
    for (const QPoint at : {QPoint(preview->width() / 2, 20), QPoint(preview->width() / 2, preview->height() - 20),
                            QPoint(20, preview->height() / 2), QPoint(preview->width() - 20, preview->height() / 2)}) {
        const QColor seen = shot.pixelColor(int(at.x() * ratio), int(at.y() * ratio));
        // The picture's red is 200 and its green 30, so the limits of 150 and 80 leave room for
        // scaling, while a white or grey background fails at least one of them.
        EXPECT_GT(seen.red(), 150) << at.x() << "," << at.y();
        EXPECT_LT(seen.green(), 80) << at.x() << "," << at.y();
    }
}
