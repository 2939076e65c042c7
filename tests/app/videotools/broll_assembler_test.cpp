/*
 * Exercises the B-roll assembler page: assembling a script into a timeline, listing saved
 * timelines, layout under the theme, keyboard handling and export to an editor. The page loads the
 * saved timelines of its workspace when it is built, so a test scripts that list first. The page's
 * tasks are run to their end with runTask, after which the snack bar, the shown timeline and the
 * received requests can be read directly. Export goes through a process-wide bridge whose file
 * opener is replaced, so no editor is launched.
 */
#include "Services/State/desktop_nle_bridge.h"
#include "Theme/app_theme.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/elided_label.h"
#include "UI/Layout/page_navigator.h"
#include "VideoTools/broll_assembler_page.h"
#include "app/services/services_fixture.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Scripted backend plus a bridge that records what would have been opened. The bridge is a
// singleton, so it is reset both before and after a test.
class BRollAssembler : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        DesktopNleBridge::instance().resetForTesting();
        // The opener captures this fixture, and what it returns tells the page whether an editor
        // took the file.
        DesktopNleBridge::instance().setFileOpenerForTesting([this](const QUrl &url) {
            opened.append(url.toLocalFile());
            return openWorks;
        });
    }
    void TearDown() override
    {
        // Removes the opener before the fixture goes away; left in place, it would point to a
        // destroyed object.
        DesktopNleBridge::instance().resetForTesting();
        BackendFixture::TearDown();
    }
    // Gives the text of the current snack bar, or an empty string when none is shown, so a missing
    // message fails a comparison instead of crashing.
    static QString snack(QWidget *page)
    {
        auto *bar = currentVSnackBar(page);
        return bar ? bar->message() : QString();
    }
    // Searches from the newest request back, so after repeated calls the latest is found; null
    // means the path was not requested. The pointer leads into the server's own list, so read it
    // before the page sends more.
    const ReceivedRequest *lastTo(const QString &path)
    {
        for (qsizetype i = server.requests().size() - 1; i >= 0; --i)
            if (server.requests().at(i).path == path)
                return &server.requests().at(i);
        return nullptr;
    }
    // Takes the JSON array as text and wraps it the way the server does. It answers for workspace
    // w-1, so pages have to be built with that id.
    void listSaved(const QByteArray &timelines)
    {
        server.answer("GET", u"/b-roll/timelines/w-1"_s, ScriptedAnswer::json(200, R"({"timelines": )" + timelines + "}"));
    }

    // Local paths in the order they were handed over, including those the opener then refused.
    QStringList opened;
    bool openWorks = true;
};

TEST(BRollExport, DocumentsAndFileNamesOfEachFormat)
{
    const QJsonObject full{{u"edl"_s, u"E"_s}, {u"fcpxml"_s, u"F"_s}, {u"premiere_xml"_s, u"P"_s},
                           {u"filename_edl"_s, u"a.edl"_s}, {u"filename_fcpxml"_s, u"a.fcpxml"_s},
                           {u"filename_premiere_xml"_s, u"a_premiere.xml"_s}};
    // An answer without a Premiere document. Its request falls back to the fcpxml text, and the
    // name is rebuilt from the fcpxml one: cut.fcpxml becomes cut, then cut_premiere.xml.
    const QJsonObject lean{{u"fcpxml"_s, u"F"_s}, {u"filename_fcpxml"_s, u"cut.fcpxml"_s}};
    struct Case {
        QJsonObject answer;
        const char *format;
        const char *text;
        const char *fileName;
    };
    const Case cases[] = {
        {full, "edl", "E", "a.edl"},
        {full, "fcpxml", "F", "a.fcpxml"},
        {full, "premiere_xml", "P", "a_premiere.xml"},
        {lean, "premiere_xml", "F", "cut_premiere.xml"},
    };
    for (const auto &c : cases) {
        const auto document = BRollAssemblerPage::exportDocument(c.answer, QString::fromLatin1(c.format));
        EXPECT_EQ(document.text, QString::fromLatin1(c.text)) << c.format;
        EXPECT_EQ(document.fileName, QString::fromLatin1(c.fileName)) << c.format;
    }
    // Only the last extension goes, so my.cut.edl keeps its inner dot. A name without a dot stays
    // whole, and so does odd.x-y, whose ending contains a hyphen and does not pass as an
    // extension.
    EXPECT_EQ(BRollAssemblerPage::baseName(u"cut.fcpxml"_s), u"cut"_s);
    EXPECT_EQ(BRollAssemblerPage::baseName(u"my.cut.edl"_s), u"my.cut"_s);
    EXPECT_EQ(BRollAssemblerPage::baseName(u"plain"_s), u"plain"_s);
    EXPECT_EQ(BRollAssemblerPage::baseName(u"odd.x-y"_s), u"odd.x-y"_s);
}

// Follows a script from the field to the request, and the answer from there to the heading, the
// cut list and the strip of saved timelines.
TEST_F(BRollAssembler, AssemblesTheTrimmedScriptAndShowsTheTimelineFirstInTheStrip)
{
    listSaved(R"([{"id": "t-old", "title": "Older", "scene_count": 2, "total_duration_sec": 6}])");
    // The new timeline has no title, so the page has to show its general heading, and its scene
    // has no thumbnail address.
    server.answer("POST", u"/b-roll/assemble"_s, ScriptedAnswer::json(200, R"({"timeline": {"id": "t-new",
        "scene_count": 1, "total_duration_sec": 2.5, "aspect_ratio": "1:1", "scenes": [{"scene_id": 1,
        "timecode_in": "00:00:00:00", "timecode_out": "00:00:02:15", "duration": 2.5, "narration_chunk": "Go.",
        "visual_description": "stock footage", "sfx_cue": "Whoosh"}]}})"));
    BRollAssemblerPage page(u"w-1"_s);
    ASSERT_TRUE(waitUntil([&page] { return !page.isLoadingSaved(); }));
    ASSERT_TRUE(page.timeline());
    // With nothing chosen yet, the first saved timeline is shown after loading.
    EXPECT_EQ(page.timeline()->value(u"id"_s).toString(), u"t-old"_s);

    // A script of nothing but spaces ends the task before any request is sent.
    page.scriptField()->setPlainText(u"   "_s);
    runTask(page._assembleTimeline());
    EXPECT_FALSE(lastTo(u"/b-roll/assemble"_s));

    page.scriptField()->setPlainText(u"  Go now.  "_s);
    findByObjectName<QPushButton>(&page, u"choice_cinematic"_s)->click();
    findByObjectName<QPushButton>(&page, u"choice_1:1"_s)->click();
    // The label shows the choice in capitals, while the request below carries it in lower case.
    EXPECT_EQ(findByObjectName<QLabel>(&page, u"pacingLabel"_s)->text(), u"Pacing: CINEMATIC"_s);
    runTask(page._assembleTimeline());
    const auto *sent = lastTo(u"/b-roll/assemble"_s);
    ASSERT_TRUE(sent);
    const QJsonObject body = QJsonDocument::fromJson(sent->body).object();
    // Counting the keys as well as checking them makes sure that nothing beyond these six is sent.
    EXPECT_EQ(body.keys().size(), 6);
    EXPECT_EQ(body.value(u"workspace_id"_s).toString(), u"w-1"_s);
    EXPECT_EQ(body.value(u"script"_s).toString(), u"Go now."_s);
    EXPECT_EQ(body.value(u"pacing"_s).toString(), u"cinematic"_s);
    EXPECT_EQ(body.value(u"aspect_ratio"_s).toString(), u"1:1"_s);
    // Source and music were not touched, so these two are the page's starting choices.
    EXPECT_EQ(body.value(u"source_preference"_s).toString(), u"stock"_s);
    EXPECT_EQ(body.value(u"music_mood"_s).toString(), u"upbeat_energetic"_s);
    // Trimming applies to the request alone; the text in the field stays as typed.
    EXPECT_EQ(page.scriptField()->toPlainText(), u"  Go now.  "_s);

    EXPECT_EQ(snack(&page), u"B-Roll Timeline Assembled Successfully!"_s);
    EXPECT_EQ(page.timeline()->value(u"id"_s).toString(), u"t-new"_s);
    // The new timeline is put in front of the loaded one without asking the server for the list
    // again.
    ASSERT_EQ(page.savedTimelines().size(), 2);
    EXPECT_EQ(page.savedTimelines().first().value(u"id"_s).toString(), u"t-new"_s);
    // Cards replaced in the strip may be waiting for deferred deletion and would still be found as
    // children. Flushing those events leaves the current cards to count.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto strip = findAll<QPushButton>(&page);
    // Each matching card adds one, so the sum shows that exactly one is marked: none would lose
    // the selection, two would leave the old one marked.
    int highlighted = 0;
    for (auto *card : strip)
        highlighted += card->objectName() == u"savedTimeline"_s && card->property("highlighted").toBool();
    EXPECT_EQ(highlighted, 1);
    EXPECT_TRUE(findByText(&page, u"Cut Decision List (1 Scenes)"_s));
    EXPECT_TRUE(findByText(&page, u"B-Roll Timeline"_s));
    EXPECT_TRUE(findByText(&page, u"00:00:00:00 -> 00:00:02:15 (2.5s)"_s));
    // Buttons draw "&" as typed, so the label holds one.
    EXPECT_EQ(findByObjectName<QPushButton>(&page, u"guideButton"_s)->text(),
              u"NLE Setup Guide (DaVinci, Premiere, After Effects & FCP)"_s);
    // The parts a scene has no data for are not created at all, rather than created and hidden.
    EXPECT_FALSE(findByObjectName<QWidget>(&page, u"hookBadge"_s));
    EXPECT_FALSE(findByObjectName<QWidget>(&page, u"sceneThumbnail"_s));

    // A refresh keeps the shown timeline.
    runTask(page._loadSavedTimelines());
    // The server still lists just the old timeline, so the strip shrinks from two to one, yet the
    // assembled one stays on show although the list does not contain it.
    EXPECT_EQ(page.timeline()->value(u"id"_s).toString(), u"t-new"_s);
    EXPECT_EQ(page.savedTimelines().size(), 1);
}

// A success code without a timeline is treated like a refusal: both are reported, and the page can
// be used again.
TEST_F(BRollAssembler, AssemblyWithoutATimelineOrRefusedIsReportedAndTheButtonComesBack)
{
    listSaved("[]");
    // The script is left as the page starts with it. It cannot be blank, since a blank script
    // would send nothing and report nothing.
    BRollAssemblerPage page(u"w-1"_s);
    struct Case {
        const char *name;
        ScriptedAnswer answer;
    };
    const Case cases[] = {
        {"no timeline", ScriptedAnswer::json(200, R"({"status": "success"})")},
        {"refused", ScriptedAnswer::json(422, R"({"detail": "The script has no sentences to cut to."})")},
    };
    for (const auto &c : cases) {
        server.answer("POST", u"/b-roll/assemble"_s, c.answer);
        runTask(page._assembleTimeline());
        EXPECT_TRUE(snack(&page).startsWith(u"Assembly failed: "_s)) << c.name << snack(&page).toStdString();
        EXPECT_FALSE(page.isAssembling()) << c.name;
        // The button is disabled during the work, so it has to be enabled again on the failure
        // paths too, or the page would be stuck.
        EXPECT_TRUE(findByObjectName<QPushButton>(&page, u"assembleButton"_s)->isEnabled()) << c.name;
        EXPECT_FALSE(page.timeline()) << c.name;
    }
    // The message is still the one from the last case and carries the server's own reason.
    EXPECT_TRUE(snack(&page).contains(u"The script has no sentences to cut to"_s));
}

// Under the app's sheet: a scene's picture is 16:9, its narration italic, and a saved timeline's
// card keeps its width so its title and figures read on their lines.
TEST_F(BRollAssembler, ScenesAndSavedCardsKeepTheirShapeUnderTheTheme)
{
    listSaved(R"([{"id": "t-1", "title": "Meet the next-generation creator", "scene_count": 3,
                   "total_duration_sec": 14.3, "scenes": [{"scene_id": 1, "thumbnail_url": "http://127.0.0.1:9/a.png",
                   "narration_chunk": "Meet the team."}]}])");
    // The theme belongs to the whole application. The page lives in an inner scope so that it is
    // gone before the theme is cleared.
    AppTheme::instance().apply(AppTheme::dark());
    {
        BRollAssemblerPage page(u"w-1"_s);
        showAndWait(&page, QSize(1100, 900));
        ASSERT_TRUE(waitUntil([&page] { return page.timeline().has_value(); }));
        // Lets pending layout work finish, as the sizes below are read from the laid-out widgets.
        pump(20);
        auto *picture = findByObjectName<QWidget>(&page, u"sceneThumbnail"_s);
        ASSERT_NE(picture, nullptr);
        // Sizes are whole pixels, so the ratio can miss 1.778 slightly: 320 by 179 gives 1.788,
        // which the tolerance of 0.02 allows. The shape is checked whether or not the picture
        // loads.
        EXPECT_NEAR(double(picture->width()) / picture->height(), 16.0 / 9.0, 0.02);
        auto *narration = findByObjectName<QLabel>(&page, u"sceneNarration"_s);
        ASSERT_NE(narration, nullptr);
        EXPECT_TRUE(narration->font().italic());
        auto *saved = findByObjectName<QPushButton>(&page, u"savedTimeline"_s);
        ASSERT_NE(saved, nullptr);
        // The width is fixed, so it must not follow the length of the title.
        EXPECT_EQ(saved->width(), 220);
    }
    AppTheme::instance().clearForTesting();
}

// Saved timelines of one opening, numbered at the end of their titles, read apart on their
// cards: the cut falls in the middle of a long title, and the number stays.
TEST_F(BRollAssembler, SavedCardsOfOneOpeningShowTheirOwnTitles)
{
    // All three titles share this beginning and differ, if at all, in their last characters, so
    // cutting them at the end would make them look alike.
    const QString base = u"Stop scrolling if you want to"_s;
    listSaved(QJsonDocument(QJsonArray{
        QJsonObject{{u"id"_s, u"t-3"_s}, {u"title"_s, QString(base + u" (3)"_s)}, {u"scene_count"_s, 7}, {u"total_duration_sec"_s, 14.1}},
        QJsonObject{{u"id"_s, u"t-2"_s}, {u"title"_s, QString(base + u" (2)"_s)}, {u"scene_count"_s, 5}, {u"total_duration_sec"_s, 14.3}},
        QJsonObject{{u"id"_s, u"t-1"_s}, {u"title"_s, base}, {u"scene_count"_s, 3}, {u"total_duration_sec"_s, 14.3}},
    }).toJson(QJsonDocument::Compact));
    AppTheme::instance().apply(AppTheme::dark());
    {
        BRollAssemblerPage page(u"w-1"_s);
        showAndWait(&page, QSize(1100, 900));
        ASSERT_TRUE(waitUntil([&page] { return !page.isLoadingSaved(); }));
        pump(20);
        QStringList shown;
        // The label class is used for other texts as well, so the titles are picked out by object
        // name. They come in the order the server listed them.
        for (auto *title : findAll<ElidedLabel>(&page)) {
            if (title->objectName() == u"savedTitle"_s)
                shown.append(title->text());
        }
        ASSERT_EQ(shown.size(), 3);
        // A set drops duplicates, so three entries mean that no two cards read the same.
        EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), 3) << qPrintable(shown.join(u" | "_s));
        EXPECT_TRUE(shown[0].endsWith(u"(3)"_s)) << qPrintable(shown[0]);
        EXPECT_TRUE(shown[1].endsWith(u"(2)"_s)) << qPrintable(shown[1]);
    }
    AppTheme::instance().clearForTesting();
}

// In a plain text edit Tab would normally insert a tab character; here it has to leave the field,
// or keyboard users could not get past it.
TEST_F(BRollAssembler, TabInTheScriptMovesOnAndTypesNothing)
{
    listSaved("[]");
    BRollAssemblerPage page(u"w-1"_s);
    auto *script = page.findChild<QPlainTextEdit *>(u"scriptField"_s);
    ASSERT_NE(script, nullptr);
    script->setPlainText(u"Meet the team"_s);
    // With the cursor at the end, a typed tab would be added to the text and show up in the
    // comparison.
    script->moveCursor(QTextCursor::End);
    QTest::keyClick(script, Qt::Key_Tab);
    QTest::keyClick(script, Qt::Key_Backtab);
    EXPECT_EQ(script->toPlainText(), u"Meet the team"_s);
}

// Escape while typing ends the typing and keeps the screen with its script; the next Escape,
// Alt+Left or the back arrow asks before a typed script goes, and a sample leaves at once.
TEST_F(BRollAssembler, EscapeInTheScriptEndsTypingAndATypedScriptIsAskedAbout)
{
    listSaved("[]");
    PageNavigator navigator;
    navigator.setRootPage(new QLabel(u"home"_s));
    showAndWait(&navigator, QSize(1100, 800));
    // Puts a new assembler page on top of the home page, so a depth of 2 means the page is open
    // and 1 means it was left.
    const auto open = [&navigator] {
        auto *page = new BRollAssemblerPage(u"w-1"_s);
        pushPage(&navigator, page, u"/BRollAssemblerPage"_s);
        return page;
    };
    // Waits for the question to appear and returns its card, or null if none became visible in
    // time. It searches from the window because the dialog need not be inside the page.
    const auto confirm = [&navigator]() -> QWidget * {
        QWidget *card = nullptr;
        waitUntil([&] {
            card = navigator.window()->findChild<QWidget *>(u"confirmDialog"_s);
            return card && card->isVisible();
        });
        return card && card->isVisible() ? card : nullptr;
    };
    auto *page = open();
    ASSERT_EQ(navigator.depth(), 2);
    auto *script = page->findChild<QPlainTextEdit *>(u"scriptField"_s);
    script->setFocus();
    // Replacing the text makes the script the user's own, and that is what leads to the question
    // on leaving.
    script->setPlainText(u"My own script"_s);
    QTest::keyClick(script, Qt::Key_Escape);
    EXPECT_EQ(navigator.depth(), 2);
    EXPECT_FALSE(script->hasFocus());
    EXPECT_EQ(script->toPlainText(), u"My own script"_s);

    // The script has given up the focus, so the key goes to whichever widget holds it now, or to
    // the page if none does, as it would for a user.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : page, Qt::Key_Escape);
    // The dialog may be deleted once it closes.
    QPointer<QWidget> card = confirm();
    ASSERT_NE(card, nullptr);
    findButton(card, u"Cancel"_s)->click();
    // The pointer turns null if the dialog has been deleted, so this accepts both a hidden dialog
    // and a destroyed one.
    ASSERT_TRUE(waitUntil([&] { return !card || !card->isVisible(); }));
    EXPECT_EQ(navigator.depth(), 2);
    EXPECT_EQ(script->toPlainText(), u"My own script"_s);

    // The back arrow has to go through the same question as Escape; otherwise it would be a way to
    // lose the script unasked.
    QTest::mouseClick(page->findChild<QWidget *>(u"backButton"_s), Qt::LeftButton);
    card = confirm();
    ASSERT_NE(card, nullptr);
    findButton(card, u"Discard"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return navigator.depth() == 1; }));

    // A picked sample is a tap away: nothing is asked.
    page = open();
    // The sample replaces the field's text, but the page tells it from typing, so Escape leaves
    // right away without a dialog to answer.
    click(findByText(page, u"SaaS Launch"_s));
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return navigator.depth() == 1; }));
}

// Follows an export to its three results: the clipboard, the written file and the message, which
// depends on whether an editor opened the file.
TEST_F(BRollAssembler, ExportCopiesTheDocumentAndWritesItWithTheFormatsOwnExtension)
{
    listSaved(R"([{"id": "t-1", "title": "Cut", "scenes": []}])");
    // The answer lacks a Premiere document, and its edl name ends in .txt, so both the fallback
    // and the corrected extension are needed.
    server.answer("POST", u"/b-roll/timeline/t-1/export-edl"_s, ScriptedAnswer::json(200, R"({
        "edl": "TITLE: Cut", "fcpxml": "<fcpxml/>", "filename_edl": "my.cut.txt", "filename_fcpxml": "cut.fcpxml"})"));
    BRollAssemblerPage page(u"w-1"_s);
    ASSERT_TRUE(waitUntil([&page] { return page.timeline().has_value(); }));
    EXPECT_TRUE(findByText(&page, u"Cut Decision List (0 Scenes)"_s));

    runTask(page._exportEdl(u"premiere_xml"_s));
    EXPECT_EQ(QApplication::clipboard()->text(), u"<fcpxml/>"_s);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(QFileInfo(opened.last()).fileName(), u"cut_premiere.xml"_s);
    // Taken from the first export and used again for the second, so both files have to end up in
    // the same folder.
    const QString savedIn = u" Saved in %1."_s.arg(QDir::toNativeSeparators(QFileInfo(opened.last()).absolutePath()));
    EXPECT_EQ(snack(&page), u"✨ Launched cut_premiere.xml directly in Adobe Premiere Pro! Also copied to clipboard."_s + savedIn);

    // From here the opener reports failure, which changes the message but must not prevent the
    // file from being written.
    openWorks = false;
    runTask(page._exportEdl(u"edl"_s));
    // The wrong extension is dropped, the remaining dot becomes an underscore and the format's own
    // extension is added: my.cut.txt, my.cut, my_cut, my_cut.edl. The message below still uses the
    // server's name.
    EXPECT_EQ(QFileInfo(opened.last()).fileName(), u"my_cut.edl"_s);
    QFile written(opened.last());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "TITLE: Cut");
    EXPECT_EQ(snack(&page), u"my.cut.txt copied to clipboard! Ready for DaVinci Resolve import."_s + savedIn);

    // Scripting the route again makes the next export fail on the server's side.
    server.answer("POST", u"/b-roll/timeline/t-1/export-edl"_s, ScriptedAnswer::json(404, R"({"detail": "Timeline not found."})"));
    runTask(page._exportEdl(u"fcpxml"_s));
    EXPECT_TRUE(snack(&page).startsWith(u"Export failed: "_s)) << snack(&page).toStdString();
    // Still the two files from before: a failed export hands nothing to the opener.
    EXPECT_EQ(opened.size(), 2);
}

} // namespace
