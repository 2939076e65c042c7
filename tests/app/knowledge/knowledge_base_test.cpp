/*
 * These tests cover the knowledge base screens and some neighbours: document types and figures,
 * adding, viewing, editing and removing documents, the inspiration search, keyboard focus and pull
 * to refresh. Pure logic is tested with plain tables. The live tests use a backend inside the
 * process with a signed-in user and one workspace, driving real widgets found by object name. The
 * overlapping searches use scripted answers instead, so that their order can be controlled. Much
 * of the work is asynchronous and widgets get rebuilt, so the tests wait for a state and look
 * widgets up again rather than keep old pointers.
 */
#include "Components/clickable_card.h"
#include "Services/Backend/api_config.h"
#include "Services/State/local_folder_service.h"
#include "Services/State/studio_privacy_service.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "Widgets/platform_style.h"
#include "Widgets/pull_to_refresh.h"
#include "Growth/pitch_deck_page.h"
#include "Growth/publisher_page.h"
#include "Workspace/KnowledgeBase/add_document_sheet.h"
#include "Workspace/Skills/skill_sheets.h"
#include "Workspace/KnowledgeBase/document_viewer_sheet.h"
#include "Workspace/KnowledgeBase/inspiration_page.h"
#include "Workspace/KnowledgeBase/kb_logic.h"
#include "Workspace/KnowledgeBase/knowledge_base_page.h"
#include "app/services/services_fixture.h"
#include "clock.h"
#include "rag/url_fetch.h"
#include "server.h"
#include "store/knowledge_store.h"
#include "store/workspace_store.h"
#include "support/fake_facilities.h"
#include "support/hand_input.h"
#include "support/in_process_backend.h"
#include "support/task_runner.h"

#include <QApplication>
#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Text that does not parse gives an empty object and no error, so a typing slip in a literal shows
// up as missing fields.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// Searches all descendants and returns the first match, or null when nothing has both that type
// and that name. Several callers use the result directly, so a renamed widget would crash those
// tests.
template<typename T>
T *named(QWidget *root, const QString &name)
{
    return root->findChild<T *>(name);
}

// The text of the snack bar now showing for this widget. No bar and a bar without text both give
// an empty string.
QString snack(QWidget *context)
{
    auto *bar = currentVSnackBar(context);
    return bar ? bar->message() : QString();
}

TEST(KbLogic, SourceTypesAndFiles)
{
    struct Type {
        const char *type, *label, *category;
    };
    // Types are matched with their letter case: "pdf" belongs to Files, while "PDF" counts as
    // unknown. An unknown type is its own label and falls under Other.
    const Type types[] = {
        {"pdf", "PDF", "Files"},          {"markdown", "Markdown", "Files"}, {"xlsx", "Excel Spreadsheet", "Files"},
        {"website", "Website", "Website"}, {"note", "Note", "Brand Knowledge"}, {"faq", "FAQ", "Brand Knowledge"},
        {"report", "report", "Other"},    {"PDF", "PDF", "Other"},           {"", "", "Other"},
    };
    for (const auto &t : types) {
        EXPECT_EQ(KbSourceType::label(QString::fromLatin1(t.type)), QString::fromLatin1(t.label)) << t.type;
        EXPECT_EQ(KbSourceType::category(QString::fromLatin1(t.type)), QString::fromLatin1(t.category)) << t.type;
    }
    struct File {
        const char *name, *type;
    };
    // The extension is compared without regard to case and only the last one counts, so
    // "archive.tar.csv" is csv. With no extension or an unsupported one, the type passed in is
    // kept, here "faq".
    const File files[] = {{"Notes.MD", "markdown"}, {"b.PDF", "pdf"}, {"sheet.xlsx", "xlsx"}, {"a.txt", "txt"},
                          {"logo.png", "faq"},      {"README", "faq"}, {"archive.tar.csv", "csv"}};
    for (const auto &f : files)
        EXPECT_EQ(KbSourceType::forFileName(QString::fromLatin1(f.name), u"faq"_s), QString::fromLatin1(f.type)) << f.name;
    // Only a file's own name leaves the machine.
    EXPECT_EQ(kb_logic::sentFileName(u"/home/ada/Brand/guide.pdf"_s), u"guide.pdf"_s);
    // Backslashes must count as separators on every platform, or a Windows path would be sent
    // whole from elsewhere.
    EXPECT_EQ(kb_logic::sentFileName(u"C:\\Users\\ada\\plan.docx"_s), u"plan.docx"_s);
}

TEST(KbLogic, FiguresGroupingAndTolerantDocuments)
{
    // Both sides of each limit are tried: two columns start at exactly 700 and three at exactly
    // 1100.
    for (const auto &[width, columns] : {std::pair{699, 1}, {700, 2}, {1099, 2}, {1100, 3}})
        EXPECT_EQ(kb_logic::columnsFor(width), columns) << width;
    struct Figures {
        int recommendations, connected, percent;
    };
    // Each open recommendation stands for one of eight sources still missing. One open leaves 7 of
    // 8, or 87.5, rounded up to 88; three leave 5 of 8, or 62.5, rounded to 63. Nine must stop at
    // 0 and not go negative.
    for (const auto &f : {Figures{0, 8, 100}, {1, 7, 88}, {3, 5, 63}, {8, 0, 0}, {9, 0, 0}}) {
        const auto c = kb_logic::completeness(f.recommendations);
        EXPECT_EQ(c.connected, f.connected) << f.recommendations;
        EXPECT_EQ(c.percent, f.percent) << f.recommendations;
    }
    struct Summary {
        int picked, added;
        QStringList failed;
        QString text;
    };
    // A single file that was added gives no text at all. A lone failure is named, while three
    // failures with nothing added are only counted.
    const Summary summaries[] = {
        {1, 1, {}, {}},
        {2, 2, {}, u"Added 2 documents."_s},
        {2, 1, {u"b.pdf"_s}, u"Added 1 document — 1 failed (b.pdf)."_s},
        {1, 0, {u"b.pdf"_s}, u"Couldn't add b.pdf."_s},
        {3, 0, {u"a"_s, u"b"_s, u"c"_s}, u"Couldn't add 3 files."_s},
    };
    for (const auto &s : summaries)
        EXPECT_EQ(kb_logic::uploadSummary(s.picked, s.added, s.failed), s.text) << s.text.toStdString();

    // The sections have a fixed order that does not depend on the input, and documents keep their
    // order within one. Id 2 has an unknown type and id 4 has none, so both land in Other.
    const QList<QJsonObject> documents{json(R"({"id":"1","source_type":"faq"})"), json(R"({"id":"2","source_type":"report"})"),
                                       json(R"({"id":"3","source_type":"pdf"})"), json(R"({"id":"4"})"),
                                       json(R"({"id":"5","source_type":"note"})")};
    QStringList order;
    for (const auto &section : kb_logic::grouped(documents)) {
        QStringList ids;
        for (const auto &d : section.documents)
            ids << d.value(u"id"_s).toString();
        order << section.category + u':' + ids.join(u',');
    }
    EXPECT_EQ(order, (QStringList{u"Brand Knowledge:1,5"_s, u"Files:3"_s, u"Other:2,4"_s}));

    // Fields of the wrong kind read as if they were missing: the number in status gives an empty
    // text and the text in chunk_count gives 0.
    const auto bare = kb_logic::DocumentView::of(json(R"({"status":7,"chunk_count":"x","created_at":"2024-03"})"));
    EXPECT_EQ(bare.status, QString());
    EXPECT_EQ(bare.sourceType, QString());
    EXPECT_EQ(bare.chunkCount, 0);
    EXPECT_EQ(bare.createdDate, QString()) << "a short date shows no badge";
    // Without stored counts the view counts for itself: three characters in "abc" and two entries
    // in chunks. The status comes from the second argument, as the record has none, and the date
    // is the first ten characters of the timestamp.
    const auto full = kb_logic::DocumentView::of(
        json(R"({"full_text":"abc","chunks":[{},{}],"created_at":"2024-03-01T09:30:00Z"})"), u"indexed"_s);
    EXPECT_EQ(full.status, u"indexed"_s);
    EXPECT_EQ(full.charCount, 3);
    EXPECT_EQ(full.chunkCount, 2);
    EXPECT_EQ(full.createdDate, u"2024-03-01"_s);
}

TEST(PlatformStyle, LabelsOfEveryPlatform)
{
    // Ids are matched with their case and an unknown id comes back unchanged, which is how
    // "mastodon" and "LinkedIn" pass. Both "x" and "twitter" share one label.
    const std::pair<const char *, const char *> labels[] = {
        {"linkedin", "LinkedIn"}, {"instagram", "Instagram"}, {"facebook", "Facebook"}, {"threads", "Threads"},
        {"x", "X (Twitter)"},     {"twitter", "X (Twitter)"}, {"youtube", "YouTube"},   {"tiktok", "TikTok"},
        {"pinterest", "Pinterest"}, {"mastodon", "mastodon"}, {"LinkedIn", "LinkedIn"},
    };
    for (const auto &[id, label] : labels)
        EXPECT_EQ(Widgets::platformLabel(QString::fromLatin1(id)), QString::fromLatin1(label)) << id;
}

// A signed-in user of the in-process backend with one workspace, and fake pickers.
class KnowledgeLive : public ::testing::Test {
protected:
    // The workspace is written straight into the backend's store under the new user's id, so the
    // user has to be created first. The page later receives the same id and name in its workspace
    // record.
    void SetUp() override
    {
        StudioPrivacyService::instance().resetForTesting();
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        user = backend.createUser();
        identity->signInAs(user.uid, user.idToken);
        workspace.id = backend::WorkspaceStore(backend.server().database())
                           .create(user.uid, QJsonObject{{u"name"_s, u"Sunrise"_s}}, backend.server().clock().now());
        workspace.name = u"Sunrise"_s;
        facilities = installFakeFacilities();
    }
    // Base URL and private-fetch switch are both process-wide, so they are put back for the tests
    // that run after this one.
    void TearDown() override
    {
        ApiConfig::setBaseUrlForTesting({});
        backend::rag::setPrivateFetchAllowed(false);
    }

    // The page widget is kept by the fixture and owns the returned knowledge base page, so a
    // second call would delete the first one. The wait is an expectation only, so the pointer
    // comes back even when loading has not finished.
    KnowledgeBasePage *openPage()
    {
        page = std::make_unique<QWidget>();
        page->resize(1200, 900);
        auto *kb = new KnowledgeBasePage(workspace, page.get());
        kb->resize(1200, 900);
        page->show();
        EXPECT_TRUE(waitUntil([&] { return !kb->isLoading(); }));
        return kb;
    }
    // Reloads until every listed document has finished indexing.
    void waitIndexed(KnowledgeBasePage *kb)
    {
        // A failed document counts as finished too, so callers that need a good index must check
        // the status themselves. An empty list is done at once.
        EXPECT_TRUE(waitUntil([&] {
            runTask(kb->reload());
            return std::all_of(kb->documents().cbegin(), kb->documents().cend(), [](const QJsonObject &d) {
                return d.value(u"status"_s).toString() == u"indexed"_s || d.value(u"status"_s).toString() == u"failed"_s;
            });
        }));
    }
    // Null when no sheet turns up in time. It takes the first sheet found under the page, so it
    // suits a page that has none open yet.
    AddDocumentSheet *openSheet(KnowledgeBasePage *kb, std::optional<QString> type)
    {
        kb->showAddSheet(type);
        AddDocumentSheet *sheet = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (sheet = page->findChild<AddDocumentSheet *>()) != nullptr; }));
        return sheet;
    }

    // Adds the note "Hours" through the add sheet; whether the list then holds it alone.
    bool addHoursNote(KnowledgeBasePage *kb)
    {
        auto *sheet = openSheet(kb, u"note"_s);
        named<QLineEdit>(sheet, u"titleField"_s)->setText(u"Hours"_s);
        named<QPlainTextEdit>(sheet, u"contentField"_s)->setPlainText(u"We open at seven."_s);
        named<QPushButton>(sheet, u"addText"_s)->click();
        // The count of one holds only when the list was empty before; called on a filled list,
        // this returns false.
        return waitUntil([&] { return !kb->isBusy() && kb->documents().size() == 1; });
    }

    ScopedPreferencesFile preferences;
    ScopedFakeIdentity identity;
    InProcessBackend backend;
    InProcessBackend::TestUser user;
    Workspace workspace;
    FakeFacilities facilities;
    // Declared last, so it is destroyed first: the widgets are gone before the backend and the
    // fake identity they were working with.
    std::unique_ptr<QWidget> page;
};

TEST_F(KnowledgeLive, APastedNoteIsAddedIndexedAndRemovedAfterTheConfirmation)
{
    auto *kb = openPage();
    EXPECT_NE(named<QWidget>(kb, u"kbEmptyState"_s), nullptr);
    // An empty knowledge base is short of all eight kinds of source, hence the "0 of 8" in the
    // text below.
    ASSERT_TRUE(waitUntil([&] { return kb->recommendations().size() == 8; }));
    EXPECT_EQ(named<QLabel>(kb, u"completenessText"_s)->text(),
              u"0 of 8 knowledge sources connected. Add missing types below to improve AI quality."_s);

    // From a recommendation row: text mode with its type chosen.
    named<ClickableCard>(kb, u"recommendation_faq"_s)->click();
    AddDocumentSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = page->findChild<AddDocumentSheet *>()) != nullptr; }));
    EXPECT_EQ(sheet->mode(), AddMode::text);
    EXPECT_TRUE(named<QPushButton>(sheet, u"type_faq"_s)->isChecked());
    // The spaces are there on purpose: the stored title is expected without them further down.
    named<QLineEdit>(sheet, u"titleField"_s)->setText(u"  Delivery  "_s);
    named<QPlainTextEdit>(sheet, u"contentField"_s)->setPlainText(u"We deliver on Fridays."_s);
    // A closed sheet is deleted: only a guarded pointer may be asked about it afterwards.
    const QPointer<AddDocumentSheet> openedSheet = sheet;
    named<QPushButton>(sheet, u"addText"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return !kb->isBusy() && kb->documents().size() == 1; }));
    EXPECT_FALSE(openedSheet && VSheet::of(openedSheet) && VSheet::of(openedSheet)->isOpen());
    // Indexing goes on after the document is listed, so the status and chunk labels can be
    // compared only after this wait.
    waitIndexed(kb);
    const auto document = kb->documents().first();
    EXPECT_EQ(document.value(u"title"_s).toString(), u"Delivery"_s);
    EXPECT_EQ(document.value(u"source_type"_s).toString(), u"faq"_s);
    EXPECT_EQ(named<QLabel>(kb, u"docStatus"_s)->text(), u"indexed"_s);
    EXPECT_EQ(named<QLabel>(kb, u"docChunks"_s)->text(), u"1 chunks"_s);
    // The new FAQ satisfies one of the eight recommendations, which leaves seven.
    EXPECT_EQ(kb->recommendations().size(), 7);
    EXPECT_NE(named<QWidget>(kb, u"section_Brand Knowledge"_s), nullptr);

    // Cancel first: nothing is removed; then Remove.
    for (const bool confirm : {false, true}) {
        named<QToolButton>(kb, u"removeDocument"_s)->click();
        QPushButton *button = nullptr;
        // The buttons are found by their visible text, since the confirmation is built only after
        // the click. The wait covers the time until it is shown.
        ASSERT_TRUE(waitUntil([&] {
            for (auto *candidate : page->findChildren<QPushButton *>()) {
                if (candidate->isVisible() && candidate->text() == (confirm ? u"Remove"_s : u"Cancel"_s))
                    button = candidate;
            }
            return button != nullptr;
        }));
        button->click();
        if (!confirm) {
            // Gives a wrongly started removal time to show; checking at once would pass even if
            // Cancel removed the document.
            QTest::qWait(50);
            EXPECT_EQ(kb->documents().size(), 1);
        }
    }
    ASSERT_TRUE(waitUntil([&] { return kb->documents().isEmpty() && !kb->isLoading(); }));
}

TEST_F(KnowledgeLive, AFailedWebAddressComesBackInTheSheetAsTyped)
{
    auto *kb = openPage();
    auto *sheet = openSheet(kb, std::nullopt);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->mode(), AddMode::file);
    // With no type passed in, the sheet opens for files but already holds "note" as its type.
    EXPECT_EQ(sheet->sourceType(), u"note"_s);
    auto *title = named<QLineEdit>(sheet, u"titleField"_s);
    EXPECT_FALSE(title->isVisibleTo(sheet)) << "the upload mode has no title to lie over the heading";
    // Measured while the upload mode is showing, as the value to compare with once the text mode
    // has taken over.
    const int uploadHeight = sheet->sizeHint().height();
    sheet->setMode(AddMode::text);
    EXPECT_TRUE(title->isVisibleTo(sheet));
    EXPECT_GT(sheet->sizeHint().height(), uploadHeight) << "each mode takes its own height";
    title->setText(u"About"_s);
    sheet->setMode(AddMode::url);
    EXPECT_EQ(named<QLineEdit>(sheet, u"titleField"_s)->text(), u"About"_s) << "one title for both modes";
    // The backend refuses this machine's addresses.
    const QString address = backend.baseUrl() + u"/health"_s;
    named<QLineEdit>(sheet, u"urlField"_s)->setText(address);
    named<QPushButton>(sheet, u"fetchAndAdd"_s)->click();
    AddDocumentSheet *again = nullptr;
    // The first sheet may still be in the widget tree while it closes. The search passes over it
    // and takes another one that is open, and waits until the page has finished its work.
    ASSERT_TRUE(waitUntil([&] {
        for (auto *candidate : page->findChildren<AddDocumentSheet *>()) {
            if (candidate != sheet && VSheet::of(candidate) && VSheet::of(candidate)->isOpen())
                again = candidate;
        }
        return again != nullptr && !kb->isBusy();
    }));
    // Over the sheet that came back, not under its backdrop.
    ASSERT_TRUE(waitUntil([&] { return currentVSnackBar(again) != nullptr; }));
    QWidget *bar = currentVSnackBar(again);
    // The bar lets presses through, so the stacking says what lies over it.
    QWidget *top = nullptr;
    // Qt keeps the children of a widget in stacking order, the topmost last. The last visible
    // child that overlaps the bar is therefore the one lying on top, and it has to be the bar
    // itself.
    for (QObject *child : bar->parentWidget()->children()) {
        if (auto *w = qobject_cast<QWidget *>(child); w && w->isVisible() && w->geometry().intersects(bar->geometry()))
            top = w;
    }
    EXPECT_EQ(top, bar) << "nothing lies over the error";
    EXPECT_EQ(snack(again), u"Addresses on this machine or a private network cannot be fetched."_s);
    // The sheet that came back is a new object, so mode, address and title must all have been
    // carried over from the one that was closed.
    EXPECT_EQ(again->mode(), AddMode::url);
    EXPECT_EQ(named<QLineEdit>(again, u"urlField"_s)->text(), address);
    EXPECT_EQ(named<QLineEdit>(again, u"titleField"_s)->text(), u"About"_s);
    EXPECT_TRUE(kb->documents().isEmpty());
}

TEST_F(KnowledgeLive, PickedAndLinkedFilesTakeTheTypeOfTheirExtension)
{
    QTemporaryDir folder;
    // Writes a file into the temporary folder and returns its path. The file object closes on
    // return, so the bytes are on disk before anything is uploaded.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(folder.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    };
    auto *kb = openPage();
    // The first file is small and ends in upper case, the second is 11 MiB and meant to fail. One
    // failing must not hold back the other, and the summary names it.
    facilities.fileSelector->openFilesAnswer = {write(u"Notes.MD"_s, "# Notes\nOpen at seven."),
                                                 write(u"huge.txt"_s, QByteArray(11 * 1024 * 1024, 'a'))};
    runTask(kb->uploadPickedFiles(u"faq"_s));
    EXPECT_EQ(snack(kb), u"Added 1 document — 1 failed (huge.txt)."_s);
    ASSERT_EQ(kb->documents().size(), 1);
    // The extension wins over the type passed in: "faq" was asked for, but the .MD file is stored
    // as markdown.
    EXPECT_EQ(kb->documents().first().value(u"source_type"_s).toString(), u"markdown"_s);
    EXPECT_EQ(kb->documents().first().value(u"title"_s).toString(), u"Notes.MD"_s);

    // From the linked folder: a file that cannot be read is reported by name, the next still goes.
    const QString csv = write(u"prices.csv"_s, "item,price\nrye,4.5\n");
    // The file gone.pdf was never written, so reading it fails while the csv after it is still
    // sent.
    runTask(kb->uploadLinkedFiles(u"note"_s, {folder.filePath(u"gone.pdf"_s), csv}));
    EXPECT_EQ(kb->documents().size(), 2);
    // The list starts with the newest document, so the csv stands before the Markdown file added
    // earlier.
    const auto added = kb->documents().first();
    EXPECT_EQ(added.value(u"source_type"_s).toString(), u"csv"_s);
    EXPECT_EQ(added.value(u"file_name"_s).toString(), u"prices.csv"_s) << "never the local path";
    EXPECT_EQ(added.value(u"title"_s).toString(), u"prices.csv"_s);
    EXPECT_FALSE(kb->isBusy());
}

TEST_F(KnowledgeLive, TheViewerRefusesAnEmptiedTextAndSavesAnEditedOne)
{
    auto *kb = openPage();
    ASSERT_TRUE(addHoursNote(kb));
    waitIndexed(kb);

    // Counts calls of the viewer's callback. A refused save must not call it, since the page would
    // take that as a change.
    int saved = 0;
    QWidget host;
    host.resize(900, 800);
    // Host is a local object and the viewer's parent, so the viewer is deleted with it. The
    // callback refers to the counter, which is declared first and so lives longer.
    auto *viewer = new DocumentViewerSheet(workspace.id, kb->documents().first(), [&] { ++saved; }, &host);
    host.show();
    ASSERT_TRUE(waitUntil([&] { return !viewer->isLoading(); }));
    EXPECT_EQ(named<QLabel>(viewer, u"statusBadge"_s)->text(), u"INDEXED"_s);
    // "We open at seven." has 17 characters, spaces and full stop included.
    EXPECT_EQ(named<QLabel>(viewer, u"sizeBadge"_s)->text(), u"17 characters"_s);
    EXPECT_EQ(named<QLabel>(viewer, u"chunksBadge"_s)->text(), u"1 chunks indexed"_s);
    EXPECT_EQ(named<QLabel>(viewer, u"fullText"_s)->text(), u"We open at seven."_s);
    EXPECT_EQ(viewer->findChildren<QWidget *>(u"chunkCard"_s).size(), 1);

    viewer->setEditing(true);
    // Text made of spaces alone counts as empty. The viewer must stay in edit mode after the
    // refusal, so that nothing typed is lost.
    named<QPlainTextEdit>(viewer, u"editText"_s)->setPlainText(u"   "_s);
    runTask(viewer->save());
    EXPECT_EQ(saved, 0);
    EXPECT_TRUE(viewer->isEditing());
    EXPECT_TRUE(snack(viewer).startsWith(u"Content cannot be empty."_s));

    // Now the text is valid and only the title is blank, so this refusal comes from the title
    // check alone.
    named<QLineEdit>(viewer, u"editTitle"_s)->setText(u"  "_s);
    named<QPlainTextEdit>(viewer, u"editText"_s)->setPlainText(u"We open at eight."_s);
    runTask(viewer->save());
    EXPECT_EQ(snack(viewer), u"Title cannot be empty."_s);

    named<QLineEdit>(viewer, u"editTitle"_s)->setText(u"Opening hours"_s);
    runTask(viewer->save());
    // Exactly one call after three attempts shows that neither refused save went through.
    EXPECT_EQ(saved, 1);
    EXPECT_FALSE(viewer->isEditing());
    EXPECT_EQ(snack(viewer), u"Document updated and re-indexed successfully!"_s);
    EXPECT_EQ(viewer->document().value(u"full_text"_s).toString(), u"We open at eight."_s);
    EXPECT_EQ(viewer->document().value(u"title"_s).toString(), u"Opening hours"_s);
    // What shows after the save is the new index, not the chunks of the old text.
    EXPECT_EQ(named<QLabel>(viewer, u"statusBadge"_s)->text(), u"INDEXED"_s);
    const auto chunks = viewer->findChildren<QWidget *>(u"chunkCard"_s);
    ASSERT_EQ(chunks.size(), 1);
    // Joins all labels of the card, so the check does not depend on which label holds the chunk's
    // text.
    QStringList shown;
    for (auto *label : chunks.first()->findChildren<QLabel *>())
        shown.append(label->text());
    EXPECT_TRUE(shown.join(u'|').contains(u"We open at eight."_s)) << shown.join(u'|').toStdString();
}

// Leaving edit mode keeps the keyboard in the viewer, so one Escape closes it.
TEST_F(KnowledgeLive, OneEscapeClosesTheViewerAfterAnEditIsCancelled)
{
    auto *kb = openPage();
    ASSERT_TRUE(addHoursNote(kb));
    // Keyboard focus needs an active window, and without one the focus checks below would say
    // little.
    QApplication::setActiveWindow(page.get());

    kb->viewDocument(kb->documents().first());
    DocumentViewerSheet *viewer = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (viewer = page->findChild<DocumentViewerSheet *>()) && !viewer->isLoading(); }));
    // The viewer may be deleted as it closes, and the last wait must then see null and not a
    // dangling pointer.
    QPointer<DocumentViewerSheet> guard = viewer;
    auto *edit = named<QPushButton>(viewer, u"editContent"_s);
    edit->setFocus();
    // Edit mode is entered from the keyboard, so the focus starts on a button that the mode change
    // may take away.
    QTest::keyClick(edit, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return viewer->isEditing(); }));
    auto *text = named<QPlainTextEdit>(viewer, u"editText"_s);
    text->setFocus();
    QTest::keyClicks(text, u" and on Sundays"_s);
    QTest::mouseClick(named<QPushButton>(viewer, u"cancelEdit"_s), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !viewer->isEditing(); }));

    // Deletes widgets already queued for deletion now. Focus resting on one of them would
    // otherwise look fine here and be lost a moment later.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QWidget *focused = page->focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(viewer->isAncestorOf(focused) && focused->isVisible()) << focused->objectName().toStdString();
    // The key is handed the page and not the viewer, so it closes the viewer only if the focus is
    // still inside it.
    handKey(page.get(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !guard || !VSheet::of(guard)->isOpen(); }));
}

TEST_F(KnowledgeLive, AReloadKeepsTheListWhereTheReaderLeftIt)
{
    backend::KnowledgeStore store(backend.server().database());
    // Thirty notes are stored before the page opens, enough to make its list longer than the
    // window. Writing to the store directly spares thirty trips through the add sheet.
    for (int i = 0; i < 30; ++i)
        store.create(workspace.id, user.uid, {.title = u"Note %1"_s.arg(i), .sourceType = u"note"_s, .text = u"Fact %1."_s.arg(i)},
                     backend.server().clock().now());
    auto *kb = openPage();
    // The recommendations' answer rebuilds the list once more, and a new list shows a turn after
    // it is made: the reader's place is taken in the list as it stays, once it is shown.
    ASSERT_TRUE(waitUntil([&] { return !kb->recommendations().isEmpty(); }));
    auto *area = named<QScrollArea>(kb, u"kbScroll"_s);
    auto *bar = area->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return area->isVisible() && bar->maximum() > 100; }));
    // Twenty short of the end, so a jump to the top and a jump to the bottom would both be
    // noticed.
    bar->setValue(bar->maximum() - 20);
    const int where = bar->value();
    // As after a delete or a save in the viewer: the list is rebuilt under the reader.
    runTask(kb->reload());
    // Looked up again after the reload, because the rebuilt list may bring a new scroll area and
    // leave the old bar behind. The position may return a little later, hence the wait.
    auto *rebuilt = named<QScrollArea>(kb, u"kbScroll"_s)->verticalScrollBar();
    EXPECT_TRUE(waitUntil([&] { return rebuilt->value() == where; })) << rebuilt->value() << " of " << where;
}

class InspirationScripted : public BackendFixture {};

TEST_F(InspirationScripted, OnlyTheLatestOfOverlappingSearchesIsShown)
{
    Workspace workspace;
    workspace.id = u"w1"_s;
    workspace.niche = u"coffee"_s;
    // Instagram is listed but switched off, so the start falls on the first connected platform,
    // tiktok. A workspace without connections starts on linkedin.
    workspace.connectedAccounts = {{u"instagram"_s, false}, {u"tiktok"_s, true}};
    EXPECT_EQ(InspirationPage::initialPlatform(workspace), u"tiktok"_s);
    EXPECT_EQ(InspirationPage::initialPlatform(Workspace{}), u"linkedin"_s);

    // The first answer is kept back until released and the second is given at once, so the older
    // search finishes last.
    server.answerInTurn("POST", u"/kb/inspiration"_s,
                        {ScriptedAnswer::heldBack(ScriptedAnswer::json(200, R"({"examples":[{"account":"Old"}]})")),
                         ScriptedAnswer::json(200, R"({"examples":[{"account":"New","source_note":"Sample data"}]})")});
    InspirationPage page(workspace);
    page.resize(1200, 800);
    page.show();
    EXPECT_NE(named<QLabel>(&page, u"inspirationPrompt"_s), nullptr);
    // The task is kept and not awaited yet; it has to stay alive while the second search runs past
    // it.
    auto first = page.search();
    // Without this wait the second request could arrive first and take the answer that is meant to
    // be held back.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    page.setPlatform(u"x"_s);
    QPushButton *chip = nullptr;  // the rebuilt one; the old row waits for its deletion
    for (auto *candidate : page.findChildren<QPushButton *>(u"platform_x"_s))
        chip = candidate->isChecked() ? candidate : chip;
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(chip->isVisible());
    EXPECT_GE(chip->parentWidget()->width(), chip->geometry().right()) << "the row keeps room for its chips";
    runTask(page.search());
    // The old answer arrives only now, after the newer one is shown, and must not replace it.
    server.releaseHeld();
    runTask(std::move(first));
    ASSERT_EQ(page.examples().size(), 1);
    EXPECT_EQ(page.examples().first().value(u"account"_s).toString(), u"New"_s);
    EXPECT_EQ(page.findChildren<QWidget *>(u"exampleCard"_s).size(), 1);
    const auto bodies = server.requests();
    ASSERT_EQ(bodies.size(), 2);
    // The first request still carries the platform chosen from the workspace. Nothing was typed,
    // so the query of the second is the workspace's niche, "coffee".
    EXPECT_EQ(QJsonDocument::fromJson(bodies.at(0).body).object().value(u"platform"_s).toString(), u"tiktok"_s);
    EXPECT_EQ(QJsonDocument::fromJson(bodies.at(1).body).object().value(u"query"_s).toString(), u"coffee"_s);
}

// The platform chips are reached with Tab before the search field, show where the focus is, and
// keep it when one is chosen with Space (the row is built anew then).
TEST(InspirationKeyboard, ChipsAreTabStopsBeforeTheSearchAndKeepTheFocus)
{
    InspirationPage page(Workspace{});
    page.resize(1200, 800);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    // Returns the visible chip of a platform, or null. It is called again after each choice,
    // because pointers into the old row are no longer the ones on screen.
    const auto chipOf = [&page](const QString &id) {
        QPushButton *chip = nullptr;  // a rebuilt row waits for the old one's deletion
        for (auto *candidate : page.findChildren<QPushButton *>(u"platform_"_s + id))
            chip = candidate->isVisible() ? candidate : chip;
        return chip;
    };
    auto *linkedin = chipOf(u"linkedin"_s);
    ASSERT_NE(linkedin, nullptr);
    auto *instagram = chipOf(u"instagram"_s);
    // The scrolling body is no stop of its own: from the back arrow Tab reaches the first chip.
    auto *back = page.findChild<QToolButton *>(u"backButton"_s);
    ASSERT_NE(back, nullptr);
    back->setFocus(Qt::TabFocusReason);
    QTest::keyClick(back, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), linkedin);
    // Taken while the focus is on another chip, as the picture to compare with once this one is
    // focused.
    const QImage unfocused = instagram->grab().toImage();
    linkedin->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), instagram);
    EXPECT_NE(instagram->grab().toImage(), unfocused) << "the focused chip shows a ring";

    QTest::keyClick(instagram, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return chipOf(u"instagram"_s) && chipOf(u"instagram"_s)->isChecked(); }));
    EXPECT_EQ(QApplication::focusWidget(), chipOf(u"instagram"_s));

    // From the last chip, Tab goes on to the search field.
    QWidget *last = chipOf(InspirationPage::platforms().last());
    last->setFocus(Qt::TabFocusReason);
    QTest::keyClick(last, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), named<QLineEdit>(&page, u"inspirationQuery"_s));
}

// The add sheet is worked from the keyboard in the order it reads: the modes, the type chips,
// then the button below them; a type chosen with Space keeps the focus on its chip.
TEST(AddSheetKeyboard, TabFollowsTheSheetAndAChosenTypeKeepsTheFocus)
{
    QString picked;
    AddDocumentSheet::Actions actions;
    // Only the upload action is set, as this test never pastes a text or fetches an address. The
    // callback keeps the type it was given.
    actions.uploadPicked = [&picked](const QString &type) { picked = type; };
    AddDocumentSheet sheet(u"w1"_s, AddDocumentDraft{}, actions);
    sheet.resize(700, 500);
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    const auto named = [&sheet](const QString &name) { return sheet.findChild<QPushButton *>(name); };
    QStringList chain;
    // The object name is built from the enum's number. The next two modes are expected as mode_1
    // and mode_2, so a new order of the enum would break these names.
    QWidget *focus = named(u"mode_"_s + QString::number(int(AddMode::file)));
    ASSERT_NE(focus, nullptr);
    focus->setFocus(Qt::TabFocusReason);
    // One Tab for each of the two other modes, one for each file type and one for the button that
    // chooses files.
    for (int i = 0; i < 2 + int(KbSourceType::fileTypes().size()) + 1; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        chain << QApplication::focusWidget()->objectName();
    }
    QStringList expected{u"mode_1"_s, u"mode_2"_s};
    for (const QString &type : KbSourceType::fileTypes())
        expected << u"type_"_s + type;
    expected << u"chooseFiles"_s;
    EXPECT_EQ(chain, expected);

    // Takes the second type, so the list must hold at least two. A test on the first could pass
    // without any change if it were chosen from the start.
    const QString type = KbSourceType::fileTypes().at(1);
    auto *chip = named(u"type_"_s + type);
    chip->setFocus(Qt::TabFocusReason);
    QTest::keyClick(chip, Qt::Key_Space);
    EXPECT_TRUE(chip->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), chip);
    // A second press on the same chip must not clear it, or the sheet would be left with no type
    // to upload under.
    QTest::keyClick(chip, Qt::Key_Space);
    EXPECT_TRUE(chip->isChecked()) << "a chosen type stays chosen";
    for (auto *other : sheet.findChildren<QPushButton *>())
        if (other->objectName().startsWith(u"type_"_s) && other != chip)
            EXPECT_FALSE(other->isChecked()) << other->objectName().toStdString();
    // Follows the choice to its end: the action receives the type picked with Space.
    QTest::keyClick(named(u"chooseFiles"_s), Qt::Key_Space);
    EXPECT_EQ(picked, type);
}

// A multi-line field of these screens never traps the keyboard: Tab moves on and leaves the
// text as typed.
TEST(MultiLineFieldsKeyboard, TabMovesOnFromEveryTextArea)
{
    // Each widget is built by a function and not up front, so only the screen under test exists
    // and competes for the active window.
    struct Case {
        const char *screen;
        std::function<QWidget *()> make;
        QString field;
    };
    const Case cases[] = {
        {"add sheet, pasted text",
         [] { return new AddDocumentSheet(u"w1"_s, AddDocumentDraft::forPreselected(u"note"_s), {}); }, u"contentField"_s},
        {"document viewer, editing",
         [] {
             return new DocumentViewerSheet(u"w1"_s, QJsonObject{{u"id"_s, u"d1"_s}, {u"title"_s, u"T"_s}}, {}, nullptr,
                                            false);
         },
         u"editText"_s},
        {"skill editor", [] { return new SkillEditSheet(u"w1"_s, std::nullopt); }, u"skillInstructionsField"_s},
        {"pitch deck", [] { return new PitchDeckPage(u"w1"_s); }, u"notesField"_s},
        {"publisher", [] { return new PublisherPage; }, u"captionField"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.screen);
        // Takes ownership of the new widget, which is thus deleted before the next case builds its
        // own.
        std::unique_ptr<QWidget> host(c.make());
        host->resize(900, 800);
        host->show();
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
        // The viewer needs a document and edit mode before its text field can be used. The other
        // screens show theirs from the start.
        if (auto *viewer = qobject_cast<DocumentViewerSheet *>(host.get())) {
            viewer->showFetched(QJsonObject{{u"id"_s, u"d1"_s}, {u"title"_s, u"T"_s}, {u"full_text"_s, u"x"_s}});
            viewer->setEditing(true);
        }
        auto *field = host->findChild<QPlainTextEdit *>(c.field);
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(waitUntil([field] { return field->isVisible(); }));
        field->setFocus(Qt::TabFocusReason);
        field->setPlainText(u"ab"_s);
        // A plain text field in Qt normally takes Tab as a character. So both are checked: the
        // focus has left, and no tab was added to "ab".
        QTest::keyClick(field, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), field);
        EXPECT_EQ(field->toPlainText(), u"ab"_s);
    }
}

// The cards take as many columns as the width inside the body's gutters holds: a 700-pixel
// window leaves less than 700 for them, so they form a list.
TEST(InspirationLayout, TheCardsColumnsFollowTheWidthTheyGet)
{
    InspirationPage page(Workspace{});
    QList<QJsonObject> examples;
    for (int i = 0; i < 4; ++i)
        examples.append(QJsonObject{{u"account"_s, u"Account %1"_s.arg(i)}});
    page.showResults(examples);
    page.show();
    // Counts the different left edges of the visible cards, which is the number of columns. Four
    // cards in three columns give three edges, as the fourth starts a new row under the first.
    const auto shownColumns = [&page] {
        QSet<int> lefts;
        for (auto *card : page.findChildren<QWidget *>(u"exampleCard"_s)) {
            if (card->isVisible())
                lefts.insert(card->mapTo(&page, QPoint(0, 0)).x());
        }
        return int(lefts.size());
    };
    // Width 700 gives one column here, while the column rule itself gives two for 700, because the
    // gutters are taken off first.
    const std::pair<int, int> cases[] = {{1440, 3}, {900, 2}, {700, 1}, {420, 1}};
    for (const auto &[width, columns] : cases) {
        page.resize(width, 800);
        EXPECT_TRUE(waitUntil([&] { return shownColumns() == columns; })) << width << ": " << shownColumns();
    }
}

TEST(PullToRefresh, APullPastTheTopReloadsOnceAtATime)
{
    QScrollArea scroll;
    auto *content = new QWidget;
    // Taller than the 300-pixel view, so the content can scroll and being at the top differs from
    // being further down.
    content->setMinimumHeight(2000);
    scroll.setWidget(content);
    scroll.resize(300, 300);
    scroll.show();
    int reloads = 0;
    QTimer gate;
    gate.setSingleShot(true);
    // The reload counts itself and then waits for the timer, which nobody has started yet. It
    // therefore stays running for as long as the test needs.
    auto *pull = PullToRefresh::attach(&scroll, [&]() -> QCoro::Task<> {
        ++reloads;
        co_await qCoro(&gate, &QTimer::timeout);
    });
    // Sends one wheel event to the viewport. A positive delta scrolls upwards, which at the top of
    // the content counts as a pull.
    const auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(10, 10), scroll.viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(scroll.viewport(), &event);
    };
    wheel(120);
    EXPECT_EQ(reloads, 0) << "a short pull does nothing";
    // Pulls add up: 120 alone was too short, and the second 120 brings the sum to 240 and starts
    // the reload.
    wheel(120);
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(pull->isRefreshing());
    wheel(240);
    EXPECT_EQ(reloads, 1) << "no second reload while one runs";
    // Fires on the next turn of the event loop, which lets the waiting reload finish.
    gate.start(0);
    ASSERT_TRUE(waitUntil([&] { return !pull->isRefreshing(); }));
    // The same 240 that is enough at the top must do no more than scroll when the view is 500
    // pixels down.
    scroll.verticalScrollBar()->setValue(500);
    wheel(240);
    EXPECT_EQ(reloads, 1) << "only at the top";
}

} // namespace
