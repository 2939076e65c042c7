/*
 * Drives the Reddit posting page through its own widgets and checks both what the user reads and
 * what is stored. The fixture pushes a page, waits until it has settled, and then looks up fields
 * and buttons by object name inside that page, so the lookups depend on a page having been opened
 * first. Posting needs a connected account, which a test arranges before opening the page, or
 * afterwards with a press of the refresh button. Results are read back from the page's status text
 * and from the records that posts() returns.
 */
#include "Publishing/publishing_pages.h"
#include "Publishing/reddit_scheduler_page.h"
#include "Routes/page_registry.h"

#include "app/publishing/publishing_fixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace testing_support;
using publishing_tests::PublishingScreen;

namespace {

class RedditPublisher : public PublishingScreen {
protected:
    RedditSchedulerPage *open(std::optional<SocialPost> post = std::nullopt,
                              RedditSchedulerPage::Prefill prefill = RedditSchedulerPage::Prefill())
    {
        page = new RedditSchedulerPage(workspace(), std::move(post), prefill);
        closed = push(page);
        // Waits for the opening and for any work still running, so a test starts on a settled
        // page. A timeout is recorded as a failure, yet the page is still returned.
        EXPECT_TRUE(waitUntil([&] { return page->openingFinished() && !page->isBusy(); }));
        return page;
    }
    QPushButton *named(const QString &name) { return findByObjectName<QPushButton>(page, name); }
    QLineEdit *line(const QString &name) { return findByObjectName<QLineEdit>(page, name); }
    QPlainTextEdit *body() { return findByObjectName<QPlainTextEdit>(page, u"bodyField"_s); }
    QCheckBox *linkSwitch() { return findByObjectName<QCheckBox>(page, u"linkPostSwitch"_s); }
    // Creates the post through the API and reads it back from the list, so the page gets a record
    // as storage returns it and not the JSON built here. The match is by id because earlier rounds
    // of a loop leave their posts behind.
    SocialPost stored(const QJsonObject &data, const QString &text)
    {
        const QString id = runTask(ApiService::createSocialPost(
            QJsonObject{{u"workspace_id"_s, workspaceId}, {u"platform"_s, u"reddit"_s}, {u"text"_s, text},
                        {u"status"_s, u"draft"_s}, {u"platform_data"_s, data}}));
        for (const QJsonObject &post : posts()) {
            if (post.value(u"id"_s).toString() == id)
                return SocialPost::fromJson(post);
        }
        // The ASSERT macros cannot be used in a function that returns a value, so the failure is
        // added by hand and an empty post is returned.
        ADD_FAILURE() << "the stored post is missing";
        return {};
    }

    // Becomes null by itself when the page is destroyed, for example after the navigator pops it.
    QPointer<RedditSchedulerPage> page;
    std::shared_ptr<publishing_tests::Closed> closed;
};

} // namespace

// A URL in the prefill is enough to open the page in link mode; the test passes no separate flag
// for it.
TEST_F(RedditPublisher, AShareOpensAsALinkPostAndAsksForTheSubredditFirst)
{
    connect(u"reddit"_s);
    open(std::nullopt, {.url = u"https://example.com/result.png"_s, .title = u"My result"_s});
    // The account name follows this prefix, so just the first 15 characters, the length of
    // "Connected as u/", are compared.
    EXPECT_EQ(textOf(findByObjectName(page, u"statusCardText"_s)).left(15), u"Connected as u/"_s);
    EXPECT_TRUE(page->isLinkPost());
    EXPECT_EQ(linkSwitch()->text(), u"Link post"_s);
    EXPECT_TRUE(isShown(line(u"urlField"_s)));
    EXPECT_FALSE(isShown(body()));
    EXPECT_EQ(line(u"urlField"_s)->text(), u"https://example.com/result.png"_s);
    EXPECT_EQ(line(u"titleField"_s)->text(), u"My result"_s);

    struct Case {
        QString subreddit, title, url;
        bool link;
        QString message;
    };
    // Each row leaves exactly one required field blank. The subreddit " r/ " counts as blank
    // because nothing remains once the spaces and the prefix are gone.
    const Case cases[] = {
        {u""_s, u"T"_s, u"https://a.io"_s, true, u"Enter a subreddit (without r/)."_s},
        {u" r/ "_s, u"T"_s, u"https://a.io"_s, true, u"Enter a subreddit (without r/)."_s},
        {u"pics"_s, u"   "_s, u"https://a.io"_s, true, u"Enter a post title."_s},
        {u"pics"_s, u"T"_s, u"   "_s, true, u"Enter a URL for a link post."_s},
    };
    // One page serves all rows, so every round sets all three fields and the mode again; otherwise
    // a blank from the row before would decide the message.
    for (const Case &c : cases) {
        line(u"subredditField"_s)->setText(c.subreddit);
        line(u"titleField"_s)->setText(c.title);
        line(u"urlField"_s)->setText(c.url);
        page->setLinkPost(c.link);
        click(named(u"postNowButton"_s));
        pump(10);
        EXPECT_EQ(page->statusText(), c.message) << c.subreddit.toStdString() << "/" << c.title.toStdString();
    }
    // Checked after the last row, so it covers all four refusals: none of them left a record.
    EXPECT_TRUE(posts().isEmpty());
}

// Sends two posts from one page, first a link published at once and then a scheduled text post, to
// show that the fields survive the switch between modes.
TEST_F(RedditPublisher, PostingStripsTheSubredditPrefixAndRecordsTheLinkAsText)
{
    connect(u"reddit"_s);
    open();
    EXPECT_FALSE(page->isLinkPost());
    // Both the outer spaces and the prefix have to go: "  r/SideProject " is stored as
    // "SideProject". The title and the URL below lose their outer spaces in the same way.
    line(u"subredditField"_s)->setText(u"  r/SideProject "_s);
    line(u"titleField"_s)->setText(u" Launch day "_s);
    body()->setPlainText(u"typed before switching"_s);
    click(linkSwitch());
    EXPECT_TRUE(page->isLinkPost());
    EXPECT_FALSE(isShown(body()));
    EXPECT_EQ(body()->toPlainText(), u"typed before switching"_s) << "the hidden field keeps its text";
    line(u"urlField"_s)->setText(u" https://example.com/launch "_s);

    click(named(u"postNowButton"_s));
    // Being idle is not proof enough, since the page is also idle before the click takes effect;
    // the success text has to be there too.
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy() && page->statusText() == u"Posted successfully to Reddit."_s; }));
    const auto saved = posts();
    // Stops the test here if the count is wrong, because first() on an empty list is not allowed.
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().value(u"text"_s).toString(), u"https://example.com/launch"_s);
    EXPECT_EQ(saved.first().value(u"status"_s).toString(), u"published"_s);
    const QJsonObject data = saved.first().value(u"platform_data"_s).toObject();
    EXPECT_EQ(data.value(u"subreddit"_s).toString(), u"SideProject"_s);
    EXPECT_EQ(data.value(u"title"_s).toString(), u"Launch day"_s);
    EXPECT_EQ(data.value(u"is_link"_s), QJsonValue(true));
    EXPECT_EQ(data.value(u"url"_s).toString(), u"https://example.com/launch"_s);

    // A text post carries the body; the link field's text stays in the platform data. Sent from
    // the same screen, it is a post of its own beside the first.
    page->setLinkPost(false);
    EXPECT_EQ(linkSwitch()->text(), u"Text post"_s);
    // Tomorrow at nine lies ahead whatever the time of the run, and the fixed hour gives the
    // stored time a known ending to compare.
    page->setScheduleTime(QDateTime(QDate::currentDate().addDays(1), QTime(9, 0)));
    click(named(u"schedulePostButton"_s));
    // Scheduling asks for confirmation first, so the dialog has to appear and be confirmed before
    // the status can report a job.
    ASSERT_TRUE(waitUntil([] { return publishing_tests::openDialog(u"confirmDialog"_s) != nullptr; }));
    click(findByObjectName(publishing_tests::openDialog(u"confirmDialog"_s), u"dialogConfirm"_s));
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy() && page->statusText().startsWith(u"Scheduled. Job ID: "_s); }));
    // A dash in place of the id would pass the prefix check above, so it is ruled out separately.
    EXPECT_NE(page->statusText(), u"Scheduled. Job ID: -"_s);
    const auto again = posts();
    ASSERT_EQ(again.size(), 2);
    // Picks the new post by its status, so the test does not depend on the order in which posts()
    // lists the two.
    const auto second = again.first().value(u"status"_s).toString() == u"scheduled"_s ? again.first() : again.last();
    EXPECT_EQ(second.value(u"status"_s).toString(), u"scheduled"_s);
    EXPECT_EQ(second.value(u"text"_s).toString(), u"typed before switching"_s);
    // The record shows the time as picked, the user's wall-clock time without a zone.
    EXPECT_TRUE(second.value(u"scheduled_at"_s).toString().endsWith(u"T09:00:00.000"_s))
        << second.value(u"scheduled_at"_s).toString().toStdString();
    EXPECT_EQ(second.value(u"platform_data"_s).toObject().value(u"is_link"_s), QJsonValue(false));
    EXPECT_EQ(second.value(u"platform_data"_s).toObject().value(u"url"_s).toString(), u"https://example.com/launch"_s);
}

TEST_F(RedditPublisher, RefusedRequestsSayWhyAndAnUnconnectedAccountOffersNoPost)
{
    open();
    EXPECT_EQ(textOf(findByObjectName(page, u"statusCardText"_s)), u"Reddit is not connected."_s);
    EXPECT_FALSE(named(u"postNowButton"_s)->isEnabled());
    EXPECT_FALSE(named(u"schedulePostButton"_s)->isEnabled());
    // Without an account the two sending buttons are disabled, while the form itself can still be
    // filled in.
    EXPECT_TRUE(linkSwitch()->isEnabled());

    // The account is connected while the page is already open, so the refresh button is pressed to
    // make the page look again.
    connect(u"reddit"_s);
    click(named(u"refreshStatusButton"_s));
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy() && page->isConnected(); }));
    // This name is not blank, so it gets past the page's check for a missing subreddit, and the
    // refusal comes back as a failed publish with its reason.
    line(u"subredditField"_s)->setText(u"not a name!"_s);
    line(u"titleField"_s)->setText(u"Hello"_s);
    click(named(u"postNowButton"_s));
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy() && !page->statusText().isEmpty(); }));
    EXPECT_TRUE(page->statusText().startsWith(u"Publish failed: "_s)) << page->statusText().toStdString();
    EXPECT_TRUE(page->statusText().contains(u"subreddit must be a subreddit name"_s)) << page->statusText().toStdString();
    EXPECT_TRUE(posts().isEmpty());
}

TEST_F(RedditPublisher, AStoredPostOpensAsItWasSaved)
{
    struct Case {
        QJsonObject data;
        QString text;
        bool link;
        QString url, body;
    };
    // In the first row there is no url key, so the stored text fills the link field and the body
    // stays empty. In the second, is_link is the string "true" and not a JSON boolean, so the post
    // opens as a text post and its url is not put in the link field.
    const Case cases[] = {
        {{{u"subreddit"_s, u"pics"_s}, {u"title"_s, u"Sunset"_s}, {u"is_link"_s, true}}, u"https://x.io/a"_s, true,
         u"https://x.io/a"_s, u""_s},
        {{{u"subreddit"_s, u"pics"_s}, {u"title"_s, u"Sunset"_s}, {u"is_link"_s, u"true"_s}, {u"url"_s, u"https://x.io/b"_s}},
         u"Body text"_s, false, u""_s, u"Body text"_s},
    };
    for (const Case &c : cases) {
        open(stored(c.data, c.text));
        EXPECT_EQ(page->isLinkPost(), c.link);
        EXPECT_EQ(line(u"subredditField"_s)->text(), u"pics"_s);
        EXPECT_EQ(line(u"titleField"_s)->text(), u"Sunset"_s);
        EXPECT_EQ(line(u"urlField"_s)->text(), c.url);
        EXPECT_EQ(body()->toPlainText(), c.body);
        EXPECT_TRUE(isShown(named(u"saveChangesButton"_s)));
        // Takes the page off again, so the next round opens its own page from the same starting
        // screen.
        navigator->pop();
        pump(10);
    }
}

TEST_F(RedditPublisher, TheTitleLimitHoldsForTypingOnly)
{
    const QString longTitle(350, u'a');
    open(std::nullopt, {.title = longTitle});
    QLineEdit *title = line(u"titleField"_s);
    EXPECT_EQ(title->text(), longTitle) << "an arriving title stays whole";
    // At 299 characters there is room for one more: of "xyz" the x is taken, making 300, and the y
    // and z are refused.
    title->setText(QString(299, u'b'));
    title->setCursorPosition(299);
    typeText(title, u"xyz"_s);
    EXPECT_EQ(title->text().size(), 300);
    EXPECT_EQ(textOf(findByObjectName(page, u"titleCount"_s)), u"300/300"_s);
}

TEST_F(RedditPublisher, ThePageNamesTakeTheArgumentsTheShareSheetPasses)
{
    // The names must be registered before create() can find a page by name. The loop at the end
    // removes them again, so later tests do not inherit them.
    pages::registerPublishingPages();
    auto *reddit = qobject_cast<RedditSchedulerPage *>(pages::create(
        u"RedditSchedulerPage"_s,
        pages::PageArgs{.extra = {{u"url"_s, u"https://example.com/r.png"_s}, {u"title"_s, u"Result"_s}}}));
    ASSERT_NE(reddit, nullptr);
    // The page was not made by open(), so it is set by hand; line() searches inside this member.
    page = reddit;
    closed = push(reddit);
    ASSERT_TRUE(waitUntil([&] { return page->openingFinished() && !page->isBusy(); }));
    EXPECT_TRUE(page->isLinkPost());
    EXPECT_EQ(line(u"titleField"_s)->text(), u"Result"_s);
    navigator->pop();
    pump(10);

    auto *youtube = pages::create(u"YoutubeUploadPage"_s,
                                  pages::PageArgs{.extra = {{u"videoUrl"_s, QString()}, {u"title"_s, u"Clip"_s}}});
    ASSERT_NE(youtube, nullptr);
    EXPECT_EQ(youtube->objectName(), u"YoutubeUploadPage"_s);
    EXPECT_EQ(findByObjectName<QLineEdit>(youtube, u"titleField"_s)->text(), u"Clip"_s);
    // This page was never pushed onto the navigator, so the test deletes it itself.
    delete youtube;
    for (const QString &name : {u"DraftEditorPage"_s, u"LinkedInSchedulerPage"_s, u"RedditSchedulerPage"_s,
                                u"YoutubeUploadPage"_s})
        pages::unregisterForTesting(name);
}

// The link-post switch is drawn in Reddit's orange while on and in the theme's colours while off.
TEST_F(RedditPublisher, TheSwitchTakesRedditsColourWhenOn)
{
    open();
    QCheckBox *toggle = linkSwitch();
    // A grabbed image is measured in device pixels, so logical positions are multiplied by the
    // ratio: at a ratio of 2, x = 10 is read at pixel 20.
    const auto trackPixel = [toggle] {
        const QImage shot = toggle->grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        // Left of the thumb when on; the track's middle row.
        return shot.pixelColor(int(10 * ratio), int(toggle->height() / 2.0 * ratio));
    };
    toggle->setChecked(false);
    EXPECT_NE(trackPixel(), QColor(0xFF, 0x45, 0x00));
    toggle->setChecked(true);
    EXPECT_EQ(trackPixel(), QColor(0xFF, 0x45, 0x00));
    EXPECT_EQ(toggle->text(), u"Link post"_s);
}
