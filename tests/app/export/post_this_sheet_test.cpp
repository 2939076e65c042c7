/*
 * Checks the sheet that hands a finished result to a publisher page, from the choice of tiles to
 * the page that opens. The fixture puts a screen inside a navigator, scripts the server and
 * registers recording builders for the publisher pages, so a test can compare which page opened
 * and with which arguments. Flows that wait for the user are started as coroutines that suspend at
 * the sheet or dialog; the test waits for it, clicks or dismisses, and then waits for the flow to
 * end. Server answers have to be scripted before a flow starts.
 */
#include "../ui/ui_test_fixture.h"
#include "Routes/page_registry.h"
#include "Services/Backend/api_config.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/page_navigator.h"
#include "Widgets/post_this_sheet.h"
#include "support/fake_identity_client.h"
#include "support/scripted_server.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;
using post_this_sheet::PostThisInput;

namespace {

TEST(PostThisSheet, TilesFitTheResult)
{
    struct TileCase {
        const char *name;
        PostMediaType media;
        PostThisInput input;
        QStringList tiles;
    };
    // LinkedIn is offered in each row. A video needs a link to gain Reddit and YouTube, while
    // image bytes are enough for Reddit when the result is an image. The last row shows that such
    // bytes do not help a video.
    const TileCase cases[] = {
        {"video with link", PostMediaType::video, {.resultUrl = u"http://x/v.mp4"_s},
         {u"LinkedIn"_s, u"Reddit"_s, u"YouTube"_s}},
        {"image bytes without link", PostMediaType::image, {.imageBytes = QByteArray("img")},
         {u"LinkedIn"_s, u"Reddit"_s}},
        {"text alone", PostMediaType::text, {}, {u"LinkedIn"_s}},
        {"video bytes without link", PostMediaType::video, {.imageBytes = QByteArray("img")}, {u"LinkedIn"_s}},
    };
    for (const TileCase &c : cases)
        EXPECT_EQ(post_this_sheet::tilesFor(c.media, c.input), c.tiles) << c.name;
}

// A screen inside a navigator, a scripted backend and stand-ins for the publisher pages.
class PostThisFlowTest : public ui_testing::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ApiConfig::setBaseUrlForTesting(server.baseUrl());
        identity->signInAs(u"user-1"_s, u"token-1"_s);
        for (const QString &name : kPages) {
            // Each builder notes its name and arguments and returns a blank widget in place of the
            // real page. The name is captured by value because the builder is called long after
            // this loop.
            pages::registerPage(name, [this, name](const pages::PageArgs &args) {
                opened << name;
                lastArgs = args;
                return new QWidget;
            });
        }
        navigator = new PageNavigator;
        screen = new QWidget;
        navigator->setRootPage(screen);
        showAndWait(navigator, QSize(700, 500));
    }
    void TearDown() override
    {
        // The builders hold a pointer to this fixture, so they must leave the registry before it
        // is destroyed.
        for (const QString &name : kPages)
            pages::unregisterForTesting(name);
        delete navigator;
        ApiConfig::setBaseUrlForTesting({});
        UiTest::TearDown();
    }
    QString snackText() const
    {
        VSnackBar *bar = currentVSnackBar(screen);
        return bar ? bar->message() : QString();
    }
    // Dialogs are windows of their own, so the search covers all top-level widgets instead of the
    // navigator's children. Hidden ones are skipped, since a closed dialog may still exist.
    static QDialog *openDialog(const QString &objectName)
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->objectName() == objectName && d->isVisible())
                return d;
        return nullptr;
    }
    // The sheet opens inside the window, never as a window of its own.
    QWidget *openSheet() const
    {
        // Searching below the navigator finds the sheet only if it is embedded there; a hidden
        // sheet counts as closed.
        auto *sheet = navigator->findChild<QWidget *>(u"postThisSheet"_s);
        return sheet && sheet->isVisible() ? sheet : nullptr;
    }
    void workspaces(const QByteArray &json) { server.answer("GET", u"/workspaces"_s, ScriptedAnswer::json(200, json)); }

    // SetUp and TearDown both walk this list, so a page that a new test expects to open must be
    // added here to be recorded.
    const QStringList kPages = {u"DraftEditorPage"_s, u"RedditSchedulerPage"_s, u"YoutubeUploadPage"_s,
                                u"CreateWorkspacePage"_s};
    ScriptedServer server;
    ScopedFakeIdentity identity;
    PageNavigator *navigator = nullptr;
    QWidget *screen = nullptr;
    // Page names in the order they were opened.
    QStringList opened;
    // Arguments of the latest page only; an earlier page's are overwritten.
    pages::PageArgs lastArgs;
};

TEST_F(PostThisFlowTest, RedditUploadsBytesThenOpensThePublisher)
{
    server.answer("POST", u"/storage/upload-image"_s, ScriptedAnswer::json(200, R"({"url": "http://cdn/img.png"})"));
    bool done = false;
    // Runs up to its first suspension and then returns, leaving the test free to click. The values
    // are passed as parameters because a coroutine keeps those in its frame, while captures would
    // vanish with the temporary lambda.
    [](QWidget *screen, bool *done) -> QCoro::Task<> {
        PostThisInput input{.suggestedTitle = u"My title"_s, .imageBytes = QByteArray("png-bytes")};
        co_await post_this_sheet::showPostThisSheet(screen, PostMediaType::image, input);
        *done = true;
    }(screen, &done);
    ASSERT_TRUE(waitUntil([&] { return openSheet() != nullptr; }));
    // The same name must not turn up as a separate dialog.
    EXPECT_FALSE(openDialog(u"postThisSheet"_s));
    QWidget *sheet = openSheet();
    EXPECT_EQ(sheet->window(), navigator->window());
    // The result is an image, so the YouTube tile is absent.
    EXPECT_FALSE(findByObjectName<QPushButton>(sheet, u"tile_YouTube"_s));
    findByObjectName<QPushButton>(sheet, u"tile_Reddit"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // The end of the flow and the opening of the page are awaited separately, so their order does
    // not matter.
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{u"RedditSchedulerPage"_s});
    // The publisher receives the address the upload returned, not the bytes.
    EXPECT_EQ(lastArgs.extra.value(u"url"_s).toString(), u"http://cdn/img.png"_s);
    EXPECT_EQ(lastArgs.extra.value(u"title"_s).toString(), u"My title"_s);
    ASSERT_EQ(server.requests().size(), 1);
    // Only the prefix of the uploaded file's name is compared.
    EXPECT_TRUE(server.requests().first().body.contains("filename=\"vantrelai_"));
}

TEST_F(PostThisFlowTest, FailedUploadSaysSoAndOpensNothing)
{
    server.answer("POST", u"/storage/upload-image"_s, ScriptedAnswer::json(500, R"({"detail": "disk full"})"));
    // Calls the upload step directly, without a sheet. A result without a value tells the caller
    // that there is no link to publish.
    const auto link = runTask(post_this_sheet::_uploadForReddit(screen, QByteArray("x"), u"a.png"_s));
    EXPECT_FALSE(link);
    EXPECT_TRUE(snackText().startsWith(u"Could not upload image: "_s)) << snackText().toStdString();
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(PostThisFlowTest, LinkedInWithOneWorkspaceOpensTheEditorWithoutVideo)
{
    workspaces(R"([{"id": "w-1", "name": "Acme"}])");
    // A single workspace is taken without asking. Bytes and a link are both passed in, yet the
    // checks below expect the draft to get the text and platform but neither form of the video.
    runTask(post_this_sheet::_postToLinkedIn(screen, QByteArray("bytes"), u"v.mp4"_s, u"video/mp4"_s,
                                             PostMediaType::video, u"http://x/v.mp4"_s, u"Hello"_s));
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{u"DraftEditorPage"_s});
    EXPECT_EQ(lastArgs.workspaceId, u"w-1"_s);
    EXPECT_EQ(lastArgs.extra.value(u"text"_s).toString(), u"Hello"_s);
    EXPECT_EQ(lastArgs.extra.value(u"platform"_s).toString(), u"linkedin"_s);
    EXPECT_FALSE(lastArgs.extra.contains(u"mediaUrl"_s));
    EXPECT_FALSE(lastArgs.extra.contains(u"imageBytes"_s));
}

TEST_F(PostThisFlowTest, LinkedInWithSeveralWorkspacesAsksAndStopsWhenDismissed)
{
    workspaces(R"([{"id": "w-1", "name": "A"}, {"id": "w-2", "name": "B"}, {"id": "w-3", "name": "C"}])");
    bool done = false;
    [](QWidget *screen, bool *done) -> QCoro::Task<> {
        co_await post_this_sheet::_postToLinkedIn(screen, std::nullopt, std::nullopt, std::nullopt, PostMediaType::text,
                                                  std::nullopt, u"t"_s);
        *done = true;
    }(screen, &done);
    ASSERT_TRUE(waitUntil([] { return openDialog(u"chooseWorkspace"_s) != nullptr; }));
    // Rejecting the dialog plays the user closing it without a choice.
    openDialog(u"chooseWorkspace"_s)->reject();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // Gives a page that would open late the time to show up before the list is checked.
    pump(10);
    EXPECT_TRUE(opened.isEmpty());
}

// An empty workspace list leads to a question instead of an error, and accepting it opens the page
// for creating one.
TEST_F(PostThisFlowTest, LinkedInWithoutWorkspaceOffersToCreateOne)
{
    workspaces("[]");
    bool done = false;
    [](QWidget *screen, bool *done) -> QCoro::Task<> {
        co_await post_this_sheet::_postToLinkedIn(screen, std::nullopt, std::nullopt, std::nullopt, PostMediaType::text,
                                                  std::nullopt, std::nullopt);
        *done = true;
    }(screen, &done);
    ASSERT_TRUE(waitUntil([] { return openDialog(u"postThisConfirm"_s) != nullptr; }));
    QDialog *dialog = openDialog(u"postThisConfirm"_s);
    EXPECT_TRUE(findButton(dialog, u"Cancel"_s));
    findButton(dialog, u"Create Workspace"_s)->click();
    // Both conditions are awaited in one go, as either may come true first.
    ASSERT_TRUE(waitUntil([&] { return done && !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{u"CreateWorkspacePage"_s});
}

} // namespace
