/*
 * Runs the link opener with a fake URL launcher, a fake save dialog and a scripted server, and
 * checks what the user is told and offered when the system refuses a link. A test sets what the
 * launcher accepts, opens something on the shared screen, then reads the snack bar found through
 * that screen. Where the bar has an action, the test triggers it and follows the result to the
 * clipboard or to a saved file. Screen and fakes are new for each test.
 */
#include "../ui/ui_test_fixture.h"
#include "Components/link_opener.h"
#include "UI/Feedback/v_snack_bar.h"
#include "support/fake_facilities.h"
#include "support/scripted_server.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;
using link_opener::Kind;

namespace {

class LinkOpenerTest : public ui_testing::UiTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first and its tear-down last, so the screen exists only between
        // the two.
        UiTest::SetUp();
        facilities = installFakeFacilities();
        screen = new QWidget;
        showAndWait(screen, QSize(700, 400));
        // The clipboard belongs to the whole application: text copied by an earlier test would
        // still be there and could satisfy a copy check.
        QApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        delete screen;
        UiTest::TearDown();
    }
    QString snackText() const
    {
        // Without a bar this gives a null string, which compares equal to an empty one, so a case
        // with an empty message matches "no bar".
        VSnackBar *bar = currentVSnackBar(screen);
        return bar ? bar->message() : QString();
    }

    FakeFacilities facilities;
    QWidget *screen = nullptr;
};

TEST_F(LinkOpenerTest, WhatNothingOpensIsSaidAndOffered)
{
    struct Case {
        const char *name;
        QString link;
        Kind kind;
        bool browser;              // whether the system opens web links
        bool opened;
        QString message;           // empty: no message
        int launched;              // links the system took
    };
    // fromUtf16 is given no length, so it reads up to the terminating zero.
    const QString page = QString::fromUtf16(link_opener::pageNotOpened);
    const QString file = QString::fromUtf16(link_opener::fileNotOpened);
    // In the last two cases the launcher would accept anything, so a count of 0 shows that the
    // scheme is refused before the launcher is asked. Such a link gets the page message even when
    // its kind is file.
    const Case cases[] = {
        {"a page opens", u"https://example.com/guide"_s, Kind::page, true, true, {}, 1},
        {"a file opens", u"http://127.0.0.1:9/media/clip.mp4"_s, Kind::file, true, true, {}, 1},
        {"no browser for a page", u"https://example.com/guide"_s, Kind::page, false, false, page, 0},
        {"no player for a file", u"http://127.0.0.1:9/media/clip.srt"_s, Kind::file, false, false, file, 0},
        {"a local path is never handed over", u"file:///etc/passwd"_s, Kind::file, true, false, page, 0},
        {"a custom scheme is never handed over", u"javascript:alert(1)"_s, Kind::page, true, false, page, 0},
    };
    for (const Case &c : cases) {
        // A bar left from the previous case would otherwise be read as this one's message.
        hideVSnackBar(screen);
        // The fake adds to this list on each launch; clearing it makes the count belong to one
        // case.
        facilities.urlLauncher->launched.clear();
        facilities.urlLauncher->accepts = [&c](const QUrl &) { return c.browser; };
        EXPECT_EQ(link_opener::openLink(screen, c.link, c.kind), c.opened) << c.name;
        EXPECT_EQ(facilities.urlLauncher->launched.size(), c.launched) << c.name;
        EXPECT_EQ(snackText(), c.message) << c.name;
    }
}

TEST_F(LinkOpenerTest, AClosedPageCanBeCopied)
{
    facilities.urlLauncher->accepts = [](const QUrl &) { return false; };
    // The spaces around the link must be gone from the copied text. No kind is passed, so the
    // default one applies.
    link_opener::openLink(screen, u" https://example.com/join "_s);
    ASSERT_TRUE(currentVSnackBar(screen));
    currentVSnackBar(screen)->triggerAction();
    EXPECT_EQ(QApplication::clipboard()->text(), u"https://example.com/join"_s);
    // The action puts up a new message, so the bar is looked up again rather than kept from before
    // the click.
    EXPECT_EQ(snackText(), u"Copied to clipboard!"_s);
}

TEST_F(LinkOpenerTest, AClosedFileIsSavedThroughTheSaveDialog)
{
    ScriptedServer server;
    server.answer("GET", u"/media/captions.vtt"_s, ScriptedAnswer::text(200, "WEBVTT\n\n00:00.000 --> 00:01.000\nHi\n", "text/vtt"));
    server.answer("GET", u"/media/gone.vtt"_s, ScriptedAnswer::json(404, R"({"detail": "Not found"})"));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString target = folder.filePath(u"captions.vtt"_s);
    // The fake dialog returns this path as the user's choice, and the download must end up there.
    facilities.fileSelector->saveAnswer = target;
    facilities.urlLauncher->accepts = [](const QUrl &) { return false; };

    link_opener::openLink(screen, server.baseUrl() + u"/media/captions.vtt"_s, Kind::file);
    ASSERT_TRUE(currentVSnackBar(screen));
    currentVSnackBar(screen)->triggerAction();
    // The download finishes later, through the event loop. If the wait fails, the message that was
    // showing instead is printed.
    ASSERT_TRUE(waitUntil([&] { return snackText().startsWith(u"Saved to "_s); })) << snackText().toStdString();
    ASSERT_EQ(facilities.fileSelector->requests.size(), 1);
    // The name offered is the last path segment of the link.
    EXPECT_EQ(facilities.fileSelector->requests.first().suggestedName, u"captions.vtt"_s);
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("WEBVTT"));
    EXPECT_EQ(snackText(), u"Saved to "_s + target);

    // A file the server no longer has is not saved, and the screen says why.
    link_opener::openLink(screen, server.baseUrl() + u"/media/gone.vtt"_s, Kind::file);
    currentVSnackBar(screen)->triggerAction();
    ASSERT_TRUE(waitUntil([&] { return snackText().contains(u"404"_s); })) << snackText().toStdString();
    EXPECT_EQ(snackText(), u"The file could not be downloaded (404)."_s);
    // Still the one request from the first download: a failed answer is noticed before the dialog
    // is opened.
    EXPECT_EQ(facilities.fileSelector->requests.size(), 1);
}

TEST_F(LinkOpenerTest, ALocalFileThatNothingOpensOffersItsPath)
{
    EXPECT_TRUE(link_opener::openLocalFile(screen, u"/fake/Pictures/a.png"_s));
    // Unlike openLink, which refuses the file scheme, this call turns the path into a file URL and
    // hands it to the launcher.
    EXPECT_EQ(facilities.urlLauncher->launched.last(), QUrl::fromLocalFile(u"/fake/Pictures/a.png"_s));
    facilities.urlLauncher->accepts = [](const QUrl &) { return false; };
    EXPECT_FALSE(link_opener::openLocalFile(screen, u"/fake/Pictures/a.png"_s));
    EXPECT_EQ(snackText(), QString::fromUtf16(link_opener::localNotOpened));
    currentVSnackBar(screen)->triggerAction();
    // The plain path is copied, not the file URL made from it.
    EXPECT_EQ(QApplication::clipboard()->text(), u"/fake/Pictures/a.png"_s);
}

} // namespace
