/*
 * Tests the feedback sheet and the legal pages inside a shown window, opened over a blank anchor
 * page. A shared base holds the window and the sheet helpers, and three fixtures mix it in: two
 * script the server's replies, one runs the backend in process. The sheet tests follow a message
 * from the field to the request, the snack bar and the stored mark that feedback was shared. The
 * legal tests follow a document from its id through Markdown to its page, links and navigation.
 * Each fixture sets up its services before opening the window and closes the window before they
 * go.
 */
#include "Routes/page_registry.h"
#include "Services/State/feedback_prompt_service.h"
#include "Services/Storage/preferences.h"
#include "Settings/feedback_sheet.h"
#include "Settings/legal_documents.h"
#include "Settings/legal_pages.h"
#include "Settings/settings_hub.h"
#include "Theme/app_theme.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_dropdown.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/page_navigator.h"
#include "UI/motion_effect.h"
#include "Utils/detached_task.h"
#include "animations.h"
#include "app/services/services_fixture.h"
#include "server.h"
#include "store/sharing_store.h"
#include "support/fake_facilities.h"
#include "support/in_process_backend.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QToolButton>
#include <QUrl>

#include <memory>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// A window with a page to open things over, and the feedback prompt at the start of a run.
class SupportPagesBase {
protected:
    void openWindow(QSize size = QSize(1100, 800))
    {
        // The prompt and animation state is shared between tests, so it is reset before the window
        // is built and again after it is closed.
        FeedbackPromptService::resetForTesting();
        animations::resetForTesting();
        root = std::make_unique<PageNavigator>();
        // Handed over to the navigator just below and kept here as a plain pointer, so it must not
        // be used after closeWindow.
        anchor = new QWidget;
        anchor->setObjectName(u"anchorPage"_s);
        root->setRootPage(anchor);
        showAndWait(root.get(), size);
    }
    void closeWindow()
    {
        root.reset();
        animations::resetForTesting();
        FeedbackPromptService::resetForTesting();
    }
    // Opens the sheet the way a page would and returns the one that is open now, or null if none
    // is.
    FeedbackSheet *openSheet()
    {
        // Run detached so that the helper can return while the sheet is still up; the short pump
        // gives the task time to build it.
        detached_task::runDetached(FeedbackSheet::open(anchor), u"test.openSheet"_s);
        pump(50);
        // A sheet closed before may still be fading out.
        for (FeedbackSheet *sheet : root->findChildren<FeedbackSheet *>()) {
            // The frame can be missing, so it is checked before it is asked whether it is open.
            if (VSheet::of(sheet) && VSheet::of(sheet)->isOpen())
                return sheet;
        }
        return nullptr;
    }
    // Replaces the text and clicks, but does not wait. Callers wait for a snack bar or a held
    // request before they check the outcome.
    static void send(FeedbackSheet *sheet, const QString &message)
    {
        findByObjectName<VField>(sheet, u"feedbackMessage"_s)->setText(message);
        click(findByObjectName<QPushButton>(sheet, u"feedbackSubmit"_s));
    }
    // The context decides which bar is read: the sheet for messages shown on it, the anchor for
    // those on the page below. An empty string means that no bar is up.
    static QString snackOn(QWidget *context)
    {
        VSnackBar *bar = currentVSnackBar(context);
        return bar ? bar->message() : QString();
    }
    static bool sharedMarked()
    {
        // A key that was never written reads as false, so an untouched preferences file counts as
        // not shared.
        return Preferences::instance().boolValue(FeedbackPromptService::hasSharedKey, false);
    }

    std::unique_ptr<PageNavigator> root;
    QWidget *anchor = nullptr;
};

class FeedbackSheetScripted : public BackendFixture, public SupportPagesBase {
protected:
    void SetUp() override
    {
        // The base fixture comes first because it brings the server and identity that the sheet
        // talks to.
        BackendFixture::SetUp();
        openWindow();
    }
    void TearDown() override
    {
        closeWindow();
        BackendFixture::TearDown();
    }
    // The request at the index must exist, so callers assert the request count first. A body that
    // is not JSON comes back as an empty object.
    QJsonObject sentBody(qsizetype index = 0) const
    {
        return QJsonDocument::fromJson(server.requests().at(index).body).object();
    }
};

} // namespace

TEST_F(FeedbackSheetScripted, SendsTheTrimmedMessageWithItsCategoryThenClosesAndThanks)
{
    server.answer("POST", u"/feedback"_s, ScriptedAnswer::json(201, R"({"id":"f1","success":true})"));
    FeedbackSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // The frame may be deleted once it has closed, and a QPointer lets the later check accept
    // either a closed frame or one that is gone.
    QPointer<VSheet> frame = VSheet::of(sheet);
    ASSERT_TRUE(frame && frame->isOpen());
    EXPECT_EQ(sheet->category(), u"general"_s);
    EXPECT_EQ(textOf(findByObjectName<QLabel>(sheet, u"feedbackTitle"_s)), u"Send Feedback"_s);
    auto *category = findByObjectName<VDropdown>(sheet, u"feedbackCategory"_s);
    EXPECT_EQ(category->items(), (QStringList{u"General Feedback"_s, u"Report a Bug"_s, u"Feature Request"_s}));
    EXPECT_EQ(category->displayText(), u"General Feedback"_s);
    category->choose(u"Report a Bug"_s);
    category->choose(QString());   // an empty choice changes nothing
    EXPECT_EQ(sheet->category(), u"bug"_s);

    // White space surrounds the text, including a line break at each end; the body must carry the
    // sentence alone.
    send(sheet, u"  \n The calendar drag is lovely.  \n"_s);
    ASSERT_TRUE(waitUntil([&] { return snackOn(anchor) == u"Thank you for your feedback!"_s; }));
    // The sheet was already closing when the thanks appeared, on the page under it.
    EXPECT_TRUE(!frame || !frame->isOpen());
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests().first().path, u"/feedback"_s);
    EXPECT_EQ(server.requests().first().header("authorization"), "Bearer token-1");
    // The whole object is compared, so an extra field in the request would fail as well as a
    // missing one.
    EXPECT_EQ(sentBody(), (QJsonObject{{u"category"_s, u"bug"_s}, {u"message"_s, u"The calendar drag is lovely."_s}}));
    EXPECT_TRUE(sharedMarked());
}

TEST_F(FeedbackSheetScripted, AnEmptyMessageIsRefusedWithoutSending)
{
    FeedbackSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // Nothing at all, spaces, and a mix with tabs and line breaks: after trimming, all three are
    // the same empty message.
    for (const QString &typed : {QString(), u"   "_s, u" \n\t \n"_s}) {
        send(sheet, typed);
        pump();
        // Read on the sheet and not on the anchor, because the sheet stays open after a refusal.
        EXPECT_EQ(snackOn(sheet), u"Please enter a message"_s) << typed.toStdString();
        EXPECT_FALSE(sheet->isSubmitting());
        EXPECT_TRUE(VSheet::of(sheet)->isOpen());
        // Every round expects the same words, so the old bar has to go or it would satisfy the
        // next check by itself.
        hideVSnackBar(sheet);
    }
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(FeedbackSheetScripted, TwoQuickTapsSendOnceAndTheSendKeepsItsCategory)
{
    // The reply is held until releaseHeld, which keeps the send in flight long enough to look at
    // the form.
    server.answer("POST", u"/feedback"_s, ScriptedAnswer::heldBack(ScriptedAnswer::json(200, "{}")));
    FeedbackSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    auto *button = findByObjectName<QPushButton>(sheet, u"feedbackSubmit"_s);
    findByObjectName<VDropdown>(sheet, u"feedbackCategory"_s)->choose(u"Feature Request"_s);
    send(sheet, u"Dark mode for exports"_s);
    click(button);
    // The third attempt, after the send and the extra click. Calling the method directly goes
    // round the disabled button, so this tests the guard inside the submit itself.
    sheet->_submit();
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    EXPECT_TRUE(sheet->isSubmitting());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(button->text().isEmpty());   // the ring shows in place of the label
    // The form stays usable meanwhile, without changing what is on its way.
    findByObjectName<VDropdown>(sheet, u"feedbackCategory"_s)->choose(u"General Feedback"_s);
    EXPECT_TRUE(findByObjectName<VField>(sheet, u"feedbackMessage"_s)->isEnabled());
    server.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return snackOn(anchor) == u"Thank you for your feedback!"_s; }));
    // Gives a stray second request time to arrive; without the wait, a count of 1 could merely be
    // early.
    pump(100);
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(sentBody().value(u"category"_s).toString(), u"feature_request"_s);
}

TEST_F(FeedbackSheetScripted, AFailureKeepsTheSheetAndSaysWhatWentWrong)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QString message;
    };
    // Each case fails at another point: the server's reply, the missing user, and a user whose
    // token is empty. The expected text carries both prefixes, and for the server's refusal also
    // the body of the reply.
    const std::vector<Case> cases = {
        {"server refuses", [this] { server.answer("POST", u"/feedback"_s, ScriptedAnswer::text(500, "store is down")); },
         u"Error: Exception: Failed to submit feedback: store is down"_s},
        {"signed out", [this] { identity->setSignedOut(); }, u"Error: Exception: User is not authenticated"_s},
        {"no token", [this] { identity->signInAs(u"user-1"_s, QString()); }, u"Error: Exception: Failed to obtain auth token"_s},
    };
    for (const Case &c : cases) {
        // The cases share one identity, and the second leaves it signed out, so each round signs
        // in afresh before arranging its own failure.
        identity->signInAs(u"user-1"_s, u"token-1"_s);
        c.arrange();
        FeedbackSheet *sheet = openSheet();
        ASSERT_NE(sheet, nullptr) << c.name;
        // Not the default category, so a form that was reset by the failure would show up in the
        // category check below.
        findByObjectName<VDropdown>(sheet, u"feedbackCategory"_s)->choose(u"Report a Bug"_s);
        send(sheet, u"Export froze at 90%"_s);
        ASSERT_TRUE(waitUntil([&] { return snackOn(sheet) == c.message; })) << c.name << ": " << snackOn(sheet).toStdString();
        EXPECT_TRUE(VSheet::of(sheet)->isOpen()) << c.name;
        EXPECT_FALSE(sheet->isSubmitting()) << c.name;
        EXPECT_TRUE(findByObjectName<QPushButton>(sheet, u"feedbackSubmit"_s)->isEnabled()) << c.name;
        EXPECT_EQ(findByObjectName<VField>(sheet, u"feedbackMessage"_s)->text(), u"Export froze at 90%"_s) << c.name;
        EXPECT_EQ(sheet->category(), u"bug"_s) << c.name;
        // The mark is for feedback that got through; a failed send must leave it unset.
        EXPECT_FALSE(sharedMarked()) << c.name;
        // Closed and given time to fade, so that the next round opens a sheet of its own.
        VSheet::close(sheet);
        pump(400);
    }
}

TEST_F(FeedbackSheetScripted, ClosingDuringASendShowsNothingButTheSendCompletes)
{
    server.answer("POST", u"/feedback"_s, ScriptedAnswer::heldBack(ScriptedAnswer::json(200, "{}")));
    FeedbackSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    send(sheet, u"Love the new timeline"_s);
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    click(findByObjectName<QToolButton>(sheet, u"feedbackClose"_s));
    // The sheet is closed and its fade has had time to run before the reply is released, so the
    // send finishes without it.
    pump(400);
    server.releaseHeld();
    // The mark is the sign that the send went through. Only after it does the lack of a snack bar
    // mean anything, since before that the reply might still be on its way.
    ASSERT_TRUE(waitUntil([] { return sharedMarked(); }));
    EXPECT_EQ(snackOn(anchor), QString());
}

TEST_F(FeedbackSheetScripted, TheHubsOpenerShowsTheSheetAndStopsThePromptAtOnce)
{
    ASSERT_TRUE(pages::canOpen(u"FeedbackSheet"_s));
    // Goes through the registry by name, as the settings hub has to, instead of calling the sheet
    // directly. The sheet appears asynchronously, hence the waits.
    ASSERT_TRUE(pages::open(u"FeedbackSheet"_s, anchor));
    ASSERT_TRUE(waitUntil([this] { return root->findChild<FeedbackSheet *>() != nullptr; }));
    // Opening alone sets the mark and turns the prompt off: nothing has been typed, and the
    // request count below stays at 0.
    ASSERT_TRUE(waitUntil([] { return sharedMarked(); }));
    EXPECT_FALSE(FeedbackPromptService::shouldShowNotifier().value());
    EXPECT_EQ(server.requestCount(), 0);
}

namespace {

// Runs the same sheet against a backend in this process, with nothing scripted. It does not derive
// from BackendFixture, so it prepares preferences, identity and address itself.
class FeedbackSheetLive : public ::testing::Test, public SupportPagesBase {
protected:
    void SetUp() override
    {
        StudioPrivacyService::instance().resetForTesting();
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        // The user is created in the backend first, so the token given to the identity is one that
        // the backend issued.
        user = backend.createUser();
        identity->signInAs(user.uid, user.idToken);
        openWindow();
    }
    void TearDown() override
    {
        closeWindow();
        // Clears the override, so a later test does not keep the address of a backend that is
        // about to be destroyed.
        ApiConfig::setBaseUrlForTesting({});
    }

    // Members are destroyed in reverse order, so the backend goes before the identity and the
    // preferences. The window belongs to a base class and would outlive them all, which is why
    // TearDown closes it.
    ScopedPreferencesFile preferences;
    ScopedFakeIdentity identity;
    InProcessBackend backend;
    InProcessBackend::TestUser user;
};

} // namespace

TEST_F(FeedbackSheetLive, TheBackendStoresTheFeedbackOfTheSignedInUser)
{
    FeedbackSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    findByObjectName<VDropdown>(sheet, u"feedbackCategory"_s)->choose(u"Feature Request"_s);
    send(sheet, u"  Please add a vertical preview  "_s);
    ASSERT_TRUE(waitUntil([&] { return snackOn(anchor) == u"Thank you for your feedback!"_s; }));
    // Reads the store on the server's own database, so the check sees what was saved and not just
    // what was answered.
    const QJsonArray stored = backend::FeedbackStore(backend.server().database()).all();
    ASSERT_EQ(stored.size(), 1);
    const QJsonObject row = stored.first().toObject();
    // The sheet sends only a category and a message, so the id in the row has to come from the
    // signed-in request.
    EXPECT_EQ(row.value(u"user_id"_s).toString(), user.uid);
    EXPECT_EQ(row.value(u"category"_s).toString(), u"feature_request"_s);
    EXPECT_EQ(row.value(u"message"_s).toString(), u"Please add a vertical preview"_s);
}

// ---- Legal hub and documents ----------------------------------------------------------------

namespace {

class LegalPages : public BackendFixture, public SupportPagesBase {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        // Needed by the tests that open the whole settings hub, as in the hub's own fixture.
        server.answer("GET", u"/generations"_s, ScriptedAnswer::json(200, "[]"));
        // Installed before the window opens. The fake launcher records the links it is given,
        // which the link test reads back.
        facilities = installFakeFacilities();
        // Wide enough for the settings hub to show its sidebar and open pages in its pane.
        openWindow(QSize(1440, 900));
    }
    void TearDown() override
    {
        closeWindow();
        BackendFixture::TearDown();
    }

    // Collects second-level headings only, those written with two hash signs, in document order.
    // Other levels are passed over.
    static QStringList headingsOf(const QTextDocument &document)
    {
        QStringList headings;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            if (block.blockFormat().headingLevel() == 2)
                headings << block.text();
        }
        return headings;
    }
    static QPushButton *sidebarEntry(SettingsPage *hub, int index)
    {
        return findByObjectName<QPushButton>(hub, u"sidebar_"_s + QString::number(index));
    }

    FakeFacilities facilities;
};

} // namespace

TEST_F(LegalPages, TheHubListsTheThreeDocumentsInOrderAndStaggersThemIn)
{
    auto *hub = new LegalHubPage;
    animations::navigateTo(anchor, hub);
    pump(30);
    QStringList titles;
    // The accessible name is read, so the test also covers what a screen reader announces for each
    // tile.
    for (QWidget *tile : hub->tiles())
        titles << tile->accessibleName();
    EXPECT_EQ(titles, (QStringList{u"Privacy Policy"_s, u"Terms of Service"_s, u"Cookie Policy"_s}));
    EXPECT_NE(findLabel(hub, u"How we collect, use, and protect your data"_s), nullptr);
    EXPECT_NE(findLabel(hub, u"The rules for using VantrelAI"_s), nullptr);
    EXPECT_NE(findLabel(hub, u"What cookies we use and why"_s), nullptr);
    // Early on, the later tiles are still further from shown than the first.
    const auto opacity = [](QWidget *tile) {
        auto *effect = qobject_cast<MotionEffect *>(tile->graphicsEffect());
        return effect ? effect->motionOpacity() : 1.0;
    };
    pump(60);
    EXPECT_LT(opacity(hub->tiles().last()), 1.0);
    // Less or equal, because both tiles may still be at the same opacity this early; the line
    // above is the one that demands an unfinished last tile.
    EXPECT_LE(opacity(hub->tiles().last()), opacity(hub->tiles().first()));
    ASSERT_TRUE(waitUntil([&] { return opacity(hub->tiles().last()) >= 1.0; }));
    // Pushed over a page, the hub has its back arrow.
    EXPECT_TRUE(isShown(findByObjectName<QToolButton>(hub, u"backButton"_s)));
}

TEST_F(LegalPages, InTheSettingsPaneADocumentStaysInThePaneAndBackReturnsToTheHub)
{
    auto *settings = new SettingsPage;
    animations::navigateTo(anchor, settings);
    pump(450);
    ASSERT_TRUE(settings->wideLayout());
    click(sidebarEntry(settings, settings::_tileIndex(u"Legal"_s)));
    pump(350);
    PageNavigator *pane = settings->pane();
    ASSERT_NE(pane, nullptr);
    // The legal page may sit inside the pane's top page or be that page itself, so the cast below
    // covers the second case.
    auto *hub = pane->topPage()->findChild<LegalHubPage *>(u"LegalHubPage"_s);
    if (!hub)
        hub = qobject_cast<LegalHubPage *>(pane->topPage());
    ASSERT_NE(hub, nullptr);
    // The pane's first page has its arrow too: it closes the pane.
    EXPECT_TRUE(isShown(findByObjectName<QToolButton>(hub, u"backButton"_s)));

    // The tile's object name ends in the document's id, here terms.
    click(findByObjectName<QWidget>(hub, u"legalTile_terms"_s));
    pump(450);
    // The document was pushed on the pane's stack, while the root still holds just the anchor and
    // the settings page.
    EXPECT_EQ(pane->depth(), 2);
    EXPECT_EQ(root->depth(), 2);
    auto *document = qobject_cast<LegalDocumentPage *>(pane->topPage()->findChild<LegalDocumentPage *>()
                                                           ? pane->topPage()->findChild<LegalDocumentPage *>()
                                                           : pane->topPage());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->title(), u"Terms of Service"_s);
    // It opens at its top, the text column beside the sidebar.
    EXPECT_EQ(document->view()->verticalScrollBar()->value(), 0);
    // A maximum above 0 means that the text is longer than the view; otherwise a scroll value of 0
    // would prove nothing.
    EXPECT_GT(document->view()->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(textOf(findByObjectName<QLabel>(document, u"appBarTitle"_s)), u"Terms of Service"_s);

    click(findByObjectName<QToolButton>(document, u"backButton"_s));
    pump(450);
    EXPECT_EQ(pane->depth(), 1);
    // The same pointer as before, so going back popped the document and did not rebuild the pane.
    EXPECT_EQ(settings->pane(), pane);
    // Escape then closes the pane, and only then the settings hub.
    pressKey(hub, Qt::Key_Escape);
    pump(350);
    EXPECT_EQ(settings->pane(), nullptr);
    EXPECT_EQ(root->depth(), 2);
}

TEST_F(LegalPages, MarkdownComesOutStructuredAndInTheThemesColours)
{
    // A fixed palette, passed to the renderer and used for the expected colours, keeps the test
    // independent of the active theme.
    const AppColors colors = AppColors::darkBase();
    QTextDocument document;
    // One of each construct the renderer has to style: quote, heading, bold, code, link, table and
    // rule.
    legal_markdown::render(document, uR"(> **Draft.** A quoted line.

## 1. First

Plain words with **bold** and `code` and a [link](https://vantrel.example/x).

| Provider | Purpose |
| --- | --- |
| Identity | Sign-in |

---
)"_s,
                           colors);
    QTextTable *table = nullptr;
    // Keeps the first table among the root frame's children; other frames cast to null and are
    // skipped.
    for (QTextFrame *frame : document.rootFrame()->childFrames())
        table = table ? table : qobject_cast<QTextTable *>(frame);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->columns(), 2);
    // The header and one body row. The line of dashes in the Markdown is syntax and makes no row.
    EXPECT_EQ(table->rows(), 2);
    const QTextTableFormat tableFormat = table->format();
    EXPECT_EQ(tableFormat.border(), 1);
    EXPECT_EQ(tableFormat.borderBrush().color(), colors.cardBorder);
    EXPECT_TRUE(tableFormat.borderCollapse());
    EXPECT_GT(tableFormat.cellPadding(), 0);
    // No constraints at all, so the layout is free to size the columns by their content.
    EXPECT_TRUE(tableFormat.columnWidthConstraints().isEmpty());
    const QTextTableCell header = table->cellAt(0, 0);
    const QTextBlock headerBlock = header.firstCursorPosition().block();
    EXPECT_EQ(headerBlock.text(), u"Provider"_s);
    EXPECT_GE(headerBlock.begin().fragment().charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(headerBlock.blockFormat().alignment() & Qt::AlignLeft);
    EXPECT_EQ(headerBlock.begin().fragment().charFormat().foreground().color(), colors.textPrimary);

    // Set during the walk and checked after it, because a check inside the loop would pass
    // unnoticed if the block never appeared.
    bool quote = false, rule = false;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        if (format.intProperty(QTextFormat::BlockQuoteLevel) > 0 && block.text().contains(u"A quoted line"_s))
            quote = true;
        // The renderer marks a rule with a block property of its own, so it is found by that and
        // not by its text.
        rule = rule || format.boolProperty(legal_markdown::kRuleProperty);
        if (format.headingLevel() == 2) {
            EXPECT_EQ(block.text(), u"1. First"_s);
            EXPECT_EQ(block.begin().fragment().charFormat().foreground().color(), colors.textPrimary);
        }
        if (!block.text().startsWith(u"Plain words"_s))
            continue;
        EXPECT_EQ(format.lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
        // Proportional height is a percentage, so 165 means 1.65 times the single line height.
        EXPECT_DOUBLE_EQ(format.lineHeight(), 165);
        // A fragment is a run of text in one format, so the bold word, the code and the link each
        // come up separately. The link is recognised by its format and the others by their text.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat chars = it.fragment().charFormat();
            const QString text = it.fragment().text();
            if (chars.isAnchor()) {
                EXPECT_EQ(chars.foreground().color(), colors.primary);
                EXPECT_TRUE(chars.fontUnderline());
            } else if (text == u"bold"_s) {
                EXPECT_EQ(chars.foreground().color(), colors.textPrimary);
            } else if (text == u"code"_s) {
                EXPECT_EQ(chars.foreground().color(), colors.textPrimary);
            } else if (text.startsWith(u"Plain"_s)) {
                EXPECT_EQ(chars.foreground().color(), colors.textSecondary);
            }
        }
    }
    EXPECT_TRUE(quote);
    EXPECT_TRUE(rule);
}

TEST_F(LegalPages, EachDocumentHasItsNumberedSectionsAndNamesItsContactAndFullVersion)
{
    struct Case {
        QString id;
        // Compared for equality further down, so a false here also demands that the document does
        // not open with the draft notice.
        bool opensWithQuote;
        QStringList headings;
        QString fullVersion;
    };
    const std::vector<Case> cases = {
        {u"privacy"_s, true,
         {u"Who we are"_s, u"Data we collect"_s, u"How we use it"_s, u"Who we share it with"_s, u"Connected accounts"_s,
          u"How long we keep it"_s, u"Your rights"_s, u"Children's data"_s, u"Security"_s,
          u"International data transfers"_s, u"Cookies"_s, u"Changes to this policy"_s, u"Contact"_s},
         QString::fromUtf16(legal_documents::kPrivacyUrl)},
        {u"terms"_s, true,
         {u"Acceptance of terms"_s, u"Eligibility"_s, u"Your account"_s, u"Your content & AI outputs"_s,
          u"Acceptable use"_s, u"Connected social accounts"_s, u"Our intellectual property"_s,
          u"Third-party AI providers"_s, u"Suspension & termination"_s, u"Disclaimers"_s,
          u"Limitation of liability"_s, u"Changes to these terms"_s, u"Contact"_s},
         QString::fromUtf16(legal_documents::kTermsUrl)},
        {u"cookies"_s, false,
         {u"What cookies are"_s, u"Cookies we use"_s, u"Managing your preferences"_s, u"Third-party cookies"_s,
          u"Changes to this policy"_s, u"Contact"_s},
         QString::fromUtf16(legal_documents::kCookiesUrl)},
    };
    for (const Case &c : cases) {
        const legal_documents::_LegalItem *item = legal_documents::find(c.id);
        ASSERT_NE(item, nullptr) << c.id.toStdString();
        QStringList expected;
        // The lists above hold bare titles and the number comes from the position: index 0 turns
        // "Who we are" into "1. Who we are". Comparing whole lists catches a missing, extra or
        // misnumbered section.
        for (int i = 0; i < c.headings.size(); ++i)
            expected << u"%1. %2"_s.arg(i + 1).arg(c.headings[i]);
        QTextDocument document;
        legal_markdown::render(document, item->body, AppColors::lightBase());
        EXPECT_EQ(headingsOf(document), expected) << c.id.toStdString();
        EXPECT_EQ(item->body.startsWith(u"> **Pre-launch draft.**"_s), c.opensWithQuote) << c.id.toStdString();
        EXPECT_TRUE(item->body.contains(u"**[legal@vantrel.example](mailto:legal@vantrel.example)**"_s)) << c.id.toStdString();
        // The full version's address must close the document, inside brackets and with the
        // asterisk that ends the italics. Trimming allows for a final line break.
        EXPECT_TRUE(item->body.trimmed().endsWith(u"(%1).*"_s.arg(c.fullVersion))) << c.id.toStdString();
    }
    const QString privacy = legal_documents::find(u"privacy"_s)->body;
    EXPECT_TRUE(privacy.contains(u"| Provider | What they receive | Purpose |"_s));
    EXPECT_TRUE(legal_documents::find(u"cookies"_s)->body.contains(u"`localStorage`"_s));
    // An unknown id gives null, so callers have to check before they read the body.
    EXPECT_EQ(legal_documents::find(u"nothing"_s), nullptr);
}

TEST_F(LegalPages, OnlyWebLinksAndAMailToTheContactOpen)
{
    struct Case {
        const char *link;
        bool opens;
    };
    // The mail address matches in any letter case and may carry a subject, but another recipient
    // is refused, whether as the main address or as a copy. Web links need a host, and other
    // schemes and bare fragments do not open.
    const Case cases[] = {
        {"https://vantrel.example/legal/privacy", true},
        {"http://127.0.0.1:8710/terms", true},
        {"mailto:legal@vantrel.example", true},
        {"mailto:LEGAL@vantrel.example?subject=Privacy%20question", true},
        {"mailto:someone@else.example", false},
        {"mailto:legal@vantrel.example?cc=someone@else.example", false},
        {"mailto:legal@vantrel.example?BCC=someone@else.example", false},
        {"mailto:", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"vantrelai://tools/scripts", false},
        {"https:///no-host", false},
        {"#section", false},
    };
    auto *page = new LegalDocumentPage(u"Privacy Policy"_s, legal_documents::find(u"privacy"_s)->body);
    animations::navigateTo(anchor, page);
    pump(450);
    for (const Case &c : cases) {
        const QUrl link(QString::fromLatin1(c.link));
        // The rule is checked by itself first, and then again through the page, so the two cannot
        // drift apart.
        EXPECT_EQ(legal_documents::mayOpen(link), c.opens) << c.link;
        // Emptied for each link, so the size below counts this link alone.
        facilities.urlLauncher->launched.clear();
        // A tap on the link in the body.
        Q_EMIT page->view()->anchorClicked(link);
        EXPECT_EQ(facilities.urlLauncher->launched.size(), c.opens ? 1 : 0) << c.link;
        if (c.opens && !facilities.urlLauncher->launched.isEmpty())
            EXPECT_EQ(facilities.urlLauncher->launched.first(), link) << c.link;
    }
    // A refused link shows nothing at all.
    hideVSnackBar(page);
    EXPECT_FALSE(page->openLink(QUrl(u"javascript:alert(1)"_s)));
    EXPECT_EQ(snackOn(page), QString());
}

TEST_F(LegalPages, TheDocumentPageIsRegisteredByItsId)
{
    ASSERT_TRUE(pages::has(u"LegalHubPage"_s));
    // The id travels in the extra arguments. The page is created without a parent, so the
    // unique_ptr owns it.
    std::unique_ptr<QWidget> cookies(pages::create(u"LegalDocumentPage"_s, {.extra = {{u"document"_s, u"cookies"_s}}}));
    auto *document = qobject_cast<LegalDocumentPage *>(cookies.get());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->title(), u"Cookie Policy"_s);
    EXPECT_FALSE(document->view()->toPlainText().isEmpty());
    // An unknown id must give no page at all, not an empty one.
    std::unique_ptr<QWidget> unknown(pages::create(u"LegalDocumentPage"_s, {.extra = {{u"document"_s, u"other"_s}}}));
    EXPECT_EQ(unknown, nullptr);
}
