/*
 * Drives the export controls the way a user does and checks what reaches the clipboard, the disk
 * and the snackbar. The base fixture shows one host widget with fake facilities behind it; a test
 * places a control there, triggers it, runs any coroutine to its end and reads back the visible
 * result. The two derived fixtures add a signed-in fake identity and a server for remixing, one in
 * process with real rewrites, the other with scripted answers. Their set-up runs the base set-up
 * first and then points the API base URL at that server, which the base tear-down resets.
 */
#include "../ui/ui_test_fixture.h"
#include "Components/export_service.h"
#include "Services/Backend/api_config.h"
#include "Services/Storage/save_file_io.h"
#include "Theme/app_theme.h"
#include "Theme/theme_controller.h"
#include "UI/Feedback/v_snack_bar.h"
#include "Utils/text_export_formatters.h"
#include "Widgets/content_remix_bar.h"
#include "Widgets/copy_as_button.h"
#include "Widgets/platform_limit_counter.h"
#include "support/fake_facilities.h"
#include "support/fake_identity_client.h"
#include "support/in_process_backend.h"
#include "support/scripted_server.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QComboBox>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// A shown screen that hosts the controls under test, with fresh preferences and recorded feedback.
class ExportActionsTest : public ui_testing::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        facilities = installFakeFacilities();
        screen = new QWidget;
        screen->setLayout(new QVBoxLayout);
        showAndWait(screen, QSize(600, 400));
        // The clipboard belongs to the whole process, so text left by an earlier test would upset
        // the checks that expect it to be empty.
        QApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        // Deletes the placed controls too, since they are children of the screen. A test that
        // deletes the screen itself must leave null or a new widget here, or this would be a
        // double delete.
        delete screen;
        // The base URL is shared state that outlives the fixture, so it is reset here even for
        // tests that never set it; otherwise a later test could call a server that is gone.
        ApiConfig::setBaseUrlForTesting({});
        UiTest::TearDown();
    }
    // Adding to the layout makes the screen the parent, so callers get a plain pointer they must
    // not delete. The screen is already visible, and the explicit show makes the control visible
    // at once.
    template<typename W>
    W *place(W *widget)
    {
        screen->layout()->addWidget(widget);
        widget->show();
        return widget;
    }
    // An empty result stands for no snackbar as well as for one without text, so the tests use it
    // to say that the user was told nothing.
    QString snackText() const
    {
        VSnackBar *bar = currentVSnackBar(screen);
        return bar ? bar->message() : QString();
    }

    // Tests script the file selector's answer here before the call and read its recorded requests
    // afterwards.
    FakeFacilities facilities;
    // Owned by the fixture, although one test deletes and replaces it midway.
    QWidget *screen = nullptr;
    // Each test gets its own fixture object and so its own empty directory, which is removed with
    // it.
    QTemporaryDir dir;
};

// The old content is 32 bytes and the new text is 12 in UTF-8 (two bytes each for ü and ß, four
// for the emoji). A write that did not truncate would leave 20 old bytes at the end and fail the
// comparison.
TEST_F(ExportActionsTest, DownloadWritesUtf8AndReplacesAnExistingFile)
{
    const QString path = dir.filePath(u"notes.txt"_s);
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older and much longer content");
    // Closing flushes the old content to disk before the download runs.
    old.close();
    facilities.fileSelector->saveAnswer = path;

    runTask(ExportService::downloadText(screen, u"notes.txt"_s, u"Grüße 😀"_s));

    ASSERT_EQ(facilities.fileSelector->requests.size(), 1);
    EXPECT_EQ(facilities.fileSelector->requests.first().title, u"Save export file"_s);
    EXPECT_EQ(facilities.fileSelector->requests.first().suggestedName, u"notes.txt"_s);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), u"Grüße 😀"_s.toUtf8());
    // Success is silent; only a failed download speaks up.
    EXPECT_TRUE(snackText().isEmpty());
}

TEST_F(ExportActionsTest, DownloadCancelledWritesNothingAndSaysNothing)
{
    // An answer without a value plays the user dismissing the save dialog.
    facilities.fileSelector->saveAnswer.reset();
    runTask(ExportService::downloadText(screen, u"notes.txt"_s, u"text"_s));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_TRUE(snackText().isEmpty());
}

TEST_F(ExportActionsTest, DownloadFailureBecomesASnackbar)
{
    // The parent folder does not exist, so the file cannot be opened for writing.
    facilities.fileSelector->saveAnswer = dir.filePath(u"missing-folder/notes.txt"_s);
    runTask(ExportService::downloadText(screen, u"notes.txt"_s, u"text"_s));
    EXPECT_TRUE(snackText().startsWith(u"Download failed: "_s)) << snackText().toStdString();

    // A screen that has closed meanwhile gets no message and nothing crashes.
    delete screen;
    // Cleared at once so that neither snackText nor TearDown can touch the deleted widget if the
    // test ends early.
    screen = nullptr;
    // The save answer still names the missing folder, so a write attempted here fails again, now
    // without a widget to report on.
    EXPECT_NO_THROW(runTask(ExportService::downloadText(nullptr, u"n.txt"_s, u"t"_s)));
    screen = new QWidget;
}

TEST_F(ExportActionsTest, CopyAndShareWithoutProjectPutTheTextOnTheClipboard)
{
    // A missing id and an empty id must both count as "no project" and take the clipboard route.
    for (const std::optional<QString> &projectId : {std::optional<QString>(), std::optional<QString>(u""_s)}) {
        // Without clearing, the second pass could succeed on the text the first one copied.
        QApplication::clipboard()->clear();
        feedback.clear();
        runTask(ExportService::shareText(screen, u"Project"_s, u"shared text"_s, projectId));
        EXPECT_EQ(QApplication::clipboard()->text(), u"shared text"_s);
        EXPECT_EQ(snackText(), u"Copied to clipboard"_s);
        EXPECT_FALSE(feedback.empty());
    }
}

TEST_F(ExportActionsTest, ShareWithProjectOpensTheShareDialog)
{
    QString openedFor;
    // Replaces the real dialog with a coroutine that only records its arguments and finishes at
    // once, so runTask does not wait for a user.
    ExportService::setPublicShareDialog([&](QWidget *, QString id, QString name) -> QCoro::Task<> {
        openedFor = id + u'|' + name;
        co_return;
    });
    runTask(ExportService::shareText(screen, u"Launch"_s, u"text"_s, u"p-1"_s));
    // The callback holds a reference to a local variable, so it has to be removed before the test
    // returns.
    ExportService::setPublicShareDialog({});
    EXPECT_EQ(openedFor, u"p-1|Launch"_s);
    // The project route opens the dialog instead of copying, so the clipboard stays as SetUp left
    // it.
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
}

TEST_F(ExportActionsTest, CopyAsButtonFormats)
{
    const QString input = u"# Big news\nWe ship **today**. #AI"_s;
    struct FormatCase {
        CopyFormat format;
        QString text;
        QString label;
        QString message;
    };
    // The expected texts come from the formatters themselves, so this table checks that the button
    // picks the right formatter, label and message, not how the formatters work.
    const FormatCase cases[] = {
        {CopyFormat::standard, input, u"Copied!"_s, u"Copied to clipboard!"_s},
        {CopyFormat::twitter, TextExportFormatters::toTwitterThread(input), u"Thread Copied!"_s,
         u"Formatted as numbered Twitter / X thread & copied!"_s},
        {CopyFormat::linkedin, TextExportFormatters::toLinkedIn(input), u"LinkedIn Copied!"_s,
         u"Formatted for LinkedIn with line breaks & copied!"_s},
        {CopyFormat::teleprompter, TextExportFormatters::toTeleprompter(input), u"Prompter Copied!"_s,
         u"Formatted for Teleprompter with pause cues & copied!"_s},
        {CopyFormat::markdown, TextExportFormatters::toCleanMarkdown(input), u"Markdown Copied!"_s,
         u"Copied as Clean Markdown!"_s},
        {CopyFormat::plainText, TextExportFormatters::toPlainText(input), u"Plain Copied!"_s,
         u"Copied as Plain Text (symbols stripped)!"_s},
    };
    // One button serves all cases, so each pass also shows that a new copy replaces the label and
    // message of the one before.
    auto *button = place(new CopyAsButton(input));
    for (const FormatCase &c : cases) {
        button->performCopy(c.format);
        EXPECT_EQ(QApplication::clipboard()->text(), c.text);
        EXPECT_EQ(button->label(), c.label);
        EXPECT_EQ(snackText(), c.message);
    }
    EXPECT_TRUE(button->isCopied());
}

TEST_F(ExportActionsTest, CopyAsButtonMenuAndReset)
{
    auto *button = place(new CopyAsButton(u"- item"_s));
    // Shortens the copied state to 30 ms so that the wait for the label to return stays brief.
    button->setCopiedDurationMs(30);

    // A menu closed without a choice copies nothing.
    QMenu *menu = button->buildFormatMenu();
    QStringList titles;
    // Separators are actions as well and would add empty titles to the list.
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            titles << a->text();
    EXPECT_EQ(titles, (QStringList{u"Copy Standard"_s, u"Copy for Twitter/X"_s, u"Copy for LinkedIn"_s,
                                   u"Copy for Teleprompter"_s, u"Copy Clean Markdown"_s, u"Copy Plain Text"_s}));
    menu->close();
    // Lets pending events run, so that a late copy would show up before the check.
    pump(1);
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
    EXPECT_EQ(button->label(), u"Copy"_s);

    // LinkedIn is the third title but sits at index 3, because actions() counts separators too.
    menu = button->buildFormatMenu();
    menu->actions().at(3)->trigger();   // "Copy for LinkedIn"
    EXPECT_EQ(QApplication::clipboard()->text(), u"• item"_s);
    EXPECT_EQ(button->label(), u"LinkedIn Copied!"_s);
    // The label and the flag are awaited together, since the copied state is over only when both
    // have gone back.
    EXPECT_TRUE(waitUntil([&] { return button->label() == u"Copy"_s && !button->isCopied(); }));

    // The main part of the button copies the raw text, so the hyphen stays where the LinkedIn
    // choice made it a bullet.
    click(findByObjectName(button, u"copyMain"_s));
    EXPECT_EQ(QApplication::clipboard()->text(), u"- item"_s);
}

TEST_F(ExportActionsTest, CopyImagePutsTheImageAndItsDataUrl)
{
    // Three bytes that are no known image: the data URL of the plain case.
    auto *raw = place(new CopyImageButton(QByteArray("abc")));
    // Bytes of unknown type fall back to image/png in the URL. The three bytes of "abc" encode to
    // four characters, YWJj, without padding.
    raw->copyImageToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), u"data:image/png;base64,YWJj"_s);
    EXPECT_EQ(snackText(), u"Image copied to clipboard! Ready to paste into Slack/Figma/Canva."_s);

    // A JPEG goes as a JPEG: its own bytes under its type, the decoded image, and a matching URL.
    QImage image(4, 4, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so it is filled before encoding.
    image.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Writing JPEG depends on an image plugin, so missing support stops the test here instead of
    // confusing the checks below.
    ASSERT_TRUE(image.save(&buffer, "JPG"));
    auto *photo = place(new CopyImageButton(jpeg));
    photo->copyImageToClipboard();
    // The clipboard owns this object, so it is read before the clipboard is cleared further down.
    const QMimeData *data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->text().startsWith(u"data:image/jpeg;base64,"_s));
    // Equal bytes show that the JPEG was passed on without being encoded again.
    EXPECT_EQ(data->data(u"image/jpeg"_s), jpeg);
    EXPECT_TRUE(data->hasImage());
    EXPECT_TRUE(photo->isCopied());

    // No bytes: nothing happens.
    QApplication::clipboard()->clear();
    auto *empty = place(new CopyImageButton(QByteArray()));
    empty->copyImageToClipboard();
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
    EXPECT_FALSE(empty->isCopied());
}

TEST_F(ExportActionsTest, LimitCounterThresholds)
{
    auto *editor = place(new QPlainTextEdit);
    auto *counter = place(new PlatformLimitCounter(editor));
    struct LevelCase {
        SocialPlatformLimit platform;
        int length;
        LimitLevel level;
    };
    // The rows sit at the switching points. "Near" begins at nine tenths of the limit: 252 for 280
    // and 90 for 100. The limit itself is still near, so 281 is the first Twitter length that is
    // over.
    const LevelCase cases[] = {
        {SocialPlatformLimit::twitter, 251, LimitLevel::normal}, {SocialPlatformLimit::twitter, 252, LimitLevel::near},
        {SocialPlatformLimit::twitter, 280, LimitLevel::near},   {SocialPlatformLimit::twitter, 281, LimitLevel::over},
        {SocialPlatformLimit::youtubeTitle, 89, LimitLevel::normal}, {SocialPlatformLimit::youtubeTitle, 90, LimitLevel::near},
        {SocialPlatformLimit::youtubeTitle, 100, LimitLevel::near}, {SocialPlatformLimit::linkedIn, 2699, LimitLevel::normal},
        {SocialPlatformLimit::linkedIn, 2700, LimitLevel::near},  {SocialPlatformLimit::linkedIn, 3001, LimitLevel::over},
    };
    for (const LevelCase &c : cases) {
        counter->setActivePlatform(c.platform);
        // The counter is never told about the text; it has to follow the editor it was built with.
        editor->setPlainText(QString(c.length, u'a'));
        EXPECT_EQ(counter->level(), c.level) << c.platform.label().toStdString() << ' ' << c.length;
        // The warning belongs to the over level alone; near must not show it.
        EXPECT_EQ(counter->showsWarning(), c.level == LimitLevel::over);
    }
    counter->setActivePlatform(SocialPlatformLimit::twitter);
    editor->setPlainText(QString(281, u'a'));
    EXPECT_EQ(counter->countText(), u"281 / 280"_s);
    // The double blank and the line break each separate words only once, giving three.
    editor->setPlainText(u"one  two\nthree"_s);
    EXPECT_EQ(counter->wordsText(), u"3 words"_s);
    editor->setPlainText(u"   "_s);
    EXPECT_EQ(counter->wordsText(), u"0 words"_s);
}

TEST_F(ExportActionsTest, LimitCounterFollowsANewPlatformName)
{
    auto *editor = place(new QPlainTextEdit);
    // No platform is passed directly, so the name alone decides the starting choice.
    auto *counter = place(new PlatformLimitCounter(editor, std::nullopt, u"linkedin"_s));
    EXPECT_EQ(counter->activePlatform(), SocialPlatformLimit::linkedIn);
    counter->chooser()->setCurrentIndex(2);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the test
    // emits it to play the pick.
    emit counter->chooser()->activated(2);
    EXPECT_EQ(counter->activePlatform(), SocialPlatformLimit::instagram);
    counter->setPlatformName(u"linkedin"_s);   // same name: the pick stays
    EXPECT_EQ(counter->activePlatform(), SocialPlatformLimit::instagram);
    // A name that differs from the last one overrides the user's pick, and the chooser must show
    // the change.
    counter->setPlatformName(u"tiktok"_s);
    EXPECT_EQ(counter->activePlatform(), SocialPlatformLimit::tiktok);
    EXPECT_EQ(counter->chooser()->currentText(), u"TikTok"_s);
}

TEST_F(ExportActionsTest, RemixChipsKeepTheirLabelsWholeInANarrowRowEvenAfterARestyle)
{
    // The studio's style sheet gives push buttons a small minimum width, set again at each polish.
    AppTheme::instance().apply(AppTheme::build(ThemeController::instance().activeDarkColors()));
    // The theme applies to the whole application. A destructor clears it even when the ASSERT
    // below returns early, so later tests start without it.
    struct Unthemed {
        ~Unthemed() { AppTheme::instance().clearForTesting(); }
    } unthemed;
    auto *bar = place(new ContentRemixBar(u"Text."_s, [](const QString &) {}));
    // Narrows the screen from 600 to 320 pixels to squeeze the chips.
    screen->resize(320, screen->height());
    // A style sheet set above the bar polishes the chips again.
    screen->setStyleSheet(u"QLabel { }"_s);
    // Lets the restyle and the layout settle before widths are read.
    pump();
    const QList<QPushButton *> chips = bar->findChildren<QPushButton *>();
    // Without the count, a bar with missing chips would pass the loop below unnoticed.
    ASSERT_EQ(chips.size(), remixActions().size());
    for (QPushButton *chip : chips)
        EXPECT_GE(chip->width(), chip->sizeHint().width()) << chip->objectName().toStdString();
}

// The remix bar against the real local backend.
class RemixBarTest : public ExportActionsTest {
protected:
    void SetUp() override
    {
        ExportActionsTest::SetUp();
        const auto user = backend.createUser();
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        // Signs in with the user and token this backend has just issued, so remix requests come
        // from an account it knows.
        identity->signInAs(user.uid, user.idToken);
    }
    // As a member it is destroyed after TearDown, so it outlives the screen and the controls that
    // talk to it.
    InProcessBackend backend;
    ScopedFakeIdentity identity;
};

TEST_F(RemixBarTest, EachActionRewritesDifferently)
{
    const QString content = u"We really launched a new feature. It saves time."_s;
    QStringList results;
    QString received;
    auto *bar = place(new ContentRemixBar(content, [&](const QString &text) { received = text; }));
    for (const RemixAction &action : remixActions()) {
        // Emptied for each action, so a callback that is not called shows up as an empty text
        // instead of the previous result.
        received.clear();
        runTask(bar->applyRemix(action.action));
        EXPECT_FALSE(received.isEmpty()) << action.action.toStdString();
        EXPECT_NE(received, content);
        results << received;
        EXPECT_EQ(snackText(), u"Remixed ("_s + action.action + u") successfully!"_s);
        EXPECT_FALSE(bar->isBusy());
    }
    // removeDuplicates edits in place, so it works on a copy and the original size remains for the
    // comparison.
    QStringList distinct = results;
    distinct.removeDuplicates();
    EXPECT_EQ(distinct.size(), results.size());

    // The same request gives the same rewrite.
    runTask(bar->applyRemix(u"punchier"_s));
    // Comparing with the first result relies on "punchier" being the first entry of
    // remixActions().
    EXPECT_EQ(received, results.first());
}

// Three blanks count as no content: the callback stays untouched and no snackbar appears, not even
// an error.
TEST_F(RemixBarTest, BlankContentSendsNothing)
{
    bool called = false;
    auto *bar = place(new ContentRemixBar(u"   "_s, [&](const QString &) { called = true; }));
    runTask(bar->applyRemix(u"shorter"_s));
    EXPECT_FALSE(called);
    EXPECT_TRUE(snackText().isEmpty());
}

// Scripted answers allow failures on demand, and the fixed token lets a test look for it in the
// request header.
class RemixScriptedTest : public ExportActionsTest {
protected:
    void SetUp() override
    {
        ExportActionsTest::SetUp();
        ApiConfig::setBaseUrlForTesting(server.baseUrl());
        identity->signInAs(u"user-1"_s, u"token-1"_s);
    }
    ScriptedServer server;
    ScopedFakeIdentity identity;
};

TEST_F(RemixScriptedTest, FailuresLeaveTheTextAndSaySo)
{
    bool called = false;
    auto *bar = place(new ContentRemixBar(u"Some text."_s, [&](const QString &) { called = true; }));
    // The answers are used in order: first a success status with an empty rewrite, then a server
    // error with a detail text.
    server.answerInTurn("POST", u"/prompt/remix"_s,
                        {ScriptedAnswer::json(200, R"({"remixed_content": ""})"),
                         ScriptedAnswer::json(500, R"({"detail": "boom"})")});
    runTask(bar->applyRemix(u"humorous"_s));
    // An empty rewrite counts as a failure despite status 200, so the user's text is not replaced
    // by nothing.
    EXPECT_FALSE(called);
    EXPECT_TRUE(snackText().startsWith(u"Remix failed: "_s));
    runTask(bar->applyRemix(u"humorous"_s));
    EXPECT_FALSE(called);
    // The server's detail "boom" reaches the user as a sentence, with a capital and a full stop.
    EXPECT_EQ(snackText(), u"Remix failed: Boom."_s);
    EXPECT_FALSE(bar->isBusy());
    // The chip must be usable again after a failure so that the user can retry.
    EXPECT_TRUE(bar->chip(u"humorous"_s)->isEnabled());

    // Stops the test before first() would read from an empty list.
    ASSERT_EQ(server.requests().size(), 2);
    const ReceivedRequest &sent = server.requests().first();
    EXPECT_EQ(sent.header("Authorization"), "Bearer token-1");
    const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
    EXPECT_EQ(body.value(u"content"_s).toString(), u"Some text."_s);
    EXPECT_EQ(body.value(u"remix_action"_s).toString(), u"humorous"_s);
    // The tone is sent as an explicit null rather than left out, so both the key and its value are
    // checked.
    EXPECT_TRUE(body.contains(u"brand_tone"_s));
    EXPECT_TRUE(body.value(u"brand_tone"_s).isNull());
}

} // namespace
