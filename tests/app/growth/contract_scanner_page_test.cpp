/*
 * Exercises the contract scanner page from picking a PDF to showing its result, along with the
 * column width it shares with two other pages. A typical test chooses a backend, shows a page,
 * hands it a file written by writePdf and starts a scan. It then waits for isAnalyzing() to turn
 * false before reading the page's state. What the user would see is checked through object names
 * and visibility, usually after a pump() that lets the widgets catch up. Most tests script the
 * server's answers; one scans against the live backend, so there the text inside the PDF decides
 * the outcome.
 */
#include "../media/media_fixture.h"
#include "Growth/ab_hook_page.h"
#include "Growth/carousel_page.h"
#include "Growth/contract_scanner_page.h"
#include "UI/Feedback/tint_badge.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/page_frame.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// A PDF of one page per text, its lines drawn as text so that the backend can read them.
QString writePdf(const QString &path, const QStringList &pages)
{
    QPdfWriter writer(path);
    // At 72 dots per inch one painter unit is one point, so the 520 by 760 rectangle below nearly
    // fills a page. At the writer's much finer default the same rectangle would shrink to a small
    // corner.
    writer.setResolution(72);
    QPainter painter(&writer);
    painter.setFont(QFont(u"DejaVu Sans"_s, 10));
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // The writer starts with its first page already open, so only later texts ask for a new
        // one; otherwise the document would begin with a blank page.
        if (i > 0)
            writer.newPage();
        // Line breaks in the text are kept and long clauses wrap at the rectangle's width, but
        // nothing flows on to a further page.
        painter.drawText(QRect(40, 40, 520, 760), Qt::TextWordWrap, pages.at(i));
    }
    // Ending the painter completes the document, so callers can read the file as soon as they get
    // the path back.
    painter.end();
    return path;
}

// Adds the lookups that the tests below share. They go by object name and count only what is
// really visible, because a widget can exist in the tree while it or one of its parents is hidden.
class ContractScannerPageTest : public media_testing::MediaTest {
protected:
    QString snackText() const
    {
        auto *bar = currentVSnackBar(window);
        // Without a bar the text is empty, so a comparison with an expected message fails instead
        // of crashing.
        return bar ? bar->message() : QString();
    }
    QStringList visibleTexts(QWidget *page, const QString &name) const
    {
        QStringList texts;
        for (auto *label : page->findChildren<QLabel *>(name)) {
            if (label->isVisible())
                texts << label->text();
        }
        return texts;
    }
    // False covers both a widget that was never built and one that is hidden; the tests do not
    // tell the two apart.
    bool shown(QWidget *page, const QString &name) const
    {
        for (auto *widget : page->findChildren<QWidget *>(name)) {
            if (widget->isVisible())
                return true;
        }
        return false;
    }
    // GoogleTest builds a new fixture for each test, so every test starts with an empty directory,
    // which is deleted with its files afterwards.
    QTemporaryDir dir;
};

TEST(ContractScannerLogic, SizesSeveritiesAndCounts)
{
    const struct {
        qint64 bytes;
        QString text;
    } sizes[] = {{1023, u"1023 B"_s}, {1024, u"1.0 KB"_s}, {1048575, u"1024.0 KB"_s}, {1048576, u"1.0 MB"_s}};
    // The unit is chosen from the byte count before rounding: 1048575 is one byte short of a
    // megabyte, so it stays in KB and its 1023.999 rounds to 1024.0.
    for (const auto &s : sizes)
        EXPECT_EQ(ContractScannerPage::_formatFileSize(s.bytes), s.text) << s.bytes;
    const QList<QJsonObject> flags{{{u"severity"_s, u"High"_s}}, {{u"severity"_s, u"low"_s}}, {}, {{u"severity"_s, u"critical"_s}}};
    const auto counts = ContractScannerPage::countsOf(flags);
    EXPECT_EQ(counts.high, 1);
    EXPECT_EQ(counts.medium, 0) << "a flag without a severity is counted in none";
    EXPECT_EQ(counts.low, 1);
    EXPECT_EQ(ContractScannerPage::severityOf(flags.at(0)), u"high"_s);
    // The empty flag reads as medium here although countsOf left it out of the medium count above,
    // so the two functions treat a missing severity differently.
    EXPECT_EQ(ContractScannerPage::severityOf(flags.at(2)), u"medium"_s);
    EXPECT_EQ(ContractScannerPage::severityOf(flags.at(3)), u"critical"_s);
}

// The forms keep a readable width in a wide window, centred, and take the whole width of a
// narrow one.
TEST_F(ContractScannerPageTest, TheToolFormsKeepTheirReadableWidth)
{
    useScriptedBackend();
    struct Case {
        const char *name;
        // A factory rather than a finished page, so each page is built only when its turn comes,
        // after the one before it has been deleted.
        std::function<QWidget *()> make;
        int width;
    };
    const Case cases[] = {
        {"contract scanner", [] { return new ContractScannerPage(u"ws-1"_s); }, 760},
        {"hooks", [] { return new AbHookPage(u"ws-1"_s); }, 720},
        {"carousel", [] { return new CarouselPage(u"ws-1"_s); }, 780},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget *page = show(c.make(), QSize(1440, 900));
        auto *column = page->findChild<QWidget *>(u"readableColumn"_s);
        ASSERT_NE(column, nullptr);
        ASSERT_TRUE(waitUntil([&] { return column->width() == c.width; })) << column->width();
        const QPoint left = column->mapTo(page, QPoint(0, 0));
        // In a page 1440 wide a column of 760 should start near 340, as 340 + 380 = 720, half the
        // page. The tolerance allows a few pixels of offset.
        EXPECT_NEAR(left.x() + c.width / 2, page->width() / 2, 12);
        page->resize(700, 900);
        // Below its full width the column follows the page and gives up less than 100 pixels to
        // the space beside it.
        EXPECT_TRUE(waitUntil([&] { return column->width() < 700 && column->width() > 600; })) << column->width();
        delete page;
        // Reset together with the delete, so that nothing later works with the old pointer, as
        // snackText() would.
        window = nullptr;
    }
}

TEST_F(ContractScannerPageTest, PicksOnlyPdfsOfAtMostTwentyMegabytes)
{
    useScriptedBackend();
    auto *page = show(new ContractScannerPage(u"ws-1"_s));
    EXPECT_TRUE(shown(page, u"dropzone"_s));
    EXPECT_TRUE(shown(page, u"featureOverview"_s));
    QFile notes(dir.filePath(u"notes.txt"_s));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("hello");
    notes.close();
    page->_takeFile(notes.fileName());
    EXPECT_EQ(snackText(), u"Please select a valid PDF document."_s);
    EXPECT_FALSE(page->selectedFile());

    QFile large(dir.filePath(u"huge.pdf"_s));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    // Resizing gives the file its length without writing any content, and one byte past the limit
    // is the smallest size that must be refused.
    ASSERT_TRUE(large.resize(ContractScannerPage::kMaxBytes + 1));
    large.close();
    page->_takeFile(large.fileName());
    EXPECT_TRUE(snackText().contains(u"up to 20 MB"_s)) << snackText().toStdString();
    EXPECT_FALSE(page->selectedFile());

    // The extension is matched whatever its case, and the name is kept as it is on disk.
    const QString upper = writePdf(dir.filePath(u"CONTRACT.PDF"_s), {u"1. Brand pays within 15 days."_s});
    page->_takeFile(upper);
    ASSERT_TRUE(page->selectedFile());
    EXPECT_EQ(page->selectedFile()->name, u"CONTRACT.PDF"_s);
    pump();
    EXPECT_FALSE(shown(page, u"dropzone"_s));
    EXPECT_TRUE(shown(page, u"scanButton"_s));
    EXPECT_TRUE(shown(page, u"clearFileButton"_s));
    page->_clearSelectedFile();
    EXPECT_FALSE(page->selectedFile());
}

// Picked from the keyboard, the file's next step takes the keyboard: the button that opened
// the dialog is gone with the drop zone.
TEST_F(ContractScannerPageTest, APickFromTheKeyboardLeavesTheFocusOnTheScanButton)
{
    useScriptedBackend();
    auto *page = show(new ContractScannerPage(u"ws-1"_s));
    auto *choose = findByObjectName<QPushButton>(page, u"choosePdfButton"_s);
    choose->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(choose->hasFocus());
    // Set before the key press, because the button's click asks the file selector, which answers
    // with this path instead of opening a dialog.
    facilities.fileSelector->openAnswer = writePdf(dir.filePath(u"deal.pdf"_s), {u"1. Brand pays within 15 days."_s});
    QTest::keyClick(choose, Qt::Key_Space);
    QWidget *scan = nullptr;
    // The scan button is looked up anew on each try, since it appears only after the file has been
    // taken.
    ASSERT_TRUE(waitUntil([&] {
        scan = page->findChild<QWidget *>(u"scanButton"_s);
        return scan && scan->hasFocus();
    }));
    // On the button's part that takes Tab, which draws the ring.
    EXPECT_TRUE(QApplication::focusWidget()->focusPolicy() & Qt::TabFocus);
}

// A scan started from the keyboard hands it to its answer's first action, a failure's to
// "Try Again"; never to the bar's back arrow, which the window would pick once the scan button
// is gone.
TEST_F(ContractScannerPageTest, TheAnswerOfAKeyboardScanTakesTheKeyboard)
{
    useScriptedBackend();
    // The answers are used up in order, so they must match the order of the cases below: first the
    // result, then the failure.
    scripted->answerInTurn("POST", u"/contract-scanner/analyze"_s,
                           {ScriptedAnswer::json(200, R"({"status":"review","red_flags":[{"clause":"A","severity":"high"}],)"
                                                      R"("negotiation_suggestions":"Ask for a term."})"),
                            ScriptedAnswer::text(500, "oops")});
    auto *page = show(new ContractScannerPage(u"ws-1"_s));
    const QString deal = writePdf(dir.filePath(u"deal.pdf"_s), {u"Text"_s});
    const struct {
        const char *name;
        QString focused;
    } cases[] = {{"result", u"copyStrategyButton"_s}, {"failure", u"tryAgainButton"_s}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A finished scan keeps its result in place of the scan button, so the second round has to
        // clear the file to get the button back.
        page->_clearSelectedFile();
        page->_takeFile(deal);
        pump();
        auto *scan = findByObjectName<QWidget>(page, u"scanButton"_s);
        scan->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(scan->hasFocus());
        // The key goes to the widget that really holds the focus, which may be an inner part of
        // the scan button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // The scan must already be running when the key click returns; otherwise the wait below
        // would pass before it had begun.
        ASSERT_TRUE(page->isAnalyzing());
        EXPECT_FALSE(PageFrame::of(page)->backButton()->hasFocus()) << "while the scan runs";
        ASSERT_TRUE(waitUntil([&] { return !page->isAnalyzing(); }));
        // A separate wait, because the focus may move only after the scan has ended, once the
        // answer's widgets are there.
        EXPECT_TRUE(waitUntil([&] {
            QWidget *focused = QApplication::focusWidget();
            return focused && focused->objectName() == c.focused && focused->isVisible();
        })) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    }
}

TEST_F(ContractScannerPageTest, AScanFlagsEachRiskyClauseWithItsQuoteAndACleanOneSaysSo)
{
    useLiveBackend();
    auto *page = show(new ContractScannerPage());
    // Three clauses but two expected flags: the one on Ontario law is there to be passed over.
    const QString risky = writePdf(
        dir.filePath(u"deal.pdf"_s),
        {u"SPONSORSHIP AGREEMENT\n\n1. Creator grants Brand a perpetual license to Creator's likeness and voice for AI "
         "training.\n\n2. Brand pays the fee Net-90 after invoice.\n\n3. This agreement follows the law of Ontario."_s});
    page->_takeFile(risky);
    page->_analyzeContract();
    EXPECT_TRUE(page->isAnalyzing());
    pump();
    EXPECT_TRUE(shown(page, u"processingCard"_s));
    EXPECT_FALSE(shown(page, u"clearFileButton"_s)) << "the file cannot change under a running upload";
    EXPECT_FALSE(shown(page, u"removeFileButton"_s));
    ASSERT_TRUE(waitUntil([&] { return !page->isAnalyzing(); }));
    ASSERT_FALSE(page->errorMessage()) << page->errorMessage()->toStdString();
    ASSERT_EQ(page->redFlags().size(), 2);
    pump();
    EXPECT_EQ(visibleTexts(page, u"flagClause"_s),
              (QStringList{u"Perpetual Likeness & AI Rights"_s, u"Payment Gates (Net-60/90)"_s}));
    // Each description has to quote the words of its own clause, which shows that the text was
    // read from the PDF and paired with the right flag.
    const QStringList descriptions = visibleTexts(page, u"flagDescription"_s);
    ASSERT_EQ(descriptions.size(), 2);
    EXPECT_TRUE(descriptions.at(0).contains(u"perpetual license"_s)) << descriptions.at(0).toStdString();
    EXPECT_TRUE(descriptions.at(1).contains(u"Net-90"_s)) << descriptions.at(1).toStdString();
    EXPECT_EQ(findByObjectName<TintBadge>(page, u"summaryPill"_s)->text(), u"⚠️ High Risk Detected"_s);
    EXPECT_EQ(visibleTexts(page, u"flagsHeading"_s), QStringList{u"Identified Clauses & Risks (2)"_s});
    EXPECT_FALSE(shown(page, u"scanButton"_s));
    findByObjectName<QPushButton>(page, u"copyStrategyButton"_s)->click();
    EXPECT_EQ(QApplication::clipboard()->text(), page->negotiationSuggestions());
    EXPECT_EQ(snackText(), u"Counter-negotiation strategy copied to clipboard!"_s);

    page->_clearSelectedFile();
    page->_takeFile(writePdf(dir.filePath(u"clean.pdf"_s), {u"1. Brand pays within 15 days.\n\n2. Either party may end it."_s}));
    page->_analyzeContract();
    ASSERT_TRUE(waitUntil([&] { return !page->isAnalyzing(); }));
    pump();
    EXPECT_EQ(page->resultStatus(), u"clean"_s);
    EXPECT_EQ(findByObjectName<TintBadge>(page, u"summaryPill"_s)->text(), u"✅ No risky clauses found"_s);
    EXPECT_TRUE(shown(page, u"strategyCard"_s));
    EXPECT_FALSE(shown(page, u"scanButton"_s)) << "the results stay until the file is cleared";
}

TEST_F(ContractScannerPageTest, FailuresKeepTheFileAndAreWordedByKind)
{
    useScriptedBackend();
    scripted->answerInTurn("POST", u"/contract-scanner/analyze"_s,
                           {ScriptedAnswer::text(500, "oops"), ScriptedAnswer::json(422, R"({"detail":"The PDF has 30 pages; at most 25 are read."})"),
                            ScriptedAnswer::json(200, R"({"red_flags":"many"})"),
                            ScriptedAnswer::json(200, R"({"status":"review","red_flags":[{"clause":"A","severity":"low"},3]})")});
    auto *page = show(new ContractScannerPage(u"ws-1"_s));
    page->_takeFile(writePdf(dir.filePath(u"deal.pdf"_s), {u"Text"_s}));
    // In order: an error with a plain body is reported by its status, a JSON error shows its
    // detail as sent, and a success whose red_flags is a string counts as a scan error. Only the
    // start is compared, so the last one's ending stays open.
    const QString cases[] = {u"Audit failed (HTTP 500). Please ensure the PDF is valid."_s,
                             u"The PDF has 30 pages; at most 25 are read."_s, u"Scan error: "_s};
    // No file is picked again between rounds; each scan relies on the one kept from the failure
    // before it.
    for (const QString &expected : cases) {
        page->_analyzeContract();
        ASSERT_TRUE(waitUntil([&] { return !page->isAnalyzing(); }));
        ASSERT_TRUE(page->errorMessage());
        EXPECT_TRUE(page->errorMessage()->startsWith(expected)) << page->errorMessage()->toStdString();
        EXPECT_TRUE(page->selectedFile());
    }
    // Takes the fourth scripted answer, whose list holds one object and the number 3.
    findByObjectName<QPushButton>(page, u"tryAgainButton"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isAnalyzing(); }));
    EXPECT_FALSE(page->errorMessage());
    EXPECT_EQ(page->redFlags().size(), 1) << "items that are no objects are dropped";
    const ReceivedRequest &sent = scripted->requests().last();
    EXPECT_TRUE(sent.header("Content-Type").startsWith("multipart/form-data"));
    EXPECT_TRUE(sent.body.contains("name=\"pdf_file\"; filename=\"deal.pdf\""));
    EXPECT_TRUE(sent.body.contains("Content-Type: application/pdf"));
    // The workspace id given to the constructor travels in the form next to the file.
    EXPECT_TRUE(sent.body.contains("ws-1"));

    // The session ends before the file is picked again, so this scan has to stop at the sign-in
    // message; the PDF itself is still in the directory.
    identity->signOut();
    page->_clearSelectedFile();
    page->_takeFile(dir.filePath(u"deal.pdf"_s));
    page->_analyzeContract();
    ASSERT_TRUE(waitUntil([&] { return !page->isAnalyzing(); }));
    EXPECT_EQ(page->errorMessage(), u"Please sign in to scan contracts."_s);
}

TEST_F(ContractScannerPageTest, ClosingDuringTheUploadDropsItsAnswer)
{
    useScriptedBackend();
    scripted->answer("POST", u"/contract-scanner/analyze"_s, ScriptedAnswer::heldBack(ScriptedAnswer::json(200, "{}")));
    auto *page = show(new ContractScannerPage());
    page->_takeFile(writePdf(dir.filePath(u"deal.pdf"_s), {u"Text"_s}));
    page->_analyzeContract();
    // Waits until the server holds the request, so that the page is deleted in mid-upload and not
    // before anything was sent.
    ASSERT_TRUE(waitUntil([&] { return scripted->heldCount() == 1; }));
    delete page;
    window = nullptr;
    scripted->releaseHeld();
    // Gives the late answer time to arrive. No expectation follows: the test passes if handling it
    // does not touch the deleted page and crash.
    pump(100);
}

} // namespace
