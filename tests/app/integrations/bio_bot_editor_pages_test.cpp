/*
 * Drives three settings pages as real widgets and checks what they show, what they send and how
 * they recover from failed reads. The bio link and bot pages talk to a scripted HTTP server: a
 * test sets an answer per method and path, opens the page, waits for its reads to end, acts
 * through its widgets or calls its tasks directly, then compares widgets, snack bar and recorded
 * requests. Answers have to be set before the page opens, because opening starts the reads. The
 * editor setup page uses no server here; its scans read a list of process names held by the
 * fixture.
 */
#include "Developer/messaging_bot_settings_page.h"
#include "Integrations/bio_link_editor_page.h"
#include "Integrations/nle_setup_page.h"
#include "Services/State/desktop_nle_bridge.h"
#include "UI/Feedback/v_snack_bar.h"
#include "app/services/services_fixture.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Base for the pages that use the scripted server. It owns the page under test, and its helpers
// read either that page's widget tree or the server's record of requests.
class SettingsPageTest : public BackendFixture {
protected:
    void TearDown() override
    {
        // The page goes first and its remaining events are run, so that it is no longer alive when
        // the base fixture takes the backend down.
        window.reset();
        pump();
        BackendFixture::TearDown();
    }
    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        // Searches the window's descendants by exact object name and gives null when there is no
        // match. Checks such as the missing "auditEmpty" label rely on that null.
        return window->findChild<T *>(name);
    }
    QString snack() const
    {
        // No bar reads as an empty string, so a test that expects a message fails on the
        // comparison instead of dereferencing null.
        VSnackBar *bar = currentVSnackBar(window.get());
        return bar ? bar->message() : QString();
    }
    // By method too: a save that reloads sends a GET to the same path right after its POST.
    QJsonObject lastBodyTo(const QByteArray &method, const QString &path) const
    {
        // Walks from the newest request back, so after several saves the latest body is returned.
        // Without a match the result is an empty object, whose fields read as empty strings and
        // false.
        for (auto it = server.requests().crbegin(); it != server.requests().crend(); ++it)
            if (it->method == method && it->path == path)
                return it->jsonBody();
        return {};
    }
    qsizetype requestsTo(const QString &path) const
    {
        // Counts whatever the method, so a GET and a POST to one path add up to 2. Tests that
        // expect 1 after a load are thereby checking that no save followed.
        qsizetype count = 0;
        for (const auto &request : server.requests())
            count += request.path == path;
        return count;
    }
    // Drops the widgets that earlier redraws left to the event loop.
    static void settle()
    {
        pump();
        // Qt does not deliver deferred deletes in a plain round of event processing at the same
        // loop level, so they are sent explicitly; the null receiver means for every object.
        // Without this, findChildren would still return cards and labels that a redraw has already
        // replaced.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Owns the page. Resetting it to a new page destroys the previous one, which lets a test open
    // several pages in a loop.
    std::unique_ptr<QWidget> window;
};

class BioLinkEditorTest : public SettingsPageTest {
protected:
    // Needs the config answer to be set beforehand. The returned pointer belongs to the window
    // member and is valid until the next open or the teardown.
    BioLinkEditorPage *open(const QString &name = u"My Brand Studio"_s)
    {
        auto *page = new BioLinkEditorPage(u"w-1"_s, name);
        window.reset(page);
        showAndWait(page, {900, 900});
        // EXPECT is used because GoogleTest's ASSERT macros return without a value and so do not
        // compile in a function that returns a pointer.
        EXPECT_TRUE(waitUntil([page] { return !page->loading(); }));
        pump();
        return page;
    }
};

} // namespace

TEST_F(BioLinkEditorTest, ColoursOfThemeTexts)
{
    struct Case { const char *text; QRgb argb; };
    // Values are alpha, red, green, blue. Six digits get full alpha, so FF642D gives 0xFFFF642D,
    // while eight digits carry their alpha first, so 80FF0000 is a half-transparent red. Colour
    // names, five digits and empty text fall back to 0xFF00C6FF, and a doubled hash is still read
    // as the colour behind it.
    const Case cases[] = {
        {"#FF642D", 0xFFFF642D}, {"#ff642d", 0xFFFF642D}, {"80FF0000", 0x80FF0000},
        {"red", 0xFF00C6FF}, {"#12345", 0xFF00C6FF}, {"", 0xFF00C6FF}, {"##00ff00", 0xFF00FF00},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BioLinkEditorPage::_parseColor(QString::fromLatin1(c.text)).rgba(), c.argb) << c.text;
    EXPECT_EQ(BioLinkEditorPage::suggestedHandle(u"My Brand Studio"_s), u"my-brand-studio"_s);
    // Only case and spaces change: the two spaces become two hyphens, while the apostrophe, the
    // accent and the exclamation mark stay.
    EXPECT_EQ(BioLinkEditorPage::suggestedHandle(u"Tom's  Café!"_s), u"tom's--café!"_s);
}

TEST_F(BioLinkEditorTest, AnUnsavedPageGetsTheDefaultsAndPublishSendsTheLinksByTheirIds)
{
    // A good answer with an empty handle stands for a page that was never saved, so the handle and
    // title come from the name passed to open.
    server.answer("GET", u"/bio-link/config"_s, ScriptedAnswer::json(200, R"({"handle":"","links":[],"media_kit":{}})"));
    auto *page = open();
    EXPECT_FALSE(page->mediaKit().has_value());   // an empty kit shows nothing
    EXPECT_EQ(find<QLineEdit>(u"handleField"_s)->text(), u"my-brand-studio"_s);
    EXPECT_EQ(find<QLineEdit>(u"titleField"_s)->text(), u"My Brand Studio"_s);
    EXPECT_EQ(page->themeColor(), u"#00C6FF"_s);
    EXPECT_TRUE(find<QPushButton>(u"publishButton"_s)->isEnabled());

    page->_addLink();
    page->_addLink();
    page->_addLink();
    ASSERT_EQ(page->links().size(), 3);
    // Ids have to differ before anything is saved, since the later checks tell the links apart by
    // id after one is removed.
    EXPECT_NE(page->links().at(0).id, page->links().at(1).id);
    EXPECT_EQ(find<QLabel>(u"linksHeading"_s)->text(), u"Bio Links (3)"_s);
    // Edits reach the link of their own card, also after an earlier card went away.
    const QString first = page->links().at(0).id, third = page->links().at(2).id;
    settle();
    auto cards = window->findChildren<QFrame *>(u"linkCard"_s);
    ASSERT_EQ(cards.size(), 3);
    // Deleting the middle card moves the third link from index 1+1 to index 1. An edit tied to the
    // old position would then reach the wrong link or none.
    cards.at(1)->findChild<QToolButton *>(u"linkDelete"_s)->click();
    settle();
    // The cards are looked up again because the delete redraws the list, and pointers from the
    // earlier lookup may be gone.
    cards = window->findChildren<QFrame *>(u"linkCard"_s);
    ASSERT_EQ(cards.size(), 2);
    // Typing adds to the text already in the field, which is why the saved title is the default
    // followed by " Shop". The address field below is cleared first and so holds just the typed
    // text.
    QTest::keyClicks(cards.at(1)->findChild<QLineEdit *>(u"linkTitle"_s), u" Shop"_s);
    auto *url = cards.at(1)->findChild<QLineEdit *>(u"linkUrl"_s);
    url->clear();
    QTest::keyClicks(url, u"https://shop.example/x"_s);
    cards.at(0)->findChild<QToolButton *>(u"linkStar"_s)->click();
    // The swatch is looked up as a plain QWidget, which has no click(), so a mouse event is sent
    // to it.
    QTest::mouseClick(window->findChild<QWidget *>(u"swatch_#FF642D"_s), Qt::LeftButton);
    EXPECT_EQ(page->themeColor(), u"#FF642D"_s);

    server.answer("POST", u"/bio-link/save"_s,
                  ScriptedAnswer::json(200, R"({"message":"Bio page saved.","config":{"public_url":"http://127.0.0.1:1/bio/my-brand-studio"}})"));
    find<QPushButton>(u"publishButton"_s)->click();
    // The public address is empty until the save's answer has been applied. Waiting for it as well
    // keeps the test from passing this point before the save has begun.
    ASSERT_TRUE(waitUntil([page] { return !page->saving() && !page->publicUrl().isEmpty(); }));
    const auto body = lastBodyTo("POST", u"/bio-link/save"_s);
    EXPECT_EQ(body.value(u"handle"_s).toString(), u"my-brand-studio"_s);
    EXPECT_EQ(body.value(u"theme_color"_s).toString(), u"#FF642D"_s);
    const auto links = body.value(u"links"_s).toArray();
    // The removed middle link must be missing and the other two keep their order: first at 0,
    // third at 1.
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links.at(0).toObject().value(u"id"_s).toString(), first);
    EXPECT_TRUE(links.at(0).toObject().value(u"is_featured"_s).toBool());
    EXPECT_EQ(links.at(1).toObject().value(u"id"_s).toString(), third);
    EXPECT_EQ(links.at(1).toObject().value(u"title"_s).toString(), u"New Featured Link Shop"_s);
    EXPECT_EQ(links.at(1).toObject().value(u"url"_s).toString(), u"https://shop.example/x"_s);
    EXPECT_EQ(snack(), u"Bio page saved."_s);
    EXPECT_TRUE(find<QLabel>(u"bioHeaderUrl"_s)->toolTip().endsWith(u"/bio/my-brand-studio"_s));
}

TEST_F(BioLinkEditorTest, AFailedReadShowsAnErrorAndNeverPublishesTheDefaults)
{
    server.answer("GET", u"/bio-link/config"_s, ScriptedAnswer::json(500, R"({"detail":"database is down"})"));
    auto *page = open();
    // A failed read is a state of its own, distinct from the never-saved page above, which gets
    // defaults and an enabled publish button.
    EXPECT_TRUE(page->loadFailed());
    // The frame shows the failure in the form's place, so no default can be published.
    auto *error = find(u"pageError"_s);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isVisible());
    // The text joins a fixed prefix with the detail field of the server's error body.
    EXPECT_TRUE(findLabel(error, u"Failed to load: Exception: database is down"_s));
    EXPECT_FALSE(find<QPushButton>(u"publishButton"_s)->isVisible());
    EXPECT_FALSE(find<QPushButton>(u"publishButton"_s)->isEnabled());
    // Calls the save directly, past the disabled button, to show that the save itself refuses
    // after a failed read. The count of 0 proves that no request left.
    runTask(page->_save());
    EXPECT_EQ(requestsTo(u"/bio-link/save"_s), 0);

    // Its Retry reads again; a good read lets the page publish what it read.
    server.answer("GET", u"/bio-link/config"_s, ScriptedAnswer::json(200, R"({"handle":"acme","links":[]})"));
    click(find<QPushButton>(u"retryButton"_s));
    // Both conditions are needed: right after the click the page may not be loading yet while the
    // old failure is still set.
    ASSERT_TRUE(waitUntil([page] { return !page->loading() && !page->loadFailed(); }));
    EXPECT_TRUE(find<QPushButton>(u"publishButton"_s)->isVisible());
    EXPECT_TRUE(find<QPushButton>(u"publishButton"_s)->isEnabled());
}

TEST_F(BioLinkEditorTest, StoredPageLoadsAndTheMediaKitShowsOnlyWhatItHolds)
{
    // The answer has no media_kit key, which leaves the button at "Generate" until a kit has been
    // fetched.
    server.answer("GET", u"/bio-link/config"_s, ScriptedAnswer::json(200, R"({
        "handle":"ana","bio_title":"Ana","bio_description":"Hi","theme_color":"#ff642d",
        "public_url":"http://127.0.0.1:1/bio/ana",
        "links":[{"id":"a","title":"Shop","url":"https://a.example","is_featured":true,"clicks_count":7}]})"));
    auto *page = open();
    EXPECT_EQ(find<QLineEdit>(u"handleField"_s)->text(), u"ana"_s);
    auto *description = find<QPlainTextEdit>(u"descriptionField"_s);
    EXPECT_EQ(description->toPlainText(), u"Hi"_s);
    // The box is sized for two lines inside its inset: they show whole, without scrolling.
    description->setPlainText(u"Creator\nSpeaker"_s);
    pump();
    // A scroll range of 0 means the text fits the box without scrolling.
    EXPECT_EQ(description->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(description->document()->lineCount(), 2);
    // With the cursor at the end of the text, its rectangle sits on the second line, so the
    // rectangle's bottom edge tells whether that line is cut off by the viewport.
    description->moveCursor(QTextCursor::End);
    EXPECT_LE(description->inputMethodQuery(Qt::ImCursorRectangle).toRect().bottom(), description->viewport()->height())
        << "the second line stands whole";
    description->setPlainText(u"Hi"_s);
    // Compares parsed colours rather than strings, since the stored text is in lower case.
    EXPECT_EQ(BioLinkEditorPage::_parseColor(page->themeColor()).rgb(), QColor(0xFF642D).rgb());
    // Lower case colours the page alike but matches no swatch exactly.
    EXPECT_EQ(window->findChild<QLabel *>(u"linkClicks"_s)->text(), u"7 clicks"_s);
    EXPECT_EQ(find<QPushButton>(u"mediaKitButton"_s)->text(), u"Generate"_s);

    server.answer("POST", u"/bio-link/media-kit/generate"_s,
                  ScriptedAnswer::json(200, R"({"media_kit":{"estimated_monthly_reach":"48K","suggested_rate_dedicated":900}})"));
    find<QPushButton>(u"mediaKitButton"_s)->click();
    ASSERT_TRUE(waitUntil([page] { return !page->generating() && page->mediaKit().has_value(); }));
    settle();
    EXPECT_EQ(find<QLabel>(u"kitReach"_s)->text(), u"48K"_s);
    EXPECT_EQ(find<QLabel>(u"kitDedicated"_s)->text(), u"900"_s);
    // The answer holds a dedicated rate but no integration rate, so the missing value shows as a
    // dash while 900 is shown as plain text.
    EXPECT_EQ(find<QLabel>(u"kitIntegration"_s)->text(), u"—"_s);
    EXPECT_EQ(find<QPushButton>(u"mediaKitButton"_s)->text(), u"Refresh"_s);
    EXPECT_EQ(snack(), u"Dynamic Sponsor Media Kit refreshed!"_s);

    // An answer without a kit keeps the one shown; a refusal says why.
    server.answer("POST", u"/bio-link/media-kit/generate"_s, ScriptedAnswer::json(200, R"({})"));
    runTask(page->_generateMediaKit());
    settle();
    EXPECT_EQ(find<QLabel>(u"kitReach"_s)->text(), u"48K"_s);
    server.answer("POST", u"/bio-link/save"_s, ScriptedAnswer::json(422, R"({"detail":"Each link needs an http or https address."})"));
    runTask(page->_save());
    EXPECT_EQ(snack(), u"Failed to save: Exception: Each link needs an http or https address."_s);
    // A refused save, unlike a failed read, leaves the button enabled so the user can correct the
    // links and publish again.
    EXPECT_TRUE(find<QPushButton>(u"publishButton"_s)->isEnabled());
}

TEST_F(BioLinkEditorTest, PublishingFromTheKeyboardKeepsThePageWhereItWas)
{
    server.answer("GET", u"/bio-link/config"_s, ScriptedAnswer::json(200, R"({"handle":"ana","links":[]})"));
    auto *page = open();
    // The window is made low so that the form is taller than its viewport and there is something
    // to scroll.
    window->resize(900, 500);
    auto *scroll = find<QScrollArea>(u"bioScroll"_s);
    auto *publish = find<QPushButton>(u"publishButton"_s);
    publish->setFocus();
    scroll->ensureWidgetVisible(publish);
    const int bottom = scroll->verticalScrollBar()->value();
    // Guards the comparison at the end: with no scrolling the value would be 0 before and after,
    // and the test would prove nothing.
    ASSERT_GT(bottom, 0);
    server.answer("POST", u"/bio-link/save"_s, ScriptedAnswer::json(200, R"({"message":"Saved."})"));
    // Space triggers a focused button. If a button is disabled while it holds the focus, Qt hands
    // the focus on to another widget, and a scroll area scrolls to follow it; the two final checks
    // catch both effects.
    QTest::keyClick(publish, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !page->saving() && snack() == u"Saved."_s; }));
    settle();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), bottom);
    EXPECT_TRUE(publish->hasFocus());
}

TEST_F(BioLinkEditorTest, AStoredColourPicksItsSwatchOnlyWhenItMatchesAndNonHexFallsBack)
{
    // stored is what the server returns, theme is what the page keeps and later posts, and chosen
    // is the list of marked swatches joined by commas, empty when none is marked.
    struct Case { const char *stored; const char *theme; const char *chosen; };
    const Case cases[] = {
        {"#FF642D", "#FF642D", "#FF642D"}, {"#ff642d", "#ff642d", ""}, {"red", "#00C6FF", "#00C6FF"},
        {"#12345", "#00C6FF", "#00C6FF"},
    };
    for (const Case &c : cases) {
        server.answer("GET", u"/bio-link/config"_s,
                      ScriptedAnswer::json(200, QByteArray(R"({"handle":"ana","theme_color":")") + c.stored + R"("})"));
        // Opening replaces the page of the previous round, so the lookups below see only the new
        // one.
        auto *page = open();
        EXPECT_EQ(page->themeColor(), QString::fromLatin1(c.theme)) << c.stored;
        QStringList chosen;
        for (const QString &swatch : BioLinkEditorPage::swatches()) {
            // Marked swatches are collected over the whole palette, so a second marked swatch
            // would also fail the comparison.
            if (find<QWidget>(u"swatch_"_s + swatch)->property("chosen").toBool())
                chosen << swatch;
        }
        EXPECT_EQ(chosen.join(u','), QString::fromLatin1(c.chosen)) << c.stored;
        server.answer("POST", u"/bio-link/save"_s, ScriptedAnswer::json(200, R"({"config":{}})"));
        runTask(page->_save());
        // The kept text is posted unchanged: "#ff642d" stays in lower case, while "red" goes out
        // as the fallback "#00C6FF". Earlier rounds' posts are still recorded, but the newest one
        // is returned.
        EXPECT_EQ(lastBodyTo("POST", u"/bio-link/save"_s).value(u"theme_color"_s).toString(), QString::fromLatin1(c.theme)) << c.stored;
    }
}

namespace {

class BotSettingsTest : public SettingsPageTest {
protected:
    // The page makes two separate reads, settings and history, and both have to end before its
    // widgets can be checked. Both answers must be set before the call.
    MessagingBotSettingsPage *open()
    {
        auto *page = new MessagingBotSettingsPage(u"w-1"_s);
        window.reset(page);
        showAndWait(page, {900, 900});
        EXPECT_TRUE(waitUntil([page] { return !page->settingsLoading() && !page->historyLoading(); }));
        pump();
        return page;
    }
};

// Settings answer shared by the tests, mixing the cases they check: a real true beside the string
// "true", one webhook address given and one empty, one masked token and one empty. It has no bot
// name and no auto dispatch flag, so those come from the page's defaults.
const QByteArray kSettings = R"({"whatsapp_enabled":true,"telegram_enabled":"true","whatsapp_phone_number_id":"1055",
    "whatsapp_verify_token":"Zq8-random-verify-token","whatsapp_webhook_url":"https://hooks.example/bot-webhooks/whatsapp/w-1",
    "telegram_webhook_url":"","whatsapp_access_token_masked":"••••abcd","telegram_bot_token_masked":""})";

} // namespace

TEST_F(BotSettingsTest, SettingsShowTheBackendsAddressesAndSaveLeavesEmptyTokensOut)
{
    server.answer("GET", u"/bot-webhooks/settings/w-1"_s, ScriptedAnswer::json(200, kSettings));
    server.answer("GET", u"/bot-webhooks/history/w-1"_s, ScriptedAnswer::json(200, R"({"events":[]})"));
    auto *page = open();
    EXPECT_EQ(find<QLabel>(u"whatsappWebhookUrl"_s)->text(), u"https://hooks.example/bot-webhooks/whatsapp/w-1"_s);
    // The answer leaves this address empty, so the page supplies one that ends in the channel's
    // path and the id passed to its constructor.
    EXPECT_TRUE(find<QLabel>(u"telegramWebhookUrl"_s)->text().endsWith(u"/bot-webhooks/telegram/w-1"_s));
    // The token is a secret: masked until revealed, while Copy always gives the real one.
    auto *token = find<QLabel>(u"verifyToken"_s);
    auto *reveal = find<QToolButton>(u"revealVerifyToken"_s);
    EXPECT_FALSE(token->text().contains(u"Zq8"_s)) << token->text().toStdString();
    // The masked label cannot be selected either; selection becomes possible only while the token
    // is revealed.
    EXPECT_EQ(token->textInteractionFlags(), Qt::NoTextInteraction);
    EXPECT_EQ(reveal->toolTip(), u"Show token"_s);
    reveal->click();
    EXPECT_EQ(token->text(), u"Zq8-random-verify-token"_s);
    EXPECT_TRUE(token->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(reveal->toolTip(), u"Hide token"_s);
    reveal->click();
    EXPECT_FALSE(token->text().contains(u"Zq8"_s));
    EXPECT_TRUE(find<QCheckBox>(u"whatsappEnabled"_s)->isChecked());
    EXPECT_FALSE(find<QCheckBox>(u"telegramEnabled"_s)->isChecked());   // only a JSON true counts
    EXPECT_EQ(find<QLineEdit>(u"botUsername"_s)->text(), u"@VantrelAIApprovalBot"_s);
    // The masked form of a stored token is shown as placeholder, not as text. The field therefore
    // stays empty until the user types, and a save can tell an untouched token from a new one.
    EXPECT_EQ(find<QLineEdit>(u"accessToken"_s)->placeholderText(), u"••••abcd"_s);
    EXPECT_EQ(find<QLineEdit>(u"botToken"_s)->placeholderText(), u"Enter token..."_s);
    EXPECT_EQ(find<QLineEdit>(u"accessToken"_s)->echoMode(), QLineEdit::Password);

    // The token has been hidden again by now, so the copy cannot come from the label's text.
    find<QPushButton>(u"copyVerifyToken"_s)->click();
    EXPECT_EQ(snack(), u"Verify Token copied to clipboard"_s);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"Zq8-random-verify-token"_s);
    // The token goes through the secret copy, the public addresses through the plain one.
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(u"x-kde-passwordManagerHint"_s));
    find<QPushButton>(u"copyTelegramUrl"_s)->click();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().endsWith(u"/bot-webhooks/telegram/w-1"_s));
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat(u"x-kde-passwordManagerHint"_s));

    // The spaces around the typed token are there to be trimmed: the posted value is "123:abc".
    QTest::keyClicks(find<QLineEdit>(u"botToken"_s), u"  123:abc  "_s);
    server.answer("POST", u"/bot-webhooks/settings/w-1"_s, ScriptedAnswer::json(200, kSettings));
    runTask(page->_saveSettings());
    const auto body = lastBodyTo("POST", u"/bot-webhooks/settings/w-1"_s);
    // The access token field was not touched, so its key is absent from the body instead of being
    // sent as an empty string.
    EXPECT_FALSE(body.contains(u"whatsapp_access_token"_s));
    EXPECT_EQ(body.value(u"telegram_bot_token"_s).toString(), u"123:abc"_s);
    EXPECT_EQ(body.value(u"whatsapp_verify_token"_s).toString(), u"Zq8-random-verify-token"_s);
    EXPECT_TRUE(body.value(u"auto_dispatch_on_review"_s).toBool());
    // The field is emptied after a good save, so by the same rule another save would not send the
    // token again.
    EXPECT_TRUE(find<QLineEdit>(u"botToken"_s)->text().isEmpty());
    EXPECT_EQ(snack(), u"Bot settings saved successfully!"_s);
}

TEST_F(BotSettingsTest, AFailedSettingsReadKeepsSaveOff)
{
    // One failure carries a detail text and the other an empty body; the page must have an error
    // to show in both cases.
    for (const auto &answer : {ScriptedAnswer::json(500, R"({"detail":"down"})"), ScriptedAnswer::json(404, R"({})")}) {
        server.answer("GET", u"/bot-webhooks/settings/w-1"_s, answer);
        server.answer("GET", u"/bot-webhooks/history/w-1"_s, ScriptedAnswer::json(200, R"({"events":[]})"));
        auto *page = open();
        EXPECT_TRUE(page->settingsFailed());
        EXPECT_FALSE(find<QPushButton>(u"saveButton"_s)->isEnabled());
        EXPECT_FALSE(page->settingsError().isEmpty());
        EXPECT_TRUE(findLabel(find(u"pageError"_s), page->settingsError())) << "the frame says why, with a Retry";
        EXPECT_TRUE(isShown(find(u"retryButton"_s)));
        runTask(page->_saveSettings());
        // The single request is the load's own GET, so the direct call to save sent nothing.
        EXPECT_EQ(requestsTo(u"/bot-webhooks/settings/w-1"_s), 1);
        // Clears the record so that the next round's count starts from 0 again.
        server.clearRequests();
    }
}

TEST_F(BotSettingsTest, AnUnreadAuditLogSaysSoAndItsRetryReadsAgain)
{
    server.answer("GET", u"/bot-webhooks/settings/w-1"_s, ScriptedAnswer::json(200, kSettings));
    server.answer("GET", u"/bot-webhooks/history/w-1"_s, ScriptedAnswer::json(200, R"({"events":[]})"));
    // This first read succeeds with an empty log, so the "empty" label has to disappear once the
    // next read fails.
    auto *page = open();
    // The backend stops answering: the log's read fails rather than finding nothing.
    ApiConfig::setBaseUrlForTesting(u"http://127.0.0.1:%1"_s.arg(closedPort()));
    runTask(page->_loadHistory());
    // The label of the earlier empty log may still await its deferred delete, and the null check
    // below would find it without this.
    settle();
    EXPECT_TRUE(find<QLabel>(u"auditError"_s)->text().startsWith(u"Error loading bot history: "_s));
    EXPECT_FALSE(find(u"auditEmpty"_s)) << "a failed read is no empty log";

    // The base address is shared static state, so it has to point back at the server before Retry
    // is clicked.
    ApiConfig::setBaseUrlForTesting(server.baseUrl());
    server.answer("GET", u"/bot-webhooks/history/w-1"_s,
                  ScriptedAnswer::json(200, R"({"events":[{"action":"approved","channel":"whatsapp","comment":"Ship it"}]})"));
    find<QPushButton>(u"auditRetry"_s)->click();
    ASSERT_TRUE(waitUntil([page] { return !page->historyLoading() && page->events().size() == 1; }));
    settle();
    EXPECT_FALSE(find(u"auditError"_s));
    EXPECT_EQ(window->findChildren<QWidget *>(u"auditEvent"_s).size(), 1);
}

TEST_F(BotSettingsTest, TheFramesRetryAfterAnOutageReadsTheSettingsAndTheLogAgain)
{
    // The address is bad before the page exists, so both of its reads fail, unlike the test above
    // where only the log's does.
    ApiConfig::setBaseUrlForTesting(u"http://127.0.0.1:%1"_s.arg(closedPort()));
    auto *page = new MessagingBotSettingsPage(u"w-1"_s);
    window.reset(page);
    showAndWait(page, {900, 900});
    ASSERT_TRUE(waitUntil([page] { return !page->settingsLoading() && !page->historyLoading(); }));
    ASSERT_TRUE(page->settingsFailed());

    ApiConfig::setBaseUrlForTesting(server.baseUrl());
    server.answer("GET", u"/bot-webhooks/settings/w-1"_s, ScriptedAnswer::json(200, kSettings));
    server.answer("GET", u"/bot-webhooks/history/w-1"_s,
                  ScriptedAnswer::json(200, R"({"events":[{"action":"approved","channel":"whatsapp","comment":"Ship it"}]})"));
    click(find<QPushButton>(u"retryButton"_s));
    // The one event can only come from a new history read, which shows that the frame's Retry
    // repeats both reads and not just the settings.
    ASSERT_TRUE(waitUntil([page] { return !page->settingsLoading() && !page->settingsFailed() && page->events().size() == 1; }));
    settle();
    EXPECT_FALSE(find(u"auditError"_s));
    EXPECT_TRUE(find<QPushButton>(u"saveButton"_s)->isEnabled());
}

TEST_F(BotSettingsTest, DispatchNeedsARecipientAndTheSimulationAnswersTheCardJustSent)
{
    server.answer("GET", u"/bot-webhooks/settings/w-1"_s, ScriptedAnswer::json(200, kSettings));
    server.answer("GET", u"/bot-webhooks/history/w-1"_s, ScriptedAnswer::json(200, R"({"events":[
        {"action":"approved","channel":"whatsapp","comment":"Ship it"},
        {"action":"rejected","channel":"telegram","token":"rv_1"},
        {"action":"dispatched"},{"channel":"x"}]})"));
    auto *page = open();
    // Badges, details and titles are read by index, in the order of the four events in the answer.
    const auto badges = window->findChildren<QLabel *>(u"auditBadge"_s);
    ASSERT_EQ(badges.size(), 4);
    // A badge is the first two letters of the channel in upper case: whatsapp gives WH and
    // telegram TE. Without a channel "bot" is used, giving BO, and the one-letter "x" is too short
    // and gives WA.
    EXPECT_EQ(badges.at(0)->text(), u"WH"_s);
    EXPECT_EQ(badges.at(1)->text(), u"TE"_s);
    EXPECT_EQ(badges.at(2)->text(), u"BO"_s);
    EXPECT_EQ(badges.at(3)->text(), u"WA"_s);
    const auto details = window->findChildren<QLabel *>(u"auditDetail"_s);
    // An event without a comment shows its token instead; with neither, the prefix stands alone.
    EXPECT_EQ(details.at(1)->text(), u"Token: rv_1"_s);
    EXPECT_EQ(details.at(3)->text(), u"Token: "_s);
    EXPECT_EQ(window->findChildren<QLabel *>(u"auditTitle"_s).at(2)->text(), u"DISPATCHED via bot"_s);

    // Nothing dispatched yet: no reply can be simulated.
    EXPECT_FALSE(page->simulationRequest().has_value());
    EXPECT_FALSE(find<QPushButton>(u"simulateButton"_s)->isEnabled());
    EXPECT_TRUE(find<QLineEdit>(u"recipient"_s)->text().isEmpty());
    // With an empty recipient the dispatch ends before it sends a request.
    runTask(page->_handleDispatch());
    EXPECT_EQ(requestsTo(u"/bot-webhooks/dispatch-review"_s), 0);

    // Spaces at the ends are trimmed from the recipient, while those inside the number are kept.
    QTest::keyClicks(find<QLineEdit>(u"recipient"_s), u" +1 415 555 0199 "_s);
    // The entry at index 2 is the one sent as "both".
    find<QComboBox>(u"dispatchChannel"_s)->setCurrentIndex(2);
    server.answer("POST", u"/bot-webhooks/dispatch-review"_s, ScriptedAnswer::json(409, R"({"detail":"not enabled"})"));
    runTask(page->_handleDispatch());
    // The text here is fixed and does not include the server's detail, unlike the failed save of
    // the bio link page.
    EXPECT_EQ(snack(), u"Dispatch failed."_s);
    EXPECT_FALSE(find<QLabel>(u"dispatchResult"_s)->isVisible());

    server.answer("POST", u"/bot-webhooks/dispatch-review"_s,
                  ScriptedAnswer::json(200, R"({"token":"rv_live_1","review_url":"http://x/bot-webhooks/review/rv_live_1"})"));
    // A good dispatch makes the simulation possible: the token from its answer is the one posted
    // by the simulated reply below.
    runTask(page->_handleDispatch());
    const auto sent = lastBodyTo("POST", u"/bot-webhooks/dispatch-review"_s);
    EXPECT_EQ(sent.value(u"recipient_phone"_s).toString(), u"+1 415 555 0199"_s);
    EXPECT_EQ(sent.value(u"channel"_s).toString(), u"both"_s);
    EXPECT_EQ(sent.value(u"custom_note"_s).toString(), u"Please verify sound design and ending logo."_s);
    EXPECT_EQ(find<QLabel>(u"dispatchResult"_s)->text(), u"Dispatched: http://x/bot-webhooks/review/rv_live_1"_s);

    find<QToolButton>(u"simTelegram"_s)->click();
    find<QToolButton>(u"simReject"_s)->click();
    // Approve and reject exclude each other, so choosing one has to release the other.
    EXPECT_FALSE(find<QToolButton>(u"simApprove"_s)->isChecked());
    server.answer("POST", u"/bot-webhooks/simulate-incoming"_s, ScriptedAnswer::json(404, R"({})"));
    runTask(page->_handleSimulate());
    EXPECT_EQ(snack(), u"Simulation failed."_s);
    server.answer("POST", u"/bot-webhooks/simulate-incoming"_s,
                  ScriptedAnswer::json(200, R"({"action":"reject","token":"rv_live_1"})"));
    runTask(page->_handleSimulate());
    const auto reply = lastBodyTo("POST", u"/bot-webhooks/simulate-incoming"_s);
    EXPECT_EQ(reply.value(u"token"_s).toString(), u"rv_live_1"_s);
    // The reply takes its channel from the simulation's own buttons, not from the dispatch, which
    // went to both.
    EXPECT_EQ(reply.value(u"channel"_s).toString(), u"telegram"_s);
    EXPECT_EQ(reply.value(u"action"_s).toString(), u"reject"_s);
    EXPECT_EQ(find<QLabel>(u"simulationResult"_s)->text(), u"Action reject applied for rv_live_1"_s);
    EXPECT_EQ(snack(), u"Simulation executed and status updated!"_s);
}

namespace {

// The bridge is a single instance shared by the whole process, so it is reset before and after
// each test to keep scan results and the process source from leaking into the next one.
class NleSetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DesktopNleBridge::instance().resetForTesting();
        // The function captures the fixture and reads names when it is called, so a test changes
        // what the next scan sees by changing the list. It must not be called once the fixture is
        // gone, which is why the teardown resets the bridge.
        DesktopNleBridge::instance().setProcessSourceForTesting([this] { return names; });
    }
    void TearDown() override
    {
        // The page is destroyed and its pending events are run while the bridge still has the
        // test's process source.
        window.reset();
        pump();
        DesktopNleBridge::instance().resetForTesting();
    }
    QStringList names;
    std::unique_ptr<NleSetupPage> window;
};

QStringList chipLabels(QWidget *page)
{
    // A re-render leaves the old chips hidden until their deferred delete: only shown ones count.
    QStringList labels;
    for (auto *label : page->findChildren<QLabel *>(u"statusChipLabel"_s)) {
        // isVisibleTo asks whether the label would show if the page did. isVisible would be false
        // throughout the test that never shows its window.
        if (label->isVisibleTo(page))
            labels << label->text();
    }
    return labels;
}

} // namespace

TEST_F(NleSetupTest, ChipsFollowTheScansAndTheInitialEditorStartsExpanded)
{
    // Set before the page is made, because the page starts a scan by itself.
    names = {u"resolve"_s};
    window = std::make_unique<NleSetupPage>(u"finalcut"_s);
    // Before any scan: every editor reads offline.
    EXPECT_EQ(chipLabels(window.get()),
              (QStringList{u"Resolve: Offline"_s, u"Premiere: Offline"_s, u"After Effects: Offline"_s, u"Final Cut: Ready"_s}));
    EXPECT_TRUE(window->isExpanded(u"finalcut"_s));
    EXPECT_FALSE(window->isExpanded(u"davinci"_s));
    // supported turns true with the first finished scan, so it marks the point from which the
    // chips reflect the process list.
    ASSERT_TRUE(waitUntil([this] { return window->status().supported; }));
    EXPECT_EQ(chipLabels(window.get()).first(), u"Resolve: Running"_s);
    // This chip reads "Ready" before and after the scan, although no such process is in the list.
    EXPECT_EQ(chipLabels(window.get()).last(), u"Final Cut: Ready"_s);
    EXPECT_NE(window->findChild<QWidget *>(u"editorDetails_finalcut"_s), nullptr);

    names.clear();
    window->findChild<QToolButton *>(u"refreshButton"_s)->click();
    // Waits on the chip's text, since supported is already true from the first scan and would not
    // show that the second has ended.
    ASSERT_TRUE(waitUntil([this] { return chipLabels(window.get()).first() == u"Resolve: Offline"_s; }));
    window->findChild<QPushButton *>(u"editorHeader_davinci"_s)->click();
    EXPECT_TRUE(window->isExpanded(u"davinci"_s));
    // Its scan ends before the test does, so no scan outlives the test's process source.
    QSignalSpy scanned(&DesktopNleBridge::instance(), &DesktopNleBridge::statusChanged);
    // The spy is created before this page so that it cannot miss the signal of the page's first
    // scan. An unknown editor id is accepted and leaves the davinci section closed.
    NleSetupPage other(u"unknown"_s);
    EXPECT_FALSE(other.isExpanded(u"davinci"_s));
    EXPECT_TRUE(waitUntil([&scanned] { return scanned.count() > 0; }));
}

TEST_F(NleSetupTest, ThePanelInstallSaysTheAdobeEditorsDoNotRunHere)
{
    window = std::make_unique<NleSetupPage>(u"premiere"_s);
    // The page is really shown here, because keyboard focus needs a visible and active window.
    showAndWait(window.get(), {900, 900});
    ASSERT_TRUE(waitUntil([this] { return window->status().supported; }));
    auto *install = window->findChild<QPushButton *>(u"installButton"_s);
    EXPECT_EQ(install->text(), u"Install Premiere & After Effects Extension (1-Click)"_s);
    window->activateWindow();
    install->setFocus();
    // Makes sure the button holds the focus before the install starts; otherwise the focus check
    // afterwards would not test the hand-over.
    ASSERT_TRUE(waitUntil([install] { return install->hasFocus(); }));
    runTask(window->_runInstaller());
    EXPECT_FALSE(window->installing());
    // The rebuilt button's focus goes to the page, not on down the list (which scrolls it away).
    EXPECT_EQ(QApplication::focusWidget(), window.get());
    VSnackBar *bar = currentVSnackBar(window.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->message().contains(u"do not run on Linux"_s));
    EXPECT_TRUE(bar->isErrorLook());
    // The button is looked up again because the page rebuilt it, and the earlier pointer may refer
    // to a deleted widget. It is enabled, so the install can be tried again after the error.
    EXPECT_TRUE(window->findChild<QPushButton *>(u"installButton"_s)->isEnabled());
}
